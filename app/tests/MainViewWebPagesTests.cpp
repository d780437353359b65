// The main view's help and web pages. The addresses are taken apart by Python's urllib.parse;
// through the view, a stub "xdg-open" first on PATH records its arguments NUL-separated, the
// suite's region, version and page addresses lying in a machine hive the sqlite3 shell writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/MainViewWebPages.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostKeys.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"

namespace {

// The query of a URL as Python's parse_qs gives it, with the address before it.
std::string ParsedPageUrl(const XpStringT& url) {
    // Only scheme, host, path and query pairs are printed, so a fragment is lost here. Unescaped,
    // a region of "U S&A=1#x" would come out as REGION "U S" plus a parameter A of "1". Sorting
    // makes the order of parameters irrelevant, and blank values are kept so that an empty
    // parameter shows up as a mismatch.
    return OrvRunTool(
        "python3 -c 'import sys, urllib.parse as p; u = p.urlsplit(sys.argv[1]); "
        "print(u.scheme + \"://\" + u.netloc + u.path, "
        "sorted(p.parse_qs(u.query, keep_blank_values=True).items()))' " +
        OrvShellQuote(XpToUtf8(url)));
}

TEST(MainViewWebPagesTest, TheRegionAndTheVersionArriveAsTheirOwnParameters) {
    const std::string feedback = XpToUtf8(kMainViewFeedbackPageDefault);
    const std::string support = XpToUtf8(kMainViewSupportPageDefault);
    struct Case {
        XpStringT url;
        std::string parsed;
    } cases[] = {
        {MainViewFeedbackPageUrl(kMainViewFeedbackPageDefault, u"", u"3.1.2.1028"),
         feedback + " [('REGION', ['JPN']), ('VER', ['3.1.02'])]"},
        {MainViewFeedbackPageUrl(kMainViewFeedbackPageDefault, u"USA", u"3.1"),
         feedback + " [('REGION', ['USA']), ('VER', ['2.1.00'])]"},
        {MainViewFeedbackPageUrl(kMainViewFeedbackPageDefault, u"U S&A", u""),
         feedback + " [('REGION', ['U S&A']), ('VER', ['2.1.00'])]"},
        {MainViewFeedbackPageUrl(kMainViewFeedbackPageDefault, u"DEU", u"10.0.7.1"),
         feedback + " [('REGION', ['DEU']), ('VER', ['10.0.07'])]"},
        {MainViewSupportPageUrl(kMainViewSupportPageDefault, u""), support + " []"},
        {MainViewSupportPageUrl(kMainViewSupportPageDefault, u"U S&A=1#x"),
         support + " [('REGION', ['U S&A=1#x'])]"},
        // An address from the store that has a query already keeps it.
        {MainViewSupportPageUrl(u"https://kivo.example/help?lang=en", u"USA"),
         "https://kivo.example/help [('REGION', ['USA']), ('lang', ['en'])]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsedPageUrl(c.url), c.parsed) << XpToUtf8(c.url);
    }
}

// The scheme is compared without regard to case, and a bare path, having no scheme, is refused
// like a foreign one.
TEST(MainViewWebPagesTest, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(MainViewIsWebAddress(u"https://kivo.example/"));
    EXPECT_TRUE(MainViewIsWebAddress(u"HTTP://kivo.example/"));
    EXPECT_FALSE(MainViewIsWebAddress(u"ftp://kivo.example/"));
    EXPECT_FALSE(MainViewIsWebAddress(u"file:///etc/passwd"));
    EXPECT_FALSE(MainViewIsWebAddress(u"/usr/bin/xterm"));
    EXPECT_FALSE(MainViewIsWebAddress(u""));
}

class MainViewHelpAndPagesTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        const std::string tools = app_.HomeFolder() + "/tools";
        ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
        // The stub creates this file on its first start, so its absence means that nothing was
        // opened.
        opened_ = app_.HomeFolder() + "/opened";
        std::ofstream(tools + "/xdg-open", std::ios::binary)
            << "#!/bin/sh\nprintf '%s\\0' \"$@\" >> " << OrvShellQuote(opened_) << "\n";
        ::chmod((tools + "/xdg-open").c_str(), 0755);
        // The value is copied before setenv, which may invalidate the pointer getenv returned. The
        // old folders stay behind the stub's, because sh, python3 and xmllint are still looked up
        // there.
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        ::setenv("PATH", (tools + ":" + oldPath_).c_str(), 1);
        // The suite as an installer leaves it: the browser beside the program, the suite's
        // folder with its version text, the region.
        OrvMachineHive hive(app_.MachineHive());
        // The keys form a chain: each "CurrentVersion" of "1.0" names the subkey holding the
        // actual values, for the browser as for GlobalSettings. The suite's "InstalledLocation" is
        // the root folder, where Version.txt is written below.
        hive.String("Software\\Kivo Corporation\\Orvanta", "InstalledLocation", app_.Root());
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser", "CurrentVersion", "1.0");
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser\\1.0", "InstalledLocation",
                    app_.ProgramFolder());
        hive.String("Software\\Kivo Corporation\\Orvanta\\Browser\\1.0", "ExeName", "ORVBrowser");
        hive.String("Software\\Kivo Corporation\\Orvanta\\GlobalSettings", "CurrentVersion", "1.0");
        // The feedback test expects this text back as VER "3.1.02", so neither the fourth part nor
        // the line ending may reach the address.
        std::ofstream(app_.Root() + "/Version.txt") << "3.1.2.1028\r\n";
    }
    // PATH belongs to the whole process, so it is put back for the tests that run after this one.
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        HostUiTest::TearDown();
    }
    // What the stub was given, one Python list per start.
    std::string Opened() const {
        if (::access(opened_.c_str(), F_OK) != 0) {
            return "[]";
        }
        // Each argument ends in a NUL, so the split leaves an empty last piece, which [:-1] drops:
        // "a\0b\0" gives [b'a', b'b']. Starts are not marked off from each other; the arguments of
        // all of them form one flat list.
        return OrvRunTool(
            "python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read()"
            ".split(b\"\\0\")[:-1])' " +
            OrvShellQuote(opened_));
    }
    static bool Enabled(MainView& view, uint32_t id) {
        HostCommandUi ui(id);
        (void)view.RouteCommand(id, HostCommandKind::Update, &ui);
        return ui.IsEnabled();
    }

    // The last part must match the GlobalSettings "CurrentVersion" that SetUp writes.
    static constexpr char kGlobal[] = "Software\\Kivo Corporation\\Orvanta\\GlobalSettings\\1.0";
    FfTestApplication app_;
    HostTestDriver driver_;
    std::string opened_;
    std::string oldPath_;
};

// The same view is used before and after the page is copied, so the command has to look for the
// file anew each time. Opened() is read without waiting, which relies on the stub having finished
// when the key call returns.
TEST_F(MainViewHelpAndPagesTest, F1OpensTheHelpPageOnceItIsInstalled) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(*view, kCmdHelp));
    driver_.Key(*view->GetContentsPane(), HostFunctionKey(1));
    driver_.Key(*view->GetContentsPane(), HostKey::Help);
    EXPECT_EQ(Opened(), "[]");

    ASSERT_EQ(::mkdir((app_.ProgramFolder() + "/help").c_str(), 0755), 0);
    ASSERT_TRUE(app_.CopyProgramFile("help/LVNGuide.html"));
    EXPECT_TRUE(Enabled(*view, kCmdHelp));
    driver_.Key(*view->GetContentsPane(), HostFunctionKey(1));
    const std::string help = app_.ProgramFolder() + "/help/LVNGuide.html";
    EXPECT_EQ(Opened(), "[b'" + help + "']");
    // Starting at -1 keeps a run that sets no status from passing as success.
    int status = -1;
    OrvRunForOutput("xmllint --html --noout " + OrvShellQuote(help), &status);
    EXPECT_EQ(status, 0);
    // The help key of the keyboard is the same command.
    driver_.Key(*view->GetContentsPane(), HostKey::Help);
    EXPECT_EQ(Opened(), "[b'" + help + "', b'" + help + "']");
    frame.Destroy();
}

TEST_F(MainViewHelpAndPagesTest, ThePagesCarryTheSuitesRegionAndVersionAndOnlyWebAddressesOpen) {
    {
        // The region and the address are written, and the hive object is gone, before the frame is
        // created.
        OrvMachineHive hive(app_.MachineHive());
        hive.String(kGlobal, "CountryOrAreaCode", "U S&A");
        hive.String(kGlobal, "SupportURL", "ftp://kivo.example/support");
    }
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    // An unusable address does not disable the command. It is refused on execution, where
    // RouteCommand still reports the command as handled.
    EXPECT_TRUE(Enabled(*view, kCmdSupportPage));
    EXPECT_TRUE(Enabled(*view, kCmdFeedbackPage));
    ASSERT_TRUE(view->RouteCommand(kCmdSupportPage, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(Opened(), "[]");
    ASSERT_TRUE(view->RouteCommand(kCmdFeedbackPage, HostCommandKind::Execute, nullptr));
    const std::string opened = Opened();
    ASSERT_EQ(opened.rfind("[b'", 0), 0u) << opened;
    // This strips the three characters "[b'" and the two of "']": from "[b'abc']", eight long,
    // substr(3, 3) leaves "abc". It works for a single entry only, so a second opened page would
    // fail the comparison too.
    EXPECT_EQ(
        ParsedPageUrl(XpFromUtf8(opened.substr(3, opened.size() - 5))),
        XpToUtf8(kMainViewFeedbackPageDefault) + " [('REGION', ['U S&A']), ('VER', ['3.1.02'])]");
    frame.Destroy();
}

}  // namespace
