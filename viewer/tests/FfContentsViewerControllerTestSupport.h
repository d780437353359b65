// The surroundings of the viewer controller's tests: the program's real application (its browser
// core, its bus and its string table) in folders of its own, a controller whose window records
// what it is told, a main window that answers the bus's prompts with OK and records them, a UI
// runner that keeps the calls the sender thread hands over until the test runs them, and
// contents of pictures and movies made once per build tree by cjpeg, exiftool and ffmpeg.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "imaging/XpFileType.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "viewer/FfContentsViewerController.h"

namespace viewer_test {

// A JPEG of ffmpeg's test pattern of the size, encoded by cjpeg, with the shooting date (exiftool's
// form "2024:05:01 10:00:00") and the EXIF orientation (0: none).
inline std::string DatedJpeg(int width, int height, const std::string& date, int orientation) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string tags = "-DateTimeOriginal=" + OrvShellWord(date);
    if (orientation != 0) {
        tags += " -Orientation#=" + std::to_string(orientation);
    }
    return OrvFixtureFile("p" + size + "o" + std::to_string(orientation) + ".jpg",
                          "ffmpeg -v error -f lavfi -i testsrc2=size=" + size +
                              " -pix_fmt rgb24 -frames:v 1 -f image2pipe -c:v ppm - | cjpeg "
                              "-quality 90 > %OUT% && exiftool -q -overwrite_original " +
                              tags + " %OUT%");
}

// ffmpeg's 2-second test movie of 320 x 240 at 25 frames per second with the creation time
// ("2024-05-01T10:00:00.000000Z").
inline std::string Movie(const std::string& name, const std::string& creationTime) {
    return OrvFixtureFile(name,
                          "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 2 "
                          "-pix_fmt yuv420p -metadata creation_time=" +
                              OrvShellWord(creationTime) + " -f mp4 -y %OUT%");
}

// What the viewer window was told: the id, and the payload as text (a result, a path's file
// name, an index; "" without one).
struct Heard {
    int32_t id;
    std::string payload;
};

inline std::string Describe(const std::vector<Heard>& told) {
    std::string text;
    for (const Heard& t : told) {
        text += (text.empty() ? "" : " ") + std::to_string(t.id) +
                (t.payload.empty() ? "" : ":" + t.payload);
    }
    return text;
}

class ViewerControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        FfGetApplication()->SetCallbacks(&ViewerControllerTest::MainWindow, nullptr, this);
        NewController();
    }
    void TearDown() override {
        CloseController();
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    }
    // Closes the controller as its window would, and forgets what its window was told.
    void CloseController() {
        if (controller_) {
            controller_->Close();
            controller_->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
            controller_.reset();
        }
        std::lock_guard<std::mutex> lock(lock_);
        told_.clear();
        uiCalls_.clear();
    }
    // A new controller (the old one closed) whose window records and whose UI runner keeps.
    void NewController() {
        CloseController();
        controller_ = std::make_unique<FfContentsViewerController>();
        controller_->GetNotifier()->SetCallbacks(&ViewerControllerTest::ViewerWindow, nullptr,
                                                 this);
        controller_->SetUiRunner([this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(lock_);
            uiCalls_.push_back(std::move(call));
        });
    }

    // A content of the main file with the type, in a folder node of the name (its location is
    // "<folder>/<name>").
    static XpSharedPtr<BbContents> Content(const std::string& path, XpFileType type,
                                           const std::string& name = "item") {
        static const XpSharedPtr<BbContents> folder(
            XpMakeShared<BbContentsItem>(u"folder", XpSharedPtr<BbContents>()));
        auto content = XpSharedPtr<BbContents>(
            XpMakeShared<BbContentsItem>(XpFromUtf8(name), folder, XpFromUtf8(path)));
        content->SetFileTypeAt(type, 0);
        content->UpdateLocation();
        return content;
    }
    static XpSharedPtr<BbContentsVector> List(std::vector<XpSharedPtr<BbContents>> contents) {
        auto list = XpMakeShared<BbContentsVector>();
        for (auto& content : contents) {
            list->push_back(content);
        }
        return XpSharedPtr<BbContentsVector>(list);
    }

    // Waits until the command thread has drained, then takes what the window was told.
    std::vector<Heard> Drained() {
        controller_->GetThreadForTesting().WaitIdle();
        std::lock_guard<std::mutex> lock(lock_);
        return std::exchange(told_, {});
    }
    std::string DrainedText() { return Describe(Drained()); }
    // Runs the calls handed to the UI thread so far, on the test's thread.
    size_t RunUiCalls() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(lock_);
            calls.swap(uiCalls_);
        }
        for (auto& call : calls) {
            call();
        }
        return calls.size();
    }
    std::vector<std::string> Prompts() {
        std::lock_guard<std::mutex> lock(lock_);
        return prompts_;
    }

    FfTestApplication app_;
    std::unique_ptr<FfContentsViewerController> controller_;

  private:
    static bool ViewerWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<ViewerControllerTest*>(self);
        std::string payload;
        const XpSharedPtr<XfObject> data = notification->GetData();
        if (auto result = XpSharedPtr<XfData<DecodeCompleteResult>>(data)) {
            payload = std::to_string(static_cast<int>(result->value));
        } else if (auto path = XpSharedPtr<XfData<XpStringT>>(data)) {
            const std::string text = XpToUtf8(path->value);
            payload = text.empty() ? "\"\"" : text.substr(text.rfind('/') + 1);
        } else if (auto index = XpSharedPtr<XfData<unsigned long>>(data)) {
            payload = "#" + std::to_string(index->value);
        }
        std::lock_guard<std::mutex> lock(test->lock_);
        test->told_.push_back(Heard{notification->GetId(), payload});
        return true;
    }
    static bool MainWindow(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<ViewerControllerTest*>(self);
        if (auto prompt = XpSharedPtr<XfNotificationWithPrompt>(notification)) {
            std::lock_guard<std::mutex> lock(test->lock_);
            test->prompts_.push_back(XpToUtf8(prompt->GetMessage()));
        }
        notification->SetAnswer(kXfButtonOk);
        return true;
    }

    std::mutex lock_;
    std::vector<Heard> told_;
    std::vector<std::string> prompts_;
    std::vector<std::function<void()>> uiCalls_;
};

}  // namespace viewer_test
