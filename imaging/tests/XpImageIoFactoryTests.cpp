/*
 * Checks which reader class the image factory hands out, asked either by file type or by path, and
 * when it hands out none. The concrete class is found by dynamic_cast on the returned shared
 * pointer, and a null pointer counts as no reader. Most paths name files that the tests never
 * create, so those cases rest on the name alone; a real directory and a real JPEG cover what a
 * name cannot show. The JPEG also serves to check that EXIF tags can be read by path.
 */
#include "imaging/XpImageIoFactory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "imaging/XpImageIoGIF.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpImageIoKXR.h"
#include "imaging/XpImageIoMovie.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/XpTiffTagManager.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// False both for a null pointer and for a reader of another class, so callers that expect no
// reader must check for null as well.
bool IsJpegReader(const XpSharedPtr<XpImageIo>& reader) {
    return reader && dynamic_cast<XpImageIoJpeg*>(reader.get()) != nullptr;
}

TEST(XpImageIoFactory, JpegKindsGetTheJpegReader) {
    for (XpFileType type : {kXpFileTypeJpeg, kXpFileTypeJpegPicture, kXpFileTypeJpegBurst,
                            kXpFileTypeJpegTwinRec, kXpFileTypeJpegVoice, kXpFileTypeThm}) {
        EXPECT_TRUE(IsJpegReader(XpImageIoCreateForType(type))) << std::hex << type;
    }
    // These kinds must give a null pointer, not merely a reader of some other class.
    for (XpFileType type : {kXpFileTypeMrw, kXpFileTypeUnknown, kXpFileTypeFolder}) {
        EXPECT_FALSE(XpImageIoCreateForType(type)) << std::hex << type;
    }
    // Every movie kind, the GIF animation too, gets the movie reader (no helper is started yet).
    for (XpFileType type : {kXpFileTypeGifAnimation, kXpFileTypeMpeg2, kXpFileTypeMp4}) {
        const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForType(type);
        EXPECT_TRUE(reader && dynamic_cast<XpImageIoMovie*>(reader.get()) != nullptr)
            << std::hex << type;
    }
    // The temporary shared pointer lives until the end of the full expression, so the raw pointer
    // is still valid during the cast. A null reader casts to null and fails the check.
    EXPECT_TRUE(dynamic_cast<XpImageIoTiff*>(XpImageIoCreateForType(kXpFileTypeTiff).get()));
    EXPECT_TRUE(dynamic_cast<XpImageIoGIF*>(XpImageIoCreateForPath(u"/m/ANIM.GIF").get()));
    // The raw kinds but MRW get the KXR reader.
    for (XpFileType type : {kXpFileTypeKxr, kXpFileTypeKx2, kXpFileTypeKxa,
                            kXpFileTypeKxaFirstModel, kXpFileTypeKxaOtherModels}) {
        EXPECT_TRUE(dynamic_cast<XpImageIoKXR*>(XpImageIoCreateForType(type).get()))
            << std::hex << type;
    }
    EXPECT_TRUE(dynamic_cast<XpImageIoKXR*>(XpImageIoCreateForPath(u"/m/IMG.KX2").get()));
    // Each call makes its own reader.
    EXPECT_NE(XpImageIoCreateForType(kXpFileTypeJpeg).get(),
              XpImageIoCreateForType(kXpFileTypeJpeg).get());
}

TEST(XpImageIoFactory, ByPath) {
    OrvTempFolder folder;
    // A real directory with a picture's extension: the path case below expects no reader for it,
    // so the extension alone must not decide.
    ASSERT_EQ(mkdir(folder.Path("album.jpg").c_str(), 0700), 0);
    struct Case {
        std::string path;
        bool jpeg;
    };
    // Upper and lower case extensions both count, and .thm and .jpe are JPEG names too.
    const Case cases[] = {
        {"/m/IMG_0001.JPG", true}, {"/m/MOV001.thm", true}, {"/m/a.jpe", true},
        {"/m/a.mrw", false},       {"/m/a.txt", false},     {folder.Path("album.jpg"), false},
    };
    for (const Case& c : cases) {
        const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(XpFromUtf8(c.path));
        EXPECT_EQ(IsJpegReader(reader), c.jpeg) << c.path;
        // IsJpegReader is also false for other readers, so this makes sure that there is none at
        // all.
        if (!c.jpeg) {
            EXPECT_FALSE(reader) << c.path;
        }
    }

    // Starts as a failure, so the assertion below cannot pass unless the command reports success.
    // The && in the command makes a failed ffmpeg run count as well as a failed exiftool run.
    int status = -1;
    OrvRunForOutput("ffmpeg -v error -f lavfi -i testsrc2=size=32x24 -frames:v 1 -y " +
                        OrvShellQuote(folder.Path("a.jpg")) +
                        " && exiftool -q -overwrite_original " + "-Make=Cam " +
                        OrvShellQuote(folder.Path("a.jpg")),
                    &status);
    ASSERT_EQ(status, 0);
    XpSharedPtr<XpTiffTagManager> tags = XpImageIoReadExifTagsForPath(folder.Wide("a.jpg"));
    ASSERT_TRUE(tags);
    // 271 is the TIFF Make tag, which exiftool has just written as "Cam".
    EXPECT_NE(tags->FindTag(271, false), nullptr);
    // No a.txt was written to the folder, so the result must be a null pointer rather than an
    // empty tag manager.
    EXPECT_FALSE(XpImageIoReadExifTagsForPath(folder.Wide("a.txt")));
}

}  // namespace
