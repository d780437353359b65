// The main view's external-program commands on a frame of a first start the user cancelled (an
// empty library): a main-list program with "EveryTimeEnable" is enabled and starts (a stub
// writing its arguments NUL-separated, read back by Python) although the pane shows nothing,
// one without it stays disabled; the export commands stay disabled without contents; a program
// chosen in the chooser is registered and started, the twenty-first refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/AppMainFramePlacement.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostFileDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgMessage.h"
#include "ui/DlgSelectExtApp.h"

namespace {

// Drives a MainView inside a MainFrame through RouteCommand, which serves both to ask whether a
// command is enabled (Update) and to run it (Execute). The tests reach the program lists through
// the application's configuration, either filling them directly or letting the register command do
// so, and then look at command state, list contents and dialog text. Started programs are small
// shell scripts that leave a file in the home folder, and its appearance proves the start. Each
// test empties the lists it filled before destroying its frame.
class MainViewExtProgramsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    // The answer comes back in ui, which the Update handler changes, so RouteCommand's own result
    // is dropped.
    static bool Enabled(MainView& view, uint32_t id) {
        HostCommandUi ui(id);
        (void)view.RouteCommand(id, HostCommandKind::Update, &ui);
        return ui.IsEnabled();
    }
    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainViewExtProgramsTest, EveryTimeEnableStartsWithoutContents) {
    MainFrame frame;
    // A fatal assertion inside the helper only leaves the helper; the wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    const std::string out = app_.HomeFolder() + "/args";
    const std::string stub = app_.ProgramFolder() + "/tool";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run. The shell's printf repeats its format for each
    // argument, so two arguments give "--every", NUL, "time on", NUL.
    std::ofstream(stub, std::ios::binary)
        << "#!/bin/sh\nprintf '%s\\0' \"$@\" > " << OrvShellQuote(out) << "\n";
    ::chmod(stub.c_str(), 0755);
    SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
    SfExtProgramEntry always;
    always.CommandId = 41001;
    always.ProgramPath = XpFromUtf8(stub);
    // The quotes group the words: two arguments are expected, the second containing a space and no
    // quote characters.
    always.Option = u"--every \"time on\"";
    always.EveryTimeEnable = true;
    // Copied so that, apart from its id, this entry differs only in the flag; a different enabled
    // state then comes from EveryTimeEnable.
    SfExtProgramEntry checked = always;
    checked.CommandId = 41002;
    checked.EveryTimeEnable = false;
    programs.GetEntries().assign({always, checked});
    SfExtProgramEntry exporter = checked;
    exporter.CommandId = 41096;
    programs.GetSixthList().assign({exporter});

    EXPECT_TRUE(Enabled(*view, 41001));
    EXPECT_FALSE(Enabled(*view, 41002));
    EXPECT_FALSE(Enabled(*view, 41096));
    EXPECT_FALSE(Enabled(*view, kCmdExportPaneToDevice));

    ASSERT_TRUE(view->RouteCommand(41001, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(OrvWaitUntil([&] { return ::access(out.c_str(), F_OK) == 0; }, out));
    // Every argument ends in a NUL, so splitting two of them yields three pieces, the last one
    // empty; [:-1] drops it.
    EXPECT_EQ(OrvRunTool("python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read()"
                         ".split(b\"\\0\")[:-1])' " +
                         OrvShellQuote(out)),
              "[b'--every', b'time on']");
    programs.GetEntries().clear();
    programs.GetSixthList().clear();
    frame.Destroy();
}

// A program chosen in the chooser joins the registered programs (the second list) and is started
// at once; with twenty registered, the next is refused with the warning.
TEST_F(MainViewExtProgramsTest, ARegisteredProgramJoinsTheListAndTheTwentyFirstIsRefused) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    // The space in the file name makes the start depend on the path being passed on as one piece.
    const std::string stub = app_.ProgramFolder() + "/viewer tool";
    const std::string ran = app_.HomeFolder() + "/ran";
    std::ofstream(stub, std::ios::binary) << "#!/bin/sh\ntouch " << OrvShellQuote(ran) << "\n";
    ::chmod(stub.c_str(), 0755);
    // Queues the chooser's answer before the command that opens it. The inner lambda copies name
    // and stub because it runs after this call has returned, when a temporary passed as name is
    // gone.
    const auto choose = [&](const std::u16string& name) {
        driver_.WhenModal(DlgSelectExtApp::kTemplateId, [=, this](HostDialog& d) {
            // Set before the click, since Browse is what opens the file dialog that takes this
            // path.
            HostFileDialog::ScriptForTesting(XpFromUtf8(stub));
            driver_.Click(*d.GetDlgItem(DlgSelectExtApp::kIdBrowse));
            d.SetItemText(DlgSelectExtApp::kIdName, name);
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        });
    };
    std::vector<std::u16string> said;
    const auto answer = [&] {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& m) {
            said.push_back(m.GetItemText(DlgMessage::kIdMessage));
            driver_.Click(*m.GetDlgItem(HostDialogId::kOk));
        });
    };
    SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
    programs.GetSecondList().clear();
    choose(u"Viewer Tool");
    ASSERT_TRUE(view->RouteCommand(kCmdRegisterProgram, HostCommandKind::Execute, nullptr));
    // No answer left over means the chooser really opened and used the queued one.
    EXPECT_EQ(driver_.DropModalAnswers(DlgSelectExtApp::kTemplateId), 0u);
    EXPECT_TRUE(OrvWaitUntil([&] { return ::access(ran.c_str(), F_OK) == 0; }, "the start"));
    ASSERT_EQ(programs.GetSecondList().size(), 1u);
    EXPECT_EQ(XpToUtf8(programs.GetSecondList().front().ProgramPath), stub);
    EXPECT_EQ(XpToUtf8(programs.GetSecondList().front().AppName), "Viewer Tool");
    EXPECT_GE(programs.GetSecondList().front().CommandId, 41031);

    // Grows the list from 1 to 20. The current size is appended to the path ("viewer tool1" up to
    // "viewer tool19"), so FindOrAdd meets a new program each time; a repeated path could be found
    // instead of added, and the loop would not end. The id is zeroed so that no copy carries the
    // first entry's id.
    while (programs.GetSecondList().size() < 20) {
        SfExtProgramEntry entry = programs.GetSecondList().front();
        entry.ProgramPath = XpFromUtf8(stub + std::to_string(programs.GetSecondList().size()));
        entry.CommandId = 0;
        (void)programs.FindOrAdd(entry);
    }
    said.clear();
    choose(u"One Too Many");
    answer();
    // A refusal still counts as a handled command, so the result is true; the unchanged size and
    // the single message show that nothing was added.
    ASSERT_TRUE(view->RouteCommand(kCmdRegisterProgram, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(programs.GetSecondList().size(), 20u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(XpStringT(said[0]),
              XfFormatString(u"Warnings/ExternalProgram/PreventMoreRegisteration", 20));
    programs.GetSecondList().clear();
    frame.Destroy();
}

}  // namespace
