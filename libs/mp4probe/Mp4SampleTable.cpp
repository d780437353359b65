/*
 * Answers questions about a track's samples (size, time, file offset, chunk, sync state) from its
 * run-length tables, and builds such tables run by run. Lookups go through Table, which hides
 * whether rows lie in memory or are read from the file in windows. The run and sync lookups keep
 * cursors, so queries in rising order are cheap, but even a query changes state. CopySamples reads
 * a source that way and feeds AddSamples and CloseChunk of a growable table, which
 * Mp4AttachSampleTables uses for fragmented movies.
 */
#include "libs/mp4probe/Mp4SampleTable.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "libs/mp4probe/Mp4Tree.h"

// One table of a sample table: rows held in memory, or the entries of a box
// that stays in the file and is read in windows.
class Mp4SampleTable::Table {
  public:
    Table(uint32_t columns, uint32_t blockRows) : rows_(columns, blockRows) {}
    // A box that was read whole lends its rows, so it must stay in place for as long as this table
    // lives. Otherwise entries come from the file; with neither rows nor a file, Count falls back
    // to the empty rows_. In each case rows_ supplies the column count.
    Table(const Mp4TableBox& box, FILE* file, const Mp4SampleTableLimits& limits)
        : rows_(box.rows.Columns(), limits.blockRows),
          external_(box.whole ? &box.rows : nullptr),
          file_(box.whole ? nullptr : file),
          firstEntry_(box.firstEntry),
          entrySize_(box.entrySize),
          count_(box.whole ? box.rows.Count() : box.count),
          limits_(limits) {}

    bool Windowed() const { return file_ != nullptr; }
    uint32_t Columns() const { return rows_.Columns(); }
    uint64_t Count() const {
        return Windowed() ? count_ : external_ != nullptr ? external_->Count() : rows_.Count();
    }
    const Mp4Window& Window() const { return window_; }

    // Copies row `i` into `row`; kMp4ErrNotRead beyond the last row,
    // kMp4ErrWindow when its window cannot be read.
    Mp4Result Get(uint64_t i, uint32_t row[4]) {
        if (i >= Count()) {
            return kMp4ErrNotRead;
        }
        const uint32_t columns = Columns();
        const uint32_t* p = nullptr;
        if (Windowed()) {
            if (i < window_.first || i >= window_.End()) {
                if (const Mp4Result r = Load(Mp4NextWindow(window_, i, count_, limits_));
                    r != kMp4Ok) {
                    return r;
                }
            }
            p = &cache_[size_t(i - window_.first) * columns];
        } else {
            p = external_ != nullptr ? external_->Row(i) : rows_.Row(i);
        }
        std::copy(p, p + columns, row);
        return kMp4Ok;
    }

    Mp4RowBlocks& Rows() { return rows_; }

  private:
    // Moves the window, keeping the entries that both windows hold.
    Mp4Result Load(const Mp4Window& next) {
        // Entries that the old window also holds are copied, the others read in pieces of up to
        // blockRows. If the old window is entries 0 to 2999 and the next 1000 to 3999, 2000
        // entries are copied and only 1000 read.
        const uint32_t columns = Columns();
        std::vector<uint32_t> cache(size_t(next.length) * columns);
        std::vector<uint8_t> bytes;
        for (uint64_t i = next.first; i < next.End();) {
            if (i >= window_.first && i < window_.End()) {
                const uint64_t n = std::min(window_.End(), next.End()) - i;
                std::copy_n(&cache_[size_t(i - window_.first) * columns], size_t(n) * columns,
                            &cache[size_t(i - next.first) * columns]);
                i += n;
                continue;
            }
            uint64_t n = std::min<uint64_t>(next.End() - i, limits_.blockRows);
            if (window_.length > 0 && i < window_.first) {
                n = std::min(n, window_.first - i);
            }
            bytes.resize(size_t(n) * entrySize_);
            const uint64_t at = firstEntry_ + i * entrySize_;
            if (at > uint64_t(std::numeric_limits<off_t>::max()) ||
                fseeko(file_, off_t(at), SEEK_SET) != 0 ||
                fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
                return kMp4ErrWindow;
            }
            // Values are big-endian and decoded four bytes at a time, which relies on entrySize_
            // being four times the column count.
            for (size_t k = 0; k < size_t(n) * columns; ++k) {
                const uint8_t* b = &bytes[k * 4];
                cache[size_t(i - next.first) * columns + k] =
                    uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
            }
            i += n;
        }
        // Both are replaced only after every read has succeeded, so a failure leaves the old
        // window usable.
        cache_ = std::move(cache);
        window_ = next;
        return kMp4Ok;
    }

    Mp4RowBlocks rows_;
    const Mp4RowBlocks* external_ = nullptr;
    FILE* file_ = nullptr;
    uint64_t firstEntry_ = 0;
    uint32_t entrySize_ = 0;
    uint64_t count_ = 0;
    Mp4SampleTableLimits limits_;
    Mp4Window window_;
    std::vector<uint32_t> cache_;
};

Mp4Window Mp4NextWindow(const Mp4Window& current, uint64_t request, uint64_t total,
                        const Mp4SampleTableLimits& limits) {
    // Expects `request` below `total`. The result must hold `request`, because Get indexes its
    // cache with it without another check; this needs windowStep to be at least blockRows and
    // largestWindow at least windowStep. A request just past the current window extends it, which
    // suits forward reading.
    Mp4Window next;
    if (current.length > 0 && request >= current.End() &&
        request < current.End() + limits.windowStep) {
        const uint64_t end = std::min<uint64_t>(current.End() + limits.windowStep, total);
        if (end - current.first <= limits.largestWindow) {
            next.first = current.first;  // grows
        } else {
            // With windowStep 1000, largestWindow 3000 and a current window of entries 0 to 2999
            // in a longer table, a request for 3200 gives end 4000 and so the window 1000 to 3999.
            next.first = end > limits.largestWindow ? end - limits.largestWindow : 0;  // slides
        }
        next.length = end - next.first;
        return next;
    }
    if (current.length == 0 && request < limits.firstWindow) {
        next.length = std::min<uint64_t>(limits.firstWindow, total);
        return next;
    }
    if (total <= limits.windowStep) {
        next.length = total;
        return next;
    }
    next.first = request / limits.blockRows * limits.blockRows;
    next.length = std::min<uint64_t>(limits.windowStep, total - next.first);
    return next;
}

namespace {

// Rows of a run table: count, value.
uint64_t RunLength(const uint32_t row[4]) {
    return row[0];
}

}  // namespace

Mp4SampleTable::Mp4SampleTable(const Mp4Track& track, FILE* file,
                               const Mp4SampleTableLimits& limits)
    : limits_(limits) {
    auto make = [&](const Mp4TableBox& box) { return std::make_unique<Table>(box, file, limits); };
    timeToSample_ = make(track.timeToSample);
    sampleToChunk_ = make(track.sampleToChunk);
    sampleSizes_ = make(track.sampleSizes);
    chunkOffsets_ = make(track.chunkOffsets);
    // A missing box stays a null pointer, which differs from an empty table: without a sync table
    // every sample is sync, with an empty one none is. Without composition offsets each offset is
    // 0.
    if (track.compositionOffsets.size != 0) {
        compositionOffsets_ = make(track.compositionOffsets);
    }
    if (track.syncSamples.size != 0) {
        syncSamples_ = make(track.syncSamples);
    }
    sampleCount_ = track.sampleSizes.count;
    commonSize_ = track.sampleSizes.commonSize;
    sizesListed_ = commonSize_ == 0;
    chunkOpen_ = false;
}

Mp4SampleTable::Mp4SampleTable(const Mp4SampleTableLimits& limits)
    : limits_(limits),
      timeToSample_(std::make_unique<Table>(2, limits.blockRows)),
      sampleToChunk_(std::make_unique<Table>(3, limits.blockRows)),
      sampleSizes_(std::make_unique<Table>(1, limits.blockRows)),
      chunkOffsets_(std::make_unique<Table>(1, limits.blockRows)),
      growable_(true) {}

Mp4SampleTable::~Mp4SampleTable() = default;

uint32_t Mp4SampleTable::ChunkCount() const {
    return static_cast<uint32_t>(chunkOffsets_->Count());
}

Mp4Result Mp4SampleTable::CheckSample(uint32_t sample) const {
    return sample < sampleCount_ ? kMp4Ok : kMp4ErrSample;
}

// Moves the cursor entry by entry to the run that holds `sample` and leaves that entry in `row`.
// firstSample and startTime are sums over the entries before the cursor, so both must change with
// the index. For composition offsets startTime is summed too, but it has no meaning there and is
// not read.
Mp4Result Mp4SampleTable::FindRun(Table& table, RunCursor& c, uint64_t sample, uint32_t row[4]) {
    if (table.Count() == 0) {
        return kMp4ErrNotRead;
    }
    // Start from the first entry when the sample is nearer to it than to the cursor.
    if (sample < c.firstSample && sample < c.firstSample - sample) {
        c = RunCursor{};
    }
    for (;;) {
        if (const Mp4Result r = table.Get(c.index, row); r != kMp4Ok) {
            return r;
        }
        if (sample < c.firstSample) {
            if (c.index == 0) {
                return kMp4ErrNotRead;
            }
            --c.index;
            if (const Mp4Result r = table.Get(c.index, row); r != kMp4Ok) {
                return r;
            }
            c.firstSample -= RunLength(row);
            c.startTime -= RunLength(row) * row[1];
            continue;
        }
        if (sample >= c.firstSample + RunLength(row)) {
            if (c.index + 1 >= table.Count()) {
                return kMp4ErrNotRead;
            }
            c.firstSample += RunLength(row);
            c.startTime += RunLength(row) * row[1];
            ++c.index;
            continue;
        }
        return kMp4Ok;
    }
}

// An entry stores its 1-based first chunk and the samples per chunk, not its length: that follows
// from the next entry, or from the chunk count for the last one. With entries (1, 10) and (4, 5)
// and 6 chunks, the runs hold (4 - 1) * 10 = 30 and (7 - 4) * 5 = 15 samples. An entry whose
// successor does not start at a later chunk gives 0. A failed read of the next entry is reported
// through `r`.
uint64_t Mp4SampleTable::ChunkRunSamples(uint64_t index, const uint32_t row[4], Mp4Result& r) {
    uint64_t nextFirstChunk = uint64_t{ChunkCount()} + 1;
    if (index + 1 < sampleToChunk_->Count()) {
        uint32_t next[4];
        r = sampleToChunk_->Get(index + 1, next);
        if (r != kMp4Ok) {
            return 0;
        }
        nextFirstChunk = next[0];
    }
    r = kMp4Ok;
    return nextFirstChunk > row[0] ? (nextFirstChunk - row[0]) * row[1] : 0;
}

// Works like FindRun, but a run's length has to be derived with ChunkRunSamples. The cursor is
// shared with ChunkSamples, so each may start where the other stopped.
Mp4Result Mp4SampleTable::FindChunkRun(uint64_t sample, uint32_t row[4], uint64_t& first) {
    Table& t = *sampleToChunk_;
    if (t.Count() == 0) {
        return kMp4ErrNotRead;
    }
    ChunkCursor& c = chunkCursor_;
    if (sample < c.firstSample && sample < c.firstSample - sample) {
        c = ChunkCursor{};
    }
    Mp4Result r = kMp4Ok;
    for (;;) {
        if ((r = t.Get(c.index, row)) != kMp4Ok) {
            return r;
        }
        if (sample < c.firstSample) {
            if (c.index == 0) {
                return kMp4ErrNotRead;
            }
            --c.index;
            if ((r = t.Get(c.index, row)) != kMp4Ok) {
                return r;
            }
            const uint64_t n = ChunkRunSamples(c.index, row, r);
            if (r != kMp4Ok) {
                return r;
            }
            c.firstSample -= std::min(n, c.firstSample);
            continue;
        }
        const uint64_t n = ChunkRunSamples(c.index, row, r);
        if (r != kMp4Ok) {
            return r;
        }
        if (sample >= c.firstSample + n) {
            if (c.index + 1 >= t.Count()) {
                return kMp4ErrNotRead;
            }
            c.firstSample += n;
            ++c.index;
            continue;
        }
        first = c.firstSample;
        return kMp4Ok;
    }
}

Mp4Result Mp4SampleTable::DecodingTime(uint32_t sample, uint64_t& time, uint32_t& duration) {
    if (const Mp4Result r = CheckSample(sample); r != kMp4Ok) {
        return r;
    }
    uint32_t row[4];
    if (const Mp4Result r = FindRun(*timeToSample_, timeCursor_, sample, row); r != kMp4Ok) {
        return r;
    }
    // With entries (3, 100) and (2, 50), sample 4 lies in the second run, which starts at sample 3
    // and time 300: 300 + 50 * 1 = 350.
    time = timeCursor_.startTime + uint64_t{row[1]} * (sample - timeCursor_.firstSample);
    duration = row[1];
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::ChunkOfSample(uint32_t sample, uint32_t& chunk, uint32_t& firstSample) {
    if (const Mp4Result r = CheckSample(sample); r != kMp4Ok) {
        return r;
    }
    uint32_t row[4];
    uint64_t first = 0;
    if (const Mp4Result r = FindChunkRun(sample, row, first); r != kMp4Ok) {
        return r;
    }
    // With entries (1, 10) and (4, 5), sample 37 lies in the run that starts at sample 30: k is 7
    // / 5 = 1, the 0-based chunk is 4 - 1 + 1 = 4 and its first sample 35.
    const uint64_t k = (sample - first) / row[1];  // the run holds the sample: row[1] > 0
    const uint64_t c = uint64_t{row[0]} - 1 + k;
    // A first chunk of 0 makes the subtraction wrap, and an entry can name chunks past the offset
    // table; both are refused before c is narrowed.
    if (row[0] == 0 || c >= ChunkCount()) {
        return kMp4ErrNotRead;
    }
    chunk = static_cast<uint32_t>(c);
    firstSample = static_cast<uint32_t>(first + k * row[1]);
    return kMp4Ok;
}

// Finds the run by chunk number, going forward from the shared cursor or again from the first
// entry. `chunk` is 0-based, while the entries' first chunks are 1-based. `count` comes from the
// entry as it is and may run past the track's last sample, so GetSample and CopySamples clamp it.
Mp4Result Mp4SampleTable::ChunkSamples(uint32_t chunk, uint32_t& firstSample, uint32_t& count,
                                       uint32_t& descriptionIndex) {
    Table& t = *sampleToChunk_;
    if (chunk >= ChunkCount() || t.Count() == 0) {
        return kMp4ErrChunk;
    }
    ChunkCursor& c = chunkCursor_;
    uint32_t row[4];
    Mp4Result r = t.Get(c.index, row);
    if (r != kMp4Ok) {
        return r;
    }
    if (uint64_t{row[0]} > uint64_t{chunk} + 1) {
        c = ChunkCursor{};
    }
    for (;;) {
        if ((r = t.Get(c.index, row)) != kMp4Ok) {
            return r;
        }
        if (uint64_t{row[0]} > uint64_t{chunk} + 1) {
            return kMp4ErrChunk;  // no run covers the chunk
        }
        const uint64_t n = ChunkRunSamples(c.index, row, r);
        if (r != kMp4Ok) {
            return r;
        }
        const uint64_t runChunks = row[1] == 0 ? 0 : n / row[1];
        // A last entry with 0 samples per chunk has no length to compare, yet it covers its chunks
        // and is answered with count 0.
        if (uint64_t{chunk} + 1 < uint64_t{row[0]} + runChunks ||
            (c.index + 1 >= t.Count() && runChunks == 0)) {
            break;
        }
        if (c.index + 1 >= t.Count()) {
            return kMp4ErrChunk;
        }
        c.firstSample += n;
        ++c.index;
    }
    const uint64_t first = c.firstSample + (uint64_t{chunk} + 1 - row[0]) * row[1];
    if (first > std::numeric_limits<uint32_t>::max()) {
        return kMp4ErrChunk;
    }
    firstSample = static_cast<uint32_t>(first);
    count = row[1];
    descriptionIndex = row[2];
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::SampleSize(uint32_t sample, uint32_t& size) {
    if (const Mp4Result r = CheckSample(sample); r != kMp4Ok) {
        return r;
    }
    if (!sizesListed_) {
        size = commonSize_;
        return kMp4Ok;
    }
    uint32_t row[4];
    if (const Mp4Result r = sampleSizes_->Get(sample, row); r != kMp4Ok) {
        return r;
    }
    size = row[0];
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::SampleOffset(uint32_t sample, uint64_t& offset) {
    uint32_t chunk = 0;
    uint32_t first = 0;
    if (const Mp4Result r = ChunkOfSample(sample, chunk, first); r != kMp4Ok) {
        return r;
    }
    uint32_t row[4];
    if (const Mp4Result r = chunkOffsets_->Get(chunk, row); r != kMp4Ok) {
        return r;
    }
    offset = row[0];
    if (!sizesListed_) {
        offset += uint64_t{commonSize_} * (sample - first);
        return kMp4Ok;
    }
    // Only the chunk's own offset is stored, so the sizes of the samples before this one are
    // added: in a chunk at 5000 that begins with sizes 100 and 200, the third sample is at 5300.
    // The cost grows with the sample's place in its chunk.
    for (uint32_t s = first; s < sample; ++s) {
        if (const Mp4Result r = sampleSizes_->Get(s, row); r != kMp4Ok) {
            return r;
        }
        offset += row[0];
    }
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::IsSync(uint32_t sample, bool& sync) {
    if (const Mp4Result r = CheckSample(sample); r != kMp4Ok) {
        return r;
    }
    if (syncSamples_ == nullptr) {
        sync = true;
        return kMp4Ok;
    }
    Table& t = *syncSamples_;
    if (t.Count() == 0) {
        sync = false;
        return kMp4Ok;
    }
    uint32_t row[4];
    syncCursor_ = std::min<uint64_t>(syncCursor_, t.Count() - 1);
    if (const Mp4Result r = t.Get(syncCursor_, row); r != kMp4Ok) {
        return r;
    }
    // Sample numbers are 1-based; the walk compares them as 0-based.
    auto value = [&] { return int64_t{row[0]} - 1; };
    // The walk relies on ascending sample numbers. The comparison is signed and 64 bits wide, so a
    // stored number 0 becomes -1 and matches no sample.
    if (value() < sample) {
        while (value() < sample && syncCursor_ + 1 < t.Count()) {
            if (const Mp4Result r = t.Get(++syncCursor_, row); r != kMp4Ok) {
                return r;
            }
        }
    } else {
        while (value() > sample && syncCursor_ > 0) {
            if (const Mp4Result r = t.Get(--syncCursor_, row); r != kMp4Ok) {
                return r;
            }
        }
    }
    sync = value() == sample;
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::CompositionOffset(uint32_t sample, int32_t& offset) {
    if (const Mp4Result r = CheckSample(sample); r != kMp4Ok) {
        return r;
    }
    if (compositionOffsets_ == nullptr) {
        offset = 0;
        return kMp4Ok;
    }
    uint32_t row[4];
    if (const Mp4Result r = FindRun(*compositionOffsets_, compositionCursor_, sample, row);
        r != kMp4Ok) {
        return r;
    }
    offset = static_cast<int32_t>(row[1]);
    return kMp4Ok;
}

Mp4Result Mp4SampleTable::GetSample(uint32_t sample, Mp4SampleExtent extent,
                                    Mp4SampleRecord& record) {
    // Filled aside and copied out at the end, so the caller's record is unchanged after a failure.
    Mp4SampleRecord out;
    uint64_t time = 0;
    uint32_t chunk = 0;
    uint32_t chunkFirst = 0;
    uint32_t chunkCount = 0;
    Mp4Result r = SampleSize(sample, out.size);
    if (r == kMp4Ok)
        r = DecodingTime(sample, time, out.duration);
    if (r == kMp4Ok)
        r = SampleOffset(sample, out.offset);
    if (r == kMp4Ok)
        r = IsSync(sample, out.sync);
    if (r == kMp4Ok)
        r = CompositionOffset(sample, out.compositionOffset);
    if (r == kMp4Ok)
        r = ChunkOfSample(sample, chunk, chunkFirst);
    if (r == kMp4Ok)
        r = ChunkSamples(chunk, chunkFirst, chunkCount, out.descriptionIndex);
    if (r != kMp4Ok) {
        return r;
    }
    if (extent == Mp4SampleExtent::kRestOfChunk) {
        // The table can promise more samples than the track has. In a chunk of 5 from sample 35,
        // sample 37 leaves 40 - 37 = 3, itself included; if the track has only 39 samples, it
        // leaves 2.
        const uint64_t end = std::min<uint64_t>(uint64_t{chunkFirst} + chunkCount, sampleCount_);
        out.restCount = static_cast<uint32_t>(end - sample);
        uint32_t row[4];
        if (!sizesListed_) {
            out.restBytes = uint64_t{commonSize_} * out.restCount;
        } else {
            for (uint64_t s = sample; s < end; ++s) {
                if ((r = sampleSizes_->Get(s, row)) != kMp4Ok) {
                    return r;
                }
                out.restBytes += row[0];
            }
        }
        // Durations run by run of the time table.
        for (uint64_t s = sample; s < end;) {
            if ((r = FindRun(*timeToSample_, timeCursor_, s, row)) != kMp4Ok) {
                return r;
            }
            const uint64_t n = std::min(timeCursor_.firstSample + RunLength(row), end) - s;
            out.restDuration += n * row[1];
            s += n;
        }
    }
    record = out;
    return kMp4Ok;
}

// Appends `count` equal samples to the open chunk, or opens one. The limits are tested before the
// first append, so a run refused by them changes nothing. In an open chunk the samples are taken
// to follow the earlier ones directly: chunkOffset is only checked and descriptionIndex ignored,
// so a jump in the file or another description needs CloseChunk first.
Mp4Result Mp4SampleTable::AddSamples(const Mp4SampleRun& run) {
    if (!growable_) {
        return kMp4ErrNoSampleTable;
    }
    if (run.count == 0) {
        return kMp4Ok;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    const uint64_t n = run.count;
    // The first test bounds the product to 32 bits before it is added, so the sum cannot wrap.
    if (n * run.duration > kMax || totalDuration_ + n * run.duration > kMax) {
        return kMp4ErrDurationOverflow;
    }
    if (sampleCount_ + n > kMax) {
        return kMp4ErrCountOverflow;
    }
    if (n * run.size + run.chunkOffset > kMax) {
        return kMp4ErrOffsetOverflow;
    }
    Mp4RowBlocks& chunks = sampleToChunk_->Rows();
    if (!chunkOpen_) {
        const uint32_t offset[1] = {static_cast<uint32_t>(run.chunkOffset)};
        chunkOffsets_->Rows().Append(offset);
        // The offset is already appended, so ChunkCount() is the new chunk's 1-based number: 1 for
        // the first.
        const uint32_t entry[3] = {ChunkCount(), run.count, run.descriptionIndex};
        chunks.Append(entry);
        chunkOpen_ = true;
    } else {
        chunks.Last()[1] += run.count;
    }
    Mp4RowBlocks& times = timeToSample_->Rows();
    if (times.Count() > 0 && times.Last()[1] == run.duration) {
        times.Last()[0] += run.count;
    } else {
        const uint32_t entry[2] = {run.count, run.duration};
        times.Append(entry);
    }
    Mp4RowBlocks& sizes = sampleSizes_->Rows();
    // One common size serves as long as all samples share it; the first different one starts the
    // list, with the earlier samples filled in. Three samples of 100 followed by two of 200 give
    // 100, 100, 100, 200, 200.
    if (sampleCount_ == 0) {
        commonSize_ = run.size;
        sizesListed_ = false;
    } else if (!sizesListed_ && run.size != commonSize_) {
        const uint32_t earlier[1] = {commonSize_};
        for (uint32_t s = 0; s < sampleCount_; ++s) {
            sizes.Append(earlier);
        }
        sizesListed_ = true;
        commonSize_ = 0;
    }
    if (sizesListed_) {
        const uint32_t size[1] = {run.size};
        for (uint32_t i = 0; i < run.count; ++i) {
            sizes.Append(size);
        }
    }
    // As long as every sample is sync, no table is needed. The first non-sync sample creates it
    // with the numbers of all earlier samples, and from then on only sync samples are added: a
    // non-sync run after three sync samples leaves 1, 2, 3.
    if (!run.sync && syncSamples_ == nullptr) {
        syncSamples_ = std::make_unique<Table>(1, limits_.blockRows);
        for (uint32_t s = 1; s <= sampleCount_; ++s) {
            syncSamples_->Rows().Append(&s);
        }
    }
    if (run.sync && syncSamples_ != nullptr) {
        for (uint32_t i = 1; i <= run.count; ++i) {
            const uint32_t number = sampleCount_ + i;
            syncSamples_->Rows().Append(&number);
        }
    }
    if (run.compositionOffset != 0 && compositionOffsets_ == nullptr) {
        compositionOffsets_ = std::make_unique<Table>(2, limits_.blockRows);
        if (sampleCount_ > 0) {
            const uint32_t entry[2] = {sampleCount_, 0};
            compositionOffsets_->Rows().Append(entry);
        }
    }
    if (compositionOffsets_ != nullptr) {
        Mp4RowBlocks& offsets = compositionOffsets_->Rows();
        const uint32_t value = static_cast<uint32_t>(run.compositionOffset);
        if (offsets.Count() > 0 && offsets.Last()[1] == value) {
            offsets.Last()[0] += run.count;
        } else {
            const uint32_t entry[2] = {run.count, value};
            offsets.Append(entry);
        }
    }
    // Advanced last, because the steps above fill in earlier samples and number new ones from the
    // old count.
    sampleCount_ += run.count;
    totalDuration_ += n * run.duration;
    return kMp4Ok;
}

// A chunk's entry can be merged only here, since its sample count is not final while it is open.
// If it equals the entry before, it is dropped and the earlier run extends over it: chunks of 10,
// 10 and 5 samples leave (1, 10) and (3, 5).
Mp4Result Mp4SampleTable::CloseChunk() {
    if (!growable_ || !chunkOpen_) {
        return kMp4ErrNoSamples;
    }
    chunkOpen_ = false;
    Mp4RowBlocks& chunks = sampleToChunk_->Rows();
    if (chunks.Count() >= 2) {
        const uint32_t* last = chunks.Row(chunks.Count() - 1);
        const uint32_t* before = chunks.Row(chunks.Count() - 2);
        if (last[1] == before[1] && last[2] == before[2]) {
            chunks.RemoveLast();
        }
    }
    return kMp4Ok;
}

Mp4SampleTable::Table* Mp4SampleTable::TableOf(Kind kind) const {
    switch (kind) {
        case Kind::kTimeToSample:
            return timeToSample_.get();
        case Kind::kCompositionOffsets:
            return compositionOffsets_.get();
        case Kind::kSampleToChunk:
            return sampleToChunk_.get();
        case Kind::kSyncSamples:
            return syncSamples_.get();
        case Kind::kSampleSizes:
            return sampleSizes_.get();
        case Kind::kChunkOffsets:
            return chunkOffsets_.get();
    }
    return nullptr;
}

uint64_t Mp4SampleTable::RowCount(Kind kind) const {
    const Table* t = TableOf(kind);
    return t == nullptr ? 0 : t->Count();
}

Mp4Result Mp4SampleTable::Row(Kind kind, uint64_t index, uint32_t row[4]) {
    Table* t = TableOf(kind);
    return t == nullptr ? kMp4ErrNotRead : t->Get(index, row);
}

namespace {

// Copies the samples of one track's movie box into `target`, chunk by chunk,
// in runs of samples that share their size, duration, offset and sync kind,
// so that the work follows the tables' lengths, never a declared count alone.
Mp4Result CopySamples(Mp4SampleTable& source, Mp4SampleTable& target) {
    // Every path returns kMp4Ok; a source that cannot be read to its end only makes `target`
    // shorter.
    const uint32_t samples = source.SampleCount();
    for (uint32_t c = 0; c < source.ChunkCount(); ++c) {
        uint32_t first = 0, count = 0, description = 0;
        if (source.ChunkSamples(c, first, count, description) != kMp4Ok) {
            break;
        }
        const uint64_t end = std::min<uint64_t>(uint64_t{first} + count, samples);
        uint64_t offset = 0;
        // A chunk without samples, or whose offset cannot be found, is left out, so later chunks
        // get lower numbers in `target` than in `source`.
        if (first >= end || source.SampleOffset(first, offset) != kMp4Ok) {
            continue;
        }
        for (uint64_t s = first; s < end;) {
            Mp4SampleRecord r;
            if (source.GetSample(static_cast<uint32_t>(s), Mp4SampleExtent::kSample, r) != kMp4Ok) {
                return kMp4Ok;
            }
            const uint64_t n = source.RunFrom(static_cast<uint32_t>(s), end, r);
            Mp4SampleRun run;
            run.count = static_cast<uint32_t>(n);
            run.duration = r.duration;
            run.chunkOffset = offset;
            run.size = r.size;
            run.compositionOffset = r.compositionOffset;
            run.descriptionIndex = description;
            run.sync = r.sync;
            if (target.AddSamples(run) != kMp4Ok) {
                return kMp4Ok;  // the track keeps what fitted
            }
            offset += n * r.size;
            s += n;
        }
        if (target.CloseChunk() != kMp4Ok) {
            break;
        }
    }
    return kMp4Ok;
}

}  // namespace

uint64_t Mp4SampleTable::RunFrom(uint32_t sample, uint64_t end, const Mp4SampleRecord& first) {
    // The run ends where the time or offset entry ends, at a listed size that
    // differs, and at a change of the sync kind.
    uint64_t limit = end;
    // `first` must be the record of `sample` itself, since only later samples are compared with
    // it. With neither sync nor composition table, sample 35 of a chunk ending before 45, a time
    // entry ending before 40 and a different size at 38 give 3. The result is at least 1, which
    // keeps the loop in CopySamples moving.
    uint32_t row[4];
    if (FindRun(*timeToSample_, timeCursor_, sample, row) == kMp4Ok) {
        limit = std::min(limit, timeCursor_.firstSample + RunLength(row));
    }
    if (compositionOffsets_ != nullptr &&
        FindRun(*compositionOffsets_, compositionCursor_, sample, row) == kMp4Ok) {
        limit = std::min(limit, compositionCursor_.firstSample + RunLength(row));
    }
    if (syncSamples_ != nullptr) {
        if (first.sync) {
            limit = std::min<uint64_t>(limit, uint64_t{sample} + 1);
        } else if (syncSamples_->Get(syncCursor_, row) == kMp4Ok && row[0] > sample + 1u) {
            limit = std::min<uint64_t>(limit, row[0] - 1);
        }
    }
    if (sizesListed_) {
        uint64_t s = uint64_t{sample} + 1;
        while (s < limit && sampleSizes_->Get(s, row) == kMp4Ok && row[0] == first.size) {
            ++s;
        }
        limit = s;
    }
    return std::max<uint64_t>(limit, uint64_t{sample} + 1) - sample;
}

Mp4Result Mp4AttachSampleTables(Mp4Tree& tree, FILE* file, const Mp4SampleTableLimits& limits) {
    // A movie without fragments gets tables that refer to its boxes and the file, which must stay
    // open while they are used. A fragmented one gets copies, since AddSamples needs a growable
    // table.
    try {
        Mp4Movie& movie = tree.movie;
        if (!tree.fragmented) {
            for (Mp4Track& track : movie.tracks) {
                track.samples = std::make_unique<Mp4SampleTable>(track, file, limits);
            }
            return kMp4Ok;
        }
        if (movie.extends.size == 0) {
            // Track extends from each track's first sample.
            for (Mp4Track& track : movie.tracks) {
                Mp4SampleTable source(track, file, limits);
                Mp4TrackExtends x;
                x.trackId = track.trackId;
                x.descriptionIndex = 1;
                Mp4SampleRecord first;
                if (source.GetSample(0, Mp4SampleExtent::kSample, first) == kMp4Ok) {
                    x.duration = first.duration;
                    x.size = first.size;
                }
                x.flags = track.syncSamples.size != 0 ? 0x10000 : 0;
                movie.extends.trackExtends.push_back(x);
            }
            // A nonzero size marks the box as present, so a second call does not add the entries
            // again; two tracks give 8 + 32 * 2 = 72.
            movie.extends.size = 8 + 32 * static_cast<uint32_t>(movie.tracks.size());
        }
        for (Mp4Track& track : movie.tracks) {
            Mp4SampleTable source(track, file, limits);
            // The source refers to the track's boxes, while the target owns its rows and needs
            // neither the boxes nor the file later.
            auto target = std::make_unique<Mp4SampleTable>(limits);
            CopySamples(source, *target);
            track.samples = std::move(target);
        }
        return kMp4Ok;
    } catch (const std::bad_alloc&) {
        // Tracks finished before the failure keep their new tables.
        return kMp4ErrNoMemory;
    }
}
