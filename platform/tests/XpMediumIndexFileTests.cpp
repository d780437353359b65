// The model-configuration and volume-identity index files of camera media, from bytes written
// by the test.
#include "platform/XpMediumIndexFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

std::string Record(uint8_t major, uint8_t minor, uint8_t absence, uint8_t a, uint8_t b, uint8_t c,
                   uint8_t d) {
    std::string bytes(32, '\0');
    bytes[0] = 'S';
    bytes[1] = 'M';
    bytes[2] = static_cast<char>(major);
    bytes[3] = static_cast<char>(minor);
    bytes[4] = 0x34;  // 0x1234, little-endian
    bytes[5] = 0x12;
    bytes.replace(8, 4, "WXYZ");
    bytes[12] = static_cast<char>(absence);
    bytes[16] = static_cast<char>(a);
    bytes[17] = static_cast<char>(b);
    bytes[18] = static_cast<char>(c);
    bytes[19] = static_cast<char>(d);
    return bytes;
}

class XpMediumIndexFileTest : public ::testing::Test {
  protected:
    XpStringT Write(const std::string& bytes) {
        folder_.WriteFile("MODELCFG.IND", bytes);
        return folder_.Wide("MODELCFG.IND");
    }
    OrvTempFolder folder_;
};

TEST_F(XpMediumIndexFileTest, VersionsAndSections) {
    // Version 1.0 has no sections whatever the absence bits say.
    Xp_MODELCFG_IND_File v10(Write(Record(1, 0, 0x00, 0x80, 0, 0, 0)));
    EXPECT_TRUE(v10.IsValid());
    EXPECT_EQ(v10.GetWordAt4(), 0x1234);
    EXPECT_FALSE(v10.HasSectionA());
    EXPECT_EQ(v10.GetSectionABit7(), 2);
    EXPECT_FALSE(v10.IsVersionNotBelow(1, 1));
    EXPECT_FALSE(v10.IsSectionCBit7Clear());

    Xp_MODELCFG_IND_File v11(Write(Record(1, 1, 0x00, 0x80, 0x80, 0x40, 0x20)));
    EXPECT_TRUE(v11.HasSectionA() && v11.HasSectionB() && v11.HasSectionC() && v11.HasSectionD());
    EXPECT_EQ(v11.GetSectionABit7(), 1);
    EXPECT_FALSE(v11.IsSectionBBit7Clear());
    EXPECT_TRUE(v11.IsSectionCBit7Clear());
    EXPECT_FALSE(v11.IsSectionCBit6Clear());
    EXPECT_TRUE(v11.IsSectionCBit5Clear());
    EXPECT_TRUE(v11.IsSectionDBit7Clear());
    EXPECT_TRUE(v11.IsSectionDBit6Clear());
    EXPECT_FALSE(v11.IsSectionDBit5Clear());

    // Absence bits remove one section each.
    const struct {
        uint8_t absence;
        bool a, b, c, d;
    } absences[] = {{0x80, false, true, true, true},
                    {0x40, true, false, true, true},
                    {0x20, true, true, false, true},
                    {0x10, true, true, true, false},
                    {0xF0, false, false, false, false}};
    for (const auto& x : absences) {
        Xp_MODELCFG_IND_File file(Write(Record(1, 1, x.absence, 0, 0, 0, 0)));
        EXPECT_EQ(file.HasSectionA(), x.a) << int(x.absence);
        EXPECT_EQ(file.HasSectionB(), x.b) << int(x.absence);
        EXPECT_EQ(file.HasSectionC(), x.c) << int(x.absence);
        EXPECT_EQ(file.HasSectionD(), x.d) << int(x.absence);
        EXPECT_EQ(file.IsSectionBBit7Clear(), x.b) << int(x.absence);
    }

    Xp_MODELCFG_IND_File v20(Write(Record(2, 0, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(v20.IsVersionNotBelow(1, 9));
    EXPECT_TRUE(v20.IsVersionNotBelow(2, 0));
    EXPECT_FALSE(v20.IsVersionNotBelow(2, 1));
    EXPECT_FALSE(v20.IsVersionNotBelow(3, 0));
}

TEST_F(XpMediumIndexFileTest, ShortMissingAndForeignFiles) {
    Xp_MODELCFG_IND_File shortFile(Write(Record(1, 1, 0, 0, 0, 0, 0).substr(0, 31)));
    EXPECT_FALSE(shortFile.IsValid());
    EXPECT_EQ(shortFile.GetLoadResult(), kXpErrFileEof);
    EXPECT_EQ(shortFile.GetWordAt4(), 0);

    std::string foreign = Record(1, 1, 0, 0, 0, 0, 0);
    foreign[0] = 'X';
    Xp_MODELCFG_IND_File other(Write(foreign));
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.GetLoadResult(), kXpOk);
    uint8_t bytes[4] = {};
    EXPECT_EQ(other.CopyBytesAt8(bytes), kXpOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "WXYZ");
    EXPECT_EQ(other.CopyBytesAt8(nullptr), kXpErrFileInvalidArg);
    EXPECT_FALSE(other.IsOpen());

    Xp_MODELCFG_IND_File missing(folder_.Wide("none/MODELCFG.IND"));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetLoadResult(), kXpErrFileNotFound);
    EXPECT_EQ(missing.CopyBytesAt8(bytes), kXpErrFileNotFound);

    // Setting another path loads that file.
    EXPECT_EQ(missing.SetPathClosing(Write(Record(1, 0, 0, 0, 0, 0, 0))), kXpOk);
    EXPECT_TRUE(missing.IsValid());
}

TEST_F(XpMediumIndexFileTest, VolumeIdentityText) {
    folder_.WriteFile("VOLUMEID.IND", std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x00tail", 13));
    Xp_VOLUMEID_IND_File id(folder_.Wide("VOLUMEID.IND"));
    EXPECT_TRUE(id.IsValid());
    EXPECT_EQ(id.GetIdText(), u"0123456789abcdef00");

    folder_.WriteFile("SHORT.IND", std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8));
    Xp_VOLUMEID_IND_File shortId(folder_.Wide("SHORT.IND"));
    EXPECT_FALSE(shortId.IsValid());
    EXPECT_EQ(shortId.GetLoadResult(), kXpErrFileEof);
    EXPECT_EQ(shortId.GetIdText(), u"");
}

TEST(XpMediumIndexFilePathTest, FilesLiveInTheVolumeRoot) {
    XpFakeMachine machine;
    const std::string card =
        machine.AddMount({machine.Path("card"), "8:17", "/dev/fake-sdb1", "vfat"});
    EXPECT_EQ(Xp_MODELCFG_IND_File::GetPathOnVolume(XpFromUtf8(card + "/DCIM/100KIVO/a.jpg")),
              XpFromUtf8(card + "/MODELCFG.IND"));
    EXPECT_EQ(Xp_VOLUMEID_IND_File::GetPathOnVolume(XpFile(XpFromUtf8(card + "/DCIM"))),
              XpFromUtf8(card + "/VOLUMEID.IND"));
    EXPECT_EQ(Xp_VOLUMEID_IND_File::GetPathOnVolume(XpStringT(u"relative")), u"");
}

}  // namespace
