// What the folder-browsing tests share: the real application in folders of its own (a home with
// the user folders that user-dirs.dirs names, the movie plug-ins linked in), a top-level window
// that records the messages its children post, and small helpers to make folders and files.
// Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessage.h"
#include "platform/XpStringT.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace shelltest {

// A top-level window that keeps the posted messages of one number.
class RecordingWindow final : public HostWindow {
  public:
    explicit RecordingWindow(uint32_t recorded) : recorded_(recorded) {}
    std::vector<HostMessage> heard;

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id == recorded_) {
            heard.push_back(
                {message.target, message.id, message.time, message.wParam, message.lParam, {}});
            return 0;
        }
        return HostWindow::OnMessage(message);
    }

  private:
    uint32_t recorded_;
};

class ShellTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        home_ = std::filesystem::weakly_canonical(app_.HomeFolder()).string();
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(app_.ConfigFolder());
        std::ofstream(app_.ConfigFolder() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
        for (const char* name : {"Bilder", "Schreibtisch", "Papiere"}) {
            std::filesystem::create_directories(home_ + "/" + name);
        }
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.LinkBuiltSharedFolder());
        ASSERT_NE(app_.Create(), nullptr);
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }

    // A folder (with its parents) below the home folder; its absolute path.
    std::string Folder(const std::string& relative) const {
        const std::string path = home_ + "/" + relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // What the desktop's tool prints for a user folder ("PICTURES", ...).
    static std::string XdgUserDir(const std::string& kind) {
        std::string out = OrvRunForOutput("xdg-user-dir " + kind);
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    static XpStringT W(const std::string& text) { return XpFromUtf8(text); }

    FfTestApplication app_;
    HostTestDriver driver_;
    std::string home_;
};

}  // namespace shelltest
