// The contents sorter over fixtures made by outside tools: pictures of known sizes made by
// ffmpeg (sizes as exiftool reads them), files made by truncate, cameras set by exiftool and
// folders dated by touch; names in the order GNU sort -V gives them; stability in both
// directions; the keys of every kind; and the composite's default sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/core/BbFileIo.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/tests/BbFilterTestSupport.h"
#include "browser/view/tests/BbViewStringsFixture.h"
#include "platform/XpFile.h"
#include "platform/XpPath.h"
#include "testing/OrvExiftoolTags.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"

namespace {

using bbtest::Contents;
using bbtest::Groups;
using bbtest::Make;
using SorterTest = BbViewStringsFixture;

// Contents objects of the given contents, in order.
BbUIObjectVector Objects(const std::vector<XpSharedPtr<BbContents>>& contents) {
    // Each call wraps the contents in new objects, so a test can sort one set of contents several
    // times and start from the input order each time. The contents themselves are shared between
    // the calls.
    BbUIObjectVector objects;
    for (const XpSharedPtr<BbContents>& c : contents) {
        objects.push_back(XpSharedPtr<BbUIObject>(Make<BbUIObjectContents>(c)));
    }
    return objects;
}

// The last parts of the contents' paths in the objects' order.
std::vector<std::string> Names(const BbUIObjectVector& objects) {
    // Names come from the path and not from the file name property, so this also works for
    // contents on which SetFileName was never called. The cast to a reference throws std::bad_cast
    // if the vector holds an object of another class, which fails the test.
    std::vector<std::string> names;
    for (const XpSharedPtr<BbUIObject>& object : objects) {
        const XpStringT path =
            dynamic_cast<const BbUIObjectContents&>(*object).GetContents()->GetFilePath();
        names.push_back(XpToUtf8(XpPathGetFileName(path)));
    }
    return names;
}

// The same joined, for contents named by one letter each.
std::string Letters(const BbUIObjectVector& objects) {
    // Joined text makes an expected order readable as one word: "dbca" means /p/d first and /p/a
    // last. Longer names would run together, so those tests compare Names instead.
    std::string letters;
    for (const std::string& name : Names(objects)) {
        letters += name;
    }
    return letters;
}

// The converted string is a temporary that lives until the end of the full expression, long enough
// for the pointer to be valid during the call. The argument becomes the whole path; tests that
// need a particular file name property set it themselves.
XpSharedPtr<BbContents> Named(const std::string& name) {
    return Contents(XpFromUtf8(name).GetCStr());
}

// The expected order comes from GNU sort -V: IMG_1, IMG_9, IMG_10, IMG_20, IMG_100. A comparison
// by character would put IMG_10 and IMG_100 before IMG_9.
TEST(UIObjectSorter, FileNamesSortLogicallyAndEqualNamesKeepTheirOrderBothWays) {
    const std::vector<std::string> names = {"IMG_10.JPG", "IMG_9.JPG", "IMG_100.JPG", "IMG_1.JPG",
                                            "IMG_20.JPG"};
    std::string input;
    for (const std::string& n : names) {
        // A backslash and an n are appended, not a line break; the shell's printf turns them into
        // one. The names go into printf's format string, so they must hold no percent sign and no
        // single quote.
        input += n + "\\n";
    }
    const std::vector<std::string> expected =
        OrvLines(OrvRunForOutput("printf '" + input + "' | sort -V"));
    // An ASSERT, because the expected paths below index the tool's answer up to 4. If the command
    // failed, going on would read past the end.
    ASSERT_EQ(expected.size(), names.size());

    std::vector<XpSharedPtr<BbContents>> contents;
    for (const std::string& n : names) {
        contents.push_back(Named("/p/" + n));
        contents.back()->SetFileName(XpFromUtf8(n));
    }
    // Two more pictures of one name, told apart by their paths.
    for (const char* path : {"/first/IMG_9.JPG", "/second/IMG_9.JPG"}) {
        contents.push_back(Named(path));
        contents.back()->SetFileName(u"IMG_9.JPG");
    }
    // Three objects now share the name IMG_9.JPG, in the order /p, /first, /second. Only the path
    // tells them apart, which is why the checks below compare whole paths.
    BbUIObjectVector objects = Objects(contents);
    BbUIObjectSorter sorter;
    EXPECT_EQ(sorter.Sort(objects, {kBbPropertyFileName, true}), 0);
    std::vector<std::string> paths;
    for (const XpSharedPtr<BbUIObject>& o : objects) {
        paths.push_back(
            XpToUtf8(dynamic_cast<const BbUIObjectContents&>(*o).GetContents()->GetFilePath()));
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/p/" + expected[0], "/p/IMG_9.JPG", "/first/IMG_9.JPG",
                                        "/second/IMG_9.JPG", "/p/" + expected[2],
                                        "/p/" + expected[3], "/p/" + expected[4]}));
    // The path lists spell out IMG_9.JPG where expected[1] would stand, so this makes sure that
    // the tool puts that name in second place too.
    EXPECT_EQ(expected[1], "IMG_9.JPG");
    // This sorts the ascending result and not the input. The three equal names must again come out
    // as /p, /first, /second, so a descending sort cannot be the ascending one reversed.
    EXPECT_EQ(sorter.Sort(objects, {kBbPropertyFileName, false}), 0);
    paths.clear();
    for (const XpSharedPtr<BbUIObject>& o : objects) {
        paths.push_back(
            XpToUtf8(dynamic_cast<const BbUIObjectContents&>(*o).GetContents()->GetFilePath()));
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/p/" + expected[4], "/p/" + expected[3],
                                        "/p/" + expected[2], "/p/IMG_9.JPG", "/first/IMG_9.JPG",
                                        "/second/IMG_9.JPG", "/p/" + expected[0]}));
}

TEST(UIObjectSorter, EachSortKeyReadsItsValue) {
    // Four contents a to d with their values of each key; absent values take the key's default.
    std::vector<XpSharedPtr<BbContents>> contents = {Named("/p/a"), Named("/p/b"), Named("/p/c"),
                                                     Named("/p/d")};
    const double bias[] = {0.5, -1.0, 0, 0};
    // Only a and b get an exposure bias. The zeros at the end of the array are never stored, so c
    // and d lack the property and tie on the default value.
    for (int i = 0; i < 2; ++i) {
        contents[i]->SetProperty(
            kBbPropertyExposureBias,
            XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTag>(u"", bias[i])));
    }
    const XpDateTime taken[] = {XpDateTime(2008, 5, 1, 10, 0, 0), XpDateTime(2007, 1, 1, 0, 0, 0),
                                XpDateTime(2008, 5, 1, 9, 0, 0), XpDateTime()};
    const int64_t sizes[] = {5000000000LL, 10, 4000, 10};
    const BbRanking rankings[] = {2, -1, 5, 0};
    const char16_t* makes[] = {u"canon", u"Nikon", u"Canon", u""};
    const double fNumbers[] = {2.8, -1.0, 11.0, 5.6};
    for (size_t i = 0; i < contents.size(); ++i) {
        contents[i]->SetOriginalDateTime(taken[i]);
        // The dates are handed out backwards: a gets the date that is not valid, b 9:00 on 1 May
        // 2008, c the 2007 date and d 10:00. The expected order therefore differs from that of the
        // date taken, and reading the wrong one of the two dates would show.
        contents[i]->SetModifiedDateTime(taken[3 - i]);
        contents[i]->SetFileSize(sizes[i]);
        contents[i]->SetRanking(rankings[i]);
        contents[i]->SetMake(makes[i]);
        contents[i]->SetFNumber(fNumbers[i]);
    }
    // File size shows how ties work: b and d both have 10, so the ascending order is b, d, c, a
    // and the descending one a, c, b, d. In both, b stays before d as in the input; a reversed
    // list would end in d, b.
    const struct {
        int32_t key;
        const char* ascending;
        const char* descending;  // equal keys keep their order both ways
    } rows[] = {
        // Without an exposure bias: -1000, before every value.
        {kBbPropertyExposureBias, "cdba", "abcd"},
        // A date that is not valid (0.0) comes before every real one.
        {kBbPropertyDateTaken, "dbca", "acbd"},
        {kBbPropertyModifiedDateTime, "acbd", "dbca"},
        {kBbPropertyFileSize, "bdca", "acbd"},
        {kBbPropertyRanking, "bdac", "cadb"},
        {kBbPropertyFNumber, "badc", "cdab"},
        // Any other key: the property's text by code unit (upper case before lower case).
        {kBbPropertyMake, "dcba", "abcd"},
    };
    // One sorter serves all the rows, so a sort must not depend on the key or the direction of the
    // one before it.
    BbUIObjectSorter sorter;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.key);
        // From the reverse order, so that ties show whether the order is kept.
        BbUIObjectVector objects = Objects(contents);
        EXPECT_EQ(sorter.Sort(objects, {r.key, true}), 0);
        EXPECT_EQ(Letters(objects), r.ascending);
        // The objects are made anew, so the descending sort starts from a, b, c, d as well and its
        // ties are measured against the same first order.
        objects = Objects(contents);
        EXPECT_EQ(sorter.Sort(objects, {r.key, false}), 0);
        EXPECT_EQ(Letters(objects), r.descending);
    }
}

TEST(UIObjectSorter, GroupKeyZeroSortsAndMakesOneGroupOfEverything) {
    std::vector<XpSharedPtr<BbContents>> contents;
    // The letters run downward from l to a, so the input is the exact reverse of the expected
    // order. The rankings repeat every four contents and must have no effect on either the order
    // or the grouping.
    for (int i = 0; i < 12; ++i) {
        contents.push_back(Named("/p/" + std::string(1, static_cast<char>('l' - i))));
        contents.back()->SetRanking(i % 4);
    }
    BbUIObjectVector objects = Objects(contents);
    // The vector starts with two groups in it. The check below expects a single one, so Group must
    // replace what the caller passes in and not append to it.
    BbUIObjectVector groups = {XpSharedPtr<BbUIObject>(Make<BbUIObjectGroup>()),
                               XpSharedPtr<BbUIObject>(Make<BbUIObjectGroup>())};
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups, {0, true});
    // The helper writes each group as title, colon, position of its first object, plus sign and
    // number of objects. Here the title is empty and the one group covers all twelve objects from
    // position 0.
    EXPECT_EQ(Groups(groups), (std::vector<std::string>{":0+12"}));
    EXPECT_EQ(Letters(objects), "abcdefghijkl");
    // A clone is a sorter of the same class.
    EXPECT_NE(dynamic_cast<BbUIObjectSorter*>(BbUIObjectSorter().Clone().get()), nullptr);
}

// The tests that compare group titles run on the strings fixture, as this one does.
TEST_F(SorterTest, PicturesGroupByTheirMegapixels) {
    // The pictures are listed out of order on purpose, and the last one is plain text under a
    // picture's name, so that no size can be read from it.
    const struct {
        const char* name;
        const char* command;
    } pictures[] = {
        {"five.jpg", "ffmpeg -v error -y -f lavfi -i color=c=gray:s=2592x1944 -frames:v 1 %OUT%"},
        {"small.jpg", "ffmpeg -v error -y -f lavfi -i color=c=gray:s=1000x400 -frames:v 1 %OUT%"},
        {"twenty.jpg", "ffmpeg -v error -y -f lavfi -i color=c=gray:s=5472x3648 -frames:v 1 %OUT%"},
        {"broken.jpg", "printf 'not a picture' > %OUT%"},
    };
    BbFileIo io;
    std::vector<XpSharedPtr<BbContents>> contents;
    std::vector<int64_t> buckets;
    for (const auto& p : pictures) {
        const std::string path = OrvFixtureFile(p.name, p.command);
        ASSERT_FALSE(path.empty()) << p.command;
        contents.push_back(Named(path));
        XpPointTemplate<int32_t> size;
        // When the size cannot be read, the contents keep no image size, and the sorter has to put
        // them in the unknown group.
        if (io.ReadImageSizeFromPath(XpFromUtf8(path), &size)) {
            contents.back()->SetImageSize(size);
        }
        // The bucket by the documented formula from exiftool's size.
        const std::string width = OrvExiftoolTag(path, "ImageWidth", true);
        const std::string height = OrvExiftoolTag(path, "ImageHeight", true);
        // Half a million is added before the integer division, which rounds to the nearest
        // megapixel. 2592x1944 is 5038848 pixels and gives 5; 1000x400 is 400000 and gives 0;
        // 5472x3648 is 19961856, which gives 20 and is capped at 16. Without a width the bucket is
        // 999999, which sorts after all the others.
        buckets.push_back(
            width.empty() ? 999999
                          : std::min<int64_t>(
                                16, (std::stoll(width) * std::stoll(height) + 500000) / 1000000));
    }
    EXPECT_EQ(buckets, (std::vector<int64_t>{5, 0, 16, 999999}));

    BbUIObjectVector objects = Objects(contents);
    BbUIObjectVector groups;
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                             {kBbPropertyImageSize, true});
    // The group key outranks the sort key: by name alone broken.jpg would come first, but its
    // unknown size puts it last.
    EXPECT_EQ(Groups(groups), (std::vector<std::string>{"Less than 1 MP:0+1", "About 5 MP:1+1",
                                                        "More than 15 MP:2+1", "(Unknown):3+1"}));
    EXPECT_EQ(Names(objects),
              (std::vector<std::string>{"small.jpg", "five.jpg", "twenty.jpg", "broken.jpg"}));
}

TEST_F(SorterTest, FilesGroupByTheirSizeBuckets) {
    // The sizes lie on both sides of the bucket limits, with a KB of 1024 bytes: 100 KB is 102400
    // and 250 KB is 256000. A size equal to a limit belongs to the bucket above it, so 102399 and
    // 102400 are in different groups.
    const int64_t sizes[] = {256000, 0, 102400, 102399, 255999};
    std::vector<XpSharedPtr<BbContents>> contents;
    for (int64_t size : sizes) {
        const std::string name = "size" + std::to_string(size) + ".bin";
        const std::string path =
            OrvFixtureFile(name, "truncate -s " + std::to_string(size) + " %OUT%");
        ASSERT_FALSE(path.empty());
        // Confirms with stat that the file has the wanted length before the sorter's result is
        // judged. The line break is part of stat's output and so part of the comparison.
        ASSERT_EQ(OrvRunForOutput("stat -c %s " + OrvShellQuote(path)),
                  std::to_string(size) + "\n");
        contents.push_back(Named(path));
        contents.back()->SetFileName(XpFromUtf8(name));
        // The size is read from the file through XpFile and not copied from the array, so the
        // platform's size call is tested along with the buckets.
        contents.back()->SetFileSize(XpFile(XpFromUtf8(path)).GetSize());
    }
    BbUIObjectVector objects = Objects(contents);
    BbUIObjectVector groups;
    BbUIObjectSorter().Group(objects, {kBbPropertyFileSize, true}, groups,
                             {kBbPropertyFileSize, true});
    EXPECT_EQ(Groups(groups),
              (std::vector<std::string>{"Less than 100 KB:0+2", "100 KB to 250 KB:2+2",
                                        "250 KB to 500 KB:4+1"}));
    EXPECT_EQ(Names(objects),
              (std::vector<std::string>{"size0.bin", "size102399.bin", "size102400.bin",
                                        "size255999.bin", "size256000.bin"}));
    // Descending groups with a descending sort: still group after group.
    BbUIObjectSorter().Group(objects, {kBbPropertyFileSize, false}, groups,
                             {kBbPropertyFileSize, false});
    // The same groups vector is passed in again and must hold only the new groups. Their first
    // positions count in the new order: one object at 0, two from 1 and two from 3.
    EXPECT_EQ(Groups(groups),
              (std::vector<std::string>{"250 KB to 500 KB:0+1", "100 KB to 250 KB:1+2",
                                        "Less than 100 KB:3+2"}));
    EXPECT_EQ(Names(objects),
              (std::vector<std::string>{"size256000.bin", "size255999.bin", "size102400.bin",
                                        "size102399.bin", "size0.bin"}));
}

TEST_F(SorterTest, CamerasGroupByMakeAndModelAsExiftoolWroteThem) {
    // The first and third cameras have different tags but must get the same key, "ABC 100": one
    // model already begins with the make, the other needs the make put before it.
    const struct {
        const char* name;
        const char* tags;  // exiftool arguments, empty for none
    } cameras[] = {
        {"repeat.jpg", "-Make=ABC '-Model=ABC 100'"},
        {"none.jpg", ""},
        {"join.jpg", "-Make=ABC -Model=100"},
        {"makeonly.jpg", "-Make=ACME"},
        {"modelonly.jpg", "-Model=X100"},
    };
    BbFileIo io;
    std::vector<XpSharedPtr<BbContents>> contents;
    std::vector<std::string> keys;
    for (const auto& c : cameras) {
        std::string command =
            "ffmpeg -v error -y -f lavfi -i color=c=gray:s=64x48 -frames:v 1 %OUT%";
        // Without arguments exiftool is not run at all, and the picture stays without make and
        // model. With -overwrite_original, exiftool leaves no backup copy beside the fixture.
        if (*c.tags != '\0') {
            command += std::string(" && exiftool -q -overwrite_original ") + c.tags + " %OUT%";
        }
        const std::string path = OrvFixtureFile(c.name, command);
        ASSERT_FALSE(path.empty()) << command;
        contents.push_back(Named(path));
        contents.back()->SetFileName(XpFromUtf8(c.name));
        // The sorter's input comes from the program's own tag reader, while the expected keys come
        // from exiftool, so a mistake in the reader is not repeated in the expectation.
        contents.back()->SetFromTiffTags(io.ReadTiffTagsFromPath(XpFromUtf8(path)));
        // The key by the documented rule from exiftool's make and model.
        const std::string make = OrvExiftoolTag(path, "Make", false);
        const std::string model = OrvExiftoolTag(path, "Model", false);
        // rfind with position 0 only asks whether the model begins with the make. The test for an
        // empty make has to come first, since every text begins with an empty one: "X100" alone
        // would then lose the space that the key " X100" has. A make without a model likewise
        // keeps its trailing space, as in "ACME ".
        keys.push_back(make.empty() && model.empty()                ? "Unknown camera"
                       : !make.empty() && model.rfind(make, 0) == 0 ? model
                                                                    : make + " " + model);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"ABC 100", "Unknown camera", "ABC 100", "ACME ", " X100"}));
    BbUIObjectVector objects = Objects(contents);
    BbUIObjectVector groups;
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                             {kBbGroupKeyCamera, true});
    // The key that begins with a space comes first, before those that begin with letters. In the
    // shared group join.jpg comes before repeat.jpg by file name, although repeat.jpg was first in
    // the input.
    EXPECT_EQ(Groups(groups), (std::vector<std::string>{" X100:0+1", "ABC 100:1+2", "ACME :3+1",
                                                        "Unknown camera:4+1"}));
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"modelonly.jpg", "join.jpg", "repeat.jpg",
                                                        "makeonly.jpg", "none.jpg"}));
}

TEST_F(SorterTest, FoldersGroupByTheirDatesAsStatShowsThem) {
    // The folders must exist until the end of the test, because their dates are read from disk
    // both by the stat commands and for the group titles.
    OrvTempFolder root;
    // Folder10 and Folder2 have the same date, so their names decide. Logical order puts Folder2
    // first, where a comparison by character would put Folder10 first.
    const struct {
        const char* name;
        const char* date;
    } folders[] = {{"Folder10", "2021-03-03 12:00:00"},
                   {"Trip", "2019-06-01 08:30:00"},
                   {"Folder2", "2021-03-03 12:00:00"},
                   {"Later", "2022-11-20 18:00:00"}};
    std::vector<XpSharedPtr<BbContents>> contents;
    std::string paths;
    for (const auto& f : folders) {
        const std::string dir = root.Path(f.name);
        // The closing "ok" is printed only if both mkdir and touch succeeded. The pictures below
        // are paths without files: making a file in a folder would change the folder's
        // modification time and undo the touch.
        ASSERT_EQ(OrvRunForOutput("mkdir " + OrvShellQuote(dir) + " && touch -d '" + f.date + "' " +
                                  OrvShellQuote(dir) + " && echo ok"),
                  "ok\n");
        paths += " " + OrvShellQuote(dir);
        for (const char* picture : {"b.jpg", "a.jpg"}) {
            contents.push_back(Named(dir + "/" + picture));
            // The file name carries the folder's name, so the final order shows which folder each
            // picture came from; the paths of all the folders end in the same a.jpg and b.jpg.
            contents.back()->SetFileName(XpFromUtf8(std::string(f.name) + "-" + picture));
        }
    }
    // The order as stat gives the modification times, equal times by the names as sort -V
    // orders them.
    const std::vector<std::string> byDate = OrvLines(
        OrvRunForOutput("stat -c '%Y %n'" + paths + " | sort -k1,1n -k2,2V | cut -d' ' -f1"));
    // The same command as above, with the second field kept in place of the first, so the two
    // lists match line by line. cut splits at spaces, so the paths must not contain any.
    const std::vector<std::string> byDateNames = OrvLines(OrvRunForOutput(
        "stat -c '%Y %n'" + paths + " | sort -k1,1n -k2,2V | cut -d' ' -f2 | xargs -n1 basename"));
    // Fixes the order that the tools must give, and also the count of four, before the loop below
    // uses both lists with one index.
    ASSERT_EQ(byDateNames, (std::vector<std::string>{"Trip", "Folder2", "Folder10", "Later"}));
    std::vector<std::string> expected;
    std::vector<std::string> expectedNames;
    // Two pictures per folder put group i at position 2 * i: Trip at 0, Folder2 at 2, Folder10 at
    // 4 and Later at 6. Inside a folder a.jpg comes before b.jpg by name, although b.jpg was added
    // first.
    for (size_t i = 0; i < byDate.size(); ++i) {
        const int64_t seconds = std::stoll(byDate[i]);
        expected.push_back("(" + XpToUtf8(XpDateTime(&seconds).FormatDate(1)) + ") " +
                           byDateNames[i] + ":" + std::to_string(2 * i) + "+2");
        expectedNames.push_back(byDateNames[i] + "-a.jpg");
        expectedNames.push_back(byDateNames[i] + "-b.jpg");
    }
    BbUIObjectVector objects = Objects(contents);
    BbUIObjectVector groups;
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                             {kBbGroupKeyFolderPath, true});
    EXPECT_EQ(Groups(groups), expected);
    std::vector<std::string> names;
    // Reads the file name property and not the path, unlike Names, since only the property tells
    // the folders apart here.
    for (const XpSharedPtr<BbUIObject>& o : objects) {
        names.push_back(
            XpToUtf8(dynamic_cast<const BbUIObjectContents&>(*o).GetContents()->GetFileName()));
    }
    EXPECT_EQ(names, expectedNames);

    // By folder name: logical order of the names, titled with the name.
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                             {kBbGroupKeyFolderName, true});
    EXPECT_EQ(Groups(groups),
              (std::vector<std::string>{"Folder2:0+2", "Folder10:2+2", "Later:4+2", "Trip:6+2"}));
    // By creation: one group per folder, titled with the birth time as stat shows it (the
    // modification time where the file system keeps none).
    BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                             {kBbGroupKeyFolderPath2, true});
    std::vector<std::string> titles;
    // Only the titles are kept, cut at the first colon. The positions depend on the order of
    // creation, which this part does not check.
    for (const std::string& g : Groups(groups)) {
        titles.push_back(g.substr(0, g.find(':')));
    }
    std::vector<std::string> created;
    for (const auto& f : folders) {
        const std::string times =
            OrvRunForOutput("stat -c '%W %Y' " + OrvShellQuote(root.Path(f.name)));
        // stat prints 0 or - for a birth time it does not know; then the second number, the
        // modification time, is used. The line break after that number does no harm, because stoll
        // stops at the first character that is not a digit.
        const std::string birth = times.substr(0, times.find(' '));
        const int64_t seconds =
            std::stoll(birth != "0" && birth != "-" ? birth : times.substr(times.find(' ') + 1));
        created.push_back("(" + XpToUtf8(XpDateTime(&seconds).FormatDate(1)) + ") " + f.name);
    }
    // Both lists are sorted as text, so the check compares which titles there are and not the
    // order of the groups.
    std::sort(titles.begin(), titles.end());
    std::sort(created.begin(), created.end());
    EXPECT_EQ(titles, created);
}

TEST_F(SorterTest, DatesAndRankingsGroupWithTheirTitles) {
    std::vector<XpSharedPtr<BbContents>> contents = {Named("/p/a"), Named("/p/b"), Named("/p/c"),
                                                     Named("/p/d"), Named("/p/e")};
    // Contents a and e share a day but not an hour, and b is in the same month on another day. So
    // a, b and e form one group by year or month but two by day. The date of d is not valid and
    // belongs to the unknown group.
    const XpDateTime taken[] = {XpDateTime(2008, 5, 17, 10, 0, 0), XpDateTime(2008, 5, 1, 9, 0, 0),
                                XpDateTime(2007, 12, 31, 23, 0, 0), XpDateTime(),
                                XpDateTime(2008, 5, 17, 8, 0, 0)};
    const BbRanking rankings[] = {3, 1, 3, -1, 0};
    for (size_t i = 0; i < contents.size(); ++i) {
        contents[i]->SetOriginalDateTime(taken[i]);
        contents[i]->SetRanking(rankings[i]);
    }
    // The expected titles come from the same date formatter, so the test does not depend on how a
    // date is spelled. The month's title is made from its first day, although the group also holds
    // dates of the 17th.
    const std::string may = XpToUtf8(XpDateTime(2008, 5, 1, 0, 0, 0).FormatDate(2));
    const std::string december = XpToUtf8(XpDateTime(2007, 12, 1, 0, 0, 0).FormatDate(2));
    const std::string may17 = XpToUtf8(XpDateTime(2008, 5, 17, 0, 0, 0).FormatDate(1));
    const std::string may1 = XpToUtf8(XpDateTime(2008, 5, 1, 0, 0, 0).FormatDate(1));
    const std::string dec31 = XpToUtf8(XpDateTime(2007, 12, 31, 0, 0, 0).FormatDate(1));
    // The order inside a group follows the ascending date whatever the direction of the groups. By
    // ranking, a and c both have 3, and c comes first because its date is earlier, which gives
    // "ca", then b, e and d.
    const struct {
        int32_t groupKey;
        bool ascending;
        std::vector<std::string> groups;
        const char* order;
    } rows[] = {
        {kBbGroupKeyYear, true, {"Unknown:0+1", "2007:1+1", "2008:2+3"}, "dcbea"},
        {kBbGroupKeyYear, false, {"2008:0+3", "2007:3+1", "Unknown:4+1"}, "beacd"},
        {kBbGroupKeyMonth, true, {"Unknown:0+1", december + ":1+1", may + ":2+3"}, "dcbea"},
        {kBbGroupKeyDay,
         true,
         {"Unknown:0+1", dec31 + ":1+1", may1 + ":2+1", may17 + ":3+2"},
         "dcbea"},
        {kBbGroupKeyRanking,
         false,
         {"Ranking 3:0+2", "Ranking 1:2+1", "Ranking 0:3+1", "Ranking -1:4+1"},
         "cabed"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.groupKey << " " << r.ascending);
        BbUIObjectVector objects = Objects(contents);
        BbUIObjectVector groups;
        BbUIObjectSorter().Group(objects, {kBbPropertyDateTaken, true}, groups,
                                 {r.groupKey, r.ascending});
        EXPECT_EQ(Groups(groups), r.groups);
        EXPECT_EQ(Letters(objects), r.order);
    }
    // A descending sort orders inside the groups downward, the groups keeping their order.
    BbUIObjectVector objects = Objects(contents);
    BbUIObjectVector groups;
    // In the 2008 group the order is now a, e, b in place of b, e, a, while the groups still run
    // from unknown to 2008: the two directions are independent.
    BbUIObjectSorter().Group(objects, {kBbPropertyDateTaken, false}, groups,
                             {kBbGroupKeyYear, true});
    EXPECT_EQ(Groups(groups), (std::vector<std::string>{"Unknown:0+1", "2007:1+1", "2008:2+3"}));
    EXPECT_EQ(Letters(objects), "dcaeb");
}

// Many contents on few dates (ties everywhere, some dates not valid), sorted and grouped by
// month in every direction: the order is std::stable_sort's over the same keys, equal keys in
// their first order.
TEST(UIObjectSorter, DatesWithTiesSortAndGroupByMonthAsAStableSortOrdersThem) {
    std::vector<XpSharedPtr<BbContents>> contents;
    std::vector<XpDateTime> dates;
    for (int i = 0; i < 600; ++i) {
        contents.push_back(Named("/p/" + std::to_string(i)));
        // 37 and 23 have no common factor, so k takes all the values from 0 to 22 once in every 23
        // contents. Each date therefore occurs at least 26 times, and equal dates lie far apart in
        // the input.
        const int k = (i * 37) % 23;
        // The remainders by 3 and 4 together give all twelve pairs of year and month. The day is 1
        // or 28, which exists in February too. For k = 1 and k = 13 both dates are on 28 February
        // 2006, at 1:00 and 3:00, so a month also holds different dates to sort.
        dates.push_back(k == 0 ? XpDateTime()
                               : XpDateTime(2005 + k % 3, 1 + k % 4, 1 + k % 2 * 27, k % 5, 0, 0));
        contents.back()->SetOriginalDateTime(dates.back());
    }
    // Packs year and month into one number that compares by year first, since a month is always
    // below 256: February 2006 gives (2006 * 256 + 2) * 256 = 131465728. A date that is not valid
    // gives 0 and so comes before every month.
    const auto month = [](const XpDateTime& d) {
        int year = 0;
        int monthOfYear = 0;
        int day = 0;
        return d.GetParts(&year, &monthOfYear, &day, nullptr, nullptr, nullptr)
                   ? (year * 256 + monthOfYear) * 256
                   : 0;
    };
    for (const bool grouped : {false, true}) {
        // Without grouping this direction is not used, and the plain sort simply runs again with
        // the same expectation.
        for (const bool groupsUp : {true, false}) {
            for (const bool datesUp : {true, false}) {
                SCOPED_TRACE(testing::Message() << grouped << groupsUp << datesUp);
                // Holds positions in the input, which are also the names of the contents, so the
                // sorted positions can be compared with the objects' names directly.
                std::vector<size_t> expected(contents.size());
                for (size_t i = 0; i < expected.size(); ++i) {
                    expected[i] = i;
                }
                std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                    if (grouped && month(dates[a]) != month(dates[b])) {
                        // Reached only when the months differ. For equal months and descending
                        // groups this would be true both ways round, which is not an ordering that
                        // stable_sort accepts.
                        return groupsUp == (month(dates[a]) < month(dates[b]));
                    }
                    // The descending case swaps the operands and does not negate the result, so
                    // equal dates are still not less than each other and keep their input order.
                    return datesUp ? dates[a] < dates[b] : dates[b] < dates[a];
                });
                BbUIObjectVector objects = Objects(contents);
                if (grouped) {
                    // Declared inside the branch, so it is destroyed before the use counts are
                    // read below, and nothing it held can be counted there.
                    BbUIObjectVector groups;
                    BbUIObjectSorter().Group(objects, {kBbPropertyDateTaken, datesUp}, groups,
                                             {kBbGroupKeyMonth, groupsUp});
                    EXPECT_EQ(groups.size(), 13u);  // twelve months and the unknown dates
                } else {
                    EXPECT_EQ(BbUIObjectSorter().Sort(objects, {kBbPropertyDateTaken, datesUp}), 0);
                }
                std::vector<std::string> want;
                for (const size_t i : expected) {
                    want.push_back(std::to_string(i));
                }
                EXPECT_EQ(Names(objects), want);
                // Every object is there once, each still held only by the vector.
                for (const XpSharedPtr<BbUIObject>& object : objects) {
                    EXPECT_EQ(object.use_count(), 1);
                }
            }
        }
    }
}

TEST(UIObjectSorter, TheFolderOfAFileIsTheTextBetweenTheLastTwoSeparators) {
    // With a single separator the text starts at the beginning, so "Photos/a.jpg" gives "Photos";
    // if nothing stands before that separator, the result is the separator itself. A path without
    // any is returned whole. A separator at the end counts as the last one, which makes "/x/y/"
    // give "y".
    const struct {
        const char16_t* path;
        const char* folder;
    } rows[] = {{u"/Photos/2007/a.jpg", "2007"}, {u"/a.jpg", "/"}, {u"a.jpg", "a.jpg"},
                {u"Photos/a.jpg", "Photos"},     {u"/x/y/", "y"},  {u"", ""}};
    for (const auto& r : rows) {
        EXPECT_EQ(XpToUtf8(BbUIGetParentFolderName(r.path)), r.folder)
            << XpToUtf8(XpStringT(r.path));
    }
}

TEST(UIObjectSorter, ACompositeSortsItsChildrenWithTheDefaultSorter) {
    // No sorter is set on the composite, so SortChildren has to work with the one it has by
    // default. The children are added in descending order, so leaving them alone would fail the
    // first check.
    BbUIObjectComposite composite;
    for (const char* name : {"IMG_10.JPG", "IMG_9.JPG", "IMG_2.JPG"}) {
        XpSharedPtr<BbContents> c = Named(std::string("/p/") + name);
        composite.AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectContents>(c)));
    }
    const BbSortSpec byName{kBbPropertyFileName, true};
    composite.SortChildren(&byName);
    EXPECT_EQ(Names(composite.GetChildVector()),
              (std::vector<std::string>{"IMG_2.JPG", "IMG_9.JPG", "IMG_10.JPG"}));
    // A null spec must be accepted. Only the first child is checked afterwards: IMG_2.JPG has to
    // be in front still.
    composite.SortChildren(nullptr);
    EXPECT_EQ(Names(composite.GetChildVector()).front(), "IMG_2.JPG");
}

}  // namespace
