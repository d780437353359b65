/*
 * Draws a button that looks like a drop-down list and opens a menu when pressed. AttachMenu
 * supplies the menu, kept by pointer and not owned, and SelectCommand or SelectCommandAt turns one
 * of its items into the caption. DropMenu does not record what the user picks; the selection
 * changes when a select method is called. Painting also measures the caption, and UpdateOverflow
 * then arms or removes the tip that shows a cut-off caption in full. PullDownButtonEx switches one
 * button between several menus and remembers the command chosen in each.
 */
#include "ui/PullDownButton.h"

#include <algorithm>

#include "framework/SfMenuUtilities.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmap.h"

namespace {

constexpr uintptr_t kOverflowTool = 1;
// The longest item text read by position.
constexpr size_t kMaxItemText = 1024;
constexpr uint32_t kCaptionFlags = HostTextFlags::kSingleLine | HostTextFlags::kVCenter |
                                   HostTextFlags::kNoPrefix | HostTextFlags::kEndEllipsis;

// The result is not checked: a rectangle from 0 to 3 inset by 2 runs from 2 to 1, so callers
// compare the edges before they put text in it.
XpRect Inset(const XpRect& r, int d) {
    return XpRect(r.left + d, r.top + d, r.right - d, r.bottom - d);
}

int ScrollBarWidth() {
    return HostMetrics::Get(HostMetric::VScrollWidth);
}

// The caption of a menu text: without its mnemonic (a bracketed group goes with the blank
// before it: "Sort by (&S)" gives " Sort by").
std::u16string Stripped(std::u16string_view text) {
    std::u16string caption(SfStripMenuMnemonic(XpStringT(XpStringT::View(text))).GetView());
    // Only blanks at the end go, and one character is kept, so a text of nothing but blanks
    // becomes a single blank.
    while (caption.size() > 1 && caption.back() == u' ') {
        caption.pop_back();
    }
    return caption;
}

// The classic arrow part: a raised (flat while pushed) face with a down-pointing triangle.
void DrawClassicArrow(HostCanvas& canvas, const XpRect& r, bool disabled, bool pushed, bool hot) {
    canvas.FillRect(r, HostSysColor::ButtonFace);
    if (pushed) {
        canvas.FrameRect(r, HostSysColors::Get(HostSysColor::ButtonShadow));
    } else {
        canvas.DrawEdge(r,
                        hot ? HostEdge::kRaisedOuter | HostEdge::kRaisedInner : HostEdge::kRaised);
    }
    const XpColorRef colour =
        HostSysColors::Get(disabled ? HostSysColor::GrayText : HostSysColor::ButtonText);
    // While pushed, the triangle moves one pixel right and down along with the face.
    const int cx = (r.left + r.right) / 2 + (pushed ? 1 : 0);
    const int cy = (r.top + r.bottom) / 2 - 1 + (pushed ? 1 : 0);
    for (int row = 0; row < 4; ++row) {
        // Each row loses a pixel at both sides, giving widths of 7, 5, 3 and 1: with cx = 10 the
        // rows run from 7 to 14, 8 to 13, 9 to 12 and 10 to 11.
        canvas.FillRect(XpRect(cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1), colour);
    }
}

}  // namespace

// ---- PullDownButton ----

PullDownButton::PullDownButton()
    : HostButton(Kind::OwnerDraw), font_(HostFonts::Stock(HostStockFont::Gui)) {}

// Hands the tag to both theme members. Which drawing is used is still decided at each paint, by
// whether comboTheme_ is open.
PullDownButton::PullDownButton(SfUxTheme::UnloadedTag unloaded)
    : HostButton(Kind::OwnerDraw),
      comboTheme_(unloaded),
      editTheme_(unloaded),
      font_(HostFonts::Stock(HostStockFont::Gui)) {}

PullDownButton::~PullDownButton() {
    // Done in this destructor because, once it is over, a virtual call no longer reaches this
    // class's overrides such as OnDestroy.
    Destroy();
}

// Gives a pointer into the frame's own menu, not a copy, so that menu must outlive the button's
// use of it. Without an application main window the top-level window of `near` is tried. The
// result is null when that window is no frame, has no menu or does not hold the command.
HostMenu* PullDownButton::FindMainMenuHolding(HostWindow* near, uint32_t commandId) {
    HostWindow* main = HostApplication::Instance() != nullptr
                           ? HostApplication::Instance()->MainWindow()
                           : nullptr;
    if (main == nullptr && near != nullptr) {
        main = near->GetTopLevel();
    }
    auto* frame = dynamic_cast<HostFrameWindow*>(main);
    HostMenu* menu = frame != nullptr ? frame->GetMenu() : nullptr;
    return menu != nullptr ? SfGetMenuContainingId(*menu, commandId, true) : nullptr;
}

bool PullDownButton::CreateButton(const HostRect& rect, HostWindow* parent, uint32_t id,
                                  int32_t commandId, int minimumWidth) {
    HostCreateParams p;
    p.parent = parent;
    p.rect = rect;
    p.controlId = id;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    if (!HostButton::Create(p)) {
        return false;
    }
    // Both 0 and kNoCommand mean a button without a menu. A command that is not found is no
    // failure either: the button exists, and AttachMenu can supply a menu later.
    if (commandId != 0 && commandId != kNoCommand) {
        if (HostMenu* menu = FindMainMenuHolding(parent, static_cast<uint32_t>(commandId))) {
            AttachMenu(menu, GetIdealWidth(*menu, minimumWidth));
        }
    }
    return true;
}

bool PullDownButton::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    return CreateButton(rect, parent, id, kNoCommand, 0);
}

int PullDownButton::GetIdealWidth(const HostMenu& menu, int minimumWidth) const {
    int width = minimumWidth;
    const int extra = ScrollBarWidth() + kIdealWidthPadding;
    for (int i = 0; i < menu.Count(); ++i) {
        // The room for the arrow is added to the text but not to the minimum: with a minimum of 80
        // and an extra of 25, a text of 50 leaves 80 and a text of 60 gives 85. An empty menu
        // gives the minimum.
        width = std::max(width, font_.TextWidth(Stripped(menu.At(i).text)) + extra);
    }
    return width;
}

void PullDownButton::AttachMenu(HostMenu* menu, int idealWidth) {
    menu_ = menu;
    idealWidth_ = menu != nullptr ? idealWidth : 0;
    // Forgetting the old selection matters, because SelectCommand ignores an id equal to selected_
    // and the new menu may use the same id. The caption stays as it was until something is
    // selected.
    selected_ = kNoCommand;
}

void PullDownButton::ShowCaption(std::u16string_view menuText) {
    const std::u16string caption = Stripped(menuText);
    if (GetText() != caption) {
        SetText(caption);
    }
}

void PullDownButton::SelectCommand(int32_t commandId) {
    if (menu_ == nullptr || commandId == selected_) {
        return;
    }
    // The id is stored even if the menu lacks it; the caption then becomes empty.
    selected_ = commandId;
    const HostMenuItem* item = menu_->Find(static_cast<uint32_t>(commandId));
    ShowCaption(item != nullptr ? std::u16string_view(item->text) : std::u16string_view());
}

void PullDownButton::SelectCommandAt(int position) {
    if (menu_ == nullptr || position < 0 || position >= menu_->Count()) {
        return;
    }
    // The id serves only to notice a repeated selection. The text is read at the position itself,
    // so where two items share an id the caption is that of the one asked for.
    const auto id = static_cast<int32_t>(menu_->IdAt(position));
    if (id == selected_) {
        return;
    }
    selected_ = id;
    const std::u16string& text = menu_->At(position).text;
    ShowCaption(std::u16string_view(text).substr(0, kMaxItemText));
}

// ---- window ----

int PullDownButton::OnCreate() {
    if (HostButton::OnCreate() == -1) {
        return -1;
    }
    comboTheme_.Open(this, u"COMBOBOX");
    editTheme_.Open(this, u"EDIT");
    toolTip_ = std::make_unique<HostToolTipCtrl>();
    if (!toolTip_->CreateToolTip(this, HostToolTipStyle::kNoPrefix)) {
        // The tip is optional: the button is created without it, and a null toolTip_ is what the
        // later code tests for.
        toolTip_.reset();
    }
    Invalidate();
    return 0;
}

void PullDownButton::OnDestroy() {
    if (toolTip_) {
        toolTip_->Destroy();
        toolTip_.reset();
    }
    comboTheme_.Close();
    editTheme_.Close();
    HostButton::OnDestroy();
}

void PullDownButton::OnSettingChange() {
    // Opened again so that the next paint chooses between themed and classic drawing by the new
    // settings.
    comboTheme_.Reopen();
    editTheme_.Reopen();
    Invalidate();
    HostButton::OnSettingChange();
}

bool PullDownButton::OnEraseBackground(HostCanvas&) {
    // Reports the background as done, since OnDrawItem covers the whole item with one finished
    // picture; erasing first would flicker.
    return true;
}

void PullDownButton::OnClick() {
    DropMenu();
}

void PullDownButton::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left) {
        DropMenu();
    }
    HostButton::OnMouseDoubleClick(button, mouse);
}

void PullDownButton::DropMenu() {
    if (menu_ == nullptr) {
        return;
    }
    // Handles are taken before the menu opens because handlers that run meanwhile may destroy the
    // button or its parent. After tracking, nothing of this object may be used until
    // self.IsAlive() has been checked.
    const HostWindowHandle self = Handle();
    HostWindow* parent = GetParent();
    const HostWindowHandle parentHandle = parent != nullptr ? parent->Handle() : HostWindowHandle();
    HostWindow* main = HostApplication::Instance() != nullptr
                           ? HostApplication::Instance()->MainWindow()
                           : nullptr;
    if (main == nullptr) {
        main = GetTopLevel();
    }
    // Keeps the button looking pushed for as long as the menu is open.
    SetState(true);
    const HostRect r = GetWindowRect();
    // The owner's handlers may change the menu while it shows: it is tracked on a copy.
    const HostMenu copy = *menu_;
    (void)SfTrackPopupMenu(copy, HostTrack::kVertical | HostTrack::kRightButton,
                           XpRect(r.left, r.top, r.right, r.bottom),
                           main != nullptr ? main->Handle() : HostWindowHandle());
    // Posted rather than called, so the parent handles it after this method has let go. It is sent
    // whether or not a command was picked, and even when the button itself is gone.
    if (parentHandle.IsAlive()) {
        (void)HostMessageQueue::Instance().Post(parentHandle, kMsgMenuClosed, 0, 0);
    }
    if (self.IsAlive()) {
        SetState(false);
    }
}

void PullDownButton::OnMouseMove(const HostMouse& mouse) {
    const bool inside = GetClientRect().Contains(mouse.point);
    // Repaints only when the pointer crosses the border, not on every move.
    if (inside != hover_) {
        hover_ = inside;
        Invalidate();
    }
    HostButton::OnMouseMove(mouse);
}

void PullDownButton::OnMouseLeave() {
    hover_ = false;
    Invalidate();
    HostButton::OnMouseLeave();
}

// ---- drawing ----

void PullDownButton::OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) {
    const int w = item.rect.Width();
    const int h = item.rect.Height();
    XpPixmapBgr24 picture;
    // With no area or no pixmap nothing is painted, and the tip's state stays as the last paint
    // left it.
    if (w <= 0 || h <= 0 || picture.Create(w, h) != kXpOk) {
        return;
    }
    std::unique_ptr<HostCanvas> memory = HostCanvas::ForPixmap(picture);
    if (memory == nullptr) {
        return;
    }
    memory->SelectFont(font_);
    const XpRect local(0, 0, w, h);
    const bool disabled = (item.state & HostOwnerDraw::kDisabled) != 0;
    const bool selected = (item.state & HostOwnerDraw::kSelected) != 0;
    // The first match wins: a disabled button never looks pushed or hot, and a pushed one does not
    // look hot.
    const int state = disabled   ? kStateDisabled
                      : selected ? kStateSelected
                      : hover_   ? kStateHot
                                 : kStateNormal;
    const std::u16string caption = GetText();
    XpRect space;
    if (comboTheme_.IsOpen()) {
        DrawThemed(*memory, local, state, caption, &space);
    } else {
        DrawClassic(*memory, local, item.state, hover_, caption, &space);
    }
    // The memory canvas is released before the pixmap it draws into is copied to the screen.
    memory.reset();
    canvas.DrawPixmap(XpPoint(item.rect.left, item.rect.top), picture, local);
    // Both drawing paths have filled `space` with the room left for the caption, so the overflow
    // test follows the layout just painted.
    UpdateOverflow(space, caption);
}

void PullDownButton::DrawThemed(HostCanvas& canvas, const XpRect& rect, int state,
                                const std::u16string& caption, XpRect* space) {
    // A see-through face would let the blank pixmap show, so the parent's background goes beneath
    // it.
    if (editTheme_.IsThemeBackgroundPartiallyTransparent(kPartFace, state) == SfUxTheme::kOk) {
        (void)editTheme_.DrawThemeParentBackground(*this, canvas, nullptr);
    }
    (void)editTheme_.DrawThemeBackground(canvas, kPartFace, state, rect);
    XpRect arrow = Inset(rect, 1);
    // With a width of 100 and a scroll bar of 17, the arrow runs from 82 to 99 and the text from 2
    // to 82. In a very narrow button the text's right edge falls at or before its left one, and
    // the caption is left out.
    arrow.left = arrow.right - ScrollBarWidth();
    (void)comboTheme_.DrawThemeBackground(canvas, kPartArrow, state, arrow);
    XpRect text = Inset(rect, 2);
    text.right = arrow.left;
    *space = text;
    if (!caption.empty() && text.right > text.left) {
        if (editTheme_.DrawThemeText(canvas, kPartFace, state, caption, -1, kCaptionFlags, 0,
                                     text) != SfUxTheme::kOk) {
            // When the theme cannot draw the text, it is drawn plainly with the same flags.
            canvas.SetBackMode(HostBackMode::Transparent);
            (void)canvas.DrawText(caption, text, kCaptionFlags);
        }
    }
}

void PullDownButton::DrawClassic(HostCanvas& canvas, const XpRect& rect, uint32_t itemState,
                                 bool hover, const std::u16string& caption, XpRect* space) {
    const bool disabled = (itemState & HostOwnerDraw::kDisabled) != 0;
    const bool selected = (itemState & HostOwnerDraw::kSelected) != 0;
    canvas.FillRect(rect, disabled ? HostSysColor::ButtonFace : HostSysColor::Window);
    canvas.DrawEdge(rect, HostEdge::kSunken);
    XpRect inner = Inset(rect, 2);
    XpRect arrow = inner;
    // Held at the inner left edge: in a button narrower than a scroll bar the arrow takes all the
    // room and none remains for text.
    arrow.left = std::max(inner.left, inner.right - ScrollBarWidth());
    DrawClassicArrow(canvas, arrow, disabled, selected, hover);
    inner.right = arrow.left;
    const XpColorRef fore =
        HostSysColors::Get(disabled ? HostSysColor::GrayText : HostSysColor::WindowText);
    const XpColorRef back =
        HostSysColors::Get(disabled ? HostSysColor::ButtonFace : HostSysColor::Window);
    canvas.SetTextColor(fore);
    canvas.SetBackColor(back);
    canvas.SetBackMode(HostBackMode::Opaque);
    XpRect text = inner;
    // One pixel of space before the text, unless there is no room even for that.
    text.left = std::min(inner.right, inner.left + 1);
    *space = text;
    canvas.FillRect(inner, back);
    // Has to return before the clip is set, since only the end of the method removes it.
    if (caption.empty() || text.right <= text.left) {
        return;
    }
    const XpPoint extent = font_.TextExtent(caption);
    canvas.IntersectClip(inner);
    // A caption that fits is placed by hand and centred by its height: 13 pixels high in a space
    // from 2 to 20, it starts at 2 + 5 / 2 = 4. A longer one needs DrawText for its ellipsis.
    if (extent.x <= text.right - text.left) {
        const int top = text.top + (text.bottom - text.top - extent.y) / 2;
        canvas.TextOut(XpPoint(text.left, top), caption);
    } else {
        (void)canvas.DrawText(caption, text,
                              HostTextFlags::kSingleLine | HostTextFlags::kVCenter |
                                  HostTextFlags::kNoPrefix | HostTextFlags::kEndEllipsis);
    }
    canvas.RemoveClip();
}

// Runs at each paint, so it compares with the stored rectangle and touches the tip only on a
// change. An empty rectangle means that the caption fits.
void PullDownButton::UpdateOverflow(const XpRect& space, const std::u16string& caption) {
    HostRect overflow;
    const XpPoint extent = font_.TextExtent(caption);
    // A caption exactly as wide as the space counts as fitting, as it does in DrawClassic.
    if (!caption.empty() && extent.x > space.right - space.left) {
        const int top = space.top + (space.bottom - space.top - extent.y) / 2;
        overflow = HostRect{space.left, top, space.right, top + extent.y};
    }
    if (overflow == overflow_) {
        return;
    }
    overflow_ = overflow;
    if (!toolTip_) {
        return;
    }
    if (overflow_.IsEmpty()) {
        toolTip_->DelTool(this, kOverflowTool);
        toolTip_->Activate(false);
        return;
    }
    HostToolInfo tool;
    tool.flags = HostToolFlags::kSubclass;
    tool.window = this;
    tool.id = kOverflowTool;
    tool.rect = overflow_;
    // The text is fetched when the tip needs it. Two long captions can give the same rectangle, in
    // which case the tool is not added again, yet OnNotify still supplies the current one.
    tool.textCallback = true;
    toolTip_->AddTool(tool);
    toolTip_->Activate(true);
}

void PullDownButton::PlaceTip() {
    const HostPoint topLeft = ClientToScreen({overflow_.left, overflow_.top});
    const HostRect text{topLeft.x, topLeft.y, topLeft.x + overflow_.Width(),
                        topLeft.y + overflow_.Height()};
    // Turns the caption's screen rectangle into that of a tip window whose text would lie right
    // over it. Only the corner is taken from it; the size stays the one the tip has now.
    const HostRect outer = toolTip_->AdjustRect(text, true);
    const HostRect now = toolTip_->GetWindowRect();
    toolTip_->Move(
        HostRect{outer.left, outer.top, outer.left + now.Width(), outer.top + now.Height()});
}

bool PullDownButton::OnNotify(HostNotification& notification, intptr_t& result) {
    if (toolTip_ && notification.from == toolTip_.get()) {
        // The cast relies on the sender having just been found to be this button's own tip.
        auto& tip = static_cast<HostToolTipNotification&>(notification);
        result = 0;
        switch (notification.code) {
            case HostToolTipNotification::kGetDispInfo:
                // The whole caption, however long.
                tip.text = GetText();
                return true;
            case HostToolTipNotification::kShow:
                PlaceTip();
                // A nonzero result tells the tip that it has been positioned here, so it does not
                // move itself to its default place.
                result = 1;
                return true;
            default:
                return true;
        }
    }
    return HostButton::OnNotify(notification, result);
}

// ---- PullDownButtonEx ----

PullDownButtonEx::PullDownButtonEx() = default;

PullDownButtonEx::PullDownButtonEx(SfUxTheme::UnloadedTag unloaded) : PullDownButton(unloaded) {}

PullDownButtonEx::~PullDownButtonEx() = default;

// Returns the index that SelectMenu takes. The menu is kept by pointer and must outlive the
// record; the caption is copied, and shows until a command has been chosen in that menu.
int PullDownButtonEx::AddMenu(HostMenu* menu, int minimumWidth, std::u16string_view caption) {
    Record record;
    record.menu = menu;
    record.idealWidth = menu != nullptr ? GetIdealWidth(*menu, minimumWidth) : minimumWidth;
    record.caption.assign(caption);
    records_.push_back(std::move(record));
    return static_cast<int>(records_.size()) - 1;
}

int PullDownButtonEx::AddMainMenuSubmenu(uint32_t commandId, int minimumWidth,
                                         std::u16string_view caption) {
    // The parent is preferred as the starting window, with the button itself as a stand-by. When
    // no menu holds the command, -1 comes back and no record is added.
    HostMenu* menu = FindMainMenuHolding(GetParent() != nullptr ? GetParent() : this, commandId);
    return menu != nullptr ? AddMenu(menu, minimumWidth, caption) : -1;
}

void PullDownButtonEx::SelectMenu(int index) {
    if (index < 0 || index >= GetMenuCount() || index == current_) {
        return;
    }
    // Must come before AttachMenu, which resets the selection. If 12 was chosen in menu 0,
    // SelectMenu(1) stores 12 in record 0, and a later SelectMenu(0) selects it again. With
    // nothing selected, an earlier choice in the record is kept.
    if (current_ >= 0 && GetSelectedCommand() != kNoCommand) {
        records_[static_cast<size_t>(current_)].chosen = GetSelectedCommand();
    }
    current_ = index;
    const Record& record = records_[static_cast<size_t>(index)];
    AttachMenu(record.menu, record.idealWidth);
    if (record.chosen == kNoCommand) {
        if (GetText() != record.caption) {
            SetText(record.caption);
        }
    } else {
        // Takes effect because AttachMenu has just cleared selected_; the caption then comes from
        // the menu item, not from the record.
        SelectCommand(record.chosen);
    }
}
