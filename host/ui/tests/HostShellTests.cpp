// Opening pages and documents with a stub "xdg-open" first on PATH that writes down its
// arguments: each text arrives as one argument whatever it holds; the exit status decides the
// result; a stub that never ends is killed after 5 seconds and reaped.
#include "host/ui/HostShell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/OrvTempFolder.h"

namespace {

class HostShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = getenv("PATH");
        oldPath_ = old != nullptr ? old : "";
        setenv("PATH", (folder_.Path() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    // The stub xdg-open: `body` after writing its arguments, each ended by NUL, to args.
    void WriteStub(const std::string& body) {
        folder_.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" +
                                          folder_.Path("args") + "'\n" + body + "\n");
        ASSERT_EQ(chmod(folder_.Path("xdg-open").c_str(), 0755), 0);
    }
    std::string Arguments() const { return folder_.ReadFile("args"); }

    OrvTempFolder folder_{"hostshell"};

  private:
    std::string oldPath_;
};

TEST_F(HostShellTest, EachTextArrivesAsOneArgument) {
    WriteStub("exit 0");
    EXPECT_EQ(HostShell::FindOnPath("xdg-open"), folder_.Path("xdg-open"));
    for (const char* url : {
             "https://example.org/a page?q=\"it's\"&x=1",
             "https://example.org/$(touch pwned);`id`|x>y",
             "mailto:someone@example.org?subject=two  spaces",
         }) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(HostShell::OpenUrl(XpFromUtf8(url)));
        EXPECT_EQ(Arguments(), std::string(url) + '\0');
    }
    EXPECT_FALSE(std::ifstream(folder_.Path("pwned")).good());

    // A relative document is opened from the current folder, as an absolute path.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const std::string here = cwd;
    free(cwd);
    ASSERT_TRUE(HostShell::OpenDocument(XpStringT(u"-my picture.jpg")));
    EXPECT_EQ(Arguments(), here + "/-my picture.jpg" + '\0');
    ASSERT_TRUE(HostShell::OpenDocument(XpStringT(u"/media/card/it's.jpg")));
    EXPECT_EQ(Arguments(), std::string("/media/card/it's.jpg") + '\0');
    EXPECT_FALSE(HostShell::OpenUrl(XpStringT()));
}

TEST_F(HostShellTest, TheExitStatusDecidesAndAMissingProgramFails) {
    WriteStub("exit 4");
    EXPECT_FALSE(HostShell::OpenUrl(XpStringT(u"https://example.org/")));
    EXPECT_EQ(Arguments(), std::string("https://example.org/") + '\0');
    // Only folders of PATH are searched, never the current folder.
    ASSERT_EQ(chmod(folder_.Path("xdg-open").c_str(), 0644), 0);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const std::string here = cwd;
    free(cwd);
    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    folder_.WriteFile("other", "");
    ASSERT_EQ(chmod(folder_.Path("other").c_str(), 0755), 0);
    setenv("PATH", "::.:relative", 1);
    EXPECT_EQ(HostShell::FindOnPath("other"), "");
    setenv("PATH", folder_.Path().c_str(), 1);
    EXPECT_EQ(HostShell::FindOnPath("xdg-open"), "");  // not executable
    EXPECT_FALSE(HostShell::OpenUrl(XpStringT(u"https://example.org/")));
    ASSERT_EQ(chdir(here.c_str()), 0);
}

TEST_F(HostShellTest, AStubThatNeverEndsIsKilledAfterFiveSecondsAndReaped) {
    WriteStub("echo $$ > '" + folder_.Path("pid") + "'\nexec sleep 1000");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HostShell::OpenUrl(XpStringT(u"https://example.org/")));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(HostShell::kTimeoutSeconds));
    EXPECT_LT(took, std::chrono::seconds(HostShell::kTimeoutSeconds + 20));
    const std::string pid = folder_.ReadFile("pid");
    ASSERT_FALSE(pid.empty());
    // Neither running nor a zombie: the process is gone from /proc.
    struct stat st {};
    EXPECT_NE(stat(("/proc/" + pid.substr(0, pid.find('\n'))).c_str(), &st), 0);
}

}  // namespace
