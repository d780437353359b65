/*
 * Hosts a film-roll view of at most one movie in a window, with a browser created for it, and
 * turns the view's click and seek notifications into messages posted to the window two levels up.
 * Construction attaches the view to the browser before binding the controller to it. SetMovie and
 * SetCurrentTime then write times into the view's style under the view's lock. Teardown reverses
 * this, unbinding the controller before the manager removes the browser, with flags that let
 * several exit paths share the steps.
 */
#include "app/FilmRollView.h"

#include <cmath>

#include "app/MainFrameMetrics.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleFilmroll.h"
#include "browser/view/BbUIViewFilmroll.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfObject.h"
#include "platform/XpSingleLock.h"

namespace {

// The film-roll view, its style filtered by the application's film-roll filter manager.
XpSharedPtr<BbUIViewFilmroll> MakeFilmrollView() {
    // The view starts with an empty browser because the constructor creates the real one later and
    // attaches the view through SetView.
    auto view = XfMakeSharedView<BbUIViewFilmroll>(XpSharedPtr<BbBrowser>());
    FfApplication* app = FfGetApplication();
    if (BbUIStyleFilmroll* style = view->GetFilmrollStyle(); style != nullptr && app != nullptr) {
        style->SetFilterManager(app->GetFilmrollFilterManagerShared());
    }
    return view;
}

BbFilterManagerForFilmroll* FilterManager() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetFilmrollFilterManager() : nullptr;
}

BbBrowserManager* BrowserManager() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetBrowserManager() : nullptr;
}

// Seconds as the whole milliseconds of the seek message.
uintptr_t Milliseconds(double seconds) {
    // The sign is dropped and the fraction of a millisecond cut off: 1.2345 gives 1234, and -2.5
    // gives 2500. A caller for which the sign has a meaning must pass it on separately.
    return static_cast<uintptr_t>(static_cast<int64_t>(std::fabs(seconds) * 1000.0));
}

}  // namespace

FilmRollView::FilmRollView() : FilmRollView(MakeFilmrollView()) {}

FilmRollView::FilmRollView(const XpSharedPtr<BbUIViewFilmroll>& view)
    : BaseView(XpSharedPtr<BbUIView>(view)), filmroll_(view) {
    if (BbBrowserManager* manager = BrowserManager()) {
        browser_ = manager->CreateBrowser();
    }
    if (browser_) {
        browser_->SetView(filmroll_);
        if (BbFilterManagerForFilmroll* filter = FilterManager()) {
            filter->SetTargetContents(browser_);
        }
        BindController(*browser_);
        browserBound_ = true;
    }
}

FilmRollView::~FilmRollView() {
    Destroy();
    // A strip whose window never existed never ran WM_DESTROY: its browser goes here.
    ReleaseBrowser();
}

BbUIViewFilmroll& FilmRollView::FilmrollView() const {
    return *filmroll_;
}

void FilmRollView::SetMovie(const XpSharedPtr<BbContents>& movie, double currentTime,
                            double duration) {
    // Held to the end, so a thread taking this lock cannot find the new duration and time beside
    // the previous movie.
    XpSingleLock lock(&filmroll_->GetLock());
    if (auto* style = dynamic_cast<BbUIStyleFilmroll*>(filmroll_->GetStyle())) {
        style->SetDuration(duration);
        style->SetCurrentTime(currentTime);
    }
    // An empty movie still passes on a list, with no entries, which replaces the previous
    // contents.
    auto contents = XpMakeShared<BbContentsVector>();
    if (movie) {
        contents->push_back(movie);
    }
    filmroll_->SetContents(contents);
    filmroll_->RequestTimeCursorUpdate();
}

void FilmRollView::SetCurrentTime(double seconds) {
    XpSingleLock lock(&filmroll_->GetLock());
    if (auto* style = dynamic_cast<BbUIStyleFilmroll*>(filmroll_->GetStyle())) {
        style->SetCurrentTime(seconds);
    }
    // The style has the new time either way; without following, only the cursor update request is
    // left out.
    if (follow_) {
        filmroll_->RequestTimeCursorUpdate();
    }
}

double FilmRollView::GetZoom() const {
    return filmroll_ ? filmroll_->GetZoom() : 1.0;
}

void FilmRollView::SetZoom(double zoom) {
    filmroll_->SetZoom(zoom);
}

void FilmRollView::SetFollow() {
    follow_ = true;
}

// The flag makes a second call do nothing, as happens when DestroyWindow is followed by OnDestroy
// and the destructor.
void FilmRollView::UnbindBrowser() {
    if (browserBound_ && browser_) {
        UnbindController(*browser_);
    }
    browserBound_ = false;
}

// The filter manager lets go of the browser and the controller is unbound while the window still
// exists. Removing the browser from its manager is left to ReleaseBrowser.
void FilmRollView::DestroyWindow() {
    if (BbFilterManagerForFilmroll* filter = FilterManager()) {
        filter->SetTargetContents(XpSharedPtr<BbBrowser>());
    }
    UnbindBrowser();
    Destroy();
}

bool FilmRollView::CreateBackBuffer() {
    // The width comes from the largest monitor, not from the window, so it depends on the display
    // setup and OnDisplayChange has to create the buffer again.
    return View().CreateScreen(MainFrameMetrics::LargestMonitor().cx, kBackBufferHeight) == kXpOk;
}

int FilmRollView::OnCreate() {
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    HostWindow* panel = GetParent();
    HostWindow* dialog = panel != nullptr ? panel->GetParent() : nullptr;
    // Found once, at creation, and kept as a plain value that PostSeek loads without a lock. It is
    // 0 when the panel or its parent is absent.
    seekTarget_.store(dialog != nullptr ? dialog->Handle().Value() : 0);
    (void)CreateBackBuffer();
    return 0;
}

void FilmRollView::OnDestroy() {
    BaseView::OnDestroy();
    ReleaseBrowser();
}

// Reached from both OnDestroy and the destructor; browserRemoved_ keeps the manager from being
// asked twice.
void FilmRollView::ReleaseBrowser() {
    UnbindBrowser();
    if (BbBrowserManager* manager = BrowserManager();
        manager != nullptr && browser_ && !browserRemoved_) {
        manager->RemoveBrowser(browser_.get());
    }
    browserRemoved_ = true;
}

void FilmRollView::OnDisplayChange() {
    (void)CreateBackBuffer();
    BaseView::OnDisplayChange();
}

void FilmRollView::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    // Scrolling by hand ends following, so playback stops requesting cursor updates until
    // SetFollow is called.
    follow_ = false;
    BaseView::OnHScroll(code, trackPos, bar);
}

bool FilmRollView::OnMouseWheel(const HostMouse& mouse, int delta) {
    if (delta != 0) {
        follow_ = false;
        const int step = LineStep().cx;
        // Only the sign of delta counts: 120 and 240 both move one line step left, and -120 moves
        // one step right.
        ScrollBy(delta > 0 ? -step : step, 0);
    }
    return BaseView::OnMouseWheel(mouse, delta);
}

void FilmRollView::PostSeek(double seconds, bool final) const {
    (void)UIAdapterPost(HostWindowHandle::FromValue(seekTarget_.load()), kMsgSeek,
                        Milliseconds(seconds), final ? 1 : 0);
}

bool FilmRollView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    const bool own = browser_ && notification->GetDocument().get() ==
                                     static_cast<const XfDocument*>(browser_.get());
    if (own && notification->GetId() == kBbUICommandContentsClicked) {
        // The sender holds only the object's address: the object is looked up in the tree and
        // read while the view is locked, so a rebuild cannot free it meanwhile; one that is gone
        // gives no seek.
        const auto sender = XpDynamicPointerCast<XfPointer>(notification->GetSender());
        if (sender) {
            XpSingleLock lock(&filmroll_->GetLock());
            const auto scene =
                XpDynamicPointerCast<BbUIObjectContentsMeta>(FindViewObject(sender->GetPointer()));
            if (scene) {
                PostSeek(scene->GetStartTime(), true);
            }
        }
    } else if (own && notification->GetId() == kBbUIFilmrollSeek) {
        if (const auto time = XpDynamicPointerCast<XfData<double>>(notification->GetData())) {
            // A negative time marks the final seek: -2.5 posts 2500 with flag 1, while 2.5 posts
            // 2500 with flag 0.
            PostSeek(time->value, time->value < 0);
        }
    }
    // The base class also gets the notifications handled above; the share is moved here because
    // nothing reads it afterwards.
    return BaseView::OnControllerNotify(std::move(notification));
}
