#include "browser/view/BbUIStyleFilmroll.h"

#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

BbUIStyleFilmroll::BbUIStyleFilmroll() : time_(this), scene_(this) {
    SetArranger(&time_);
}

BbUIStyleFilmroll::~BbUIStyleFilmroll() = default;

void BbUIStyleFilmroll::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    // The window hands an empty list when it has no movie: the film roll is then empty.
    const XpSharedPtr<BbContents> movie =
        contents && !contents->empty() ? contents->front() : XpSharedPtr<BbContents>();
    const auto layer0 = XpMakeShared<BbUIObjectComposite>();
    const auto layer1 = XpMakeShared<BbUIObjectComposite>();
    layer0->AddChild(layer1);
    widgets_ = XpMakeShared<BbUIObjectComposite>();
    layer0->AddChild(widgets_);
    if (movie) {
        if (const XpSharedPtr<BbContentsVideoThumbnailVector> scenes =
                movie->GetVideoThumbnails()) {
            layer1->ReserveChildren(static_cast<uint32_t>(scenes->size()));
            for (const XpSharedPtr<BbContentsVideoThumbnail>& scene : *scenes) {
                layer1->AddChild(XpMakeShared<BbUIObjectContentsMeta>(movie, scene));
            }
        }
    }
    widgets_->AddChild(XpMakeShared<BbUIObjectWidget>(kRulerId));
    const auto cursor = XpMakeShared<BbUIObjectWidget>(kCursorId);
    cursor->ModifyFlags(BbUIFlag::kMouseTarget, 0, 0);
    widgets_->AddChild(cursor);
    const auto layer2 = XpMakeShared<BbUIObjectComposite>();
    const auto layer3 = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    SetLayer(0, layer0);
    SetLayer(1, layer1);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, layer1);
    SetReady(true);
}

void BbUIStyleFilmroll::Reset() {
    XpSingleLock lock(&GetLock());
    widgets_ = XpSharedPtr<BbUIObjectComposite>();
    BbUIStyle::Reset();
}

bool BbUIStyleFilmroll::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    if (GetArranger() != nullptr && type == GetArranger()->GetArrangeType()) {
        return false;
    }
    if (type == BbUIArrangeType::kFilmrollByTime) {
        SetArranger(&time_);
    } else if (type == BbUIArrangeType::kFilmrollByScene) {
        SetArranger(&scene_);
    }
    GetArranger()->Prepare(false);
    SetRefilter(true);
    return true;
}

bool BbUIStyleFilmroll::Tick(int32_t frame) {
    XpSingleLock lock(&GetLock());
    return GetArranger() != nullptr && GetArranger()->Tick(frame);
}

bool BbUIStyleFilmroll::OnNotification(int32_t, XpSharedPtr<XfObject>, XpSharedPtr<XfObject>) {
    return false;
}

XpStringT BbUIStyleFilmroll::SaveViewState() {
    return XpStringT();
}

bool BbUIStyleFilmroll::RestoreViewState(const XpStringT&) {
    return false;
}

double BbUIStyleFilmroll::GetDisplayedTime() const {
    const double zoom = GetZoom();
    if (IsDraggingTimeCursor() && zoom > 0) {
        const double t = (dragX_.load() + GetViewRect().left - kAxisOrigin) / zoom;
        if (t > 0 && t < GetDuration()) {
            return t;
        }
    }
    return GetCurrentTime();
}

void BbUIStyleFilmroll::SetDragPoint(const XpPoint& point) {
    const XpRect& view = GetViewRect();
    dragX_.store(point.x - view.left);
    dragY_.store(point.y - view.top);
}

void BbUIStyleFilmroll::BeginTimeCursorDrag(const XpPoint& point) {
    dragging_.store(true);
    SetDragPoint(point);
}

void BbUIStyleFilmroll::DragTimeCursor(const XpPoint& point) {
    SetDragPoint(point);
    PostTimeAtPoint(point, !IsDraggingTimeCursor());
}

void BbUIStyleFilmroll::EndTimeCursorDrag(const XpPoint& point) {
    SetDragPoint(point);
    PostTimeAtPoint(point, true);
    dragging_.store(false);
}

void BbUIStyleFilmroll::PostTimeAtPoint(const XpPoint& point, bool final) {
    const double zoom = GetZoom();
    if (zoom <= 0) {
        return;
    }
    const double t = (point.x - kAxisOrigin) / zoom;
    if (!(t > 0 && t < GetDuration())) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIFilmrollSeek, XpSharedPtr<XfObject>(XpMakeShared<XfData<double>>(final ? -t : t)),
        false, true)));
}

XpSharedPtr<BbUIObjectComposite> BbUIStyleFilmroll::GetWidgetLayer() const {
    XpSingleLock lock(&GetLock());
    return widgets_;
}

void BbUIStyleFilmroll::SetScrollOrigin(const XpPoint& origin) {
    originX_.store(origin.x);
    originY_.store(origin.y);
}

XpPoint BbUIStyleFilmroll::GetScrollOrigin() const {
    return XpPoint(originX_.load(), originY_.load());
}
