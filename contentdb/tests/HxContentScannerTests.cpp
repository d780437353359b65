#include "contentdb/HxContentScanner.h"

#include <unistd.h>

#include <fstream>
#include <list>
#include <map>

#include <gtest/gtest.h>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "platform/XpPath.h"
#include "testing/OrvShell.h"

namespace contentdb_test {
namespace {

class ScannerTest : public DatabaseTest {
  protected:
    std::string Tree(const std::string& name) const { return dir_.File("tree/" + name); }
    XpStringT Wide(const std::string& path) const { return XpFromUtf8(path); }

    std::map<std::string, HxDBContentData> Scan(const std::string& folder) {
        HxContentScanner scanner(&manager_);
        std::list<HxDBContentData> contents;
        EXPECT_TRUE(scanner.ReadFolderContents(Wide(folder), contents));
        std::map<std::string, HxDBContentData> byName;
        for (const HxDBContentData& content : contents) {
            byName[XpToUtf8(XpPathGetFileName(content.FullPath))] = content;
        }
        return byName;
    }
};

// The camera-like folder: which files become contents, with which side files, and the values
// read from them compared with exiftool and stat.
TEST_F(ScannerTest, CameraFolderBecomesContentsWithTheirSideFiles) {
    MakeDirs(Tree("cam"));
    MakeJpeg(Tree("cam/a.jpg"), "2008:05:01 12:00:00", "640x480");
    MakeJpeg(Tree("cam/b.jpg"), "2008:05:02 08:30:00");
    MakeJpeg(Tree("cam/b.thm"), "2001:01:01 00:00:00");
    MakeJpeg(Tree("cam/c.jpg"));
    WriteFileBytes(Tree("cam/c.kxr"), std::string(512, 'r'));
    MakeMp4(Tree("cam/clip.mp4"), "2009-06-01T10:00:00Z");
    MakeJpeg(Tree("cam/clip.thm"), "2009:06:02 11:00:00");
    MakeGif(Tree("cam/e.gif"));
    WriteFileBytes(Tree("cam/broken.jpg"), "this is not a picture");
    WriteFileBytes(Tree("cam/notes.txt"), "hello");
    MakeJpeg(Tree("cam/lone.thm"), "2001:01:01 00:00:00");
    MakeJpeg(Tree("cam/.hidden.jpg"));
    MakeDirs(Tree("cam/sub"));
    MakeJpeg(Tree("cam/sub/inner.jpg"));

    const auto contents = Scan(Tree("cam"));

    std::vector<std::string> names;
    for (const auto& entry : contents) {
        names.push_back(entry.first);
    }
    // No sub-folder, no lone side file, no text; hidden files and a corrupt JPEG are taken.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.jpg", "a.jpg", "b.jpg", "broken.jpg",
                                               "c.jpg", "c.kxr", "clip.mp4", "e.gif"}));
    EXPECT_EQ(contents.at("e.gif").ContentType, 0x10000301);
    const HxDBContentData& a = contents.at("a.jpg");
    EXPECT_EQ(a.ContentType, 0x10000101);
    EXPECT_EQ(a.Date, ExiftoolDate(Tree("cam/a.jpg")));
    EXPECT_EQ(a.FileSize, FileSize(Tree("cam/a.jpg")));
    EXPECT_EQ(a.Width, 640);
    EXPECT_EQ(a.Height, 480);
    EXPECT_EQ(XpToUtf8(a.Make), "Kivo");
    EXPECT_EQ(XpToUtf8(a.Model), "Snapvex 100");
    EXPECT_EQ(a.ISO, 200);
    EXPECT_DOUBLE_EQ(a.FNumber, 2.8);

    // A picture keeps its own EXIF date; its ".thm" is only a side file.
    const HxDBContentData& b = contents.at("b.jpg");
    EXPECT_EQ(XpToUtf8(b.SubFilePath1), Tree("cam/b.thm"));
    EXPECT_EQ(b.SubFileType1, 0x10000105);
    EXPECT_EQ(b.Date, ExiftoolDate(Tree("cam/b.jpg")));

    // A raw file beside a JPEG stays a content of its own.
    EXPECT_EQ(contents.at("c.jpg").SubFilePath1.GetLength(), 0);
    EXPECT_EQ(contents.at("c.kxr").ContentType, 0x10010401);

    // A movie takes the date of its ".thm" over its own.
    const HxDBContentData& clip = contents.at("clip.mp4");
    EXPECT_NE(clip.ContentType & 0x20000000, 0);
    EXPECT_EQ(XpToUtf8(clip.SubFilePath1), Tree("cam/clip.thm"));
    EXPECT_EQ(clip.Date, ExiftoolDate(Tree("cam/clip.thm")));

    // Unreadable: defaults stay, and the date is the file's last-write time.
    const HxDBContentData& broken = contents.at("broken.jpg");
    EXPECT_EQ(broken.Width, -1);
    EXPECT_EQ(broken.Date, broken.UpdateDate);
}

// The bytes this thread has read so far (read and pread calls of any file).
int64_t BytesReadByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// A large camera JPEG is read only as far as its image data begins: a small EXIF block within
// the first read, a large one (a big thumbnail) read on to the frame header. The values are the
// same as exiftool's either way.
TEST_F(ScannerTest, ALargePictureIsReadOnlyUpToItsImageData) {
    struct Case {
        const char* name;
        const char* thumbnail;  // the embedded thumbnail's size
        const char* pixels;     // and how ImageMagick makes it
        int64_t limit;          // the bytes the scan may read; 0: the thumbnail's and 12 KiB
    };
    for (const Case& c : {Case{"small.jpg", "160x120", "gradient:red-blue -quality 80", 20 * 1024},
                          Case{"large.jpg", "200x150", "xc: +noise Random -quality 90", 0}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = Tree(std::string("big-") + c.name);
        const std::string path = folder + "/" + c.name;
        MakeDirs(folder);
        const std::string command =
            std::string(
                "convert -size 2400x1800 xc: +noise Random -quality 85 %OUT% && "
                "convert -size ") +
            c.thumbnail + " " + c.pixels +
            " %OUT%.thumb.jpg && exiftool -q -overwrite_original "
            "-DateTimeOriginal='2011:07:08 09:10:11' -Make=Kivo -Orientation#=6 "
            "'-ThumbnailImage<=%OUT%.thumb.jpg' %OUT% && rm %OUT%.thumb.jpg";
        ASSERT_TRUE(OrvMakeFixtureFile(path, command)) << command;
        const int64_t thumbnail = std::stoll(
            OrvRunTool("exiftool -b -ThumbnailImage " + OrvShellQuote(path) + " | wc -c"));
        ASSERT_GT(FileSize(path), 20 * thumbnail);
        // The large thumbnail runs past the first read; the whole EXIF block may be read.
        const int64_t limit = c.limit > 0 ? c.limit : thumbnail + 12 * 1024;
        ASSERT_GT(limit, c.limit > 0 ? 0 : 36 * 1024);

        const int64_t before = BytesReadByThisThread();
        const auto contents = Scan(folder);
        const int64_t read = BytesReadByThisThread() - before;
        ASSERT_EQ(contents.size(), 1u);
        const HxDBContentData& picture = contents.begin()->second;
        EXPECT_EQ(picture.Date, ExiftoolDate(path));
        // Turned by its orientation.
        EXPECT_EQ(picture.Width, 1800);
        EXPECT_EQ(picture.Height, 2400);
        EXPECT_EQ(XpToUtf8(picture.Make), "Kivo");
        EXPECT_LE(read, limit);
    }
}

// A copy that a killed replacement left beside a picture goes with the next scan of its folder;
// a file of the user's that only looks like one stays.
TEST_F(ScannerTest, AScanRemovesWhatAKilledReplacementLeft) {
    MakeDirs(Tree("k"));
    MakeJpeg(Tree("k/a.jpg"));
    // Written by a process number that no running process has.
    const std::string leftover = Tree("k/.a.jpg.xprep-999999999-0123abcd.tmp");
    WriteFileBytes(leftover, "half a picture");
    WriteFileBytes(Tree("k/.x.jpg.tmp"), "mine");
    const auto contents = Scan(Tree("k"));
    EXPECT_EQ(contents.size(), 1u);
    EXPECT_NE(::access(leftover.c_str(), F_OK), 0);
    EXPECT_EQ(::access(Tree("k/.x.jpg.tmp").c_str(), F_OK), 0);
}

// Pairing rules of other files with the pictures of the folder.
TEST_F(ScannerTest, PairsTiffAndKeepsCaseDifferentStemsApart) {
    MakeDirs(Tree("p"));
    MakeJpeg(Tree("p/A.JPG"));
    ASSERT_EQ(RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=64x48", "-frames:v", "1", Tree("p/A.TIF")})
                  .status,
              0);
    MakeJpeg(Tree("p/B.JPG"));
    MakeMp4(Tree("p/b.mp4"), "2009-06-01T10:00:00Z");

    HxContentScanner scanner(&manager_);
    std::list<HxDBContentData> contents;
    ASSERT_TRUE(scanner.ReadFolderContents(Wide(Tree("p")), contents));

    std::vector<std::string> order;
    for (const HxDBContentData& content : contents) {
        order.push_back(XpToUtf8(XpPathGetFileName(content.FullPath)));
    }
    // The TIFF takes the JPEG as its side file and goes to the end of the list as it is then;
    // b.mp4 is not B's clip and follows as a content of its own.
    EXPECT_EQ(order, (std::vector<std::string>{"B.JPG", "A.TIF", "b.mp4"}));
    const HxDBContentData& tiff = *std::next(contents.begin());
    EXPECT_EQ(XpToUtf8(tiff.SubFilePath1), Tree("p/A.JPG"));
    EXPECT_EQ(tiff.SubFileType1, 0x10000101);
}

TEST_F(ScannerTest, FolderTreeLeavesOutHiddenFoldersAndLinks) {
    MakeDirs(Tree("root/b/deep"));
    MakeDirs(Tree("root/a"));
    MakeDirs(Tree("root/.private/x"));
    MakeDirs(Tree("elsewhere"));
    ASSERT_EQ(::symlink(Tree("elsewhere").c_str(), Tree("root/link").c_str()), 0);

    HxContentScanner scanner(&manager_);
    std::vector<HxDBRegisteredFolderData> folders;
    ASSERT_TRUE(scanner.ListFolderTree(Wide(Tree("root")), folders));
    std::vector<std::string> paths;
    for (const HxDBRegisteredFolderData& folder : folders) {
        paths.push_back(XpToUtf8(folder.FolderPath));
        EXPECT_EQ(folder.FolderID, 0);
        EXPECT_GT(folder.UpdateDate.GetValue(), 0.0);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{Tree("root"), Tree("root/a"), Tree("root/b"),
                                               Tree("root/b/deep")}));
}

TEST_F(ScannerTest, FolderComparisonSortsNewKeptAndMissing) {
    MakeDirs(Tree("r/kept"));
    MakeDirs(Tree("r/new"));
    for (const char* name : {"r", "r/kept", "r/gone"}) {
        ASSERT_TRUE(Run(HxDBMakeCommand<HxDBSqlCommandSetRegisteredFolder>(
            HxDBRegisteredFolderData(0, Wide(Tree(name)), false))));
    }
    HxContentScanner scanner(&manager_);
    std::list<HxDBRegisteredFolderData> added, kept, missing;
    ASSERT_TRUE(scanner.CompareFolders(Wide(Tree("r")), added, kept, missing));
    auto paths = [](const std::list<HxDBRegisteredFolderData>& list) {
        std::vector<std::string> out;
        for (const auto& folder : list) {
            out.push_back(XpToUtf8(folder.FolderPath));
        }
        return out;
    };
    EXPECT_EQ(paths(added), (std::vector<std::string>{Tree("r/new")}));
    EXPECT_EQ(paths(kept), (std::vector<std::string>{Tree("r"), Tree("r/kept")}));
    EXPECT_EQ(paths(missing), (std::vector<std::string>{Tree("r/gone")}));
    // Kept folders carry the disk's dates, so that they can be stored afterwards.
    EXPECT_GT(kept.front().UpdateDate.GetValue(), 0.0);

    // A root that is gone makes every folder of it missing.
    std::filesystem::remove_all(Tree("r"));
    added.clear();
    kept.clear();
    missing.clear();
    ASSERT_TRUE(scanner.CompareFolders(Wide(Tree("r")), added, kept, missing));
    EXPECT_TRUE(added.empty() && kept.empty());
    EXPECT_EQ(missing.size(), 3u);
}

TEST(ContentScannerAlign, OneSecondApartIsTheFileSystemsRounding) {
    const struct {
        int seconds;
        bool aligned;
    } cases[] = {{1, true}, {-1, true}, {0, false}, {2, false}, {-2, false}};
    for (const auto& c : cases) {
        HxDBContentData content;
        content.Date = XpDateTime(2008, 5, 1, 12, 0, 0);
        XpDateTime update = content.Date;
        EXPECT_TRUE(update.AddTime(0, 0, c.seconds));
        content.UpdateDate = update;
        EXPECT_EQ(HxContentScanner::AlignUpdateDate(content), c.aligned) << c.seconds;
        EXPECT_EQ(content.UpdateDate == content.Date, c.aligned || c.seconds == 0) << c.seconds;
    }
}

}  // namespace
}  // namespace contentdb_test
