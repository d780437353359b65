/*
 * Sets up a pane with two styles and keeps the navigator's row in step with the browser's calendar
 * date. OnNotify first lets the base class handle the notification, then reacts only to a date
 * change whose document is its own browser. SetTreeContents rebuilds whichever style is current.
 */
#include "browser/view/BbUIViewFolder.h"

#include <memory>

#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

BbUIViewFolder::BbUIViewFolder(const BbSortSpec& folderGroupSort) {
    SetViewKind(BbUIViewKind::kFolderPane);
    AddStyle(std::make_unique<BbUIStyleRegisteredFolder>(folderGroupSort), false);
    AddStyle(std::make_unique<BbUIStyleTimeNavigator>(), true);
}

BbUIViewFolder::~BbUIViewFolder() = default;

int32_t BbUIViewFolder::OnNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t result = BbUIView::OnNotify(notification);
    const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
    if (!notification || !browser || CurrentStyle() == nullptr ||
        notification->GetId() != kBbUICalendarDateChanged ||
        notification->GetDocument().get() != dynamic_cast<const XfDocument*>(browser.get())) {
        return result;
    }
    // Found by type, not through CurrentStyle, so its row is chosen even while the other style is
    // current.
    auto* navigator =
        dynamic_cast<BbUIStyleTimeNavigator*>(FindStyle(BbUIStyleType::kTimeNavigator));
    const auto date = XpDynamicPointerCast<XfData<int32_t>>(notification->GetData());
    if (navigator == nullptr || !navigator->IsReady() || !date) {
        return result;
    }
    Lock();
    // The date is packed with the year above bit 16 and the month in bits 8 to 15: 0x07E80300
    // gives 2024 and 3.
    const XpSharedPtr<BbUIObjectButton> button =
        navigator->SelectYearMonth(date->value >> 16, (date->value >> 8) & 0xFF);
    // Selection, focus and scrolling belong to the style in view, so they change only when that is
    // the navigator.
    if (button && GetStyleType() == BbUIStyleType::kTimeNavigator) {
        (void)SetAllSelected(false);
        button->SetSelected(true);
        (void)navigator->SetFocusObject(button, true);
        ScrollToObject(button.get());
        SetNeedsLayout(true);
        SetSelectionDirty(true);
    }
    Unlock();
    return result;
}

void BbUIViewFolder::SetTreeContents(const XpSharedPtr<BbContentsVector>& contents) {
    if (BbUIStyle* style = CurrentStyle()) {
        style->BuildTree(contents);
        style->PrepareArrange(true);
    }
    Post(kBbUIViewContentsChanged, XpSharedPtr<XfObject>());
}
