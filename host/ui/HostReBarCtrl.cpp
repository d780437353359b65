/*
 * Keeps an ordered list of bands and turns it into rows of placed child windows. Changes to the
 * bands are stored first and then go through Relayout, which runs LayOutOnce; that applies the
 * result of Compute, moves the children and tells the parent about a new height. Compute changes
 * no state, so heights can also be asked for without moving anything. Dragging a gripper rewrites
 * the wanted widths of two neighbours and takes the same path. Children and the parent may call
 * back or destroy the bar during a layout, so the window handle is checked again after such calls.
 */
#include "host/ui/HostReBarCtrl.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

}  // namespace

HostReBarCtrl::HostReBarCtrl() = default;

HostReBarCtrl::~HostReBarCtrl() {
    // Done here because virtual calls no longer reach this class's overrides once the base
    // destructor runs.
    Destroy();
}

bool HostReBarCtrl::CreateBar(HostWindow& parent, uint32_t controlId) {
    HostCreateParams p;
    p.parent = &parent;
    p.controlId = controlId;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    // The height starts at 0; the parent learns the needed height through kHeightChange.
    p.rect = {0, 0, parent.GetClientRect().right, 0};
    return Create(p);
}

int HostReBarCtrl::OnCreate() {
    // A window created again must report its height anew. Clearing layingOut_ matters too: a
    // layout cut short by the window's destruction leaves it set, and Relayout would then only ask
    // for another pass.
    reportedHeight_ = 0;
    layingOut_ = false;
    dragBand_ = -1;
    return HostWindow::OnCreate();
}

bool HostReBarCtrl::InsertBand(int index, const HostReBarBand& band) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!IsCreated() || (band.child != nullptr && band.child->GetParent() != this)) {
        return false;
    }
    // Any index out of range appends, not just -1. The new band has row -1 until it is laid out.
    if (index < 0 || index > GetBandCount()) {
        index = GetBandCount();
    }
    bands_.insert(bands_.begin() + index, Band{band, {}, -1});
    Relayout();
    return true;
}

bool HostReBarCtrl::DeleteBand(int index) {
    if (!Valid(index)) {
        return false;
    }
    // Erasing shifts the later indices, so a running drag is ended before dragBand_ could point to
    // another band.
    if (dragBand_ >= 0) {
        ReleaseCapture();
    }
    bands_.erase(bands_.begin() + index);
    Relayout();
    return true;
}

int HostReBarCtrl::GetBandCount() const {
    return static_cast<int>(bands_.size());
}

bool HostReBarCtrl::GetBand(int index, HostReBarBand* band) const {
    if (!Valid(index) || band == nullptr) {
        return false;
    }
    *band = bands_[static_cast<size_t>(index)].info;
    return true;
}

bool HostReBarCtrl::SetBand(int index, const HostReBarBand& band) {
    if (!Valid(index) || (band.child != nullptr && band.child->GetParent() != this)) {
        return false;
    }
    bands_[static_cast<size_t>(index)].info = band;
    Relayout();
    return true;
}

uint32_t HostReBarCtrl::GetBandStyle(int index) const {
    return Valid(index) ? bands_[static_cast<size_t>(index)].info.style : 0;
}

bool HostReBarCtrl::SetBandStyle(int index, uint32_t style) {
    if (!Valid(index)) {
        return false;
    }
    bands_[static_cast<size_t>(index)].info.style = style;
    Relayout();
    return true;
}

uint32_t HostReBarCtrl::GetBandId(int index) const {
    return Valid(index) ? bands_[static_cast<size_t>(index)].info.id : 0;
}

int HostReBarCtrl::IdToIndex(uint32_t id) const {
    for (int i = 0; i < GetBandCount(); ++i) {
        if (bands_[static_cast<size_t>(i)].info.id == id) {
            return i;
        }
    }
    return -1;
}

bool HostReBarCtrl::SetBandWidth(int index, int width) {
    if (!Valid(index)) {
        return false;
    }
    // A negative width is stored as 0, which makes the layout use the band's minimum.
    bands_[static_cast<size_t>(index)].info.width = std::max(0, width);
    Relayout();
    return true;
}

bool HostReBarCtrl::MoveBand(int from, int to) {
    if (!Valid(from) || !Valid(to)) {
        return false;
    }
    if (from != to) {
        // The target index counts after the removal, so the band ends up exactly at `to`: moving 0
        // to 2 in A B C D gives B C D, then B C A D.
        Band band = bands_[static_cast<size_t>(from)];
        bands_.erase(bands_.begin() + from);
        bands_.insert(bands_.begin() + to, band);
        Relayout();
    }
    return true;
}

bool HostReBarCtrl::ShowBand(int index, bool show) {
    if (!Valid(index)) {
        return false;
    }
    uint32_t& style = bands_[static_cast<size_t>(index)].info.style;
    style = show ? (style & ~kHidden) : (style | kHidden);
    Relayout();
    return true;
}

void HostReBarCtrl::Lock(bool locked) {
    for (Band& b : bands_) {
        // Both bits are cleared first, so that each band ends with just one of them; the other
        // style bits stay.
        b.info.style = (b.info.style & ~(kNoGripper | kGripperAlways)) |
                       (locked ? kNoGripper : kGripperAlways);
    }
    Relayout();
}

bool HostReBarCtrl::IsLocked() const {
    return !bands_.empty() && (bands_.front().info.style & kNoGripper) != 0;
}

void HostReBarCtrl::SetRedraw(bool redraw) {
    if (redraw_ == redraw) {
        return;
    }
    // Must be set before Relayout, which does nothing while redraw is off. Changes made in the
    // meantime are kept in the bands and laid out together here.
    redraw_ = redraw;
    if (QWidget* w = ClientWidget()) {
        w->setUpdatesEnabled(redraw);
    }
    if (redraw) {
        Relayout();
    }
}

HostRect HostReBarCtrl::GetBandRect(int index) const {
    return Valid(index) ? bands_[static_cast<size_t>(index)].rect : HostRect{};
}

bool HostReBarCtrl::HasGripper(int index) const {
    // The index is checked first because ShowsGripper doesn't check it; the hidden bit is tested
    // here because ShowsGripper ignores it.
    return Valid(index) && !(GetBandStyle(index) & kHidden) && ShowsGripper(index, VisibleCount());
}

HostRect HostReBarCtrl::GetGripperRect(int index) const {
    if (!HasGripper(index)) {
        return {};
    }
    const HostRect& r = bands_[static_cast<size_t>(index)].rect;
    return {r.left, r.top, std::min(r.right, r.left + kGripperWidth), r.bottom};
}

int HostReBarCtrl::GetRowCount() const {
    return static_cast<int>(rowHeights_.size());
}

int HostReBarCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < GetRowCount() ? rowHeights_[static_cast<size_t>(row)] : 0;
}

int HostReBarCtrl::GetBarHeight() const {
    return height_;
}

int HostReBarCtrl::GetPreferredHeight() const {
    return GetHeightForWidth(GetClientRect().Width());
}

int HostReBarCtrl::GetHeightForWidth(int width) const {
    return Compute(width).height;
}

int HostReBarCtrl::VisibleCount() const {
    return static_cast<int>(std::count_if(bands_.begin(), bands_.end(),
                                          [](const Band& b) { return !(b.info.style & kHidden); }));
}

bool HostReBarCtrl::ShowsGripper(int index, int visibleCount) const {
    const uint32_t style = bands_[static_cast<size_t>(index)].info.style;
    // The no-gripper bit wins when both gripper bits are set.
    if (style & kNoGripper) {
        return false;
    }
    return (style & kGripperAlways) || visibleCount > 1;
}

// The smallest width of the whole band: a child minimum of 50 gives 60 with a gripper and 54
// without. The count of visible bands matters because it can decide whether there is a gripper.
int HostReBarCtrl::MinimumWidth(int index, int visibleCount) const {
    const HostReBarBand& b = bands_[static_cast<size_t>(index)].info;
    return (ShowsGripper(index, visibleCount) ? kGripperWidth : kHeaderWidth) +
           std::max(0, b.minChild.cx);
}

// Works in two steps: first the visible bands are split into rows by their minimum widths, then
// each row shares out the width and gets its height. A width of 0 or less skips the fitting, so
// only break bits start new rows and each band keeps its wanted width.
HostReBarCtrl::Layout HostReBarCtrl::Compute(int width) const {
    const int n = GetBandCount();
    const int visible = VisibleCount();
    Layout layout;
    // Hidden bands keep an empty rectangle and row -1, so that both lists have the same indices as
    // bands_.
    layout.rects.assign(static_cast<size_t>(n), HostRect{});
    layout.rowOf.assign(static_cast<size_t>(n), -1);

    // Rows: a break, or a minimum that no longer fits, starts the next one.
    std::vector<std::vector<int>> rows;
    int rowMinimum = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t style = bands_[static_cast<size_t>(i)].info.style;
        if (style & kHidden) {
            continue;
        }
        const int minimum = MinimumWidth(i, visible);
        // Wanted widths don't count here, as bands can shrink. With width 100 and minimums 60, 30
        // and 20, the sums are 60, 90 and 110, so the third band starts a new row. A band too wide
        // for any row still gets one.
        const bool newRow =
            rows.empty() || (style & kBreak) || (width > 0 && rowMinimum + minimum > width);
        if (newRow) {
            rows.emplace_back();
            rowMinimum = 0;
        }
        rows.back().push_back(i);
        rowMinimum += minimum;
    }

    int top = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int>& row = rows[r];
        int tallest = 0;
        std::vector<int> minimums;
        std::vector<int> widths;
        int total = 0;
        for (int i : row) {
            const HostReBarBand& b = bands_[static_cast<size_t>(i)].info;
            tallest = std::max(tallest, b.minChild.cy);
            const int minimum = MinimumWidth(i, visible);
            minimums.push_back(minimum);
            widths.push_back(std::max(minimum, b.width));
            total += widths.back();
        }
        if (width > 0) {
            if (total > width) {
                // The bands give way from the right, none below its minimum.
                int excess = total - width;
                // With width 200, wanted widths 150 and 120 and minimums of 60, the excess is 70:
                // the right band gives 60 and the left one 10, leaving 140 and 60. If a single
                // band's minimum exceeds the width, some excess remains and the band runs past the
                // edge.
                for (size_t k = widths.size(); k-- > 0 && excess > 0;) {
                    const int cut = std::min(excess, widths[k] - minimums[k]);
                    widths[k] -= cut;
                    excess -= cut;
                }
            } else {
                // Wanted widths 80 and 60 in a width of 200 become 80 and 120.
                widths.back() += width - total;
            }
        }
        const int height = tallest + 2 * kRowMargin;
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            const size_t i = static_cast<size_t>(row[k]);
            layout.rects[i] = {x, top, x + widths[k], top + height};
            layout.rowOf[i] = static_cast<int>(r);
            x += widths[k];
        }
        layout.rowHeights.push_back(height);
        top += height;
    }
    layout.height = top;
    return layout;
}

void HostReBarCtrl::Relayout() {
    // Nothing is lost by returning: the bands already hold the change, and a later layout picks it
    // up.
    if (!IsCreated() || !redraw_) {
        return;
    }
    // A child that changes its band while it is being placed (a tool bar sizing itself) gets
    // one more pass instead of a nested one; a few passes settle any such chain.
    if (layingOut_) {
        layoutAgain_ = true;
        return;
    }
    // Taken now because a handler may destroy the window; after that no member may be touched, so
    // the loop leaves at once.
    const HostWindowHandle handle = Handle();
    layingOut_ = true;
    // The limit keeps handlers that change the bands on every pass from looping forever.
    for (int pass = 0; pass < 4; ++pass) {
        layoutAgain_ = false;
        LayOutOnce();
        if (HostWindow::FromHandle(handle) != this) {
            return;
        }
        if (!layoutAgain_) {
            break;
        }
    }
    layingOut_ = false;
}

void HostReBarCtrl::LayOutOnce() {
    const Layout layout = Compute(GetClientRect().Width());
    const int visible = VisibleCount();
    rowHeights_ = layout.rowHeights;
    height_ = layout.height;
    const HostWindowHandle handle = Handle();
    for (size_t i = 0; i < bands_.size() && i < layout.rects.size(); ++i) {
        Band& b = bands_[i];
        b.rect = layout.rects[i];
        b.row = layout.rowOf[i];
    }
    // Placing a child may run its handlers, which may change the bands: each step takes what
    // it needs afresh, and a change makes Relayout pass again.
    for (size_t i = 0; i < bands_.size() && i < layout.rects.size(); ++i) {
        // A copy, since a handler that inserts or removes a band would invalidate a reference into
        // the vector.
        const Band b = bands_[i];
        HostWindow* child = b.info.child;
        if (child == nullptr || !child->IsCreated()) {
            continue;
        }
        if (b.row < 0) {
            child->Show(HostShow::Hide);
        } else {
            const int header =
                ShowsGripper(static_cast<int>(i), visible) ? kGripperWidth : kHeaderWidth;
            // The row is valid for this layout: a nested Relayout only asks for another pass, and
            // bands inserted meanwhile have row -1.
            const int rowHeight = layout.rowHeights[static_cast<size_t>(b.row)];
            // Centres the child in its row: a height of 20 in a row of 26 starts 3 below the top.
            // The maximum in the next statement keeps the child's width from going negative.
            const int top = b.rect.top + (rowHeight - b.info.minChild.cy) / 2;
            child->Move({b.rect.left + header, top, std::max(b.rect.left + header, b.rect.right),
                         top + b.info.minChild.cy});
            child->Show(HostShow::Show);
        }
        if (HostWindow::FromHandle(handle) != this) {
            return;
        }
    }
    Invalidate();
    if (height_ != reportedHeight_) {
        // Stored before the parent is told, so that a parent that resizes the bar in response
        // doesn't get the same height reported again.
        reportedHeight_ = height_;
        HostNotification n;
        n.code = kHeightChange;
        NotifyParent(n);
        if (HostWindow::FromHandle(handle) != this) {
            return;
        }
    }
}

int HostReBarCtrl::PreviousInRow(int index) const {
    if (!Valid(index)) {
        return -1;
    }
    // Hidden bands in between have row -1 and are skipped; a band of another row ends the search,
    // as the rows follow the band order.
    const int row = bands_[static_cast<size_t>(index)].row;
    for (int i = index - 1; i >= 0; --i) {
        const Band& b = bands_[static_cast<size_t>(i)];
        if (b.row == row) {
            return i;
        }
        if (b.row >= 0) {
            return -1;
        }
    }
    return -1;
}

int HostReBarCtrl::GripperAt(HostPoint point) const {
    for (int i = 0; i < GetBandCount(); ++i) {
        if (GetGripperRect(i).Contains(point)) {
            return i;
        }
    }
    return -1;
}

bool HostReBarCtrl::OnEraseBackground(HostCanvas& canvas) {
    canvas.FillRect(ToXp(GetClientRect()), HostSysColor::ButtonFace);
    return true;
}

void HostReBarCtrl::OnPaint(HostCanvas& canvas) {
    for (int i = 0; i < GetBandCount(); ++i) {
        const HostRect g = GetGripperRect(i);
        // The margins above and below would leave no height for the bar.
        if (g.IsEmpty() || g.Height() <= 2 * kRowMargin) {
            continue;
        }
        // A raised bar three pixels wide, two pixels inside the band's left edge.
        canvas.DrawEdge(XpRect(g.left + 2, g.top + kRowMargin, g.left + 5, g.bottom - kRowMargin),
                        HostEdge::kRaisedInner);
    }
}

void HostReBarCtrl::OnSize(HostSizeKind, int, int) {
    Relayout();
}

void HostReBarCtrl::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        return;
    }
    const int band = GripperAt(mouse.point);
    // The first band of a row has no boundary that could be dragged.
    if (band < 0 || PreviousInRow(band) < 0) {
        return;
    }
    dragBand_ = band;
    // Keeps the grabbed point under the cursor: with the band at 100 and a press at 104 the offset
    // is 4, so moving to 124 shifts the boundary by 20.
    dragOffset_ = mouse.point.x - bands_[static_cast<size_t>(band)].rect.left;
    dragMoved_ = false;
    SetCapture();
}

void HostReBarCtrl::OnMouseMove(const HostMouse& mouse) {
    if (dragBand_ < 0 || !HasCapture()) {
        return;
    }
    const int prev = PreviousInRow(dragBand_);
    if (prev < 0) {
        return;
    }
    const int visible = VisibleCount();
    Band& before = bands_[static_cast<size_t>(prev)];
    Band& band = bands_[static_cast<size_t>(dragBand_)];
    const int beforeWidth = before.rect.Width();
    const int bandWidth = band.rect.Width();
    int delta = mouse.point.x - dragOffset_ - band.rect.left;
    // Neither band may go below its minimum. With the left band 100 wide (minimum 60) and the
    // dragged one 80 (minimum 50), the shift stays between -40 and 30.
    delta = std::clamp(delta, MinimumWidth(prev, visible) - beforeWidth,
                       std::max(0, bandWidth - MinimumWidth(dragBand_, visible)));
    if (delta == 0) {
        return;
    }
    // Starts from the laid-out widths, which may differ from the wanted ones. What one band gains
    // the other loses, so their sum stays the same.
    before.info.width = beforeWidth + delta;
    band.info.width = bandWidth - delta;
    dragMoved_ = true;
    Relayout();
}

void HostReBarCtrl::OnMouseUp(HostMouseButton button, const HostMouse&) {
    if (button == HostMouseButton::Left && dragBand_ >= 0) {
        ReleaseCapture();  // ends the drag in OnCaptureLost
    }
}

void HostReBarCtrl::OnCaptureLost() {
    if (dragBand_ < 0) {
        return;
    }
    // Cleared before the parent is told, so its handler sees the drag as ended. A click that moved
    // nothing sends no notification.
    dragBand_ = -1;
    if (dragMoved_) {
        dragMoved_ = false;
        HostNotification n;
        n.code = kLayoutChanged;
        NotifyParent(n);
    }
}

bool HostReBarCtrl::OnSetCursor(const HostHitArea& area) {
    QWidget* w = ClientWidget();
    if (area.window == this && w != nullptr) {
        const QPoint p = w->mapFromGlobal(QCursor::pos());
        // During a drag the cursor keeps its shape even when the pointer leaves the gripper.
        if (dragBand_ >= 0 || GripperAt({p.x(), p.y()}) >= 0) {
            w->setCursor(Qt::SizeHorCursor);
            return true;
        }
    }
    return HostWindow::OnSetCursor(area);
}
