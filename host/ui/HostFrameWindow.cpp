/*
 * Lays out docked bars and a view in a frame's client area and steers commands and keys. Bars and
 * views are borrowed pointers kept beside handles and followed while the handle lives. DockBar,
 * SetView and OnSize lead to RecalcLayout; the idle handler, added in OnCreate and removed in
 * OnDestroy, hands the frame to the bars as their command route. PreTranslateInput turns keys into
 * accelerator commands, menu characters or the menu request of Alt alone. Instance calls go to
 * impl_->instance, whose data comes back in OnInstanceData.
 */
#include "host/ui/HostFrameWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "host/ui/HostApplication.h"
#include "host/ui/HostDockedBar.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// A window held by pointer and handle: the pointer is used only while the handle lives, so a
// view destroyed behind the frame's back is never reached.
struct HeldWindow {
    HostWindow* window = nullptr;
    HostWindowHandle handle;

    void Set(HostWindow* w) {
        window = w;
        handle = w != nullptr ? w->Handle() : HostWindowHandle();
    }
    HostWindow* Get() const { return window != nullptr && handle.IsAlive() ? window : nullptr; }
};

// The bar object is used as long as its window is alive, so it must not be destroyed before that
// window.
struct DockedBar {
    IHostDockedBar* bar = nullptr;
    HostDockSide side = HostDockSide::Top;
    HostWindowHandle window;  // the bar's window when docked
};

// The character Alt with this key types for a menu: a letter (lower case unless Shift) or a
// digit; 0 for other keys.
char16_t MenuCharOf(HostKey key, HostModifiers modifiers) {
    const int k = static_cast<int>(key);
    if (k >= 'A' && k <= 'Z') {
        // For example the key 'F' is 70: with Shift it stays 'F', without it 70 - 65 + 97 = 102
        // gives 'f'.
        return static_cast<char16_t>(modifiers.Has(HostModifiers::kShift) ? k : k - 'A' + 'a');
    }
    if (k >= '0' && k <= '9') {
        return static_cast<char16_t>(k);
    }
    return 0;
}

bool IsModifierKey(HostKey key) {
    return key == HostKey::Shift || key == HostKey::Control || key == HostKey::Alt;
}

}  // namespace

struct HostFrameWindow::Impl {
    std::optional<HostMenu> menu;
    std::optional<HostAccelerators> accelerators;
    std::vector<DockedBar> bars;
    HeldWindow view;
    HeldWindow activeView;
    int idleHandler = 0;
    bool altAlone = false;                         // Alt is down and nothing else happened since
    std::unique_ptr<HostInstanceWindow> instance;  // turns the channel's callbacks into posts
    bool instanceMarked = false;
};

HostFrameWindow::HostFrameWindow() : impl_(std::make_unique<Impl>()) {
    impl_->instance = std::make_unique<HostInstanceWindow>(*this);
    // Capturing this is bounded by ownership: the instance window belongs to impl_ and goes with
    // the frame.
    impl_->instance->SetDataHandler([this](const SfInstanceData& data) { OnInstanceData(data); });
}

HostFrameWindow::~HostFrameWindow() {
    // The mark is taken off while the window still exists. OnDestroy asks for the same, and
    // instanceMarked makes the second call do nothing.
    UnmarkInstance();
    Destroy();
}

// Menu and accelerators are put in place before Create, so they are there when OnCreate runs. A
// caption in params wins over the resource's string, and a resource that is not found leaves the
// present menu or table as it was.
bool HostFrameWindow::LoadFrame(uint32_t resourceId, const HostCreateParams& params) {
    HostCreateParams p = params;
    if (HostApplication* app = HostApplication::Instance()) {
        const HostResourceLibrary& resources = app->Resources();
        if (p.text.empty()) {
            p.text = resources.String(resourceId);
        }
        HostMenu menu;
        if (resources.LoadMenu(resourceId, menu)) {
            impl_->menu = std::move(menu);
        }
        if (const HostAccelerators* table = resources.Accelerators(resourceId)) {
            impl_->accelerators = *table;
        }
    }
    return Create(p);
}

HostMenu* HostFrameWindow::GetMenu() {
    // Points at the frame's own menu, so changes made through it stay; null when no menu was set.
    return impl_->menu ? &*impl_->menu : nullptr;
}

void HostFrameWindow::SetMenu(HostMenu menu) {
    impl_->menu = std::move(menu);
}

const HostAccelerators* HostFrameWindow::GetAccelerators() const {
    return impl_->accelerators ? &*impl_->accelerators : nullptr;
}

void HostFrameWindow::SetAccelerators(HostAccelerators table) {
    impl_->accelerators = std::move(table);
}

void HostFrameWindow::DockBar(IHostDockedBar& bar, HostDockSide side) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Docking a bar again moves it instead of listing it twice, and puts it last, nearest to the
    // view on its side.
    UndockBar(bar);
    impl_->bars.push_back({&bar, side, bar.BarWindow().Handle()});
    RecalcLayout();
}

// Goes by the bar's address and so works after its window is gone. Just the list changes here; the
// view gets the freed room at the next RecalcLayout.
void HostFrameWindow::UndockBar(IHostDockedBar& bar) {
    auto& bars = impl_->bars;
    bars.erase(std::remove_if(bars.begin(), bars.end(),
                              [&bar](const DockedBar& d) { return d.bar == &bar; }),
               bars.end());
}

void HostFrameWindow::SetView(HostWindow* view) {
    impl_->view.Set(view);
    // A new view also becomes the active one, replacing an earlier SetActiveView.
    impl_->activeView.Set(view);
    RecalcLayout();
}

HostWindow* HostFrameWindow::GetView() const {
    return impl_->view.Get();
}

void HostFrameWindow::SetActiveView(HostWindow* view) {
    impl_->activeView.Set(view != nullptr ? view : impl_->view.Get());
}

HostWindow* HostFrameWindow::GetActiveView() const {
    HostWindow* active = impl_->activeView.Get();
    // An active view that was destroyed falls back to the main view, which may be null too.
    return active != nullptr ? active : impl_->view.Get();
}

// The same sums as in RecalcLayout without moving anything, so the two must be changed together.
// In an 800 by 600 client area, a top bar of 30 and a bottom bar of 20 leave the view {0, 30, 800,
// 580}.
HostRect HostFrameWindow::GetViewRect() const {
    const HostRect client = GetClientRect();
    int top = client.top;
    int bottom = client.bottom;
    for (const DockedBar& d : impl_->bars) {
        HostWindow* w = d.window.IsAlive() ? &d.bar->BarWindow() : nullptr;
        // isHidden asks for the bar's own state: a bar that is shown inside a frame not yet
        // visible keeps its room, which isVisible would deny it.
        if (w == nullptr || w->OuterWidget() == nullptr || w->OuterWidget()->isHidden()) {
            continue;
        }
        const int h = std::max(0, d.bar->PreferredHeight(client.Width()));
        if (d.side == HostDockSide::Top) {
            top += h;
        } else {
            bottom -= h;
        }
    }
    // Bars taller than the client area would turn the rectangle over. With a height of 40 and bars
    // of 30 and 20, top is 30 and bottom 20, so the view gets height 0 at 30.
    return {client.left, top, client.right, std::max(top, bottom)};
}

void HostFrameWindow::RecalcLayout() {
    // Bars and a view may be set before the window exists; they are placed by a later layout.
    if (!IsCreated()) {
        return;
    }
    const HostRect client = GetClientRect();
    const int width = client.Width();
    int top = client.top;
    int bottom = client.bottom;
    for (const DockedBar& d : impl_->bars) {
        HostWindow* w = d.window.IsAlive() ? &d.bar->BarWindow() : nullptr;
        if (w == nullptr || w->OuterWidget() == nullptr || w->OuterWidget()->isHidden()) {
            continue;
        }
        const int h = std::max(0, d.bar->PreferredHeight(width));
        if (d.side == HostDockSide::Top) {
            w->Move({client.left, top, client.right, top + h});
            top += h;
        } else {
            // Bottom bars stack upwards in docking order. In a height of 600, bars of 20 and 25
            // take 580 to 600 and 555 to 580.
            w->Move({client.left, bottom - h, client.right, bottom});
            bottom -= h;
        }
    }
    if (HostWindow* view = impl_->view.Get()) {
        view->Move({client.left, top, client.right, std::max(top, bottom)});
    }
}

bool HostFrameWindow::IsFocusInTextEntry() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return false;
    }
    if (qobject_cast<const QLineEdit*>(focus) != nullptr ||
        qobject_cast<const QTextEdit*>(focus) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(focus) != nullptr ||
        qobject_cast<const QDateTimeEdit*>(focus) != nullptr) {
        return true;
    }
    // An editable combo can hold the focus itself instead of its inner line edit.
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo != nullptr && combo->isEditable();
}

// Offers the command to the active view, then to the frame's own handlers, then to the
// application's target, and stops at the first that returns true.
bool HostFrameWindow::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    HostWindow* view = impl_->activeView.Get();
    if (view == nullptr) {
        view = impl_->view.Get();
    }
    // A view that is the frame itself would call this method again without end; the application's
    // target is checked for the same reason.
    if (view != nullptr && view != this && view->RouteCommand(id, kind, ui)) {
        return true;
    }
    if (HostWindow::RouteCommand(id, kind, ui)) {
        return true;
    }
    HostApplication* app = HostApplication::Instance();
    HostCommandTarget* target = app != nullptr ? app->CommandTarget() : nullptr;
    return target != nullptr && target != this && target->RouteCommand(id, kind, ui);
}

void HostFrameWindow::UpdateBarsCommandUi() {
    // An update handler may dock, undock or destroy bars: each bar is checked before its turn
    // (by index, so that the idle pass allocates nothing).
    const HostWindowHandle self = Handle();
    for (size_t i = 0; i < impl_->bars.size(); ++i) {
        // A copy, because a handler that docks or undocks can move or erase the element during the
        // call.
        const DockedBar d = impl_->bars[i];
        if (d.window.IsAlive()) {
            d.bar->UpdateCommandUi(*this, HostAutoDisable::Yes);
        }
        // A handler may have destroyed the frame, and impl_ with it, so the loop must not read the
        // list again.
        if (!self.IsAlive()) {
            return;
        }
    }
}

// While text is being entered there is no table, so a key that is also an accelerator reaches the
// edit.
const HostAccelerators* HostFrameWindow::GetDefaultAccelerator() {
    return IsFocusInTextEntry() ? nullptr : GetAccelerators();
}

// Does nothing here, yet PreTranslateInput counts the key as handled after calling it.
void HostFrameWindow::OnMenuChar(char16_t) {}

void HostFrameWindow::OnIdleUpdateCommandUi() {
    UpdateBarsCommandUi();
}

int HostFrameWindow::OnCreate() {
    if (HostApplication* app = HostApplication::Instance()) {
        // The handler keeps the handle and not this, so a call that comes after the frame is gone
        // finds no window and does nothing.
        const HostWindowHandle self = Handle();
        impl_->idleHandler = app->AddIdleHandler([self] {
            if (auto* frame = dynamic_cast<HostFrameWindow*>(HostWindow::FromHandle(self))) {
                frame->OnIdleUpdateCommandUi();
            }
        });
    }
    return HostWindow::OnCreate();
}

void HostFrameWindow::OnDestroy() {
    UnmarkInstance();
    // 0 stands for no handler, as when the frame was created without an application.
    if (impl_->idleHandler != 0) {
        if (HostApplication* app = HostApplication::Instance()) {
            app->RemoveIdleHandler(impl_->idleHandler);
        }
        impl_->idleHandler = 0;
    }
    impl_->bars.clear();
    HostWindow::OnDestroy();
}

void HostFrameWindow::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    RecalcLayout();
}

bool HostFrameWindow::PreTranslateInput(HostInput& input) {
    // The base class goes first; input it handles reaches neither the accelerators nor altAlone.
    if (HostWindow::PreTranslateInput(input)) {
        return true;
    }
    switch (input.kind) {
        case HostInput::Kind::KeyDown: {
            if (input.key == HostKey::Alt) {
                // Repeats of a held Alt are passed over, or one following a click would make Alt
                // count as alone again.
                if (!input.autoRepeat) {
                    impl_->altAlone = true;
                }
                return false;
            }
            impl_->altAlone = false;
            if (input.key == HostKey::None || IsModifierKey(input.key)) {
                return false;
            }
            // The table comes before the menu characters, so Alt+F listed in it runs its command
            // and OnMenuChar is not called.
            if (const HostAccelerators* table = GetDefaultAccelerator()) {
                if (const uint32_t command = table->Find(input.key, input.modifiers)) {
                    OnCommand(command, HostNotify::kAccelerator, nullptr);
                    return true;
                }
            }
            const HostModifiers keys = input.modifiers.Keys();
            // With Control held as well, the key is no menu character and passes on.
            if (keys.Has(HostModifiers::kAlt) && !keys.Has(HostModifiers::kControl)) {
                if (const char16_t ch = MenuCharOf(input.key, keys)) {
                    OnMenuChar(ch);
                    return true;
                }
            }
            return false;
        }
        case HostInput::Kind::KeyUp:
            // Alt pressed and released with no key, click or wheel turn between asks for the menu.
            if (input.key == HostKey::Alt && impl_->altAlone) {
                impl_->altAlone = false;
                OnSysCommand(HostSysCommand::KeyMenu, 0);
                return true;
            }
            return false;
        case HostInput::Kind::MouseDown:
        case HostInput::Kind::MouseDoubleClick:
        case HostInput::Kind::Wheel:
            // Alt with the mouse is a gesture of its own, so releasing Alt afterwards must not
            // open the menu.
            impl_->altAlone = false;
            return false;
        default:
            return false;
    }
}

bool HostFrameWindow::OnNotify(HostNotification& notification, intptr_t& result) {
    // The code and the sender's type are both checked, since the static_cast below relies on them.
    if (notification.code == HostToolBarNotification::kGetInfoTip &&
        dynamic_cast<HostToolBarCtrl*>(notification.from) != nullptr) {
        auto& n = static_cast<HostToolBarNotification&>(notification);
        if (HostApplication* app = HostApplication::Instance()) {
            n.text = app->Resources().String(n.command);
        }
        result = 0;
        return true;
    }
    return HostWindow::OnNotify(notification, result);
}

bool HostFrameWindow::MarkInstance(int state) {
    // The flag is set after success alone, so UnmarkInstance removes a property that was really
    // set.
    if (!SfSetInstanceWindowProperty(this, state)) {
        return false;
    }
    impl_->instanceMarked = true;
    return true;
}

void HostFrameWindow::UnmarkInstance() {
    if (impl_->instanceMarked) {
        SfRemoveInstanceWindowProperty(this);  // a hand-over in progress finishes first
        impl_->instanceMarked = false;
    }
}

void HostFrameWindow::ActivateFromInstance() {
    impl_->instance->ActivateFromInstance();
}

void HostFrameWindow::ReceiveInstanceData(const SfInstanceData& data) {
    impl_->instance->ReceiveInstanceData(data);
}

void HostFrameWindow::NotifyFromInstance(pid_t peer) {
    impl_->instance->NotifyFromInstance(peer);
}

// The frame itself does nothing with the data.
void HostFrameWindow::OnInstanceData(const SfInstanceData&) {}
