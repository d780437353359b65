/*
 * Checks the decisions BbFileIo makes around its picture readers: which reader a file type gets,
 * which source a thumbnail comes from, how reader errors become browser results, and how a picture
 * is replaced after a rotation. FakeReader stands in for the JPEG and TIFF readers; a test sets
 * its public fields, calls BbFileIo and then reads what the fake recorded. The fixture hands the
 * fakes over through a factory function and keeps plain pointers to them, so they can still be
 * adjusted once BbFileIo owns them. A last test covers the file name of the disk cache.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbDiskCache.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbTestSupport.h"
#include "framework/tests/XfTestSupport.h"
#include "imaging/SfModdXML.h"

namespace {

using bbtest::SmallPixmap;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on. A file already there is emptied first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A reader whose answers the test sets, and which records what it was asked.
class FakeReader : public IBbPictureReader {
  public:
    // Does not look at the path and gives a null pixmap until a test sets `fitted`, which is how a
    // picture that cannot be decoded is played.
    XpSharedPtr<XpPixmapBase> ReadFittedPixmapFromPath(const XpStringT&,
                                                       XpPointTemplate<int32_t> box) override {
        ++fittedReads;
        lastBox = box;
        return fitted;
    }
    XpSharedPtr<XpPixmapBase> ReadReducedPixmapFromPath(const XpStringT&, int reduction,
                                                        bool) override {
        lastReduction = reduction;
        return fitted;
    }
    XpSharedPtr<XpPixmapBase> DecodeFromPath(const XpStringT&) override {
        // Counts every attempt, also one that finds no embedded thumbnail.
        ++embeddedReads;
        return embedded;
    }
    // The full size and the preview size differ, so a test can tell which of the two calls
    // BbFileIo made.
    bool GetImageSizeFromPath(const XpStringT&, XpPointTemplate<int32_t>* size) override {
        *size = {4000, 3000};
        return true;
    }
    bool GetPreviewSizeFromPath(const XpStringT&, XpPointTemplate<int32_t>* size) override {
        *size = {1600, 1200};
        return true;
    }
    XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT&) override { return tags; }
    XpResult SetOrientationInPath(const XpStringT&, int) override { return orientationResult; }
    XpResult SetDateTimeInPath(const XpStringT&, const XpDateTime&) override { return dateResult; }
    XpResult SetDateTimeOriginalInPath(const XpStringT&, const XpDateTime&) override {
        return dateResult;
    }
    // Writes `rotatedBytes` into the target; with a failure set, writes half of them and fails,
    // as a full disk would. Records where the target lies and whether it came empty and
    // readable.
    XpResult RotateFileInto(const XpStringT& source, XpAbstractFile& target,
                            int transformation) override {
        lastTransformation = transformation;
        rotateTarget = XpToUtf8(target.GetPath());
        // Read from disk in the middle of the rotation, to show whether the picture still has its
        // old bytes at that moment.
        sourceWhileRotating = ReadBytes(XpToUtf8(source));
        targetWasEmpty = target.GetSize() == 0;
        // Half of the default 15 bytes is 7, so a failure still leaves something in the target for
        // the caller to dispose of.
        const std::string bytes =
            rotateFailure == kXpOk ? rotatedBytes : rotatedBytes.substr(0, rotatedBytes.size() / 2);
        EXPECT_EQ(target.Write(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr), kXpOk);
        // A transform goes back to patch what it wrote, so the target must be readable too.
        char first = 0;
        int64_t got = 0;
        EXPECT_EQ(target.Seek(0, kXpSeekBegin), kXpOk);
        EXPECT_EQ(target.Read(&first, 1, &got), kXpOk);
        EXPECT_EQ(got, 1);
        return rotateFailure;
    }

    XpSharedPtr<XpPixmapBase> fitted;
    XpSharedPtr<XpPixmapBase> embedded;
    XpSharedPtr<XpTiffTagManager> tags;
    XpResult orientationResult = kXpOk;
    XpResult dateResult = kXpOk;
    XpResult rotateFailure = kXpOk;
    std::string rotatedBytes = "rotated picture";
    int fittedReads = 0;
    int embeddedReads = 0;
    int lastReduction = 0;
    int lastTransformation = -1;
    XpPointTemplate<int32_t> lastBox;
    std::string rotateTarget;
    std::string sourceWhileRotating;
    bool targetWasEmpty = false;
};

// A file-access object whose JPEG and TIFF slots hold fake readers; types by extension.
class BbFileIoTest : public ::testing::Test {
  protected:
    BbFileIoTest() {
        BbFileIoServices services;
        // Captures the fixture, so the services see its members as they are at the time of a call,
        // not as they were when `io` was made.
        services.createReader = [this](BbReaderSlot slot) -> std::unique_ptr<IBbPictureReader> {
            ++created[static_cast<int>(slot)];
            if (slot == BbReaderSlot::kJpeg) {
                // Leaves jpegOwned empty: a second request for this slot would get null.
                return std::move(jpegOwned);
            }
            if (slot == BbReaderSlot::kTiff) {
                return std::move(tiffOwned);
            }
            return nullptr;
        };
        services.typeByExtension = [](const XpStringT& path) -> XpFileType {
            const std::string bytes = XpToUtf8(path);
            // The text after the last dot, compared with case. Without a dot, npos + 1 is 0 and
            // the whole path is taken, which ends in the type at the bottom.
            const std::string extension = bytes.substr(bytes.find_last_of('.') + 1);
            if (extension == "jpg" || extension == "JPG")
                return 0x10000101;
            if (extension == "tif")
                return 0x10000201;
            if (extension == "mrw")
                return 0x10020401;
            if (extension == "modd")
                return 0x80000002;
            return 0x01000000;
        };
        services.readCachedThumbnail = [this](const XpStringT&) { return cached; };
        io = std::make_unique<BbFileIo>(std::move(services));
    }

    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
    XpStringT WidePath(const std::string& name) const { return XpFromUtf8(Path(name)); }
    // The names in the test's folder, as ls lists them.
    std::string Names() const { return bbtest::RunTool("ls -A '" + folder.Path() + "'"); }

    xftest::TempFolder folder;
    // Handed to `io` when it first needs them.
    std::unique_ptr<FakeReader> jpegOwned = std::make_unique<FakeReader>();
    std::unique_ptr<FakeReader> tiffOwned = std::make_unique<FakeReader>();
    // Taken while the fixture still owns the readers; the two owners must therefore be declared
    // before these pointers.
    FakeReader* jpeg = jpegOwned.get();
    FakeReader* tiff = tiffOwned.get();
    // Indexed by the slot's number; [0] is JPEG and [2] is TIFF.
    int created[5] = {};
    XpSharedPtr<XpPixmapBase> cached;
    // Declared last and so destroyed first, while the members its services refer to still exist.
    std::unique_ptr<BbFileIo> io;
};

// Near neighbours can differ: 0x10030402 goes to the raw reader and 0x10030403 to none. Types far
// apart can share a slot, as 0x10000301 and 0x20000301 both use the GIF reader. Where no reader
// exists, the slot's value is not compared.
TEST(BbFileIoSlotTest, EachFileTypeHasItsReaderOrNone) {
    struct Case {
        XpFileType type;
        bool served;
        BbReaderSlot slot;
    } const cases[] = {
        {0x10000100, true, BbReaderSlot::kJpeg},
        {0x10000101, true, BbReaderSlot::kJpeg},
        {0x10000105, true, BbReaderSlot::kJpeg},
        {0x10010401, true, BbReaderSlot::kRaw},
        {0x10010402, true, BbReaderSlot::kRaw},
        {0x10030400, true, BbReaderSlot::kRaw},
        {0x10030402, true, BbReaderSlot::kRaw},
        {0x10000201, true, BbReaderSlot::kTiff},
        {0x10000301, true, BbReaderSlot::kGif},
        {0x20000301, true, BbReaderSlot::kGif},
        {0x20031101, true, BbReaderSlot::kMovie},
        {0x20011101, true, BbReaderSlot::kMovie},
        {0x10020401, false, {}},
        {0x10030403, false, {}},
        {0x01000000, false, {}},
        {0x80000001, false, {}},
        {0x80000002, false, {}},
        {0x80003101, false, {}},
    };
    for (const Case& c : cases) {
        BbReaderSlot slot{};
        EXPECT_EQ(BbFileIo::GetSlot(c.type, &slot), c.served) << std::hex << c.type;
        if (c.served) {
            EXPECT_EQ(slot, c.slot) << std::hex << c.type;
        }
    }
}

// Two JPEG types share one reader, and the count of 1 shows that the second lookup did not call
// the factory again.
TEST_F(BbFileIoTest, ReadersAreMadeOnFirstUseAndKept) {
    EXPECT_EQ(io->GetImageIo(0x10000101), jpeg);
    EXPECT_EQ(io->GetImageIo(0x10000105), jpeg);
    EXPECT_EQ(io->GetImageIo(0x10000201), tiff);
    EXPECT_EQ(created[0], 1);
    EXPECT_EQ(created[2], 1);
    EXPECT_EQ(io->GetImageIo(0x10020401), nullptr);
}

// a.mrw is not created on disk, yet the answer is kBbNotPossible and not kBbLocationUnavailable:
// the type decides before the file matters.
TEST_F(BbFileIoTest, AKindWithoutReaderGivesNothingAndCannotBeWritten) {
    XpSharedPtr<BbContents> mrw = XpMakeShared<BbContentsItem>(u"1", nullptr, WidePath("a.mrw"));
    mrw->SetFileTypeAt(0x10020401, 0);
    XpPointTemplate<int32_t> size;
    EXPECT_FALSE(io->ReadThumbnail(mrw, 0));
    EXPECT_FALSE(io->ReadImageSize(mrw, &size));
    EXPECT_FALSE(io->WriteImage(mrw, &size));
    EXPECT_FALSE(io->ReadTiffTags(mrw, 0));
    EXPECT_FALSE(io->ReadFullImage(WidePath("a.mrw"), false));
    EXPECT_EQ(io->SetDateTime(WidePath("a.mrw"), XpDateTime(2008, 5, 1, 0, 0, 0)), kBbNotPossible);
    EXPECT_EQ(io->SetDateTimeOriginal(WidePath("a.mrw"), XpDateTime(2008, 5, 1, 0, 0, 0)),
              kBbNotPossible);
    EXPECT_EQ(io->RotateImage(WidePath("a.mrw"), 1), kBbNotPossible);
    EXPECT_EQ(io->RotateFileLosslessly(WidePath("a.mrw"), 1), kBbNotPossible);
    // A read that finds nothing leaves the state at 0; a successful one sets it to 1.
    EXPECT_EQ(mrw->GetThumbnailState(), 0);
}

// A camcorder metadata document has no picture reader: its recording date is added or replaced
// in the document itself, which Python's plistlib then reads.
TEST_F(BbFileIoTest, TheOriginalDateOfAMetadataDocumentIsWrittenIntoTheDocument) {
    SfModdXML fresh;
    ASSERT_EQ(fresh.CreateNew(), kXpOk);
    ASSERT_EQ(fresh.SaveFile(WidePath("clip.modd")), kXpOk);
    const std::string read = "python3 -c \"import plistlib; d = plistlib.load(open('" +
                             Path("clip.modd") + "', 'rb')); print(d['MetaDataList'][0]" +
                             ".get('DateTimeOriginal'))\"";
    // get() gives None for a missing key, which proves that a new document has no date yet.
    ASSERT_EQ(bbtest::RunTool(read), "None");

    // 2008-05-01 12:00 is day 39569.5 after 1899-12-30.
    EXPECT_EQ(io->SetDateTimeOriginal(WidePath("clip.modd"), XpDateTime(2008, 5, 1, 12, 0, 0)),
              kBbOk);
    EXPECT_EQ(bbtest::RunTool(read), "39569.5");
    // The next day at 6:00 is day 39570 plus 6 / 24 = 0.25, and the new value replaces the old
    // one.
    EXPECT_EQ(io->SetDateTimeOriginal(WidePath("clip.modd"), XpDateTime(2008, 5, 2, 6, 0, 0)),
              kBbOk);
    EXPECT_EQ(bbtest::RunTool(read), "39570.25");

    std::ofstream(Path("other.modd")) << "not a document";
    // A document that cannot be parsed is refused and stays as it was. A missing one gives the
    // same result, unlike a missing JPEG, and must not be created by the attempt.
    EXPECT_EQ(io->SetDateTimeOriginal(WidePath("other.modd"), XpDateTime(2008, 5, 1, 0, 0, 0)),
              kBbNotPossible);
    EXPECT_EQ(bbtest::RunTool("cat '" + Path("other.modd") + "'"), "not a document");
    EXPECT_EQ(io->SetDateTimeOriginal(WidePath("missing.modd"), XpDateTime(2008, 5, 1, 0, 0, 0)),
              kBbNotPossible);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.modd")));
}

// Access denied is the one error here that also depends on the file: with mode 0444 it becomes
// kBbFileReadOnly, otherwise kBbFileNotWritable. The other codes map directly, so
// kXpErrFileNotFound gives kBbLocationUnavailable even though the file exists. Each code is tried
// on MapResult itself and again through SetDateTime.
TEST_F(BbFileIoTest, ReaderResultsBecomeBrowserResults) {
    const std::string writable = Path("w.jpg");
    const std::string locked = Path("r.jpg");
    WriteBytes(writable, "x");
    WriteBytes(locked, "x");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    struct Case {
        XpResult reader;
        const std::string* path;
        int32_t browser;
    } const cases[] = {
        {kXpOk, &writable, kBbOk},
        {kXpErrFileNotFound, &writable, kBbLocationUnavailable},
        {kXpErrAccessDenied, &locked, kBbFileReadOnly},
        {kXpErrAccessDenied, &writable, kBbFileNotWritable},
        {kXpErrMarkerNotFound, &writable, kBbNoExifData},
        {kXpErrNotPossible, &writable, kBbNotPossible},
        {kXpErrDiskFull, &writable, kBbFileWriteFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BbFileIo::MapResult(c.reader, XpFromUtf8(*c.path)), c.browser)
            << std::hex << c.reader;
        jpeg->dateResult = c.reader;
        EXPECT_EQ(io->SetDateTime(XpFromUtf8(*c.path), XpDateTime(2008, 5, 1, 0, 0, 0)), c.browser);
    }
}

TEST_F(BbFileIoTest, ThumbnailsComeEmbeddedOrDecodedAndOnlyDecodedOnesAreReused) {
    XpSharedPtr<BbContents> picture =
        XpMakeShared<BbContentsItem>(u"1", nullptr, WidePath("a.jpg"));
    picture->SetFileTypeAt(0x10000101, 0);
    jpeg->fitted = SmallPixmap();

    // Neither embedded nor decodable: nothing, and the contents stays as it was.
    const XpSharedPtr<XpPixmapBase> fitted = jpeg->fitted;
    jpeg->fitted.Reset();
    EXPECT_FALSE(io->ReadThumbnail(picture, 0));
    EXPECT_EQ(picture->GetThumbnailState(), 0);

    jpeg->embedded = SmallPixmap();
    EXPECT_EQ(io->ReadThumbnail(picture, 0), jpeg->embedded);
    EXPECT_EQ(picture->GetThumbnailState(), 1);
    EXPECT_FALSE(picture->IsThumbnailDecoded());
    EXPECT_EQ(io->ReadThumbnail(picture, 0), jpeg->embedded);
    // Three reads: the failed call at the start and the two that succeeded.
    EXPECT_EQ(jpeg->embeddedReads, 3);  // an embedded thumbnail is read again

    jpeg->embedded.Reset();
    jpeg->fitted = fitted;
    // Drops what the contents holds from the reads above, so the next call has to ask the reader
    // again.
    picture->ReleasePixmaps();
    EXPECT_EQ(io->ReadThumbnail(picture, 0), fitted);
    EXPECT_TRUE(picture->IsThumbnailDecoded());
    EXPECT_EQ(jpeg->lastBox, (XpPointTemplate<int32_t>{112, 112}));
    const int reads = jpeg->fittedReads;
    EXPECT_EQ(io->ReadThumbnail(picture, 0), fitted);
    EXPECT_EQ(jpeg->fittedReads, reads);  // a decoded one is reused
    EXPECT_FALSE(io->ReadThumbnail(XpSharedPtr<BbContents>(), 0));
}

// The order is cached, then embedded, then fitted. Each source is emptied in turn to reveal the
// next one, so these steps depend on their order.
TEST_F(BbFileIoTest, EmbeddedThumbnailsTryTheDiskCacheFirst) {
    jpeg->embedded = SmallPixmap();
    jpeg->fitted = SmallPixmap();
    cached = SmallPixmap();
    EXPECT_EQ(io->ReadEmbeddedThumbnail(WidePath("a.jpg")), cached);
    cached.Reset();
    EXPECT_EQ(io->ReadEmbeddedThumbnail(WidePath("a.jpg")), jpeg->embedded);
    jpeg->embedded.Reset();
    EXPECT_EQ(io->ReadEmbeddedThumbnail(WidePath("a.jpg")), jpeg->fitted);
    EXPECT_FALSE(io->ReadEmbeddedThumbnail(WidePath("a.mrw")));

    EXPECT_EQ(io->ReadFullImage(WidePath("a.jpg"), true), jpeg->fitted);
    EXPECT_EQ(jpeg->lastReduction, 1);
    XpSharedPtr<BbContents> picture =
        XpMakeShared<BbContentsItem>(u"1", nullptr, WidePath("a.jpg"));
    picture->SetFileTypeAt(0x10000101, 0);
    EXPECT_EQ(io->ReadLargeImage(picture, {800, 600}, 0), jpeg->fitted);
    EXPECT_EQ(jpeg->lastBox, (XpPointTemplate<int32_t>{800, 600}));
    // The item has one file, at index 0, so index 1 has nothing to read.
    EXPECT_FALSE(io->ReadLargeImage(picture, {800, 600}, 1));
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(io->ReadImageSize(picture, &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{4000, 3000}));
    // A size stored in the contents wins over the reader's 4000 x 3000, but WriteImage still
    // reports the preview's 1600 x 1200.
    picture->SetImageSize({640, 480});
    ASSERT_TRUE(io->ReadImageSize(picture, &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 480}));
    ASSERT_TRUE(io->WriteImage(picture, &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{1600, 1200}));
}

// Uncalibrated alone does not make Adobe RGB (cameras write it for sRGB pictures too); the
// pictures that do are read in BbFileIoJpegTests.
TEST_F(BbFileIoTest, ColourSpaceIsAdobeRgbOnlyByTheReadersTest) {
    // A negative value leaves the tag out, for a file whose tags say nothing about colour. 0xA001
    // is the EXIF tag ColorSpace, where 1 means sRGB and 0xFFFF uncalibrated.
    auto tagsWithColorSpace = [](int value) {
        XpSharedPtr<XpTiffTagManager> tags = XpMakeShared<XpTiffTagManager>();
        EXPECT_TRUE(tags->CreateEmpty());
        tags->GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
        if (value >= 0) {
            EXPECT_EQ(tags->GetIfd(0)->SetShort(0xA001, static_cast<uint16_t>(value)), kXpOk);
        }
        return tags;
    };
    jpeg->tags = tagsWithColorSpace(1);
    EXPECT_EQ(io->GetColorSpace(WidePath("a.jpg")), 1);
    jpeg->tags = tagsWithColorSpace(0xFFFF);
    EXPECT_EQ(io->GetColorSpace(WidePath("a.jpg")), 1);
    tiff->tags = tagsWithColorSpace(-1);
    EXPECT_EQ(io->GetColorSpace(WidePath("a.tif")), 1);
    tiff->tags.Reset();
    EXPECT_EQ(io->GetColorSpace(WidePath("a.tif")), 1);
    EXPECT_EQ(io->GetColorSpace(WidePath("a.mrw")), 1);
}

TEST_F(BbFileIoTest, AJpegWithoutExifIsRotatedThroughATemporaryFileBesideIt) {
    const std::string picture = Path("a.jpg");
    WriteBytes(picture, "original picture");
    ASSERT_EQ(::chmod(picture.c_str(), 0640), 0);
    // A neighbour whose name starts with the picture's must survive: the temporary file needs a
    // name that is not taken.
    WriteBytes(Path("a.jpg-0"), "somebody else's");
    // The missing marker means there is no orientation tag to change, which sends a JPEG on to the
    // rotation of its pixels.
    jpeg->orientationResult = kXpErrMarkerNotFound;

    EXPECT_EQ(io->RotateImage(XpFromUtf8(picture), 1), kBbOk);
    // Rotations 1, 2 and 3 reach the reader as transformations 7, 6 and 5.
    EXPECT_EQ(jpeg->lastTransformation, 7);
    // Written into a fresh file of the picture's folder, the picture itself untouched meanwhile.
    EXPECT_EQ(std::filesystem::path(jpeg->rotateTarget).parent_path(), folder.Path());
    EXPECT_NE(jpeg->rotateTarget, picture);
    EXPECT_TRUE(jpeg->targetWasEmpty);
    EXPECT_EQ(jpeg->sourceWhileRotating, "original picture");
    EXPECT_EQ(ReadBytes(picture), "rotated picture");
    EXPECT_EQ(ReadBytes(Path("a.jpg-0")), "somebody else's");
    EXPECT_EQ(Names(), "a.jpg\na.jpg-0");
    struct stat info {};
    ASSERT_EQ(::stat(picture.c_str(), &info), 0);
    // A new file takes the old one's place, so the mode 0640 has to be carried over; the mask
    // drops the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Other rotations and formats.
    EXPECT_EQ(io->RotateFileLosslessly(XpFromUtf8(picture), 2), kBbOk);
    EXPECT_EQ(jpeg->lastTransformation, 6);
    EXPECT_EQ(io->RotateFileLosslessly(XpFromUtf8(picture), 3), kBbOk);
    EXPECT_EQ(jpeg->lastTransformation, 5);
    // The fallback to the pixels is for JPEG; a TIFF without the tag reports kBbNoExifData.
    tiff->orientationResult = kXpErrMarkerNotFound;
    EXPECT_EQ(io->RotateImage(WidePath("b.tif"), 1), kBbNoExifData);
    jpeg->orientationResult = kXpOk;
    EXPECT_EQ(io->RotateImage(XpFromUtf8(picture), 1), kBbOk);
    EXPECT_EQ(jpeg->lastTransformation, 5);  // the orientation tag did it
}

TEST_F(BbFileIoTest, AFailedRotationLeavesThePictureByteIdentical) {
    const std::string picture = Path("full.jpg");
    std::string original(100000, '\0');
    for (size_t i = 0; i < original.size(); ++i) {
        // 131 is odd, so the low byte runs through all 256 values before it repeats, and an
        // overwritten stretch shows up.
        original[i] = static_cast<char>(i * 131);
    }
    WriteBytes(picture, original);
    // A failing rotation writes half of this, 100000 bytes, exactly the length of the original, so
    // a comparison of sizes alone would not notice a damaged picture.
    jpeg->rotatedBytes = std::string(200000, 'r');
    const struct {
        XpResult failure;
        int32_t result;
    } cases[] = {
        {kXpErrDiskFull, kBbFileWriteFailed},
        {kXpErrAccessDenied, kBbFileNotWritable},
        {kXpErrGeneral, kBbFileWriteFailed},
        {kXpErrNotPossible, kBbNotPossible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        jpeg->rotateFailure = c.failure;
        EXPECT_EQ(io->RotateFileLosslessly(XpFromUtf8(picture), 1), c.result);
        EXPECT_EQ(ReadBytes(picture), original);
        EXPECT_EQ(Names(), "full.jpg");
    }
    // A picture with the read-only attribute is reported as such.
    ASSERT_EQ(::chmod(picture.c_str(), 0444), 0);
    jpeg->rotateFailure = kXpErrAccessDenied;
    // The same reader error as in the second case above; the mode alone changes the answer to
    // read-only.
    EXPECT_EQ(io->RotateFileLosslessly(XpFromUtf8(picture), 1), kBbFileReadOnly);
    EXPECT_EQ(ReadBytes(picture), original);

    // The fake is still set to access denied, yet the missing file is reported as missing, and no
    // new file appears.
    EXPECT_EQ(io->RotateFileLosslessly(WidePath("missing.jpg"), 1), kBbLocationUnavailable);
    EXPECT_EQ(Names(), "full.jpg");
}

}  // namespace

namespace {

TEST(BbDiskCacheTest, TheDataFileIsNamedAfterTheCacheAndItsParts) {
    xftest::TempFolder folder;
    // The third text comes first in the file name, after a dot, and the other two follow with
    // underscores between them.
    BbDiskCache cache(XpFromUtf8(folder.Path()), u"Thumb", u"112", u"BrowserDiskCache", {112, 112});
    EXPECT_EQ(XpToUtf8(cache.GetCachePath()), folder.Path() + "/.BrowserDiskCache_Thumb_112");
    EXPECT_EQ(cache.GetThumbnailSize(), (XpPointTemplate<int32_t>{112, 112}));
}

}  // namespace
