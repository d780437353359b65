// States of the control, per pointer position:
//   idle       no tool under the pointer (or inactive); nothing runs
//   waiting    on a tool, the delay timer runs (initial, or reshow after a tip was up)
//   shown      the tip is up, the auto-pop timer runs
//   suppressed on a tool whose tip popped by a press, Pop or auto-pop; nothing until the
//              pointer leaves that tool
// A move onto another tool goes to waiting (popping a shown tip first); leaving every tool
// goes to idle; Activate(false) stops everything, Activate(true) starts from idle.
#include "host/ui/HostToolTipCtrl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The two timers are never meant to run together: the delay timer runs while waiting, the auto-pop
// timer while the tip is up. OnTimer tells them apart by these ids.
constexpr uint32_t kDelayTimer = 1;
constexpr uint32_t kAutoPopTimer = 2;
// Space between the tip's edge and its text on each side. AdjustRect adds it to size the window
// and OnPaint starts the text at it, so both must use the same values.
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
// The tip goes this far below the pointer (the height of the arrow cursor).
constexpr int kBelowPointer = 20;

// In milliseconds, and the base of the other defaults: auto-pop is ten times it (5000) and reshow
// a fifth of it (100).
constexpr int kDefaultInitial = 500;

// A registered tool. info.window is a raw pointer, so the handle beside it is what lookups compare
// and what tells whether the window still exists.
struct Tool {
    HostToolInfo info;
    HostWindowHandle window;
};

}  // namespace

// Watches a tool window's mouse for the control (tools with kSubclass).
class HostToolTipWatch final : public QObject {
  public:
    // Keeps handles rather than references, because either window may be destroyed while the
    // filter is still installed; eventFilter resolves both again on each event.
    HostToolTipWatch(HostToolTipCtrl& control, HostWindow& window)
        : control_(control.Handle()), window_(window.Handle()) {}

    bool eventFilter(QObject*, QEvent* event) override {
        auto* control = dynamic_cast<HostToolTipCtrl*>(HostWindow::FromHandle(control_));
        HostWindow* window = HostWindow::FromHandle(window_);
        if (control == nullptr || window == nullptr) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseMove: {
                // The filter sits on the window's client widget: its positions are client ones.
                auto* e = static_cast<QMouseEvent*>(event);
                control->MouseAt(*window, HostFromQPoint(e->position().toPoint()),
                                 HostFromQPoint(e->globalPosition().toPoint()));
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                control->Pressed();
                break;
            case QEvent::Leave:
                control->Left(*window);
                break;
            default:
                break;
        }
        // False lets the event go on to the widget, so watching never takes input away from the
        // tool's window.
        return false;
    }

  private:
    HostWindowHandle control_;
    HostWindowHandle window_;
};

// The state names in the file's head comment map to the flags here: idle is onTool false; waiting
// is onTool with neither shown nor suppressed; the other two have their own flag on top of onTool.
struct HostToolTipCtrl::Impl {
    std::vector<Tool> tools;
    // The client widget each filter was installed on. The QPointer turns null when Qt deletes the
    // widget, which lets Watch install a filter on a new one.
    std::vector<std::pair<HostWindowHandle, QPointer<QWidget>>> watched;
    // Owns the filters; installEventFilter does not take ownership of them.
    std::vector<std::unique_ptr<HostToolTipWatch>> watches;
    uint32_t style = 0;
    bool active = true;
    int initial = kDefaultInitial;
    int autoPop = kDefaultInitial * 10;
    int reshow = kDefaultInitial / 5;
    // Zero or less means no limit: the text is then not wrapped by width.
    int maxWidth = -1;
    HostFont font = HostFonts::Stock(HostStockFont::Status);
    // The tool under the pointer.
    HostWindowHandle currentWindow;
    // The current tool is remembered by window and id, not by pointer, since adding or erasing
    // tools moves the elements of the vector.
    uintptr_t currentId = 0;
    bool onTool = false;
    bool shown = false;
    bool suppressed = false;
    // Screen position of the latest mouse move, from which ShowTip places the tip.
    HostPoint lastScreen;
    std::u16string text;
    // The laid-out lines and their height are computed once in ShowTip and reused by OnPaint.
    std::vector<HostTextLine> lines;
    int lineHeight = 0;

    Tool* Find(HostWindowHandle window, uintptr_t id) {
        for (Tool& t : tools) {
            if (t.window == window && t.info.id == id) {
                return &t;
            }
        }
        return nullptr;
    }
    // Null also when the tool was removed while it was current, so callers check it again after
    // running code of the owner.
    Tool* Current() { return onTool ? Find(currentWindow, currentId) : nullptr; }
};

HostToolTipCtrl::HostToolTipCtrl() : impl_(std::make_unique<Impl>()) {}

HostToolTipCtrl::~HostToolTipCtrl() {
    // Destroyed here and not left to the base destructor, because OnDestroy of this class uses
    // impl_, and a base destructor no longer reaches this override.
    Destroy();
}

bool HostToolTipCtrl::CreateToolTip(HostWindow* owner, uint32_t style) {
    impl_->style = style;
    // The size is only a placeholder; ShowTip moves the window to its real rectangle before
    // showing it.
    return CreatePopup(owner, {0, 0, 1, 1});
}

void HostToolTipCtrl::AddTool(const HostToolInfo& tool) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (tool.window == nullptr) {
        return;
    }
    const HostWindowHandle window = tool.window->Handle();
    // Window and id together are the key: adding the same pair again replaces the info in place,
    // keeping the tool's position in the search order of MouseAt.
    if (Tool* existing = impl_->Find(window, tool.id)) {
        existing->info = tool;
    } else {
        impl_->tools.push_back({tool, window});
    }
    if (tool.flags & HostToolFlags::kSubclass) {
        Watch(*tool.window);
    }
}

// Installs one filter per window however many of its tools ask for it; a second one would report
// each mouse event twice.
void HostToolTipCtrl::Watch(HostWindow& window) {
    const HostWindowHandle handle = window.Handle();
    for (const auto& [h, widget] : impl_->watched) {
        if (h == handle && widget) {
            return;
        }
    }
    QWidget* client = window.ClientWidget();
    if (client == nullptr) {
        return;
    }
    auto watch = std::make_unique<HostToolTipWatch>(*this, window);
    client->installEventFilter(watch.get());
    impl_->watched.emplace_back(handle, client);
    impl_->watches.push_back(std::move(watch));
}

// The current tool is popped before it is erased, since Pop looks it up to send the pop
// notification. The window's filter stays, as other tools of that window may share it.
void HostToolTipCtrl::DelTool(const HostWindow* window, uintptr_t id) {
    if (window == nullptr) {
        return;
    }
    const HostWindowHandle handle = window->Handle();
    if (impl_->onTool && impl_->currentWindow == handle && impl_->currentId == id) {
        Pop();
        impl_->onTool = false;
        impl_->suppressed = false;
    }
    auto& tools = impl_->tools;
    tools.erase(
        std::remove_if(tools.begin(), tools.end(),
                       [&](const Tool& t) { return t.window == handle && t.info.id == id; }),
        tools.end());
}

void HostToolTipCtrl::SetToolRect(const HostWindow* window, uintptr_t id, const HostRect& rect) {
    if (window != nullptr) {
        if (Tool* t = impl_->Find(window->Handle(), id)) {
            t->info.rect = rect;
        }
    }
}

void HostToolTipCtrl::UpdateTipText(const HostWindow* window, uintptr_t id,
                                    std::u16string_view text) {
    if (window != nullptr) {
        if (Tool* t = impl_->Find(window->Handle(), id)) {
            t->info.text = text;
            // The text given here now counts, so ShowTip no longer asks the owner for it.
            t->info.textCallback = false;
        }
    }
}

int HostToolTipCtrl::GetToolCount() const {
    return static_cast<int>(impl_->tools.size());
}

// The pointer goes into the tool vector, so it holds only until tools are added or deleted.
const HostToolInfo* HostToolTipCtrl::GetTool(const HostWindow* window, uintptr_t id) const {
    const Tool* t = window != nullptr ? impl_->Find(window->Handle(), id) : nullptr;
    return t != nullptr ? &t->info : nullptr;
}

void HostToolTipCtrl::Activate(bool active) {
    if (!active) {
        // Pop must run before onTool is cleared below, or it would not find the tool whose owner
        // is to be told.
        Pop();
    }
    KillTimer(kDelayTimer);
    impl_->active = active;
    impl_->onTool = false;
    impl_->suppressed = false;
}

bool HostToolTipCtrl::IsActive() const {
    return impl_->active;
}

// A negative time restores the default of that delay. Automatic derives all three from one base:
// 200 gives initial 200, auto-pop 2000 and reshow 40.
void HostToolTipCtrl::SetDelayTime(HostToolTipDelay which, int ms) {
    Impl& d = *impl_;
    switch (which) {
        case HostToolTipDelay::Automatic: {
            const int base = ms < 0 ? kDefaultInitial : ms;
            d.initial = base;
            d.autoPop = base * 10;
            d.reshow = base / 5;
            break;
        }
        case HostToolTipDelay::Initial:
            d.initial = ms < 0 ? kDefaultInitial : ms;
            break;
        case HostToolTipDelay::AutoPop:
            d.autoPop = ms < 0 ? kDefaultInitial * 10 : ms;
            break;
        case HostToolTipDelay::Reshow:
            d.reshow = ms < 0 ? kDefaultInitial / 5 : ms;
            break;
    }
}

int HostToolTipCtrl::GetDelayTime(HostToolTipDelay which) const {
    switch (which) {
        case HostToolTipDelay::Reshow:
            return impl_->reshow;
        case HostToolTipDelay::AutoPop:
            return impl_->autoPop;
        // Automatic is answered with the initial delay, which is the base the others were derived
        // from.
        default:
            return impl_->initial;
    }
}

void HostToolTipCtrl::SetMaxTipWidth(int width) {
    impl_->maxWidth = width;
}

int HostToolTipCtrl::GetMaxTipWidth() const {
    return impl_->maxWidth;
}

// The way in for tools without kSubclass, whose window passes its input on itself. It ends in the
// same MouseAt and Pressed calls as the filter.
void HostToolTipCtrl::RelayEvent(const HostInput& input) {
    if (input.target == nullptr) {
        return;
    }
    switch (input.kind) {
        case HostInput::Kind::MouseMove:
            MouseAt(*input.target, input.point, input.screen);
            break;
        case HostInput::Kind::MouseDown:
        case HostInput::Kind::MouseDoubleClick:
        case HostInput::Kind::Wheel:
            Pressed();
            break;
        default:
            break;
    }
}

// Finds the tool under the pointer and moves the state on. The first match in the order of adding
// wins where tools overlap, and a kIdIsWindow tool matches anywhere in its window, whatever its
// rectangle.
void HostToolTipCtrl::MouseAt(HostWindow& window, HostPoint client, HostPoint screen) {
    Impl& d = *impl_;
    if (!d.active) {
        return;
    }
    // Stored before the hit test, so moves within one tool count too and the tip appears where the
    // pointer rests, not where it entered.
    d.lastScreen = screen;
    const HostWindowHandle handle = window.Handle();
    const Tool* hit = nullptr;
    for (const Tool& t : d.tools) {
        if (t.window == handle &&
            ((t.info.flags & HostToolFlags::kIdIsWindow) || t.info.rect.Contains(client))) {
            hit = &t;
            break;
        }
    }
    if (hit == nullptr) {
        // A move over empty space ends only a tool of the same window; one in another window is
        // left to that window's own events.
        if (d.onTool && d.currentWindow == handle) {
            Pop();
            d.onTool = false;
            // Pop has just set suppressed because onTool was still true; with the tool left, it
            // must be cleared.
            d.suppressed = false;
        }
        return;
    }
    if (d.onTool && d.currentWindow == handle && d.currentId == hit->info.id) {
        return;  // the same tool: its tip, delay or suppression goes on
    }
    // Read before Pop clears it. Only a tip that is up at the moment of the move earns the short
    // reshow delay; coming from a waiting or suppressed tool costs the initial one.
    const bool wasShown = d.shown;
    if (d.shown) {
        Pop();
    }
    d.onTool = true;
    d.currentWindow = handle;
    d.currentId = hit->info.id;
    d.suppressed = false;
    SetTimer(kDelayTimer, static_cast<uint32_t>(std::max(0, wasShown ? d.reshow : d.initial)));
}

// onTool stays set, so Pop marks the tool suppressed. That also holds for a press during the
// delay, when no tip is up yet.
void HostToolTipCtrl::Pressed() {
    if (!impl_->onTool) {
        return;
    }
    KillTimer(kDelayTimer);
    Pop();
}

void HostToolTipCtrl::Left(const HostWindow& window) {
    Impl& d = *impl_;
    // The window is compared because the pointer may already be on a tool of another window when
    // this leave arrives; that tool's state must stay.
    if (d.onTool && d.currentWindow == window.Handle()) {
        KillTimer(kDelayTimer);
        Pop();
        d.onTool = false;
        d.suppressed = false;
    }
}

// Ends a running delay or a shown tip. Callers that also leave the tool clear onTool and
// suppressed afterwards.
void HostToolTipCtrl::Pop() {
    Impl& d = *impl_;
    KillTimer(kDelayTimer);
    // Set before the early return, so that popping a tool still waiting suppresses it as well.
    d.suppressed = d.onTool;
    if (!d.shown) {
        return;
    }
    KillTimer(kAutoPopTimer);
    // Cleared before the owner is notified, so a Pop made from its handler returns early and does
    // not notify twice.
    d.shown = false;
    HidePopup();
    if (Tool* t = d.Current(); t != nullptr && t->window.IsAlive()) {
        // A copy, because the handler may add or delete tools and so invalidate t.
        const HostToolInfo info = t->info;
        OnPopTip(info);
    }
}

void HostToolTipCtrl::OnTimer(uint32_t id) {
    // Makes both timers one-shot.
    KillTimer(id);
    if (id == kDelayTimer) {
        Impl& d = *impl_;
        if (d.active && d.onTool && !d.suppressed && !d.shown) {
            ShowTip();
        }
    } else if (id == kAutoPopTimer) {
        Pop();
    }
}

// Gets the text, lays it out, sizes and places the window, then shows it. Owner code runs twice on
// the way, in OnGetText and OnShowTip, and after each the control and the current tool are checked
// again.
void HostToolTipCtrl::ShowTip() {
    Impl& d = *impl_;
    Tool* tool = d.Current();
    if (tool == nullptr || !tool->window.IsAlive()) {
        return;
    }
    const HostToolInfo info = tool->info;
    const HostWindowHandle self = Handle();
    std::u16string text = info.textCallback ? OnGetText(info) : info.text;
    // The aliveness test comes first, since d belongs to this control and may be gone. An empty
    // text shows nothing, and with onTool still set the text is not asked for again until the
    // pointer leaves the tool.
    if (!self.IsAlive() || d.Current() == nullptr || text.empty()) {
        return;
    }
    d.text = std::move(text);

    const HostFont& font = d.font;
    const HostTextLayout layout([&font](std::u16string_view t) { return font.TextWidth(t); });
    uint32_t flags = 0;
    if (d.style & HostToolTipStyle::kNoPrefix) {
        flags |= HostTextFlags::kNoPrefix;
    }
    if (d.maxWidth > 0) {
        flags |= HostTextFlags::kWordBreak;
    }
    d.lines = layout.Lines(d.text, d.maxWidth > 0 ? d.maxWidth : INT_MAX / 4, flags);
    d.lineHeight = font.Metrics().height;
    int width = 0;
    for (const HostTextLine& line : d.lines) {
        width = std::max(width, line.width);
    }
    const HostRect textRect{0, 0, width, d.lineHeight * static_cast<int>(d.lines.size())};
    // Adds the margins: text 100 wide and 30 high gives a window of 108 by 34.
    const HostRect outer = AdjustRect(textRect, true);
    const int w = outer.Width();
    const int h = outer.Height();

    HostPoint at{d.lastScreen.x, d.lastScreen.y + kBelowPointer};
    if ((info.flags & HostToolFlags::kCenterTip) && info.window != nullptr) {
        const HostRect r =
            (info.flags & HostToolFlags::kIdIsWindow) ? info.window->GetClientRect() : info.rect;
        const HostPoint bottomCentre =
            info.window->ClientToScreen({(r.left + r.right) / 2, r.bottom});
        // Centred under the tool instead of placed at the pointer.
        at = {bottomCentre.x - w / 2, bottomCentre.y};
    }
    if (const IHostDisplay* display = IHostDisplay::Installed()) {
        const std::vector<HostMonitor> monitors = display->Monitors();
        const int i = display->MonitorFromPoint(d.lastScreen);
        if (i >= 0 && static_cast<size_t>(i) < monitors.size()) {
            const HostRect& work = monitors[static_cast<size_t>(i)].workArea;
            // Keeps the tip within the monitor's work area. With a work area of 1920 by 1040, the
            // pointer at (1900, 1030) and a 108 by 34 tip, x drops from 1900 to 1812; y would be
            // 1050, does not fit, and becomes 996.
            at.x = std::max(work.left, std::min(at.x, work.right - w));
            if (at.y + h > work.bottom) {
                at.y = d.lastScreen.y - h;  // above the pointer
            }
            // The outer max wins, so a tip higher than the work area keeps its top visible.
            at.y = std::max(work.top, std::min(at.y, work.bottom - h));
        }
    }
    Move({at.x, at.y, at.x + w, at.y + h});
    // Sent after the window has its final rectangle but before it becomes visible.
    OnShowTip(info);
    if (!self.IsAlive() || d.Current() == nullptr) {
        return;
    }
    d.shown = true;
    ShowPopup();
    Invalidate();
    SetTimer(kAutoPopTimer, static_cast<uint32_t>(std::max(0, d.autoPop)));
}

void HostToolTipCtrl::SetFont(const HostFont& font) {
    impl_->font = font;
    if (impl_->shown) {
        Invalidate();
    }
}

const HostFont& HostToolTipCtrl::GetFont() const {
    return impl_->font;
}

// Converts between text rectangle and window rectangle; larger goes from text to window, and the
// other direction undoes it exactly.
HostRect HostToolTipCtrl::AdjustRect(const HostRect& rect, bool larger) const {
    const int dx = kMarginX;
    const int dy = kMarginY;
    return larger ? HostRect{rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy}
                  : HostRect{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}

bool HostToolTipCtrl::IsTipShown() const {
    return impl_->shown;
}

// The text stays after the tip pops; IsTipShown tells whether it is up.
const std::u16string& HostToolTipCtrl::GetShownText() const {
    return impl_->text;
}

const HostToolInfo* HostToolTipCtrl::GetCurrentTool() const {
    Tool* t = impl_->Current();
    return t != nullptr ? &t->info : nullptr;
}

// Asks the tool's window for the text. If the handler leaves the notification's text empty,
// ShowTip shows no tip.
std::u16string HostToolTipCtrl::OnGetText(const HostToolInfo& tool) {
    HostWindow* window = tool.window;
    if (window == nullptr) {
        return {};
    }
    HostToolTipNotification n;
    n.from = this;
    // idFrom holds only 32 bits; toolId carries the id in full.
    n.idFrom = static_cast<uint32_t>(tool.id);
    n.code = HostToolTipNotification::kGetDispInfo;
    n.toolId = tool.id;
    n.toolFlags = tool.flags;
    intptr_t result = 0;
    HostWindowAccess::Notify(*window, n, result);
    return std::move(n.text);
}

bool HostToolTipCtrl::OnShowTip(const HostToolInfo& tool) {
    HostWindow* window = tool.window;
    if (window == nullptr) {
        return false;
    }
    HostToolTipNotification n;
    n.from = this;
    n.idFrom = static_cast<uint32_t>(tool.id);
    n.code = HostToolTipNotification::kShow;
    n.toolId = tool.id;
    n.toolFlags = tool.flags;
    intptr_t result = 0;
    // True only when the window handled the notification and also set a nonzero result.
    return HostWindowAccess::Notify(*window, n, result) && result != 0;
}

void HostToolTipCtrl::OnPopTip(const HostToolInfo& tool) {
    if (tool.window == nullptr) {
        return;
    }
    HostToolTipNotification n;
    n.from = this;
    n.idFrom = static_cast<uint32_t>(tool.id);
    n.code = HostToolTipNotification::kPop;
    n.toolId = tool.id;
    n.toolFlags = tool.flags;
    intptr_t result = 0;
    HostWindowAccess::Notify(*tool.window, n, result);
}

void HostToolTipCtrl::OnPaint(HostCanvas& canvas) {
    const HostRect r = GetClientRect();
    const XpRect all(r.left, r.top, r.right, r.bottom);
    canvas.FillRect(all, HostSysColor::InfoBackground);
    canvas.FrameRect(all, HostSysColors::Get(HostSysColor::InfoText));
    canvas.SelectFont(impl_->font);
    canvas.SetTextColor(HostSysColors::Get(HostSysColor::InfoText));
    canvas.SetBackMode(HostBackMode::Transparent);
    // Lines start at the margins AdjustRect reserved; with a line height of 15 they are drawn at y
    // 2, 17, 32 and so on.
    int y = kMarginY;
    for (const HostTextLine& line : impl_->lines) {
        canvas.TextOut(XpPoint(kMarginX, y), line.text);
        y += impl_->lineHeight;
    }
}

void HostToolTipCtrl::OnDestroy() {
    // Deleting a filter object makes Qt drop it from the widget it watches, so no mouse event
    // reaches the control after this.
    impl_->watches.clear();
    impl_->watched.clear();
    HostPopupWindow::OnDestroy();
}
