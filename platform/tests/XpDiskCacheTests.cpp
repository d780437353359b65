/*
 * Exercises a cache that keeps small contents, each belonging to a source file and an entry name,
 * in equal blocks of one data file. The fixture makes a temporary folder with three sources, and
 * its helpers store and fetch entries through the cache's public calls. Destroying a cache writes
 * an index beside the data file, and the next cache reads and deletes that index or, failing it,
 * scans the blocks. Tests therefore end a cache's scope or reset it before they look at the index.
 * Several tests also read or alter the two files directly to check the layout, the recorded times
 * and the recovery.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpDiskCache.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpThread.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

constexpr char16_t kThumbnail[] = u"Thumbnail";
// A block is a header of 2048 bytes followed by room for 4096 bytes of content, together 6144. The
// full size is taken however short the content is.
constexpr int64_t kBlock = 6144;
// An index record is as long as a block header, 2048 bytes, plus 8 bytes for the offset of the
// block in the data file.
constexpr int64_t kRecord = 2056;

// Returns -1 when the file cannot be examined, which the tests use to check that a file is gone.
// An empty file gives 0.
int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Returns the full timespec, since the index test compares the nanoseconds as well as the seconds.
struct timespec ModificationTime(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

void SetModificationTime(const std::string& path, struct timespec when) {
    // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    // A fatal check in a helper leaves only the helper. The calling test goes on, though it is
    // marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Moves the modification time of a file by whole seconds, as a later edit of it would.
void Touch(const std::string& path, int seconds) {
    struct timespec when = ModificationTime(path);
    when.tv_sec += seconds;
    SetModificationTime(path, when);
}

// Reads the whole content with one call from the current position, so the entry should be freshly
// opened. A short read shows up in the comparison of got with the size.
std::string ReadAll(XpAbstractFile& entry) {
    std::string bytes(static_cast<size_t>(entry.GetSize()), '\0');
    int64_t got = 0;
    // Reading at the end of an entry reports kXpErrFileEof, so an entry without content is not
    // read at all.
    if (!bytes.empty()) {
        EXPECT_EQ(entry.Read(bytes.data(), static_cast<int64_t>(bytes.size()), &got), kXpOk);
    }
    EXPECT_EQ(got, static_cast<int64_t>(bytes.size()));
    return bytes;
}

class XpDiskCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            folder_.WriteFile(name, "picture");
        }
    }

    // The cache loads its entries through a loader that has to be joined. After this wait the old
    // index has been dealt with and lookups see what was found, so tests need not allow for a load
    // still going on.
    std::unique_ptr<XpDiskCache> NewCache() {
        auto cache = std::make_unique<XpDiskCache>(folder_.Wide(), u"Kivo", u"Test", u"Cache");
        cache->JoinLoader();
        return cache;
    }
    // The file name is a dot followed by the three name parts given in NewCache, joined with
    // underscores.
    std::string DataPath() const { return folder_.Path(".Kivo_Test_Cache"); }
    std::string IndexPath() const { return DataPath() + ".idx"; }
    XpStringT Source(const char* name) const { return folder_.Wide(name); }

    // Writes the bytes as the entry of the source; true when every step succeeded.
    static bool Store(XpDiskCache& cache, const XpStringT& source, const std::string& bytes,
                      const XpStringT& name = kThumbnail) {
        // With false as the last argument the entry is opened for writing: a block is made if
        // there is none, and one that is out of date is accepted. An empty pointer means that the
        // cache refused the path or the name.
        XpSharedPtr<XpAbstractFile> entry = cache.Open(source, name, false);
        if (!entry) {
            return false;
        }
        const bool stored =
            entry->Open(kXpFileWrite) == kXpOk &&
            entry->Write(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr) == kXpOk;
        // Close stands on the left of the condition so that it runs even after a failed write.
        return entry->Close() == kXpOk && stored;
    }
    // The content of a valid entry, or "<none>".
    static std::string Fetch(XpDiskCache& cache, const XpStringT& source,
                             const XpStringT& name = kThumbnail) {
        // With true as the last argument only a valid entry is given. A missing entry and one
        // whose source has changed look the same to the caller.
        XpSharedPtr<XpAbstractFile> entry = cache.Open(source, name, true);
        if (!entry || entry->Open(kXpFileRead) != kXpOk) {
            return "<none>";
        }
        const std::string bytes = ReadAll(*entry);
        (void)entry->Close();
        return bytes;
    }

    // A small JPEG made by cjpeg from a generated picture.
    std::string MakeJpeg(int width, int height, int seed) {
        // The header announces binary RGB with a maximum of 255, so three bytes must follow for
        // each pixel.
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The mask keeps the value within one byte: at x = 39 with seed 2 the sum is 273 +
                // 100 = 373, stored as 117. The seed shifts red and green, so the three pictures
                // differ.
                ppm += static_cast<char>((x * 7 + seed * 50) & 0xFF);
                ppm += static_cast<char>((y * 5 + seed * 20) & 0xFF);
                ppm += static_cast<char>(((x + y) * 3) & 0xFF);
            }
        }
        folder_.WriteFile("in.ppm", ppm);
        // Starting from -1 makes the check below fail if the run never reports a status.
        int status = -1;
        OrvRunForOutput("cjpeg -quality 80 -outfile " + OrvShellQuote(folder_.Path("out.jpg")) +
                            " " + OrvShellQuote(folder_.Path("in.ppm")),
                        &status);
        EXPECT_EQ(status, 0);
        return folder_.ReadFile("out.jpg");
    }

    OrvTempFolder folder_;
};

TEST_F(XpDiskCacheTest, ThumbnailsSurviveReopeningAndTheLossOfTheIndex) {
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg"};
    std::vector<std::string> thumbnails;
    for (int i = 0; i < 3; ++i) {
        thumbnails.push_back(MakeJpeg(40 + 8 * i, 30, i));
        // Content above 4096 bytes would not fit into a block, so the pictures have to be small
        // enough for the rest of the test to mean anything.
        ASSERT_LE(thumbnails.back().size(), 4096u);
    }
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        EXPECT_TRUE(cache->IsLoaded());
        EXPECT_EQ(XpToUtf8(cache->GetCachePath()), DataPath());
        EXPECT_EQ(XpToUtf8(cache->GetIndexPath()), IndexPath());
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(cache->IsUpToDate(Source(names[i]), kThumbnail));
            ASSERT_TRUE(Store(*cache, Source(names[i]), thumbnails[i]));
            EXPECT_TRUE(cache->IsUpToDate(Source(names[i]), kThumbnail));
        }
    }
    // The scope above has ended, so the cache is destroyed and its index written: three blocks
    // make 18432 bytes, three records 6168.
    EXPECT_EQ(FileSize(DataPath()), 3 * kBlock);
    EXPECT_EQ(FileSize(IndexPath()), 3 * kRecord);

    // The first round loads from the index left by the scope above. The end of that round deletes
    // the new index, so the second round can find the entries only by scanning the data file.
    for (const char* round : {"index", "scan"}) {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        EXPECT_EQ(FileSize(IndexPath()), -1) << round;  // read and deleted
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Fetch(*cache, Source(names[i])), thumbnails[i]) << round << " " << i;
            EXPECT_TRUE(cache->IsUpToDate(Source(names[i]), kThumbnail)) << round;
        }
        // The entry name is part of the key: a.jpg has a thumbnail, but nothing under this name.
        EXPECT_EQ(Fetch(*cache, Source("a.jpg"), u"Histogram"), "<none>");
        // Destroying the cache is what writes the index, so this must come before the size check
        // and the removal.
        cache.reset();
        ASSERT_EQ(FileSize(IndexPath()), 3 * kRecord);
        std::filesystem::remove(IndexPath());  // the second round finds them by scanning
    }

    // An entry extracted to a file is the JPEG it was.
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        folder_.WriteFile("extracted.jpg", Fetch(*cache, Source("b.jpg")));
        const std::string pnm =
            OrvRunForOutput("djpeg -pnm " + OrvShellQuote(folder_.Path("extracted.jpg")));
        // The width 48 is that of the second picture, 40 + 8 * 1.
        EXPECT_EQ(pnm.rfind("P6\n48 30\n255\n", 0), 0u) << pnm.substr(0, 20);

        // A source that changed: its entry is no longer given for reading.
        Touch(folder_.Path("b.jpg"), 10);
        // The source is now ten seconds newer than the time recorded with its entry, so the entry
        // no longer matches. The entry of a.jpg is not affected.
        EXPECT_EQ(Fetch(*cache, Source("b.jpg")), "<none>");
        EXPECT_FALSE(cache->IsUpToDate(Source("b.jpg"), kThumbnail));
        EXPECT_EQ(Fetch(*cache, Source("a.jpg")), thumbnails[0]);
        ASSERT_TRUE(Store(*cache, Source("b.jpg"), "new"));
        EXPECT_EQ(Fetch(*cache, Source("b.jpg")), "new");
        EXPECT_EQ(FileSize(DataPath()), 3 * kBlock);  // rewritten in place
    }
}

TEST_F(XpDiskCacheTest, BlocksFollowTheFixedLayout) {
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        ASSERT_TRUE(Store(*cache, Source("a.jpg"), "first"));
        ASSERT_TRUE(Store(*cache, Source("b.jpg"), "second", u"Histogram"));
    }
    const std::string data = folder_.ReadFile(".Kivo_Test_Cache");
    ASSERT_EQ(data.size(), static_cast<size_t>(2 * kBlock));
    // Builds the bytes of a zero-terminated UTF-16 text in little-endian order. It works for ASCII
    // only. "Thumbnail" has 9 letters, so it gives 18 + 2 = 20 bytes, the length compared at
    // offset 1064.
    const auto utf16 = [](const std::string& text) {
        std::string bytes;
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes + std::string(2, '\0');
    };
    // Copies eight bytes out of the string and reads them in the machine's own byte order.
    const auto int64At = [&](size_t at) {
        int64_t value = 0;
        std::memcpy(&value, data.data() + at, 8);
        return value;
    };
    const std::string pathA = utf16(folder_.Path("a.jpg"));
    EXPECT_EQ(data.substr(0, pathA.size()), pathA);
    EXPECT_EQ(data.substr(1064, 20), utf16("Thumbnail"));
    // The content length is stored at offset 1056: "first" has 5 bytes.
    EXPECT_EQ(int64At(1056), 5);
    EXPECT_EQ(data.substr(2048, 5), "first");
    EXPECT_EQ(int64At(1024), 0);
    EXPECT_EQ(int64At(1040), ModificationTime(folder_.Path("a.jpg")).tv_sec);
    EXPECT_EQ(int64At(1048), 0);
    // The entry name has the 64 bytes from 1064 to 1127. The remaining 920 bytes up to the content
    // at 2048 must be zero.
    EXPECT_EQ(data.substr(1128, 920), std::string(920, '\0'));
    const std::string pathB = utf16(folder_.Path("b.jpg"));
    EXPECT_EQ(data.substr(kBlock, pathB.size()), pathB);
    EXPECT_EQ(data.substr(kBlock + 1064, 20), utf16("Histogram"));
    EXPECT_EQ(data.substr(kBlock + 2048, 6), "second");

    const std::string index = folder_.ReadFile(".Kivo_Test_Cache.idx");
    ASSERT_EQ(index.size(), static_cast<size_t>(2 * kRecord));
    // Records in key order: by entry name, then by path.
    int64_t first = -1, second = -1;
    // The offset of the block fills the last 8 bytes of a record. Both blocks were written in the
    // order a, b, but "Histogram" sorts before "Thumbnail", so the first record points to the
    // second block.
    std::memcpy(&first, index.data() + 2048, 8);
    std::memcpy(&second, index.data() + kRecord + 2048, 8);
    EXPECT_EQ(first, kBlock);  // "Histogram" of b.jpg
    EXPECT_EQ(second, 0);
    // A record holds the entry's key: the block's path, times and name.
    EXPECT_EQ(index.substr(0, 1056), data.substr(kBlock, 1056));
    // The comparison leaves out bytes 1056 to 1063, where the block keeps its content length, and
    // goes on to the end of the header: 1064 + 984 = 2048.
    EXPECT_EQ(index.substr(1064, 984), data.substr(kBlock + 1064, 984));
    // Both files must carry the same modification time down to the nanosecond, because a later
    // load uses the index only if the times match.
    EXPECT_EQ(ModificationTime(IndexPath()).tv_sec, ModificationTime(DataPath()).tv_sec);
    EXPECT_EQ(ModificationTime(IndexPath()).tv_nsec, ModificationTime(DataPath()).tv_nsec);
}

// The index's times decide IsUpToDate when it is used; a changed creation time in it shows
// whether it was.
TEST_F(XpDiskCacheTest, AnIndexIsUsedOnlyWhenItsCountAndTimeMatchTheDataFile) {
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
        ASSERT_TRUE(Store(*cache, Source("b.jpg"), "B"));
    }
    std::string index = folder_.ReadFile(".Kivo_Test_Cache.idx");
    ASSERT_EQ(index.size(), static_cast<size_t>(2 * kRecord));
    // Both entries have the same name and a.jpg is the smaller path, so the first record is the
    // one of a.jpg. Its block in the data file keeps the right time.
    index[1032] ^= 0x55;  // the first record's creation time
    const struct timespec dataTime = ModificationTime(DataPath());
    struct Case {
        const char* name;
        std::string index;
        int timeShift;
        bool used;
    };
    // The data file holds two blocks. The index is passed over when its time is a second off, when
    // it has three records, and when its length is no whole number of records (2056 + 100 bytes).
    const Case cases[] = {
        {"matching", index, 0, true},
        {"other time", index, 1, false},
        {"extra record", index + index.substr(0, kRecord), 0, false},
        {"torn record", index.substr(0, kRecord + 100), 0, false},
    };
    for (const Case& c : cases) {
        folder_.WriteFile(".Kivo_Test_Cache.idx", c.index);
        // Writing the index has just given it a new modification time, so the time of the data
        // file is put on it, shifted by a second in one case.
        struct timespec when = dataTime;
        when.tv_sec += c.timeShift;
        SetModificationTime(IndexPath(), when);
        std::unique_ptr<XpDiskCache> cache = NewCache();
        // With the altered index a.jpg looks out of date. If the index is passed over, the times
        // come from the blocks and a.jpg is up to date, hence the negation.
        EXPECT_EQ(!cache->IsUpToDate(Source("a.jpg"), kThumbnail), c.used) << c.name;
        // The record of b.jpg was not altered, so its entry must be found by either way of
        // loading.
        EXPECT_TRUE(cache->IsUpToDate(Source("b.jpg"), kThumbnail)) << c.name;
        EXPECT_EQ(Fetch(*cache, Source("b.jpg")), "B") << c.name;
        cache.reset();
        // The next case compares against dataTime again, so the data file must carry that time
        // even if using or closing the cache changed it.
        SetModificationTime(DataPath(), dataTime);
    }
}

TEST_F(XpDiskCacheTest, ContentIsLimitedTo4096Bytes) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    XpSharedPtr<XpAbstractFile> entry = cache->Open(Source("a.jpg"), kThumbnail, false);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->Open(kXpFileWrite), kXpOk);
    const std::string full(4096, 'x');
    EXPECT_EQ(entry->Write(full.data(), 4096, nullptr), kXpOk);
    // The content is full, so a single further byte is refused. Size and position stay at 4096, as
    // the next two checks show.
    EXPECT_EQ(entry->Write("y", 1, nullptr), kXpErrDiskFull);
    EXPECT_EQ(entry->GetSize(), 4096);
    EXPECT_EQ(entry->Tell(), 4096);
    EXPECT_EQ(entry->SetSize(4097), kXpErrDiskFull);
    EXPECT_EQ(entry->Write(nullptr, 1, nullptr), kXpErrFileInvalidArg);

    EXPECT_EQ(entry->SetSize(3), kXpOk);
    EXPECT_EQ(entry->SetSize(6), kXpOk);  // grows with zero bytes
    ASSERT_EQ(entry->Seek(0, kXpSeekBegin), kXpOk);
    char bytes[8] = {};
    int64_t got = 0;
    // Asking for 8 bytes where 6 are left succeeds and reports 6. Only the next read, which starts
    // at the end, reports the end of the file.
    EXPECT_EQ(entry->Read(bytes, 8, &got), kXpOk);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(got)), std::string("xxx\0\0\0", 6));
    EXPECT_EQ(entry->Read(bytes, 1, &got), kXpErrFileEof);
    EXPECT_EQ(entry->Read(nullptr, 1, &got), kXpErrFileInvalidArg);
    // Two bytes back from the end of 6 bytes is position 4.
    ASSERT_EQ(entry->Seek(-2, kXpSeekEnd), kXpOk);
    EXPECT_EQ(entry->Tell(), 4);
    // From position 4 this leads to -6. The seek itself is accepted; the read and the write that
    // follow are what fail.
    ASSERT_EQ(entry->Seek(-10, kXpSeekCurrent), kXpOk);
    EXPECT_EQ(entry->Read(bytes, 1, &got), kXpErrFileEof);  // before the beginning
    EXPECT_EQ(entry->Write("z", 1, nullptr), kXpErrDiskFull);
    EXPECT_EQ(entry->Flush(), kXpOk);
    EXPECT_EQ(XpToUtf8(entry->GetTitle()), "Cache of " + folder_.Path("a.jpg"));
    (void)entry->Close();
    entry = XpSharedPtr<XpAbstractFile>();
    // The refused calls left no trace: the stored content is the three letters and the three zero
    // bytes from growing.
    EXPECT_EQ(Fetch(*cache, Source("a.jpg")), std::string("xxx\0\0\0", 6));
}

TEST_F(XpDiskCacheTest, RecordedTimesCanBeSetAndMakeTheEntryInvalid) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
    XpSharedPtr<XpAbstractFile> entry = cache->Open(Source("a.jpg"), kThumbnail, true);
    ASSERT_TRUE(entry);
    XpDateTime creation, modification, access;
    ASSERT_EQ(entry->GetTimes(&creation, &modification, &access), kXpOk);
    const int64_t seconds = ModificationTime(folder_.Path("a.jpg")).tv_sec;
    // The time recorded with the entry is that of the source when it was stored, not the time of
    // storing.
    EXPECT_EQ(modification.ToTime64(), seconds);
    const XpDateTime later(2030, 1, 2, 3, 4, 5);
    // This changes the times kept with the entry. A fetch compares them with the source, finds
    // 2030 and gives nothing, while IsUpToDate answers from the cache's own map. A null pointer
    // stands for a time that is not to be set.
    ASSERT_EQ(entry->SetTimes(nullptr, &later, nullptr), kXpOk);
    entry = XpSharedPtr<XpAbstractFile>();
    EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "<none>");
    // The map keeps the times the entry was made with.
    EXPECT_TRUE(cache->IsUpToDate(Source("a.jpg"), kThumbnail));
}

TEST_F(XpDiskCacheTest, NewBlocksStartAtTheNextMultipleOfTheBlockSize) {
    // The data file must exist before the cache is made. Its 100 bytes do not fill a block, so the
    // first new block starts at 6144 and the file ends at 12288.
    folder_.WriteFile(".Kivo_Test_Cache", std::string(100, '\0'));
    std::unique_ptr<XpDiskCache> cache = NewCache();
    ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
    EXPECT_EQ(FileSize(DataPath()), 2 * kBlock);
    EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "A");
}

TEST_F(XpDiskCacheTest, PathsAndNamesTooLongForTheHeaderGetNoBlock) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    // The path field has 1024 bytes, or 512 UTF-16 units. With the terminating zero a path may
    // have 511 units, and a name in its 64 bytes may have 31. The test tries both limits and one
    // unit more.
    std::u16string longPath = folder_.Wide().GetCStr();
    longPath += u'/';
    const size_t base = longPath.size();
    longPath.append(511 - base, u'p');
    ASSERT_EQ(longPath.size(), 511u);
    const XpStringT fits(longPath.c_str());
    const XpStringT tooLong((longPath + u"q").c_str());
    const XpStringT name31(std::u16string(31, u'n').c_str());
    const XpStringT name32(std::u16string(32, u'n').c_str());

    EXPECT_FALSE(cache->Open(tooLong, kThumbnail, false));
    EXPECT_FALSE(cache->Open(Source("a.jpg"), name32, false));
    EXPECT_FALSE(cache->IsUpToDate(tooLong, kThumbnail));
    // The refused calls must not have added a block. The size is 0 and not -1, because the data
    // file already exists.
    EXPECT_EQ(FileSize(DataPath()), 0);

    // No file with this path was created, so an entry can be stored even for a source that does
    // not exist.
    EXPECT_TRUE(Store(*cache, fits, "long"));
    ASSERT_TRUE(Store(*cache, Source("a.jpg"), "named", name31));
    EXPECT_EQ(Fetch(*cache, Source("a.jpg"), name31), "named");
    EXPECT_EQ(FileSize(DataPath()), 2 * kBlock);
}

TEST_F(XpDiskCacheTest, ABlockOfAnotherSourceIsNeverGivenOut) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
    // The cache is closed first, because the rest of the test works on the data file with its own
    // handle.
    cache.reset();

    XpFile data(XpFromUtf8(DataPath()));
    ASSERT_EQ(data.Open(kXpFileReadWrite), kXpOk);
    // The entries below get pointers to data and lock, so both are declared before them and
    // outlive them.
    XpCriticalSection lock;
    // Offset 0 holds the block of a.jpg. Opening an existing block checks the path in its header
    // against the given source, so asking for b.jpg must fail.
    XpDiskCacheFile other(Source("b.jpg"), kThumbnail, &data, &lock, 0,
                          XpDiskCacheFile::Block::kExisting);
    EXPECT_EQ(other.GetConstructionResult(), kXpErrOpenFailed);
    EXPECT_FALSE(other.IsValid());
    // The path is compared without regard to case.
    XpDiskCacheFile same(XpFromUtf8(folder_.Path("A.JPG")), kThumbnail, &data, &lock, 0,
                         XpDiskCacheFile::Block::kExisting);
    EXPECT_EQ(same.GetConstructionResult(), kXpOk);
    // A free block cannot be opened.
    XpDiskCacheFile beyond(Source("a.jpg"), kThumbnail, &data, &lock, kBlock,
                           XpDiskCacheFile::Block::kExisting);
    EXPECT_NE(beyond.GetConstructionResult(), kXpOk);
    // Growing the file adds a second block of zero bytes. It can now be read, but its header names
    // no source.
    ASSERT_EQ(data.SetSize(2 * kBlock), kXpOk);
    XpDiskCacheFile free(Source("a.jpg"), kThumbnail, &data, &lock, kBlock,
                         XpDiskCacheFile::Block::kExisting);
    EXPECT_EQ(free.GetConstructionResult(), kXpErrOpenFailed);
    // An entry whose construction failed keeps refusing to open, with the same error.
    EXPECT_EQ(free.Open(kXpFileRead), kXpErrOpenFailed);
    (void)data.Close();
}

TEST_F(XpDiskCacheTest, AFailedBlockWriteLeavesTheContentAsItWas) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    ASSERT_TRUE(Store(*cache, Source("a.jpg"), "kept"));
    XpSharedPtr<XpAbstractFile> entry = cache->Open(Source("a.jpg"), kThumbnail, false);
    ASSERT_TRUE(entry);
    // At the end of "kept" the write would append, so a wrong size or position afterwards would
    // show that the failed write had taken effect.
    ASSERT_EQ(entry->Seek(0, kXpSeekEnd), kXpOk);
    // The replacement below must convert to a plain function pointer, so its lambda captures
    // nothing and can reach only static variables.
    static std::atomic<int> failures{0};
    failures = 1;  // the write fails once; putting the block back succeeds
    XpFileSystemCalls calls = XpGetFileSystemCalls();
    static ssize_t (*realWrite)(int, const void*, size_t) = calls.write;
    calls.write = [](int fd, const void* buffer, size_t count) -> ssize_t {
        // fetch_sub returns the value before the subtraction. The first call sees 1 and fails; the
        // second sees 0 and goes through to the real write.
        if (failures.fetch_sub(1) > 0) {
            errno = ENOSPC;
            return -1;
        }
        return realWrite(fd, buffer, count);
    };
    {
        // The replacement lasts only for this scope, so the later fetch uses the real calls again.
        XpFileSystemCallsOverrideForTesting override(calls);
        EXPECT_EQ(entry->Write("more", 4, nullptr), kXpErrDiskFull);
    }
    EXPECT_EQ(entry->GetSize(), 4);
    EXPECT_EQ(entry->Tell(), 4);
    entry = XpSharedPtr<XpAbstractFile>();
    EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "kept");
}

TEST_F(XpDiskCacheTest, RemovalMovesTheLastBlockIntoTheGap) {
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
        ASSERT_TRUE(Store(*cache, Source("b.jpg"), "B"));
        ASSERT_TRUE(Store(*cache, Source("c.jpg"), "C"));
        // The source has an entry, but not under this name, so nothing is removed.
        EXPECT_EQ(cache->RemoveEntry(Source("a.jpg"), u"Histogram"), kXpErrFileNotFound);
        // The blocks lie in the order a, b, c. Removing the first copies c from offset 12288 to 0
        // and cuts the file to two blocks, so the map must also learn the new place of c.
        ASSERT_EQ(cache->RemoveEntry(Source("a.jpg"), kThumbnail), kXpOk);
        EXPECT_EQ(FileSize(DataPath()), 2 * kBlock);
        EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "<none>");
        EXPECT_EQ(Fetch(*cache, Source("b.jpg")), "B");
        EXPECT_EQ(Fetch(*cache, Source("c.jpg")), "C");  // now in the first block
        // The entry of b.jpg is now in the last block, so there is no gap to fill and the file
        // only gets shorter.
        ASSERT_EQ(cache->RemoveEntry(Source("b.jpg"), kThumbnail), kXpOk);
        EXPECT_EQ(FileSize(DataPath()), kBlock);
        EXPECT_EQ(Fetch(*cache, Source("c.jpg")), "C");
        ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A2"));
    }
    // Without the index the entries come from scanning the data file, which shows that the moves
    // and removals reached the blocks and not just the map.
    std::filesystem::remove(IndexPath());
    std::unique_ptr<XpDiskCache> cache = NewCache();
    EXPECT_EQ(Fetch(*cache, Source("c.jpg")), "C");
    EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "A2");
    EXPECT_EQ(Fetch(*cache, Source("b.jpg")), "<none>");
}

TEST_F(XpDiskCacheTest, RemovingAFolderTakesOnlyTheFilesDirectlyInIt) {
    std::filesystem::create_directories(folder_.Path("sub/deeper"));
    folder_.WriteFile("sub/x.jpg", "x");
    folder_.WriteFile("sub/y.jpg", "y");
    folder_.WriteFile("sub/deeper/z.jpg", "z");
    // This name begins with the text "sub" but lies outside the folder, so a plain prefix
    // comparison would wrongly take it too.
    folder_.WriteFile("subway.jpg", "w");
    std::unique_ptr<XpDiskCache> cache = NewCache();
    for (const char* name : {"sub/x.jpg", "sub/y.jpg", "sub/deeper/z.jpg", "subway.jpg"}) {
        // The content is the source's own name, so an entry mixed up by the moving of blocks would
        // be noticed.
        ASSERT_TRUE(Store(*cache, Source(name), name));
    }
    ASSERT_TRUE(Store(*cache, Source("sub/x.jpg"), "histogram", u"Histogram"));
    ASSERT_EQ(cache->RemoveFolder(folder_.Wide("sub")), kXpOk);
    EXPECT_EQ(Fetch(*cache, Source("sub/x.jpg")), "<none>");
    EXPECT_EQ(Fetch(*cache, Source("sub/x.jpg"), u"Histogram"), "<none>");
    EXPECT_EQ(Fetch(*cache, Source("sub/y.jpg")), "<none>");
    EXPECT_EQ(Fetch(*cache, Source("sub/deeper/z.jpg")), "sub/deeper/z.jpg");
    EXPECT_EQ(Fetch(*cache, Source("subway.jpg")), "subway.jpg");
    // Five entries were stored. Both entries of sub/x.jpg and the one of sub/y.jpg are gone, so
    // two blocks remain.
    EXPECT_EQ(FileSize(DataPath()), 2 * kBlock);
}

TEST_F(XpDiskCacheTest, MovingTakesTheDataFileAlongAndNeverOverwrites) {
    std::filesystem::create_directories(folder_.Path("moved"));
    std::filesystem::create_directories(folder_.Path("taken"));
    folder_.WriteFile("taken/.Kivo_Test_Cache", "someone else's");
    {
        std::unique_ptr<XpDiskCache> cache = NewCache();
        ASSERT_TRUE(Store(*cache, Source("a.jpg"), "A"));
        // Three targets fail: a folder that does not exist, a file in place of a folder, and a
        // folder that already holds a file of the same name. After them the cache must still work
        // where it was.
        EXPECT_EQ(cache->MoveTo(folder_.Wide("missing")), kXpErrMoveFailed);
        EXPECT_EQ(cache->MoveTo(folder_.Wide("a.jpg")), kXpErrMoveFailed);
        EXPECT_NE(cache->MoveTo(folder_.Wide("taken")), kXpOk);
        EXPECT_EQ(folder_.ReadFile("taken/.Kivo_Test_Cache"), "someone else's");
        EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "A");

        ASSERT_EQ(cache->MoveTo(folder_.Wide("moved")), kXpOk);
        EXPECT_EQ(XpToUtf8(cache->GetCachePath()), folder_.Path("moved/.Kivo_Test_Cache"));
        // DataPath still names the old place, where no file may be left.
        EXPECT_EQ(FileSize(DataPath()), -1);
        EXPECT_EQ(Fetch(*cache, Source("a.jpg")), "A");
        // Storing after the move must write to the file in its new place, which the reopened cache
        // below confirms.
        ASSERT_TRUE(Store(*cache, Source("b.jpg"), "B"));
    }
    EXPECT_EQ(FileSize(folder_.Path("moved/.Kivo_Test_Cache.idx")), 2 * kRecord);
    // This constructor takes the path of the data file itself instead of a folder and name parts.
    XpDiskCache cache(folder_.Wide("moved/.Kivo_Test_Cache"));
    cache.JoinLoader();
    EXPECT_EQ(Fetch(cache, Source("a.jpg")), "A");
    EXPECT_EQ(Fetch(cache, Source("b.jpg")), "B");
}

TEST_F(XpDiskCacheTest, AMissingFolderMeansTheTemporaryFolder) {
    const char* tmp = getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    // The last part of the temporary folder's path serves as a name part, so the file in the
    // shared temporary folder does not clash with one from another run.
    const std::string unique = folder_.Path().substr(folder_.Path().rfind('/') + 1);
    XpDiskCache cache(folder_.Wide("missing"), u"", XpFromUtf8(unique), u"X");
    cache.JoinLoader();
    const std::string path = XpToUtf8(cache.GetCachePath());
    // The empty first name part is left out together with its underscore, so only two parts follow
    // the dot.
    EXPECT_EQ(path, std::string(tmp) + "/." + unique + "_X");
    EXPECT_TRUE(Store(cache, Source("a.jpg"), "A"));
    EXPECT_EQ(FileSize(path), kBlock);
    // The data file lies outside folder_, so it has to be removed here.
    std::filesystem::remove(path);
}

TEST_F(XpDiskCacheTest, SeveralThreadsWriteAndReadAtOnce) {
    std::unique_ptr<XpDiskCache> cache = NewCache();
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    for (int i = 0; i < kEach; ++i) {
        folder_.WriteFile("s" + std::to_string(i), "source");
    }
    std::vector<XpThread*> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The rest is
        // captured by reference, which holds only because the threads are joined before the test
        // ends.
        threads.push_back(XpThread::Create([&, t]() -> uint32_t {
            for (int i = 0; i < kEach; ++i) {
                // Each thread has its own entry name, so the threads share the sources but no two
                // of them write the same entry. A mismatch then means that blocks were mixed up.
                const XpStringT name = XpFromUtf8("E" + std::to_string(t));
                const std::string content = std::to_string(t) + ":" + std::to_string(i);
                const XpStringT source = folder_.Wide("s" + std::to_string(i));
                if (!Store(*cache, source, content, name) ||
                    Fetch(*cache, source, name) != content) {
                    ++failures;
                }
            }
            return 0;
        }));
        ASSERT_NE(threads.back(), nullptr);
    }
    // The joins must come before the checks, as the counter and the file size are final only when
    // the threads have finished.
    for (XpThread* thread : threads) {
        XpThread::Join(thread);
    }
    EXPECT_EQ(failures.load(), 0);
    // Four threads with 25 entries each need 100 blocks. A smaller file would mean that two
    // entries were given the same block.
    EXPECT_EQ(FileSize(DataPath()), kThreads * kEach * kBlock);
}

}  // namespace
