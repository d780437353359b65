/*
 * Shows the full text of a label in the standard tip, laid over the label itself. GetTipText takes
 * the text area from the application's hit-test stocker and stores its rectangle, text and font;
 * OnShowTip then places the window from that rectangle.
 */
#include "app/ToolTipCtrlForInplace.h"

#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"

ToolTipCtrlForInplace::ToolTipCtrlForInplace() : ToolTipCtrlBase(kInplaceInitialDelayMs) {}

ToolTipCtrlForInplace::~ToolTipCtrlForInplace() {
    Destroy();
}

bool ToolTipCtrlForInplace::GetTipText(HostPoint offset, HostToolTipNotification& request) {
    const XpSharedPtr<BbUIView> view = view_.Lock();
    FfApplication* app = FfGetApplication();
    BbHitTestStocker* stocker = app != nullptr ? app->GetHitTestStocker() : nullptr;
    if (!view || stocker == nullptr) {
        return NoTip(request);
    }
    const HostPoint point = CursorPoint(offset);
    const XpSharedPtr<BbHitTestData> hit =
        stocker->HitTest(view->GetStyleType(), BbHitTestKind::kText, XpPoint(point.x, point.y));
    // Null both for a miss and for other data. The pointer refers into hit, which must outlive its
    // use.
    const auto* area = dynamic_cast<const BbTextData*>(hit.get());
    if (area == nullptr) {
        return NoTip(request);
    }
    SetTipRectFromClient(area->rect, offset);
    text_ = area->fullText;
    if (!(GetFont() == area->font)) {
        SetFont(area->font);
    }
    return GiveText(request);
}

bool ToolTipCtrlForInplace::OnShowTip(const HostToolInfo&) {
    if (tipRect_.IsEmpty()) {
        return true;
    }
    shown_ = true;
    // Grows the text rectangle to the window rectangle around it. Only its corner is used; the tip
    // keeps its current width and height.
    const HostRect window = AdjustRect(tipRect_, true);
    const HostRect now = GetWindowRect();
    Move({window.left, window.top, window.left + now.Width(), window.top + now.Height()});
    return true;
}
