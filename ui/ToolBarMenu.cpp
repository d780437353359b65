/*
 * Runs a menu bar as a loop over popups: a mouse press, a key or a mnemonic ends in TrackMenu,
 * which shows one popup at a time. While a popup is open, the track hook passes its input to
 * FilterMenuInput, which may store the next button in the shared tracking state and cancel the
 * popup; the loop then reads that state and opens the next one. The window that had the focus
 * before is remembered first and gets it back when the loop ends. Button index, button command and
 * menu position are the same number throughout.
 */
#include "ui/ToolBarMenu.h"

#include <unicode/uchar.h>

#include <string>
#include <utility>

#include "framework/SfMenuUtilities.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostTheme.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Without an application object, or when loading fails, the menu is empty and the bar gets no
// buttons.
HostMenu LoadMenuResource(uint32_t id) {
    HostMenu loaded;
    if (HostApplication* app = HostApplication::Instance()) {
        (void)app->Resources().LoadMenu(id, loaded);
    }
    return loaded;
}

// Maps a single UTF-16 unit by ICU's simple case mapping, which does not depend on the locale.
char16_t Upper(char16_t c) {
    return static_cast<char16_t>(u_toupper(c));
}

// The character after the text's mnemonic mark ("&&" is a plain "&"); 0 when none.
char16_t MnemonicOf(std::u16string_view text) {
    // In "A && &B" the doubled mark is skipped as a pair and B is returned. The bound leaves out a
    // mark at the very end, which has no character after it.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') {
                return text[i + 1];
            }
            ++i;
        }
    }
    return 0;
}

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

}  // namespace

ToolBarMenu::ToolBarMenu(uint32_t menuResourceId) : menu(LoadMenuResource(menuResourceId)) {}

ToolBarMenu::ToolBarMenu(HostMenu menu) : menu(std::move(menu)) {}

ToolBarMenu::~ToolBarMenu() {
    // Ends the menu loop of an open popup before the window is destroyed.
    if (inTrack) {
        HostMenuView::CancelTracking();
    }
    Destroy();
}

// The owner's handle is kept beside the pointer so that CommandOwner can tell when that window is
// gone. The width starts at 0 because OnCreate sizes the bar once its buttons are known.
bool ToolBarMenu::Create(HostWindow& parent, int height, uint32_t id, HostWindow* owner) {
    owner_ = owner;
    ownerHandle_ = owner != nullptr ? owner->Handle() : HostWindowHandle();
    SetOwner(owner);
    SetButtonSize({0, height});
    HostCreateParams p;
    p.parent = &parent;
    p.controlId = id;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    p.rect = {0, 0, 0, height};
    return HostWindow::Create(p);
}

int ToolBarMenu::OnCreate() {
    const int result = HostToolBarCtrl::OnCreate();
    if (result == -1) {
        return result;
    }
    (void)HostTheme::SetWindowTheme(*this, u"", u"");
    // The command is the menu position, which lets TrackMenu press a button by its index; it is
    // not a command of the application.
    for (int i = 0; i < menu.Count(); ++i) {
        HostToolButton b;
        b.image = -1;
        b.command = static_cast<uint32_t>(i);
        b.state = HostToolState::kEnabled;
        b.style = HostToolStyle::kWholeDropDown | HostToolStyle::kAutoSize;
        b.text = std::u16string(kTextPrefix) + menu.At(i).text;
        AddButton(b);
    }
    const int count = GetButtonCount();
    if (count > 0) {
        // The right edge of the last button is the width of the whole bar. With the bar at (2, 0)
        // in its parent and a last button ending at (180, 22), the bar becomes (2, 0, 182, 22).
        const HostRect last = GetItemRect(count - 1);
        const HostRect mine = GetWindowRect();
        const HostPoint origin = GetParent() != nullptr
                                     ? GetParent()->ScreenToClient({mine.left, mine.top})
                                     : HostPoint{0, 0};
        Move({origin.x, origin.y, origin.x + last.right, origin.y + last.bottom});
    }
    return result;
}

// A given owner that has died yields null, not the parent's top-level window; that one serves only
// when no owner was given.
HostWindow* ToolBarMenu::CommandOwner() const {
    if (owner_ != nullptr) {
        return ownerHandle_.IsAlive() ? owner_ : nullptr;
    }
    HostWindow* parent = GetParent();
    return parent != nullptr ? parent->GetTopLevel() : nullptr;
}

// False, returned while no theme is active, leaves the drawing to the control.
bool ToolBarMenu::OnCustomDraw(HostCanvas& canvas, const HostToolBarDraw& draw) {
    if (!HostTheme::IsThemeActive()) {
        return false;
    }
    const bool selected = (draw.button->state & HostToolState::kPressed) != 0;
    canvas.SelectFont(HostFonts::Stock(HostStockFont::Gui));
    canvas.SetBackMode(HostBackMode::Transparent);
    if (selected || draw.hot) {
        canvas.FillRect(ToXp(draw.rect), HostSysColor::Highlight);
        canvas.SetTextColor(HostSysColors::Get(HostSysColor::HighlightText));
    } else {
        canvas.SetTextColor(HostSysColors::Get(HostSysColor::ButtonText));
    }
    canvas.DrawText(draw.button->text, ToXp(draw.rect),
                    HostTextFlags::kSingleLine | HostTextFlags::kVCenter);
    return true;
}

void ToolBarMenu::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        HostToolBarCtrl::OnMouseDown(button, mouse);
        return;
    }
    // The popup opens from a posted message, so the menu loop does not run inside the mouse
    // handler. A press beside the buttons does nothing.
    const int index = HitTest(mouse.point);
    if (index >= 0) {
        (void)HostMessageQueue::Instance().Post(Handle(), kMsgTrackMenu,
                                                static_cast<uintptr_t>(index), 0);
    }
}

intptr_t ToolBarMenu::OnMessage(HostMessage& message) {
    if (message.id == kMsgTrackMenu) {
        if (HostWindow::GetFocus() != Handle()) {
            RememberFocus();
        }
        TrackMenu(static_cast<int>(message.wParam), false);
        return 0;
    }
    return HostToolBarCtrl::OnMessage(message);
}

// The bar's own handle is never stored, or RestoreFocus would hand the focus back to the bar
// itself.
void ToolBarMenu::RememberFocus() {
    const HostWindowHandle focus = HostWindow::GetFocus();
    if (focus != Handle()) {
        previousFocus = focus;
    }
}

void ToolBarMenu::RestoreFocus() {
    // Taken out before SetFocus, because the bar's OnKillFocus clears the member while the focus
    // moves.
    const HostWindowHandle focus = std::exchange(previousFocus, HostWindowHandle());
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    } else if (HostWindow::GetFocus() == Handle()) {
        // Nobody to give it back to: the main window takes it.
        if (HostWindow* top = CommandOwner()) {
            top->SetFocus();
        }
    }
}

void ToolBarMenu::OnSetFocus() {
    const HostWindowHandle from = HostWindow::GetPreviousFocus();
    // Also covers focus that arrives without a call of RememberFocus, such as from another
    // window's SetFocus.
    if (from != Handle() && from.IsAlive()) {
        previousFocus = from;
    }
    HostToolBarCtrl::OnSetFocus();
}

void ToolBarMenu::OnKillFocus() {
    // An open popup takes the keyboard for a while; the remembered window stays remembered.
    if (!inTrack) {
        // The focus has moved on by other means, so a later RestoreFocus must not pull it back to
        // the old window.
        previousFocus = HostWindowHandle();
        SetHotItem(-1);
    }
    HostToolBarCtrl::OnKillFocus();
}

// Asks for all keys so that Return and Esc reach OnKeyDown and are not taken by dialog handling.
uint32_t ToolBarMenu::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kAllKeys;
}

bool ToolBarMenu::OnKeyDown(HostKey key, HostModifiers modifiers) {
    const int count = GetButtonCount();
    const int hot = GetHotItem();
    switch (key) {
        case HostKey::Return:
        case HostKey::Up:
        case HostKey::Down:
            if (hot >= 0) {
                TrackMenu(hot, true);
            }
            return true;
        case HostKey::Left:
        case HostKey::Right:
            if (hot >= 0 && count > 0) {
                // Adding count keeps the value from going negative: with 5 buttons, Left from 0
                // gives (0 + 5 - 1) % 5 = 4, and Right from 4 gives 0.
                SetHotItem(key == HostKey::Left ? (hot + count - 1) % count : (hot + 1) % count);
            }
            return true;
        case HostKey::Escape:
            SetHotItem(-1);
            RestoreFocus();
            return true;
        default:
            return HostToolBarCtrl::OnKeyDown(key, modifiers);
    }
}

void ToolBarMenu::HandleMnemonic(char16_t character) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (character == 0) {
        if (HostWindow::GetFocus() == Handle()) {
            SetHotItem(-1);
            RestoreFocus();
        } else {
            // Must come before SetFocus, after which the focused window is the bar.
            RememberFocus();
            SetFocus();
            SetHotItem(GetButtonCount() > 0 ? 0 : -1);
        }
        return;
    }
    // The first item with a matching mnemonic wins; without a match neither focus nor hot button
    // changes. If the item has no popup, TrackMenu gives the focus straight back.
    const char16_t wanted = Upper(character);
    for (int i = 0; i < menu.Count(); ++i) {
        const char16_t mnemonic = MnemonicOf(menu.At(i).text);
        if (mnemonic != 0 && Upper(mnemonic) == wanted) {
            RememberFocus();
            SetFocus();
            SetHotItem(-1);
            TrackMenu(i, true);
            return;
        }
    }
}

// The request is stored before the cancel, so TrackMenu finds it when its tracking call returns.
void ToolBarMenu::SwitchTo(int index, bool keyboard) {
    tracking.nextIndex = index;
    tracking.keyboard = keyboard;
    HostMenuView::CancelTracking();
}

// Works only while a popup is open. Input that is not eaten goes on to the popup as usual.
bool ToolBarMenu::FilterMenuInput(const HostMenuTrackEvent& event) {
    const int count = GetButtonCount();
    const int open = tracking.popupIndex;
    if (open < 0 || count == 0) {
        return false;
    }
    switch (event.kind) {
        case HostMenuTrackEvent::Kind::Key:
            // Left in the top popup (a sub-menu's Left only closes the sub-menu).
            if (event.key == HostKey::Left && event.depth == 0) {
                SwitchTo((open + count - 1) % count, true);
                return true;
            }
            // On an item with a sub-menu, Right is left to the popup, which opens that sub-menu.
            if (event.key == HostKey::Right && !event.activePopup) {
                SwitchTo((open + 1) % count, true);
                return true;
            }
            return false;
        case HostMenuTrackEvent::Kind::MouseMove: {
            const int over = HitTest(ScreenToClient(event.screen));
            // Movement over the open button itself is ignored, or the popup would be cancelled and
            // reopened again and again.
            if (over >= 0 && over != open) {
                SwitchTo(over, false);
                return true;
            }
            return false;
        }
        case HostMenuTrackEvent::Kind::MouseDown: {
            const int over = HitTest(ScreenToClient(event.screen));
            // With no next button the loop in TrackMenu ends. The press is eaten so that it does
            // not also reach the bar and open the popup again.
            if (over == open) {
                tracking.nextIndex = -1;
                tracking.keyboard = false;
                HostMenuView::CancelTracking();
                return true;
            }
            return false;
        }
    }
    return false;
}

// Each pass shows one popup. With popup 1 of 3 open, Right stores 2 as the next index and the
// second pass opens 2 with its first item selected; dismissing that leaves -1, which ends the
// loop.
void ToolBarMenu::TrackMenu(int index, bool keyboard) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // The menu loop handles messages, so a posted kMsgTrackMenu or a mnemonic can arrive here
    // while a popup is open.
    if (inTrack) {
        return;
    }
    const HostWindowHandle self = Handle();
    while (index >= 0 && index < menu.Count()) {
        const HostMenu* popup = menu.SubMenuAt(index);
        if (popup == nullptr) {
            break;
        }
        // Exactly one button looks pressed, also after a switch from another one.
        for (int i = 0; i < GetButtonCount(); ++i) {
            (void)PressButton(static_cast<uint32_t>(i), i == index);
        }
        const HostRect r = GetItemRect(index);
        const HostPoint topLeft = ClientToScreen({r.left, r.top});
        const HostPoint bottomRight = ClientToScreen({r.right, r.bottom});
        // The next index starts at -1, so a popup that is simply dismissed ends the loop.
        tracking = Tracking{index, -1, keyboard};
        HostMenuView::SetNextTrackHook(
            [this](const HostMenuTrackEvent& event) { return FilterMenuInput(event); });
        // No animation flags (a slide from the top for the first popup, none for those switched
        // to): the layer's Track has none, and each popup shows as the window system shows
        // menus, the first and the switched-to ones alike.
        uint32_t flags = HostTrack::kReturnCommand | HostTrack::kVertical;
        if (keyboard) {
            flags |= HostTrack::kSelectFirst;
        }
        // Shown from a copy: the owner's handlers prepare it, and the bar may go meanwhile.
        const HostMenu shown = *popup;
        HostWindow* owner = CommandOwner();
        inTrack = true;
        const uint32_t command = SfTrackPopupMenu(
            shown, flags, XpRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y),
            owner != nullptr ? owner->Handle() : HostWindowHandle());
        inTrack = false;
        if (!self.IsAlive()) {
            return;
        }
        // Reads the switch request and resets the state in one step, so GetOpenIndex reports -1
        // between popups.
        const Tracking ended = std::exchange(tracking, Tracking{});
        SetHotItem(-1);
        (void)PressButton(static_cast<uint32_t>(index), false);
        // A chosen command ends the loop whatever next index was stored. It is posted, so it runs
        // after the focus has been given back, and the owner is asked for again because it may
        // have gone during the menu loop.
        if (command != 0) {
            if (HostWindow* target = CommandOwner()) {
                (void)HostMessageQueue::Instance().Post(target->Handle(), HostMsg::kCommand,
                                                        command, 0);
            }
            break;
        }
        index = ended.nextIndex;
        keyboard = ended.keyboard;
    }
    RestoreFocus();
}
