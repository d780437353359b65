// Helpers of the filter and sorter tests: contents nodes and the UI objects that show them (a
// picture, a movie with its scenes), a recorder of the bus's internal notifications that waits,
// bounded, for a marker posted after the notifications looked for, and the groups a sorter made
// as text. Used on the test's thread; the recorder's OnNotify runs on the bus's dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"

namespace bbtest {

template <typename T, typename... A>
XpSharedPtr<T> Make(A&&... args) {
    return XpSharedPtr<T>(XpMakeShared<T>(std::forward<A>(args)...));
}

inline XpSharedPtr<BbContents> Contents(const char16_t* path) {
    return XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(XpStringT(path), XpSharedPtr<BbContents>(), XpStringT(path)));
}

// A scene of a movie at a representative time.
struct Scene {
    SfSceneType type;
    double time;
};

// A movie object with its scene sub-objects.
inline XpSharedPtr<BbUIObjectContentsWithMetas> Movie(const XpSharedPtr<BbContents>& movie,
                                                      const std::vector<Scene>& scenes) {
    XpSharedPtr<BbUIObjectContentsWithMetas> object = Make<BbUIObjectContentsWithMetas>(movie);
    for (const Scene& s : scenes) {
        XpSharedPtr<BbContentsVideoThumbnail> scene = Make<BbContentsVideoThumbnail>();
        scene->SetSceneType(s.type);
        scene->SetRepresentativeTime(s.time);
        object->AddMeta(Make<BbUIObjectContentsMeta>(movie, scene));
    }
    return object;
}

// Whether the object is filtered out (flag 0x10).
inline bool Hidden(const BbUIObject& object) {
    return !object.IsVisible();
}

// The ids of the internal notifications on the bus and their senders.
class NotificationRecorder : public IXfNotificationObserver {
  public:
    static constexpr int32_t kMarker = 999001;

    NotificationRecorder() { FfGetApplication()->GetNotificationManager()->AddObserver(this); }
    ~NotificationRecorder() override {
        FfGetApplication()->GetNotificationManager()->RemoveObserver(this);
    }

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetKind() != kXfKindInternal) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (notification->GetId() == kMarker) {
            ++markers_;
        } else {
            const auto* sender = dynamic_cast<const XfPointer*>(notification->GetSender().get());
            ids_.emplace_back(notification->GetId(), sender ? sender->GetPointer() : nullptr);
        }
        changed_.notify_all();
        return 0;
    }

    // Everything posted before this call, once it has been delivered (the bus keeps the order);
    // fails the test when the marker does not arrive in time.
    std::vector<std::pair<int32_t, void*>> Drain() {
        XfPostNotification(XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                 kMarker, XpSharedPtr<XfObject>(), false, true)));
        std::unique_lock<std::mutex> lock(mutex_);
        const int want = ++expectedMarkers_;
        EXPECT_TRUE(
            changed_.wait_for(lock, std::chrono::seconds(30), [&] { return markers_ >= want; }));
        std::vector<std::pair<int32_t, void*>> ids;
        ids.swap(ids_);
        return ids;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int markers_ = 0;
    int expectedMarkers_ = 0;
    std::vector<std::pair<int32_t, void*>> ids_;
};

// Each group a sorter made, as "title:first+count".
inline std::vector<std::string> Groups(const BbUIObjectVector& groups) {
    std::vector<std::string> out;
    for (const XpSharedPtr<BbUIObject>& object : groups) {
        const auto& g = dynamic_cast<const BbUIObjectGroup&>(*object);
        out.push_back(XpToUtf8(g.GetTitle()) + ":" + std::to_string(g.GetFirstIndex()) + "+" +
                      std::to_string(g.GetCount()));
    }
    return out;
}

}  // namespace bbtest
