// The track model behind a full walk: per track, a sample table that answers
// where a sample lies in the file, how large it is, when it is decoded and
// shown, whether it is a sync sample, and which chunk holds it. The tables of
// a movie read in one pass stay in the file and are read in windows; those of
// a fragmented movie are rebuilt in memory from the movie box, sample run by
// sample run. A sample table belongs to its track's tree and is used on the
// parse context's thread; windowed tables need the file attached while
// lookups run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4RowBlocks.h"

struct Mp4Tree;
struct Mp4Track;
struct Mp4TableBox;

// Result codes of the track model (beside those of the reader).
constexpr Mp4Result kMp4ErrNoSampleTable = 7;
constexpr Mp4Result kMp4ErrNoSamples = 0x100D;  // no samples, or no chunk open to close
constexpr Mp4Result kMp4ErrChunk = 0x100E;      // chunk outside the chunks held
constexpr Mp4Result kMp4ErrOffsetOverflow = 0x1018;
constexpr Mp4Result kMp4ErrDurationOverflow = 0x1019;
constexpr Mp4Result kMp4ErrCountOverflow = 0x101B;
constexpr Mp4Result kMp4ErrSample = 0x2009;  // sample outside the samples held

// Sizes of the windows in which tables are read from the file.
struct Mp4SampleTableLimits {
    uint32_t blockRows = 1000;      // entries per block, and window alignment
    uint32_t firstWindow = 1000;    // length of the first window
    uint32_t windowStep = 1000;     // length of a fresh window, and growth step
    uint32_t largestWindow = 3000;  // longest window
};

// A run of entries of one table, [first, first + length).
struct Mp4Window {
    uint64_t first = 0;
    uint64_t length = 0;
    uint64_t End() const { return first + length; }
};

// The window that serves a lookup of entry `request` outside `current`, in a
// table of `total` entries: it grows or slides when the request continues the
// window, else a fresh window starts at the request's aligned block.
Mp4Window Mp4NextWindow(const Mp4Window& current, uint64_t request, uint64_t total,
                        const Mp4SampleTableLimits& limits);

// The answer for one sample.
struct Mp4SampleRecord {
    uint32_t size = 0;
    uint64_t offset = 0;
    uint32_t duration = 0;
    bool sync = false;
    int32_t compositionOffset = 0;
    uint32_t descriptionIndex = 0;
    // With Mp4SampleExtent::kRestOfChunk: from this sample to its chunk's end.
    uint64_t restBytes = 0;
    uint64_t restDuration = 0;
    uint32_t restCount = 0;
};

enum class Mp4SampleExtent { kSample, kRestOfChunk };

// Samples added at the end of a table: `count` samples of one duration, size,
// composition offset, description and sync kind.
struct Mp4SampleRun {
    uint32_t count = 0;
    uint32_t duration = 0;
    uint64_t chunkOffset = 0;  // file offset of the run's first sample
    uint32_t size = 0;
    int32_t compositionOffset = 0;
    uint32_t descriptionIndex = 1;
    bool sync = true;
};

class Mp4SampleTable {
  public:
    // A table over the track's boxes; windowed boxes are read from `file`.
    Mp4SampleTable(const Mp4Track& track, FILE* file, const Mp4SampleTableLimits& limits);
    // An empty table that grows by AddSamples.
    explicit Mp4SampleTable(const Mp4SampleTableLimits& limits);
    ~Mp4SampleTable();
    Mp4SampleTable(const Mp4SampleTable&) = delete;
    Mp4SampleTable& operator=(const Mp4SampleTable&) = delete;

    uint32_t SampleCount() const { return sampleCount_; }
    uint32_t ChunkCount() const;
    uint64_t TotalDuration() const { return totalDuration_; }

    [[nodiscard]] Mp4Result DecodingTime(uint32_t sample, uint64_t& time, uint32_t& duration);
    // The 0-based chunk of a sample and that chunk's first sample.
    [[nodiscard]] Mp4Result ChunkOfSample(uint32_t sample, uint32_t& chunk, uint32_t& firstSample);
    // First sample, sample count and description index of a 0-based chunk.
    [[nodiscard]] Mp4Result ChunkSamples(uint32_t chunk, uint32_t& firstSample, uint32_t& count,
                                         uint32_t& descriptionIndex);
    [[nodiscard]] Mp4Result SampleSize(uint32_t sample, uint32_t& size);
    [[nodiscard]] Mp4Result SampleOffset(uint32_t sample, uint64_t& offset);
    [[nodiscard]] Mp4Result IsSync(uint32_t sample, bool& sync);
    [[nodiscard]] Mp4Result CompositionOffset(uint32_t sample, int32_t& offset);
    [[nodiscard]] Mp4Result GetSample(uint32_t sample, Mp4SampleExtent extent,
                                      Mp4SampleRecord& record);

    // Appends samples; a run opens a chunk when the last one was closed.
    [[nodiscard]] Mp4Result AddSamples(const Mp4SampleRun& run);
    [[nodiscard]] Mp4Result CloseChunk();

    // The rows of one of its tables as it holds them; a table that the track
    // does not have (no 'stss': every sample is a sync sample; no 'ctts') has
    // no rows.
    enum class Kind {
        kTimeToSample,
        kCompositionOffsets,
        kSampleToChunk,
        kSyncSamples,
        kSampleSizes,
        kChunkOffsets
    };
    uint64_t RowCount(Kind kind) const;
    [[nodiscard]] Mp4Result Row(Kind kind, uint64_t index, uint32_t row[4]);

    // Length of the run of samples from `sample` (below `end`) that share the
    // size, duration, composition offset and sync kind of `first`, its record.
    uint64_t RunFrom(uint32_t sample, uint64_t end, const Mp4SampleRecord& first);

    class Table;

  private:
    struct RunCursor {  // 'stts' and 'ctts'
        uint64_t index = 0;
        uint64_t firstSample = 0;
        uint64_t startTime = 0;
    };
    struct ChunkCursor {  // 'stsc'
        uint64_t index = 0;
        uint64_t firstSample = 0;
    };

    Mp4Result FindRun(Table& table, RunCursor& cursor, uint64_t sample, uint32_t row[4]);
    Mp4Result FindChunkRun(uint64_t sample, uint32_t row[4], uint64_t& first);
    uint64_t ChunkRunSamples(uint64_t index, const uint32_t row[4], Mp4Result& result);
    Table* TableOf(Kind kind) const;
    Mp4Result CheckSample(uint32_t sample) const;

    Mp4SampleTableLimits limits_;
    std::unique_ptr<Table> timeToSample_;
    std::unique_ptr<Table> compositionOffsets_;
    std::unique_ptr<Table> sampleToChunk_;
    std::unique_ptr<Table> syncSamples_;
    std::unique_ptr<Table> sampleSizes_;
    std::unique_ptr<Table> chunkOffsets_;
    uint32_t sampleCount_ = 0;
    uint32_t commonSize_ = 0;
    bool sizesListed_ = false;  // else every sample has the common size
    bool growable_ = false;     // built by AddSamples
    uint64_t totalDuration_ = 0;
    bool chunkOpen_ = false;
    RunCursor timeCursor_;
    RunCursor compositionCursor_;
    ChunkCursor chunkCursor_;
    uint64_t syncCursor_ = 0;
};

// Gives every track of a walked tree its sample table. A fragmented movie's
// tracks are rebuilt in memory from the movie box's samples, and a movie
// without track extends gets one per track from its first sample. Returns
// kMp4ErrNoMemory when memory cannot be had, else kMp4Ok.
[[nodiscard]] Mp4Result Mp4AttachSampleTables(Mp4Tree& tree, FILE* file,
                                              const Mp4SampleTableLimits& limits);
