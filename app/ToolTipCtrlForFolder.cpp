/*
 * Describes the registered folder button under the pointer by its location and dates. GetTipText
 * copies the path, both dates and the rectangle under the view's lock, and FolderText formats the
 * copies afterwards. A repeated request during a visible panel returns the stored text.
 */
#include "app/ToolTipCtrlForFolder.h"

#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIView.h"
#include "framework/XfStringsManager.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

namespace {

// Short date, and time with seconds, of XpDateTime's forms.
constexpr int kShortDate = 0;
constexpr int kTimeWithSeconds = 2;

// Both callers test IsValid first: an invalid date gets no line at all, while a zero date that
// passes the test gets the unknown text.
XpStringT DateText(const XpDateTime& date) {
    // A date that was never set reads as unknown.
    if (date.GetValue() == XpDateTime(0.0).GetValue()) {
        return XfGetString(u"Messages/Unknwon");
    }
    return date.FormatDateTime(kShortDate, kTimeWithSeconds, false);
}

}  // namespace

ToolTipCtrlForFolder::ToolTipCtrlForFolder() : ToolTipCtrlBase(kPanelInitialDelayMs) {}

ToolTipCtrlForFolder::~ToolTipCtrlForFolder() {
    // Destroy is called at this level because GetPanel stops returning panel_ once this destructor
    // has finished.
    Destroy();
}

XpStringT ToolTipCtrlForFolder::FolderText(const XpStringT& path, const XpDateTime& created,
                                           const XpDateTime& updated) {
    XpStringT text;
    // An empty path drops its line without affecting the date lines.
    if (!path.IsEmpty()) {
        // Paths here have no network-share form to shorten: the folder keeps its own form.
        const XpStringT folder = XpPathGetDirectory(path);
        text += XfGetString(u"InformationPanel/29");
        text += u"\t";
        text += GetDisplayPath(folder);
        text += u"\n";
    }
    if (created.IsValid()) {
        text += XfGetString(u"Information/DateCreated");
        text += u"\t";
        text += DateText(created);
        text += u"\n";
    }
    if (updated.IsValid()) {
        text += XfGetString(u"InformationPanel/28");
        text += u"\t";
        text += DateText(updated);
        text += u"\n";
    }
    return text;
}

bool ToolTipCtrlForFolder::GetTipText(HostPoint offset, HostToolTipNotification& request) {
    // Skips the hit test, so text_ and tipRect_ keep describing the same button while the panel is
    // up.
    if (panel_.IsVisible() && !text_.IsEmpty()) {
        return GiveText(request);
    }
    const XpSharedPtr<BbUIView> view = view_.Lock();
    if (!view) {
        return NoTip(request);
    }
    const HostPoint point = CursorPoint(offset);
    // Kept apart from the copied values because a button may have an empty path and invalid dates;
    // it still counts as a hit and the request succeeds with empty text.
    bool found = false;
    XpRect rect;
    XpStringT path;
    XpDateTime created;
    XpDateTime updated;
    {
        XpSingleLock lock(&view->GetLock());
        const auto* button = dynamic_cast<const BbUIObjectButtonRegisteredFolder*>(
            HitTestLayer(*view, point, kHitFlags, kLayer));
        if (button != nullptr) {
            found = true;
            rect = button->GetRect();
            path = button->GetPath();
            created = button->GetCreateDate();
            updated = button->GetUpdateDate();
        }
    }
    if (!found) {
        return NoTip(request);
    }
    SetTipRectFromClient(rect, offset);
    text_ = FolderText(path, created, updated);
    return GiveText(request);
}
