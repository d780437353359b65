#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorOnFileSystem.h"
#include "browser/core/BbDecodeClaims.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbTestSupport.h"
#include "framework/tests/XfTestSupport.h"
#include "platform/XpFile.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvWaitUntil.h"

namespace {

using bbtest::RunTool;

class PlainCore : public BbCore {
  public:
    int32_t Initialize() override { return 0; }
};

// The file-system accessor with the location operations that only derived accessors give.
class FileAccessor : public BbDatabaseAccessorOnFileSystem {
  public:
    using BbDatabaseAccessorOnFileSystem::BbDatabaseAccessorOnFileSystem;
    XpStringT GetScheme() const override { return u"test"; }
    bool IsAvailable() const override { return true; }
    bool IsLocationAvailable(const XpStringT&) override { return false; }
    int32_t Enumerate(const XpStringT&, bool) override { return kBbFailed; }
    int32_t EnumerateChildren(XpSharedPtr<BbContents>, bool) override { return kBbFailed; }
    int32_t GetChildrenDifference(XpSharedPtr<BbContents>, XpSharedPtr<BbContentsVector>,
                                  XpSharedPtr<BbContentsVector>,
                                  XpSharedPtr<BbContentsVector>) override {
        return kBbFailed;
    }
    int32_t SetComment(XpSharedPtr<BbContents>, const XpStringT&) override { return kBbFailed; }
    int32_t SavePhotoContents(XpSharedPtr<BbContents>, XpSharedPtr<XpPixmapBase>,
                              XpSharedPtr<BbCreateContentsInfo>, XpRectTemplate<int32_t>) override {
        return kBbFailed;
    }
    int32_t CreatePhotoContents(XpSharedPtr<BbContents>&, XpSharedPtr<XpPixmapBase>,
                                const XpStringT&, XpSharedPtr<BbContents>,
                                XpSharedPtr<BbCreateContentsInfo>,
                                XpRectTemplate<int32_t>) override {
        return kBbFailed;
    }
};

// Reads through the file-system accessor of a core, over fixtures made by ffmpeg and exiftool
// and a disk cache in the test's folder.
class BbDatabaseAccessorOnFileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core_.SetDiskCache(&cache_);
        // The disk cache's chain, which a thumbnail read starts, runs only where a test resumes
        // the scheduler: until then each test sees the thumbnails its own reads made.
        core_.GetCommandScheduler().Pause(false);
        parent_ = XpSharedPtr<BbContents>(XpMakeShared<BbContentsComposite>(u"Tag/", nullptr));
    }
    void TearDown() override {
        core_.GetCommandScheduler().Stop();
        core_.SetDiskCache(nullptr);
    }

    std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }
    // A 640 x 480 picture; with a 160 x 120 EXIF thumbnail when asked. ffmpeg and exiftool make
    // it once per build tree, in the fixture cache.
    std::string Picture(const std::string& name, bool exifThumbnail) {
        const std::string path = Path(name);
        std::string command =
            "ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480 -frames:v 1 -c:v mjpeg -f "
            "image2 %OUT%";
        if (exifThumbnail) {
            command +=
                " && ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120 -frames:v 1 "
                "%DIR%/small.jpg && exiftool -q -overwrite_original -Make=KIVO "
                "'-ThumbnailImage<='%DIR%/small.jpg %OUT% && rm %DIR%/small.jpg";
        }
        EXPECT_TRUE(OrvMakeFixtureFile(path, command)) << command;
        return path;
    }
    XpSharedPtr<BbContents> Item(const std::string& path, XpFileType type) {
        // The pixmap keeper holds the pixmaps by ContentID; the node only weakly.
        XpSharedPtr<BbContents> item = accessor_.CreateContents(u"1", parent_, false);
        item->SetContentId(++lastId_);
        item->SetFilePathAt(XpFromUtf8(path), 0);
        item->SetFileTypeAt(type, 0);
        return item;
    }
    static XpPointTemplate<int32_t> SizeOf(const XpSharedPtr<XpPixmapBase>& pixmap) {
        return pixmap ? XpPointTemplate<int32_t>{pixmap->GetWidth(), pixmap->GetHeight()}
                      : XpPointTemplate<int32_t>{0, 0};
    }

    xftest::TempFolder folder_;
    PlainCore core_;
    BbDiskCache cache_{
        XpFromUtf8(folder_.Path()), u"Thumb", u"112", u"BrowserDiskCache", {112, 112}};
    FileAccessor accessor_{core_};
    XpSharedPtr<BbContents> parent_;
    int32_t lastId_ = 0;
};

// The thumbnail of each kind of node and its state: the EXIF thumbnail of a camera picture, a
// decode for the plain JPEG kind, the camera's thumbnail file beside a movie, and the unreadable
// and unreachable states.
TEST_F(BbDatabaseAccessorOnFileSystemTest, ThumbnailsAndTheirStates) {
    const std::string camera = Picture("DSC_0001.JPG", true);
    const std::string thm = Picture("MOV_0001.THM", false);
    std::ofstream(Path("MOV_0001.MOV")) << "not read";
    std::ofstream(Path("broken.jpg")) << "no picture at all";

    XpSharedPtr<BbContents> exif = Item(camera, 0x10000101);
    XpSharedPtr<BbContents> plain = Item(camera, 0x10000102);
    XpSharedPtr<BbContents> movie = Item(Path("MOV_0001.MOV"), 0x20031101);
    movie->AddFile(XpFromUtf8(thm), 0x10000105);
    XpSharedPtr<BbContents> broken = Item(Path("broken.jpg"), 0x10000101);
    XpSharedPtr<BbContents> missing = Item(Path("gone.jpg"), 0x10000101);

    const struct {
        const char* what;
        XpSharedPtr<BbContents> node;
        int32_t result;
        int32_t state;
        bool decoded;
        XpPointTemplate<int32_t> size;
    } cases[] = {
        {"EXIF thumbnail", exif, kBbOk, 1, false, {160, 120}},
        {"JPEG kind decoded", plain, kBbOk, 1, true, {112, 84}},
        {"thumbnail file", movie, kBbOk, 1, false, {112, 84}},
        {"unreadable", broken, kBbPixelsUnreadable, -1, false, {0, 0}},
        {"unreachable", missing, kBbPixelsUnreadable, -2, false, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accessor_.ReadThumbnail(c.node, false), c.result) << c.what;
        EXPECT_EQ(c.node->GetThumbnailState(), c.state) << c.what;
        EXPECT_EQ(c.node->IsThumbnailDecoded(), c.decoded) << c.what;
        EXPECT_EQ(SizeOf(c.node->GetThumbnail()), c.size) << c.what;
    }
    // A node that holds its thumbnail is not read again unless asked to reload.
    EXPECT_EQ(accessor_.ReadThumbnail(exif, false), kBbPixelsUnreadable);
    EXPECT_EQ(accessor_.ReadThumbnail(exif, true), kBbOk);
    EXPECT_EQ(accessor_.CheckThumbnail(exif), kBbOk);
    EXPECT_EQ(accessor_.CheckThumbnail(broken), kBbNoThumbnail);
    EXPECT_EQ(accessor_.CheckThumbnail(missing), kBbLocationUnavailable);
}

// A cached thumbnail comes before the file's; a reload skips the cache.
TEST_F(BbDatabaseAccessorOnFileSystemTest, TheDiskCacheServesBeforeTheFile) {
    const std::string camera = Picture("DSC_0002.JPG", true);
    XpSharedPtr<BbContents> first = Item(camera, 0x10000101);
    const XpSharedPtr<XpPixmapBase> decoded =
        accessor_.ReadThumbnailForDiskCache(XpFromUtf8(camera), 0);
    ASSERT_EQ(SizeOf(decoded), (XpPointTemplate<int32_t>{112, 84}));
    XpDateTime created, modified, accessed;
    ASSERT_EQ(XpFile(XpFromUtf8(camera)).GetTimes(&created, &modified, &accessed), kXpOk);
    ASSERT_EQ(cache_.WriteThumbnail(XpFromUtf8(camera), decoded, created, modified), kXpOk);

    EXPECT_EQ(accessor_.ReadThumbnail(first, false), kBbOk);
    EXPECT_TRUE(first->IsThumbnailDecoded());
    EXPECT_EQ(SizeOf(first->GetThumbnail()), (XpPointTemplate<int32_t>{112, 84}));
    EXPECT_EQ(accessor_.ReadThumbnail(first, true), kBbOk);
    EXPECT_FALSE(first->IsThumbnailDecoded());
    EXPECT_EQ(SizeOf(first->GetThumbnail()), (XpPointTemplate<int32_t>{160, 120}));
}

// A fine thumbnail decoded from the picture goes into the disk cache as it comes: the next node
// of the file (the next start) gets it from there, decoded, without reading the picture.
TEST_F(BbDatabaseAccessorOnFileSystemTest, AFineThumbnailIsCachedAsItComes) {
    const std::string camera = Picture("DSC_0004.JPG", true);
    const XpStringT path = XpFromUtf8(camera);
    // The cache's commands find the cache through the program's core.
    BbSetCore(&core_);
    struct Unset {
        ~Unset() { BbSetCore(nullptr); }
    } unset;
    XpSharedPtr<BbContents> first = Item(camera, 0x10000101);
    ASSERT_EQ(accessor_.ReadThumbnail(first, false), kBbOk);
    ASSERT_FALSE(first->IsThumbnailDecoded());
    ASSERT_EQ(accessor_.ReadFineThumbnail(first, false), kBbOk);
    EXPECT_EQ(SizeOf(first->GetThumbnail()), (XpPointTemplate<int32_t>{112, 84}));
    core_.GetCommandScheduler().Resume();
    // The entry is there once a read is served from it (its write runs on the cache's thread).
    EXPECT_TRUE(OrvWaitUntil(
        [&] {
            XpSharedPtr<BbContents> probe = Item(camera, 0x10000101);
            return cache_.HasThumbnail(path) && accessor_.ReadThumbnail(probe, false) == kBbOk &&
                   probe->IsThumbnailDecoded();
        },
        "the cache entry"));

    XpSharedPtr<BbContents> next = Item(camera, 0x10000101);
    ASSERT_EQ(accessor_.ReadThumbnail(next, false), kBbOk);
    EXPECT_TRUE(next->IsThumbnailDecoded());
    EXPECT_EQ(SizeOf(next->GetThumbnail()), (XpPointTemplate<int32_t>{112, 84}));
}

// The disk cache's read of a picture whose cell shows its EXIF thumbnail decodes it once for both:
// the contents then holds the decoded thumbnail, and the fine read the view asks next has nothing
// to do. A fine read while a decode of that picture is in flight leaves the picture to it.
TEST_F(BbDatabaseAccessorOnFileSystemTest, APictureIsDecodedOnceForTheViewAndTheDiskCache) {
    const std::string camera = Picture("DSC_0005.JPG", true);
    BbSetCore(&core_);
    struct Unset {
        ~Unset() { BbSetCore(nullptr); }
    } unset;
    XpSharedPtr<BbContents> item = Item(camera, 0x10000101);
    ASSERT_EQ(accessor_.ReadThumbnail(item, false), kBbOk);  // reserves the cache's read
    ASSERT_FALSE(item->IsThumbnailDecoded());
    {
        const BbDecodeClaims::Claim elsewhere = BbDecodeClaims::Take(item.get());
        ASSERT_TRUE(elsewhere);
        EXPECT_FALSE(BbDecodeClaims::Take(item.get()));
        BbCommandReadFineThumbnail(item, &accessor_, false).Execute();
        EXPECT_FALSE(item->IsThumbnailDecoded());
        EXPECT_EQ(SizeOf(item->GetThumbnail()), (XpPointTemplate<int32_t>{160, 120}));
    }
    core_.GetCommandScheduler().Resume();
    ASSERT_TRUE(core_.GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)));
    EXPECT_TRUE(item->IsThumbnailDecoded());
    EXPECT_EQ(SizeOf(item->GetThumbnail()), (XpPointTemplate<int32_t>{112, 84}));
    EXPECT_TRUE(
        OrvWaitUntil([&] { return cache_.HasThumbnail(XpFromUtf8(camera)); }, "the cache entry"));
    const XpSharedPtr<XpPixmapBase> shown = item->GetThumbnail();
    EXPECT_EQ(accessor_.ReadFineThumbnail(item, false), kBbInvalidArgument);
    EXPECT_EQ(item->GetThumbnail().get(), shown.get());
}

TEST_F(BbDatabaseAccessorOnFileSystemTest, LargeImagesTagsAndScenes) {
    const std::string camera = Picture("DSC_0003.JPG", true);
    XpSharedPtr<BbContents> item = Item(camera, 0x10000101);
    EXPECT_EQ(accessor_.ReadTiffTag(item), kBbOk);
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(item->GetImageSize(&size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 480}));
    EXPECT_EQ(item->GetMake(), XpStringT(u"KIVO"));

    EXPECT_EQ(accessor_.ReadLargeImage(item, {320, 320}, false), kBbOk);
    EXPECT_EQ(SizeOf(item->GetFineThumbnail()), (XpPointTemplate<int32_t>{320, 240}));
    EXPECT_TRUE(item->IsThumbnailDecoded());  // the thumbnail was made from the large image
    EXPECT_EQ(SizeOf(item->GetThumbnail()), (XpPointTemplate<int32_t>{112, 84}));
    // A held picture whose width fits is not read again.
    EXPECT_EQ(accessor_.ReadLargeImage(item, {320, 100}, false), kBbInvalidArgument);
    EXPECT_EQ(accessor_.ReadFineThumbnail(item, false), kBbInvalidArgument);

    // A movie without a thumbnail side file: every scene is unreachable.
    XpSharedPtr<BbContentsVideoThumbnailVector> scenes =
        XpMakeShared<BbContentsVideoThumbnailVector>();
    for (int i = 0; i < 3; ++i) {
        scenes->push_back(XpMakeShared<BbContentsVideoThumbnail>());
    }
    EXPECT_EQ(accessor_.ReadVideoThumbnails(item, scenes), kBbPixelsUnreadable);
    for (const auto& scene : *scenes) {
        EXPECT_EQ(scene->GetPixmapState(), -2);
    }
}

TEST_F(BbDatabaseAccessorOnFileSystemTest, SupportedTypesNarrowToSupportedOnes) {
    ASSERT_TRUE(accessor_.IsSupportedFileType(0x10000101));
    accessor_.SetSupportedTypeGroup(0x30000000);
    accessor_.SetSupportedTypeGroup(0);
    EXPECT_TRUE(accessor_.IsSupportedFileType(0x10000101));
    accessor_.RestrictSupportedTypes({0x10000101, 0x12345678, 0x10000101});
    EXPECT_TRUE(accessor_.IsSupportedFileType(0x10000101));
    EXPECT_FALSE(accessor_.IsSupportedFileType(0x12345678));
    EXPECT_FALSE(accessor_.IsSupportedFileType(0x10000201));
    accessor_.ResetSupportedTypes();
    accessor_.SetSupportedTypeGroup(0x20000000);
    EXPECT_FALSE(accessor_.IsSupportedFileType(0x10000101));
    accessor_.ResetSupportedTypes();
    EXPECT_TRUE(accessor_.IsSupportedFileType(0x10000201));
}

}  // namespace
