/*
 * Extends the base content view with a column header for the detail list, an animated rubber band,
 * an in-place comment editor, context menus and a tip with group names while scrolling. The header
 * takes headerHeight_ pixels at the top of the client area, so painting moves the origin down by
 * that much, mouse input is moved up by it, and child windows or menus placed over content add it
 * again. Column changes run from header_ through CopyHeaderColumns into detail_, which the layout
 * uses, and then to UpdateLayout. Work that must wait or change threads comes back as a message
 * posted to the window and is handled in OnMessage.
 */
#include "app/BrowserView.h"

#include <algorithm>
#include <climits>

#include "app/DropSourceForDelayRendering.h"
#include "app/MainFrameMetrics.h"
#include "app/ToolTipCtrlForCalendar.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/FfExporterModuleManager.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/SfMenuUtilities.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostClipboard.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpSingleLock.h"
#include "ui/InplaceEdit.h"
#include "ui/MouseCursorManager.h"

namespace {

constexpr int32_t kCalendarStyle = 2;
constexpr int32_t kDetailArrange = 2;
constexpr int32_t kCalendarViewType = 2;
constexpr double kWheelZoomStep = 0.5;
constexpr uint32_t kClearSelectionFirst = 0x100;
constexpr XpColorRef kBlack = 0x000000;
constexpr XpColorRef kWhite = 0xFFFFFF;

FfConfiguration* Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

// The four one-pixel edges of a rectangle: top, bottom, left, right.
std::array<XpRect, 4> Edges(const XpRect& r) {
    // Right and bottom are exclusive, so those edges lie one pixel inside: a rectangle from 10 to
    // 20 has its bottom edge in row 19. Each corner pixel belongs to two edges.
    return {
        XpRect(r.left, r.top, r.right, r.top + 1), XpRect(r.left, r.bottom - 1, r.right, r.bottom),
        XpRect(r.left, r.top, r.left + 1, r.bottom), XpRect(r.right - 1, r.top, r.right, r.bottom)};
}

}  // namespace

BrowserView::BrowserView(XpSharedPtr<BbUIView> view) : BaseView(std::move(view)) {
    // The base gets a pointer to the member, so later changes to detail_ show through it without
    // being handed over again.
    extraArrangeInfo_ = &detail_;
    SetToolTipsWanted(true, true);
    // The brushes are prepared here so that a timer tick needs just a new index.
    for (int k = 0; k < kOutlineBrushCount; ++k) {
        for (int j = 0; j < 8; ++j) {
            brushes_[static_cast<size_t>(k)][static_cast<size_t>(j)] = OutlineBrushRow(k, j);
        }
    }
}

BrowserView::~BrowserView() {
    // The controller must stop calling this view before the view is gone.
    if (GetZoomController() != nullptr) {
        GetZoomController()->RemoveObserver(this);
    }
    Destroy();
}

// Rotates the byte 0xF0 left by (row + brush) mod 8: n = 0 gives 0xF0, n = 1 gives 0xE1, n = 4
// gives 0x0F. Successive rows thus form diagonal stripes, and since row r of brush k + 1 equals
// row r + 1 of brush k, stepping through the brushes makes the stripes travel.
uint8_t BrowserView::OutlineBrushRow(int brush, int row) {
    const unsigned n = static_cast<unsigned>(row + brush) % 8u;
    return static_cast<uint8_t>(((0xF0u << n) | (0xF0u >> (8u - n))) & 0xFFu);
}

// The larger of monitor and minimum window size counts in each direction separately, and the
// folder pane's width comes off the width alone.
HostSize BrowserView::BackBufferSize(HostSize largest, HostSize minTrack) {
    return {std::max(largest.cx, minTrack.cx) - kFolderPaneWidth,
            std::max(largest.cy, minTrack.cy)};
}

// Rounds to the nearest pixel. OnHeaderWidthChanging does the reverse and divides a width by the
// same unit to get the zoom.
int BrowserView::ThumbnailColumnWidth(double zoom) {
    return static_cast<int>(zoom * kThumbnailColumnUnit + 0.5);
}

// The size depends on the monitors and not on the window, so resizing the view needs no new
// buffer; OnCreate and OnDisplayChange are the callers.
bool BrowserView::CreateBackBuffer() {
    const HostSize size =
        BackBufferSize(MainFrameMetrics::LargestMonitor(), MainFrameMetrics::MinTrackSize());
    return View().CreateScreen(size.cx, size.cy) == kXpOk;
}

void BrowserView::OnZoomChanged(double zoom) {
    // Told on a dispatcher thread: the columns and the window change on the UI thread.
    (void)HostMessageQueue::Instance().PostCall(Handle(), [this, zoom] {
        // The header gets the new width first, then detail_ copies it. Saving the columns and
        // laying out follow with the posted message, in OnHeaderColumnsChanged.
        header_.SetColumnWidth(kThumbnailColumn, ThumbnailColumnWidth(zoom));
        CopyHeaderColumns();
        (void)PostToWindow(kMsgHeaderColumnsChanged);
    });
}

FfSortPair BrowserView::GetViewSort() const {
    const FfConfiguration* config = Configuration();
    return config != nullptr ? config->GetViewSort() : FfSortPair{};
}

void BrowserView::ApplySort(const FfSortPair& sort, const FfSortPair* group) {
    // A null group leaves the stored grouping as it is. The configuration, the header and the view
    // are all told before the layout runs, so that it arranges by the new order.
    if (group != nullptr) {
        if (FfConfiguration* config = Configuration()) {
            config->SetViewGroupSort(*group);
        }
    }
    const BbSortSpec sortSpec{sort.key, sort.ascending};
    BbSortSpec groupSpec;
    if (group != nullptr) {
        groupSpec = {group->key, group->ascending};
    }
    header_.SetSort(sort);
    View().SetSortSpec(&sortSpec, group != nullptr ? &groupSpec : nullptr);
    UpdateLayout();
}

bool BrowserView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    switch (notification->GetId()) {
        case kBbUICommentPressed: {
            const XpSharedPtr<XfData<BbCommentData>> data(notification->GetData());
            // Data of another type or none at all posts no request.
            if (data) {
                // The request travels as the message's own copy, freed with the message.
                (void)HostMessageQueue::Instance().Post(
                    Handle(), kMsgBeginCommentEdit, 0, 0,
                    HostPayload::Make<BbCommentData>(data->value));
            }
            break;
        }
        case kBbUIViewConfigurationChanged:
            (void)PostToWindow(kMsgHeaderReload);
            break;
        default:
            break;
    }
    // The notification is moved away here, so nothing may use it after this call. The base sees it
    // in every case, also after the view handled it.
    return BaseView::OnControllerNotify(std::move(notification));
}

void BrowserView::UpdateLayout() {
    // Steps below can lead back into a layout; a nested call returns at once instead of recursing.
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    // The editor is a child window at a fixed place, which the layout would leave behind the
    // content it belongs to.
    EndCommentEdit();
    // The header stands above the detail list only.
    const BbUIStyle* style = View().GetStyle();
    const bool detail = style != nullptr && style->GetArrangeType() == kDetailArrange;
    // The header is switched before the base lays out, because its height goes into
    // detail_.bottomMargin. headerHeight_ is updated nowhere else in this method, and painting and
    // hit testing use it from then on.
    if (header_.IsCreated() && detail != header_.IsShown()) {
        header_.Show(detail);
        if (detail) {
            header_.Reposition(GetHorzScrollPos());
        }
        headerHeight_ = header_.GetHeight();
        detail_.bottomMargin = headerHeight_;
    }
    BaseView::UpdateLayout();
    // The content size is known only after the base layout; the header needs it for its width, and
    // is then placed again because the scroll position may have changed too.
    const HostSize content = ContentSize();
    header_.SetMinimumWidth(content.cx, content.cy);
    if (detail) {
        header_.Reposition(GetHorzScrollPos());
    }
    layingOut_ = false;
}

void BrowserView::ScrollBy(int dx, int dy) {
    // The base may stop at the end of the range, so the positions are compared: without a real
    // movement the header stays and the comment editor remains open.
    const HostPoint before = GetScrollPosition();
    BaseView::ScrollBy(dx, dy);
    if (GetScrollPosition() != before) {
        header_.Reposition(GetHorzScrollPos());
        EndCommentEdit();
    }
}

bool BrowserView::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    // The header gets a command first; what it declines goes to this view's own map through the
    // base.
    if (header_.IsCreated() && header_.RouteCommand(id, kind, ui)) {
        return true;
    }
    return BaseView::RouteCommand(id, kind, ui);
}

// detail_ is a copy in the header's order, so it goes stale whenever a column changes; whoever
// changes the header calls this before UpdateLayout.
void BrowserView::CopyHeaderColumns() {
    detail_.columns.clear();
    for (const FfColumn& column : header_.GetColumns()) {
        detail_.columns.emplace_back(column.propertyId, column.width);
    }
}

void BrowserView::OnHeaderColumnsChanged() {
    header_.SaveColumns();
    CopyHeaderColumns();
    UpdateLayout();
}

// Taking the focus away makes the editor commit its text through kMsgCommit, so ending an edit
// this way keeps what was typed.
void BrowserView::EndCommentEdit() {
    if (commentEdit_ && commentEdit_->IsVisible()) {
        Activate();
    }
}

int BrowserView::OnCreate() {
    // The tip has to be in the list before the base creates the tooltips, since CreateToolTips
    // gives windows to the tips it finds there.
    AddToolTip(std::make_unique<ToolTipCtrlForCalendar>());
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    (void)CreateBackBuffer();
    // The timer runs whether or not a rubber band exists. If it cannot be started outlineTimer_
    // stays 0 and the outline simply stands still.
    if (SetTimer(kOutlineTimer, kOutlinePeriodMs)) {
        outlineTimer_ = kOutlineTimer;
    }
    if (header_.CreateHeader(this)) {
        CopyHeaderColumns();
    }
    (void)scrollTip_.CreatePanel(this);
    return 0;
}

void BrowserView::OnDestroy() {
    BaseView::OnDestroy();
    if (outlineTimer_ != 0) {
        (void)KillTimer(outlineTimer_);
        outlineTimer_ = 0;
    }
}

// The band in coordinates of the visible content, below the header. A drag up or left leaves the
// edges swapped, hence Normalize: a band from (300, 900) to (200, 700) at scroll position (0, 650)
// becomes left 200, top 50, right 300, bottom 250.
XpRect BrowserView::OutlineRect() const {
    XpRect band = View().GetRubberBand().GetRect();
    band.Normalize();
    const HostPoint s = GetScrollPosition();
    band.Offset(-s.x, -s.y);
    return band;
}

void BrowserView::OnPaint(HostCanvas& canvas) {
    const int h = headerHeight_;
    // The base paints as if the content began at the top of the window; the shifted origin puts it
    // below the header.
    canvas.SetOrigin(XpPoint(0, h));
    if (View().IsRubberBandActive()) {
        const XpRect band = OutlineRect();
        const XpColorRef text = canvas.TextColor();
        const XpColorRef back = canvas.BackColor();
        canvas.SetTextColor(kBlack);
        canvas.SetBackColor(kWhite);
        // The pattern stays aligned to the client area, not to the shifted origin.
        for (const XpRect& edge : Edges(band)) {
            canvas.FillPattern(edge, brushes_[static_cast<size_t>(brushIndex_)], XpPoint(0, -h));
        }
        // The canvas goes on to the base, so its colours are put back first.
        canvas.SetTextColor(text);
        canvas.SetBackColor(back);
        // The edges leave the clip only after they are drawn, since clipping would block their own
        // fill too; the base then paints around them and the outline does not flicker.
        for (const XpRect& edge : Edges(band)) {
            canvas.ExcludeClip(edge);
        }
    }
    BaseView::OnPaint(canvas);
}

void BrowserView::OnTimer(uint32_t id) {
    if (id == outlineTimer_ && outlineTimer_ != 0) {
        brushIndex_ = (brushIndex_ + 1) % kOutlineBrushCount;
        const XpRect band = OutlineRect();
        // Just the four edges are invalidated, not the area they enclose. Invalidate takes client
        // coordinates, while the band is measured below the header, so the header's height is
        // added.
        if (!band.IsEmpty()) {
            for (XpRect edge : Edges(band)) {
                edge.Offset(0, headerHeight_);
                const HostRect r{edge.left, edge.top, edge.right, edge.bottom};
                Invalidate(&r, true);
            }
        }
    }
    BaseView::OnTimer(id);
}

void BrowserView::OnSize(HostSizeKind kind, int cx, int cy) {
    BaseView::OnSize(kind, cx, cy);
    header_.Reposition(GetHorzScrollPos());
}

// With a header of 24 pixels, a client y of 100 becomes 76. The rest of the mouse data is
// unchanged.
HostMouse BrowserView::WithoutHeader(const HostMouse& mouse) const {
    HostMouse m = mouse;
    m.point.y -= headerHeight_;
    return m;
}

void BrowserView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    // The right button keeps the raw point: OnRButtonDown takes the header off itself and needs
    // the client point again to place the menu.
    if (button == HostMouseButton::Right) {
        OnRButtonDown(mouse);
        return;
    }
    BaseView::OnMouseDown(button, WithoutHeader(mouse));
}

void BrowserView::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    BaseView::OnMouseUp(button, WithoutHeader(mouse));
}

void BrowserView::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    // The base's left double click goes on as a press, which leaves out the header itself.
    BaseView::OnMouseDoubleClick(button,
                                 button == HostMouseButton::Left ? mouse : WithoutHeader(mouse));
}

void BrowserView::OnMouseMove(const HostMouse& mouse) {
    BaseView::OnMouseMove(WithoutHeader(mouse));
}

bool BrowserView::OnMouseWheel(const HostMouse& mouse, int delta) {
    if ((mouse.flags & HostModifiers::kControl) != 0) {
        const XpSharedPtr<BbBrowser> browser(View().GetBrowser());
        const int32_t type = browser ? browser->GetArrangeType() : 0;
        // The type is 0 without a browser, so passing this test also proves that browser is not
        // null.
        if ((type == 1 || type == 2 || type == 5) && delta != 0) {
            const double z = View().GetZoom();
            browser->SetZoom(delta < 0 ? std::max(z - kWheelZoomStep, ZoomController::kMinZoom)
                                       : std::min(z + kWheelZoomStep, ZoomController::kMaxZoom));
        }
        // With Control held the wheel is used up even where zooming does not apply, so the view
        // does not scroll instead.
        return true;
    }
    // When the system is set to scroll a page per wheel step, the calendar turns a page. If this
    // view is not the browser's own, PostCalendarPage returns false and the wheel scrolls as
    // usual.
    if (View().GetStyleType() == kCalendarStyle &&
        HostMetrics::WheelScrollLines() == HostMetrics::kWheelPageScroll && delta != 0 &&
        PostCalendarPage(delta < 0)) {
        return true;
    }
    return BaseView::OnMouseWheel(mouse, delta);
}

bool BrowserView::PostCalendarPage(bool next) {
    // The main browser's page commands: only while its contents pane shows the calendar.
    const XpSharedPtr<BbBrowser> browser(View().GetBrowser());
    // False means that this view is not the one the browser shows, and the wheel handler then
    // scrolls. True is returned even when the view type is not the calendar and nothing was
    // posted.
    if (!browser || browser->GetView().get() != &View()) {
        return false;
    }
    if (browser->GetViewType() == kCalendarViewType) {
        browser->PostBrowserNotification(next ? BbUICalendarCommand::kNext
                                              : BbUICalendarCommand::kPrevious);
    }
    return true;
}

void BrowserView::OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    // Paging in the calendar style becomes a calendar command, and the base does not see the
    // scroll code, whether or not a command was posted.
    if (View().GetStyleType() == kCalendarStyle &&
        (code == HostScrollCode::PageUp || code == HostScrollCode::PageDown)) {
        (void)PostCalendarPage(code == HostScrollCode::PageDown);
        return;
    }
    if (code == HostScrollCode::ThumbTrack) {
        // While the thumb moves, the text follows the tracked position, but the tip is placed just
        // once, when it appears. Where no group is found the previous text stays. The end of the
        // scroll hides it.
        const std::u16string names = GroupNamesAt(trackPos);
        if (!names.empty()) {
            scrollTip_.SetText(names);
            const IHostDisplay* display = IHostDisplay::Installed();
            if (!scrollTip_.IsVisible() && display != nullptr) {
                const HostPoint cursor = display->CursorPosition();
                scrollTip_.ShowAt(cursor.x - kScrollTipOffset, cursor.y);
            }
        }
    } else if (code == HostScrollCode::EndScroll) {
        scrollTip_.HidePopup();
    }
    BaseView::OnVScroll(code, trackPos, bar);
}

std::u16string BrowserView::GroupNamesAt(int y) const {
    // Held for the whole walk, so that the layer and its groups cannot change under the loop.
    XpSingleLock lock(&View().GetLock());
    std::u16string names;
    const BbUIStyle* style = View().GetStyle();
    if (style == nullptr) {
        return names;
    }
    const XpSharedPtr<BbUIObjectCompositeWithGroups> layer(style->GetLayer1());
    if (!layer) {
        return names;
    }
    // The engine's objects stand in coordinates of the view at its current position (its
    // arranger rectangle's top): the view at the tracked position lies y - top below that. A
    // group's object is its title bar; the group reaches down to the next group's title.
    XpRect shown = View().GetArrangerRect();
    // Moves the top to y - top: with the view at 1000 to 1600 and y = 1500, the shift is -500 and
    // the range becomes 500 to 1100. A group titled at 300 whose successor starts at 700 reaches
    // into it, and so does the successor; a group that ends at 300 does not.
    shown.Offset(-shown.left, y - 2 * shown.top);
    const int32_t count = layer->GetGroupCount();
    for (int32_t i = 0; i < count; ++i) {
        const XpSharedPtr<BbUIObjectGroup> group = layer->GetGroup(i);
        if (!group) {
            continue;
        }
        const XpSharedPtr<BbUIObjectGroup> next =
            i + 1 < count ? layer->GetGroup(i + 1) : XpSharedPtr<BbUIObjectGroup>();
        const int32_t top = group->GetRect().top;
        // The last group has no successor and reaches down without limit.
        const int32_t bottom = next ? next->GetRect().top : INT32_MAX;
        if (top < shown.bottom && bottom > shown.top) {
            if (!names.empty()) {
                names += u'\n';
            }
            names += group->GetTitle().GetView();
        }
    }
    return names;
}

bool BrowserView::OnSetCursor(const HostHitArea& area) {
    FfApplication* app = FfGetApplication();
    const IHostDisplay* display = IHostDisplay::Installed();
    // Over a child window such as the header or the editor the cursor is left to the base.
    if (area.window == this && app != nullptr && app->GetHitTestStocker() != nullptr &&
        display != nullptr) {
        HostPoint p = ScreenToClient(display->CursorPosition());
        p.y -= headerHeight_;
        int32_t kind = 0;
        const XpSharedPtr<BbHitTestData> hit = app->GetHitTestStocker()->HitTestAny(
            View().GetStyleType(), BbHitTestKind::kRanking | BbHitTestKind::kComment,
            XpPoint(p.x, p.y), &kind);
        // A hit on the ranking gives a hand and one on the comment a text cursor; returning true
        // keeps the base from setting its own cursor over it.
        if (hit && (kind == BbHitTestKind::kRanking || kind == BbHitTestKind::kComment)) {
            MouseCursorManager::SetCursor(HostCursor(
                kind == BbHitTestKind::kRanking ? HostCursorShape::Hand : HostCursorShape::IBeam));
            return true;
        }
    }
    return BaseView::OnSetCursor(area);
}

bool BrowserView::IsCalendarView() const {
    const XpSharedPtr<BbBrowser> browser(View().GetBrowser());
    return browser && browser->GetViewType() == kCalendarViewType;
}

void BrowserView::OnRButtonDown(const HostMouse& mouse) {
    uint32_t flags = BaseViewInputFlags(mouse.flags);
    const XpRect arranger = View().GetArrangerRect();
    // The engine expects content coordinates: client point (40, 130) with a header of 24 and an
    // arranger at (0, 1000) becomes (40, 1106). The click is handed in before the menu is chosen,
    // because the result decides which menu opens.
    const BbUIInputResult hit = View().OnRButtonDown(
        flags,
        XpPoint(mouse.point.x + arranger.left, mouse.point.y - headerHeight_ + arranger.top));
    Activate();
    if (hit.action != BbUIInputResult::kObjectMenu && hit.action != BbUIInputResult::kViewMenu) {
        return;
    }
    if (!View().GetBrowser()) {
        return;
    }
    // The keys are remembered from the click, since OnSelectGroup runs after the menu closes, when
    // they may have been released.
    contextShift_ = (mouse.flags & HostModifiers::kShift) != 0;
    contextCtrl_ = (mouse.flags & HostModifiers::kControl) != 0;
    uint32_t menu = 0;
    // Null when the object under the pointer is not a group; the other menus then apply. In the
    // calendar a click beside the objects opens none.
    const XpSharedPtr<BbUIObjectGroup> group(hit.object);
    if (group) {
        contextGroup_ = group;
        menu = kMenuGroup;
    } else if (IsCalendarView()) {
        menu = hit.action == BbUIInputResult::kObjectMenu ? kMenuCalendarContents : 0;
    } else {
        menu = hit.action == BbUIInputResult::kObjectMenu ? kMenuContents : kMenuContentsBackground;
    }
    if (menu != 0) {
        TrackContextMenu(menu, ClientToScreen(mouse.point));
    }
}

void BrowserView::OnContextMenu(HostWindow*, HostPoint screen) {
    // Only the keyboard's menu; the right button has opened its own already.
    if (screen.x != -1 || screen.y != -1) {
        return;
    }
    const XpSharedPtr<BbUIObject> object = KeyboardMenuObject();
    const bool calendar = IsCalendarView();
    if (object) {
        const XpRect& r = object->GetRect();
        // The menu opens at the middle of the object. Its rectangle is measured below the header,
        // hence the added height.
        const HostPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + headerHeight_};
        TrackContextMenu(calendar ? kMenuCalendarContents : kMenuContents, ClientToScreen(centre));
    } else {
        // Without an object the menu opens at the top left corner of the client area.
        TrackContextMenu(calendar ? kMenuCalendar : kMenuContentsBackground,
                         ClientToScreen(HostPoint{-1, -1}));
    }
}

XpSharedPtr<BbUIObject> BrowserView::KeyboardMenuObject() const {
    // The lock covers the search; the returned shared pointer keeps the object alive after it is
    // released.
    XpSingleLock lock(&View().GetLock());
    XpSharedPtr<BbUIObject> found;
    if (BbUIStyle* style = View().GetStyle()) {
        found = style->GetFocusObject();
        if (!found) {
            // Without a focused object the first opaque one that is at least partly visible is
            // taken. The view's rectangle is moved to the origin because the objects' rectangles
            // are relative to the current position.
            XpRect origin = View().GetArrangerRect();
            origin.Offset(-origin.left, -origin.top);
            if (const XpSharedPtr<BbUIObjectComposite> shown = style->GetLayer1()) {
                for (const XpSharedPtr<BbUIObject>& child : shown->GetChildVector()) {
                    XpRect common;
                    if (child && child->IsOpaque() && common.Intersect(child->GetRect(), origin)) {
                        found = child;
                        break;
                    }
                }
            }
        }
    }
    return found;
}

void BrowserView::TrackContextMenu(uint32_t menuId, HostPoint screen) {
    HostApplication* app = HostApplication::Instance();
    HostMenu menu;
    if (app == nullptr || !app->Resources().LoadMenu(menuId, menu) ||
        menu.SubMenuAt(0) == nullptr) {
        return;
    }
    // The popup belongs to menu, which therefore has to live until Track returns.
    HostMenu& popup = *menu.SubMenuAt(0);
    FfApplication* ff = FfGetApplication();
    const FfConfiguration* config = Configuration();
    // Entries that could do nothing are taken out before the menu shows: the grouping sub-menus
    // while the browser controller is hidden, the exporter entry without modules and the device
    // entry without its accessor. A missing application counts as having neither.
    if (config != nullptr && !config->IsShowBrowserController()) {
        (void)SfRemovePopupContainingId(popup, kCmdGroupByDay);
        (void)SfRemovePopupContainingId(popup, kCmdFolderGroupByName);
    }
    if (ff == nullptr || ff->GetExporterModuleManager() == nullptr ||
        !ff->GetExporterModuleManager()->HasModules()) {
        (void)SfRemoveMenuItemById(popup, kCmdExportWithExporter);
    }
    if (ff == nullptr || ff->GetImporterModuleManager() == nullptr ||
        !ff->GetImporterModuleManager()->IsHddAccessorInstalled()) {
        (void)SfRemoveMenuItemById(popup, kCmdExportToDevice);
    }
    // The menu is owned by the main window, or by the view's top-level window when there is none.
    HostWindow* owner = app->MainWindow() != nullptr ? app->MainWindow() : GetTopLevel();
    (void)popup.Track(HostTrack::kLeftAlign, screen, nullptr, owner->Handle());
}

void BrowserView::OnDisplayChange() {
    (void)CreateBackBuffer();
    BaseView::OnDisplayChange();
}

intptr_t BrowserView::OnMessage(HostMessage& m) {
    switch (m.id) {
        case kMsgHeaderReload:
            // Reloading is followed by the same steps as a change made in the header, so detail_
            // and the layout take over the reloaded columns.
            header_.ReloadColumns();
            OnHeaderColumnsChanged();
            return 0;
        case kMsgHeaderColumnsChanged:
            OnHeaderColumnsChanged();
            return 0;
        case kMsgScrollRequest: {
            // A target below the current position keeps clear of the header.
            int32_t y = static_cast<int32_t>(m.lParam);
            // At position 500 with a header of 24, a request for 800 goes to 824, and one for 300
            // stays at 300.
            if (headerHeight_ > 0 && y > GetVertScrollPos()) {
                y += headerHeight_;
            }
            SetScrollPosition({static_cast<int32_t>(m.wParam), y});
            return 0;
        }
        case kMsgBeginCommentEdit:
            OnBeginCommentEdit(m);
            return 0;
        case InplaceEdit::kMsgCommit:
            OnCommitCommentEdit();
            return 0;
        case InplaceEdit::kMsgCancel:
            OnCancelCommentEdit();
            return 0;
        default:
            return BaseView::OnMessage(m);
    }
}

const HostCommandMap<BrowserView> BrowserView::kCommands = {
    {kCmdSelectThisGroup, kCmdSelectThisGroup, &BrowserView::OnSelectGroup, nullptr,
     &BrowserView::OnUpdateSelectGroup},
    {kCmdInvertThisGroup, kCmdInvertThisGroup, &BrowserView::OnInvertGroupSelection, nullptr,
     &BrowserView::OnUpdateInvertGroupSelection},
    {kCmdCopy, kCmdCopy, &BrowserView::OnEditCopy, nullptr, nullptr},
};

const HostCommandMapBase* BrowserView::Commands() const {
    return &kCommands;
}

void BrowserView::OnEditCopy() {
    BbContentsVector selection;
    // With nothing selected the clipboard keeps its content.
    if (!View().GetSelection(selection)) {
        return;
    }
    auto source = std::make_shared<DropSourceForDelayRendering>();
    // The clipboard shares the source while it holds it; without a file nothing is placed.
    if (FillDataSource(selection, *source) && HostClipboard::Instance() != nullptr) {
        (void)HostClipboard::Instance()->SetDataSource(std::move(source));
    }
}

bool BrowserView::OnToolTipNeedText(HostPoint offset, HostToolTipNotification& request) {
    // BaseView::OnNotify passes {0, 0}, which becomes {0, 24} under a header of 24 pixels: content
    // starts that much lower in the client area.
    return BaseView::OnToolTipNeedText({offset.x, offset.y + headerHeight_}, request);
}

void BrowserView::OnSelectGroup() {
    // The group is held weakly, so one that vanished while the menu was open makes the command do
    // nothing. If Shift or Control was held at the click, the existing selection is kept and the
    // group added to it; otherwise it is cleared first.
    if (const XpSharedPtr<BbUIObjectGroup> group = contextGroup_.Lock()) {
        View().SelectRange(group, static_cast<uint32_t>(BbUISelectMode::kSelect) |
                                      (contextShift_ || contextCtrl_ ? 0u : kClearSelectionFirst));
    }
}

void BrowserView::OnUpdateSelectGroup(HostCommandUi& ui) {
    ui.Enable(static_cast<bool>(contextGroup_.Lock()));
}

void BrowserView::OnInvertGroupSelection() {
    // Inverting leaves the rest of the selection alone, so the keys held at the click play no
    // part.
    if (const XpSharedPtr<BbUIObjectGroup> group = contextGroup_.Lock()) {
        View().SelectRange(group, static_cast<uint32_t>(BbUISelectMode::kInvert));
    }
}

void BrowserView::OnUpdateInvertGroupSelection(HostCommandUi& ui) {
    ui.Enable(static_cast<bool>(contextGroup_.Lock()));
}

bool BrowserView::OnNotify(HostNotification& notification, intptr_t& result) {
    // A hidden header's notifications go to the base unhandled, so width changes made while it is
    // hidden start no layout from here.
    if (notification.from != &header_ || !header_.IsShown()) {
        return BaseView::OnNotify(notification, result);
    }
    auto& n = static_cast<HostHeaderNotification&>(notification);
    switch (n.code) {
        case HostHeaderCtrl::kDividerDblClick:
            if (header_.AutoFitColumn(n.item, View())) {
                CopyHeaderColumns();
                UpdateLayout();
            }
            break;
        case HostHeaderCtrl::kItemClick:
            // A click on a column changes the sort alone and passes no grouping. A click the
            // header does not accept leaves the order as it is.
            if (header_.OnItemClick(n.item)) {
                const FfSortPair sort = header_.GetViewSort();
                const BbSortSpec spec{sort.key, sort.ascending};
                View().SetSortSpec(&spec, nullptr);
                UpdateLayout();
            }
            break;
        case HostHeaderCtrl::kItemChanging:
        case HostHeaderCtrl::kItemChanged:
            if ((n.mask & HostHeaderNotification::kWidth) != 0) {
                // The order matters: this call may correct n.width and compares it with the old
                // column width, so NoteItemWidth must store the result afterwards. With the two
                // swapped, old and new would match and the layout would be left out.
                const bool relayout = OnHeaderWidthChanging(n);
                header_.NoteItemWidth(n.item, n.width);
                CopyHeaderColumns();
                if (relayout) {
                    UpdateLayout();
                }
            }
            break;
        case HostHeaderCtrl::kEndDrag:
            (void)PostToWindow(kMsgHeaderColumnsChanged);
            break;
        default:
            break;
    }
    return BaseView::OnNotify(notification, result);
}

// Limits the width in the notification itself and tells whether the caller has to lay out again.
bool BrowserView::OnHeaderWidthChanging(HostHeaderNotification& n) {
    const auto property = static_cast<int32_t>(header_.GetItemData(n.item));
    if (property == kThumbnailColumn) {
        ZoomController* zoom = GetZoomController();
        // Where the view cannot zoom the thumbnail width passes through unchecked and causes no
        // layout.
        if (zoom == nullptr || !zoom->IsZoomable()) {
            return false;
        }
        // The width becomes a zoom; outside the range both are set to the limit, so the column and
        // the thumbnails keep matching.
        double z = static_cast<double>(n.width) / kThumbnailColumnUnit;
        if (z < ZoomController::kMinZoom) {
            n.width = kMinThumbnailColumnWidth;
            z = ZoomController::kMinZoom;
        } else if (z > ZoomController::kMaxZoom) {
            n.width = kMaxThumbnailColumnWidth;
            z = ZoomController::kMaxZoom;
        }
        zoom->SetZoom(z, this, true);
        // A layout is asked for only if the controller reports a zoom different from the one just
        // set.
        return z != zoom->GetZoom();
    }
    n.width = std::max(n.width, kMinColumnWidth);
    for (const FfColumn& column : header_.GetColumns()) {
        if (column.propertyId == property) {
            return column.width != n.width;
        }
    }
    // A column the header does not list counts as changed.
    return true;
}

void BrowserView::OnBeginCommentEdit(HostMessage& message) {
    // The request's copy goes with the message in every case.
    commentEdit_.reset();
    // The request points into the message and is gone after it, so the editor gets its own copy as
    // the target.
    const BbCommentData* request = message.payload.Get<BbCommentData>();
    if (request == nullptr) {
        return;
    }
    const XpSharedPtr<BbContents> contents = request->contents.Lock();
    // The contents are held weakly and may have gone since the request was posted; then no editor
    // opens.
    if (!contents) {
        return;
    }
    auto edit = std::make_unique<InplaceEdit>();
    edit->SetTarget(XpSharedPtr<XfObject>(XpMakeShared<XfData<BbCommentData>>(*request)));
    XpRect r = request->rect;
    // The comment's rectangle is measured below the header, and two pixels on each side leave room
    // around the text.
    r.Offset(0, headerHeight_);
    r.Inflate(2, 2);
    HostCreateParams params;
    params.parent = this;
    params.rect = {r.left, r.top, r.right, r.bottom};
    params.style = HostStyle::kChild | HostStyle::kVisible;
    params.controlId = kCommentEditId;
    if (!edit->Create(params)) {
        return;
    }
    edit->SetText(contents->GetComment().GetView());
    // From 0 to -1 selects the whole text, so typing replaces it.
    edit->SetSelection(0, -1);
    edit->SetFocus();
    // The member is set last, so a failed creation leaves it null and the commit and cancel
    // handlers find nothing to do.
    commentEdit_ = std::move(edit);
}

void BrowserView::OnCommitCommentEdit() {
    if (!commentEdit_) {
        return;
    }
    // The text goes to the contents the editor was opened for, whatever is selected by now.
    const XpSharedPtr<XfData<BbCommentData>> target(commentEdit_->GetTarget());
    const XpSharedPtr<BbContents> contents =
        target ? target->value.contents.Lock() : XpSharedPtr<BbContents>();
    FfApplication* app = FfGetApplication();
    if (contents && app != nullptr && app->GetCore() != nullptr) {
        const std::u16string text = commentEdit_->GetText();
        // An unchanged comment is not written again.
        if (contents->GetComment().GetView() != text) {
            (void)app->GetCore()->SetComment(contents, XpStringT(text));
        }
    }
    // Destroying the focused editor moves the focus, whose commit finds no editor.
    std::unique_ptr<InplaceEdit> edit = std::move(commentEdit_);
    edit.reset();
}

void BrowserView::OnCancelCommentEdit() {
    // The member is emptied before the editor goes, so the commit that its loss of focus sets off
    // finds nothing and the typed text is dropped.
    std::unique_ptr<InplaceEdit> edit = std::move(commentEdit_);
    edit.reset();
}
