/*
 * Tests the ICC profile reader on profiles built byte by byte and on real ones. Small builders
 * write tag bodies, MakeProfile joins them behind a header and tag table, and ReadProfile feeds
 * the result to the reader through a memory stream. The first tests cover header fields, the
 * choice of description and damaged sizes; the next ones read single tag types and convert
 * signatures and fixed-point numbers. The last two compare descriptions with LittleCMS profiles
 * and with the output of exiftool, so they need that program, the installed stock profiles and the
 * system's colour profiles.
 */
#include "imaging/XpIccProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/XpIccProfileMaker.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Big-endian byte building for hand-made profiles and tags.
struct Bytes {
    std::vector<uint8_t> b;
    // Shifts by 24, 16, 8 and 0 put the high byte first: 0x01020304 becomes 01 02 03 04. Returning
    // the object lets the fields of a tag be chained in file order.
    Bytes& U32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    Bytes& U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The text must have exactly four characters, since StringToSignature gives 0xFFFFFFFF for
    // other lengths. A locale such as "enUS" fits too, as two letters of language and two of
    // country.
    Bytes& Sig(const char* s) { return U32(icc_tools::StringToSignature(s)); }
    // Writes exactly count bytes, cutting a longer text and filling a shorter one with zeros. A
    // count of one more than the length therefore adds the closing zero.
    Bytes& Text(const std::string& s, size_t count) {
        for (size_t i = 0; i < count; ++i)
            b.push_back(i < s.size() ? s[i] : 0);
        return *this;
    }
    Bytes& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// A "desc" tag body of the ICC version 2 form: ASCII count with its zero, then the
// text, then the empty Unicode and ScriptCode parts.
Bytes DescBody(const std::string& text) {
    // For "x" the count is 2 and the body is 8 + 4 + 2 + 78 = 92 bytes. The 78 bytes at the end
    // are there even though the Unicode and ScriptCode texts are empty, because the ScriptCode
    // part has a fixed length.
    Bytes d;
    d.Sig("desc").U32(0).U32(static_cast<uint32_t>(text.size() + 1)).Text(text, text.size() + 1);
    d.U32(0).U32(0).U16(0).Zeros(1 + 67);
    return d;
}

// The signature goes into the tag table, while the body starts with a type signature of its own.
// The two may differ, and some tests rely on that.
struct Tag {
    std::string signature;
    Bytes body;
};

// A profile: a header with distinct values in every field, the tag table, the bodies.
std::vector<uint8_t> MakeProfile(const std::vector<Tag>& tags) {
    // The fields add up to the 128 bytes that an ICC header takes; the table offsets below count
    // on it. The leading zero holds the place of the profile size, which is known only at the end.
    Bytes header;
    header.U32(0).Sig("lcms").U32(0x02100000).Sig("mntr").Sig("RGB ").Sig("XYZ ");
    // The creation date: year, month, day, hour, minute and second, 16 bits each.
    header.U16(2024).U16(2).U16(29).U16(13).U16(14).U16(15);
    header.Sig("acsp").Sig("APPL").U32(3).Sig("KIVO").U32(0x12345678).Zeros(8).U32(1);
    header.U32(0x0000F6D6).U32(0x00010000).U32(0x0000D32D).Sig("orva");
    for (int i = 0; i < 16; ++i)
        header.b.push_back(static_cast<uint8_t>(i + 1));
    header.Zeros(28);
    Bytes table;
    table.U32(static_cast<uint32_t>(tags.size()));
    // Offsets count from the start of the profile: 128 bytes of header, 4 of tag count and 12 per
    // table entry. With two tags the first body starts at 128 + 4 + 24 = 156.
    uint32_t offset = static_cast<uint32_t>(128 + 4 + 12 * tags.size());
    Bytes bodies;
    for (const Tag& t : tags) {
        table.Sig(t.signature.c_str()).U32(offset).U32(static_cast<uint32_t>(t.body.b.size()));
        bodies.b.insert(bodies.b.end(), t.body.b.begin(), t.body.b.end());
        // Bodies follow each other without padding, so the next offset is just the sum of the
        // sizes before it.
        offset += static_cast<uint32_t>(t.body.b.size());
    }
    std::vector<uint8_t> all = header.b;
    all.insert(all.end(), table.b.begin(), table.b.end());
    all.insert(all.end(), bodies.b.begin(), bodies.b.end());
    // The size covers header, table and bodies, so it is written over the first four bytes last,
    // high byte first.
    const uint32_t size = static_cast<uint32_t>(all.size());
    for (int i = 0; i < 4; ++i)
        all[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return all;
}

XpResult ReadProfile(std::vector<uint8_t> bytes, icc_profile& profile) {
    // The stream only borrows the buffer. The parameter is this function's own copy and outlives
    // the stream, and the caller's bytes stay as they were.
    XpMemoryFile stream(bytes.data(), static_cast<int64_t>(bytes.size()),
                        XpBufferOwnership::kBorrowed);
    return profile.Read(stream);
}

std::string Description(const icc_profile& profile) {
    return XpToUtf8(profile.GetDescriptionText());
}

// A version 4 "mluc" body with one record per (language and country, text), the texts in
// big-endian UTF-16 behind the records.
Bytes MlucBody(const std::vector<std::pair<std::string, std::u16string>>& records) {
    Bytes m;
    // The fixed part is 16 bytes: type, a zero word, the record count and the record size of 12.
    m.Sig("mluc").U32(0).U32(static_cast<uint32_t>(records.size())).U32(12);
    uint32_t offset = static_cast<uint32_t>(16 + 12 * records.size());
    for (const auto& [locale, text] : records) {
        // Lengths are in bytes, two per UTF-16 unit, and offsets count from the start of this
        // body. For "rouge" and "rot" the texts start at 16 + 24 = 40 and at 40 + 10 = 50.
        m.Sig(locale.c_str()).U32(static_cast<uint32_t>(text.size() * 2)).U32(offset);
        offset += static_cast<uint32_t>(text.size() * 2);
    }
    for (const auto& record : records) {
        for (const char16_t unit : record.second) {
            m.U16(static_cast<uint16_t>(unit));
        }
    }
    return m;
}

TEST(IccProfile, ReadsTheHeaderFieldsAndTheDescription) {
    icc_profile profile;
    // The "cprt" tag comes first and its body is also of type "desc", so the reader has to pick
    // the description by the signature in the table, not by position or body type.
    ASSERT_EQ(ReadProfile(MakeProfile({{"cprt", DescBody("ignored")},
                                       {"desc", DescBody(kXpIccAdobeRgbDescription)}}),
                          profile),
              kXpOk);
    EXPECT_EQ(Description(profile), kXpIccAdobeRgbDescription);
    EXPECT_EQ(profile.GetTagCount(), 1);  // only "desc" tags are kept
    // The four bytes are the letters d, e, s and c.
    EXPECT_EQ(profile.GetTagSignatures(), std::vector<uint32_t>{0x64657363u});
    EXPECT_EQ(profile.FindTag("desc").GetTypeSignature(), "desc");
    const icc_profile_header h = profile.GetHeader();
    EXPECT_EQ(icc_tools::SignatureToString(h.GetPreferredCmm()), "lcms");
    EXPECT_EQ(h.GetVersion(), 0x02100000u);
    EXPECT_EQ(icc_tools::SignatureToString(h.GetDeviceClass()), "mntr");
    EXPECT_EQ(icc_tools::SignatureToString(h.GetColorSpace()), "RGB ");
    EXPECT_EQ(icc_tools::SignatureToString(h.GetConnectionSpace()), "XYZ ");
    EXPECT_EQ(h.GetCreationDate().GetYear(), 2024);
    EXPECT_EQ(h.GetCreationDate().GetSeconds(), 15);
    EXPECT_EQ(h.GetMagic(), icc_profile_header::kMagic);
    EXPECT_EQ(icc_tools::SignatureToString(h.GetPlatform()), "APPL");
    EXPECT_EQ(h.GetFlags(), 3u);
    EXPECT_EQ(icc_tools::SignatureToString(h.GetManufacturer()), "KIVO");
    EXPECT_EQ(h.GetModel(), 0x12345678u);
    EXPECT_EQ(h.GetRenderingIntent(), 1u);
    // 0xF6D6 is 63190, and 63190 / 65536 = 0.9642.
    EXPECT_NEAR(h.GetIlluminant().GetX().ToDouble(), 0.9642, 1e-4);
    EXPECT_EQ(h.GetIlluminant().GetY().GetRaw(), 0x10000);
    EXPECT_EQ(icc_tools::SignatureToString(h.GetCreator()), "orva");
    EXPECT_EQ(h.GetProfileId()[15], 16);
}

TEST(IccProfile, DescriptionTagCases) {
    Bytes text;
    // A well-formed body of type "text", used in the last case under the signature "desc" to give
    // the tag the wrong type.
    text.Sig("text").U32(0).Text("plain", 6);
    // The tag count is the number of tags kept after the read, also when the read fails. A missing
    // description is no error: the result is kXpOk with an empty text.
    struct Case {
        const char* what;
        std::vector<Tag> tags;
        XpResult result;
        std::string description;
        int tagCount;
    } cases[] = {
        {"two desc tags keep both, the first is found",
         {{"desc", DescBody("first")}, {"desc", DescBody("second")}},
         kXpOk,
         "first",
         2},
        {"no desc gives an empty text", {{"cprt", DescBody("x")}}, kXpOk, "", 0},
        {"no tags at all", {}, kXpOk, "", 0},
        {"a version 4 desc keeps its American English record",
         {{"desc", MlucBody({{"deDE", u"Farbe"}, {"enGB", u"colour"}, {"enUS", u"color"}})}},
         kXpOk,
         "color",
         1},
        {"else any English record",
         {{"desc", MlucBody({{"deDE", u"Farbe"}, {"enGB", u"colour"}})}},
         kXpOk,
         "colour",
         1},
        {"else the first record, any text",
         {{"desc", MlucBody({{"ukUA", u"\u041a\u043e\u043b\u0456\u0440"}, {"deDE", u"Farbe"}})}},
         kXpOk,
         "\xD0\x9A\xD0\xBE\xD0\xBB\xD1\x96\xD1\x80",
         1},
        {"a desc of another type fails the read and keeps the tags before it",
         {{"desc", DescBody("a")}, {"desc", text}},
         kXpErrIccTagType,
         "a",
         1},
    };
    // In the localised cases the wanted English record never comes first, so taking the first
    // record whatever its language would fail them. Only the case without English expects the
    // first one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        icc_profile profile;
        EXPECT_EQ(ReadProfile(MakeProfile(c.tags), profile), c.result);
        EXPECT_EQ(Description(profile), c.description);
        EXPECT_EQ(profile.GetTagCount(), c.tagCount);
        EXPECT_EQ(profile.HasTag("desc"), c.tagCount > 0);
    }
}

// Counts, offsets and sizes from the profile never reach past its data.
TEST(IccProfile, HostileProfilesFailWithoutReadingBeyondTheData) {
    // The body holds four text bytes, "abc" and its zero, whatever the count says. A count of 5 is
    // one too many; 0xFFFFFFF0 is so near the top that adding 16 to it in 32 bits wraps to 0.
    auto withDescCount = [](uint32_t count) {
        Bytes d;
        d.Sig("desc").U32(0).U32(count).Text("abc", 4);
        return MakeProfile({{"desc", d}});
    };
    std::vector<std::vector<uint8_t>> hostile = {withDescCount(0xFFFFFFF0u), withDescCount(5)};
    std::vector<uint8_t> farOffset = MakeProfile({{"desc", DescBody("x")}});
    // The table's first entry starts at 132 with its signature, so its offset field is bytes 136
    // to 139. Setting the first and last of them turns 144 into 0x7F0000F0, which is still
    // positive as a signed number.
    farOffset[128 + 4 + 4 + 3] = 0xF0;  // offset of the first tag far beyond the end
    farOffset[128 + 4 + 4] = 0x7F;
    hostile.push_back(farOffset);
    std::vector<uint8_t> manyTags = MakeProfile({});
    // A tag count of 0xFFFFFFFF, which is -1 as a signed number and overflows 32 bits when
    // multiplied by the entry size of 12.
    manyTags[128] = manyTags[129] = manyTags[130] = manyTags[131] = 0xFF;
    hostile.push_back(manyTags);
    std::vector<uint8_t> shortHeader = MakeProfile({});
    // Cuts the profile inside its 128-byte header.
    shortHeader.resize(100);
    hostile.push_back(shortHeader);
    // Localised descriptions whose record count, record size or text reach past the tag.
    Bytes manyRecords = MlucBody({{"enUS", u"x"}});
    // Byte 8 is the high byte of the record count, so 1 becomes 0x7F000001; twelve times that no
    // longer fits in 32 bits.
    manyRecords.b[8] = 0x7F;
    hostile.push_back(MakeProfile({{"desc", manyRecords}}));
    Bytes smallRecords = MlucBody({{"enUS", u"x"}});
    // Byte 15 is the low byte of the record size. Four bytes have room for the locale but not for
    // the length and offset.
    smallRecords.b[15] = 4;
    hostile.push_back(MakeProfile({{"desc", smallRecords}}));
    // The first record starts at byte 16 with its locale, then the length at 20 and the offset at
    // 24. Changing the high byte of either field sends the text far past the tag.
    Bytes farText = MlucBody({{"enUS", u"x"}});
    farText.b[24] = 0x7F;  // the text's offset
    hostile.push_back(MakeProfile({{"desc", farText}}));
    Bytes longText = MlucBody({{"enUS", u"x"}});
    longText.b[20] = 0x7F;  // the text's length
    hostile.push_back(MakeProfile({{"desc", longText}}));
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        icc_profile profile;
        // Any error will do, as the cases fail at different points; what counts is that no
        // description is left behind.
        EXPECT_NE(ReadProfile(hostile[i], profile), kXpOk);
        EXPECT_EQ(Description(profile), "");
    }
}

TEST(IccProfile, TagTypesReadTheirFieldsAndRefuseOtherTypes) {
    // Gives a type its whole body, signature included, together with the body's size. The same
    // object can be passed again, which shows what a failed read does to its old values.
    auto read = [](icc_type& type, Bytes bytes) {
        XpMemoryFile stream(bytes.b.data(), static_cast<int64_t>(bytes.b.size()),
                            XpBufferOwnership::kBorrowed);
        return type.Read(stream, static_cast<int>(bytes.b.size()));
    };
    curveType curve;
    ASSERT_EQ(read(curve, Bytes().Sig("curv").U32(0).U32(3).U16(1).U16(0x8000).U16(65535)), kXpOk);
    EXPECT_EQ(curve.GetEntries(), (std::vector<uint16_t>{1, 0x8000, 65535}));
    // Claims 1000 entries but carries one, so the data runs out.
    EXPECT_EQ(read(curve, Bytes().Sig("curv").U32(0).U32(1000).U16(1)), kXpErrFileEof);
    EXPECT_EQ(read(curve, Bytes().Sig("para").U32(0).U32(1).U16(7)), kXpErrIccTagType);
    // Still the three entries of the first read: neither the short body nor the wrong type
    // replaced them.
    EXPECT_EQ(curve.GetEntryCount(), 3);  // unchanged by the failures

    parametricCurveType para;
    // Before any read the object is a plain power curve with gamma 2.2.
    EXPECT_EQ(para.GetFunctionType(), 0);
    EXPECT_NEAR(para.GetParameters()[0].ToDouble(), 2.2, 1e-4);
    Bytes p;
    // Function type 3 takes five parameters in the ICC format. The loop writes 1.0 to 5.0, so the
    // last, at index 4, must be 5.0.
    p.Sig("para").U32(0).U16(3).U16(0);
    for (int i = 1; i <= 5; ++i)
        p.U32(static_cast<uint32_t>(i * 0x10000));
    ASSERT_EQ(read(para, p), kXpOk);
    EXPECT_EQ(para.GetFunctionType(), 3);
    EXPECT_EQ(para.GetParameters()[4].ToDouble(), 5.0);

    s15Fixed16ArrayType array;
    ASSERT_EQ(read(array, Bytes().Sig("sf32").U32(0).U32(0x10000).U32(0xFFFF0000u)), kXpOk);
    // The array has no count field. The count follows from the size: 16 bytes less 8 of type and
    // zero word leave two numbers of 4 bytes. 0xFFFF0000 is -65536 as a signed number, hence -1.0.
    ASSERT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.Get(1).ToDouble(), -1.0);

    XYZType xyz;
    ASSERT_EQ(read(xyz, Bytes().Sig("XYZ ").U32(0).U32(0xF6D6).U32(0x10000).U32(0xD32D)), kXpOk);
    ASSERT_EQ(xyz.GetCount(), 1);
    EXPECT_EQ(xyz.Get(0).GetY().ToDouble(), 1.0);

    textType text;
    ASSERT_EQ(read(text, Bytes().Sig("text").U32(0).Text("Public", 7)), kXpOk);
    // The seventh byte is the closing zero, which is not part of the text returned.
    EXPECT_EQ(text.GetText(), "Public");

    multiLocalizedUnicodeType mluc;
    // A body without records may end right after the count. The codes then read as "en" and "us",
    // in lower-case letters.
    ASSERT_EQ(read(mluc, Bytes().Sig("mluc").U32(0).U32(0)), kXpOk);
    EXPECT_EQ(mluc.GetRecordCount(), 0u);
    EXPECT_EQ(mluc.GetLanguageCode(), 0x656E);
    EXPECT_EQ(mluc.GetCountryCode(), 0x7573);
    ASSERT_EQ(read(mluc, MlucBody({{"frFR", u"rouge"}, {"deDE", u"rot"}})), kXpOk);
    // Both records are counted, but only one is kept as the text. Neither is English, so it is the
    // first: codes "fr" and "FR", text "rouge".
    EXPECT_EQ(mluc.GetRecordCount(), 2u);
    EXPECT_EQ(mluc.GetLanguageCode(), 0x6672);
    EXPECT_EQ(mluc.GetCountryCode(), 0x4652);
    EXPECT_EQ(mluc.GetText(), (std::vector<uint16_t>{'r', 'o', 'u', 'g', 'e'}));
    EXPECT_EQ(read(mluc, Bytes().Sig("desc").U32(0).U32(0)), kXpErrIccTagType);
}

TEST(IccProfile, SignaturesAndFixedPointNumbers) {
    EXPECT_EQ(icc_tools::StringToSignature("acsp"), 0x61637370u);
    // Too short and too long both give all ones rather than a cut or padded signature.
    EXPECT_EQ(icc_tools::StringToSignature("acs"), 0xFFFFFFFFu);
    EXPECT_EQ(icc_tools::StringToSignature("acspx"), 0xFFFFFFFFu);
    EXPECT_EQ(icc_tools::SignatureToString(0x58595A20u), "XYZ ");

    EXPECT_EQ(s15Fixed16Number(65536).ToDouble(), 1.0);
    EXPECT_EQ(s15Fixed16Number(-65536).ToDouble(), -1.0);
    const struct {
        double value;
        // 0.2 * 65536 = 13107.2, which becomes 13107. The negative value must mirror it, so
        // rounding downwards, which would give one less, fails here.
        int32_t raw;
    } cases[] = {{2.2, (2 << 16) | 13107},
                 {-2.2, -((2 << 16) | 13107)},
                 {0.5, 0x8000},
                 {-32768.0, INT32_MIN},
                 {32767.99998474121, INT32_MAX}};
    for (const auto& c : cases) {
        s15Fixed16Number n;
        n.FromDouble(c.value);
        EXPECT_EQ(n.GetRaw(), c.raw) << c.value;
    }
    s15Fixed16Number kept(77);
    // The largest value is 32768 - 1 / 65536, so 32768.0 is just one step too high. A number out
    // of range leaves the old one in place instead of being held to the limit.
    for (double outside : {40000.0, -32768.5, 32768.0}) {
        kept.FromDouble(outside);
        EXPECT_EQ(kept.GetRaw(), 77);
    }

    icc_tag wrong("toolong", textDescriptionType());
    // A tag given a signature of the wrong length stores 0, not the all-ones value that
    // StringToSignature returns.
    EXPECT_EQ(wrong.GetSignatureValue(), 0u);
    textDescriptionType d;
    d.SetText("x");
    icc_tag tag("desc", d);
    EXPECT_EQ(tag.GetSignature(), "desc");
    EXPECT_EQ(tag.GetTypeSignature(), "desc");
    EXPECT_EQ(tag.GetDescription().GetText(), "x");
    icc_profile_header header;
    const uint8_t id[16] = {9};
    // The length must be exactly 16, the size of the profile ID.
    EXPECT_FALSE(header.SetProfileId(id, 15));
    EXPECT_TRUE(header.SetProfileId(id, 16));
    EXPECT_EQ(header.GetProfileId()[0], 9);
}

// The profiles the build installs: LittleCMS accepts them, they are version 2 RGB
// display profiles with the expected primaries, and this reader and exiftool both
// read the description.
TEST(IccProfile, StockProfilesAreValidAndCarryTheirDescriptions) {
    const struct {
        XpIccStockProfile kind;
        const char* description;
        double redX, redY, redZ;  // D50-adapted red primary (published matrices)
    } cases[] = {{XpIccStockProfile::kSrgb, kXpIccSrgbDescription, 0.4361, 0.2225, 0.0139},
                 {XpIccStockProfile::kAdobeRgb, kXpIccAdobeRgbDescription, 0.6097, 0.3111, 0.0195}};
    // The directory with the installed profiles comes from the environment; without it the test
    // fails rather than being skipped.
    const char* programDir = std::getenv("ORV_PROGRAM_DIR");
    ASSERT_NE(programDir, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        std::vector<uint8_t> bytes = XpIccMakeStockProfile(c.kind);
        ASSERT_FALSE(bytes.empty());
        cmsHPROFILE h =
            cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(cmsGetProfileVersion(h), 2.1, 1e-6);
        EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
        EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
        // LittleCMS owns the value behind this pointer and frees it with the profile, so the
        // primaries are checked before cmsCloseProfile.
        const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
        ASSERT_NE(red, nullptr);
        EXPECT_NEAR(red->X, c.redX, 2e-3);
        EXPECT_NEAR(red->Y, c.redY, 2e-3);
        EXPECT_NEAR(red->Z, c.redZ, 2e-3);
        cmsCloseProfile(h);

        icc_profile profile;
        ASSERT_EQ(ReadProfile(bytes, profile), kXpOk);
        EXPECT_EQ(Description(profile), c.description);
        EXPECT_EQ(profile.GetHeader().GetSize(), bytes.size());

        // The installed file, read from disk by this reader, LittleCMS and exiftool.
        const std::string path = std::string(programDir) + "/" + XpIccStockProfileFileName(c.kind);
        cmsHPROFILE installed = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(installed, nullptr) << path;
        cmsCloseProfile(installed);
        XpFile file(XpFromUtf8(path));
        ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
        icc_profile fromFile;
        ASSERT_EQ(fromFile.Read(file), kXpOk);
        EXPECT_EQ(Description(fromFile), c.description);
        (void)file.Close();
        // Starts as a failure, so the check below passes only if the call stores 0.
        int status = -1;
        // The option -s3 prints the bare value without the tag name.
        const std::string output =
            OrvRunForOutput("exiftool -s3 -ProfileDescription " + OrvShellQuote(path), &status);
        ASSERT_EQ(status, 0);
        // Compares the first line with its newline. If there is none, find returns npos, npos + 1
        // wraps to 0, and the empty text fails the comparison.
        EXPECT_EQ(output.substr(0, output.find('\n') + 1), std::string(c.description) + "\n");
    }
}

// Version 4 profiles keep their description as "mluc": little CMS's own and the system's
// colour profiles read with the description exiftool gives.
TEST(IccProfile, VersionFourProfilesReadTheirDescription) {
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    ASSERT_NE(h, nullptr);
    // The version has to be set before saving, because LittleCMS chooses the form of the
    // description tag by it when it writes the profile.
    cmsSetProfileVersion(h, 4.3);
    OrvTempFolder folder;
    const std::string made = folder.Path("lcms-v4.icc");
    ASSERT_TRUE(cmsSaveProfileToFile(h, made.c_str()));
    cmsCloseProfile(h);
    for (const std::string& path : {made, std::string("/usr/share/color/icc/colord/sRGB.icc"),
                                    std::string("/usr/share/color/icc/colord/AdobeRGB1998.icc")}) {
        SCOPED_TRACE(path);
        const std::string bytes = OrvTempFolder::ReadPath(path);
        // An empty result ends the test, so the two system profiles have to be installed.
        ASSERT_FALSE(bytes.empty());
        icc_profile profile;
        ASSERT_EQ(ReadProfile(std::vector<uint8_t>(bytes.begin(), bytes.end()), profile), kXpOk);
        // The top byte of the version field is the major number: 0x04300000 >> 24 = 4.
        EXPECT_EQ(profile.GetHeader().GetVersion() >> 24, 4u);
        // The table still says "desc"; the type comes from the start of the tag's body, and this
        // makes sure the localised form is really the one being read.
        EXPECT_EQ(profile.FindTag("desc").GetTypeSignature(), "mluc");
        // exiftool lists every record; the first is the English one in these profiles.
        int status = -1;
        const std::string output =
            OrvRunForOutput("exiftool -a -s3 -ProfileDescription " + OrvShellQuote(path), &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Description(profile) + "\n", output.substr(0, output.find('\n') + 1));
    }
}

}  // namespace
