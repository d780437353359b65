// The hand-off to the content analyzer on a frame of a first start the user cancelled, with a
// stub analyzer (a shell script writing its arguments NUL-separated to a file, read back by
// Python): without an analyzer 34300 warns; a movie-only analyzer over a library without movies
// gets the "cannot start" warning and no process; a Cancel at 34300's question starts nothing;
// an analyzer with an empty mask list receives "/all" and a document listing every content; the
// analysis question shows its dialog while the suite's analyzing event is held (a byte lock
// Python's fcntl cannot take) and not after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "browser/core/BbContents.h"
#include "contentdb/HxDBContentData.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfAppMutexChecker.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpLockFile.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgAnalysisConfirm.h"
#include "ui/DlgMessage.h"

namespace {

// Runs a real frame against a shell script that stands in for the external program. The fixture
// writes that script, registers it in the application's program list and turns its output file
// back into a list of words. A test opens the frame, empties the list, adds its own entry and
// queues its answers before the call that shows a box, since that call returns only once the box
// is closed. The list belongs to the application's configuration, not to the frame, so each test
// empties it again before destroying its frame.
class MainFrameAnalysisTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        out_ = app_.HomeFolder() + "/analyzer-args";
        stub_ = app_.ProgramFolder() + "/analyzer";
        // The stream is a temporary, so the script is written out and closed at the end of this
        // statement, before the chmod. The NUL after each argument keeps spaces and line feeds
        // inside an argument apart from its end.
        std::ofstream(stub_, std::ios::binary)
            << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << OrvShellQuote(out_) << "\n";
        ::chmod(stub_.c_str(), 0755);
    }
    // Appends and never replaces, so a test clears the list first if its entry is to be the only
    // one, or the one front() returns.
    void AddAnalyzer(std::vector<int32_t> masks, bool xml) {
        SfExtProgramEntry entry;
        entry.InstallSettingName = u"ContentAnalyzer";
        entry.ProgramPath = XpFromUtf8(stub_);
        entry.ContentTypeMasks = std::move(masks);
        entry.XMLReceivable = xml;
        entry.CommandId = 41001;
        Programs().GetEntries().push_back(entry);
    }
    static SfExtProgramList& Programs() {
        return FfGetApplication()->GetConfiguration()->GetExtProgramList();
    }
    // Answers the next message box with the button and keeps its text.
    void Answer(std::u16string* said, uint32_t button) {
        // The text is read before the click, which may end the box. The handler runs later, inside
        // the call that opens the box, so the string must outlive that call.
        driver_.WhenModal(DlgMessage::kTemplateId, [this, said, button](HostDialog& m) {
            *said = m.GetItemText(DlgMessage::kIdMessage);
            driver_.Click(*m.GetDlgItem(button));
        });
    }
    // Nothing here removes the output file, so this stays true for the rest of the test once the
    // script has run.
    bool StubRan() const { return ::access(out_.c_str(), F_OK) == 0; }
    std::vector<std::string> Received() {
        EXPECT_TRUE(OrvWaitUntil([&] { return StubRan(); }, "the analyzer's arguments"));
        // The output ends in a NUL, so the split leaves an empty last piece, which [:-1] drops:
        // "/all", NUL, "/input", NUL gives two words and not three.
        const std::string lines = OrvRunForOutput(
            "python3 -c 'import sys; d = open(sys.argv[1], \"rb\").read().split(b\"\\0\")[:-1];"
            " print(\"\\n\".join(x.decode() for x in d))' " +
            OrvShellQuote(out_));
        std::vector<std::string> words;
        size_t start = 0;
        // With "/all\n/input\n" the start goes 0, 5, 12 and stops at the size, so the last line
        // feed adds no empty word. Without a last line feed, end is npos and substr cuts the huge
        // length down to what is left.
        while (start < lines.size()) {
            const size_t end = lines.find('\n', start);
            words.push_back(lines.substr(start, end - start));
            start = end == std::string::npos ? lines.size() : end + 1;
        }
        return words;
    }
    static std::u16string Text(const char16_t* key) {
        return std::u16string(XfGetString(key).GetView());
    }

    // Declared before the driver, so it is built first and destroyed after it.
    FfTestApplication app_;
    HostTestDriver driver_;
    std::string out_;
    std::string stub_;
};

TEST_F(MainFrameAnalysisTest, AnalysisOfAllContentsAsksAndWarns) {
    MainFrame frame;
    // A fatal failure inside the helper only returns from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    Programs().GetEntries().clear();
    std::u16string said;
    Answer(&said, HostDialogId::kOk);
    frame.OnLaunchContentAnalyzer();
    EXPECT_EQ(said, Text(u"Warnings/LaunchContentsAnalyzer/NotExistsContentsAnalyzer"));

    // Cancel at the question: nothing more is shown, nothing starts.
    AddAnalyzer({}, false);
    Answer(&said, HostDialogId::kCancel);
    frame.OnLaunchContentAnalyzer();
    // The string still holds the earlier warning if no question appears, so the comparison fails
    // in that case too.
    EXPECT_EQ(said, Text(u"Messages/LaunchContentsAnalyzer/StartAnalyzingContents"));
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);

    // A movie-only analyzer over a library without movies: the warning, no process.
    Programs().GetEntries().clear();
    AddAnalyzer({0x20000000}, false);
    std::u16string warned;
    // Two boxes come from one call, so both answers are queued beforehand: the first takes the
    // question, the second the warning.
    Answer(&said, HostDialogId::kOk);
    Answer(&warned, HostDialogId::kOk);
    frame.OnLaunchContentAnalyzer();
    EXPECT_EQ(warned, Text(u"Warnings/LaunchContentsAnalyzer/CantStartAnalyzingContents"));
    EXPECT_FALSE(StubRan());
    Programs().GetEntries().clear();
    frame.Destroy();
}

TEST_F(MainFrameAnalysisTest, AnalyzerWithoutMasksGetsAllAndEveryContent) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    Programs().GetEntries().clear();
    AddAnalyzer({}, true);
    // The tree exists in memory only; the test creates none of the files named below.
    const auto root = XpMakeShared<BbContentsComposite>(XpStringT(), XpSharedPtr<BbContents>());
    const std::pair<const char*, XpFileType> files[] = {{"/pictures/a.jpg", kXpFileTypeJpegPicture},
                                                        {"/pictures/b.jpg", kXpFileTypeJpegPicture},
                                                        {"/movies/c.mpg", kXpFileTypeMpeg2}};
    for (const auto& [path, type] : files) {
        auto item = XpMakeShared<BbContentsItem>(XpFromUtf8(path), XpSharedPtr<BbContents>(),
                                                 XpFromUtf8(path));
        item->SetFileTypeAt(type, 0);
        ASSERT_EQ(root->AppendChild(item), 0);
    }
    // The launch is called directly with its entry, and no answer is queued because no question is
    // expected on this path.
    frame.LaunchContentAnalyzer(root, Programs().GetEntries().front(), true);
    const std::vector<std::string> args = Received();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "/all");
    EXPECT_EQ(args[1], "/input");
    // One key per content: two pictures and one movie give 3. The document must still exist after
    // the script has written its arguments.
    EXPECT_EQ(OrvRunTool("python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read()"
                         ".decode(\"utf-8\").count(\"<key>ContentType</key>\"))' " +
                         OrvShellQuote(args[2])),
              "3");
    Programs().GetEntries().clear();
    frame.Destroy();
}

TEST_F(MainFrameAnalysisTest, TheQuestionHoldsTheAnalyzingEventWhileItShows) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    {
        // CurrentVersion names the subkey that holds ExeName, here "1.0". The block closes the
        // hive before the installation check reads it.
        OrvMachineHive hive(app_.MachineHive());
        const std::string key = "Software\\Kivo Corporation\\Orvanta\\ContentAnalyzer";
        hive.String(key, "CurrentVersion", "1.0");
        hive.String(key + "\\1.0", "ExeName", "analyzer");
    }
    ASSERT_TRUE(SfIsContentAnalyzerInstalled());
    Programs().GetEntries().clear();
    AddAnalyzer({}, false);
    const std::string lock = XpLockFile::PathForName(kSfContentAnalyzingEvent);
    ASSERT_FALSE(lock.empty());
    // An exclusive byte lock on the event's first byte, as another program would try it.
    const auto tryLock = [&] {
        // The probe needs its own process, because fcntl locks never conflict within one process.
        // Python exits with 0 only if it got the lock, and its exit releases it, so the probe can
        // be repeated.
        int status = -1;
        (void)OrvRunForOutput(
            "python3 -c 'import fcntl,sys; f = open(sys.argv[1], \"a\"); "
            "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)' " +
                OrvShellQuote(lock) + " 2>/dev/null",
            &status);
        return status == 0;
    };
    // Set only in the dialog's handler, so a dialog that never shows fails the test as well.
    bool heldWhileShown = false;
    driver_.WhenModal(DlgAnalysisConfirm::kTemplateId, [&](HostDialog& d) {
        heldWhileShown = !tryLock();
        d.EndDialog(HostDialogId::kCancel);
    });
    auto question = XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0,
        XpMakeShared<XfData<std::list<HxDBContentData>>>(std::list<HxDBContentData>(1)));
    // Both pointers share one object, so the answer stored through the base type is read back from
    // the question below.
    XpSharedPtr<XfNotification> asked = question;
    (void)frame.OnConfirmContentAnalysis(asked);
    EXPECT_TRUE(heldWhileShown);
    // This also proves that the probe works: a broken Python command would have looked like a held
    // lock above.
    EXPECT_TRUE(tryLock());
    EXPECT_EQ(question->GetAnswer(), static_cast<int32_t>(HostDialogId::kCancel));
    EXPECT_EQ(question->GetCheckFlagName(), u"AnalysisConfirm");
    EXPECT_FALSE(StubRan());
    Programs().GetEntries().clear();
    frame.Destroy();
}

}  // namespace
