// The surroundings of the viewer's command-thread tests: a keeper, a notifier whose window
// records what it is told (with the keeper's base picture at that moment), the thread over them,
// and contents of picture files.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbContents.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "imaging/XpFileType.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"

namespace viewer_test {

// One notification the viewer window was told: its id, its result (-1 without one) and the
// keeper's base picture when it came.
struct Told {
    int32_t id;
    int32_t result;
    XpSharedPtr<XpPixmapBase> base;
};

inline bool operator==(const Told& told, const std::pair<int32_t, int32_t>& expected) {
    return told.id == expected.first && told.result == expected.second;
}

inline std::ostream& operator<<(std::ostream& out, const Told& told) {
    return out << told.id << "(" << told.result << ")";
}

class ViewerCommandTest : public ::testing::Test {
  protected:
    ViewerCommandTest() { notifier_.SetCallbacks(&ViewerCommandTest::Notify, nullptr, this); }
    ~ViewerCommandTest() override {
        thread_.Stop();
        notifier_.SetCallbacks(nullptr, nullptr, nullptr);
    }

    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* test = static_cast<ViewerCommandTest*>(self);
        auto data = XpSharedPtr<XfData<DecodeCompleteResult>>(notification->GetData());
        Told told{notification->GetId(), data ? static_cast<int32_t>(data->value) : -1,
                  test->keeper_.GetBase()};
        std::lock_guard<std::mutex> lock(test->toldLock_);
        test->told_.push_back(told);
        return true;
    }
    std::vector<Told> TakeTold() {
        std::lock_guard<std::mutex> lock(toldLock_);
        return std::exchange(told_, {});
    }

    // A content of the file of that type.
    static XpSharedPtr<BbContents> Content(const std::string& path, XpFileType type) {
        const XpStringT wide = XpStringA(path.c_str()).ToWide();
        auto content = XpSharedPtr<BbContents>(
            XpMakeShared<BbContentsItem>(u"content", XpSharedPtr<BbContents>(), wide));
        content->SetFileTypeAt(type, 0);
        return content;
    }

    FfContentsViewerPixmapKeeper keeper_;
    FfContentsViewerControllerNotifier notifier_;
    FfContentsViewerControllerThread thread_{&keeper_, &notifier_};

  private:
    std::mutex toldLock_;
    std::vector<Told> told_;
};

}  // namespace viewer_test
