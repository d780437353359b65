/*
 * Writes content records as a ContentInfoXML document and reads them back in two ways: through
 * Python expressions over the parsed plist, and through SfContentInfoXML. The fixture sets up four
 * pictures and a movie in one folder and registers a provider that plays the browser's view, which
 * the writer asks when shown contents are wanted. Further tests cover the in-memory clipboard
 * form, the folder check on documents from elsewhere, and the clipboard format's registration.
 */
#include "framework/SfContentInfoXML.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/SfTestSupport.h"
#include "host/uicore/HostRegisteredNames.h"
#include "platform/XpMemoryFile.h"

namespace {

using sftest::T;
using sftest::U;

// The two types share no bits, so the mask 0x10000000 used below matches kJpeg (0x10000001) and
// not kMovie (0x20000002).
constexpr int32_t kJpeg = 0x10000001;
constexpr int32_t kMovie = 0x20000002;

// Fields not set here keep the record's defaults, which the document test expects as -1 for Flash,
// FNumber and Duration and as an empty Model.
SfContentInfoRecord Picture(const std::string& path, int32_t width, int32_t height) {
    SfContentInfoRecord r;
    r.Files = {{T(path), static_cast<uint32_t>(kJpeg)}};
    r.ContentType = kJpeg;
    // The day fractions are quarters and halves, which a double holds exactly, so the tests can
    // compare dates with plain equality.
    r.Created = XpDateTime(45000.25);
    r.Modified = XpDateTime(45001.5);
    r.Original = XpDateTime(44999.75);
    r.Ranking = 3;
    r.Width = width;
    r.Height = height;
    r.ShutterSpeed = u"1/250";
    r.IsoSpeed = 200;
    r.FocalLength = 35.0;
    r.Make = u"KIVO";
    return r;
}

// The main view of the browser as the writer sees it.
class ShownContents : public ISfShownContentsProvider {
  public:
    // The list is filled even when the result is false, so a writer that ignored the result would
    // be caught by its extra contents.
    bool GetShownContents(std::vector<SfContentInfoRecord>* contents) override {
        *contents = shown;
        return viewTypeOne;
    }
    std::vector<SfContentInfoRecord> shown;
    bool viewTypeOne = true;
};

class SfContentInfoXMLTest : public sftest::SuiteTest {
  protected:
    void SetUp() override {
        sftest::SuiteTest::SetUp();
        folder = MakeDir("Pictures/Holiday");
        for (const char* name : {"a", "b", "c", "d"}) {
            pictures.push_back(Picture(folder + "/" + name + ".jpg", 640, 480));
        }
        // Starts as a picture without dimensions, so dates, ranking and make are the same as those
        // of the pictures.
        movie = Picture(folder + "/m.mp4", 0, 0);
        movie.ContentType = kMovie;
        movie.Duration = 12.5;
        // Of these five slots only m.mp4 and m.modd are expected in the written document; the vmlt
        // and vmlf files and the empty slot are left out.
        movie.Files = {{T(folder + "/m.mp4"), static_cast<uint32_t>(kMovie)},
                       {T(folder + "/m.modd"), 0x80003001u},
                       {T(folder + "/m.vmlt"), 0x80003101u},
                       {T(folder + "/m.vmlf"), 0x80003102u},
                       {XpStringT(), 0}};
        // The movie stands third, between b and c, and the Selected flags expected below follow
        // this order.
        view.shown = {pictures[0], pictures[1], movie, pictures[2], pictures[3]};
        // The provider is a pointer to a member of the fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        SfSetShownContentsProvider(&view);
    }
    void TearDown() override {
        SfSetShownContentsProvider(nullptr);
        sftest::SuiteTest::TearDown();
    }

    std::string folder;
    std::vector<SfContentInfoRecord> pictures;
    SfContentInfoRecord movie;
    ShownContents view;
};

TEST_F(SfContentInfoXMLTest, ThreePicturesAreListedWithTheShownContentsOfTheirFolder) {
    const std::vector<SfContentInfoRecord> chosen{pictures[0], pictures[2], movie};
    // With shown contents the group is named after the folder and lists all five items, with the
    // chosen a, movie and c selected: True, False, True, True, False. Without them only the three
    // chosen items are listed, all selected, in a group named after the first file, a. The mask in
    // the last row drops the movie and leaves the four pictures.
    struct Case {
        bool includeShown;
        std::vector<int32_t> masks;
        const char* expectation;  // over d, the document as plistlib reads it
    } const cases[] = {
        {true,
         {},
         "[g['GroupName'] for g in d['ContentsGroupList']] == ['Holiday'] and "
         "[c['Selected'] for c in d['ContentsGroupList'][0]['ContentsList']] == "
         "[True, False, True, True, False]"},
        {false,
         {},
         "[g['GroupName'] for g in d['ContentsGroupList']] == ['a'] and "
         "[c['Selected'] for c in d['ContentsGroupList'][0]['ContentsList']] == "
         "[True, True, True]"},
        {true,
         {0x10000000},
         "[c['Files'][0].rsplit('/', 1)[1] for c in d['ContentsGroupList'][0]['ContentsList']] "
         "== ['a.jpg', 'b.jpg', 'c.jpg', 'd.jpg']"},
    };
    for (const Case& c : cases) {
        const std::string path = Path("out.xml");
        SfContentInfoWriter writer;
        ASSERT_TRUE(writer.WriteFile(chosen, c.masks, c.includeShown, T(path)));
        EXPECT_TRUE(sftest::PlistHolds(path, c.expectation)) << c.expectation;
    }

    // The values of one picture and of the movie, with the kinds a reader gets.
    const std::string path = Path("out.xml");
    SfContentInfoWriter writer;
    ASSERT_TRUE(writer.WriteFile(chosen, {}, false, T(path)));
    // The list is a, c, movie, so the slice [0::2] hands a and the movie to the lambda as p and m.
    // Dates must arrive as plain floats, not as plist dates.
    EXPECT_TRUE(sftest::PlistHolds(
        path,
        "d['XMLFileType'] == 'ContentInfoXML' and d['SourceApp'] == 'Browser' and "
        "'ImportDirPath' not in d and "
        "(lambda p, m: p['Files'] == ['" +
            folder +
            "/a.jpg'] and p['ContentType'] == 268435457 "
            "and p['DateTimeModefied'] == 45001.5 and type(p['DateTimeCreated']) is float and "
            "p['DateTimeOriginal'] == 44999.75 and p['ImageWidth'] == 640 and "
            "p['ImageHeight'] == 480 and p['ShutterSpeed'] == '1/250' and "
            "p['ISOSpeedRatings'] == 200 and p['Flash'] == -1 and p['FocalLength'] == 35.0 and "
            "p['FNumber'] == -1.0 and p['Make'] == 'KIVO' and p['Model'] == '' and "
            "p['Ranking'] == 3 and p['Duration'] == -1.0 and "
            "m['Files'] == ['" +
            folder + "/m.mp4', '" + folder +
            "/m.modd'] and "
            "m['ImageWidth'] == 0 and m['Duration'] == 12.5 and m['ContentType'] == 536870914)"
            "(*d['ContentsGroupList'][0]['ContentsList'][0::2])"));

    // The reader's side of the same document.
    SfContentInfoXML document;
    ASSERT_EQ(document.LoadFile(T(path)), kXpOk);
    EXPECT_EQ(U(document.GetSourceApp()), "Browser");
    ASSERT_EQ(document.GetGroupCount(), 1);
    const XpIniElement* group = document.FindGroup(u"a");
    ASSERT_NE(group, nullptr);
    // Group names are matched with regard to case.
    EXPECT_EQ(document.FindGroup(u"A"), nullptr);
    EXPECT_EQ(document.GetContentsCount(group), 3);
    // The very same element is expected, not an equal one: a comes first and is selected.
    const XpIniElement* first = document.FindFirstSelected();
    ASSERT_EQ(first, document.GetContents(group, 0));
    XpStringT file;
    // Index 1 is the movie's second file. The picture has just one, so the same index there must
    // give an error.
    ASSERT_EQ(document.GetFile(document.GetContents(group, 2), 1, &file), kXpOk);
    EXPECT_EQ(U(file), folder + "/m.modd");
    EXPECT_EQ(document.GetFile(first, 1, &file), kXpErrIniNoElement);
    XpDateTime original;
    ASSERT_EQ(document.GetDateTimeOriginal(first, &original), kXpOk);
    EXPECT_EQ(original.GetValue(), 44999.75);
}

TEST_F(SfContentInfoXMLTest, ClipboardFormIsTheTextWithItsTerminator) {
    view.viewTypeOne = false;  // another view type: grouped as with the flag clear
    XpMemoryFile memory;
    ASSERT_EQ(memory.Open(kXpFileReadWrite), kXpOk);
    SfContentInfoWriter writer;
    ASSERT_TRUE(writer.WriteToStream({pictures[1], pictures[3]}, {}, true, memory));
    // At least one UTF-16 unit and the terminator, 2 + 2 bytes; an odd size would mean a split
    // unit.
    ASSERT_GE(memory.GetSize(), 4);
    ASSERT_EQ(memory.GetSize() % 2, 0);
    std::u16string text(static_cast<size_t>(memory.GetSize() / 2), u'\0');
    std::memcpy(text.data(), memory.GetBuffer(), static_cast<size_t>(memory.GetSize()));
    EXPECT_EQ(text.back(), u'\0');
    // The first null must also be the last unit, so the text has one terminator and none inside
    // it.
    EXPECT_EQ(text.find(u'\0'), text.size() - 1);
    SfContentInfoXML document;
    // No length is passed, so the reader depends on the terminator checked above.
    ASSERT_EQ(document.LoadFromText(text.c_str()), kXpOk);
    // Grouped without the view: b, the first chosen picture, names the group, and only the two
    // chosen records are in it.
    EXPECT_EQ(document.GetContentsCount(document.FindGroup(u"b")), 2);

    // With nothing chosen and no shown contents asked for, the writer reports failure.
    EXPECT_FALSE(writer.WriteToStream({}, {}, false, memory));
    SfContentInfoXML empty;
    // Before anything is loaded the group count is -1 rather than 0, and adding returns null
    // instead of starting a document.
    EXPECT_EQ(empty.GetGroupCount(), -1);
    EXPECT_EQ(empty.AddGroup(u"x"), nullptr);
    EXPECT_EQ(empty.AddContents(nullptr), nullptr);
}

TEST_F(SfContentInfoXMLTest, ForeignDocumentsWithPathsOutsideRegisteredFoldersAreRefused) {
    // This version is also a part of the key path opened below, so the two must be changed
    // together.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Browser", u"CurrentVersion", u"3.0");
    XpRegistry* key =
        XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/Browser/3.0/RegisteredFolders",
                         kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->SetStringList(u"Folder", {T(Path("Pictures"))}), kXpOk);
    XpRegistry::Close(key);
    // The folder has to exist, so that c.jpg in it is refused for its place and not for a missing
    // parent.
    MakeDir("Other");

    // No picture file is created here: a path passes if its folder exists at or below a registered
    // one. Paths with dot parts are refused even where they lead back to an accepted folder, as in
    // the fifth row, and so are relative paths.
    struct Case {
        std::string file;
        bool accepted;
    } const cases[] = {
        {folder + "/a.jpg", true},
        {Path("Pictures/b.jpg"), true},
        {Path("Other/c.jpg"), false},
        {folder + "/../../Other/c.jpg", false},
        {folder + "/./a.jpg", false},
        {"Pictures/Holiday/a.jpg", false},
        {Path("Pictures/Missing/a.jpg"), false},
    };
    for (const Case& c : cases) {
        const std::string path = Path("ImportData/1.xml");
        // The path under test comes second, after an accepted one, so a check that stopped at the
        // first entry would fail.
        sftest::WritePlist(path,
                           "{'XMLFileType': 'ContentInfoXML', 'SourceApp': 'Importer',"
                           " 'ContentsGroupList': [{'GroupName': 'g', 'ContentsList': ["
                           "{'Files': ['" +
                               folder + "/a.jpg']}, {'Files': ['" + c.file +
                               "'], 'Selected': True}]}]}");
        SfContentInfoXML document;
        // Loading succeeds whatever the paths are; refusing them is the separate step CheckFiles,
        // which a caller has to make.
        ASSERT_EQ(document.LoadFile(T(path)), kXpOk);
        EXPECT_EQ(U(document.GetSourceApp()), "Importer");
        EXPECT_EQ(document.CheckFiles(), c.accepted ? kXpOk : kXpErrAccessDenied) << c.file;
        EXPECT_EQ(SfIsContentInfoPathAllowed(T(c.file)), c.accepted) << c.file;
    }
}

TEST(SfContentInfoClipboard, TheFormatIsTheRegisteredDocumentTypeName) {
    // Asking again, or registering the same name directly, must give this same id.
    const uint32_t id = SfGetContentInfoClipboardFormat();
    EXPECT_GE(id, HostRegisteredNames::kFirstId);
    EXPECT_EQ(SfGetContentInfoClipboardFormat(), id);
    EXPECT_EQ(HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id, id);
    EXPECT_EQ(HostRegisteredNames::GetName(id), u"ContentInfoXML");
    EXPECT_EQ(SfGetContentInfoMimeType(), "application/x-orv-contentinfoxml");
}

}  // namespace
