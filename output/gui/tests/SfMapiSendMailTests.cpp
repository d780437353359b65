// Mail through xdg-email: a stub first on PATH records its arguments and whether each attached
// file exists, and answers with the exit code the test gives it; the real xdg-email, without a
// desktop, hands the mailto URI to the program BROWSER names, a recorder. Texts and paths that a
// shell would take apart arrive whole; exit 0 is success, any other code or a missing tool
// failure; a tool that runs on past the limit counts as handed over and is reaped when it ends.
#include "output/gui/SfMapiSendMail.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "host/ui/HostShell.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "output/gui/tests/XdgEmailStub.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

class SfMapiSendMailTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams params;
        params.rect = {0, 0, 300, 200};
        params.style = HostStyle::kOverlapped;
        params.text = u"mail test";
        ASSERT_TRUE(frame_.Create(params));
        driver_.Show(frame_);
    }
    void TearDown() override {
        frame_.Destroy();
        HostUiTest::TearDown();
    }

    std::string MakeFile(const std::string& name) const {
        const std::string path = files_.Path() + "/" + name;
        std::ofstream(path) << "picture";
        return path;
    }
    static bool ProcessExists(pid_t pid) {
        struct stat st {};
        return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
    }

    HostWindow frame_;
    HostTestDriver driver_;
    XdgEmailStub stub_;
    OrvTempFolder files_;
};

TEST_F(SfMapiSendMailTest, TextsAndPathsArriveAsWholeArgumentsWithoutAShell) {
    stub_.Install("exit 0");
    const std::string first = MakeFile("Blüte im Mai.jpg");
    const std::string second = MakeFile("$(touch injected) 'a\"b;c.jpg");
    SfMapiSendMail mail(&frame_);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(first)), 0);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(second)), 0);
    ASSERT_EQ(mail.SetSubject(u"Fotos & mehr"), 0);
    ASSERT_EQ(mail.SetNoteText(u"Zeile eins\nZeile `zwei`"), 0);
    mail.SetOriginator(u"me@example.org", u"Me");
    ASSERT_EQ(mail.AddRecipient(u"to@example.org", u"To", SfMapiSendMail::kTo), 0);
    ASSERT_EQ(mail.AddRecipient(u"cc@example.org", {}, SfMapiSendMail::kCc), 0);
    ASSERT_EQ(mail.AddRecipient(u"bcc@example.org", {}, SfMapiSendMail::kBcc), 0);

    EXPECT_EQ(mail.Send(), 0);
    EXPECT_EQ(stub_.Arguments(),
              (std::vector<std::string>{"--utf8", "--subject", "Fotos & mehr", "--body",
                                        "Zeile eins\nZeile `zwei`", "--cc", "cc@example.org",
                                        "--bcc", "bcc@example.org", "--attach", first, "--attach",
                                        second, "to@example.org"}));
    EXPECT_EQ(stub_.Exists(), "yes\nyes\n");
    EXPECT_FALSE(std::filesystem::exists(stub_.Path() + "/injected"));
    EXPECT_TRUE(frame_.IsEnabled());

    // Cleared, only the attachments of the next sending go.
    mail.Clear();
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(first)), 0);
    EXPECT_EQ(mail.Send(), 0);
    EXPECT_EQ(stub_.Arguments(), (std::vector<std::string>{"--utf8", "--attach", first}));
}

TEST_F(SfMapiSendMailTest, EmptyTextsAndUnknownClassesAreRefused) {
    SfMapiSendMail mail(&frame_);
    EXPECT_EQ(mail.AddAttachment({}), SfMapiSendMail::kFail);
    EXPECT_EQ(mail.SetSubject({}), SfMapiSendMail::kFail);
    EXPECT_EQ(mail.SetNoteText({}), SfMapiSendMail::kFail);
    EXPECT_EQ(mail.AddRecipient({}, u"name"), SfMapiSendMail::kFail);
    EXPECT_EQ(mail.AddRecipient(u"a@example.org", {}, SfMapiSendMail::kOriginator),
              SfMapiSendMail::kFail);
    EXPECT_EQ(mail.AddRecipient(u"a@example.org", {}, 4), SfMapiSendMail::kFail);
    EXPECT_EQ(mail.ArgumentsForTesting(), (std::vector<XpStringT>{u"--utf8"}));
}

TEST_F(SfMapiSendMailTest, OnlyExitZeroIsSuccessAndAMissingToolFails) {
    struct Case {
        const char* stub;  // null: no xdg-email on PATH
        int32_t result;
    };
    for (const Case& c :
         {Case{"exit 0", 0}, Case{"exit 3", SfMapiSendMail::kFail},
          Case{"exit 4", SfMapiSendMail::kFail}, Case{nullptr, SfMapiSendMail::kFail}}) {
        SCOPED_TRACE(c.stub != nullptr ? c.stub : "no tool");
        stub_.Remove();
        std::unique_ptr<ScopedEnv> path;
        if (c.stub != nullptr) {
            stub_.Install(c.stub);
        } else {
            path = std::make_unique<ScopedEnv>("PATH", stub_.Path().c_str());
        }
        SfMapiSendMail mail(&frame_);
        ASSERT_EQ(mail.AddAttachment(XpFromUtf8(MakeFile("a.jpg"))), 0);
        EXPECT_EQ(mail.Send(), c.result);
        EXPECT_TRUE(frame_.IsEnabled());
    }
}

// The limit is the real ten seconds: the stub outlives it, the window is disabled meanwhile.
TEST_F(SfMapiSendMailTest, AToolThatRunsOnPastTheLimitIsHandedOverAndReapedWhenItEnds) {
    // The stub stays until the test lets it go through a FIFO, as a mail program that keeps the
    // tool for its whole session does.
    const std::string release = stub_.Path() + "/release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    stub_.Install("echo $$ > \"$d/pid\"; exec cat \"$d/release\" > /dev/null");
    SfMapiSendMail mail(&frame_);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(MakeFile("a.jpg"))), 0);
    bool disabledMeanwhile = false;
    HostMessageQueue::Instance().PostCall(frame_.Handle(),
                                          [&] { disabledMeanwhile = !frame_.IsEnabled(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mail.Send(), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(SfMapiSendMail::kWaitMs));
    EXPECT_LT(waited, std::chrono::seconds(40));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(frame_.IsEnabled());

    const std::string pid = OrvRunTool("cat " + OrvShellQuote(stub_.Path() + "/pid"));
    ASSERT_FALSE(pid.empty());
    const pid_t child = static_cast<pid_t>(std::stoi(pid));
    EXPECT_TRUE(ProcessExists(child));
    // Once the tool ends of itself it is reaped: no zombie is left.
    std::ofstream(release) << "done\n";
    EXPECT_TRUE(driver_.PumpUntil([child] { return !ProcessExists(child); }, 5000));
}

// The real tool without a desktop: a mailto handler of its own is not found, so the URI goes to
// $BROWSER, here a recorder; with a browser that does not exist the tool answers 3.
class SfMapiSendMailRealToolTest : public SfMapiSendMailTest {
  protected:
    OrvTempFolder home_;
    ScopedEnv home{"HOME", home_.Path().c_str()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", (home_.Path() + "/config").c_str()};
    XdgNoDesktop noDesktop_{home_.Path()};
};

TEST_F(SfMapiSendMailRealToolTest, TheMailtoUriCarriesBothAttachments) {
    ASSERT_EQ(HostShell::FindOnPath("xdg-email"), "/usr/bin/xdg-email");
    const std::string recorder = InstallUriRecorder(stub_.Path());
    ScopedEnv browser("BROWSER", recorder.c_str());
    const std::string first = std::filesystem::canonical(MakeFile("NAME.jpg")).string();
    const std::string second = std::filesystem::canonical(MakeFile("NAME (1).jpg")).string();

    SfMapiSendMail mail(&frame_);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(first)), 0);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(second)), 0);
    EXPECT_EQ(mail.Send(), 0);

    const std::string uri = OrvRunTool("cat " + OrvShellQuote(stub_.Path() + "/uri"));
    EXPECT_EQ(uri.rfind("mailto:?attach=", 0), 0U) << uri;
    EXPECT_EQ(RecordedMailto(stub_.Path()), "mailto\n" + first + "\n" + second + "\n");
}

TEST_F(SfMapiSendMailRealToolTest, WithoutHandlerOrBrowserTheToolFails) {
    ScopedEnv browser("BROWSER", (stub_.Path() + "/no-such-browser").c_str());
    SfMapiSendMail mail(&frame_);
    ASSERT_EQ(mail.AddAttachment(XpFromUtf8(MakeFile("a.jpg"))), 0);
    EXPECT_EQ(mail.Send(), SfMapiSendMail::kFail);
    int status = 0;
    OrvRunForOutput(
        "xdg-email --utf8 --attach " + OrvShellQuote(files_.Path() + "/a.jpg") + " 2>/dev/null",
        &status);
    EXPECT_EQ(status, 3);
}

}  // namespace
