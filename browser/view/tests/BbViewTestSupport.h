// Helpers of the view and browser tests: a log of what the bus delivers (id, document, sender,
// data), drained once a marker posted after the awaited notifications has come through; a view
// over the thumbnail style (and a second style of the calendar's type number) made with its
// releasing deleter; a recorder bound to a plug's callbacks; a view ticked until it settles; and
// a back buffer written as PNG. Used on the test's main thread; the log and the recorder are
// filled on the bus's dispatcher threads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "imaging/XpPixmap.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace bbviewtest {

// One delivered notification.
struct Seen {
    int32_t id = 0;
    const void* document = nullptr;
    void* sender = nullptr;  // the XfPointer's pointee, or null
    XpSharedPtr<XfObject> data;
};

class NotificationLog : public IXfNotificationObserver {
  public:
    static constexpr int32_t kMarker = 999003;
    NotificationLog() { FfGetApplication()->GetNotificationManager()->AddObserver(this); }
    ~NotificationLog() override {
        FfGetApplication()->GetNotificationManager()->RemoveObserver(this);
    }
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (notification->GetId() == kMarker) {
            ++markers_;
            return 0;
        }
        const XpSharedPtr<XfPointer> sender(notification->GetSender());
        seen_.push_back(Seen{notification->GetId(), notification->GetDocument().get(),
                             sender ? sender->GetPointer() : nullptr, notification->GetData()});
        return 0;
    }
    // Everything delivered since the last drain.
    std::vector<Seen> Drain() {
        XfPostNotification(XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                 kMarker, XpSharedPtr<XfObject>(), false, true)));
        const int want = ++expected_;
        EXPECT_TRUE(OrvWaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return markers_ >= want;
            },
            "the marker", std::chrono::milliseconds(30000)));
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Seen> seen;
        seen.swap(seen_);
        return seen;
    }
    // The ids of a drain in order.
    static std::vector<int32_t> Ids(const std::vector<Seen>& seen) {
        std::vector<int32_t> ids;
        for (const Seen& s : seen) {
            ids.push_back(s.id);
        }
        return ids;
    }

  private:
    std::mutex mutex_;
    int markers_ = 0;
    int expected_ = 0;
    std::vector<Seen> seen_;
};

// A thumbnail style that answers the calendar's type number, so that a view can switch styles.
class SecondStyle : public BbUIStyleThumbnail {
  public:
    SecondStyle() : BbUIStyleThumbnail(BbUIListMode::kGrid) {}
    int32_t GetStyleType() const override { return BbUIStyleType::kCalendar; }
    // The text it was last asked to restore.
    bool RestoreViewState(const XpStringT& state) override {
        restored = state;
        return true;
    }
    XpStringT restored;
};

// A view of the given kind over a thumbnail style (current) and, on request, the second style.
class TestView : public BbUIView {
  public:
    explicit TestView(uint32_t kind, bool withSecondStyle = false) {
        SetViewKind(kind);
        AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kGrid), true);
        if (withSecondStyle) {
            AddStyle(std::make_unique<SecondStyle>(), false);
        }
    }
};

// What a view's plug hands its window: the notifications passed on and the repaint requests.
class PlugRecorder {
  public:
    explicit PlugRecorder(XfUIPlug& plug) : plug_(plug) {
        plug_.SetCallbacks(&PlugRecorder::Notify, &PlugRecorder::Update, this);
    }
    ~PlugRecorder() { plug_.SetCallbacks(nullptr, nullptr, nullptr); }
    int updates() const { return updates_.load(); }
    std::vector<int32_t> Sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
    }

  private:
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* recorder = static_cast<PlugRecorder*>(self);
        std::lock_guard<std::mutex> lock(recorder->mutex_);
        recorder->sent_.push_back(notification->GetId());
        return true;
    }
    static int32_t Update(void* self) {
        ++static_cast<PlugRecorder*>(self)->updates_;
        return 0;
    }
    XfUIPlug& plug_;
    std::atomic<int> updates_{0};
    std::mutex mutex_;
    std::vector<int32_t> sent_;
};

// Ticks the view at the visible rectangle as the window's timer would, the paint handler showing
// every frame, until a tick draws nothing; the frames drawn. Fails the test when the view never
// settles.
inline int TickUntilIdle(BbUIView& view, const PlugRecorder& plug, const XpRect& visible) {
    int frames = 0;
    for (int tick = 0; tick < 500; ++tick) {
        const int before = plug.updates();
        view.OnTick(visible);
        if (plug.updates() == before) {
            return frames;
        }
        ++frames;
        view.SetRedrawPending(false);
    }
    ADD_FAILURE() << "the view never settled";
    return frames;
}

// Writes the pixmap (BGR rows) as a PNG through ImageMagick's convert; false when that fails.
inline bool WritePng(const XpPixmapBase& pixmap, const std::string& png) {
    const std::string ppm = png + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << pixmap.GetWidth() << " " << pixmap.GetHeight() << "\n255\n";
        std::vector<char> row(static_cast<size_t>(pixmap.GetWidth()) * 3);
        for (int y = 0; y < pixmap.GetHeight(); ++y) {
            const uint8_t* p = pixmap.GetPlane(0)->Row(y);
            for (int x = 0; x < pixmap.GetWidth(); ++x) {
                row[3 * x] = static_cast<char>(p[3 * x + 2]);
                row[3 * x + 1] = static_cast<char>(p[3 * x + 1]);
                row[3 * x + 2] = static_cast<char>(p[3 * x]);
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    int status = 0;
    OrvRunForOutput(
        "convert " + OrvShellQuote(ppm) + " " + OrvShellQuote(png) + " && rm " + OrvShellQuote(ppm),
        &status);
    return status == 0;
}

inline int Count(const std::vector<int32_t>& ids, int32_t id) {
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace bbviewtest
