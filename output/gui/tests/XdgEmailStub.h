// A stand-in for xdg-email in the mail tests: a shell script in a folder of its own, first on
// PATH while the stub lives. It writes its arguments (NUL-separated) to "argv" and, for each
// --attach file, "yes" or "no" to "exists", then runs its tail (an exit, a sleep...).
// XdgNoDesktop is the setting for the real xdg-email without a desktop: no desktop session, no
// display, no mail handler in the data folders, so that it hands the mailto URI to $BROWSER.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

class XdgEmailStub {
  public:
    // The stub's folder, where it writes what it saw.
    const std::string& Path() const { return bin_.Path(); }

    void Install(const std::string& tail) const {
        const std::string program = Path() + "/xdg-email";
        std::ofstream(program) << "#!/bin/sh\n"
                                  "d=$(dirname \"$0\")\n"
                                  ": > \"$d/argv\"; : > \"$d/exists\"\n"
                                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$d/argv\"; done\n"
                                  "while [ $# -gt 0 ]; do\n"
                                  "  if [ \"$1\" = --attach ]; then\n"
                                  "    if [ -f \"$2\" ]; then echo yes; else echo no; fi >> "
                                  "\"$d/exists\"; shift\n"
                                  "  fi; shift\n"
                                  "done\n"
                               << tail << "\n";
        ::chmod(program.c_str(), 0755);
    }
    void Remove() const { std::filesystem::remove(Path() + "/xdg-email"); }

    std::vector<std::string> Arguments() const {
        std::ifstream in(Path() + "/argv");
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(in, argument, '\0')) {
            arguments.push_back(argument);
        }
        return arguments;
    }
    // The paths given after each --attach.
    std::vector<std::string> Attached() const {
        std::vector<std::string> attached;
        bool next = false;
        for (const std::string& argument : Arguments()) {
            if (next) {
                attached.push_back(argument);
            }
            next = argument == "--attach";
        }
        return attached;
    }
    // "yes\n" or "no\n" for each attached file, in order.
    std::string Exists() const {
        std::ifstream in(Path() + "/exists");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    OrvTempFolder bin_;
    ScopedEnv path_{"PATH", (bin_.Path() + ":/usr/bin:/bin").c_str()};
};

// The real xdg-email's surroundings without a desktop, data folders under `root`; BROWSER is set
// by the test.
class XdgNoDesktop {
  public:
    explicit XdgNoDesktop(const std::string& root)
        : dataHome_("XDG_DATA_HOME", (root + "/data").c_str()),
          dataDirs_("XDG_DATA_DIRS", (root + "/share").c_str()) {}

  private:
    ScopedEnv dataHome_;
    ScopedEnv dataDirs_;
    ScopedEnv desktop_{"XDG_CURRENT_DESKTOP", nullptr};
    ScopedEnv session_{"DESKTOP_SESSION", nullptr};
    ScopedEnv kde_{"KDE_FULL_SESSION", nullptr};
    ScopedEnv gnome_{"GNOME_DESKTOP_SESSION_ID", nullptr};
    ScopedEnv mailer_{"MAILER", nullptr};
    ScopedEnv display_{"DISPLAY", nullptr};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv systemPath_{"PATH", "/usr/bin:/bin"};
};

// A stand-in browser that writes the URI it is given to "uri" in its folder.
inline std::string InstallUriRecorder(const std::string& folder) {
    const std::string recorder = folder + "/recorder";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/uri\"\n";
    ::chmod(recorder.c_str(), 0755);
    return recorder;
}

// The scheme of the recorded URI, then its attach parameters as Python's urllib.parse reads them,
// a line each.
inline std::string RecordedMailto(const std::string& folder) {
    const std::string uri = OrvRunTool("cat " + OrvShellQuote(folder + "/uri"));
    return OrvRunForOutput(
        "python3 -c 'import sys, urllib.parse; u = urllib.parse.urlsplit(sys.argv[1]); "
        "print(u.scheme); [print(v) for v in urllib.parse.parse_qs(u.query)[\"attach\"]]' " +
        OrvShellQuote(uri));
}
