// The camera-media layout on folder trees made in a temporary folder: the name rules, folder
// and object scans, the destination choice with gaps, duplicates and full folders, the object
// type and date through installed content checks, the memory-card companions on a volume of
// a fake mount table, and copying and deleting objects as one unit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/IXpCameraContentInfo.h"
#include "platform/XpDCFName.h"
#include "platform/XpDCFObj.h"
#include "platform/XpDCFRootDir.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

namespace fs = std::filesystem;

XpStringT W(const std::string& text) {
    return XpFromUtf8(text);
}

std::string U(const XpStringT& text) {
    return XpToUtf8(text);
}

// Missing parent folders are made first, and an existing file is cut to the new size. The default
// of 0 bytes is enough wherever a test looks only at names.
void Touch(const std::string& path, size_t size = 0) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(size, 'x');
    out << block;
}

// A directory iterator has no fixed order, so the names are sorted by bytes to compare with
// literal lists. A space sorts before a dot, which puts "DSC00001 (1).JPG" ahead of
// "DSC00001.JPG".
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Nothing is scanned here. The tests call ScanFolders or StartObjects themselves, while the
// destination test asks for a folder straight away.
XpSharedPtr<XpDCFRootDir> RootAt(const std::string& path) {
    return XpMakeShared<XpDCFRootDir>(XpSharedPtr<XpAbstractDir>(XpMakeShared<XpDir>(W(path))));
}

// A folder name is three digits from 100 up and five name characters; a file name is four name
// characters and four digits other than 0000. "100_0001" passes as both: 100 with "_0001", and
// "100_" with 0001.
TEST(XpDCFNames, FolderAndFileNamesAndNumbers) {
    const struct {
        const char* name;
        bool folder;
        bool file;
    } cases[] = {
        {"100ABCDE", true, false},  {"999_____", true, false},  {"100abcde", true, false},
        {"099ABCDE", false, false}, {"100ABCD", false, false},  {"100ABC-E", false, false},
        {"DSC00001", false, true},  {"DSC00000", false, false}, {"DSC0001", false, false},
        {"dsc_9999", false, true},  {"DSC0001A", false, false}, {"100_0001", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpDCFIsFolderName(W(c.name)), c.folder) << c.name;
        EXPECT_EQ(XpDCFIsFileName(W(c.name)), c.file) << c.name;
    }
    EXPECT_EQ(XpDCFGetFolderNumber(u"123MVDCF"), 123);
    // Only the last four characters count: "0420" gives 420, and the 0 after DSC belongs to the
    // free part.
    EXPECT_EQ(XpDCFGetFileNumber(u"DSC00420"), 420);
    // An empty text holds no wrong character, so it passes; callers that need a name must check
    // the length as well.
    EXPECT_TRUE(XpDCFIsNameChars(u""));
    EXPECT_FALSE(XpDCFIsNameChars(u"DSC 0001"));
    EXPECT_EQ(XpDCFGetRootName(kXpDCFLayoutMpRoot), u"MP_ROOT");
    EXPECT_EQ(XpDCFGetRootName(7), u"");
    EXPECT_EQ(XpDCFGetRootPath(u"/media/card", kXpDCFLayoutDcim), u"/media/card/DCIM");
}

TEST(XpDCFRoot, RootsAreFoundInAnyCaseAndCreatedOnRequest) {
    OrvTempFolder volume;
    EXPECT_FALSE(XpDCFHasRoot(volume.Wide()));
    // Without the request to create, a missing root gives a null pointer and the volume stays as
    // it was.
    EXPECT_FALSE(XpDCFCreateRoots(volume.Wide(), false));
    XpSharedPtr<XpDCFRootDir> created = XpDCFCreateRoots(volume.Wide(), true);
    ASSERT_TRUE(created);
    EXPECT_EQ(U(created->GetPath()), volume.Path("DCIM"));
    EXPECT_TRUE(XpDCFHasRoot(volume.Wide()));

    // A FAT volume may be shown in lower case; the name as written is taken first.
    OrvTempFolder lower;
    fs::create_directories(lower.Path("mp_root"));
    fs::create_directories(lower.Path("zuvoda"));
    // One root of another layout is enough here, as this volume has no DCIM.
    EXPECT_TRUE(XpDCFHasRoot(lower.Wide()));
    XpSharedPtr<XpDCFRootDir> mp = XpDCFCreateMpRoots(lower.Wide(), true);
    ASSERT_TRUE(mp);
    EXPECT_EQ(U(mp->GetPath()), lower.Path("mp_root"));
    const XpSharedPtr<XpAbstractDir> volumeDir = XpMakeShared<XpDir>(lower.Wide());
    EXPECT_TRUE(XpDCFFindRoots(volumeDir, kXpDCFLayoutZuvoda));
    EXPECT_FALSE(XpDCFFindRoots(volumeDir, kXpDCFLayoutDcim));
    // Neither the create call nor the searches added a folder: the existing mp_root was taken
    // instead of making MP_ROOT beside it.
    EXPECT_EQ(Listing(lower.Path()), (std::vector<std::string>{"mp_root", "zuvoda"}));
}

// Two folders with the number 101 make that number ambiguous, so neither is handed out, but the
// number still counts as used when the next one is chosen.
TEST(XpDCFRoot, FoldersWithSharedNumbersAreCountedButNotHandedOut) {
    OrvTempFolder root;
    for (const char* folder : {"101AAAAA", "101BBBBB", "100XYZZY", "MISC", "10ABCDEF"}) {
        fs::create_directories(root.Path(folder));
    }
    Touch(root.Path("102FILEX"));  // a file, not a folder
    Touch(root.Path("100XYZZY/DSC00007.JPG"));
    XpSharedPtr<XpDCFRootDir> dcf = RootAt(root.Path());
    ASSERT_EQ(dcf->ScanFolders(), kXpOk);
    std::vector<std::string> handedOut;
    while (XpSharedPtr<XpDCFDir> folder = dcf->NextFolder()) {
        handedOut.push_back(U(folder->GetTitle()));
    }
    EXPECT_EQ(handedOut, std::vector<std::string>{"100XYZZY"});
    // The highest folder number is the shared 101, so the next is 102. The plain file 102FILEX
    // does not take that number.
    EXPECT_EQ(dcf->GetNextFolderNumber(), 102);
    // Without a free part only an existing folder is looked up. With one, as for 105 below, the
    // path of a number not in use is put together from the number and the free part.
    EXPECT_EQ(U(dcf->GetFolderPath(100, nullptr)), root.Path("100XYZZY"));
    EXPECT_EQ(U(dcf->GetFolderPath(101, nullptr)), "") << "a shared number has no folder";
    const XpStringT freePart(u"MVDCF");
    EXPECT_EQ(U(dcf->GetFolderPath(105, &freePart)), root.Path("105MVDCF"));

    // A folder that is not on the disk reads as one without files, giving 0 and no error. A root
    // without any directory object is different: its scan reports kXpErrFileNotOpen.
    XpDCFDir missing(XpSharedPtr<XpAbstractDir>(XpMakeShared<XpDir>(W(root.Path("404NOPE_")))));
    EXPECT_EQ(missing.GetMaxFileNumber(), 0);
    XpDCFRootDir empty{XpSharedPtr<XpAbstractDir>()};
    EXPECT_EQ(empty.ScanFolders(), kXpErrFileNotOpen);
    EXPECT_EQ(empty.GetPath(), u"");
}

// The key of an object is the folder number with the file number, not the file's whole name:
// IMG_0003.KXR joins DSC00003.JPG under 100-0003. Left out are notes.txt, number 0000 and
// everything in MISC, which is no valid folder name.
TEST(XpDCFRoot, ObjectsGroupEveryFileOfOneNumberAcrossFolders) {
    OrvTempFolder root;
    for (const char* file :
         {"100ABCDE/DSC00003.JPG", "100ABCDE/DSC00003.THM", "100ABCDE/IMG_0003.KXR",
          "100ABCDE/DSC00001.JPG", "100ABCDE/notes.txt", "100ABCDE/DSC00000.JPG",
          "101ABCDE/MOV00002.MP4", "MISC/DSC00005.JPG"}) {
        Touch(root.Path(file));
    }
    XpSharedPtr<XpDCFRootDir> dcf = RootAt(root.Path());
    ASSERT_EQ(dcf->StartObjects(), kXpOk);
    std::map<std::string, std::vector<std::string>> objects;
    while (XpSharedPtr<XpDCFObj> object = dcf->NextObject()) {
        // Members are gathered under the object's title. The map sorts the titles, so the order in
        // which objects are handed out is not checked here, while the order of members within each
        // list is.
        std::vector<std::string>& members = objects[U(object->GetTitle())];
        ASSERT_EQ(object->FindFirst(kXpDirAll, XpStringT()), kXpOk);
        while (XpSharedPtr<XpAbstractFSObj> member = object->FindNext()) {
            members.push_back(fs::path(U(member->GetPath())).filename().string());
        }
    }
    EXPECT_EQ(dcf->EndObjects(), kXpOk);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"100-0001", {"DSC00001.JPG"}},
        {"100-0003", {"DSC00003.JPG", "DSC00003.THM", "IMG_0003.KXR"}},
        {"101-0002", {"MOV00002.MP4"}},
    };
    EXPECT_EQ(objects, expected);
}

// One row of the destination table: the tree to build, the arguments of the call and the three
// results expected from it.
struct DestinationCase {
    const char* name;
    std::vector<std::string> files;  // folders end in "/"
    int64_t limit;
    bool search;
    std::string folder;  // expected folder name, empty for none
    // Stays at the preset -7 where the call must not write a folder number.
    int folderNumber;
    int fileNumber;
};

// The last usable folder is taken with its highest file number plus one, for example 123 giving
// 124. It is passed over for a new folder when it has reached 9999 or holds as many entries as the
// limit. When 999 is in use no higher number is left, and only then does the search flag matter:
// the call looks for the first free folder number or the first gap.
TEST(XpDCFRoot, DestinationFolderAndFirstFileNumber) {
    // Empty folders are reused from 101 on, but an empty 100 is not. In the gap case folder 101
    // holds 1, 2 and 4, so the answer is 3. Without the search the folder is empty and its number
    // unwritten, yet the file number has already been set to the 9999 found in folder 999.
    const DestinationCase cases[] = {
        {"empty root", {}, 4000, true, "101MVDCF", 101, 1},
        {"empty last folder 100 is not reused", {"100ABCDE/"}, 4000, true, "101MVDCF", 101, 1},
        {"empty last folder 101 is reused",
         {"100ABCDE/DSC00004.JPG", "101ABCDE/"},
         4000,
         true,
         "101ABCDE",
         101,
         1},
        {"next number after the highest",
         {"101ABCDE/DSC00122.JPG", "101ABCDE/DSC00123.JPG"},
         4000,
         true,
         "101ABCDE",
         101,
         124},
        {"the last folder is the highest number, not the last listed",
         {"105ZZZZZ/DSC00010.JPG", "110AAAAA/DSC00002.JPG"},
         4000,
         true,
         "110AAAAA",
         110,
         3},
        {"a full last folder gives a new one",
         {"101ABCDE/DSC09999.JPG"},
         4000,
         true,
         "102MVDCF",
         102,
         1},
        {"as many entries as the limit",
         {"103ABCDE/DSC00001.JPG", "103ABCDE/DSC00002.JPG"},
         2,
         true,
         "104MVDCF",
         104,
         1},
        {"only 999 in use falls back to the first free number",
         {"999AAAAA/DSC09999.JPG"},
         4000,
         true,
         "101MVDCF",
         101,
         1},
        {"the first folder with a gap",
         {"101MVDCF/DSC00001.JPG", "101MVDCF/DSC00002.JPG", "101MVDCF/DSC00004.JPG",
          "999AAAAA/DSC09999.JPG"},
         4000,
         true,
         "101MVDCF",
         101,
         3},
        {"no search, no answer", {"999AAAAA/DSC09999.JPG"}, 4000, false, "", -7, 9999},
        {"shared numbers are not the last folder",
         {"101AAAAA/", "101BBBBB/", "100ABCDE/DSC00001.JPG"},
         4000,
         true,
         "100ABCDE",
         100,
         2},
    };
    const XpStringT freePart(u"MVDCF");
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrvTempFolder root;
        for (const std::string& file : c.files) {
            // A trailing slash marks an entry that must stay an empty folder; Touch would make a
            // file of it.
            if (file.back() == '/') {
                fs::create_directories(root.Path(file));
            } else {
                Touch(root.Path(file));
            }
        }
        // No case can produce -7 as a real number, so finding it afterwards proves that the output
        // was left alone.
        int folderNumber = -7;
        int fileNumber = -7;
        const XpStringT folder =
            RootAt(root.Path())
                ->GetDestinationFolder(&folderNumber, &fileNumber, c.search, c.limit, &freePart);
        // Only the returned path is compared; whether a newly named folder exists on the disk is
        // not part of this check.
        EXPECT_EQ(U(folder), c.folder.empty() ? "" : root.Path(c.folder));
        EXPECT_EQ(folderNumber, c.folderNumber);
        EXPECT_EQ(fileNumber, c.fileNumber);
    }
}

// Content checks of the test's own: types and dates by file name.
class FakeContentInfo : public IXpCameraContentInfo {
  public:
    // Both maps are keyed by the bare file name, so a test can list a file without knowing its
    // temporary folder. A name that is not in the map gets 0x01000000.
    std::map<std::string, uint32_t> types;
    std::map<std::string, XpDateTime> dates;
    uint32_t GetTypeByContent(const XpStringT& path) override {
        const auto it = types.find(fs::path(U(path)).filename().string());
        return it != types.end() ? it->second : 0x01000000;
    }
    // False means that no date is known, and the caller's date is then left untouched.
    bool GetShootingDate(const XpStringT& path, XpDateTime* date) override {
        const auto it = dates.find(fs::path(U(path)).filename().string());
        if (it == dates.end()) {
            return false;
        }
        *date = it->second;
        return true;
    }
};

// Installs the checks for one scope. The registration is global and holds a plain pointer, so the
// destructor clears it even when an ASSERT leaves the test early. The info object must be declared
// before this one so that it outlives the registration.
class InstalledContentInfo {
  public:
    explicit InstalledContentInfo(IXpCameraContentInfo* info) { XpSetCameraContentInfo(info); }
    ~InstalledContentInfo() { XpSetCameraContentInfo(nullptr); }
};

TEST(XpDCFObj, TypeOfTheWholeObjectAndItsShootingDate) {
    OrvTempFolder folder;
    FakeContentInfo info;
    // M.MP4 is missing from this map on purpose: the type expected for it below cannot come from
    // the content check.
    info.types = {{"A.MPG", 0x20011101}, {"B.MPG", 0x20021101}, {"C.AVI", 0x20001203},
                  {"D.JPG", 0x10000101}, {"E.WAV", 0x01000000}, {"F.TIF", 0x10000201},
                  {"G.THM", 0x10000105}};
    // The combination decides, not the order of adding. D.JPG with A.MPG becomes 0x10000104, but
    // with B.MPG it falls to 0x01000000, although B.MPG alone keeps its own type. C.AVI outranks a
    // picture beside it, F.TIF outranks both D.JPG and G.THM, and G.THM counts when only a sound
    // is beside it.
    const struct {
        std::vector<std::string> members;
        uint32_t type;
    } cases[] = {
        {{"M.MP4", "D.JPG"}, 0x10000103},
        {{"M.MP4"}, 0x20031101},
        {{"D.JPG", "A.MPG"}, 0x10000104},
        {{"D.JPG", "B.MPG"}, 0x01000000},
        {{"B.MPG"}, 0x20021101},
        {{"C.AVI", "D.JPG"}, 0x20001203},
        {{"G.THM", "F.TIF", "D.JPG"}, 0x10000201},
        {{"E.WAV", "G.THM"}, 0x10000105},
        {{"E.WAV"}, 0x01000000},
        {{}, 0x01000000},
    };
    {
        // None of the members has been created yet, so these types rest on names and on the
        // installed checks alone. The block ends the installation before the next object is
        // tested.
        InstalledContentInfo installed(&info);
        for (const auto& c : cases) {
            XpDCFObj object;
            for (const std::string& member : c.members) {
                (void)object.AddMemberByPath(folder.Wide(member));
            }
            EXPECT_EQ(object.GetContentType(), c.type) << testing::PrintToString(c.members);
        }
    }
    XpDCFObj uninstalled;
    (void)uninstalled.AddMemberByPath(folder.Wide("D.JPG"));
    EXPECT_EQ(uninstalled.GetContentType(), 0x01000000u) << "no checks installed";

    // Dates: the main image's, else its modification time; never a member without pictures.
    Touch(folder.Path("D.JPG"));
    // This file has to exist because its modification time is the expected answer further down.
    Touch(folder.Path("E.WAV"));
    info.dates = {{"D.JPG", XpDateTime(2005, 1, 5, 12, 34, 56)},
                  {"E.WAV", XpDateTime(1999, 1, 1, 0, 0, 0)}};
    InstalledContentInfo installed(&info);
    XpDCFObj picture;
    (void)picture.AddMemberByPath(folder.Wide("E.WAV"));
    (void)picture.AddMemberByPath(folder.Wide("D.JPG"));
    // The sound was added first and has a date of 1999, but the picture's date is the one that
    // counts.
    EXPECT_EQ(picture.GetShotDate().GetValue(), XpDateTime(2005, 1, 5, 12, 34, 56).GetValue());
    XpDCFObj sound;
    (void)sound.AddMemberByPath(folder.Wide("E.WAV"));
    // The fake offers 1999 for this file too; with no picture in the object that date is ignored
    // and the file's own time is used.
    EXPECT_EQ(sound.GetShotDate().GetValue(),
              XpFile(folder.Wide("E.WAV")).GetModificationTime().GetValue());
    // An object without members answers every question with a neutral value instead of failing: an
    // invalid date, an empty title and file number -1.
    EXPECT_FALSE(XpDCFObj().GetShotDate().IsValid());
    EXPECT_EQ(XpDCFObj().GetTitle(), u"");
    EXPECT_EQ(XpDCFObj().GetFileNumber(), -1);
}

// The companions are found from the member's path alone: the mount table gives the volume, folder
// 100 selects IMCIF100 and momlv100, and the file's title selects the file. DSC00002.TIF is there
// to show that a neighbour with another number is not taken.
TEST(XpDCFObj, MemoryCardCompanionsOnTheObjectsVolume) {
    XpFakeMachine machine;
    const std::string card = machine.AddMount({machine.Path("card"), "8:17", "/dev/sdb1", "vfat"});
    Touch(card + "/DCIM/100ABCDE/DSC00001.JPG");
    Touch(card + "/ZUVODA/IMCIF100/DSC00001.TIF");
    Touch(card + "/ZUVODA/momlv100/dsc00001.mpg");  // shown in lower case
    Touch(card + "/ZUVODA/IMCIF100/DSC00002.TIF");
    XpDCFObj object;
    (void)object.AddMemberByPath(W(card + "/DCIM/100ABCDE/DSC00001.JPG"));
    EXPECT_EQ(U(object.GetMemoryCardTiffPath()), card + "/ZUVODA/IMCIF100/DSC00001.TIF");
    ASSERT_EQ(object.AddMemoryCardFiles(), kXpOk);
    ASSERT_EQ(object.GetMembers().size(), 3u);
    // The path comes back as the disk spells it, in lower case. The MPEG file is added before the
    // TIFF file.
    EXPECT_EQ(U(object.GetMembers()[1]->GetPath()), card + "/ZUVODA/momlv100/dsc00001.mpg");
    EXPECT_EQ(U(object.GetMembers()[2]->GetPath()), card + "/ZUVODA/IMCIF100/DSC00001.TIF");
    // Once the TIFF has joined, it replaces the JPG as the main image.
    EXPECT_EQ(U(object.GetMainImage()->GetPath()), card + "/ZUVODA/IMCIF100/DSC00001.TIF");

    XpDCFObj other;
    (void)other.AddMemberByPath(W(card + "/DCIM/100ABCDE/DSC00003.JPG"));
    // No companion exists for number 3, which gives an empty path and not a guessed one.
    EXPECT_EQ(other.GetMemoryCardMpegPath(), u"");
}

// An observer that records the percentages and cancels once it has seen `cancelAt`.
class RecordingObserver : public IXpFileOpProgressObserver {
  public:
    std::vector<double> seen;
    // Above any percentage, so by default nothing is cancelled.
    double cancelAt = 1000.0;
    // Returning true asks the copy to stop. The value is stored first, so the last one seen is the
    // one that caused the cancel.
    bool OnProgress(double value) override {
        seen.push_back(value);
        return value >= cancelAt;
    }
};

std::string Contents(const std::string& path) {
    return OrvTempFolder::ReadPath(path);
}

TEST(XpDCFObj, CopiesTakeOneCommonFreeTitleAndNeverACaseVariant) {
    OrvTempFolder source;
    OrvTempFolder target;
    source.WriteFile("DSC00001.JPG", "picture");
    source.WriteFile("DSC00001.THM", "thumb");
    XpDCFObj object;
    (void)object.AddMemberByPath(source.Wide("DSC00001.JPG"));
    (void)object.AddMemberByPath(source.Wide("DSC00001.THM"));

    // Only the THM name is taken, yet both files must move on to "(1)": a title has to be free for
    // all members, or the copies would no longer belong together.
    target.WriteFile("DSC00001.THM", "old");
    ASSERT_EQ(object.CopyTo(target.Wide(), nullptr), kXpOk);
    EXPECT_EQ(Listing(target.Path()),
              (std::vector<std::string>{"DSC00001 (1).JPG", "DSC00001 (1).THM", "DSC00001.THM"}));
    EXPECT_EQ(Contents(target.Path("DSC00001 (1).JPG")), "picture");
    EXPECT_EQ(Contents(target.Path("DSC00001.THM")), "old") << "never overwritten";
    ASSERT_EQ(object.GetCopiedTargets().size(), 2u);
    // The targets are listed in the order of the members, so index 1 is the THM.
    EXPECT_EQ(U(object.GetCopiedTargets()[1]), target.Path("DSC00001 (1).THM"));

    // The next copy skips (1) and, on a case-sensitive disk, the case variant of (2).
    target.WriteFile("dsc00001 (2).jpg", "other");
    ASSERT_EQ(object.CopyTo(target.Wide(), nullptr), kXpOk);
    EXPECT_EQ(Contents(target.Path("DSC00001 (3).JPG")), "picture");
    EXPECT_EQ(Contents(target.Path("DSC00001 (3).THM")), "thumb");
    // Neither (2) file may exist. The THM had no rival under that title, but it must follow the
    // JPG to (3).
    EXPECT_FALSE(fs::exists(target.Path("DSC00001 (2).JPG")));
    EXPECT_FALSE(fs::exists(target.Path("DSC00001 (2).THM")));
    // Modification times come along.
    EXPECT_EQ(XpFile(target.Wide("DSC00001 (3).JPG")).GetModificationTime().GetValue(),
              XpFile(source.Wide("DSC00001.JPG")).GetModificationTime().GetValue());
}

TEST(XpDCFObj, ProgressOfTheWholeObjectAndCancelDuringTheSecondMember) {
    OrvTempFolder source;
    OrvTempFolder target;
    // Whole blocks of the copy, so that the second member reports exactly its half.
    Touch(source.Path("DSC00001.JPG"), 1 << 20);
    // The sizes make 4 MiB in all, so the first member ends at 25 percent and the middle of the
    // second lies at (1 + 1.5) / 4, which is 62.5. Both are exact as doubles and can be searched
    // for by equality.
    Touch(source.Path("DSC00001.KXR"), 3 << 20);
    XpDCFObj object;
    (void)object.AddMemberByPath(source.Wide("DSC00001.JPG"));
    (void)object.AddMemberByPath(source.Wide("DSC00001.KXR"));
    target.WriteFile("keep.txt", "mine");

    RecordingObserver all;
    ASSERT_EQ(object.CopyTo(target.Wide(), &all), kXpOk);
    ASSERT_FALSE(all.seen.empty());
    EXPECT_EQ(all.seen.back(), 100.0);
    EXPECT_NE(std::find(all.seen.begin(), all.seen.end(), 25.0), all.seen.end());
    EXPECT_NE(std::find(all.seen.begin(), all.seen.end(), 62.5), all.seen.end())
        << "1 MiB done and half of 3 MiB";
    EXPECT_TRUE(std::is_sorted(all.seen.begin(), all.seen.end()));

    RecordingObserver cancelling;
    // At this point the first member is already complete and the second half written, so a cancel
    // has to remove a finished file as well as a partial one.
    cancelling.cancelAt = 62.5;
    EXPECT_EQ(object.CopyTo(target.Wide(), &cancelling), kXpErrCancelled);
    EXPECT_EQ(cancelling.seen.back(), 62.5);
    EXPECT_EQ(Listing(target.Path()),
              (std::vector<std::string>{"DSC00001.JPG", "DSC00001.KXR", "keep.txt"}))
        << "the cancelled copy (1) left nothing";
    // The list describes the latest call only; the two targets of the earlier successful copy are
    // gone from it.
    EXPECT_TRUE(object.GetCopiedTargets().empty());
}

TEST(XpDCFObj, FailedCopiesAndDeletionsLeaveWhatTheTableSays) {
    OrvTempFolder source;
    OrvTempFolder target;
    source.WriteFile("DSC00001.JPG", "picture");
    XpDCFObj object;
    (void)object.AddMemberByPath(source.Wide("DSC00001.JPG"));
    (void)object.AddMemberByPath(source.Wide("DSC00001.THM"));  // missing
    // The first member could have been copied, but an object goes over whole or not at all, so the
    // target folder must end up empty.
    EXPECT_EQ(object.CopyTo(target.Wide(), nullptr), kXpErrFileNotFound);
    EXPECT_TRUE(Listing(target.Path()).empty());

    // A target folder that is not there: nothing is reserved.
    EXPECT_NE(object.CopyTo(target.Wide("gone"), nullptr), kXpOk);
    EXPECT_FALSE(fs::exists(target.Path("gone")));

    // The second member cannot be deleted (a folder): the first goes, the third stays.
    source.WriteFile("DSC00002.JPG", "a");
    fs::create_directories(source.Path("DSC00002.KXR"));
    source.WriteFile("DSC00002.THM", "c");
    XpDCFObj doomed;
    for (const char* name : {"DSC00002.JPG", "DSC00002.KXR", "DSC00002.THM"}) {
        (void)doomed.AddMemberByPath(source.Wide(name));
    }
    // Deletion runs in the order of the members and stops at the first failure. Unlike a failed
    // copy it is not undone: the JPG is gone for good.
    EXPECT_NE(doomed.Delete(), kXpOk);
    EXPECT_FALSE(fs::exists(source.Path("DSC00002.JPG")));
    EXPECT_TRUE(fs::exists(source.Path("DSC00002.THM")));
}

// mtools reads and writes FAT images without mounting: the card's tree as FAT shows it, and
// whether FAT keeps the names of a copy apart (it folds case, so case variants would merge).
std::string Mtools(const std::string& arguments, int* status = nullptr) {
    // Error output is merged into the text, so a failing tool explains itself where the listing is
    // printed with the check.
    return OrvRunForOutput("MTOOLS_SKIP_CHECK=1 " + arguments + " 2>&1", status);
}

TEST(XpDCFFat, CardTreeFromAFatImageAndCopiesThatFatKeepsApart) {
    OrvTempFolder work;
    const std::string card = OrvShellQuote(work.Path("card.img"));
    int status = -1;
    // mkfs.vfat counts in blocks of 1024 bytes, so 8192 makes an image of 8 MiB; -C creates the
    // file itself.
    OrvRunForOutput("mkfs.vfat -C " + card + " 8192 >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0) << "mkfs.vfat";
    for (const char* name : {"DSC00001.JPG", "DSC00001.THM", "DSC00002.JPG"}) {
        work.WriteFile(name, std::string("data of ") + name);
    }
    Mtools("mmd -i " + card + " ::DCIM ::DCIM/100KIVO_ ::DCIM/101KIVO_", &status);
    ASSERT_EQ(status, 0);
    Mtools("mcopy -i " + card + " " + OrvShellQuote(work.Path("DSC00001.JPG")) + " " +
               OrvShellQuote(work.Path("DSC00001.THM")) + " " +
               OrvShellQuote(work.Path("DSC00002.JPG")) + " ::DCIM/100KIVO_/",
           &status);
    ASSERT_EQ(status, 0);
    fs::create_directories(work.Path("view"));
    // The tree goes through the image and back out, so the scan below works on names as they were
    // stored by FAT.
    Mtools("mcopy -s -n -i " + card + " ::DCIM " + OrvShellQuote(work.Path("view")), &status);
    ASSERT_EQ(status, 0);

    XpSharedPtr<XpDCFRootDir> root = XpDCFCreateRoots(work.Wide("view"), false);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->StartObjects(), kXpOk);
    std::vector<std::string> titles;
    XpSharedPtr<XpDCFObj> first;
    while (XpSharedPtr<XpDCFObj> object = root->NextObject()) {
        // The number of members follows the title: "100-0001/2" stands for the JPG and the THM in
        // one object.
        titles.push_back(U(object->GetTitle()) + "/" + std::to_string(object->GetMembers().size()));
        // The shared pointer keeps this object usable for the copy after the enumeration has
        // ended.
        if (!first) {
            first = object;
        }
    }
    (void)root->EndObjects();
    EXPECT_EQ(titles, (std::vector<std::string>{"100-0001/2", "100-0002/1"}));
    int folderNumber = 0;
    int fileNumber = 0;
    const XpStringT freePart(u"MVDCF");
    // Folder 101KIVO_ is the last one and empty, so it is reused and numbering starts at 1.
    EXPECT_EQ(U(root->GetDestinationFolder(&folderNumber, &fileNumber, true, 4000, &freePart)),
              work.Path("view/DCIM/101KIVO_"));
    EXPECT_EQ(fileNumber, 1);

    // Another program left a lower-case name that FAT would take for "DSC00001 (1).JPG".
    const std::string folder = work.Path("view/DCIM/100KIVO_");
    std::ofstream(folder + "/dsc00001 (1).jpg") << "someone else's";
    ASSERT_TRUE(first);
    // The copy goes into the folder of the originals: the plain title is taken by the object
    // itself, (1) by the lower-case name, and (2) is the first one free.
    ASSERT_EQ(first->CopyTo(W(folder), nullptr), kXpOk);
    EXPECT_TRUE(fs::exists(folder + "/DSC00001 (2).JPG"));
    EXPECT_TRUE(fs::exists(folder + "/DSC00001 (2).THM"));

    // Written onto a fresh FAT volume, every file of the folder stays a file of its own.
    const std::string copy = OrvShellQuote(work.Path("copy.img"));
    OrvRunForOutput("mkfs.vfat -C " + copy + " 8192 >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    // On a name clash -D o overwrites without asking, so two names that FAT takes as one would
    // show up as a smaller count below.
    Mtools("mcopy -s -D o -i " + copy + " " + OrvShellQuote(work.Path("view/DCIM")) + " ::",
           &status);
    ASSERT_EQ(status, 0);
    const std::string listing = Mtools("mdir -b -i " + copy + " ::DCIM/100KIVO_");
    // mdir -b prints one path per line. Six are expected: three originals, the foreign file and
    // the two copies.
    const size_t onFat = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n'));
    EXPECT_EQ(onFat, Listing(folder).size()) << listing;
    OrvRunForOutput("fsck.vfat -n " + copy + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << "fsck.vfat finds the volume clean";
}

}  // namespace
