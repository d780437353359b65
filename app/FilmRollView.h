// The film roll's strip: a content view window over a film-roll view (BbUIViewFilmroll) with a
// browser of its own, which the application's film-roll filter manager tells about a change of
// mode. It shows one movie along its time axis with the scene marks and the time cursor; while
// the follow flag is set (from construction, and again by SetFollow) a new playback position
// also moves the view to the cursor, and any scrolling by the user clears it. A click on a scene
// mark or a seek on the time axis becomes App(20) to the panel's parent (the viewer dialog):
// wParam the time in milliseconds, lParam 1 for a seek that ends a drag (the scene marks' too).
// Its back buffer is as wide as the largest monitor and 300 pixels high.
//
// The owner destroys the window through DestroyWindow, which first hands the filter manager an
// empty browser and unbinds the browser's plug.
//
// Threads: OnControllerNotify on bus dispatcher threads (it reads the scene mark under the view
// lock and only posts), RequestRedraw on any thread; everything else on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/BaseView.h"
#include "platform/XpSharedPtr.h"

class BbBrowser;
class BbContents;
class BbUIViewFilmroll;

class FilmRollView : public BaseView {
  public:
    static constexpr uint32_t kMsgSeek = HostMsg::App(20);
    static constexpr int kBackBufferHeight = 300;

    FilmRollView();
    ~FilmRollView() override;
    FilmRollView(const FilmRollView&) = delete;
    FilmRollView& operator=(const FilmRollView&) = delete;

    // The movie (null: none) with the playing position and its length, in seconds.
    void SetMovie(const XpSharedPtr<BbContents>& movie, double currentTime, double duration);
    // The playing position; the view follows it while the follow flag is set.
    void SetCurrentTime(double seconds);
    // 1.0 without a view.
    double GetZoom() const;
    // Stores the zoom and, when it changed, tells the windows (30007 and 30019).
    void SetZoom(double zoom);
    void SetFollow();
    bool IsFollowing() const { return follow_; }
    // Hands the filter manager an empty browser, unbinds the browser's plug, destroys the window.
    void DestroyWindow();

    BbUIViewFilmroll& FilmrollView() const;
    const XpSharedPtr<BbBrowser>& Browser() const { return browser_; }

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnDisplayChange() override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;

  private:
    explicit FilmRollView(const XpSharedPtr<BbUIViewFilmroll>& view);
    bool CreateBackBuffer();
    void UnbindBrowser();
    // Unbinds the browser's plug and removes the browser from the manager, once.
    void ReleaseBrowser();
    void PostSeek(double seconds, bool final) const;

    XpSharedPtr<BbUIViewFilmroll> filmroll_;
    XpSharedPtr<BbBrowser> browser_;
    bool browserBound_ = false;
    bool browserRemoved_ = false;
    bool follow_ = true;
    // The viewer dialog's handle (the panel's parent), read by the dispatcher threads.
    std::atomic<uint64_t> seekTarget_{0};
};
