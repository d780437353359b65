/*
 * Turns a template into a live window with its controls and runs it as a modal, modeless or child
 * dialog. All three ways go through Build, which creates the window, then the controls in template
 * order, then the links between them, and calls OnInitDialog last. The resulting entry list is the
 * shared state: replacement, Tab order and child pages work on it. Return, Escape and a close
 * request are turned into OnCommand calls, which reach OnOK or OnCancel and from there EndDialog,
 * and that stops the modal loop or hides a modeless dialog.
 */
#include "host/ui/HostDialog.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostFontQt.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostModal.h"
#include "host/ui/HostUiLog.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

std::function<void(HostDialog&)>& ModalObserver() {
    static std::function<void(HostDialog&)> observer;
    return observer;
}

// The words combine, so "caption" with "resizable" gives kCaption, kResizable and kMaximizeBox
// together. Words not listed here add nothing; "visible" is one of them and is read by
// CreateModeless instead.
uint32_t StyleOf(const HostDialogTemplate& t) {
    uint32_t style = 0;
    for (const std::string& word : t.style) {
        if (word == "caption") {
            style |= HostStyle::kCaption;
        } else if (word == "sysmenu") {
            style |= HostStyle::kSysMenu;
        } else if (word == "resizable") {
            style |= HostStyle::kResizable | HostStyle::kMaximizeBox;
        } else if (word == "popup") {
            style |= HostStyle::kPopup;
        } else if (word == "tool") {
            style |= HostStyle::kToolWindow;
        }
    }
    return style;
}

bool TemplateSays(const HostDialogTemplate& t, const char* word) {
    for (const std::string& w : t.style) {
        if (w == word) {
            return true;
        }
    }
    return false;
}

// Any other name, the empty one included, falls back to the GUI font.
HostStockFont FontOf(const std::string& name) {
    if (name == "menu") {
        return HostStockFont::Menu;
    }
    if (name == "status") {
        return HostStockFont::Status;
    }
    if (name == "caption") {
        return HostStockFont::Caption;
    }
    return HostStockFont::Gui;
}

}  // namespace

struct HostDialog::Impl {
    uint32_t templateId = 0;
    bool ownTemplate = false;
    HostDialogTemplate made;  // a template made by the program
    struct Entry {
        HostDialogControl control;
        // Stays non-null after a failed replacement: ReplaceControl then puts an uncreated
        // HostWindow here, because the loops over the entries use the pointer without a check.
        std::unique_ptr<HostWindow> window;
        // The child dialogs on this placeholder (pages: one shown at a time), by handle so
        // that a destroyed page drops out.
        std::vector<HostWindowHandle> pages;
    };
    std::vector<Entry> entries;                               // in tab order
    std::map<uint32_t, std::unique_ptr<HostWindow>> pending;  // bound before the build
    Mode mode = Mode::Modal;
    bool modalRunning = false;
    // Set by EndDialog even before the loop runs, which is how DoModal learns that OnInitDialog
    // has already ended the dialog.
    bool ended = false;
    intptr_t result = 0;
    HostModalLoop loop;
    uint32_t defaultId = 0;
    bool closeEnabled = true;
    HostDialog* host = nullptr;  // the dialog whose placeholder this child dialog took

    // A resource template is looked up anew on each call and needs the application object. A
    // template made by the program needs neither, and its pointer is good as long as the dialog
    // lives.
    const HostDialogTemplate* Resolve() const {
        if (ownTemplate) {
            return &made;
        }
        HostApplication* app = HostApplication::Instance();
        return app != nullptr ? app->Resources().Dialog(templateId) : nullptr;
    }
};

HostDialog::HostDialog(uint32_t templateId) : impl_(std::make_unique<Impl>()) {
    impl_->templateId = templateId;
}

// The template is copied, so the caller's own may go away before the dialog is built.
HostDialog::HostDialog(const HostDialogTemplate& madeTemplate) : impl_(std::make_unique<Impl>()) {
    impl_->templateId = madeTemplate.id;
    impl_->ownTemplate = true;
    impl_->made = madeTemplate;
}

// The window is destroyed while impl_ and the control objects in it still exist; the members go
// only after this body.
HostDialog::~HostDialog() {
    Destroy();
}

uint32_t HostDialog::TemplateId() const {
    return impl_->templateId;
}

const HostDialogTemplate* HostDialog::Template() const {
    return impl_->Resolve();
}

HostFont HostDialog::GetFont() const {
    const HostDialogTemplate* t = Template();
    return HostFonts::Stock(t != nullptr ? FontOf(t->font) : HostStockFont::Gui);
}

// True only while the loop runs. During OnInitDialog of a modal dialog it is still false, since
// modalRunning is set after Build.
bool HostDialog::IsModal() const {
    return impl_->mode == Mode::Modal && impl_->modalRunning;
}

void HostDialog::SetModalObserverForTesting(std::function<void(HostDialog&)> observer) {
    ModalObserver() = std::move(observer);
}

// childRect is read only in Child mode and must not be null there; the other modes pass null and
// take their size from the template. False means that no dialog window exists for the caller to
// use.
bool HostDialog::Build(HostWindow* parent, Mode mode, const HostRect* childRect) {
    const HostDialogTemplate* t = impl_->Resolve();
    if (t == nullptr) {
        HostUiLog::Write("dialog template " + std::to_string(impl_->templateId) +
                         " is not in the resources");
        return false;
    }
    // A dialog can be built again once it has been destroyed, as DoModal does after each run. That
    // is why the result, the ended flag, the entries and the default id are all reset below.
    if (IsCreated()) {
        return false;
    }
    impl_->mode = mode;
    impl_->ended = false;
    impl_->result = 0;
    auto& s = HostWindowAccess::StateOf(*this);
    s.dialog = true;
    s.background = static_cast<int>(HostSysColor::ButtonFace);

    HostCreateParams p;
    p.parent = parent;
    p.text = t->caption;
    if (mode == Mode::Child) {
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.rect = *childRect;
    } else {
        p.style = StyleOf(*t);
    }
    if (!Create(p)) {
        return false;
    }
    // The template's size is that of the client area, so the frame comes on top of it. A child
    // dialog keeps the rectangle of its placeholder instead.
    if (mode != Mode::Child) {
        SetClientSize(t->size.cx, t->size.cy);
    }
    // Qt widgets inherit the font of their parent, so controls that become children of this widget
    // pick it up unless they set their own.
    ClientWidget()->setFont(HostToQFont(GetFont()));

    impl_->entries.clear();
    impl_->defaultId = 0;
    for (const HostDialogControl& c : t->controls) {
        Impl::Entry entry;
        entry.control = c;
        auto bound = impl_->pending.find(c.id);
        // Id 0 stands for a control without an id. Several may have it, so it never matches a
        // bound control.
        if (c.id != 0 && bound != impl_->pending.end()) {
            entry.window = std::move(bound->second);
            impl_->pending.erase(bound);
        } else {
            entry.window = HostMakeTemplateControl(c);
        }
        HostCreateParams cp;
        cp.parent = this;
        cp.rect = c.rect;
        cp.style = HostStyle::kChild | HostStyle::kVisible | (c.tabStop ? HostStyle::kTabStop : 0);
        cp.controlId = c.id;
        // A control that cannot be created is dropped, and the rest of the dialog is still built.
        // It gets no entry, so it has no place in the tab order.
        if (!entry.window->Create(cp)) {
            continue;
        }
        if (!c.text.empty()) {
            entry.window->SetText(c.text);
        }
        // Only widgets that accept the focus are changed: a tab stop takes it by Tab and by click,
        // the others by click alone. A widget with NoFocus, such as a plain label, keeps that.
        if (entry.window->ClientWidget() != nullptr &&
            entry.window->ClientWidget()->focusPolicy() != Qt::NoFocus) {
            entry.window->ClientWidget()->setFocusPolicy(c.tabStop ? Qt::StrongFocus
                                                                   : Qt::ClickFocus);
        }
        // The first control marked as default wins; later marks are ignored.
        if (c.isDefault && impl_->defaultId == 0) {
            impl_->defaultId = c.id;
        }
        impl_->entries.push_back(std::move(entry));
    }
    // Bindings serve a single build. Before the dialog is built a second time, BindControl has to
    // be called again.
    impl_->pending.clear();
    // A static's mnemonic focuses the next control in the tab order that takes the focus.
    for (size_t i = 0; i < impl_->entries.size(); ++i) {
        auto* label = dynamic_cast<HostStatic*>(impl_->entries[i].window.get());
        if (label == nullptr || !label->HasPrefix()) {
            continue;
        }
        // The search starts behind the label and passes over controls that refuse the focus, so
        // two labels in a row share the next edit field. A label with no such control after it
        // gets no buddy.
        for (size_t j = i + 1; j < impl_->entries.size(); ++j) {
            HostWindow* next = impl_->entries[j].window.get();
            const QWidget* w = next->ClientWidget();
            if (w != nullptr && w->focusPolicy() != Qt::NoFocus) {
                label->SetBuddy(next);
                break;
            }
        }
    }
    // A template that starts groups of radio buttons: each group excludes within itself only.
    const bool grouped = std::any_of(impl_->entries.begin(), impl_->entries.end(),
                                     [](const Impl::Entry& e) { return e.control.startsGroup; });
    QButtonGroup* radios = nullptr;
    for (Impl::Entry& e : impl_->entries) {
        auto* radio = qobject_cast<QRadioButton*>(e.window->OuterWidget());
        if (!grouped || radio == nullptr) {
            continue;
        }
        // A flagged radio button opens a new group and the ones after it join. Flags yes, no, yes,
        // no on four buttons give two groups of two. A first radio button without the flag opens a
        // group as well. The client widget owns the groups.
        if (e.control.startsGroup || radios == nullptr) {
            radios = new QButtonGroup(ClientWidget());
        }
        radios->addButton(radio);
    }
    // Group boxes lie under the controls they frame.
    for (Impl::Entry& e : impl_->entries) {
        if (e.control.kind == "group" && e.window->OuterWidget() != nullptr) {
            e.window->OuterWidget()->lower();
        }
    }
    if (mode != Mode::Child) {
        CenterOver(parent);
    }
    // When OnInitDialog returns false the focus is left alone, so an override that has placed it
    // itself must return false.
    if (OnInitDialog()) {
        for (Impl::Entry& e : impl_->entries) {
            QWidget* w = e.window->ClientWidget();
            if (e.control.tabStop && w != nullptr && w->isEnabled() &&
                w->focusPolicy() != Qt::NoFocus) {
                e.window->SetFocus();
                break;
            }
        }
    }
    // OnInitDialog may have destroyed the dialog, so the window is checked once more.
    return IsCreated();
}

// Builds, runs and destroys the window in one call, so every run starts from the template again.
// The owner is raised to its top-level window first, because disabling just a control inside it
// would leave the rest of that window usable.
intptr_t HostDialog::DoModal(HostWindow* owner) {
    HostApplication* app = HostApplication::Instance();
    if (owner == nullptr && app != nullptr) {
        owner = app->MainWindow();
    }
    if (owner != nullptr) {
        owner = owner->GetTopLevel();
    }
    if (!Build(owner, Mode::Modal, nullptr)) {
        return -1;
    }
    intptr_t result = impl_->result;
    // If OnInitDialog has called EndDialog, the loop is skipped and the dialog never appears; the
    // value given to EndDialog is still returned.
    if (!impl_->ended) {
        impl_->modalRunning = true;
        {
            HostModalScope scope(owner);
            Show(HostShow::Normal);
            if (ModalObserver()) {
                // Inside the loop, once it runs.
                const HostWindowHandle handle = Handle();
                // The zero timer fires once the event loop turns. It carries the handle rather
                // than a pointer, so a dialog that is gone by then is not touched, and the
                // observer is tested again because it may have been cleared meanwhile.
                QTimer::singleShot(0, OuterWidget(), [handle] {
                    if (auto* d = dynamic_cast<HostDialog*>(HostWindow::FromHandle(handle))) {
                        if (ModalObserver()) {
                            ModalObserver()(*d);
                        }
                    }
                });
            }
            impl_->loop.Run();
            // A loop that stops without EndDialog, as when the application quits, gives -1 and not
            // the 0 left by Build.
            result = impl_->ended ? impl_->result : -1;
            // The owner is enabled again before the dialog goes, so that it can take the
            // activation.
        }
        impl_->modalRunning = false;
        Show(HostShow::Hide);
    }
    Destroy();
    if (owner != nullptr && owner->IsCreated() && owner->IsVisible()) {
        if (QWidget* w = owner->OuterWidget()) {
            w->activateWindow();
        }
    }
    return result;
}

// The result is stored before the loop is told to quit, since DoModal reads it as soon as Run
// returns. A modeless dialog is hidden but not destroyed, and for a child dialog only the result
// is recorded.
void HostDialog::EndDialog(intptr_t result) {
    impl_->result = result;
    impl_->ended = true;
    if (impl_->mode == Mode::Modal) {
        if (impl_->modalRunning) {
            impl_->loop.Quit(0);
        }
    } else if (impl_->mode == Mode::Modeless) {
        Show(HostShow::Hide);
    }
}

bool HostDialog::CreateModeless(HostWindow* owner) {
    if (owner != nullptr) {
        owner = owner->GetTopLevel();
    }
    if (!Build(owner, Mode::Modeless, nullptr)) {
        return false;
    }
    // Build has succeeded at this point, so the template resolved. OnInitDialog has already run,
    // and the dialog appears with its contents filled in.
    if (TemplateSays(*impl_->Resolve(), "visible")) {
        Show(HostShow::Normal);
    }
    return true;
}

bool HostDialog::CreateChild(HostWindow& parent, uint32_t placeholderId) {
    HostWindow* placeholder = parent.GetDlgItem(placeholderId);
    if (placeholder == nullptr) {
        return false;
    }
    const HostRect screen = placeholder->GetWindowRect();
    // The placeholder's screen rectangle is moved into the parent's client coordinates. With the
    // client origin at screen (100, 200), a 200 by 100 placeholder at (110, 220) gives left 10,
    // top 20, right 210, bottom 120.
    const HostPoint topLeft = parent.ScreenToClient({screen.left, screen.top});
    const HostRect rect{topLeft.x, topLeft.y, topLeft.x + screen.Width(),
                        topLeft.y + screen.Height()};
    placeholder->Show(HostShow::Hide);
    if (!Build(&parent, Mode::Child, &rect)) {
        return false;
    }
    HostWindowAccess::StateOf(*this).id = placeholderId;
    // The page is listed at the placeholder's entry, where HandleDialogKey finds it when it
    // collects the tab order. A parent that is not a dialog has no such list.
    if (auto* host = dynamic_cast<HostDialog*>(&parent)) {
        for (Impl::Entry& e : host->impl_->entries) {
            if (e.control.id == placeholderId) {
                e.pages.push_back(Handle());
                impl_->host = host;
            }
        }
    }
    return true;
}

// Before the build the control is only kept in pending; afterwards the existing control is swapped
// on the spot. The control is owned here, so every return of false destroys it, and BindControl
// then hands out null instead of its pointer.
bool HostDialog::ReplaceControl(uint32_t id, std::unique_ptr<HostWindow> control) {
    if (!IsCreated()) {
        const HostDialogTemplate* t = impl_->Resolve();
        if (t == nullptr) {
            return false;
        }
        for (const HostDialogControl& c : t->controls) {
            if (c.id == id) {
                // A second binding of the same id before the build destroys the first control, and
                // the pointer BindControl returned for that one is dead.
                impl_->pending[id] = std::move(control);
                return true;
            }
        }
        return false;
    }
    for (size_t i = 0; i < impl_->entries.size(); ++i) {
        Impl::Entry& e = impl_->entries[i];
        if (e.control.id != id) {
            continue;
        }
        // Text and visibility are read before Destroy, while the old widget still exists. isHidden
        // is asked rather than isVisible, because every control counts as not visible while the
        // dialog itself is unshown, for example in OnInitDialog.
        const std::u16string text = e.window->GetText();
        const bool visible =
            e.window->OuterWidget() != nullptr && !e.window->OuterWidget()->isHidden();
        e.window->Destroy();
        HostCreateParams cp;
        cp.parent = this;
        // This is the template's rectangle, so a control that has been moved since the build is
        // replaced at its original place.
        cp.rect = e.control.rect;
        cp.style = HostStyle::kChild | (visible ? HostStyle::kVisible : 0) |
                   (e.control.tabStop ? HostStyle::kTabStop : 0);
        cp.controlId = id;
        cp.text = text;
        if (!control->Create(cp)) {
            e.window = std::make_unique<HostWindow>();
            return false;
        }
        if (!text.empty()) {
            control->SetText(text);
        }
        // The same place among its siblings: under the control that follows it.
        for (size_t j = i + 1; j < impl_->entries.size(); ++j) {
            QWidget* next = impl_->entries[j].window->OuterWidget();
            if (next != nullptr && control->OuterWidget() != nullptr) {
                control->OuterWidget()->stackUnder(next);
                break;
            }
        }
        e.window = std::move(control);
        return true;
    }
    return false;
}

// An id that is not found is ignored here, and GetItemText returns an empty string for it.
void HostDialog::SetItemText(uint32_t id, std::u16string_view text) {
    if (HostWindow* w = GetDlgItem(id)) {
        w->SetText(text);
    }
}

std::vector<HostWindow*> HostDialog::GetControls() const {
    std::vector<HostWindow*> controls;
    for (const Impl::Entry& entry : impl_->entries) {
        if (entry.window != nullptr) {
            controls.push_back(entry.window.get());
        }
    }
    return controls;
}

std::u16string HostDialog::GetItemText(uint32_t id) const {
    HostWindow* w = GetDlgItem(id);
    return w != nullptr ? w->GetText() : std::u16string();
}

// Zero means that no default was named; the OK id then stands in, even if the dialog has no such
// button.
uint32_t HostDialog::GetDefaultId() const {
    return impl_->defaultId != 0 ? impl_->defaultId : HostDialogId::kOk;
}

void HostDialog::SetDefaultId(uint32_t id) {
    // The old button is looked up through GetDefaultId, so an OK button that was the default only
    // by fallback loses its mark too. This has to happen before defaultId changes.
    if (auto* old = dynamic_cast<HostButton*>(GetDlgItem(GetDefaultId()))) {
        old->SetDefault(false);
    }
    impl_->defaultId = id;
    if (auto* button = dynamic_cast<HostButton*>(GetDlgItem(id))) {
        button->SetDefault(true);
    }
}

void HostDialog::GotoControl(HostWindow& control) {
    control.SetFocus();
}

// OnClose goes by the stored flag alone; the window flag only changes what the frame offers.
// Without a window, or for a child dialog, nothing but the stored flag changes.
void HostDialog::EnableClose(bool enable) {
    impl_->closeEnabled = enable;
    QWidget* w = OuterWidget();
    if (w == nullptr || !w->isWindow()) {
        return;
    }
    // Where new flags map the window again, that raises it above its own tool windows: only a
    // change is applied.
    if (w->windowFlags().testFlag(Qt::WindowCloseButtonHint) == enable) {
        return;
    }
    // Visibility is read first because changing the flags of a Qt window can hide it. Only a
    // dialog that was showing is shown again.
    const bool visible = w->isVisible();
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, enable);
    HostSetTopLevelFlags(*w, flags);
    if (visible) {
        w->show();
    }
}

bool HostDialog::IsCloseEnabled() const {
    return impl_->closeEnabled;
}

bool HostDialog::OnInitDialog() {
    return true;
}

void HostDialog::OnOK() {
    EndDialog(HostDialogId::kOk);
}

void HostDialog::OnCancel() {
    EndDialog(HostDialogId::kCancel);
}

// Clicks, Return, Escape and close requests all arrive here. An override that handles its own ids
// must pass the rest on, or OK and Cancel no longer end the dialog.
void HostDialog::OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) {
    if (code != HostNotify::kClicked) {
        return;
    }
    if (id == HostDialogId::kOk) {
        OnOK();
    } else if (id == HostDialogId::kCancel) {
        OnCancel();
    }
}

void HostDialog::OnClose() {
    if (impl_->closeEnabled) {
        // Closing counts as a click on Cancel, so an OnCancel override that does not call
        // EndDialog keeps the dialog open.
        OnCommand(HostDialogId::kCancel, HostNotify::kClicked, nullptr);
    }
}

bool HostDialog::PreTranslateInput(HostInput& input) {
    // A child dialog does not handle keys itself; the dialog around it does, as its tab order
    // takes in the child's controls.
    if (impl_->mode == Mode::Child || input.kind != HostInput::Kind::KeyDown) {
        return false;
    }
    return HandleDialogKey(input);
}

bool HostDialog::HandleDialogKey(HostInput& input) {
    const HostModifiers keys = input.modifiers.Keys();
    // Combinations with Ctrl or Alt, such as Ctrl+Tab, are not dialog keys and are left to others.
    if (keys.Has(HostModifiers::kControl) || keys.Has(HostModifiers::kAlt)) {
        return false;
    }
    HostWindow* focus = HostWindow::FromHandle(HostWindow::GetFocus());
    // A focus outside this dialog counts as none: Tab then starts at an end of the order and
    // Return goes to the default button.
    if (focus != nullptr && focus != this && !focus->IsDescendantOf(*this)) {
        focus = nullptr;
    }
    const uint32_t wanted = focus != nullptr ? HostWindowAccess::WantedKeys(*focus) : 0;
    switch (input.key) {
        case HostKey::Tab: {
            if (wanted & (HostWantedKeys::kTab | HostWantedKeys::kAllKeys)) {
                return false;
            }
            // The controls that take the focus, child dialogs' controls in their places.
            std::vector<HostWindow*> order;
            // Recursive, so pages within pages are reached. Visibility is always tested against
            // the outermost dialog, so a control on a hidden page is left out even if it is not
            // hidden itself.
            std::function<void(HostDialog&)> collect = [&](HostDialog& d) {
                for (Impl::Entry& e : d.impl_->entries) {
                    if (!e.pages.empty()) {
                        // The shown page's controls, in the placeholder's place.
                        for (HostWindowHandle h : e.pages) {
                            auto* page = dynamic_cast<HostDialog*>(HostWindow::FromHandle(h));
                            if (page != nullptr &&
                                page->OuterWidget()->isVisibleTo(OuterWidget())) {
                                collect(*page);
                            }
                        }
                        continue;
                    }
                    QWidget* w = e.window->ClientWidget();
                    if (e.control.tabStop && w != nullptr && w->isVisibleTo(OuterWidget()) &&
                        w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                        order.push_back(e.window.get());
                    }
                }
            };
            collect(*this);
            // The key is still used up when no control can take the focus.
            if (order.empty()) {
                return true;
            }
            int at = -1;
            for (size_t i = 0; i < order.size(); ++i) {
                if (order[i] == focus) {
                    at = static_cast<int>(i);
                }
            }
            const int n = static_cast<int>(order.size());
            const bool back = keys.Has(HostModifiers::kShift);
            // Going back adds n - 1 instead of subtracting 1, which keeps the remainder from
            // turning negative. With three controls, back from 0 gives (0 + 2) % 3 = 2 and forward
            // from 2 gives 3 % 3 = 0. Without a current position, Tab starts at the first control
            // and Shift+Tab at the last.
            const int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
            order[static_cast<size_t>(next)]->SetFocus();
            return true;
        }
        case HostKey::Return: {
            if (wanted & (HostWantedKeys::kAllKeys | HostWantedKeys::kReturn)) {
                return false;
            }
            uint32_t id = GetDefaultId();
            // A focused push button takes Return in place of the default button. Check boxes and
            // radio buttons do not, so Return on them still presses the default.
            if (auto* button = dynamic_cast<HostButton*>(focus)) {
                if (button->GetKind() == HostButton::Kind::Push ||
                    button->GetKind() == HostButton::Kind::DefaultPush ||
                    button->GetKind() == HostButton::Kind::OwnerDraw) {
                    id = button->GetControlId();
                }
            }
            HostWindow* control = GetDlgItem(id);
            // A disabled button uses up the key without a command. If the id has no control at
            // all, the command is still sent, so Return works in a dialog without an OK button.
            if (control != nullptr && !control->IsEnabled()) {
                return true;
            }
            OnCommand(id, HostNotify::kClicked, control);
            return true;
        }
        case HostKey::Escape:
            // Only a control that wants all keys keeps Escape; wanting just Tab or Return does not
            // hold it back.
            if (wanted & HostWantedKeys::kAllKeys) {
                return false;
            }
            OnCommand(HostDialogId::kCancel, HostNotify::kClicked,
                      GetDlgItem(HostDialogId::kCancel));
            return true;
        default:
            return false;
    }
}
