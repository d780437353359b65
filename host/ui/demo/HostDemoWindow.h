// A scrolling window in the manner of the program's content views, to show the window layer on
// a desktop and to drive it in tests: its own scroll bars over a large content, a 24-bit back
// buffer that only the ticks draw into (a thread posts a tick every 33 ms of the queue's clock,
// at most 5 waiting; a frame is drawn when the last one has been shown), layout requests that
// collapse into one, and counters of what arrived (ticks, layouts, paints, single and double
// clicks, wheel notches), which its caption repeats. UI thread, except the tick thread's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "host/ui/HostWindow.h"
#include "imaging/XpPixmap.h"

class HostDemoWindow : public HostWindow {
  public:
    static constexpr uint32_t kMsgTick = HostMsg::App(200);
    static constexpr uint32_t kMsgLayoutRequest = HostMsg::App(201);
    // The block the demo paints in the top-left corner of the client area (0x00BBGGRR).
    static constexpr uint32_t kMarkColor = 0x00CC6633;
    static constexpr int kMarkSize = 40;
    static constexpr int kContentWidth = 2400;
    static constexpr int kContentHeight = 4000;

    HostDemoWindow();
    ~HostDemoWindow() override;

    // A top-level window with a caption, both scroll bars and icon 128.
    bool CreateTopLevel(const HostRect& rect);

    int Ticks() const { return ticks_; }
    int PendingTicks() const { return pending_.load(); }
    int Layouts() const { return layouts_; }
    int Paints() const { return paints_; }
    int SingleClicks() const { return singleClicks_; }
    int DoubleClicks() const { return doubleClicks_; }
    int WheelNotches() const { return wheelNotches_; }
    const XpPixmapBgr24& BackBuffer() const { return screen_; }
    // The caption: "HostUiDemo single=<n> double=<n> wheel=<n> show=<placement command>".
    std::u16string Caption() const;

    // Ends the tick thread (under a virtual clock it moves the clock by one period, so that
    // the sleeping thread sees the stop).
    void StopTicks();

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;

  private:
    void TickThread();
    void OnTick();
    void UpdateLayout();
    void ScrollBy(int dx, int dy);
    void DrawFrame();
    void UpdateCaption();

    XpPixmapBgr24 screen_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> pending_{0};
    bool redrawPending_ = false;
    int ticks_ = 0;
    int frames_ = 0;
    int layouts_ = 0;
    int paints_ = 0;
    int singleClicks_ = 0;
    int doubleClicks_ = 0;
    int wheelNotches_ = 0;
    int lineStep_ = 20;
};
