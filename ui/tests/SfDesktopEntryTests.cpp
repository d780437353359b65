// The desktop's registered applications read from fixture desktop entries, each checked by
// desktop-file-validate, in a temporary XDG_DATA_HOME and two XDG_DATA_DIRS folders: a hidden
// entry is never listed, a program only on PATH resolves to the file `command -v` names, a
// quoted path with spaces resolves to that file, an entry of the same id in the user's folder
// hides the system's, an action's Exec stands in for a missing main program, a missing program
// gives no row (and one log line however often it is read), and the name follows the locale.
// The Exec rules as a table of values and their arguments.
#include "ui/SfDesktopEntry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/XpLog.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Checks the splitting of Exec values directly from a table, and the application listing end to
// end through files on disk. Before each listing test the fixture points the data folders and PATH
// at temporary ones; the test then writes stub programs and entries, and Listed() turns the result
// into a map by file id. The environment is the only link between fixture and listing, so stubs
// and entries must be written before the listing is asked for.
TEST(SfDesktopEntryExec, TheArgumentsFollowTheDesktopEntryRules) {
    // A field code standing alone leaves no word, while one inside a word is cut out of it:
    // "--name=%c" becomes "--name=". Within quotes a backslash is dropped and the next character
    // kept, so \$HOME comes out as the literal text $HOME, not the variable's value. An unclosed
    // quote gives the same empty list as an empty value.
    const struct {
        const char* exec;
        std::vector<std::string> words;
    } cases[] = {
        {"viewer %F", {"viewer"}},
        {"viewer --open %u --name=%c", {"viewer", "--open", "--name="}},
        {"\"/opt/My Tools/view er\" --open %F", {"/opt/My Tools/view er", "--open"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"", {"sh", "-c", "echo \"hi\" $HOME"}},
        {"printf 100%%", {"printf", "100%"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"\"open quote", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SfDesktopEntry::SplitExec(c.exec), c.words) << c.exec;
    }
}

class DesktopEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = Make("data-home/applications");
        system1_ = Make("share1/applications");
        system2_ = Make("share2/applications");
        bin_ = Make("bin");
        tools_ = Make("My Tools");
        dataHome_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", root_.Path("data-home").c_str());
        // share1 comes before share2, which decides the winner when both hold the same id. The
        // trailing slash on share2 makes the listing cope with a folder written that way.
        dataDirs_ = std::make_unique<ScopedEnv>(
            "XDG_DATA_DIRS", (root_.Path("share1") + ":" + root_.Path("share2") + "/").c_str());
        // getenv returns null for an unset variable, which must not reach the string
        // concatenation. The old PATH stays behind bin_ because the tests still run real tools
        // such as desktop-file-validate.
        const char* path = std::getenv("PATH");
        path_ = std::make_unique<ScopedEnv>("PATH",
                                            (bin_ + ":" + (path != nullptr ? path : "")).c_str());
    }
    std::string Make(const std::string& name) {
        std::filesystem::create_directories(root_.Path(name));
        return root_.Path(name);
    }
    static void Executable(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before chmod adds the execute bits that a newly created file lacks.
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), 0755);
    }
    // Writes the entry and checks it with desktop-file-validate.
    static void Entry(const std::string& folder, const std::string& id, const std::string& body) {
        const std::string file = folder + "/" + id;
        // The group line and Type are put in front here, so a body starts at its Name key. The
        // stream closes with the statement, and the validator reads a finished file.
        std::ofstream(file, std::ios::binary) << "[Desktop Entry]\nType=Application\n" + body;
        // Starts as a failure, so a status that is never filled in cannot pass for success.
        int status = -1;
        const std::string said =
            OrvRunForOutput("desktop-file-validate " + OrvShellQuote(file) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << id << ": " << said;
    }
    // Maps each file id to its name and program, in that order. Rows sharing an id would collapse
    // into the last one.
    static std::map<std::string, std::pair<std::string, std::string>> Listed() {
        std::map<std::string, std::pair<std::string, std::string>> listed;
        for (const SfDesktopApplication& app : SfListDesktopApplications()) {
            listed[app.entry.fileId] = {XpToUtf8(app.entry.name), app.program};
        }
        return listed;
    }

    // Declared first and so destroyed last, after the ScopedEnv members below.
    OrvTempFolder root_;
    std::string home_, system1_, system2_, bin_, tools_;
    std::unique_ptr<ScopedEnv> dataHome_, dataDirs_, path_;
};

TEST_F(DesktopEntriesTest, TheListedApplicationsAndTheirPrograms) {
    Executable(bin_ + "/orv-stub-viewer");
    Executable(tools_ + "/view er");
    Executable(bin_ + "/orv-action-tool");
    // Its program exists, so NoDisplay is the only reason left for the entry to be absent.
    Entry(system1_, "org.example.Hidden.desktop",
          "Name=Hidden\nExec=orv-stub-viewer\nNoDisplay=true\n");
    Entry(system1_, "org.example.OnPath.desktop", "Name=On Path\nExec=orv-stub-viewer %F\n");
    Entry(system1_, "org.example.Spaced.desktop",
          "Name=Spaced\nExec=\"" + tools_ + "/view er\" --open %F\n");
    // This one has a working program too, so its name would show up if share2 won over share1.
    Entry(system2_, "org.example.Spaced.desktop", "Name=Hidden by share1\nExec=orv-stub-viewer\n");
    Entry(system1_, "org.example.Mine.desktop", "Name=System Mine\nExec=orv-stub-viewer\n");
    Entry(home_, "org.example.Mine.desktop", "Name=My Own\nExec=orv-stub-viewer\n");
    Entry(system2_, "org.example.Missing.desktop", "Name=Missing\nExec=/nonexistent/orv-tool %f\n");
    Entry(system2_, "org.example.Action.desktop",
          "Name=Action\nExec=/nonexistent/orv-tool\nActions=Edit;\n\n"
          "[Desktop Action Edit]\nName=Edit\nExec=orv-action-tool --edit %f\n");
    // Bad input, written without the validator: no group line, and no Exec.
    std::ofstream(system2_ + "/org.example.Broken.desktop") << "Name=Broken\nExec=sh\n";
    std::ofstream(system2_ + "/org.example.NoExec.desktop")
        << "[Desktop Entry]\nType=Application\nName=No Exec\n";
    // The shell inherits the fixture's PATH. Its output ends in a newline, hence the "\n" added in
    // the comparisons.
    const std::string onPath = OrvRunForOutput("command -v orv-stub-viewer");
    ASSERT_EQ(onPath, bin_ + "/orv-stub-viewer\n");

    // Must exist before the first listing, so that the lines of both reads are counted together.
    XpLogCaptureForTesting log;
    const auto listed = Listed();
    (void)Listed();  // read twice, the missing program named once
    EXPECT_EQ(listed.count("org.example.Hidden.desktop"), 0u);
    EXPECT_EQ(listed.count("org.example.Missing.desktop"), 0u);
    EXPECT_EQ(listed.count("org.example.Broken.desktop"), 0u);
    EXPECT_EQ(listed.count("org.example.NoExec.desktop"), 0u);
    // Asserted rather than expected, because at() throws for a missing id.
    ASSERT_EQ(listed.count("org.example.OnPath.desktop"), 1u);
    EXPECT_EQ(listed.at("org.example.OnPath.desktop").second + "\n", onPath);
    ASSERT_EQ(listed.count("org.example.Spaced.desktop"), 1u);
    EXPECT_EQ(listed.at("org.example.Spaced.desktop"),
              std::make_pair(std::string("Spaced"), tools_ + "/view er"));
    ASSERT_EQ(listed.count("org.example.Mine.desktop"), 1u);
    EXPECT_EQ(listed.at("org.example.Mine.desktop").first, "My Own");
    ASSERT_EQ(listed.count("org.example.Action.desktop"), 1u);
    EXPECT_EQ(listed.at("org.example.Action.desktop").second, bin_ + "/orv-action-tool");
    const std::vector<std::string> lines = log.Lines();
    for (const char* id : {"org.example.Missing.desktop", "org.example.Broken.desktop",
                           "org.example.NoExec.desktop"}) {
        // Counts lines, not occurrences: a skipped entry that logs nothing fails here just as one
        // that logs on both reads.
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(id) != std::string::npos; }),
                  1)
            << id;
    }
}

TEST_F(DesktopEntriesTest, TheNameFollowsTheUsersLocale) {
    Executable(bin_ + "/orv-stub-viewer");
    Entry(home_, "org.example.Named.desktop",
          "Name=Viewer\nName[de]=Betrachter\nName[de_AT]=Anzeiger\nExec=orv-stub-viewer\n");
    // de_DE has no key of its own and falls back to Name[de]; de_AT matches exactly once its
    // encoding and modifier are set aside; fr has no key at all and gets the plain Name.
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {{"C", "Viewer"},
                 {"de_DE.UTF-8", "Betrachter"},
                 {"de_AT.UTF-8@euro", "Anzeiger"},
                 {"fr_FR.UTF-8", "Viewer"}};
    for (const auto& c : cases) {
        // LC_ALL overrides LANG and the other LC_ variables, so the machine's own locale has no
        // say. The list is read again in each pass, under that pass's locale.
        const ScopedEnv all("LC_ALL", c.locale);
        EXPECT_EQ(Listed().at("org.example.Named.desktop").first, c.name) << c.locale;
    }
}

}  // namespace
