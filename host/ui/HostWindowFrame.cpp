// The frames of top-level windows: style changes that recompute the frame, moves and resizes
// that the window manager runs from a press, the user's resizes as OnSizing, the outer
// rectangle of a client rectangle, and the active window.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <map>
#include <mutex>
#include <set>

#include "host/ui/HostMetrics.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

constexpr uint32_t kFrameBits = HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kResizable |
                                HostStyle::kMinimizeBox | HostStyle::kMaximizeBox |
                                HostStyle::kClientEdge | HostStyle::kToolWindow |
                                HostStyle::kPopup | HostStyle::kTopMost;

// The style bits that decide the window manager's frame.
uint32_t FrameKind(uint32_t style) {
    return style & (HostStyle::kCaption | HostStyle::kResizable | HostStyle::kToolWindow |
                    HostStyle::kPopup);
}

struct ReportedFrames {
    std::mutex mutex;
    std::map<uint32_t, HostRect> margins;  // by frame kind: (left, top, right, bottom)
};

ReportedFrames& Reported() {
    static ReportedFrames frames;
    return frames;
}

QWindow* TopLevelHandle(HostWindow& window) {
    if (!window.IsCreated()) {
        return nullptr;
    }
    QWidget* outer = window.GetTopLevel()->OuterWidget();
    return outer != nullptr ? outer->windowHandle() : nullptr;
}

// A system move or resize needs the press that starts it, and the pointer free of our capture.
bool ReadyForSystemDrag() {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        return false;
    }
    if (HostWindow::GetCapture() != nullptr) {
        HostWindow::ReleaseCapture();
    }
    return true;
}

// Owners that ModifyStyle mapped again and the window manager has not taken back yet, and the
// shows their owned windows asked for meanwhile, by handle. The window manager links an owned
// window to its owner (and keeps it above the owner, in whatever layer the owner stands) only
// when it maps the owned window while it manages the owner, so those shows wait for the owner.
struct AwaitedOwners {
    std::set<uint64_t> owners;
    std::map<uint64_t, HostShow> shows;
};

AwaitedOwners& Awaited() {
    static AwaitedOwners awaited;
    return awaited;
}

void ShowWaitingOwned(HostWindowHandle owner) {
    AwaitedOwners& a = Awaited();
    if (a.owners.erase(owner.Value()) == 0) {
        return;
    }
    for (HostWindow* window : HostWindowAccess::TopLevels()) {
        const HostWindow* parent = HostWindowAccess::StateOf(*window).parent;
        const auto shown = a.shows.find(window->Handle().Value());
        if (parent == nullptr || parent->Handle() != owner || shown == a.shows.end()) {
            continue;
        }
        const HostShow how = shown->second;
        a.shows.erase(shown);
        window->Show(how);
    }
}

// Waits for the first expose of a window mapped again, which comes once the window manager has
// taken it back (or for a while at most), and then shows what its owned windows asked for.
class OwnerBackOnExpose final : public QObject {
  public:
    static constexpr int kLongestWaitMs = 2000;

    OwnerBackOnExpose(QWindow& window, HostWindowHandle owner) : QObject(&window), owner_(owner) {
        Awaited().owners.insert(owner.Value());
        window.installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { Back(); });
    }
    ~OwnerBackOnExpose() override { Awaited().owners.erase(owner_.Value()); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // Not inside the owner's expose: the owned windows map from the queue.
            QTimer::singleShot(0, this, [this] { Back(); });
        }
        return false;
    }

  private:
    void Back() {
        ShowWaitingOwned(owner_);
        deleteLater();
    }

    HostWindowHandle owner_;
};

}  // namespace

void HostSetTopLevelFlags(QWidget& w, Qt::WindowFlags flags) {
    QWindow* mapped = w.windowHandle();
    if (!w.isVisible() || mapped == nullptr || mapped->handle() == nullptr ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        w.setWindowFlags(flags);
        return;
    }
    // Qt's new flags would unmap the window and map it again at once, and a window manager that
    // reads the unmap notice late (openbox does, on a loaded machine) withdraws the window for
    // good: it stays off the screen while shown. The kind of window stays what the manager took
    // it as (a dialog stays its owner's).
    flags = (flags & ~Qt::WindowType_Mask) | (w.windowFlags() & Qt::WindowType_Mask);
    w.overrideWindowFlags(flags);
    mapped->setFlags(flags);
}

bool HostWindow::ModifyStyle(uint32_t remove, uint32_t add) {
    XP_DCHECK(HostUiWait::IsUiThread());
    State& s = *state_;
    if (!s.created || !s.outer->isWindow()) {
        return false;
    }
    const uint32_t style = (s.style & ~(remove & kFrameBits)) | (add & kFrameBits);
    if (style == s.style) {
        return true;
    }
    HostWindowAccess::FrameReported(*this);  // the frame it has now, for AdjustWindowRect and Move
    QWidget& w = *s.outer;
    const QSize client = s.client->size();
    const QRect geometry = w.geometry();
    const bool visible = w.isVisible();
    const Qt::WindowStates states = w.windowState();
    s.style = style;
    s.kept.active = false;
    // New flags hide a window that is not mapped in place; it shows again as it was.
    HostSetTopLevelFlags(w, HostTopLevelFlags(style, s.dialog));
    if (!(style & HostStyle::kResizable) && !(style & HostStyle::kPopup)) {
        w.setFixedSize(geometry.size());
    } else {
        w.setMinimumSize(0, 0);
        w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ApplyMinMax();
    }
    w.setGeometry(geometry);
    if (s.ownWidgets && s.client.data() != &w) {
        static_cast<HostWidget&>(w).LayOut();  // the client edge may have changed
        const QSize extra = client - s.client->size();
        if (!extra.isNull()) {
            w.resize(w.size() + extra);
        }
    }
    w.setAttribute(Qt::WA_ShowWithoutActivating, (style & HostStyle::kNoActivate) != 0);
    if (visible) {
        w.setWindowState(states);
        w.show();
        if (!(style & HostStyle::kNoActivate)) {
            w.activateWindow();
        }
        // Under a window manager the window is exposed again once the manager has it back.
        QWindow* handle = w.windowHandle();
        if (handle != nullptr && !handle->isExposed() && !(states & Qt::WindowMinimized) &&
            QGuiApplication::platformName() != QLatin1String("offscreen")) {
            new OwnerBackOnExpose(*handle, Handle());  // a child of the window's handle
        }
    }
    return true;
}

bool HostWindow::BeginSystemMove() {
    XP_DCHECK(HostUiWait::IsUiThread());
    QWindow* handle = TopLevelHandle(*this);
    return handle != nullptr && ReadyForSystemDrag() && handle->startSystemMove();
}

bool HostWindow::BeginSystemResize(uint32_t edges) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Qt::Edges qtEdges;
    if (edges & HostSizingEdge::kLeft) {
        qtEdges |= Qt::LeftEdge;
    }
    if (edges & HostSizingEdge::kTop) {
        qtEdges |= Qt::TopEdge;
    }
    if (edges & HostSizingEdge::kRight) {
        qtEdges |= Qt::RightEdge;
    }
    if (edges & HostSizingEdge::kBottom) {
        qtEdges |= Qt::BottomEdge;
    }
    QWindow* handle = TopLevelHandle(*this);
    return qtEdges != Qt::Edges() && handle != nullptr && ReadyForSystemDrag() &&
           handle->startSystemResize(qtEdges);
}

bool HostReportedFrameMargins(uint32_t style, QMargins* margins) {
    ReportedFrames& r = Reported();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.margins.find(FrameKind(style));
    if (it == r.margins.end()) {
        return false;
    }
    *margins = QMargins(it->second.left, it->second.top, it->second.right, it->second.bottom);
    return true;
}

HostRect HostWindow::AdjustWindowRect(const HostRect& client, uint32_t style) {
    HostRect m;
    bool known = false;
    {
        ReportedFrames& r = Reported();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.margins.find(FrameKind(style));
        if (it != r.margins.end()) {
            m = it->second;
            known = true;
        }
    }
    if (!known && !(style & HostStyle::kPopup)) {
        const int border = HostMetrics::Get(
            (style & HostStyle::kResizable) ? HostMetric::FrameWidth : HostMetric::BorderWidth);
        const int caption =
            (style & HostStyle::kCaption) ? HostMetrics::Get(HostMetric::CaptionHeight) : 0;
        m = {border, border + caption, border, border};
    }
    return {client.left - m.left, client.top - m.top, client.right + m.right,
            client.bottom + m.bottom};
}

HostWindow* HostWindow::GetActiveWindow() {
    XP_DCHECK(HostUiWait::IsUiThread());
    const QWidget* active = QApplication::activeWindow();
    return active != nullptr ? FromWidget(active) : nullptr;
}

void HostWindow::OnSizing(uint32_t, HostRect&) {}

void HostWindowAccess::UserSized(HostWindow& window) {
    HostWindow::State& s = StateOf(window);
    if (!s.created || s.destroying) {
        return;
    }
    QWidget& w = *s.outer;
    const HostRect now = HostFromQRect(w.frameGeometry());
    const HostRect before = s.lastOuter;
    s.lastOuter = now;
    if (!(s.style & HostStyle::kResizable) || !w.isVisible() || before.IsEmpty() ||
        (w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    uint32_t edges = 0;
    edges |= now.left != before.left ? HostSizingEdge::kLeft : 0;
    edges |= now.top != before.top ? HostSizingEdge::kTop : 0;
    edges |= now.right != before.right ? HostSizingEdge::kRight : 0;
    edges |= now.bottom != before.bottom ? HostSizingEdge::kBottom : 0;
    if (edges == 0) {
        return;
    }
    const HostWindowHandle handle = window.Handle();
    HostRect rect = now;
    window.OnSizing(edges, rect);
    if (rect == now || !handle.IsAlive() || rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    const QMargins m = HostFrameMargins(w);
    s.lastOuter = rect;
    w.setGeometry(rect.left + m.left(), rect.top + m.top(),
                  std::max(1, rect.Width() - m.left() - m.right()),
                  std::max(1, rect.Height() - m.top() - m.bottom()));
}

void HostWindowAccess::FrameReported(const HostWindow& window) {
    const HostWindow::State& s = StateOf(window);
    const QMargins m = HostFrameMargins(*s.outer);
    if (m.isNull()) {
        return;  // not framed yet, or frameless (the estimate knows that)
    }
    ReportedFrames& r = Reported();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.margins[FrameKind(s.style)] = {m.left(), m.top(), m.right(), m.bottom()};
}

bool HostWindowAccess::WaitsForOwner(HostWindow& window, HostShow how) {
    AwaitedOwners& a = Awaited();
    const HostWindow* owner = StateOf(window).parent;
    if (how == HostShow::Hide || owner == nullptr || a.owners.count(owner->Handle().Value()) == 0) {
        a.shows.erase(window.Handle().Value());
        return false;
    }
    a.shows[window.Handle().Value()] = how;
    return true;
}
