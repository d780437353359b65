// The tag model: entries of every type read from hand-laid blocks in both byte orders, the typed
// look-ups and their type and index rules, the recursive search order, the setters, texts of
// single values and the written size of an IFD.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "imaging/XpTiffByteSource.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/TiffTestUtil.h"

using tiff_test::TiffBuilder;

namespace {

// IFD0 with one entry of every type, laid out by hand.
std::vector<uint8_t> EveryTypeBlock(bool big) {
    // The flag sets the byte order of the whole block. Arguments after the IFD are tag, type
    // number and values, and the tags are listed out of numerical order.
    TiffBuilder b(big);
    const int ifd0 = b.AddIfd();
    b.AddValues<uint8_t>(ifd0, 700, 1, {1, 2, 250});
    b.AddAscii(ifd0, 271, "KIVO", false);  // stored without its NUL
    b.AddValues<uint16_t>(ifd0, 274, 3, {6, 7, 65535});
    b.AddValues<uint32_t>(ifd0, 513, 4, {0xDEADBEEF});
    // Rationals are passed as flat pairs, so these four numbers make two values, 1/2 and 300/7.
    // The signed ones below work alike, with -7/10 and 5/-2.
    b.AddValues<uint32_t>(ifd0, 282, 5, {1, 2, 300, 7});
    b.AddValues<int8_t>(ifd0, 701, 6, {-5, 100});
    b.AddValues<uint8_t>(ifd0, 702, 7, {'0', '2', '3', '2', 0, 'x'});
    b.AddValues<int16_t>(ifd0, 703, 8, {-300, 12});
    b.AddValues<int32_t>(ifd0, 704, 9, {-70000});
    b.AddValues<int32_t>(ifd0, 705, 10, {-7, 10, 5, -2});
    b.AddValues<float>(ifd0, 706, 11, {2.5f, -0.125f});
    b.AddValues<double>(ifd0, 707, 12, {0.1, -1e300});
    b.AddValues<uint32_t>(ifd0, 514, 13, {77});
    return b.Build();
}

// The parameter is true for big-endian input and doubles as the expected answer of IsBigEndian.
class EveryTypeTest : public ::testing::TestWithParam<bool> {};

TEST_P(EveryTypeTest, EveryTypeReadsInEitherByteOrder) {
    const std::vector<uint8_t> block = EveryTypeBlock(GetParam());
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), 0));
    EXPECT_EQ(manager.IsBigEndian(), GetParam());
    ASSERT_EQ(manager.GetIfdCount(), 1);
    const XpTiffTagIFD& ifd = *manager.GetIfd(0);
    // A dropped or refused entry would show up here, before the look-ups return their defaults.
    ASSERT_EQ(ifd.GetEntryCount(), 13);

    // Reading the last index checks the count as well as the value. 250 and 65535 also show that
    // these types are read without a sign.
    EXPECT_EQ(ifd.FindByte(700, false, 2), 250);
    EXPECT_EQ(ifd.FindAscii(271, false), XpStringT(u"KIVO"));
    EXPECT_EQ(ifd.FindShort(274, false, 2), 65535);
    EXPECT_EQ(ifd.FindLong(513, false, 0), 0xDEADBEEFu);
    EXPECT_DOUBLE_EQ(ifd.FindRational(282, false, 0), 0.5);
    EXPECT_DOUBLE_EQ(ifd.FindRational(282, false, 1), 300.0 / 7.0);
    // The cast is not checked at run time, so the type number is asserted before any value is
    // read. The same pattern serves the signed short below.
    const auto* sbyte =
        static_cast<const XpTiffTagData<XpTiffTagTypeSByte>*>(ifd.FindTag(701, false));
    ASSERT_EQ(sbyte->GetType(), 6);
    EXPECT_EQ(sbyte->GetValues()[0], -5);
    EXPECT_EQ(ifd.FindUndefined(702, false, 5), 'x');
    const auto* sshort =
        static_cast<const XpTiffTagData<XpTiffTagTypeSShort>*>(ifd.FindTag(703, false));
    ASSERT_EQ(sshort->GetType(), 8);
    EXPECT_EQ(sshort->GetValues()[0], -300);
    // -70000 needs more than 16 bits, so a value cut short or read without its sign would differ.
    EXPECT_EQ(ifd.FindSLong(704, false, 0), -70000);
    EXPECT_DOUBLE_EQ(ifd.FindSRational(705, false, 0), -0.7);
    EXPECT_DOUBLE_EQ(ifd.FindSRational(705, false, 1), -2.5);
    EXPECT_DOUBLE_EQ(ifd.FindFloat(706, false, 1), -0.125);
    EXPECT_DOUBLE_EQ(ifd.FindDouble(707, false, 1), -1e300);
    // Type 13 of a tag that leads nowhere is a LONG.
    EXPECT_EQ(ifd.FindTag(514, false)->GetType(), 4);
    EXPECT_EQ(ifd.FindLong(514, false, 0), 77u);
}

// The suffixes are the byte order marks of a TIFF header, MM for big-endian and II for
// little-endian.
INSTANTIATE_TEST_SUITE_P(ByteOrders, EveryTypeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

TEST(XpTiffTagModel, BigEndianRationalComponentsAreSwappedSeparately) {
    // Written out byte by byte so that the result does not depend on the builder. The IFD starts
    // at 8: 2 bytes of count, a 12-byte entry and 4 bytes for the next IFD bring the rational to 8
    // + 18 = 26.
    const uint8_t block[] = {'M',  'M',  0, 42, 0, 0, 0, 8,               // header
                             0,    1,                                     // one entry
                             0x01, 0x1A, 0, 5,  0, 0, 0, 1, 0, 0, 0, 26,  // XResolution at 26
                             0,    0,    0, 0,                            // next IFD
                             0,    0,    0, 1,  0, 0, 0, 2};              // 1/2
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block, sizeof block, 0));
    const auto* r = static_cast<const XpTiffTagData<XpTiffTagTypeRational>*>(
        manager.GetIfd(0)->FindTag(282, false));
    ASSERT_NE(r, nullptr);
    // A swap of all 8 bytes as one unit would exchange the two halves and yield 2/1 instead of
    // 1/2.
    EXPECT_EQ(r->GetValues()[0].numerator, 1u);
    EXPECT_EQ(r->GetValues()[0].denominator, 2u);
}

TEST(XpTiffTagModel, LookupsRequireTheirOwnTypeAndAnIndexBelowTheCount) {
    XpTiffTagIFD ifd;
    auto shorts = XpTiffTagData<XpTiffTagTypeShort>::Create(274, 3);
    shorts->GetValues()[0] = 10;
    shorts->GetValues()[2] = 30;
    // Ownership moves into the IFD and the local pointer is null from here on.
    ifd.SetTag(std::move(shorts));
    ASSERT_EQ(ifd.SetSRational(37380, -7, 10), kXpOk);
    ASSERT_EQ(ifd.SetRational(33434, 1, 0), kXpOk);
    ASSERT_EQ(ifd.SetSRational(37381, 0, 0), kXpOk);

    EXPECT_EQ(ifd.FindShort(274, false, 2), 30);
    // Look-ups report failure as 0 or an empty text, which cannot be told from a stored 0. A
    // caller who needs the difference has to ask for the tag itself.
    EXPECT_EQ(ifd.FindShort(274, false, 3), 0);  // index at the count
    EXPECT_EQ(ifd.FindLong(274, false, 0), 0u);  // a SHORT is not a LONG
    // Signed and unsigned rationals are separate types too, even though both are pairs of 32-bit
    // numbers.
    EXPECT_EQ(ifd.FindRational(37380, false, 0), 0.0);
    EXPECT_DOUBLE_EQ(ifd.FindSRational(37380, false, 0), -0.7);
    // A zero denominator is no failure: 1/0 gives infinity and 0/0 gives NaN, so callers must be
    // ready for values that are not finite.
    EXPECT_TRUE(std::isinf(ifd.FindRational(33434, false, 0)));
    EXPECT_TRUE(std::isnan(ifd.FindSRational(37381, false, 0)));
    EXPECT_EQ(ifd.FindAscii(274, false), XpStringT());
    EXPECT_EQ(ifd.FindByte(9999, true, 0), 0);
}

// Each IFD stores its own number under the shared tag 40000, 3 in IFD0, 1 in EXIF and 2 in GPS, so
// the value found tells which one answered.
TEST(XpTiffTagModel, RecursiveSearchIsDepthFirstAndSkipsTheMakerNote) {
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    const int gps = b.AddIfd();
    const int maker = b.AddIfd();
    const int makerSub = b.AddIfd();
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddPointer(ifd0, kXpTiffTagGpsIfd, gps);
    b.AddValues<uint16_t>(ifd0, 40000, 3, {3});
    b.AddValues<uint16_t>(exif, 40000, 3, {1});
    b.AddMakerNote(exif, maker);
    b.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
    b.AddValues<uint16_t>(gps, 40000, 3, {2});
    b.AddValues<uint16_t>(gps, 41000, 3, {2});
    b.AddValues<uint16_t>(maker, 42000, 3, {4});
    b.AddPointer(maker, kXpTiffTagMakerNoteSubIfd, makerSub);
    b.AddValues<uint16_t>(makerSub, 43000, 3, {5});
    const std::vector<uint8_t> block = b.Build();

    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), 0));
    const XpTiffTagIFD& top = *manager.GetIfd(0);
    // The result is 1 although IFD0 has a value of its own; code that wants the top-level value
    // must pass false.
    EXPECT_EQ(top.FindShort(40000, true, 0), 1);   // the EXIF IFD comes first
    EXPECT_EQ(top.FindShort(40000, false, 0), 3);  // IFD0 alone
    EXPECT_EQ(top.FindShort(41000, true, 0), 2);
    EXPECT_FALSE(top.HasTag(41000, false));
    // Present in the tree, but only behind the maker note.
    ASSERT_NE(manager.GetMakerNoteIfd(), nullptr);
    EXPECT_EQ(manager.GetMakerNoteIfd()->FindShort(42000, false, 0), 4);
    ASSERT_NE(manager.GetMakerNoteSubIfd(), nullptr);
    EXPECT_FALSE(top.HasTag(42000, true));
    // The search does not go down from the maker note into its sub-IFD either; the manager's own
    // getter is the way to reach it.
    EXPECT_FALSE(manager.GetMakerNoteIfd()->HasTag(43000, true));
    EXPECT_EQ(manager.FindTag(42000, true), nullptr);
}

TEST(XpTiffTagModel, SettersReplaceInPlaceAndSizeTheirValues) {
    XpTiffTagIFD ifd;
    ASSERT_EQ(ifd.SetShort(274, 1), kXpOk);
    ASSERT_EQ(ifd.SetAscii(271, "abc", -1), kXpOk);
    ASSERT_EQ(ifd.SetLong(513, 5), kXpOk);
    // Setting a tag again keeps its position and the entry count, so 274 stays at index 0 with the
    // new value.
    ASSERT_EQ(ifd.SetShort(274, 8), kXpOk);
    ASSERT_EQ(ifd.GetEntryCount(), 3);
    EXPECT_EQ(ifd.GetEntry(0)->GetTag(), 274);
    EXPECT_EQ(ifd.FindShort(274, false, 0), 8);
    // A length of -1 means that the text is measured, and the count includes the terminator: 3 + 1
    // = 4.
    EXPECT_EQ(ifd.FindTag(271, false)->GetCount(), 4u);

    // The given length 6 covers bytes after the first NUL, but c and d are not taken over. The
    // comparison spans 7 bytes, so a terminator must follow the 6 as well.
    ASSERT_EQ(ifd.SetAscii(305, "ab\0cd", 6), kXpOk);
    const auto* text = static_cast<const char*>(ifd.FindTag(305, false)->GetData());
    EXPECT_EQ(std::memcmp(text, "ab\0\0\0\0", 7), 0);  // copied to its NUL, zero-filled

    const uint8_t bytes[] = {1, 0, 2};
    // Unlike text, undefined data is copied in full: the 0 in the middle does not end it.
    ASSERT_EQ(ifd.SetUndefined(37510, bytes, 3), kXpOk);
    EXPECT_EQ(ifd.FindUndefined(37510, false, 2), 2);

    EXPECT_EQ(ifd.SetTag(nullptr), -1);
    // An index outside the list is ignored and all five entries stay. Removing index 0 moves the
    // others down by one, so 271 becomes the first.
    ifd.RemoveEntry(99);
    EXPECT_EQ(ifd.GetEntryCount(), 5);
    ifd.RemoveEntry(0);
    EXPECT_EQ(ifd.GetEntry(0)->GetTag(), 271);

    ifd.SortEntries();
    EXPECT_EQ(ifd.GetEntry(0)->GetTag(), 271);
    // After sorting by tag the order is 271, 305, 513, 37510.
    EXPECT_EQ(ifd.GetEntry(3)->GetTag(), 37510);
}

// The copy must have its own sub-IFDs, because each IFD owns its entries and a shared one would
// let a change in one tree reach the other.
TEST(XpTiffTagModel, CloneIsDeep) {
    XpTiffTagIFD ifd;
    auto list = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagExifIfd);
    auto exif = std::make_unique<XpTiffTagIFD>();
    ASSERT_EQ(exif->SetShort(40961, 1), kXpOk);
    list->AddIfd(std::move(exif));
    ifd.SetTag(std::move(list));
    ifd.SetMakerNote(true);
    ifd.SetMakerNoteVersion(3);

    std::unique_ptr<XpTiffTagIFD> copy = ifd.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsMakerNote());
    EXPECT_EQ(copy->GetMakerNoteVersion(), 3);
    auto* copiedList = static_cast<XpTiffTagDataIFD*>(copy->FindTag(kXpTiffTagExifIfd, false));
    ASSERT_EQ(copiedList->GetIfdCount(), 1);
    // Changes the copy alone. The value lies in the EXIF IFD, so both checks below search
    // recursively, and the original must still give 1.
    ASSERT_EQ(copiedList->GetIfd(0)->SetShort(40961, 0xFFFF), kXpOk);
    EXPECT_EQ(ifd.FindShort(40961, true, 0), 1);
    EXPECT_EQ(copy->FindShort(40961, true, 0), 0xFFFF);
}

TEST(XpTiffTagModel, SingleValueTexts) {
    XpTiffTagIFD ifd;
    // A LONG is printed as a signed number, so the largest value comes out as -1.
    ASSERT_EQ(ifd.SetLong(1, 0xFFFFFFFF), kXpOk);
    ASSERT_EQ(ifd.SetRational(2, 1, 125), kXpOk);
    ASSERT_EQ(ifd.SetSRational(3, -7, 10), kXpOk);
    ASSERT_EQ(ifd.SetFloat(4, 2.5f), kXpOk);
    ASSERT_EQ(ifd.SetDouble(5, -0.1), kXpOk);
    ASSERT_EQ(ifd.SetByte(6, 200), kXpOk);
    // A byte that is not ASCII appears in the text as 0xDC00 plus its value, here 0xDCE9, so it
    // can still be recognised afterwards.
    ASSERT_EQ(ifd.SetAscii(7, "caf\xE9", -1), kXpOk);  // a Latin-1 byte
    // The text of undefined data ends at the first NUL, so the z does not appear.
    const uint8_t undefined[] = {'0', '2', '2', '1', 0, 'z'};
    ASSERT_EQ(ifd.SetUndefined(8, undefined, sizeof undefined), kXpOk);
    const std::string longText(300, 'a');
    ASSERT_EQ(ifd.SetAscii(9, longText.c_str(), -1), kXpOk);

    // The last case asks for index 1 of a tag with a single value and gets an empty text.
    struct Case {
        uint16_t tag;
        uint32_t index;
        const char16_t* text;
    } cases[] = {
        {1, 0, u"-1"},        {2, 0, u"1/125"},     {3, 0, u"-7/10"},
        {4, 0, u"2.500000"},  {5, 0, u"-0.100000"}, {6, 0, u"200"},
        {7, 0, u"caf\xDCE9"}, {8, 0, u"0221"},      {2, 1, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ifd.FindTag(c.tag, false)->FormatValue(c.index), XpStringT(c.text)) << c.tag;
    }
    // The text of a value is cut to 255 characters, although the tag itself holds all 300.
    EXPECT_EQ(ifd.FindTag(9, false)->FormatValue(0).GetLength(), 255);
}

TEST(XpTiffTagModel, WriteSizeCountsEntriesValuesAndSubIfds) {
    XpTiffTagIFD empty;
    // An empty IFD still takes 2 bytes for its entry count and 4 for the offset of the next one.
    // Being a maker note adds 12.
    EXPECT_EQ(empty.GetWriteSize(false), 6);
    XpTiffTagIFD makerNote;
    makerNote.SetMakerNote(true);
    EXPECT_EQ(makerNote.GetWriteSize(false), 18);

    XpTiffTagIFD ifd;
    ASSERT_EQ(ifd.SetAscii(271, "abcd", -1), kXpOk);  // 5 bytes, out of line and padded
    // Values of up to 4 bytes fit in the 12-byte entry. These 5 do not, so they go outside it,
    // rounded up to an even 6.
    EXPECT_EQ(ifd.GetWriteSize(false), 6 + 12 + 6);
    ASSERT_EQ(ifd.SetShort(274, 1), kXpOk);  // inline
    EXPECT_EQ(ifd.GetWriteSize(false), 6 + 24 + 6);

    auto list = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagSubIfds);
    list->AddIfd(std::make_unique<XpTiffTagIFD>());
    list->AddIfd(std::make_unique<XpTiffTagIFD>());
    ifd.SetTag(std::move(list));
    // Two offsets out of line, and the two empty IFDs.
    EXPECT_EQ(ifd.GetWriteSize(false), 6 + 36 + 6 + 8);
    // The flag adds the sub-IFDs themselves, 2 * 6 bytes for two empty ones. Without it the size
    // covers their offsets, 2 * 4 = 8, but not their contents.
    EXPECT_EQ(ifd.GetWriteSize(true), 6 + 36 + 6 + 8 + 12);
}

TEST(XpTiffTagModel, FactoryRefusesValuesThatEndOutsideTheBlock) {
    // One entry: UNDEFINED count 8 at offset 20 in a 26-byte block (6 bytes missing).
    std::vector<uint8_t> block = {'I', 'I', 42, 0, 8, 0,  0, 0, 1, 0, 0x86, 0x92, 7,
                                  0,   8,   0,  0, 0, 20, 0, 0, 0, 0, 0,    0,    0};
    // The value field of the entry is at 18, after 8 bytes of header, 2 of count and 8 of tag,
    // type and count; this is the position passed below.
    XpTiffMemorySource source(block.data(), block.size());
    // 20 + 8 = 28 lies past the end at 26, while 20 + 6 = 26 just fits. With a count of 4 the
    // bytes sit in the field itself, so the 20 is data and not an offset.
    EXPECT_EQ(XpTiffTagDataFactory(37510, 7, 8, 0, source, 18, false), nullptr);
    EXPECT_NE(XpTiffTagDataFactory(37510, 7, 6, 0, source, 18, false), nullptr);  // ends at 26
    EXPECT_NE(XpTiffTagDataFactory(37510, 7, 4, 0, source, 18, false), nullptr);  // inline
    // Types 0 and 14 lie just outside the known range of 1 to 13.
    EXPECT_EQ(XpTiffTagDataFactory(37510, 0, 1, 0, source, 18, false), nullptr);
    EXPECT_EQ(XpTiffTagDataFactory(37510, 14, 1, 0, source, 18, false), nullptr);
    // A count near 2^32 is refused before anything is allocated.
    EXPECT_EQ(XpTiffTagDataFactory(37510, 12, 0xFFFFFFFF, 0, source, 18, false), nullptr);
    // A LONG of an IFD pointer tag becomes an IFD list; of any other tag it stays LONG.
    EXPECT_EQ(XpTiffTagDataFactory(34665, 4, 1, 0, source, 18, false)->GetType(),
              kXpTiffTypeIfdList);
    // The tag decides, not the type alone. For an IFD pointer tag both LONG and type 13 lead to a
    // list, as the next check shows with type 13.
    EXPECT_EQ(XpTiffTagDataFactory(513, 4, 1, 0, source, 18, false)->GetType(), 4);
    EXPECT_EQ(XpTiffTagDataFactory(34853, 13, 1, 0, source, 18, false)->GetType(),
              kXpTiffTypeIfdList);
}

}  // namespace
