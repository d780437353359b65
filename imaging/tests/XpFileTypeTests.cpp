/*
 * Pins how a path's extension maps to a file type, first over a table of paths that need no files
 * behind them, then over a real folder and a real file on disk. Each table row also states whether
 * the extension counts as JPEG, which is a separate question from the type: THM has its own type
 * yet answers yes.
 */
#include "imaging/XpFileType.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

TEST(XpFileType, ByExtensionIgnoresCaseAndTakesTheLastDot) {
    struct Case {
        const char16_t* path;
        XpFileType type;
        bool jpeg;
    };
    // The last rows cover the edges: "a.jpg.txt" is judged by "txt", the dot in "/m.jpg/noext"
    // belongs to a folder and does not count, and "/m/a." has an empty extension.
    const Case cases[] = {
        {u"/m/IMG.JPG", kXpFileTypeJpeg, true},       {u"/m/img.jpg", kXpFileTypeJpeg, true},
        {u"/m/photo.JPEG", kXpFileTypeJpeg, true},    {u"/m/a.Jpe", kXpFileTypeJpeg, true},
        {u"/m/MOV001.THM", kXpFileTypeThm, true},     {u"/m/a.tif", kXpFileTypeTiff, false},
        {u"/m/a.TIFF", kXpFileTypeTiff, false},       {u"/m/a.gif", kXpFileTypeGifPicture, false},
        {u"/m/a.kxr", kXpFileTypeKxr, false},         {u"/m/a.KX2", kXpFileTypeKx2, false},
        {u"/m/a.kxa", kXpFileTypeKxa, false},         {u"/m/a.mrw", kXpFileTypeMrw, false},
        {u"/m/a.mpg", kXpFileTypeMpeg, false},        {u"/m/a.MPEG", kXpFileTypeMpeg, false},
        {u"/m/a.m2p", kXpFileTypeMpeg2, false},       {u"/m/a.m2t", kXpFileTypeMpeg2, false},
        {u"/m/a.MTS", kXpFileTypeMpeg2, false},       {u"/m/a.m2ts", kXpFileTypeMpeg2, false},
        {u"/m/a.qmv", kXpFileTypeQmv, false},         {u"/m/a.mp4", kXpFileTypeMp4, false},
        {u"/m/a.avi", kXpFileTypeAvi, false},         {u"/m/a.wmv", kXpFileTypeWmv, false},
        {u"/m/a.jpg.txt", kXpFileTypeUnknown, false}, {u"/m/a.moff", kXpFileTypeUnknown, false},
        {u"/m/a.jp", kXpFileTypeUnknown, false},      {u"/m.jpg/noext", kXpFileTypeUnknown, false},
        {u"/m/jpg", kXpFileTypeUnknown, false},       {u"/m/a.", kXpFileTypeUnknown, false},
    };
    for (const Case& c : cases) {
        const XpStringT path(c.path);
        EXPECT_EQ(XpFormatCheckerGetTypeByExtension(path), c.type) << XpToUtf8(path);
        EXPECT_EQ(XpFormatCheckerIsJpegExtension(path), c.jpeg) << XpToUtf8(path);
    }
}

// The folder must exist on disk, because its name alone would give JPEG.
TEST(XpFileType, AFolderNamedLikeAPictureIsAFolder) {
    OrvTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(mkdir(folder.Path("DCIM.JPG").c_str(), 0700), 0);
    EXPECT_EQ(XpFormatCheckerGetTypeByExtension(folder.Wide("DCIM.JPG")), kXpFileTypeFolder);
    folder.WriteFile("real.jpg", "x");
    // One byte "x" is no JPEG, so this result comes from the name and not from the content.
    EXPECT_EQ(XpFormatCheckerGetTypeByExtension(folder.Wide("real.jpg")), kXpFileTypeJpeg);
}

}  // namespace
