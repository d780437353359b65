// Camcorder metadata documents, written and read against Python's plistlib (an independent
// reader and writer of the same format), and the check code of files against its formula.
#include "imaging/SfModdXML.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/XpMemoryFile.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Error output is merged into the result, so a Python traceback shows up in the comparison that
// fails.
std::string Python(const std::string& program) {
    return OrvRunForOutput("python3 -c " + OrvShellQuote(program) + " 2>&1");
}

class SfModdXMLTest : public ::testing::Test {
  protected:
    OrvTempFolder folder_;
};

TEST_F(SfModdXMLTest, WrittenDocumentReadsInPlistlibAndBack) {
    SfModdXML document;
    ASSERT_EQ(document.CreateNew(), kXpOk);
    // The value has an exact binary form (0.75 is 3/4), so it can be compared for equality after
    // the trip through text.
    const XpDateTime taken(45000.75);
    ASSERT_EQ(document.SetDateTimeOriginal(taken, SfModdOverwrite::kKeep), kXpOk);
    ASSERT_EQ(document.SetCheckCode(XpStringT(u"0000ABCD"), SfModdOverwrite::kKeep), kXpOk);
    // With kKeep the second code is refused, and the output of plistlib below still shows
    // 0000ABCD.
    EXPECT_EQ(document.SetCheckCode(XpStringT(u"FFFFFFFF"), SfModdOverwrite::kKeep),
              kXpErrIniDuplicate);
    ASSERT_EQ(document.AddScene({1, 2, 0.5, 1.25, 0.75, 3}), kXpOk);
    // Two thirds has no exact binary form, which makes the written digits and the precision of the
    // reader visible.
    ASSERT_EQ(document.AddScene({4, 5, 2.0 / 3.0, 0, 10, 6}), kXpOk);
    // The size is above 4294967295, so it would be cut if any step kept it in 32 bits.
    ASSERT_EQ(document.AddDivision(XpStringT(u"M0001.MTS"), XpStringT(u"12345678"), 5000000000),
              kXpOk);
    ASSERT_EQ(document.AddDivision(XpStringT(u"M0002.MTS"), XpStringT(u"9ABCDEF0"), 42), kXpOk);
    // An entry without a path is refused and adds nothing: plistlib lists two files below, not
    // three.
    EXPECT_EQ(document.AddDivision(XpStringT(), XpStringT(u"0"), 1), 0x8507);
    ASSERT_EQ(document.SaveFile(folder_.Wide("clip.modd")), kXpOk);

    const std::string seen = Python(
        "import plistlib\n"
        "d = plistlib.load(open('" +
        folder_.Path("clip.modd") +
        "', 'rb'))\n"
        "m = d['MetaDataList'][0]\n"
        "print(d['XMLFileType'])\n"
        "print(repr(m['DateTimeOriginal']), m['CheckCode'], m['GroupType'])\n"
        "for s in m['VTList']: print(s)\n"
        "for f in m['GroupFileList']: print(f['FilePath'], f['CheckCode'], f['FileSize'])\n");
    // A scene is one string of six fields joined by colons, with 16 decimals for the reals.
    // GroupType reads "Division" although the test never sets it directly.
    EXPECT_EQ(seen,
              "ModdXML\n"
              "45000.75 0000ABCD Division\n"
              "1:2:0.5000000000000000:1.2500000000000000:0.7500000000000000:3\n"
              "4:5:0.6666666666666666:0.0000000000000000:10.0000000000000000:6\n"
              "M0001.MTS 12345678 5000000000\n"
              "M0002.MTS 9ABCDEF0 42\n");

    // A second object does the reading, so its values can come only from the saved file.
    SfModdXML loaded;
    ASSERT_EQ(loaded.Load(folder_.Wide("clip.modd")), kXpOk);
    XpDateTime date;
    ASSERT_EQ(loaded.GetDateTimeOriginal(&date), kXpOk);
    EXPECT_EQ(date.GetValue(), 45000.75);
    // A date that is there is kept unless it may be replaced.
    EXPECT_EQ(loaded.SetDateTimeOriginal(XpDateTime(1.0), SfModdOverwrite::kKeep),
              kXpErrIniDuplicate);
    ASSERT_EQ(loaded.GetDateTimeOriginal(&date), kXpOk);
    EXPECT_EQ(date.GetValue(), 45000.75);
    ASSERT_EQ(loaded.GetSceneCount(), 2);
    SfModdScene scene;
    ASSERT_EQ(loaded.GetScene(1, &scene), kXpOk);
    EXPECT_EQ(scene.integer1, 4);
    EXPECT_EQ(scene.integer2, 5);
    EXPECT_EQ(scene.real1, static_cast<double>(2.0f / 3.0f));  // read at float precision
    EXPECT_EQ(scene.real3, 10.0);
    EXPECT_EQ(scene.integer3, 6);
    EXPECT_EQ(loaded.GetScene(2, &scene), kXpErrIniNoElement);
    ASSERT_EQ(loaded.GetGroupFileCount(), 2);
    XpStringT path, code;
    int64_t size = 0;
    ASSERT_EQ(loaded.GetGroupFile(0, &path, &code, &size), kXpOk);
    EXPECT_EQ(path, XpStringT(u"M0001.MTS"));
    EXPECT_EQ(code, XpStringT(u"12345678"));
    EXPECT_EQ(size, 5000000000);
    EXPECT_EQ(loaded.GetGroupFile(2, &path, &code, &size), kXpErrIniNoElement);
    // Setting the value that is already there succeeds; only a different one counts as a
    // duplicate.
    EXPECT_EQ(loaded.SetGroupType(XpStringT(u"Division")), kXpOk);
    EXPECT_EQ(loaded.SetGroupType(XpStringT(u"Other")), kXpErrIniDuplicate);
}

TEST_F(SfModdXMLTest, DocumentMadeByPlistlibIsRead) {
    // The script writes one good document and two that must be refused: b.modd has another file
    // type, and c.modd has an empty list. It prints nothing when it succeeds, so the output must
    // be empty. The clip bytes end up in a.modd as the digits 01434c504900.
    const std::string out = Python(
        "import base64, plistlib, re\n"
        "base = '" +
        folder_.Path("") +
        "'\n"
        "m = {'Duration': 12.5, 'FileSize': 123456789012, 'IsEdited': True,\n"
        "     'GroupType': 7,\n"
        "     'AVCHDDivisionInfoList': [{'FileSize': 77, 'ClipInformationFile': "
        "b'\\x01CLPI\\x00'}]}\n"
        "second = {'GroupFileList': [{'FilePath': 'A.MTS', 'CheckCode': '00000001', 'FileSize': "
        "9}]}\n"
        "text = plistlib.dumps({'XMLFileType': 'ModdXML', 'MetaDataList': [m, second]})\n"
        "# The documents keep blocks of bytes as hexadecimal digits, not base64.\n"
        "text = re.sub(rb'<data>\\s*(.*?)\\s*</data>', lambda d: b'<data>' + "
        "base64.b64decode(d.group(1)).hex().encode() + b'</data>', text, flags=re.S)\n"
        "open(base + 'a.modd', 'wb').write(text)\n"
        "plistlib.dump({'XMLFileType': 'ContentInfoXML', 'MetaDataList': [m]}, open(base + "
        "'b.modd', 'wb'))\n"
        "plistlib.dump({'XMLFileType': 'ModdXML', 'MetaDataList': []}, open(base + 'c.modd', "
        "'wb'))\n");
    ASSERT_EQ(out, "");
    SfModdXML document;
    // The refused files are loaded first into the object that later reads a.modd, so a failed load
    // must leave it without a list but still usable.
    EXPECT_EQ(document.Load(folder_.Wide("b.modd")), kXpErrGeneral);
    EXPECT_EQ(document.Load(folder_.Wide("c.modd")), kXpErrGeneral);
    EXPECT_EQ(document.GetMetaDataList(), nullptr);
    EXPECT_EQ(document.Load(XpStringT()), kXpErrPathNotFound);
    ASSERT_EQ(document.Load(folder_.Wide("a.modd")), kXpOk);
    EXPECT_EQ(document.GetDuration(), 12.5);
    EXPECT_EQ(document.GetFileSize(), 123456789012);
    EXPECT_TRUE(document.IsEdited());
    XpDateTime date;
    EXPECT_EQ(document.GetDateTimeOriginal(&date), kXpErrIniNoElement);
    XpStringT code;
    EXPECT_EQ(document.GetCheckCode(&code), kXpErrIniNoElement);
    // GroupType is the number 7 in this document, so the call gives an error of its own kind
    // instead of the duplicate error.
    EXPECT_EQ(document.SetGroupType(XpStringT(u"Division")), 0x8500);  // not a string here
    // The group's files kept in the second element of the list.
    ASSERT_EQ(document.GetGroupFileCount(), 1);
    XpStringT path;
    int64_t size = 0;
    ASSERT_EQ(document.GetGroupFile(0, &path, &code, &size), kXpOk);
    EXPECT_EQ(path, XpStringT(u"A.MTS"));
    EXPECT_EQ(size, 9);
    ASSERT_EQ(document.GetDivisionCount(), 1);
    XpMemoryFile clip;
    ASSERT_EQ(document.GetDivisionInfo(0, &size, clip), kXpOk);
    EXPECT_EQ(size, 77);
    ASSERT_EQ(clip.GetSize(), 6);
    std::string bytes(6, '\0');
    int64_t read = 0;
    // Reading starts from the beginning, wherever GetDivisionInfo left the position.
    ASSERT_EQ(clip.Seek(0, kXpSeekBegin), kXpOk);
    ASSERT_EQ(clip.Read(bytes.data(), 6, &read), kXpOk);
    // The length is given because the data ends in a zero byte, which would otherwise end the
    // string early. The literal is split because "C" is a hexadecimal digit and would be taken
    // into the \x01 escape.
    EXPECT_EQ(bytes, std::string("\x01"
                                 "CLPI\0",
                                 6));
    // Without a scene list the count is 0, and an empty list is left in the document.
    EXPECT_EQ(document.GetSceneCount(), 0);
    ASSERT_NE(document.GetMetaDataList()->GetElement(XpStringT(u"VTList")), nullptr);
    EXPECT_EQ(document.RemoveVTList(), kXpOk);
    EXPECT_EQ(document.GetMetaDataList()->GetElement(XpStringT(u"VTList")), nullptr);
    // Removing a list that is already gone also succeeds.
    EXPECT_EQ(document.RemoveVTList(), kXpOk);
    // A document that never loaded answers failures, not empty successes.
    SfModdXML none;
    EXPECT_EQ(none.GetGroupFile(0, &path, &code, &size), kXpErrIniNoElement);
    // Even kReplace fails here, as there is no metadata element to put the date in. The scene
    // count below is -1, which differs from the 0 of a loaded document without scenes.
    EXPECT_EQ(none.SetDateTimeOriginal(date, SfModdOverwrite::kReplace), kXpErrGeneral);
    EXPECT_EQ(none.GetDuration(), -1.0);
    EXPECT_EQ(none.GetSceneCount(), -1);
}

// The code is the XOR of the 32-bit little-endian words in the first 3072 bytes, as eight
// hexadecimal digits. In "both", the words 5 and 5 cancel to 0. In "short", 04030201 XOR 40302010
// gives 44332211, and the ninth byte, FF, is left out because it fills no word.
TEST_F(SfModdXMLTest, CheckCodeIsTheXorOfTheFirstWords) {
    std::string zeros(3072, '\0');
    std::string first = zeros;
    first[0] = 5;
    std::string both = first;
    both[4] = 5;
    // Beyond the first 3072 bytes nothing counts; in a shorter file the words it has do.
    std::string longer = zeros + std::string(100, '\x7F');
    std::string shortOdd = std::string("\x01\x02\x03\x04\x10\x20\x30\x40\xFF", 9);
    // The tail of "longer" is 25 equal words, an odd number that would not cancel: had it counted,
    // the code would be 7F7F7F7F instead of zeros.
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* code;
    } cases[] = {
        {"zeros", zeros, u"00000000"},    {"first", first, u"00000005"},
        {"both", both, u"00000000"},      {"longer", longer, u"00000000"},
        {"short", shortOdd, u"44332211"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.WriteFile(c.name, c.bytes);
        // The starting text is no valid code, so a call that reports success without writing a
        // result is caught.
        XpStringT code(u"unchanged");
        ASSERT_EQ(SfModdComputeCheckCode(folder_.Wide(c.name), &code), kXpOk);
        EXPECT_EQ(code, XpStringT(c.code));
    }
    // An empty file has no word to combine and fails like a missing one. Neither call may touch
    // the output, which the last check confirms for both.
    folder_.WriteFile("empty", "");
    XpStringT code(u"unchanged");
    EXPECT_EQ(SfModdComputeCheckCode(folder_.Wide("empty"), &code), kXpErrGeneral);
    EXPECT_EQ(SfModdComputeCheckCode(folder_.Wide("missing"), &code), kXpErrGeneral);
    EXPECT_EQ(code, XpStringT(u"unchanged"));
}

}  // namespace
