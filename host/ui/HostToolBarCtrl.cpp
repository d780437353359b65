/*
 * Lays out, paints and operates a row of command buttons. The buttons and their rectangles sit in
 * two vectors with matching indexes, and Relayout rebuilds the rectangles, the row width and the
 * tool tips after a change that can affect them. Changes that affect only the look invalidate
 * instead. The mouse handlers track a hot and a pressed index and report to the owner, which is
 * the window set by SetOwner or else the parent. Those reports run foreign code that may change or
 * destroy the bar, so they come last or are followed by a check.
 */
#include "host/ui/HostToolBarCtrl.h"

#include <algorithm>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Space between a button's image and its text, and after the text.
constexpr int kTextGap = 4;
// The opacity of a normal image standing in for a missing disabled one (64 / 255).
constexpr uint8_t kFadedOpacity = 64;

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

bool IsSeparator(const HostToolButton& b) {
    return (b.style & HostToolStyle::kSeparator) != 0;
}

}  // namespace

// After buttons grows or shrinks, Relayout has to run before anything uses an index on both
// vectors; HitTest, for one, walks rects and reads buttons with the same index.
struct HostToolBarCtrl::Impl {
    std::vector<HostToolButton> buttons;
    std::vector<HostRect> rects;  // per button; empty for hidden ones
    HostSize buttonSize{24, 22};
    std::shared_ptr<const HostImageList> images;
    std::shared_ptr<const HostImageList> disabledImages;
    // The plain pointer is used only while the handle beside it says that the window is alive.
    HostWindow* owner = nullptr;
    HostWindowHandle ownerHandle;
    // The button under the mouse, -1 for none. Insertions and deletions shift it so that it stays
    // with its button.
    int hot = -1;
    int pressed = -1;  // the button the left button went down on
    int rowWidth = 0;
    std::unique_ptr<HostToolTipCtrl> tips;
    bool destroyed = false;  // OnDestroy ran
};

HostToolBarCtrl::HostToolBarCtrl() : impl_(std::make_unique<Impl>()) {}

HostToolBarCtrl::~HostToolBarCtrl() {
    // Destroy runs while impl_ still exists, because OnDestroy uses it.
    Destroy();
}

bool HostToolBarCtrl::CreateBar(HostWindow& parent, uint32_t controlId) {
    HostCreateParams p;
    p.parent = &parent;
    p.controlId = controlId;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    // The 100 is just a starting width. The height follows the button size, so a size set before
    // this call counts.
    p.rect = {0, 0, 100, impl_->buttonSize.cy};
    return Create(p);
}

void HostToolBarCtrl::SetOwner(HostWindow* owner) {
    impl_->owner = owner;
    // The handle is read once, so an owner whose handle changes later has to be set again.
    impl_->ownerHandle = owner != nullptr ? owner->Handle() : HostWindowHandle();
}

HostWindow* HostToolBarCtrl::Owner() const {
    if (impl_->owner != nullptr) {
        // A set owner that has died gives null and not the parent, so its commands are dropped
        // instead of reaching another window.
        return impl_->ownerHandle.IsAlive() ? impl_->owner : nullptr;
    }
    return GetParent();
}

void HostToolBarCtrl::LoadResource(const HostToolBarResource& resource) {
    impl_->buttons.clear();
    int image = 0;
    // Each command takes the next image and a 0 makes a separator without one: the items 100, 0,
    // 101 become image 0, a separator and image 1.
    for (const uint32_t command : resource.items) {
        HostToolButton b;
        if (command == 0) {
            b.style = HostToolStyle::kSeparator;
        } else {
            b.command = command;
            b.image = image++;
        }
        impl_->buttons.push_back(std::move(b));
    }
    // A resource without a full size keeps the current one.
    if (resource.button.cx > 0 && resource.button.cy > 0) {
        impl_->buttonSize = resource.button;
    }
    // The old index would point into the new set of buttons.
    impl_->hot = -1;
    Relayout();
}

void HostToolBarCtrl::SetButtonSize(HostSize size) {
    impl_->buttonSize = size;
    Relayout();
}

HostSize HostToolBarCtrl::GetButtonSize() const {
    return impl_->buttonSize;
}

void HostToolBarCtrl::SetImageList(std::shared_ptr<const HostImageList> list) {
    impl_->images = std::move(list);
    // The image width is part of the button widths, so the row is laid out again. The disabled
    // list has no say in the layout and needs only a repaint.
    Relayout();
}

void HostToolBarCtrl::SetDisabledImageList(std::shared_ptr<const HostImageList> list) {
    impl_->disabledImages = std::move(list);
    Invalidate();
}

const HostImageList* HostToolBarCtrl::GetImageList() const {
    return impl_->images.get();
}

const HostImageList* HostToolBarCtrl::GetDisabledImageList() const {
    return impl_->disabledImages.get();
}

int HostToolBarCtrl::GetButtonCount() const {
    return static_cast<int>(impl_->buttons.size());
}

void HostToolBarCtrl::AddButton(const HostToolButton& button) {
    InsertButton(GetButtonCount(), button);
}

void HostToolBarCtrl::InsertButton(int index, const HostToolButton& button) {
    auto& buttons = impl_->buttons;
    // An index out of range goes to the nearer end: with three buttons, -5 becomes 0 and 9 becomes
    // 3.
    const int at = std::clamp(index, 0, GetButtonCount());
    buttons.insert(buttons.begin() + at, button);
    // With button 2 hot, an insertion at 1 makes it 3, while one at 3 leaves it alone.
    if (impl_->hot >= at) {
        ++impl_->hot;
    }
    // A press in progress is given up rather than shifted, so the release that follows clicks
    // nothing.
    impl_->pressed = -1;
    Relayout();
}

bool HostToolBarCtrl::DeleteButton(int index) {
    if (index < 0 || index >= GetButtonCount()) {
        return false;
    }
    impl_->buttons.erase(impl_->buttons.begin() + index);
    // Deleting the hot button leaves none hot; deleting one before it moves the index down, so 3
    // becomes 2.
    if (impl_->hot == index) {
        impl_->hot = -1;
    } else if (impl_->hot > index) {
        --impl_->hot;
    }
    impl_->pressed = -1;
    Relayout();
    return true;
}

bool HostToolBarCtrl::GetButton(int index, HostToolButton& button) const {
    if (index < 0 || index >= GetButtonCount()) {
        return false;
    }
    button = impl_->buttons[static_cast<size_t>(index)];
    return true;
}

bool HostToolBarCtrl::SetButton(int index, const HostToolButton& button) {
    if (index < 0 || index >= GetButtonCount()) {
        return false;
    }
    impl_->buttons[static_cast<size_t>(index)] = button;
    // The new button may differ in text, image, style or visibility, and each of these can move
    // the buttons after it.
    Relayout();
    return true;
}

// The first match wins, so of two buttons with the same command the methods that take a command
// reach only the first. Separators are skipped whatever command they hold.
int HostToolBarCtrl::CommandToIndex(uint32_t command) const {
    const auto& buttons = impl_->buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!IsSeparator(buttons[i]) && buttons[i].command == command) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

HostRect HostToolBarCtrl::GetItemRect(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= impl_->rects.size()) {
        return {};
    }
    return impl_->rects[static_cast<size_t>(index)];
}

HostRect HostToolBarCtrl::GetRect(uint32_t command) const {
    // An unknown command gives index -1, which GetItemRect answers with an empty rectangle.
    return GetItemRect(CommandToIndex(command));
}

int HostToolBarCtrl::HitTest(HostPoint point) const {
    for (size_t i = 0; i < impl_->rects.size(); ++i) {
        if (!IsSeparator(impl_->buttons[i]) && impl_->rects[i].Contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int HostToolBarCtrl::GetRowWidth() const {
    return impl_->rowWidth;
}

// Places the buttons from left to right and adds up their widths; the final x is the row width. It
// doesn't wrap or look at the client width, so a long row runs past the edge.
void HostToolBarCtrl::Relayout() {
    Impl& d = *impl_;
    d.rects.assign(d.buttons.size(), HostRect{});
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    const int imageWidth = d.images ? d.images->ImageSize().cx : 0;
    int x = 0;
    for (size_t i = 0; i < d.buttons.size(); ++i) {
        const HostToolButton& b = d.buttons[i];
        // A hidden button keeps the empty rectangle assigned above and takes no space, yet its
        // entry stays so that the indexes still match.
        if (b.state & HostToolState::kHidden) {
            continue;
        }
        int width = IsSeparator(b) ? kSeparatorWidth : d.buttonSize.cx;
        if (!IsSeparator(b)) {
            if (!b.text.empty()) {
                // With an image 16 wide and text 30 wide this is 16 + 4 + 30 + 4 = 54; without an
                // image it is 4 + 30 + 4 = 38.
                const int content = (b.image >= 0 ? imageWidth + kTextGap : kTextGap) +
                                    font.TextWidth(b.text) + kTextGap;
                // kAutoSize fits the content exactly, otherwise the button size is the minimum:
                // content of 18 on a button 24 wide gives 18 with the style and 24 without.
                width = (b.style & HostToolStyle::kAutoSize) ? content : std::max(width, content);
            } else if ((b.style & HostToolStyle::kAutoSize) && imageWidth > 0) {
                width = imageWidth + 2 * kTextGap;
            }
            if (b.style & HostToolStyle::kDropDown) {
                // The arrow part comes on top of either width, so it never takes space from the
                // image and the text.
                width += kDropDownWidth;
            }
        }
        d.rects[i] = {x, 0, x + width, d.buttonSize.cy};
        x += width;
    }
    d.rowWidth = x;
    // Before the window exists there are no tips to fill; OnCreate calls Relayout again once it
    // has made them.
    if (d.tips && IsCreated()) {
        // One tool per visible button, by command.
        for (const HostToolButton& b : d.buttons) {
            if (!IsSeparator(b)) {
                // Existing tools hold rectangles from the previous layout, so they are removed and
                // added again.
                d.tips->DelTool(this, b.command);
            }
        }
        for (size_t i = 0; i < d.buttons.size(); ++i) {
            const HostToolButton& b = d.buttons[i];
            // The GetTool check allows one tool per command, so a second visible button with the
            // same command adds none.
            if (IsSeparator(b) || d.rects[i].IsEmpty() || d.tips->GetTool(this, b.command)) {
                continue;
            }
            HostToolInfo tool;
            tool.flags = HostToolFlags::kSubclass;
            tool.window = this;
            tool.id = b.command;
            tool.rect = d.rects[i];
            // The text isn't stored here. The tip control asks for it when needed, and OnNotify
            // answers through GetTipText.
            tool.textCallback = true;
            d.tips->AddTool(tool);
        }
    }
    Invalidate();
}

void HostToolBarCtrl::InvalidateButton(int index) {
    const HostRect r = GetItemRect(index);
    // Hidden buttons and index -1 both arrive here as an empty rectangle and need no repaint, so
    // callers may pass "none".
    if (!r.IsEmpty()) {
        Invalidate(&r);
    }
}

// Replaces the whole state byte, so a caller that wants to change one bit starts from GetState, as
// the methods below do through WithBit.
bool HostToolBarCtrl::SetState(uint32_t command, uint8_t state) {
    const int i = CommandToIndex(command);
    if (i < 0) {
        return false;
    }
    HostToolButton& b = impl_->buttons[static_cast<size_t>(i)];
    // An unchanged state counts as success and causes no repaint, which keeps repeated updates
    // cheap.
    if (b.state == state) {
        return true;
    }
    // XOR leaves the bits that differ. A change of kHidden moves the buttons behind this one; the
    // others change only this button's look.
    const bool hiddenChanged = ((b.state ^ state) & HostToolState::kHidden) != 0;
    b.state = state;
    if (hiddenChanged) {
        Relayout();
    } else {
        InvalidateButton(i);
    }
    return true;
}

uint8_t HostToolBarCtrl::GetState(uint32_t command) const {
    const int i = CommandToIndex(command);
    return i < 0 ? 0 : impl_->buttons[static_cast<size_t>(i)].state;
}

namespace {

uint8_t WithBit(uint8_t state, uint8_t bit, bool on) {
    return on ? static_cast<uint8_t>(state | bit) : static_cast<uint8_t>(state & ~bit);
}

}  // namespace

bool HostToolBarCtrl::EnableButton(uint32_t command, bool enable) {
    // For an unknown command GetState gives 0, and SetState then fails to find it and returns
    // false. CheckButton, PressButton and HideButton rely on the same path.
    return SetState(command, WithBit(GetState(command), HostToolState::kEnabled, enable));
}

bool HostToolBarCtrl::CheckButton(uint32_t command, bool check) {
    return SetState(command, WithBit(GetState(command), HostToolState::kChecked, check));
}

bool HostToolBarCtrl::PressButton(uint32_t command, bool press) {
    // Sets the look only: no press is tracked and no command is sent.
    return SetState(command, WithBit(GetState(command), HostToolState::kPressed, press));
}

bool HostToolBarCtrl::HideButton(uint32_t command, bool hide) {
    return SetState(command, WithBit(GetState(command), HostToolState::kHidden, hide));
}

bool HostToolBarCtrl::IsButtonEnabled(uint32_t command) const {
    // An unknown command has state 0, so this and the three queries below answer false for it.
    // That includes IsButtonHidden.
    return (GetState(command) & HostToolState::kEnabled) != 0;
}

bool HostToolBarCtrl::IsButtonChecked(uint32_t command) const {
    return (GetState(command) & HostToolState::kChecked) != 0;
}

bool HostToolBarCtrl::IsButtonPressed(uint32_t command) const {
    return (GetState(command) & HostToolState::kPressed) != 0;
}

bool HostToolBarCtrl::IsButtonHidden(uint32_t command) const {
    return (GetState(command) & HostToolState::kHidden) != 0;
}

bool HostToolBarCtrl::SetButtonData(uint32_t command, uintptr_t data) {
    const int i = CommandToIndex(command);
    if (i < 0) {
        return false;
    }
    impl_->buttons[static_cast<size_t>(i)].data = data;
    return true;
}

uintptr_t HostToolBarCtrl::GetButtonData(uint32_t command) const {
    const int i = CommandToIndex(command);
    // 0 can mean an unknown command or stored data of 0.
    return i < 0 ? 0 : impl_->buttons[static_cast<size_t>(i)].data;
}

bool HostToolBarCtrl::SetButtonText(uint32_t command, std::u16string_view text) {
    const int i = CommandToIndex(command);
    if (i < 0) {
        return false;
    }
    impl_->buttons[static_cast<size_t>(i)].text = text;
    Relayout();
    return true;
}

void HostToolBarCtrl::SetHotItem(int index) {
    Impl& d = *impl_;
    // Separators and bad indexes count as "no hot button".
    if (index < 0 || index >= GetButtonCount() ||
        IsSeparator(d.buttons[static_cast<size_t>(index)])) {
        index = -1;
    }
    // OnMouseMove calls this for each move, so without this test the owner would be notified
    // continuously.
    if (index == d.hot) {
        return;
    }
    const int previous = d.hot;
    // Stored before the owner is told, so a handler that asks for the hot item sees the new one.
    d.hot = index;
    InvalidateButton(previous);
    InvalidateButton(index);
    if (HostWindow* owner = Owner()) {
        HostToolBarNotification n;
        n.from = this;
        n.idFrom = GetControlId();
        n.code = HostToolBarNotification::kHotItemChange;
        n.command = index >= 0 ? d.buttons[static_cast<size_t>(index)].command : 0;
        // The previous index is checked against the count before it is used; 0 stands for no
        // previous button.
        n.previousCommand = previous >= 0 && previous < GetButtonCount()
                                ? d.buttons[static_cast<size_t>(previous)].command
                                : 0;
        n.rect = GetItemRect(index);
        intptr_t result = 0;
        // The result is ignored, as the owner can't refuse the change. Nothing of the bar is used
        // after this call.
        HostWindowAccess::Notify(*owner, n, result);
    }
}

int HostToolBarCtrl::GetHotItem() const {
    return impl_->hot;
}

HostToolTipCtrl* HostToolBarCtrl::GetToolTips() const {
    return impl_->tips.get();
}

int HostToolBarCtrl::PreferredHeight(int) {
    return impl_->buttonSize.cy;
}

void HostToolBarCtrl::UpdateCommandUi(HostCommandTarget& route, HostAutoDisable autoDisable) {
    std::vector<HostToolButton>& buttons = impl_->buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (IsSeparator(buttons[i]) || buttons[i].command == 0) {
            continue;
        }
        // Copied before the update, because the handler may replace the button at this index.
        const uint32_t command = buttons[i].command;
        HostCommandUi ui(command, static_cast<int>(i));
        ui.Update(route, autoDisable);
        // A handler may have destroyed the bar or changed its buttons.
        if (impl_->destroyed || i >= buttons.size()) {
            return;
        }
        // The reference is taken only after the handler has run, since an insertion there could
        // have moved the vector's storage.
        HostToolButton& now = buttons[i];
        // Another button now has this index, and the answer was meant for the old command.
        if (now.command != command) {
            continue;
        }
        uint8_t state = now.state;
        // Bits change only where the handler gave an answer; a command with no opinion keeps its
        // state.
        if (ui.EnableChanged()) {
            state = WithBit(state, HostToolState::kEnabled, ui.IsEnabled());
        }
        if (ui.CheckChanged()) {
            // The check value sets two bits: 1 is checked, 2 is indeterminate and 0 clears both.
            state = WithBit(state, HostToolState::kChecked, ui.Check() == 1);
            state = WithBit(state, HostToolState::kIndeterminate, ui.Check() == 2);
        }
        // The bits are gathered in a local copy first, so a button is repainted once, and only if
        // something changed.
        if (state != now.state) {
            now.state = state;
            InvalidateButton(static_cast<int>(i));
        }
    }
}

// Asks the owner for the text at the moment it is needed. The handler writes it into the
// notification's text field; without an owner the tip is empty.
std::u16string HostToolBarCtrl::GetTipText(uint32_t command) {
    HostWindow* owner = Owner();
    if (owner == nullptr) {
        return {};
    }
    HostToolBarNotification n;
    n.from = this;
    n.idFrom = GetControlId();
    n.code = HostToolBarNotification::kGetInfoTip;
    n.command = command;
    n.rect = GetRect(command);
    intptr_t result = 0;
    HostWindowAccess::Notify(*owner, n, result);
    // "status text\ntip": the tip only; a text that starts with the line feed stays whole.
    const size_t feed = n.text.find(u'\n');
    // "Opens a file\nOpen" gives "Open", while "Open" and "\nOpen" come back unchanged.
    if (feed != std::u16string::npos && feed > 0) {
        return n.text.substr(feed + 1);
    }
    return std::move(n.text);
}

// An override that returns true has painted the whole button, and PaintButton then adds nothing,
// not even the edge or the arrow.
bool HostToolBarCtrl::OnCustomDraw(HostCanvas&, const HostToolBarDraw&) {
    return false;
}

void HostToolBarCtrl::OnButtonClicked(int, uint32_t command) {
    if (HostWindow* owner = Owner()) {
        HostWindowAccess::Command(*owner, command, HostNotify::kClicked, this);
    }
}

int HostToolBarCtrl::OnCreate() {
    // Cleared here so that a bar created again after a Destroy works as before.
    impl_->destroyed = false;
    impl_->tips = std::make_unique<HostToolTipCtrl>();
    // A failure isn't fatal: the bar works without tips, and the other methods test the pointer.
    if (!impl_->tips->CreateToolTip(this)) {
        impl_->tips.reset();
    }
    // Comes after the tips are made, because Relayout registers the tools with them.
    Relayout();
    return HostWindow::OnCreate();
}

void HostToolBarCtrl::OnDestroy() {
    // Set first, so an UpdateCommandUi loop whose handler destroyed the bar stops at its next
    // check.
    impl_->destroyed = true;
    if (impl_->tips) {
        impl_->tips->Destroy();
        impl_->tips.reset();
    }
    HostWindow::OnDestroy();
}

// The index must be valid, as it isn't checked here. kWholeDropDown makes the entire button open
// the menu; with kDropDown only the strip at the right edge does, the same width that Relayout
// added.
bool HostToolBarCtrl::IsDropDownPart(int index, HostPoint point) const {
    const HostToolButton& b = impl_->buttons[static_cast<size_t>(index)];
    if (b.style & HostToolStyle::kWholeDropDown) {
        return true;
    }
    if (!(b.style & HostToolStyle::kDropDown)) {
        return false;
    }
    return point.x >= GetItemRect(index).right - kDropDownWidth;
}

void HostToolBarCtrl::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    // The buttons draw edges and content but no face, so the background has to cover the whole
    // client area first.
    canvas.FillRect(ToXp(client), HostSysColor::ButtonFace);
    canvas.SelectFont(HostFonts::Stock(HostStockFont::Gui));
    canvas.SetBackMode(HostBackMode::Transparent);
    for (int i = 0; i < GetButtonCount(); ++i) {
        PaintButton(canvas, i);
    }
}

void HostToolBarCtrl::PaintButton(HostCanvas& canvas, int index) {
    Impl& d = *impl_;
    const HostToolButton& b = d.buttons[static_cast<size_t>(index)];
    const HostRect r = GetItemRect(index);
    // Hidden buttons end here, before OnCustomDraw could see them.
    if (r.IsEmpty()) {
        return;
    }
    if (IsSeparator(b)) {
        // Two lines side by side, dark then light, look like a groove. A separator from 10 to 18
        // has them at 13 and 14.
        const int x = (r.left + r.right) / 2 - 1;
        canvas.Line(XpPoint(x, r.top + 2), XpPoint(x, r.bottom - 2),
                    HostSysColors::Get(HostSysColor::ButtonShadow));
        canvas.Line(XpPoint(x + 1, r.top + 2), XpPoint(x + 1, r.bottom - 2),
                    HostSysColors::Get(HostSysColor::ButtonHighlight));
        return;
    }
    // The record points at the button in the vector, so an override must not keep it after the
    // call.
    HostToolBarDraw draw{index, &b, r, index == d.hot};
    if (OnCustomDraw(canvas, draw)) {
        return;
    }
    const bool enabled = (b.state & HostToolState::kEnabled) != 0;
    // Pressed and checked buttons share the sunken edge, which takes precedence over the hot edge.
    // Only a pressed one also moves its content by a pixel.
    const bool down = (b.state & (HostToolState::kPressed | HostToolState::kChecked)) != 0;
    if (down) {
        canvas.DrawEdge(ToXp(r), HostEdge::kSunkenOuter);
    } else if (index == d.hot && enabled) {
        canvas.DrawEdge(ToXp(r), HostEdge::kRaisedInner);
    }
    // The image and text are placed in the face without the arrow part, so the arrow doesn't push
    // them off centre.
    HostRect face = r;
    if (b.style & HostToolStyle::kDropDown) {
        face.right -= kDropDownWidth;
    }
    const int shift = (b.state & HostToolState::kPressed) ? 1 : 0;
    int textLeft = face.left + kTextGap;
    if (b.image >= 0 && d.images) {
        const HostSize size = d.images->ImageSize();
        // Without text the image is centred: 16 wide in a face of 24 leaves 4 on each side. With
        // text it moves to the left to make room.
        const int x =
            b.text.empty() ? face.left + (face.Width() - size.cx) / 2 : face.left + kTextGap;
        const int y = face.top + (face.Height() - size.cy) / 2;
        if (enabled) {
            d.images->Draw(canvas, b.image, XpPoint(x + shift, y + shift));
        } else if (d.disabledImages && b.image < d.disabledImages->Count()) {
            d.disabledImages->Draw(canvas, b.image, XpPoint(x, y));
        } else {
            d.images->Draw(canvas, b.image, XpPoint(x, y), kFadedOpacity);
        }
        // Without a drawn image the text keeps its start at the left edge of the face plus the
        // gap.
        textLeft = x + size.cx + kTextGap;
    }
    if (!b.text.empty()) {
        canvas.SetTextColor(
            HostSysColors::Get(enabled ? HostSysColor::ButtonText : HostSysColor::GrayText));
        canvas.DrawText(
            b.text, XpRect(textLeft + shift, face.top + shift, face.right, face.bottom),
            HostTextFlags::kSingleLine | HostTextFlags::kVCenter | HostTextFlags::kEndEllipsis);
    }
    if (b.style & HostToolStyle::kDropDown) {
        // A small downward triangle in the arrow part.
        const XpColorRef colour =
            HostSysColors::Get(enabled ? HostSysColor::ButtonText : HostSysColor::GrayText);
        const int cx = face.right + kDropDownWidth / 2;
        const int cy = r.top + r.Height() / 2 - 1;
        // Each row starts one pixel further right and ends one further left: from cx - 3 to cx + 4
        // at the top, from cx - 1 to cx + 2 at the bottom.
        for (int row = 0; row < 3; ++row) {
            canvas.Line(XpPoint(cx - 3 + row, cy + row), XpPoint(cx + 4 - row, cy + row), colour);
        }
    }
}

void HostToolBarCtrl::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        return;
    }
    const int i = HitTest(mouse.point);
    if (i < 0) {
        return;
    }
    HostToolButton& b = impl_->buttons[static_cast<size_t>(i)];
    // A disabled button takes no press, so OnMouseUp has nothing to complete.
    if (!(b.state & HostToolState::kEnabled)) {
        return;
    }
    // The drop-down is reported on the way down and leaves no press or capture behind. The button
    // isn't used after the call, as the handler may have changed the vector.
    if (IsDropDownPart(i, mouse.point)) {
        if (HostWindow* owner = Owner()) {
            HostToolBarNotification n;
            n.from = this;
            n.idFrom = GetControlId();
            n.code = HostToolBarNotification::kDropDown;
            n.command = b.command;
            n.rect = GetItemRect(i);
            intptr_t result = 0;
            HostWindowAccess::Notify(*owner, n, result);
        }
        return;
    }
    impl_->pressed = i;
    b.state = WithBit(b.state, HostToolState::kPressed, true);
    InvalidateButton(i);
    // With the capture the bar still receives the release when it happens outside, so the press
    // can't get stuck.
    SetCapture();
}

void HostToolBarCtrl::OnMouseMove(const HostMouse& mouse) {
    Impl& d = *impl_;
    const int i = HitTest(mouse.point);
    if (d.pressed >= 0 && d.pressed < GetButtonCount()) {
        HostToolButton& b = d.buttons[static_cast<size_t>(d.pressed)];
        // While the button is held, its pressed look follows the mouse: dragging off raises it,
        // dragging back lowers it again. The hot item stays unchanged during this time.
        const uint8_t state = WithBit(b.state, HostToolState::kPressed, i == d.pressed);
        if (state != b.state) {
            b.state = state;
            InvalidateButton(d.pressed);
        }
        return;
    }
    const bool enabled =
        i >= 0 && (d.buttons[static_cast<size_t>(i)].state & HostToolState::kEnabled) != 0;
    // A disabled button never becomes hot through the mouse.
    SetHotItem(enabled ? i : -1);
}

void HostToolBarCtrl::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    Impl& d = *impl_;
    if (button != HostMouseButton::Left || d.pressed < 0) {
        return;
    }
    const int i = d.pressed;
    // Cleared before the capture is released, so an OnCaptureLost caused by the release finds no
    // press to cancel.
    d.pressed = -1;
    ReleaseCapture();
    if (i >= GetButtonCount()) {
        return;
    }
    HostToolButton& b = d.buttons[static_cast<size_t>(i)];
    b.state = WithBit(b.state, HostToolState::kPressed, false);
    InvalidateButton(i);
    // Letting go over another button or outside cancels the click, as does a button disabled while
    // it was held.
    if (HitTest(mouse.point) != i || !(b.state & HostToolState::kEnabled)) {
        return;
    }
    // The comparison demands all bits of kCheckGroup; a plain non-zero test would also accept a
    // style with just some of them.
    if ((b.style & HostToolStyle::kCheckGroup) == HostToolStyle::kCheckGroup) {
        // The run of adjacent group buttons around this one: only this one checked.
        int first = i;
        while (first > 0 && (d.buttons[static_cast<size_t>(first - 1)].style &
                             HostToolStyle::kCheckGroup) == HostToolStyle::kCheckGroup) {
            --first;
        }
        // For a group at 2 to 4 and a click on 3, the search above stops at 2, and this loop
        // checks 3, clears 2 and 4 and ends at 5. A click on the checked button leaves it checked.
        for (int j = first; j < GetButtonCount(); ++j) {
            HostToolButton& other = d.buttons[static_cast<size_t>(j)];
            if ((other.style & HostToolStyle::kCheckGroup) != HostToolStyle::kCheckGroup) {
                break;
            }
            const uint8_t state = WithBit(other.state, HostToolState::kChecked, j == i);
            if (state != other.state) {
                other.state = state;
                InvalidateButton(j);
            }
        }
    } else if (b.style & HostToolStyle::kCheck) {
        b.state ^= HostToolState::kChecked;
    }
    // The check state is already updated, so the handler reads the new one. The call comes last
    // because the handler may change or destroy the bar.
    OnButtonClicked(i, b.command);
}

void HostToolBarCtrl::OnMouseLeave() {
    // During a press the mouse may leave and come back, so the hot item is kept until the press
    // ends.
    if (impl_->pressed < 0) {
        SetHotItem(-1);
    }
}

// The press ends without a click: the button is raised again and no command is sent.
void HostToolBarCtrl::OnCaptureLost() {
    Impl& d = *impl_;
    if (d.pressed >= 0 && d.pressed < GetButtonCount()) {
        HostToolButton& b = d.buttons[static_cast<size_t>(d.pressed)];
        b.state = WithBit(b.state, HostToolState::kPressed, false);
        InvalidateButton(d.pressed);
    }
    d.pressed = -1;
}

bool HostToolBarCtrl::OnNotify(HostNotification& notification, intptr_t& result) {
    // Only requests from the bar's own tip control are answered here; everything else goes to the
    // base class. The tool id is the command that Relayout stored in the tool.
    if (impl_->tips && notification.from == impl_->tips.get() &&
        notification.code == HostToolTipNotification::kGetDispInfo) {
        auto& n = static_cast<HostToolTipNotification&>(notification);
        n.text = GetTipText(static_cast<uint32_t>(n.toolId));
        result = 0;
        return true;
    }
    return HostWindow::OnNotify(notification, result);
}
