#include "app/BrowserView.h"

#include <algorithm>

#include "app/MainFrameMetrics.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIObjectComposite.h"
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
#include "host/ui/HostCursor.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpSingleLock.h"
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
    return {
        XpRect(r.left, r.top, r.right, r.top + 1), XpRect(r.left, r.bottom - 1, r.right, r.bottom),
        XpRect(r.left, r.top, r.left + 1, r.bottom), XpRect(r.right - 1, r.top, r.right, r.bottom)};
}

}  // namespace

BrowserView::BrowserView(XpSharedPtr<BbUIView> view) : BaseView(std::move(view)) {
    extraArrangeInfo_ = &detail_;
    for (int k = 0; k < kOutlineBrushCount; ++k) {
        for (int j = 0; j < 8; ++j) {
            brushes_[static_cast<size_t>(k)][static_cast<size_t>(j)] = OutlineBrushRow(k, j);
        }
    }
}

BrowserView::~BrowserView() {
    if (GetZoomController() != nullptr) {
        GetZoomController()->RemoveObserver(this);
    }
    Destroy();
}

uint8_t BrowserView::OutlineBrushRow(int brush, int row) {
    const unsigned n = static_cast<unsigned>(row + brush) % 8u;
    return static_cast<uint8_t>(((0xF0u << n) | (0xF0u >> (8u - n))) & 0xFFu);
}

HostSize BrowserView::BackBufferSize(HostSize largest, HostSize minTrack) {
    return {std::max(largest.cx, minTrack.cx) - kFolderPaneWidth,
            std::max(largest.cy, minTrack.cy)};
}

int BrowserView::ThumbnailColumnWidth(double zoom) {
    return static_cast<int>(zoom * kThumbnailColumnUnit + 0.5);
}

bool BrowserView::CreateBackBuffer() {
    const HostSize size =
        BackBufferSize(MainFrameMetrics::LargestMonitor(), MainFrameMetrics::MinTrackSize());
    return View().CreateScreen(size.cx, size.cy) == kXpOk;
}

void BrowserView::OnZoomChanged(double zoom) {
    // Told on a dispatcher thread: the columns and the window change on the UI thread.
    (void)HostMessageQueue::Instance().PostCall(Handle(), [this, zoom] {
        for (BbUIDetailColumn& column : detail_.columns) {
            if (column.first == kThumbnailColumn) {
                column.second = ThumbnailColumnWidth(zoom);
            }
        }
        (void)PostToWindow(kMsgHeaderColumnsChanged);
    });
}

FfSortPair BrowserView::GetViewSort() const {
    const FfConfiguration* config = Configuration();
    return config != nullptr ? config->GetViewSort() : FfSortPair{};
}

void BrowserView::ApplySort(const FfSortPair& sort, const FfSortPair* group) {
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
    View().SetSortSpec(&sortSpec, group != nullptr ? &groupSpec : nullptr);
    UpdateLayout();
}

bool BrowserView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    switch (notification->GetId()) {
        case kBbUICommentPressed: {
            const XpSharedPtr<XfData<BbCommentData>> data(notification->GetData());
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
    return BaseView::OnControllerNotify(std::move(notification));
}

void BrowserView::UpdateLayout() {
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    // The detail list's header (shown for arrange type 2) comes with its own part; until then
    // it takes no room.
    detail_.bottomMargin = headerHeight_;
    BaseView::UpdateLayout();
    layingOut_ = false;
}

void BrowserView::ScrollBy(int dx, int dy) {
    BaseView::ScrollBy(dx, dy);
}

bool BrowserView::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    return BaseView::RouteCommand(id, kind, ui);
}

int BrowserView::OnCreate() {
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    (void)CreateBackBuffer();
    if (SetTimer(kOutlineTimer, kOutlinePeriodMs)) {
        outlineTimer_ = kOutlineTimer;
    }
    return 0;
}

void BrowserView::OnDestroy() {
    BaseView::OnDestroy();
    if (outlineTimer_ != 0) {
        (void)KillTimer(outlineTimer_);
        outlineTimer_ = 0;
    }
}

XpRect BrowserView::OutlineRect() const {
    XpRect band = View().GetRubberBand().GetRect();
    band.Normalize();
    const HostPoint s = GetScrollPosition();
    band.Offset(-s.x, -s.y);
    return band;
}

void BrowserView::OnPaint(HostCanvas& canvas) {
    const int h = headerHeight_;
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
        canvas.SetTextColor(text);
        canvas.SetBackColor(back);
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
}

HostMouse BrowserView::WithoutHeader(const HostMouse& mouse) const {
    HostMouse m = mouse;
    m.point.y -= headerHeight_;
    return m;
}

void BrowserView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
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
    BaseView::OnMouseDoubleClick(button, WithoutHeader(mouse));
}

void BrowserView::OnMouseMove(const HostMouse& mouse) {
    BaseView::OnMouseMove(WithoutHeader(mouse));
}

bool BrowserView::OnMouseWheel(const HostMouse& mouse, int delta) {
    if ((mouse.flags & HostModifiers::kControl) != 0) {
        const XpSharedPtr<BbBrowser> browser(View().GetBrowser());
        const int32_t type = browser ? browser->GetArrangeType() : 0;
        if ((type == 1 || type == 2 || type == 5) && delta != 0) {
            const double z = View().GetZoom();
            browser->SetZoom(delta < 0 ? std::max(z - kWheelZoomStep, ZoomController::kMinZoom)
                                       : std::min(z + kWheelZoomStep, ZoomController::kMaxZoom));
        }
        return true;
    }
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
    if (View().GetStyleType() == kCalendarStyle &&
        (code == HostScrollCode::PageUp || code == HostScrollCode::PageDown)) {
        (void)PostCalendarPage(code == HostScrollCode::PageDown);
        return;
    }
    // The group names tip while the thumb is dragged comes with its own part.
    BaseView::OnVScroll(code, trackPos, bar);
}

bool BrowserView::OnSetCursor(const HostHitArea& area) {
    FfApplication* app = FfGetApplication();
    const IHostDisplay* display = IHostDisplay::Installed();
    if (area.window == this && app != nullptr && app->GetHitTestStocker() != nullptr &&
        display != nullptr) {
        HostPoint p = ScreenToClient(display->CursorPosition());
        p.y -= headerHeight_;
        int32_t kind = 0;
        const XpSharedPtr<BbHitTestData> hit = app->GetHitTestStocker()->HitTestAny(
            View().GetStyleType(), BbHitTestKind::kRanking | BbHitTestKind::kComment,
            XpPoint(p.x, p.y), &kind);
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
    contextShift_ = (mouse.flags & HostModifiers::kShift) != 0;
    contextCtrl_ = (mouse.flags & HostModifiers::kControl) != 0;
    uint32_t menu = 0;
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
        const HostPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + headerHeight_};
        TrackContextMenu(calendar ? kMenuCalendarContents : kMenuContents, ClientToScreen(centre));
    } else {
        TrackContextMenu(calendar ? kMenuCalendar : kMenuContentsBackground,
                         ClientToScreen(HostPoint{-1, -1}));
    }
}

XpSharedPtr<BbUIObject> BrowserView::KeyboardMenuObject() const {
    XpSingleLock lock(&View().GetLock());
    XpSharedPtr<BbUIObject> found;
    if (BbUIStyle* style = View().GetStyle()) {
        found = style->GetFocusObject();
        if (!found) {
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
    HostMenu& popup = *menu.SubMenuAt(0);
    FfApplication* ff = FfGetApplication();
    const FfConfiguration* config = Configuration();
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
        case kMsgHeaderColumnsChanged:
            // The header's columns (its own part) are the detail information's already.
            UpdateLayout();
            return 0;
        case kMsgScrollRequest: {
            // A target below the current position keeps clear of the header.
            int32_t y = static_cast<int32_t>(m.lParam);
            if (headerHeight_ > 0 && y > GetVertScrollPos()) {
                y += headerHeight_;
            }
            SetScrollPosition({static_cast<int32_t>(m.wParam), y});
            return 0;
        }
        case kMsgBeginCommentEdit:
        case kMsgCommitCommentEdit:
        case kMsgCancelCommentEdit:
            // The in-place comment editor comes with its own part; the request's copy goes with
            // the message.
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
};

const HostCommandMapBase* BrowserView::Commands() const {
    return &kCommands;
}

void BrowserView::OnSelectGroup() {
    if (const XpSharedPtr<BbUIObjectGroup> group = contextGroup_.Lock()) {
        View().SelectRange(group, static_cast<uint32_t>(BbUISelectMode::kSelect) |
                                      (contextShift_ || contextCtrl_ ? 0u : kClearSelectionFirst));
    }
}

void BrowserView::OnUpdateSelectGroup(HostCommandUi& ui) {
    ui.Enable(static_cast<bool>(contextGroup_.Lock()));
}

void BrowserView::OnInvertGroupSelection() {
    if (const XpSharedPtr<BbUIObjectGroup> group = contextGroup_.Lock()) {
        View().SelectRange(group, static_cast<uint32_t>(BbUISelectMode::kInvert));
    }
}

void BrowserView::OnUpdateInvertGroupSelection(HostCommandUi& ui) {
    ui.Enable(static_cast<bool>(contextGroup_.Lock()));
}
