// In-place tag rewrites: on exiftool-made JPEG files exiftool shows the new values and cmp shows
// that only the rewritten bytes changed; on hand-laid blocks in memory the orientation turns of
// every orientation, the entry conditions, the maker-note values and the failures.
#include <gtest/gtest.h>

#include <sstream>

#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"

using tiff_test::Run;
using tiff_test::TempDir;
using tiff_test::TiffBuilder;

namespace {

// One line of cmp -l output. An equal byte gives no line, so a list of these holds exactly the
// places where two files differ, in rising offset order.
struct ChangedByte {
    size_t offset;  // from 0
    uint8_t before, after;
};

// cmp -l of two files.
std::vector<ChangedByte> ChangedBytes(const std::string& a, const std::string& b) {
    // Identical files give no output and so an empty list.
    std::vector<ChangedByte> out;
    std::istringstream lines(Run("cmp -l '" + a + "' '" + b + "'"));
    size_t offset;
    int before;
    int after;
    // cmp prints the offset in decimal and both bytes in octal. The base set on a stream sticks,
    // so std::dec has to come back at the end of each round; without it the next offset would be
    // read as octal.
    while (lines >> offset >> std::oct >> before >> after >> std::dec) {
        // cmp counts bytes from 1, ChangedByte from 0.
        out.push_back({offset - 1, static_cast<uint8_t>(before), static_cast<uint8_t>(after)});
    }
    return out;
}

// Returns bare values, one per line in the order the tags are asked for. With -s3 a tag that is
// absent prints no line at all, so a removed tag shows up as an empty or shorter text. The
// trailing newlines go, which lets tests compare with plain literals.
std::string Exiftool(const std::string& args, const std::string& path) {
    std::string out = Run("exiftool -q -s3 " + args + " '" + path + "'");
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// The parameter is the byte order of the Exif block: true for big-endian "MM", false for
// little-endian "II". Each test gets its own freshly made picture.
class RewriteFileTest : public ::testing::TestWithParam<bool> {
  protected:
    // Builds a JPEG whose Exif block holds both IFDs, an EXIF IFD and a GPS IFD. The thumbnail and
    // the IFD1 tags are there so that the rewrites have a second IFD to work on. Every date starts
    // as 2001:02:03 04:05:06, so a date that was left alone can be told from a rewritten one.
    void SetUp() override {
        path_ = dir_.File("pic.jpg");
        const std::string thumb = dir_.File("thumb.jpg");
        ASSERT_TRUE(tiff_test::MakeJpeg(path_, 64, 48));
        ASSERT_TRUE(tiff_test::MakeJpeg(thumb, 16, 12));
        int status = 0;
        tiff_test::Run(
            std::string("exiftool -q -q -overwrite_original -ExifByteOrder=") +
                (GetParam() ? "MM" : "II") +
                " -IFD0:Orientation#=6 '-IFD0:ModifyDate=2001:02:03 04:05:06'"
                " '-DateTimeOriginal=2001:02:03 04:05:06' '-CreateDate=2001:02:03 04:05:06'"
                " -ColorSpace#=1 -GPSLatitude=35.5 -GPSLatitudeRef=N -GPSLongitude=139.5"
                " -GPSLongitudeRef=E '-ThumbnailImage<=" +
                thumb + "' -IFD1:Orientation#=1 '-IFD1:ModifyDate=2001:02:03 04:05:06' '" + path_ +
                "'",
            &status);
        ASSERT_EQ(status, 0);
        before_ = dir_.File("before.jpg");
        // The copy is taken after exiftool has finished and before any rewrite, so a later
        // comparison with it shows the bytes of the tested rewrite alone.
        tiff_test::WriteBytes(before_, tiff_test::ReadBytes(path_));
        size_t length = 0;
        // All rewrite functions take the position of the TIFF header in the file, since the
        // offsets in the block count from there. An Exif block cannot start a JPEG file, so a
        // result of 0 means the setup went wrong.
        base_ = static_cast<int64_t>(tiff_test::FindExif(tiff_test::ReadBytes(path_), &length));
        ASSERT_GT(base_, 0);
    }

    // Opens the picture for reading and writing, runs `change` and closes it.
    template <typename F>
    XpResult Change(F change) {
        // The file must be closed before exiftool and cmp look at it by name, so each change opens
        // and closes it here.
        XpFile file(XpFromUtf8(path_));
        const XpResult open = file.Open(kXpFileReadWrite);
        if (open != kXpOk) {
            return open;
        }
        const XpResult r = change(file);
        const XpResult close = file.Close();
        // The file is closed even when `change` failed. The first failure is the one reported; a
        // failing close counts only after a successful change.
        return r != kXpOk ? r : close;
    }

    TempDir dir_;
    std::string path_;
    std::string before_;
    int64_t base_ = 0;
};

TEST_P(RewriteFileTest, OrientationTurnsOnlyItsValueBytes) {
    // One turn counter-clockwise takes IFD0 from 6 to 1 and IFD1 from 1 to 8, as each IFD is
    // turned from its own value.
    ASSERT_EQ(Change([&](XpFile& f) { return XpImageIoWriteOrientationTag(f, base_, 1, false); }),
              kXpOk);
    EXPECT_EQ(Exiftool("-n -IFD0:Orientation -IFD1:Orientation", path_), "1\n8");
    const std::vector<ChangedByte> changed = ChangedBytes(before_, path_);
    // Orientation is a SHORT below 256, so its high byte is 0 before and after, and one byte per
    // IFD differs in either byte order. IFD0 comes first in the file, hence the order of the two
    // checks.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].before, 6);
    EXPECT_EQ(changed[0].after, 1);
    EXPECT_EQ(changed[1].before, 1);
    EXPECT_EQ(changed[1].after, 8);
}

TEST_P(RewriteFileTest, DateTimeReplacesBothDatesAndSetsTheFileTime) {
    const XpDateTime when(2007, 12, 24, 18, 30, 59);
    ASSERT_EQ(Change([&](XpFile& f) { return XpImageIoWriteDateTimeTag(f, base_, when, true); }),
              kXpOk);
    EXPECT_EQ(Exiftool("-IFD0:ModifyDate -IFD1:ModifyDate", path_),
              "2007:12:24 18:30:59\n2007:12:24 18:30:59");
    // The date of the EXIF IFD belongs to another function and has to stay.
    EXPECT_EQ(Exiftool("-DateTimeOriginal", path_), "2001:02:03 04:05:06");
    const std::vector<ChangedByte> changed = ChangedBytes(before_, path_);
    // A date has 19 characters and two dates are rewritten. This is an upper bound because cmp
    // leaves out characters that happen to be the same in both texts, such as the colons.
    EXPECT_LE(changed.size(), 2u * 19);
    const std::string text = "2007:12:24 18:30:59";
    // Each changed byte must now be a character of the new date, which catches a stray write
    // elsewhere in the file.
    for (const ChangedByte& c : changed) {
        EXPECT_NE(text.find(static_cast<char>(c.after)), std::string::npos) << c.offset;
    }
    // This is read after the file was closed, so the time that was set has to outlast the close.
    EXPECT_EQ(Exiftool("-d '%Y:%m:%d %H:%M:%S' -FileModifyDate", path_), text);
}

TEST_P(RewriteFileTest, ExifDatesAndColourSpace) {
    const XpDateTime original(2010, 1, 2, 3, 4, 5);
    const XpDateTime digitized(2011, 6, 7, 8, 9, 10);
    // Three rewrites share one open file, each finding its entry anew from base_. The chain stops
    // at the first failure, so the result that comes out is that of the step that failed.
    ASSERT_EQ(Change([&](XpFile& f) {
                  XpResult r = XpImageIoWriteDateTimeOriginalTag(f, base_, original);
                  if (r == kXpOk) {
                      r = XpImageIoWriteDateTimeDigitizedTag(f, base_, digitized);
                  }
                  if (r == kXpOk) {
                      r = XpImageIoWriteColorSpaceTag(f, base_, 0xFFFF);
                  }
                  return r;
              }),
              kXpOk);
    EXPECT_EQ(Exiftool("-n -DateTimeOriginal -CreateDate -ColorSpace -IFD0:ModifyDate", path_),
              "2010:01:02 03:04:05\n2011:06:07 08:09:10\n65535\n2001:02:03 04:05:06");
    // Two dates of 19 characters and one SHORT of 2 bytes are the most that may change.
    EXPECT_LE(ChangedBytes(before_, path_).size(), 2u * 19 + 2);
}

TEST_P(RewriteFileTest, RemovingTheGpsPointerTouchesOnlyIfd0) {
    // Only the pointer leaves IFD0. The GPS IFD it led to keeps its bytes, but exiftool no longer
    // finds a way to it.
    ASSERT_EQ(Change([&](XpFile& f) { return XpImageIoRemoveGpsPointer(f, base_); }), kXpOk);
    EXPECT_EQ(Exiftool("-GPS:all", path_), "");
    EXPECT_EQ(Exiftool("-n -IFD0:Orientation -IFD1:Orientation -ColorSpace", path_), "6\n1\n1");
    // IFD0 spans its count, its entries and the next offset.
    const std::vector<uint8_t> bytes = tiff_test::ReadBytes(before_);
    const bool big = GetParam();
    // Reads an n-byte number from the original file in the tested byte order. For n = 4 the first
    // byte is shifted by 24 bits in big-endian and by 0 in little-endian order.
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v |= uint32_t{bytes[at + static_cast<size_t>(i)]} << (8 * (big ? n - 1 - i : i));
        }
        return v;
    };
    // The header holds the offset of IFD0 at byte 4, counted from the header itself, so base_ is
    // added to get a file position.
    const size_t ifd0 = static_cast<size_t>(base_) + get(static_cast<size_t>(base_) + 4, 4);
    // The entry count is taken from the original file, because the rewrite lowers it and the room
    // of the dropped entry still belongs to the range that may change. An IFD of 9 entries spans 2
    // + 108 + 4 = 114 bytes.
    const size_t end = ifd0 + 2 + 12 * get(ifd0, 2) + 4;
    const std::vector<ChangedByte> changed = ChangedBytes(before_, path_);
    ASSERT_FALSE(changed.empty());
    for (const ChangedByte& c : changed) {
        EXPECT_GE(c.offset, ifd0);
        EXPECT_LT(c.offset, end);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RewriteFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

// The orientation a transform of the lossless-rotation table leaves, and one quarter turn
// counter-clockwise (transform 7, a turn of 270 degrees clockwise) composed with orientation o.
int OrientationOfTransform(int transform) {
    // Indexed by the transform number, 0 to 7; transform 0 leaves orientation 1, an upright
    // picture.
    static constexpr int kOrientation[8] = {1, 2, 4, 5, 7, 6, 3, 8};
    return kOrientation[transform];
}
// Works out the expected value from tables instead of calling the code under test. Orientation 1
// gives transform 7 and so 8; going on, 8 gives 3, 3 gives 6 and 6 gives 1 again. The mirrored
// ones go round as 2, 5, 4, 7. Four turns therefore always end where they began.
int TurnLeftOnce(int orientation) {
    // Index 0 is a filler, as orientations run from 1 to 8; the caller must pass a value in that
    // range.
    static constexpr int kT7[9] = {0, 7, 3, 5, 4, 2, 0, 1, 6};  // T[7][orientation]
    return OrientationOfTransform(kT7[orientation]);
}

// A memory stream over a block placed `lead` bytes into it.
struct MemoryBlock {
    // The lead bytes are 0xAA and not zero, so a function that forgot to add the base would meet
    // neither a byte-order mark nor harmless zeros. The check is an EXPECT because a fatal gtest
    // assertion cannot be used in a constructor.
    MemoryBlock(std::vector<uint8_t> block, size_t lead) : bytes(lead, 0xAA) {
        bytes.insert(bytes.end(), block.begin(), block.end());
        EXPECT_EQ(stream.Attach(bytes.data(), static_cast<int64_t>(bytes.size()),
                                XpBufferOwnership::kBorrowed),
                  kXpOk);
    }
    // The stream works on this very buffer and sees writes at once, so tests read results from
    // here. The vector must not grow or be reassigned while the stream is attached. It is declared
    // before the stream and is therefore destroyed after it.
    std::vector<uint8_t> bytes;
    XpMemoryFile stream;
};

// Goes through every stored value from 0 to 9, where 0 and 9 are outside the valid range, with
// turns that are negative, zero and more than a full circle. The same value is put into IFD0, IFD1
// and a sub-IFD, and all three must come out turned.
TEST(XpTiffTagRewrite, OrientationOfEveryValueAndTurn) {
    for (uint16_t current = 0; current <= 9; ++current) {
        for (int turns : {-1, 0, 1, 2, 3, 5}) {
            for (bool absolute : {false, true}) {
                // Even values use a big-endian block and odd ones a little-endian block, so both
                // orders are covered without another loop.
                TiffBuilder b(current % 2 == 0);
                const int ifd0 = b.AddIfd();
                const int ifd1 = b.AddIfd();
                const int sub = b.AddIfd();
                b.AddValues<uint16_t>(ifd0, 274, 3, {current});
                b.AddPointer(ifd0, kXpTiffTagSubIfds, sub);
                b.AddValues<uint16_t>(ifd1, 274, 3, {current});
                b.AddValues<uint16_t>(sub, 274, 3, {current});
                b.Chain(ifd0, ifd1);
                MemoryBlock m(b.Build(), 12);
                ASSERT_EQ(XpImageIoWriteOrientationTag(m.stream, 12, turns, absolute), kXpOk);

                // An absolute rewrite starts from upright whatever is stored, and so does a
                // relative one on a stored value outside 1 to 8.
                int expected = absolute || current < 1 || current > 8 ? 1 : current;
                // Brings the turns into 0 to 3. In C++ -1 % 4 is -1, hence the added 4: -1 becomes
                // 3 and 5 becomes 1. Orientation 6 with -1 turns then goes 6, 1, 8, 3.
                for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) {
                    expected = TurnLeftOnce(expected);
                }
                XpTiffTagManager manager;
                // Parsing starts behind the 12 lead bytes, because the offsets in the block count
                // from its own first byte.
                ASSERT_TRUE(manager.ReadMemory(m.bytes.data() + 12, m.bytes.size() - 12, 0));
                // The sub-IFD is not part of the chain that GetIfd(index) follows; it is reached
                // through the list held by its tag in IFD0. The cast is unchecked and relies on
                // that tag being stored as a list of IFDs.
                const XpTiffTagIFD* subIfd =
                    static_cast<XpTiffTagDataIFD*>(
                        manager.GetIfd(0)->FindTag(kXpTiffTagSubIfds, false))
                        ->GetIfd(0);
                const XpTiffTagIFD* ifds[] = {manager.GetIfd(0), manager.GetIfd(1), subIfd};
                for (const XpTiffTagIFD* ifd : ifds) {
                    EXPECT_EQ(ifd->FindShort(274, false, 0), expected)
                        << current << " turned " << turns << (absolute ? " absolute" : "");
                }
            }
        }
    }
}

TEST(XpTiffTagRewrite, EntriesMustHaveTheirTypeAndCount) {
    const XpDateTime when(2007, 12, 24, 18, 30, 59);
    // Orientation missing in IFD0 but present in IFD1; a DateTime of 19 bytes (without its NUL,
    // as some cameras write it) and one of 33; the EXIF date missing.
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int ifd1 = b.AddIfd();
    const int exif = b.AddIfd();
    // The last argument leaves out the NUL, which makes the stored count 19 instead of 20.
    b.AddAscii(ifd0, 306, "2001:02:03 04:05:06", false);
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddValues<uint32_t>(ifd1, 274, 4, {1});     // LONG, not SHORT
    b.AddAscii(ifd1, 306, std::string(32, ' '));  // 33 bytes with its NUL
    b.AddValues<uint16_t>(exif, 40961, 3, {1});
    b.Chain(ifd0, ifd1);
    MemoryBlock m(b.Build(), 0);
    // Kept to show that none of the calls up to the next comparison writes a byte.
    const std::vector<uint8_t> original = m.bytes;
    EXPECT_EQ(XpImageIoWriteOrientationTag(m.stream, 0, 1, false), kXpErrMarkerNotFound);
    // Nothing can be written in place: a failure, never a success that wrote nothing.
    EXPECT_EQ(XpImageIoWriteDateTimeOriginalTag(m.stream, 0, when), kXpErrMarkerNotFound);
    // Month 13 makes the date invalid. This must be refused although IFD0 holds a date entry that
    // could take the text.
    EXPECT_EQ(XpImageIoWriteDateTimeTag(m.stream, 0, XpDateTime(2007, 13, 1, 0, 0, 0), false),
              kXpErrGeneral);
    // The EXIF IFD here has no maker note. The value pointer is null, so the call has to return
    // before it stores anything through it.
    EXPECT_EQ(XpImageIoAccessMakerNoteValue(m.stream, 0, false, nullptr), kXpErrMarkerNotFound);
    // Without a maker note there is no preview offset to set, and unlike the calls above this one
    // reports success.
    EXPECT_EQ(XpImageIoSetMakerNotePreviewOffset(m.stream, 0, 100), kXpOk);
    EXPECT_EQ(m.bytes, original);

    // The 19-byte date takes the 19 characters and nothing more; the 33-byte one is not a date.
    ASSERT_EQ(XpImageIoWriteDateTimeTag(m.stream, 0, when, false), kXpOk);
    std::vector<uint8_t> expected = original;
    const std::string text = "2007:12:24 18:30:59";
    // An IFD entry has 12 bytes: tag, type, count and, from byte 8, the value or its offset. A
    // text of 19 bytes does not fit into the 4-byte field, so the field holds an offset. DateTime
    // was added first and is entry 0.
    const size_t field = b.EntryPosition(ifd0, 0) + 8;  // little-endian
    // The two low bytes are enough, as the whole block is far smaller than 64 KB.
    const size_t at = original[field] | original[field + 1] << 8;
    std::copy(text.begin(), text.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    // Comparing the whole block also shows that the byte behind the 19 characters and the 33-byte
    // text of IFD1 were left alone.
    EXPECT_EQ(m.bytes, expected);
}

TEST(XpTiffTagRewrite, BadHeadersAndIfdsOutsideTheStream) {
    TiffBuilder b(true);
    const int ifd0 = b.AddIfd();
    b.AddValues<uint16_t>(ifd0, 274, 3, {1});
    const std::vector<uint8_t> good = b.Build();
    std::vector<std::vector<uint8_t>> blocks;
    blocks.push_back({'M', 'M', 0, 42, 0, 0});               // cut header
    // In this block and the next, offset 8 leads to a readable IFD with no entries, so only the
    // header can be the cause of the failure.
    blocks.push_back({'X', 'X', 0, 42, 0, 0, 0, 8, 0, 0});   // unknown byte order
    blocks.push_back({'M', 'M', 0, 43, 0, 0, 0, 8, 0, 0});   // not 42
    // The block is 10 bytes long and IFD0 would start at byte 10, so not even its entry count can
    // be read.
    blocks.push_back({'M', 'M', 0, 42, 0, 0, 0, 10, 0, 0});  // IFD0 at the end
    const XpDateTime when(2007, 12, 24, 18, 30, 59);
    for (const auto& block : blocks) {
        MemoryBlock m(block, 0);
        uint32_t value = 0;
        EXPECT_EQ(XpImageIoWriteOrientationTag(m.stream, 0, 1, false), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoWriteDateTimeTag(m.stream, 0, when, false), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoWriteDateTimeOriginalTag(m.stream, 0, when), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoRemoveGpsPointer(m.stream, 0), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoAccessMakerNoteValue(m.stream, 0, false, &value), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoSetMakerNotePreviewOffset(m.stream, 0, 1), kXpErrImageDecode);
        EXPECT_EQ(XpImageIoWriteColorSpaceTag(m.stream, 0, 1), kXpErrImageDecode);
        // Runs after all seven calls, so none of them may have written before it failed.
        EXPECT_EQ(m.bytes, block);
    }
    // An IFD1 beyond the stream makes the orientation rewrite fail after IFD0 was turned.
    std::vector<uint8_t> far = good;
    // IFD0 stands at byte 8 with a 2-byte count and one 12-byte entry, so its next-IFD offset is
    // at byte 22.
    b.Patch32(far, 8 + 2 + 12, 0x7FFFFFF0);
    MemoryBlock m(far, 0);
    EXPECT_EQ(XpImageIoWriteOrientationTag(m.stream, 0, 1, false), kXpErrImageDecode);
}

// IFD0 holds two GPS pointers with another entry between them. Both must go, and the entry between
// has to move up rather than be lost.
TEST(XpTiffTagRewrite, GpsPointersLeaveIfd0) {
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int ifd1 = b.AddIfd();
    const int gps = b.AddIfd();
    b.AddValues<uint16_t>(ifd0, 274, 3, {6});
    b.AddPointer(ifd0, kXpTiffTagGpsIfd, gps);
    b.AddValues<uint16_t>(ifd0, 296, 3, {2});
    b.AddPointer(ifd0, kXpTiffTagGpsIfd, gps);
    b.AddValues<uint16_t>(ifd1, 259, 3, {6});
    b.AddAscii(gps, 1, "N");
    b.Chain(ifd0, ifd1);
    MemoryBlock m(b.Build(), 0);
    ASSERT_EQ(XpImageIoRemoveGpsPointer(m.stream, 0), kXpOk);
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(m.bytes.data(), m.bytes.size(), 0));
    // The next-IFD offset follows the last entry directly. With four entries it stands at byte 2 +
    // 48 = 50 of IFD0 and with two at byte 26, so it has to move along or IFD1 would no longer be
    // found.
    ASSERT_EQ(manager.GetIfdCount(), 2);
    EXPECT_EQ(manager.GetIfd(0)->GetEntryCount(), 2);
    EXPECT_EQ(manager.GetIfd(0)->FindShort(296, false, 0), 2);
    EXPECT_EQ(manager.GetGpsIfd(), nullptr);
    EXPECT_EQ(manager.GetIfd(1)->FindShort(259, false, 0), 6);
    // Nothing to drop changes nothing; an empty IFD0 and one of more than 1000 entries.
    const std::vector<uint8_t> after = m.bytes;
    EXPECT_EQ(XpImageIoRemoveGpsPointer(m.stream, 0), kXpOk);
    EXPECT_EQ(m.bytes, after);
    std::vector<uint8_t> empty = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MemoryBlock e(empty, 0);
    EXPECT_EQ(XpImageIoRemoveGpsPointer(e.stream, 0), kXpOk);
    std::vector<uint8_t> huge = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xE9, 0x03};  // 1001 entries
    // The block is filled up with zeros to the full size of 1001 entries. The failure therefore
    // comes from the count and not from a stream that ends too early.
    huge.resize(8 + 2 + 12 * 1001 + 4);
    MemoryBlock h(huge, 0);
    EXPECT_EQ(XpImageIoRemoveGpsPointer(h.stream, 0), kXpErrImageDecode);
}

// IFD0 -> EXIF -> maker note (with header `version`, or none when negative) holding 8194 and a
// pointer 45096 to an IFD with the preview offset 136.
struct MakerNoteFixture {
    std::vector<uint8_t> block;
    uint32_t makerNote;   // offset of the maker note in the block
    uint32_t previewIfd;  // offset of the IFD of 45096
};

// Builds the block big-endian and returns the positions that the test needs to find the two value
// fields. A version of 0 or more puts a 12-byte header in front of the maker note's IFD; with a
// negative one the IFD starts at the note's first byte.
MakerNoteFixture BuildMakerNote(int version) {
    TiffBuilder b(true);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    const int maker = b.AddIfd();
    const int preview = b.AddIfd();
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddMakerNote(exif, maker);
    if (version >= 0) {
        b.SetPrefix(maker, tiff_test::MakerNoteHeader(static_cast<uint8_t>(version)));
    }
    b.AddValues<uint32_t>(maker, 8194, 4, {0x12345678});
    b.AddPointer(maker, kXpTiffTagMakerNoteSubIfd, preview);
    b.AddValues<uint32_t>(preview, 136, 4, {0});
    // Braces evaluate their values from left to right, so the block is built before the position
    // is asked for.
    MakerNoteFixture f{b.Build(), 0, b.IfdPosition(preview)};
    // IfdPosition gives the place of the IFD, which stands behind the header, so the 12 header
    // bytes are taken off to reach the first byte of the note.
    f.makerNote = b.IfdPosition(maker) - (version >= 0 ? 12 : 0);
    if (version >= 2) {
        // Offsets inside the maker note count from its first byte.
        b.Patch32(f.block, b.EntryPosition(maker, 1) + 8, f.previewIfd - f.makerNote);
    }
    return f;
}

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as a plain int
// would run into the sign bit.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(XpTiffTagRewrite, MakerNoteValues) {
    struct Case {
        int version;    // -1: no header
        // The two functions differ in the headers they accept: the value is reached with version 0
        // or without a header, the preview offset with any of the versions 0 to 2 but not without
        // a header. Where a function does not apply it still returns kXpOk.
        bool accessed;  // the value is read and written
        bool previewWritten;
    } cases[] = {{0, true, true}, {-1, true, false}, {1, false, true}, {2, false, true}};
    const size_t lead = 12;  // the block stands behind the JPEG segment header
    const uint32_t offset = 5000;
    for (const Case& c : cases) {
        const MakerNoteFixture f = BuildMakerNote(c.version);
        MemoryBlock m(f.block, lead);
        uint32_t value = 0;
        ASSERT_EQ(XpImageIoAccessMakerNoteValue(m.stream, lead, false, &value), kXpOk);
        // The value was set to 0 before the call, so 0 afterwards means that it was left
        // untouched.
        EXPECT_EQ(value, c.accessed ? 0x12345678u : 0u) << c.version;
        value = 0xCAFEBABE;
        ASSERT_EQ(XpImageIoAccessMakerNoteValue(m.stream, lead, true, &value), kXpOk);
        ASSERT_EQ(XpImageIoSetMakerNotePreviewOffset(m.stream, lead, offset), kXpOk);

        std::vector<uint8_t> block(m.bytes.begin() + lead, m.bytes.end());
        std::vector<uint8_t> expected = f.block;
        if (c.accessed) {
            // The maker note's first entry holds 8194.
            const size_t field = f.makerNote + (c.version >= 0 ? 12 : 0) + 2 + 8;
            expected[field] = 0xCA;
            expected[field + 1] = 0xFE;
            expected[field + 2] = 0xBA;
            expected[field + 3] = 0xBE;
        }
        const size_t previewField = f.previewIfd + 2 + 8;
        if (c.previewWritten) {
            // The given offset counts from the TIFF header. From version 2 on the stored one
            // counts from the start of the maker note: both are turned into stream positions, the
            // lead cancels out, and a note at byte 100 would store 5000 - 100 = 4900.
            const uint32_t stored = c.version >= 2 ? lead + offset - (lead + f.makerNote) : offset;
            EXPECT_EQ(BigEndian32(block, previewField), stored) << c.version;
            // These four bytes have just been checked, so they are taken over into the expected
            // block. The comparison below then covers all other bytes, and for a case that writes
            // no preview offset it also shows that the field is still 0.
            for (int i = 0; i < 4; ++i) {
                expected[previewField + static_cast<size_t>(i)] =
                    block[previewField + static_cast<size_t>(i)];
            }
        }
        EXPECT_EQ(block, expected) << c.version;
    }
}

}  // namespace
