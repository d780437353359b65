// The contents viewer's registered programs, printing, and the system's power and session events,
// offscreen over the scripted movie plug-in: a program described in the user's "ExtTools" folder
// (a shell script that writes its arguments NUL-separated, read back by Python) receives the
// shown file, whose path holds blanks and quotes, as one argument; while a movie plays it starts
// only once the player has closed, and a second program command meanwhile is ignored. A raw
// picture and a machine without printers (lpstat lists none) are warned about and open no
// preview; with the private print server the preview opens on the shown picture. Suspend, resume,
// a lock and a disconnected session end a slide show or stop playback, and change nothing else.
#include "viewer/ui/DlgContentsViewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfStringsManager.h"
#include "framework/tests/fakeplayer/FakePlayerControl.h"
#include "framework/tests/fakeplayer/FakePlayerLibrary.h"
#include "host/ui/HostSystemEvents.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpFileType.h"
#include "imaging/tests/RawTestUtil.h"
#include "output/FfViewPrintPreview.h"
#include "output/gui/DlgPrintPreview.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvPlist.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgMessage.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace viewer_programs_test {

using Dlg = DlgContentsViewer;

constexpr int64_t kSecond = 10000000;  // the player's 100-ns units
// The first entry of the viewer's program list, numbered as the main view numbers the lists.
constexpr uint32_t kFirstProgram = Dlg::kCmdFirstProgram + 1;

// Brings the toolkit's UTF-16 text into UTF-8, so that menu, message and path texts can be
// compared with plain std::string values and print readably when an expectation fails.
std::string ProgramsText(const std::u16string& text) {
    return XpToUtf8(XpStringT(text));
}

// Builds the list entry for a file on disk. The type is whatever the caller passes and is not read
// from the file, which is why a text file can stand in for a movie.
XpSharedPtr<BbContents> ProgramsContent(const std::string& path, XpFileType type) {
    // One parent folder item, made on the first call and shared by the entries of all the cases in
    // this process.
    static const XpSharedPtr<BbContents> folder(
        XpMakeShared<BbContentsItem>(u"pictures", XpSharedPtr<BbContents>()));
    // The part after the last slash: "/home/a/MOV_1.mp4" gives "MOV_1.mp4". Without a slash, rfind
    // returns npos, npos + 1 wraps to 0 and the whole text is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    auto content = XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(XpFromUtf8(name), folder, XpFromUtf8(path)));
    content->SetFileTypeAt(type, 0);
    content->UpdateLocation();
    return content;
}

// Sets up the stub program, the scripted player and an owner window, and gives the cases the
// helpers to run a viewer over them. A derived fixture picks a print server by filling cupsServer_
// before it calls this SetUp; left empty, the environment keeps its own setting.
class DlgContentsViewerProgramsTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        // The print server the case names, before the application's spooler first asks.
        if (!cupsServer_.empty()) {
            cups_ = std::make_unique<ScopedEnv>("CUPS_SERVER", cupsServer_.c_str());
        }
        // The stub program and its description in the user's folder, before the application
        // reads the program lists.
        const std::string tools = app_.HomeFolder() + "/Tools \"n\" 'stubs'";
        // The command prints "ok" only if mkdir succeeded, so comparing the output also checks the
        // exit status. The quotes and blanks in the folder name put the program's own path to the
        // test as well as its argument.
        ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(tools) + " && echo ok"), "ok\n");
        stub_ = tools + "/write args.sh";
        argvFile_ = app_.HomeFolder() + "/argv.bin";
        // The shell's printf repeats its format for each argument, so a run leaves every argument
        // followed by a NUL, then a newline. The text is collected in a ".part" file and renamed
        // at the end, so once argvFile_ exists it is complete. The stream is a temporary that
        // closes at the semicolon, before the mode is changed and the script can be started.
        std::ofstream(stub_, std::ios::binary)
            << "#!/bin/sh\nprintf '%s\\0' \"$@\" >> " << OrvShellQuote(argvFile_ + ".part")
            << "\nprintf '\\n' >> " << OrvShellQuote(argvFile_ + ".part") << "\nmv "
            << OrvShellQuote(argvFile_ + ".part") << " " << OrvShellQuote(argvFile_) << "\n";
        ::chmod(stub_.c_str(), 0755);
        // Both types the cases start the program on, a JPEG still and an MP4 movie. The raw type
        // is not among them.
        const std::string masks =
            "['" + Hex(kXpFileTypeJpegPicture) + "', '" + Hex(kXpFileTypeMp4) + "']";
        const std::string described = app_.DataFolder() + "/Kivo Corporation/Orvanta/ExtTools";
        std::filesystem::create_directories(described);
        // The description is handed over as the text of a Python dictionary, so the folder, which
        // holds single quotes, has to pass through PythonString first.
        ASSERT_TRUE(OrvWritePlist(described + "/1.xml",
                                  "{'AppName': 'Argument Writer', 'GroupApp': True, "
                                  "'DisplayLevel': 2, 'InstalledLocation': " +
                                      PythonString(tools) + ", 'ExeName': 'write args.sh', " +
                                      "'ContentTypeMaskList': " + masks + "}"));

        uitest::DialogTest::SetUp();
        // No main view runs here to number the programs, so the fixture sets the command bases
        // itself and then has the ids assigned.
        SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
        programs.SetCommandIdBases(41000, 41031, 41060, 41051, 41090, 41095);
        programs.AssignCommandIds();
        // Only injected events: nothing of the machine's own bus.
        HostSystemEvents::StopListening();

        std::string error;
        // Load fills `error` on failure; the message is streamed after the call, so the reason
        // shows in the test's output. The control is fetched only after a successful load.
        ASSERT_TRUE(library_.Load(ORV_FAKE_PLAYER_PATH, app_.SharedFolder(), error)) << error;
        control_ = library_.Control();
        control_->claimedType = kXpFileTypeMp4;
        {
            // The picture size and the length are shared with the player and are written under its
            // mutex. The length is 90 * 10,000,000 = 900,000,000 units, or 90 seconds, long enough
            // that a movie does not run out while a case looks at it.
            std::lock_guard<std::mutex> lock(control_->mutex);
            control_->width = 640;
            control_->height = 360;
            control_->duration = 90 * kSecond;
        }
        ASSERT_TRUE(owner_.CreateTop({0, 0, 1600, 1000}, u"Library"));
        // The callback gets a bare pointer to owner_, so the window is created before this and the
        // callback is removed before the window goes.
        FfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &owner_);
        driver_.Show(owner_);
    }
    void TearDown() override {
        // First of all, since the registered callback still points at owner_, which the next step
        // destroys.
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        owner_.Destroy();
        uitest::DialogTest::TearDown();
        // Last, so that CUPS_SERVER keeps its value until the base class has finished its own
        // teardown. Does nothing when the case named no server.
        cups_.reset();
    }

    // Lower-case hex digits without a "0x" prefix, the form in which the program's description
    // lists its types: a value of 0x1A would give "1a".
    static std::string Hex(XpFileType type) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", type);
        return text;
    }
    // A single-quoted Python literal for the descriptions. The text must hold no line break, as
    // that is not escaped.
    static std::string PythonString(const std::string& text) {
        std::string quoted = "'";
        for (const char c : text) {
            // A quote would end the literal early and a backslash would start an escape, so each
            // gets a backslash before it: it's becomes 'it\'s'.
            if (c == '\'' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return quoted + "'";
    }

    // A grey 640 x 480 JPEG in a folder whose name, like the file's, holds blanks and quotes.
    XpSharedPtr<BbContents> Still(const std::string& name) {
        // The grey is 60 % of 255, that is 153 in each channel, the value the preview case looks
        // for on its page.
        const std::string fixture = OrvFixtureFile(
            "viewer-programs-grey.jpg", "convert -size 640x480 xc:gray60 ppm:- | cjpeg > %OUT%");
        const std::string folder = app_.HomeFolder() + "/My \"Best\" 'Shots'";
        // With -p an existing folder is no error, so one case can make several stills. The checks
        // here are EXPECTs because an ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(folder) + " && echo ok"), "ok\n");
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(OrvCopyFixture(fixture, path));
        return ProgramsContent(path, kXpFileTypeJpegPicture);
    }
    XpSharedPtr<BbContents> Movie(const std::string& name) {
        const std::string path = app_.HomeFolder() + "/" + name;
        // The content does not matter, since the scripted player supplies the size and length. The
        // temporary stream has closed the file before the entry is built.
        std::ofstream(path) << "movie";
        return ProgramsContent(path, kXpFileTypeMp4);
    }
    // A camera raw file around a red JPEG preview.
    XpSharedPtr<BbContents> Raw(const std::string& name) {
        const std::string preview = OrvFixtureFile(
            "viewer-programs-preview.jpg", "convert -size 640x480 xc:red ppm:- | cjpeg > %OUT%");
        std::ifstream in(preview, std::ios::binary);
        // The empty braces make the end-of-stream iterator, so this reads the whole preview, which
        // is then embedded in the raw file.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        raw_test::KxrSpec spec;
        spec.orientation = 1;
        const std::string path = app_.HomeFolder() + "/" + name;
        std::ofstream(path, std::ios::binary) << raw_test::MakeKxr(bytes, spec);
        return ProgramsContent(path, kXpFileTypeKxr);
    }

    // Runs the viewer; `look` sees it once `ready` holds; then it is closed.
    void Run(const BbContentsVector& list, const std::function<bool(Dlg&)>& ready,
             const std::function<void(Dlg&)>& look) {
        Dlg dialog(&list, 0, 0.0, false, &owner_);
        bool looked = false;
        // Registered before DoModal, which does not return until the dialog has closed; the
        // callback therefore runs inside it, and the locals it captures by reference are still
        // alive.
        driver_.WhenModal(Dlg::kTemplateId, [&](HostDialog& d) {
            auto& viewer = static_cast<Dlg&>(d);
            const bool shown = driver_.PumpUntil([&] { return ready(viewer); });
            EXPECT_TRUE(shown) << std::hex << viewer.GetController()->GetState();
            if (shown) {
                // An ASSERT that fails inside `look` leaves only that function: the viewer is
                // still closed below and counts as looked at, with the failure already recorded.
                look(viewer);
                looked = true;
            }
            // Reached whether or not `ready` came to hold, as otherwise DoModal would never return
            // and the test would hang.
            viewer.EndDialog(HostDialogId::kCancel);
        });
        (void)dialog.DoModal();
        // Also catches a viewer that never opened, in which case the callback and its own checks
        // did not run at all.
        EXPECT_TRUE(looked);
    }
    // Compares the whole state, not single bits, so a still being edited does not count as shown.
    static bool StillShown(Dlg& viewer) {
        return viewer.GetController()->GetState() == (kFfStateStillPart | kFfStateShowing) &&
               !viewer.IsBusy();
    }
    // The whole state again: an open movie that is stopped or paused is not playing.
    static bool Playing(Dlg& viewer) {
        return viewer.IsMovieOpen() &&
               viewer.GetController()->GetState() == (kFfStateMoviePart | kFfStatePlaying);
    }
    // A command as a menu posts it.
    static void SendCommand(Dlg& viewer, uint32_t id) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand, id, 0);
    }
    // Clicks a main-bar button as the mouse does, at the middle of its rectangle, after checking
    // that it exists and is enabled. A failed ASSERT ends only this helper, and the calling case
    // goes on.
    void ClickMain(Dlg& viewer, uint32_t button) {
        HostToolBarCtrl& bar = *viewer.ToolBar(Dlg::kIdMainBar);
        const HostToolButtonState state = driver_.ToolBarButton(bar, button);
        ASSERT_TRUE(state.exists) << button;
        ASSERT_TRUE(state.enabled) << button;
        const HostPoint centre{(state.rect.left + state.rect.right) / 2,
                               (state.rect.top + state.rect.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, centre);
        driver_.Release(bar, HostMouseButton::Left, centre);
        // Lets the click's command run, along with any modal window it opens; the cases rely on
        // this when they read the message text right after the click.
        driver_.Pump();
    }
    // The runs of the stub: each run's arguments, as Python splits the file.
    std::vector<std::vector<std::string>> StubRuns() {
        // Each newline ends a run and each NUL an argument, so the empty piece after the last
        // separator is cut off with [:-1]. The output has one line a run with "|" between
        // arguments, so no argument may hold a "|" or a newline. The Python text itself uses
        // double quotes only, because the shell gets it in single quotes. If the file is missing,
        // nothing is printed and the result is empty.
        const std::string text = OrvRunForOutput(
            "python3 -c 'import sys\n"
            "for run in open(sys.argv[1], \"rb\").read().split(b\"\\n\")[:-1]:\n"
            "    print(\"|\".join(x.decode() for x in run.split(b\"\\0\")[:-1]))' " +
            OrvShellQuote(argvFile_));
        std::vector<std::vector<std::string>> runs;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // If no newline is left, `end` is npos and substr stops at the end of the text, so the
            // last line is still taken.
            const std::string line = text.substr(start, end - start);
            std::vector<std::string> words;
            size_t from = 0;
            // Takes the words that a bar follows: for "a|b" this pushes "a" and leaves `from` at
            // 2, and the "b" is added after the loop.
            for (size_t bar = line.find('|'); bar != std::string::npos;
                 bar = line.find('|', from)) {
                words.push_back(line.substr(from, bar - from));
                from = bar + 1;
            }
            // The rest after the last bar. A line without a bar arrives here whole and makes a run
            // of one argument, the result the cases expect.
            words.push_back(line.substr(from));
            runs.push_back(words);
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return runs;
    }
    // Pumps while it waits, since the viewer needs its messages handled to close the player and
    // start the program. It looks for the renamed file, so the arguments can be read at once.
    bool StubHasRun() {
        return driver_.PumpUntil([&] { return ::access(argvFile_.c_str(), F_OK) == 0; });
    }
    // Answers the next message box with OK and keeps its text.
    void AnswerMessage(std::string* said) {
        // Captures the pointer by value, not the parameter by reference: the box opens after this
        // function has returned. The string it points to must live until then.
        driver_.WhenModal(DlgMessage::kTemplateId, [this, said](HostDialog& m) {
            *said = ProgramsText(m.GetItemText(DlgMessage::kIdMessage));
            driver_.Click(*m.GetDlgItem(HostDialogId::kOk));
        });
    }

    // Read once, at the start of SetUp; setting it later has no effect.
    std::string cupsServer_;
    std::unique_ptr<ScopedEnv> cups_;
    std::string stub_;
    std::string argvFile_;
    FakePlayerLibrary library_;
    // Points into library_ and is null until SetUp has loaded it.
    FakePlayerControl* control_ = nullptr;
    uitest::PromptWindow owner_;
};

TEST_F(DlgContentsViewerProgramsTest, TheProgramMenuRunsTheProgramWithTheShownFileAsOneArgument) {
    const BbContentsVector list{Still("it's a \"grey\" one.jpg")};
    // Taken from the entry itself, so the program's argument is compared with the path the viewer
    // was given.
    const std::string path = ProgramsText(std::u16string(list.front()->GetFilePath().GetView()));
    Run(list, StillShown, [&](Dlg& viewer) {
        // The choice is scripted before the click, because the menu opens and is answered while
        // the click is being handled.
        driver_.ScriptPopup(kFirstProgram);
        ClickMain(viewer, Dlg::kBtnProgram);
        ASSERT_EQ(ProgramsText(driver_.LastPopup().back().text), "Argument Writer");
        EXPECT_TRUE(driver_.LastPopup().back().enabled);
        ASSERT_TRUE(StubHasRun());
        // One run with one argument. Had the path been split at its blanks, or its quotes been
        // taken by a shell, the inner list would hold more words or a different text.
        EXPECT_EQ(StubRuns(), (std::vector<std::vector<std::string>>{{path}}));
        EXPECT_EQ(viewer.PendingProgram(), 0);
        // The shown picture is opened again after the program.
        EXPECT_TRUE(driver_.PumpUntil([&] { return StillShown(viewer); }));
    });
}

TEST_F(DlgContentsViewerProgramsTest,
       WhileAMoviePlaysTheProgramWaitsForThePlayerAndASecondIsIgnored) {
    const BbContentsVector list{Movie("MOV_1 \"take\" 'two'.mp4")};
    const std::string path = ProgramsText(std::u16string(list.front()->GetFilePath().GetView()));
    Run(list, Playing, [&](Dlg& viewer) {
        // Counts the calls the player has recorded under exactly this name. The list is kept in a
        // local so that both iterators belong to the same vector.
        const auto count = [&](const char* call) {
            const std::vector<std::string> calls = control_->Calls();
            return std::count(calls.begin(), calls.end(), call);
        };
        SendCommand(viewer, kFirstProgram);
        // The player is yet to close; nothing has run, and a second command is dropped.
        EXPECT_EQ(viewer.PendingProgram(), static_cast<int32_t>(kFirstProgram));
        EXPECT_EQ(count("Close"), 0);
        EXPECT_NE(::access(argvFile_.c_str(), F_OK), 0);
        SendCommand(viewer, kFirstProgram);
        // Only now are messages pumped, which lets the player close and the waiting program start.
        ASSERT_TRUE(StubHasRun());
        EXPECT_EQ(count("Close"), 1);
        EXPECT_EQ(viewer.PendingProgram(), 0);
        // The movie is opened again after the program.
        EXPECT_TRUE(driver_.PumpUntil([&] { return count("Open") == 2; }));
        EXPECT_EQ(StubRuns(), (std::vector<std::vector<std::string>>{{path}}));
    });
}

TEST_F(DlgContentsViewerProgramsTest, ARawPictureIsWarnedAboutAndOpensNoPreview) {
    const BbContentsVector list{Raw("shot.kxr")};
    Run(list, StillShown, [&](Dlg& viewer) {
        std::string said;
        // Registered first, since the box is modal and is answered within the click.
        AnswerMessage(&said);
        ClickMain(viewer, Dlg::kBtnPrint);
        EXPECT_EQ(said, ProgramsText(
                            std::u16string(XfGetString(u"Warnings/Print/RAWFilesOnly").GetView())));
        // The answer was used up, so the message box did open.
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    });
}

class DlgContentsViewerNoPrinterTest : public DlgContentsViewerProgramsTest {
  protected:
    void SetUp() override {
        // A server address where nothing listens: no destination at all.
        cupsServer_ = app_.HomeFolder() + "/no-cupsd.sock";
        // The address has to be in place before this call, which puts it into the environment.
        DlgContentsViewerProgramsTest::SetUp();
    }
};

TEST_F(DlgContentsViewerNoPrinterTest, WithoutAPrinterCtrlPIsWarnedAboutAndOpensNoPreview) {
    // lpstat inherits CUPS_SERVER from this process. Its complaint about the missing server goes
    // to stderr and is dropped, so an empty output means that no printer is listed.
    EXPECT_EQ(OrvRunForOutput("lpstat -v 2>/dev/null"), "");
    const BbContentsVector list{Still("IMG_1.jpg")};
    Run(list, StillShown, [&](Dlg& viewer) {
        std::string said;
        AnswerMessage(&said);
        bool previewed = false;
        // Not expected to run. It is there so that a preview opened by mistake is noted and
        // closed, and does not block the case.
        driver_.WhenModal(DlgPrintPreview::kTemplateId, [&](HostDialog& preview) {
            previewed = true;
            preview.EndDialog(HostDialogId::kCancel);
        });
        driver_.Key(viewer, HostKeyOf('P'), HostModifiers(HostModifiers::kControl));
        driver_.Pump();
        EXPECT_EQ(said, ProgramsText(
                            std::u16string(XfGetString(u"Warnings/Print/Unprepared").GetView())));
        EXPECT_FALSE(previewed);
        // Exactly one answer is removed: the preview's was never used, and it does not stay behind
        // in the driver.
        EXPECT_EQ(driver_.DropModalAnswers(DlgPrintPreview::kTemplateId), 1u);
    });
}

class DlgContentsViewerPrintTest : public DlgContentsViewerProgramsTest {
  protected:
    void SetUp() override {
        cupsServer_ = OrvCupsServerAddress();
        // Stops before the base SetUp, because an empty address would leave the environment alone
        // and the case would run against the machine's own printers.
        ASSERT_FALSE(cupsServer_.empty()) << "no private print server (ctest starts it)";
        DlgContentsViewerProgramsTest::SetUp();
    }
};

TEST_F(DlgContentsViewerPrintTest, ThePreviewOpensOnTheShownPicture) {
    EXPECT_NE(OrvRunForOutput("lpstat -v").find("device for Test:"), std::string::npos);
    const BbContentsVector list{Still("IMG_1.jpg")};
    Run(list, StillShown, [&](Dlg& viewer) {
        bool previewed = false;
        driver_.WhenModal(DlgPrintPreview::kTemplateId, [&](HostDialog& d) {
            auto& preview = static_cast<DlgPrintPreview&>(d);
            driver_.Pump();
            FfViewPrintPreview& pages = preview.GetController();
            EXPECT_EQ(pages.GetMode(), kFfPrintPreviewViewerPicture);
            EXPECT_EQ(pages.GetPageCount(), 1);
            // The page is the viewer's grey picture.
            const XpSharedPtr<XpPixmapBase> page = pages.GetPagePixmap(0, false);
            EXPECT_TRUE(page);
            if (page) {
                // The middle pixel of the page, with three bytes to a pixel: on a page 600 wide
                // the offset into the row is 300 * 3 = 900. The tolerance of 6 around 153 leaves
                // room for JPEG and scaling losses.
                const uint8_t* pixel =
                    page->GetPlane(0)->Row(page->GetHeight() / 2) + page->GetWidth() / 2 * 3;
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(pixel[c], 153, 6) << c;
                }
            }
            previewed = true;
            preview.EndDialog(HostDialogId::kCancel);
        });
        ClickMain(viewer, Dlg::kBtnPrint);
        // The preview is modal and closes within the click, so the flag is final by now.
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(StillShown(viewer));
    });
}

// Suspend, resume, a lock and a disconnected session, each against a slide show, playback and a
// still shown in the window.
TEST_F(DlgContentsViewerProgramsTest, PowerAndSessionEventsEndTheSlideShowOrStopPlayback) {
    struct Case {
        uint32_t message;
        uint32_t event;
        bool acts;
    };
    // Resuming counts as well as suspending, while unlocking and reconnecting must leave
    // everything running.
    const Case cases[] = {
        {HostMsg::kPowerBroadcast, HostPowerEvent::kSuspend, true},
        {HostMsg::kPowerBroadcast, HostPowerEvent::kResumeSuspend, true},
        {HostMsg::kSessionChange, HostSessionEvent::kSessionLock, true},
        {HostMsg::kSessionChange, HostSessionEvent::kConsoleDisconnect, true},
        {HostMsg::kSessionChange, HostSessionEvent::kSessionUnlock, false},
        {HostMsg::kSessionChange, HostSessionEvent::kConsoleConnect, false},
    };
    const BbContentsVector movie{Movie("MOV_1.mp4")};
    // Two entries, so that the slide show has another picture to go to.
    const BbContentsVector stills{Still("IMG_1.jpg"), Still("IMG_2.jpg")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.event));
        Run(movie, Playing, [&](Dlg& viewer) {
            // An injected event can reach the viewer only if it has registered itself, so this
            // separates a missing registration from a wrong reaction.
            EXPECT_TRUE(HostSystemEvents::IsRegistered(viewer));
            HostSystemEvents::InjectForTesting(c.message, c.event);
            driver_.Pump();
            if (c.acts) {
                EXPECT_TRUE(driver_.PumpUntil([&] { return !Playing(viewer); }));
                // Having left the playing state is not enough: the activity part must be
                // "showing", which rules out a pause.
                EXPECT_EQ(viewer.GetController()->GetState() & kFfStateActivityMask,
                          kFfStateShowing);
            } else {
                EXPECT_TRUE(Playing(viewer));
            }
        });
        Run(stills, StillShown, [&](Dlg& viewer) {
            // A still in the window: nothing changes.
            HostSystemEvents::InjectForTesting(c.message, c.event);
            // Gives a wrong reaction the chance to happen before the checks that nothing changed.
            driver_.Pump();
            EXPECT_TRUE(StillShown(viewer));
            EXPECT_FALSE(viewer.GetController()->IsSlideShow());
            EXPECT_TRUE(viewer.IsVisible());
            // A slide show begun in the window ends back in it.
            driver_.Key(viewer, HostFunctionKey(11));
            driver_.Pump();
            ASSERT_TRUE(viewer.GetController()->IsSlideShow());
            HostSystemEvents::InjectForTesting(c.message, c.event);
            driver_.Pump();
            if (c.acts) {
                EXPECT_TRUE(
                    driver_.PumpUntil([&] { return !viewer.GetController()->IsSlideShow(); }));
                // The event ends the slide show, not the viewer, whose modal run goes on.
                EXPECT_TRUE(viewer.IsModal());
            } else {
                EXPECT_TRUE(viewer.GetController()->IsSlideShow());
                // These events leave the show running, so the case ends it by hand, and the viewer
                // is back in its window before Run closes it.
                driver_.Key(viewer, HostKey::Escape);
                EXPECT_TRUE(
                    driver_.PumpUntil([&] { return !viewer.GetController()->IsSlideShow(); }));
            }
        });
    }
}

}  // namespace viewer_programs_test
