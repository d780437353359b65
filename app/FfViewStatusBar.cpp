// States of the status bar's controller:
//   pending  - a change was reported (a 30017 of the main browser, or the single content
//              rotated, dated, ranked or saved); the bar was told, and starts its timer.
//   built    - the bar asked for a text: the counts and texts were rebuilt from the main
//              browser once, and pending cleared; later asks copy the texts.
// No main browser leaves the texts empty after the reset.
#include "app/FfViewStatusBar.h"

#include "app/FfViewProperty.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbProperty.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSingleLock.h"

namespace {

// The formats, kept for the process from their first use.
const XpStringT& CountFormat() {
    static const XpStringT text = XfGetString(u"Strings/ContentsCount");
    return text;
}
const XpStringT& SizeFormat() {
    static const XpStringT text = XfGetString(u"StringFormat/SizeTimesSize");
    return text;
}
const XpStringT& NumPerNumFormat() {
    static const XpStringT text = XfGetString(u"StringFormat/NumPerNum");
    return text;
}

// "<label>: " of an information panel key.
XpStringT Label(const char16_t* key) {
    return XfGetString(key) + u": ";
}

}  // namespace

FfViewStatusBar::FfViewStatusBar() {
    RegisterContentsObserver();
}

FfViewStatusBar::~FfViewStatusBar() {
    UnregisterContentsObserver();
}

void FfViewStatusBar::RegisterContentsObserver() {
    BbCore* core = BbGetCore();
    if (core != nullptr && !registered_.exchange(true)) {
        core->AddContentsObserver(this);
    }
}

void FfViewStatusBar::UnregisterContentsObserver() {
    BbCore* core = BbGetCore();
    if (core != nullptr && registered_.exchange(false)) {
        core->RemoveContentsObserver(this);
    }
}

XpStringT FfViewStatusBar::GetPaneText(unsigned pane) {
    if (pane >= kPaneCount) {
        return XpStringT();
    }
    XpSingleLock lock(&lock_);
    if (pending_) {
        Reset();
        if (const XpSharedPtr<BbBrowser> browser = FfMainBrowser()) {
            Compute(*browser);
        }
        pending_ = false;
        ++rebuilds_;
    }
    return texts_[pane];
}

void FfViewStatusBar::Reset() {
    XpSingleLock lock(&lock_);
    shownCount_ = 0;
    shownSize_ = 0;
    selectedCount_ = 0;
    selectedSize_ = 0;
    single_ = XpWeakPtr<BbContents>();
    for (XpStringT& text : texts_) {
        text = XpStringT();
    }
}

void FfViewStatusBar::Compute(const BbBrowser& browser) {
    XpSingleLock lock(&lock_);
    // One walk of the shown contents, which hold the selection: counts and sizes of both, and
    // the first selected content (the single one when it stays the only one).
    XpSharedPtr<BbContents> first;
    bool awaiting = false;
    if (const XpSharedPtr<BbUIView> view = browser.GetView()) {
        awaiting = view->IsAwaitingRows();
        view->VisitShownContents([&](const XpSharedPtr<BbContents>& content, bool selected) {
            const uint64_t size = content ? static_cast<uint64_t>(content->GetFileSize()) : 0;
            ++shownCount_;
            shownSize_ += size;
            if (selected) {
                if (selectedCount_ == 0) {
                    first = content;
                }
                ++selectedCount_;
                selectedSize_ += size;
            }
        });
    }
    if (awaiting && selectedCount_ != 1) {
        // The grid shows the first rows of its list while the rest is read: the counts of the
        // whole come once it is there (the view reports the selection again then).
        return;
    }
    if (selectedCount_ == 0) {
        texts_[0].Format(CountFormat().GetCStr(), shownCount_);
        texts_[1] = FormatFileSize(shownSize_);
    } else if (selectedCount_ == 1 && first) {
        const XpSharedPtr<BbContents>& content = first;
        single_ = content;
        XpStringT text = Label(u"InformationPanel/0") + content->GetFileName() + u"  " +
                         Label(u"InformationPanel/1") +
                         BbContentsPropertyHelper::GetPropertyText(content, kBbPropertyFileType) +
                         u"  ";
        const XpDateTime shot = content->GetOriginalDateTime();
        if (shot.IsValid()) {
            text += Label(u"InformationPanel/2") + shot.FormatDateTime(0, 2, false) + u"  ";
        }
        XpPointTemplate<int32_t> size(0, 0);
        if (!content->GetImageSize(&size)) {
            size = XpPointTemplate<int32_t>(0, 0);
        }
        XpStringT dimensions;
        dimensions.Format(SizeFormat().GetCStr(), size.x, size.y);
        texts_[0] = text + Label(u"InformationPanel/33") + dimensions;
        texts_[1] = FormatFileSize(static_cast<uint64_t>(content->GetFileSize()));
    } else {
        texts_[0].Format(NumPerNumFormat().GetCStr(), selectedCount_, shownCount_);
        texts_[1] = FormatFileSize(selectedSize_);
    }
}

XpStringT FfViewStatusBar::FormatFileSize(uint64_t bytes) {
    return FfViewProperty::FormatFileSize(bytes);
}

int32_t FfViewStatusBar::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification || notification->GetId() != kBbUIViewSelectionSetChanged) {
        return 0;
    }
    const XpSharedPtr<BbBrowser> browser = FfMainBrowser();
    bool mine = false;
    {
        XpSingleLock lock(&lock_);
        if (browser && notification->GetDocument().get() == browser.get()) {
            pending_ = true;
            mine = true;
        }
    }
    if (mine) {
        (void)SendToUI(notification);
    }
    return 0;
}

void FfViewStatusBar::OnContentsNotification(const BbContentsNotification* notification) {
    if (!FfIsShownContentsChange(notification)) {
        return;
    }
    {
        XpSingleLock lock(&lock_);
        const XpSharedPtr<BbContents> single = single_.Lock();
        if (!single || notification->GetContents().get() != single.get()) {
            return;
        }
        pending_ = true;
    }
    (void)SendToUI(XpMakeShared<XfNotificationInternal>(
        GetDocument(), XpMakeShared<XfPointer>(this), kBbUIViewSelectionSetChanged,
        XpSharedPtr<XfObject>(), false, true));
}

int FfViewStatusBar::GetRebuildCountForTesting() const {
    XpSingleLock lock(&lock_);
    return rebuilds_;
}
