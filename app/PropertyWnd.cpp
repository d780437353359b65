// States of the panel's pointer and editor:
//   idle       - hover marks the header or editable cell under the pointer hot and shows the
//                hand over a cell, the splitter's cursor over the splitter, else the arrow.
//   pressed    - a press on a header of a group with rows captures the pointer; the release on
//                the same header toggles the group and floats the bar to the new content; a
//                release elsewhere toggles nothing.
//   dragging   - a press on the splitter captures the pointer; moves place the splitter.
//   editing    - a press on an editable cell opens the date (or time) editor over it, which
//                remembers the group, item, tag and content of the cell; Esc restores the start
//                value and Enter keeps the new one, both by taking the focus away; the focus
//                lost (not to the editor's own calendar) commits through App(111), which
//                changes the date only when the remembered cell still names the same editable
//                row of the same content, then destroys the editor through App(108).
#include "app/PropertyWnd.h"

#include <algorithm>

#include "app/FfViewProperty.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmapBlit.h"
#include "platform/XpRegistry.h"
#include "ui/MouseCursorManager.h"
#include "ui/SfBitmapResource.h"

namespace {

constexpr uint32_t kArrowCursor = 32512;
constexpr uint32_t kHandCursor = 32649;
constexpr int kTextLeft = 2;
constexpr int kTitleLeft = 3;

// The panel's private lock of the controller, for the scope.
class ControllerLock {
  public:
    // The lock lasts until the end of the enclosing block, so an early return, such as the one in
    // BeginEdit, still releases it.
    explicit ControllerLock(FfViewProperty* controller) : controller_(controller) {
        controller_->Lock();
    }
    ~ControllerLock() { controller_->Unlock(); }
    ControllerLock(const ControllerLock&) = delete;
    ControllerLock& operator=(const ControllerLock&) = delete;

  private:
    FfViewProperty* controller_;
};

std::u16string ToText(const XpStringT& text) {
    return std::u16string(text.GetCStr(), static_cast<size_t>(text.GetLength()));
}

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

HostSystemTime ToSystemTime(const XpDateTime& t) {
    HostSystemTime s;
    s.year = static_cast<uint16_t>(t.GetYear());
    s.month = static_cast<uint16_t>(t.GetMonth());
    s.day = static_cast<uint16_t>(t.GetDay());
    s.hour = static_cast<uint16_t>(t.GetHour());
    s.minute = static_cast<uint16_t>(t.GetMinute());
    s.second = static_cast<uint16_t>(t.GetSecond());
    return s;
}

// The right and bottom edges lie outside, so a point on the border of two adjoining rows belongs
// to one of them only: with rows 17 high, y = 17 is in the second.
bool Contains(const HostRect& r, HostPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void SetCursor(uint32_t systemId) {
    MouseCursorManager::SetCursor(HostCursor::FromSystemId(systemId));
}

}  // namespace

PropertyWnd::PropertyWnd(FfViewProperty* controller)
    : VScrollWnd(true),
      controller_(controller),
      font_(HostFonts::Stock(HostStockFont::Gui)),
      underlined_(HostFonts::Stock(HostStockFont::Gui)) {
    underlined_.SetUnderline(true);
    MakeGlyphs();
}

PropertyWnd::~PropertyWnd() {
    // The window is destroyed while the object is still a PropertyWnd, so that virtual calls such
    // as OnDestroy still reach this class and its members are alive; from the base's destructor
    // they no longer would.
    Destroy();
}

// Prepares the header glyphs once, so that painting only copies them. Each of the two bitmaps
// fills three neighbouring places, normal, hot and empty, which DrawGroup finds by adding 0, 1 or
// 2 to the first index. A bitmap that cannot be loaded is passed over, and DrawGroup draws no
// glyph whose width is 0.
void PropertyWnd::MakeGlyphs() {
    const struct {
        uint32_t bitmap;
        int first;
    } sources[] = {{kBitmapCollapsed, kGlyphCollapsed}, {kBitmapExpanded, kGlyphExpanded}};
    for (const auto& source : sources) {
        const std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(source.bitmap);
        if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) {
            continue;
        }
        const int w = bitmap->GetWidth();
        const int h = bitmap->GetHeight();
        // Normal: over grey by its alpha; hot: over light grey; empty: over grey at 64.
        const XpColorRef grounds[3] = {kGrey, kLightGrey, kGrey};
        for (int variant = 0; variant < 3; ++variant) {
            XpPixmapBgr24& glyph = glyphs_[static_cast<size_t>(source.first + variant)];
            if (glyph.Create(w, h) != kXpOk) {
                continue;
            }
            if (const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(glyph)) {
                canvas->FillRect(XpRect(0, 0, w, h), grounds[variant]);
            }
            if (variant == 2) {
                XpPixmapBlendWithAlpha(glyph, 0, 0, w, h, *bitmap, 0, 0, kEmptyGlyphAlpha);
            } else {
                XpPixmapBlendBgraOverBgr(glyph, 0, 0, w, h, *bitmap, 0, 0);
            }
        }
    }
}

bool PropertyWnd::Create(HostWindow& parent, const HostRect& rect, uint32_t id) {
    HostCreateParams params;
    params.parent = &parent;
    params.rect = rect;
    params.style = HostStyle::kChild | HostStyle::kVisible;
    params.controlId = id;
    if (!HostWindow::Create(params)) {
        return false;
    }
    // OnCreate gave the tool the client area of that moment; it is set again here once the
    // window's creation is complete.
    if (toolTip_.IsCreated()) {
        toolTip_.SetToolRect(this, kToolId, GetClientRect());
    }
    return true;
}

int PropertyWnd::OnCreate() {
    if (VScrollWnd::OnCreate() == -1) {
        return -1;
    }
    splitterCursor_ = HostCursor::FromResource(kCursorSplitter);
    if (toolTip_.CreateToolTip(this, HostToolTipStyle::kAlwaysTip | HostToolTipStyle::kNoPrefix)) {
        toolTip_.SetFont(font_);
        HostToolInfo tool;
        tool.flags = HostToolFlags::kSubclass | HostToolFlags::kTransparent;
        tool.window = this;
        tool.id = kToolId;
        tool.rect = GetClientRect();
        tool.textCallback = true;
        toolTip_.AddTool(tool);
        toolTip_.SetDelayTime(HostToolTipDelay::Initial, kToolTipDelayMs);
    }
    textHeight_ = font_.TextExtent(u"ABCxyz").y;
    // The 4 extra pixels are shared above and below the text: a text height of 13 gives rows of
    // 17, and the drawing code's (17 - 13) / 2 puts the text 2 pixels down. Layout and painting
    // both count in this height, so it must be set before either runs.
    rowHeight_ = textHeight_ + 4;
    int x = kDefaultSplitterPos;
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    if (key && key->HasValue(XpStringT(kSplitterValue))) {
        x = static_cast<int>(key->GetDword(XpStringT(kSplitterValue), kDefaultSplitterPos));
    }
    // The stored number is not used as it is but goes through the clamping of SetSplitterPos; one
    // that turns negative in the cast to int ends at kMinSplitterPos.
    SetSplitterPos(x);
    return 0;
}

void PropertyWnd::OnDestroy() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kPlacementKey));
    if (key) {
        (void)key->SetDword(XpStringT(kSplitterValue), static_cast<uint32_t>(splitter_.left));
    }
    // The editor is a child window of the panel, so it is taken down before the base handles the
    // panel's own destruction.
    DestroyEditor();
    VScrollWnd::OnDestroy();
}

// Counts the controller's row hints plus one header row per group, whatever is expanded or filled
// now. Two groups with hints 3 and 5 contribute 4 + 6 = 10 rows, which is 170 pixels at a row
// height of 17.
int PropertyWnd::GetPreferredHeight() const {
    int rows = 0;
    for (int i = 0; i < kFfPropertyGroupCount; ++i) {
        rows += controller_->GetGroupRowHint(i) + 1;
    }
    return rows * rowHeight_;
}

bool PropertyWnd::FrameVisible() {
    HostWindow* top = GetTopLevel();
    return top != nullptr && top->IsVisible();
}

void PropertyWnd::Refresh() {
    // While the top-level window is hidden the request is dropped, not kept for later: the
    // rectangles stay as they were until another call lays them out.
    if (!FrameVisible()) {
        return;
    }
    RecalcLayout();
    Invalidate(nullptr, false);
}

void PropertyWnd::SetSplitterPos(int x) {
    const HostRect client = GetClientRect();
    x = std::min(x, client.right - 1);
    // The lower limit is applied last and so wins when the client area is narrower than
    // kMinSplitterPos. The rectangle is in client coordinates and spans the visible height, so it
    // does not move with vertical scrolling, unlike the headers and cells.
    x = std::max(x, kMinSplitterPos);
    splitter_ = HostRect{x, client.top, x + kSplitterWidth, client.bottom};
}

// Places headers and editable cells in content coordinates, from 0 at the top whatever the scroll
// position. With rows 17 high and a first group of two rows shown, its header is at 0, its rows at
// 17 and 34, and the next header at 51. DrawGroup walks the groups with the same steps; a change
// to one must be made in the other, or clicks would miss what is drawn.
void PropertyWnd::RecalcLayout() {
    cells_.clear();
    const HostRect view = GetViewRect();
    const HostRect narrow = GetViewRectWithoutScrollBars();
    int y = 0;
    {
        ControllerLock lock(controller_);
        for (int i = 0; i < kFfPropertyGroupCount; ++i) {
            const FfViewPropertyGroup& group = controller_->GetGroup(i);
            Header& header = headers_[static_cast<size_t>(i)];
            header.rect = HostRect{0, y, view.Width(), y + rowHeight_};
            header.empty = group.items.empty();
            y += rowHeight_;
            if (!controller_->IsGroupExpanded(i)) {
                continue;
            }
            for (size_t j = 0; j < group.items.size(); ++j) {
                // Only editable rows become cells, so an index into cells_ is not a row number;
                // the Cell carries its group and item for that. The other rows still move y on.
                if (group.items[j].editable) {
                    cells_.push_back(Cell{HostRect{splitter_.right, y, view.right, y + rowHeight_},
                                          i, static_cast<int>(j)});
                }
                y += rowHeight_;
            }
        }
    }
    // DrawGroup and OnMouseMove use hotCell_ as an index into cells_ with no upper check, so an
    // index past the rebuilt list must be dropped here.
    if (hotCell_ >= static_cast<int>(cells_.size())) {
        hotCell_ = -1;
    }
    // Content taller than the view brings a vertical scroll bar that takes up width. The narrower
    // width is then used, so that the lost strip does not call for horizontal scrolling as well.
    // Content exactly as high as the view counts as fitting.
    const int width = y > view.Height() ? narrow.Width() : view.Width();
    UpdateScrollBars(HostSize{width, y}, HostSize{width / 4, y / 4}, HostSize{width / 4, y / 4});
}

HostRect PropertyWnd::ToClient(const HostRect& r) const {
    // Scrolled down by 100, content y 120 becomes client y 20; ToContent is the reverse.
    // Invalidating and placing child windows need client coordinates, while headers_, cells_ and
    // regions_ hold content ones.
    const HostPoint s = GetScrollPosition();
    return HostRect{r.left - s.x, r.top - s.y, r.right - s.x, r.bottom - s.y};
}

HostPoint PropertyWnd::ToContent(HostPoint p) const {
    const HostPoint s = GetScrollPosition();
    return HostPoint{p.x + s.x, p.y + s.y};
}

bool PropertyWnd::OnEraseBackground(HostCanvas&) {
    // Reports the background as done, because OnPaint covers the client area with a finished
    // picture; erasing first would make the panel flicker.
    return true;
}

// Draws into an off-screen pixmap of the client's size and copies it in one step. The clip box is
// moved into content coordinates, so that DrawGroup can compare it with the rows and skip those
// that need no drawing.
void PropertyWnd::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    if (client.IsEmpty()) {
        return;
    }
    const HostPoint scroll = GetScrollPosition();
    const XpRect box = canvas.ClipBox();
    const HostRect clip{box.left + scroll.x, box.top + scroll.y, box.right + scroll.x,
                        box.bottom + scroll.y};
    XpPixmapBgr24 buffer;
    if (buffer.Create(client.Width(), client.Height()) != kXpOk) {
        return;
    }
    const std::unique_ptr<HostCanvas> memory = HostCanvas::ForPixmap(buffer);
    if (!memory) {
        return;
    }
    memory->FillRect(XpRect(0, 0, client.Width(), client.Height()), kBackground);
    memory->SetOrigin(XpPoint(-scroll.x, -scroll.y));
    memory->SetBackMode(HostBackMode::Transparent);
    rowsDrawn_ = 0;
    {
        // The lock is held over the whole walk, since DrawGroup works on references to the
        // controller's groups and items, which must not be rebuilt meanwhile.
        ControllerLock lock(controller_);
        int y = 0;
        for (int i = 0; i < kFfPropertyGroupCount; ++i) {
            y = DrawGroup(*memory, i, y, clip);
        }
    }
    // The whole buffer is handed over although rows outside the clip were left as plain background
    // in it; this relies on the canvas keeping the copy within its clip.
    canvas.DrawPixmap(XpPoint(0, 0), buffer, XpRect(0, 0, client.Width(), client.Height()));
}

// Draws one group from y on and returns the y below it, where the next group starts. A header or
// row outside the clip is skipped but still counted in y, so positions do not depend on what is
// repainted.
int PropertyWnd::DrawGroup(HostCanvas& canvas, int i, int y, const HostRect& clip) {
    const FfViewPropertyGroup& group = controller_->GetGroup(i);
    const HostRect client = GetClientRect();
    const bool empty = group.items.empty();
    const bool expanded = controller_->IsGroupExpanded(i);
    const auto meets = [&clip](const HostRect& r) {
        return r.left < clip.right && clip.left < r.right && r.top < clip.bottom &&
               clip.top < r.bottom;
    };
    const HostRect header{0, y, client.right, y + rowHeight_};
    if (meets(header)) {
        // A group without rows is never hot, so the glyph offsets below are 0, 1 or 2 and the sum
        // cannot reach 3, which would run into the other glyph's places.
        const bool hot = !empty && i == hotHeader_;
        const XpRect r = ToXp(header);
        canvas.FillRect(XpRect(r.left, r.top, r.right, r.top + 1), kLightGrey);
        canvas.FillRect(XpRect(r.left, r.top, r.left + 1, r.bottom), kLightGrey);
        canvas.FillRect(XpRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1),
                        hot ? kLightGrey : kGrey);
        canvas.FillRect(XpRect(r.right - 1, r.top, r.right, r.bottom), kBlack);
        canvas.FillRect(XpRect(r.left, r.bottom - 1, r.right, r.bottom), kBlack);
        canvas.SelectFont(font_);
        canvas.SetTextColor(empty ? kLightGrey : kWhite);
        canvas.TextOut(XpPoint(r.left + kTitleLeft, r.top + (rowHeight_ - textHeight_) / 2),
                       ToText(group.name));
        const XpPixmapBase& glyph = glyphs_[static_cast<size_t>(
            (expanded ? kGlyphExpanded : kGlyphCollapsed) + (hot ? 1 : 0) + (empty ? 2 : 0))];
        if (glyph.GetWidth() > 0) {
            canvas.DrawPixmap(XpPoint(r.right - 1 - glyph.GetWidth(),
                                      r.top + (rowHeight_ - glyph.GetHeight()) / 2),
                              glyph, XpRect(0, 0, glyph.GetWidth(), glyph.GetHeight()));
        }
    }
    y += rowHeight_;
    if (!expanded) {
        return y;
    }
    const Cell* hot = hotCell_ >= 0 ? &cells_[static_cast<size_t>(hotCell_)] : nullptr;
    // y moves on in the loop header, so that the continue for a row outside the clip still leaves
    // the next row in its place.
    for (size_t j = 0; j < group.items.size(); ++j, y += rowHeight_) {
        const HostRect row{0, y, client.right, y + rowHeight_};
        if (!meets(row)) {
            continue;
        }
        ++rowsDrawn_;
        const FfViewPropertyItem& item = group.items[j];
        const bool isHot = hot != nullptr && hot->group == i && hot->item == static_cast<int>(j);
        // The stripe follows the row's number within its group, so each group starts white and a
        // partial repaint gives a row the same colour as before.
        canvas.FillRect(ToXp(row), j % 2 == 0 ? kWhite : kLightGrey);
        canvas.FillRect(XpRect(splitter_.left + 1, row.top + 1, splitter_.left + 2, row.bottom),
                        kGrey);
        // Each row takes two keys, an even one for the name and the next odd one for the value:
        // row 3 of group 0 has 6 and 7. Keys stay distinct as long as a group has fewer than
        // kRegionGroupStep rows.
        const int key = (static_cast<int>(j) + i * kRegionGroupStep) * 2;
        DrawCellText(canvas, ToText(item.name),
                     HostRect{kTextLeft, row.top, splitter_.left, row.bottom}, key, font_, kBlack);
        DrawCellText(canvas, ToText(item.value),
                     HostRect{splitter_.right, row.top, row.right, row.bottom}, key + 1,
                     isHot ? underlined_ : font_, isHot ? kHotValue : kBlack);
    }
    return y;
}

// Draws one text and records under its key where it stands and whether it was cut, which the tool
// tip handler later looks up. A text exactly as wide as the box counts as fitting. Each redraw
// replaces the record, so a text that fits after the splitter has moved no longer offers a tip.
void PropertyWnd::DrawCellText(HostCanvas& canvas, const std::u16string& text, const HostRect& box,
                               int key, const HostFont& font, XpColorRef color) {
    canvas.SelectFont(font);
    canvas.SetTextColor(color);
    const int top = box.top + (rowHeight_ - textHeight_) / 2;
    const int width = font.TextWidth(text);
    TipRegion& region = regions_[key];
    region.text = text;
    if (width > box.right - box.left) {
        const XpRect r(box.left, top, box.right, box.bottom);
        (void)canvas.DrawText(
            text, r,
            HostTextFlags::kEndEllipsis | HostTextFlags::kNoPrefix | HostTextFlags::kSingleLine);
        region.truncated = true;
        region.rect = HostRect{box.left, top, box.right, box.bottom};
    } else {
        canvas.TextOut(XpPoint(box.left, top), text);
        region.truncated = false;
        region.rect = HostRect{box.left, top, box.left + width, top + textHeight_};
    }
}

int PropertyWnd::HeaderAt(HostPoint p) const {
    for (int i = 0; i < kFfPropertyGroupCount; ++i) {
        if (Contains(headers_[static_cast<size_t>(i)].rect, p)) {
            return i;
        }
    }
    return -1;
}

int PropertyWnd::CellAt(HostPoint p) const {
    for (size_t k = 0; k < cells_.size(); ++k) {
        if (Contains(cells_[k].rect, p)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

void PropertyWnd::Press(const HostMouse& mouse) {
    // Taking the focus first makes an open editor lose it, which starts the commit of its value
    // before the press is looked at.
    SetFocus();
    const HostPoint p = ToContent(mouse.point);
    const int header = HeaderAt(p);
    if (header >= 0) {
        // A header without rows takes the press and does nothing: no capture, and no search for a
        // cell or the splitter behind it.
        if (!headers_[static_cast<size_t>(header)].empty) {
            SetCapture();
            pressedHeader_ = header;
        }
        return;
    }
    pressedHeader_ = -1;
    const int cell = CellAt(p);
    if (cell >= 0) {
        BeginEdit(cell, p.x);
        return;
    }
    // The splitter is tested with the client point, because its rectangle is kept in client
    // coordinates; the headers and cells above are tested with the content point.
    if (Contains(splitter_, mouse.point)) {
        SetCapture();
        dragging_ = true;
        dragStart_ = p;
        MouseCursorManager::SetCursor(splitterCursor_);
    }
}

void PropertyWnd::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left) {
        Press(mouse);
        return;
    }
    VScrollWnd::OnMouseDown(button, mouse);
}

void PropertyWnd::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    // The second of two quick clicks arrives as a double click. Treating it as a press lets a
    // header toggle on each click instead of missing every other one.
    if (button == HostMouseButton::Left) {
        Press(mouse);
        return;
    }
    VScrollWnd::OnMouseDoubleClick(button, mouse);
}

void PropertyWnd::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && pressedHeader_ >= 0) {
        ReleaseCapture();
        const int i = pressedHeader_;
        // The pressed state is cleared before the group is toggled, so it is gone whether or not
        // the release lands on the header.
        pressedHeader_ = -1;
        const Header& header = headers_[static_cast<size_t>(i)];
        if (!header.empty && Contains(header.rect, ToContent(mouse.point))) {
            {
                // The block ends the lock before RecalcLayout runs, which takes the lock itself.
                ControllerLock lock(controller_);
                controller_->SetGroupExpanded(i, !controller_->IsGroupExpanded(i));
            }
            RecalcLayout();
            Invalidate(nullptr, false);
            if (host_ != nullptr) {
                // The height passed on is the new content's, so this must follow RecalcLayout,
                // which updates the scrolled size.
                host_->FloatInRect(HostRect{0, 0, GetViewRect().Width(), ContentSize().cy});
            }
        }
    } else if (button == HostMouseButton::Left && dragging_) {
        ReleaseCapture();
        dragging_ = false;
        SetCursor(kArrowCursor);
    }
    VScrollWnd::OnMouseUp(button, mouse);
}

void PropertyWnd::OnMouseMove(const HostMouse& mouse) {
    lastPointer_ = mouse.point;
    const HostPoint p = ToContent(mouse.point);
    if (dragging_) {
        MouseCursorManager::SetCursor(splitterCursor_);
        // The splitter is placed before the layout, because the cells start at its right edge.
        // UpdateNow then paints at once, so that the rows keep up with the pointer during the
        // drag.
        SetSplitterPos(p.x);
        RecalcLayout();
        Invalidate(nullptr, false);
        UpdateNow();
    } else {
        const int header = HeaderAt(p);
        if (header != hotHeader_) {
            // Only the header that was hot and the one that becomes hot are repainted; -1 stands
            // for none and is skipped.
            for (const int changed : {hotHeader_, header}) {
                if (changed >= 0) {
                    const HostRect r = ToClient(headers_[static_cast<size_t>(changed)].rect);
                    Invalidate(&r, false);
                }
            }
            hotHeader_ = header;
        }
        if (header < 0) {
            const int cell = CellAt(p);
            if (cell >= 0) {
                SetCursor(kHandCursor);
            }
            if (cell != hotCell_) {
                for (const int changed : {hotCell_, cell}) {
                    if (changed >= 0) {
                        const HostRect r = ToClient(cells_[static_cast<size_t>(changed)].rect);
                        Invalidate(&r, false);
                    }
                }
                hotCell_ = cell;
            }
            if (cell < 0) {
                if (Contains(splitter_, mouse.point)) {
                    MouseCursorManager::SetCursor(splitterCursor_);
                } else {
                    SetCursor(kArrowCursor);
                }
            }
        }
    }
    VScrollWnd::OnMouseMove(mouse);
}

void PropertyWnd::OnMouseLeave() {
    SetCursor(kArrowCursor);
    hotHeader_ = -1;
    Invalidate(nullptr, false);
    VScrollWnd::OnMouseLeave();
}

void PropertyWnd::OnSize(HostSizeKind kind, int cx, int cy) {
    VScrollWnd::OnSize(kind, cx, cy);
    // An empty client area, as a minimised window has, is left alone: SetSplitterPos would
    // otherwise pull the splitter to its minimum and the user's position would be lost.
    if (cx <= 0 || cy <= 0) {
        return;
    }
    Refresh();
    SetSplitterPos(splitter_.left);
    if (toolTip_.IsCreated()) {
        toolTip_.SetToolRect(this, kToolId, GetClientRect());
    }
}

void PropertyWnd::BeginEdit(int cell, int clickX) {
    // One editor at a time: after a press outside the open editor, its commit is still waiting in
    // the message queue, so a press on another cell only ends the first edit and a further press
    // is needed to open the next.
    if (editor_ || cell < 0 || cell >= static_cast<int>(cells_.size())) {
        return;
    }
    editedCell_ = cell;
    const Cell& target = cells_[static_cast<size_t>(cell)];
    XpDateTime value;
    {
        ControllerLock lock(controller_);
        const FfViewPropertyGroup& group = controller_->GetGroup(target.group);
        // The cells come from the last layout and the controller may have fewer rows by now, so
        // the item number is checked under the lock before it is used.
        if (target.item >= static_cast<int>(group.items.size())) {
            return;
        }
        const FfViewPropertyItem& item = group.items[static_cast<size_t>(target.item)];
        value = item.dateTime;
        // The cell's identity is kept apart from cells_, which may be rebuilt while the editor is
        // open; CommitEdit compares it with the rows of that time.
        edit_ = Edit{target.group, target.item, item.tag, controller_->GetShownContent()};
    }
    const int dateWidth = font_.TextWidth(ToText(value.FormatDate(0)));
    const int zeroes = font_.TextExtent(u"00").x;
    const HostRect client = GetClientRect();
    const HostRect cellRect = ToClient(target.rect);
    HostRect r{std::max(cellRect.left, client.left), std::max(cellRect.top, client.top),
               std::min(cellRect.right, client.right), std::min(cellRect.bottom, client.bottom)};
    r = HostRect{r.left - 4, r.top - 2, r.right + 4, r.bottom + 2};
    const HostPoint clickClient{clickX - GetScrollPosition().x, 0};
    uint32_t style = 0;
    // The click decides which part is edited. With r.left 100 and a date 60 wide, a click at 170
    // lies past 160 and opens the time editor from 156 on; a click at 150 opens the date editor,
    // which ends at 160 plus the scroll bar's width, the width of two zeroes and 6.
    if (r.left + dateWidth < clickClient.x) {
        r.left = r.left + dateWidth - 4;
        style = HostDateTimeCtrl::kTimeFormat;
    } else {
        r.right = r.left + dateWidth + HostMetrics::Get(HostMetric::VScrollWidth) + zeroes + 6;
    }
    // The margins and the date editor's computed width can reach past the panel, so the rectangle
    // is cut to the client area a second time.
    r = HostRect{std::max(r.left, client.left), std::max(r.top, client.top),
                 std::min(r.right, client.right), std::min(r.bottom, client.bottom)};
    editor_ = std::make_unique<HostDateTimeCtrl>(style);
    HostCreateParams params;
    params.parent = this;
    params.rect = r;
    // The editor is created without the visible style and shown only after its range and value are
    // set, so it does not appear with another date first.
    params.style = HostStyle::kChild;
    params.controlId = kEditorId;
    if (!editor_->Create(params)) {
        editor_.reset();
        return;
    }
    // The day is the fourth number, after an unused third one: the range runs from 1900-01-01
    // 00:00:00 to 2100-12-31 23:59:59, the same bounds as in ModifyDateTimeModel.
    const HostSystemTime minimum{1900, 1, 0, 1, 0, 0, 0, 0};
    const HostSystemTime maximum{2100, 12, 0, 31, 23, 59, 59, 0};
    (void)editor_->SetRange(&minimum, &maximum);
    droppedDown_ = false;
    if (value.IsValid()) {
        startValue_ = ToSystemTime(value);
        (void)editor_->SetTime(startValue_);
    }
    editor_->Show(HostShow::Show);
    // The edit ends by losing the focus, so the editor must be given it; otherwise no loss would
    // be reported and nothing would commit or remove it.
    editor_->SetFocus();
}

bool PropertyWnd::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.idFrom == kEditorId && editor_ && notification.from == editor_.get()) {
        switch (notification.code) {
            case HostDateTimeCtrl::kKillFocus:
                // Opening the calendar also takes the focus, which must not end the edit. For a
                // real loss the commit is posted, not called, because the editor is still sending
                // this notification and must not be destroyed inside it.
                if (!droppedDown_ && !editor_->IsDroppedDown()) {
                    editor_->Show(HostShow::Hide);
                    (void)HostMessageQueue::Instance().Post(Handle(), kMsgCommitEdit);
                }
                return true;
            case HostDateTimeCtrl::kDropDown:
                droppedDown_ = true;
                return true;
            case HostDateTimeCtrl::kCloseUp:
                droppedDown_ = false;
                // The focus goes back to the editor after the calendar closes, so that leaving it
                // later is reported and commits the value.
                editor_->SetFocus();
                return true;
            default:
                break;
        }
    }
    if (notification.from == &toolTip_) {
        auto& tip = static_cast<HostToolTipNotification&>(notification);
        switch (notification.code) {
            case HostToolTipNotification::kGetDispInfo: {
                const HostPoint p = ToContent(lastPointer_);
                // The rectangle is emptied before the search, so that without a cut text under the
                // pointer none is left over from the last tip. The pointer comes from
                // lastPointer_, which mouse moves and PreTranslateInput keep up to date.
                tipRect_ = HostRect{};
                for (const auto& [key, region] : regions_) {
                    if (region.truncated && Contains(region.rect, p)) {
                        tip.text = region.text;
                        tipRect_ = ToClient(region.rect);
                        break;
                    }
                }
                result = 0;
                return true;
            }
            case HostToolTipNotification::kShow:
                // The tip is moved over the cut text, so that the full text covers it, and keeps
                // its present size. tipPlaced_ allows this once per showing, until the pop
                // notification clears it.
                if (!tipPlaced_) {
                    const HostPoint topLeft = ClientToScreen({tipRect_.left, tipRect_.top});
                    const HostRect screen{topLeft.x, topLeft.y, topLeft.x + tipRect_.Width(),
                                          topLeft.y + tipRect_.Height()};
                    const HostRect outer = toolTip_.AdjustRect(screen, true);
                    const HostRect now = toolTip_.GetWindowRect();
                    toolTip_.Move(HostRect{outer.left, outer.top, outer.left + now.Width(),
                                           outer.top + now.Height()});
                    tipPlaced_ = true;
                }
                // The result 1 tells the tool tip that its position was set here, so it does not
                // apply its own.
                result = 1;
                return true;
            case HostToolTipNotification::kPop:
                tipPlaced_ = false;
                return true;
            default:
                break;
        }
    }
    return VScrollWnd::OnNotify(notification, result);
}

intptr_t PropertyWnd::OnMessage(HostMessage& message) {
    switch (message.id) {
        case kMsgCommitEdit:
            CommitEdit();
            return 0;
        case kMsgDestroyEditor:
            DestroyEditor();
            return 0;
        default:
            return VScrollWnd::OnMessage(message);
    }
}

void PropertyWnd::CommitEdit() {
    // A commit message may still arrive after the editor has gone, for example when two were
    // posted; it then does nothing.
    if (!editor_) {
        return;
    }
    HostSystemTime time;
    // When the editor gives no time, nothing is changed, but the message that destroys it is
    // posted all the same.
    if (editor_->GetTime(&time)) {
        ControllerLock lock(controller_);
        // The cell the edit began on must still be the same editable row of the same content:
        // a refresh may have rebuilt the rows while the editor was open.
        const FfViewPropertyGroup& group = controller_->GetGroup(edit_.group);
        // The range check comes first, because the tests after it index the rows. The content is
        // compared by identity, so another content with equal rows does not pass.
        const bool same = edit_.item >= 0 && edit_.item < static_cast<int>(group.items.size()) &&
                          group.items[static_cast<size_t>(edit_.item)].editable &&
                          group.items[static_cast<size_t>(edit_.item)].tag == edit_.tag &&
                          controller_->GetShownContent().get() == edit_.content.get();
        if (same && controller_->ModifyDateTime(
                        edit_.tag, XpDateTime(time.year, time.month, time.day, time.hour,
                                              time.minute, time.second))) {
            // The layout may have changed since the edit began, so the index is checked again
            // before the cell is repainted.
            if (editedCell_ >= 0 && editedCell_ < static_cast<int>(cells_.size())) {
                const HostRect r = ToClient(cells_[static_cast<size_t>(editedCell_)].rect);
                Invalidate(&r, true);
            }
        }
    }
    (void)HostMessageQueue::Instance().Post(Handle(), kMsgDestroyEditor);
}

// Also runs without an editor, as from OnDestroy, and then only resets the edit's state. Clearing
// edit_ drops the remembered content as well, and an empty editor_ lets BeginEdit open the next
// editor.
void PropertyWnd::DestroyEditor() {
    if (editor_) {
        editor_->Destroy();
        editor_.reset();
    }
    edit_ = Edit{};
    editedCell_ = -1;
    droppedDown_ = false;
}

bool PropertyWnd::PreTranslateInput(HostInput& input) {
    const bool mouse =
        input.kind != HostInput::Kind::KeyDown && input.kind != HostInput::Kind::KeyUp;
    if (mouse && toolTip_.IsCreated()) {
        HostPoint client = input.point;
        // The point of an input for another window, such as the editor, is relative to that
        // window, so the panel's own point is worked out from the screen position.
        if (input.target != this && input.target != nullptr) {
            client = ScreenToClient(input.screen);
        }
        lastPointer_ = client;
        // Switching the tip off and on once the pointer has left the text it belongs to makes it
        // start afresh and ask for the text at the new place. An empty rectangle contains no
        // point, so the same happens while no text is shown.
        if (!Contains(tipRect_, client)) {
            toolTip_.Activate(false);
            toolTip_.Activate(true);
        }
        toolTip_.RelayEvent(input);
    }
    // While the calendar is open, Esc and Enter are left to it; otherwise they would end the whole
    // edit.
    if (input.kind == HostInput::Kind::KeyDown && editor_ && input.target == editor_.get() &&
        !editor_->IsDroppedDown()) {
        // Esc takes the same way out as Enter: the start value is put back first, and losing the
        // focus then commits that value. Returning true keeps the key from being handled further.
        if (input.key == HostKey::Escape) {
            (void)editor_->SetTime(startValue_);
            HostWindow::ClearFocus();
            return true;
        }
        if (input.key == HostKey::Return) {
            HostWindow::ClearFocus();
            return true;
        }
    }
    return VScrollWnd::PreTranslateInput(input);
}
