// The disk cache's index: the input read as the index of a data file whose blocks carry the
// index records' headers (so that the index is used), then as the data file itself, which the
// cache scans without an index; in each, entries are looked up, read, written and removed, and
// the index is written back at the close.
#include <algorithm>
#include <filesystem>
#include <string>

#include "fuzz/support/OrvFuzz.h"
#include "platform/XpDiskCache.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRecord = XpDiskCacheFile::kHeaderSize + 8;

void UseCache(const std::string& data) {
    const XpStringT source = XpFromUtf8(OrvFuzzWorkPath("a.jpg"));
    XpDiskCache cache(XpFromUtf8(data));
    cache.JoinLoader();
    for (const bool readOnly : {true, false}) {
        XpSharedPtr<XpAbstractFile> entry = cache.Open(source, u"thumb", readOnly);
        if (entry && entry->Open(readOnly ? kXpFileRead : kXpFileWrite) == kXpOk) {
            char bytes[64] = {};
            int64_t count = 0;
            (void)(readOnly ? entry->Read(bytes, sizeof bytes, &count)
                            : entry->Write("picture", 7, &count));
            (void)entry->Close();
        }
    }
    (void)cache.IsUpToDate(source, u"thumb");
    (void)cache.RemoveEntry(XpFromUtf8(OrvFuzzWorkPath("b.jpg")), u"thumb");
}

}  // namespace

void OrvFuzzSetUp() {
    for (const char* name : {"a.jpg", "b.jpg"}) {
        OrvFuzzSeeds::WriteFile(OrvFuzzWorkPath(name), "picture");
    }
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string cache = OrvFuzzWorkPath(".Kivo_Fuzz_Cache");
    std::error_code ignored;
    // The index with a data file of one block per record, of the same time.
    std::string blocks;
    for (size_t at = 0; at + kRecord <= input.size() && at < 16 * kRecord; at += kRecord) {
        blocks += input.substr(at, XpDiskCacheFile::kHeaderSize);
        blocks.append(XpDiskCacheFile::kBlockSize - XpDiskCacheFile::kHeaderSize, '\0');
    }
    OrvFuzzSeeds::WriteFile(cache, blocks);
    OrvFuzzSeeds::WriteFile(cache + ".idx", input);
    fs::last_write_time(cache + ".idx", fs::last_write_time(cache, ignored), ignored);
    UseCache(cache);
    // The input as the data file, scanned.
    fs::remove(cache + ".idx", ignored);
    OrvFuzzSeeds::WriteFile(cache, input);
    UseCache(cache);
    fs::remove(cache, ignored);
    fs::remove(cache + ".idx", ignored);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The index and the data file that the cache itself writes for two entries, as the cache
    // tests make them.
    const std::string folder = seeds.Scratch("cache");
    fs::create_directories(folder);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        OrvFuzzSeeds::WriteFile(folder + "/" + name, "picture");
    }
    {
        XpDiskCache cache(XpFromUtf8(folder), u"Kivo", u"Fuzz", u"Cache");
        cache.JoinLoader();
        for (const char* name : {"a.jpg", "b.jpg"}) {
            XpSharedPtr<XpAbstractFile> entry =
                cache.Open(XpFromUtf8(folder + "/" + name), u"thumb", false);
            if (entry && entry->Open(kXpFileWrite) == kXpOk) {
                (void)entry->Write("thumbnail bytes", 15, nullptr);
                (void)entry->Close();
            }
        }
    }
    seeds.Add("index", OrvFuzzSeeds::ReadFile(folder + "/.Kivo_Fuzz_Cache.idx"));
    seeds.Add("data", OrvFuzzSeeds::ReadFile(folder + "/.Kivo_Fuzz_Cache"));
}
