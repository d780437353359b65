// The texts the tips build, over the installed string tables: a movie of 3599 and one of 3600
// seconds that ffmpeg makes (their lengths checked by ffprobe) with their durations and codecs,
// pictures without a size line (unreadable, or 0 x 480), a path on an absent volume, a codec
// number without an entry, the folder tip's lines and a calendar day with its count and its
// named day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FfViewProperty.h"
#include "app/ToolTipCtrlBase.h"
#include "app/ToolTipCtrlForCalendar.h"
#include "app/ToolTipCtrlForContents.h"
#include "app/ToolTipCtrlForFolder.h"
#include "browser/core/BbContents.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace tooltiptexttest {

std::string Text(const XpStringT& text) {
    return XpToUtf8(text);
}

// The value of the line whose label is the key's text; "-" when there is no such line.
std::string Value(const XpStringT& text, const char16_t* key) {
    // The text is a run of lines of the form label, tab, value. Putting the tab into the label
    // means a label that merely begins another one does not match: "Date" is not found in a line
    // starting "Date created".
    const std::string all = XpToUtf8(text);
    const std::string label = XpToUtf8(XfGetString(key)) + "\t";
    size_t start = 0;
    while (start < all.size()) {
        // On a last line without a line feed, end is npos and end - start is a huge count. substr
        // cuts that down to the rest of the string, so the line is still compared before the loop
        // breaks.
        const size_t end = all.find('\n', start);
        const std::string line = all.substr(start, end - start);
        // rfind with position 0 can match at the start of the line alone, so a label that turns up
        // inside another line's value is not taken.
        if (line.rfind(label, 0) == 0) {
            // A line with the label but nothing behind it gives "", which keeps it apart from the
            // "-" of a missing line.
            return line.substr(label.size());
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return "-";
}

// Builds a record outside any database, with just a path and a type set. A test that needs a
// stored size or a status flag puts it on the result before asking for the text.
XpSharedPtr<BbContents> Contents(const std::string& path, XpFileType type) {
    auto contents = XpMakeShared<BbContentsItem>(u"c", XpSharedPtr<BbContents>(), XpFromUtf8(path));
    contents->SetFileTypeAt(type, 0);
    return contents;
}

class ToolTipTextTest : public ::testing::Test {
  protected:
    // The string tables and tools are put into the program folder before Create, the order the
    // last test also follows for its own application. A fatal failure here makes gtest skip the
    // test body, so no test compares texts without its tables.
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CalendarEvents.xml"));
        ASSERT_TRUE(app_.LinkBuiltSharedFolder());
        ASSERT_TRUE(app_.CopyProgramFile("ORVMPThumb"));
        ASSERT_TRUE(app_.CopyProgramFile("MPffmpeg.so"));
        ASSERT_NE(app_.Create(), nullptr);
    }
    FfTestApplication app_;
    OrvTempFolder folder_{"tips"};
};

// Takes both sides of the hour: 3599 is 59 * 60 + 59 and uses the format with two numbers, 59 and
// 59, while 3600 switches to the one with three, 1, 0 and 0.
TEST_F(ToolTipTextTest, MoviesShowTheirDurationAndCodecs) {
    struct Case {
        int seconds;
        const char* key;  // the duration's format
        std::vector<int> parts;
    } const cases[] = {
        {3599, "StringFormat/MinSec", {59, 59}},
        {3600, "StringFormat/HourMinSec", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string name = "tip-still-" + std::to_string(c.seconds) + "s.mp4";
        const std::string movie =
            // One small frame a second and no sound: an hour is made in moments.
            OrvFixtureFile(name,
                           "ffmpeg -v error -f lavfi -i color=c=gray:size=32x32:rate=1 "
                           "-c:v mpeg4 -t " +
                               std::to_string(c.seconds) + " -y %OUT%");
        ASSERT_FALSE(movie.empty());
        // The length is read back from the finished file, so an encoder that made a longer or
        // shorter movie stops the test here and is not mistaken for a wrong tip. The cast drops
        // the fraction ffprobe prints.
        const std::string probed = OrvRunTool(
            "ffprobe -v error -show_entries format=duration -of csv=p=0 " + OrvShellQuote(movie));
        ASSERT_EQ(static_cast<int>(std::stod(probed)), c.seconds) << probed;
        const XpStringT text =
            ToolTipCtrlForContents::ContentsText(Contents(movie, kXpFileTypeMp4Avc));
        // XfFormatString takes its numbers as separate arguments, so the count of parts chooses
        // the call. A format with another count needs a branch of its own.
        const std::string expected =
            c.parts.size() == 2
                ? Text(XfFormatString(XpFromUtf8(c.key), c.parts[0], c.parts[1]))
                : Text(XfFormatString(XpFromUtf8(c.key), c.parts[0], c.parts[1], c.parts[2]));
        EXPECT_EQ(Value(text, u"InformationPanel/40"), expected) << Text(text);
        // The expected name comes from the same formatter, so this checks that the tip arrives at
        // codec number 4 for the file, not how that codec is spelled.
        EXPECT_EQ(Value(text, u"InformationPanel/41"), Text(FfViewProperty::FormatCodecName(4)));
        // Contents stores no size, so these numbers have to come from the movie itself.
        EXPECT_EQ(Value(text, u"InformationPanel/33"), "32 x 32");
        // No status flag was set, so the line must be missing. AnEditedMovieSaysSo is the
        // counterpart with the flag.
        EXPECT_EQ(Value(text, u"InformationPanel/46"), "-");
    }
}

TEST_F(ToolTipTextTest, PicturesWithoutAKnownSizeHaveNoSizeLine) {
    folder_.WriteFile("broken.jpg", "not a picture");
    const std::string good = OrvFixtureFile(
        "tip-64x48.jpg", "convert -size 64x48 xc:gray ppm:- | cjpeg -quality 85 > %OUT%");
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string path;
        XpPointTemplate<int32_t> stored;  // (-1, -1): none stored
        std::string size;
    } const cases[] = {
        {"an unreadable picture", folder_.Path("broken.jpg"), {-1, -1}, "-"},
        // A side below 1 counts as no stored size: the file is asked, and it cannot tell.
        {"a stored size of 0 x 480", folder_.Path("broken.jpg"), {0, 480}, "-"},
        {"a readable picture without a stored size", good, {-1, -1}, "64 x 48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XpSharedPtr<BbContents> contents = Contents(c.path, kXpFileTypeJpegPicture);
        // Looks at x alone: {-1, -1} leaves the record untouched, while {0, 480} passes and really
        // is stored, which is what the second case needs.
        if (c.stored.x >= 0) {
            contents->SetImageSize(c.stored);
        }
        const XpStringT text = ToolTipCtrlForContents::ContentsText(contents);
        EXPECT_EQ(Value(text, u"InformationPanel/33"), c.size) << Text(text);
        // The name line must be there even for the unreadable file. It shows that the tip was
        // built, so the "-" for the size means one line left out and not an empty text.
        EXPECT_EQ(Value(text, u"InformationPanel/0"), Text(XpPathGetFileName(XpFromUtf8(c.path))));
    }
}

TEST_F(ToolTipTextTest, APathOnAnAbsentVolumeNamesTheVolumeNotConnected) {
    const XpStringT text = ToolTipCtrlForContents::ContentsText(
        Contents("<ABCD1234>/DCIM/100CANON/IMG_0001.JPG", kXpFileTypeJpegPicture));
    // The volume mark in angle brackets gives way to the message and the rest of the path stays.
    // The file name is cut off, and this line ends without a slash, unlike the folder tip's.
    EXPECT_EQ(Value(text, u"InformationPanel/29"),
              Text(XfGetString(u"Messages/DataBase/NotDriveExists")) + "/DCIM/100CANON");
    EXPECT_EQ(ToolTipCtrlBase::GetDisplayPath(u"<ABCD1234>/DCIM"),
              XfGetString(u"Messages/DataBase/NotDriveExists") + u"/DCIM");
}

TEST_F(ToolTipTextTest, AnEditedMovieSaysSo) {
    // Unlike the movies of the first test this one carries a sound track, two seconds of a sine
    // tone as AAC, which the check of key 44 below depends on.
    const std::string movie =
        OrvFixtureFile("tip-edited.mp4",
                       "ffmpeg -v error -f lavfi -i testsrc=size=32x32:rate=5 -f lavfi -i "
                       "sine=r=8000 -c:v mpeg4 -c:a aac -t 2 -y %OUT%");
    const XpSharedPtr<BbContents> contents = Contents(movie, kXpFileTypeMp4Avc);
    // This flag is the one difference in the record from the plain movies above, and it makes the
    // line under key 46 appear.
    contents->SetStatusFlag(1);
    const XpStringT text = ToolTipCtrlForContents::ContentsText(contents);
    EXPECT_EQ(Value(text, u"InformationPanel/46"), Text(XfGetString(u"InformationPanel/Edited")));
    EXPECT_NE(Value(text, u"InformationPanel/44"), "-") << Text(text);
}

TEST_F(ToolTipTextTest, TheFolderTipNamesTheFolderAndItsDates) {
    const XpDateTime created(2024, 5, 6, 7, 8, 9);
    // The second date is the zero date. It must come out as the text for an unknown date and not
    // as a formatted day.
    const XpStringT text =
        ToolTipCtrlForFolder::FolderText(u"/photos/2024/trip", created, XpDateTime(0.0));
    // The last part of the path, "trip", is taken off and the slash before it stays.
    EXPECT_EQ(Value(text, u"InformationPanel/29"), "/photos/2024/");
    EXPECT_EQ(Value(text, u"Information/DateCreated"), Text(created.FormatDateTime(0, 2, false)));
    EXPECT_EQ(Value(text, u"InformationPanel/28"), Text(XfGetString(u"Messages/Unknwon")));
    // An empty path gives an empty text, with no lines for the unknown dates either.
    EXPECT_EQ(Text(ToolTipCtrlForFolder::FolderText(u"", XpDateTime(), XpDateTime())), "");
}

TEST_F(ToolTipTextTest, ACalendarDayListsItsCountAndItsNamedDay) {
    // The vernal equinox of 2007 fell on March 21; a picture database counts that day's rows.
    OrvTempFolder db("tips-db");
    const std::string file = db.Path("c.db");
    // 39162 is 2007-03-21 counted in days from 1899-12-30. The range includes its start and
    // excludes its end, so 39162.25 (06:00) and 39162.75 (18:00) count, while 39161.9 and 39163.1
    // belong to the days before and after.
    const std::string count = OrvRunTool(
        "sqlite3 " + OrvShellQuote(file) +
        " 'CREATE TABLE Content (Date REAL); INSERT INTO Content VALUES (39161.9), (39162.25), "
        "(39162.75), (39163.1); SELECT count(*) FROM Content WHERE Date >= 39162 AND Date < "
        "39163;'");
    ASSERT_EQ(count, "2");
    const std::string text = Text(ToolTipCtrlForCalendar::DayText(2007, 3, 21, std::stoi(count)));
    // The calendar's lines have no label and no tab, and the last one ends in a line feed too.
    // ToolTipPanelTests shows that a line without one is left out by the panel.
    const std::string expected = Text(XpDateTime(2007, 3, 21, 0, 0, 0).FormatDate(1)) + "\n" +
                                 Text(XfFormatString(u"Strings/ContentsCount", 2)) + "\n" +
                                 "Vernal Equinox Day\n";
    EXPECT_EQ(text, expected);
    // The month text stops after the count: March holds the named day checked above, but no line
    // for it may appear here.
    EXPECT_EQ(Text(ToolTipCtrlForCalendar::MonthText(2007, 3, 6)),
              Text(XpDateTime(2007, 3, 1, 0, 0, 0).FormatDate(2)) + "\n" +
                  Text(XfFormatString(u"Strings/ContentsCount", 6)) + "\n");
}

TEST_F(ToolTipTextTest, ACodecWithoutAnEntryTakesTheFoldersOther) {
    FfTestApplication other;
    ASSERT_TRUE(other.CopyProgramFile("Strings.xml"));
    ASSERT_TRUE(other.WriteProgramFile(
        "CommonStrings.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>MovieCodec</key><dict><key>5</key><string>H.264</string>"
        "<key>Other</key><string>Other</string></dict></dict></plist>\n"));
    // FormatCodecName is not told which application to use, so the fixture's must be gone before
    // the second one, with its own small CommonStrings.xml, is created.
    app_.Destroy();
    ASSERT_NE(other.Create(), nullptr);
    // 999 has no key in the table and falls back to Other. 5 has one and must keep its own name,
    // so the fallback does not hide real entries.
    EXPECT_EQ(FfViewProperty::FormatCodecName(999), u"Other");
    EXPECT_EQ(FfViewProperty::FormatCodecName(5), u"H.264");
}

}  // namespace tooltiptexttest
