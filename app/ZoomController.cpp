/*
 * Holds one zoom factor under a lock and passes each change through SetZoom, which clamps it,
 * tells the observers and, if asked, the browser. Changes come from callers with `apply` set as
 * they need, or from the bus through OnNotify, which never sends them back to the browser. Load
 * and Save bracket the bus registration, with `registered_` recording whether there is one to
 * undo. The browser is held weakly, so its users lock it first and do without it when it is gone.
 */
#include "app/ZoomController.h"

#include <algorithm>
#include <memory>

#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"

namespace {

const char16_t kSection[] = u"WindowPlacement";
const char16_t kValue[] = u"BrowserView_ZoomRatio";

double Clamp(double zoom) {
    return std::clamp(zoom, ZoomController::kMinZoom, ZoomController::kMaxZoom);
}

}  // namespace

ZoomController::ZoomController() = default;

ZoomController::~ZoomController() {
    if (registered_) {
        if (XfNotificationManager* bus = XfGetNotificationManager()) {
            bus->RemoveObserver(this);
        }
    }
}

void ZoomController::Load() {
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->AddObserver(this);
        registered_ = true;
    }
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    if (key && key->HasValue(XpStringT(kValue))) {
        // Thousandths read as signed: 1500 gives 1.5, and a value with the top bit set turns
        // negative and clamps to 0.5.
        const auto stored = static_cast<int32_t>(key->GetDword(XpStringT(kValue), 1000));
        SetZoom(Clamp(stored * 0.001), nullptr, true);
    }
    // Needed when no setting was stored, since SetZoom has then told nobody.
    NotifyAll();
}

void ZoomController::Save() {
    // The browser's own zoom wins over the kept one, which serves only when the browser is gone.
    double z = GetZoom();
    if (const XpSharedPtr<BbBrowser> browser = browser_.Lock()) {
        z = browser->GetZoom();
    }
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)}) {
        // Truncated, as the program's floating-point conversion does: 1.5 is 1500.
        (void)key->SetDword(XpStringT(kValue),
                            static_cast<uint32_t>(static_cast<int32_t>(z * 1000)));
    }
    if (registered_) {
        if (XfNotificationManager* bus = XfGetNotificationManager()) {
            bus->RemoveObserver(this);
        }
        // Keeps the destructor from removing the observer a second time.
        registered_ = false;
    }
}

void ZoomController::SetBrowser(const XpSharedPtr<BbBrowser>& browser) {
    XpSingleLock lock(&lock_);
    browser_ = XpWeakPtr<BbBrowser>(browser);
    // A null browser drops the reference but leaves the last zoom in place.
    if (browser) {
        zoom_ = browser->GetZoom();
    }
}

// The list keeps the bare pointer, so an observer must be removed before it is destroyed. Adding
// does not tell it the current zoom.
void ZoomController::AddObserver(IZoomObserver* observer) {
    XpSingleLock lock(&lock_);
    observers_.push_back(observer);
    observer->controller_ = this;
}

void ZoomController::RemoveObserver(IZoomObserver* observer) {
    XpSingleLock lock(&lock_);
    // Erases every equal entry, so one call undoes repeated adds.
    std::erase(observers_, observer);
    observer->controller_ = nullptr;
}

double ZoomController::GetZoom() const {
    XpSingleLock lock(&lock_);
    return zoom_;
}

bool ZoomController::IsZoomable() const {
    const XpSharedPtr<BbBrowser> browser = browser_.Lock();
    if (!browser) {
        return false;
    }
    const int32_t type = browser->GetArrangeType();
    return type == 1 || type == 2 || type == 5;
}

void ZoomController::SetZoom(double zoom, IZoomObserver* except, bool apply) {
    // Stops an observer that calls back from OnZoomChanged from starting another round.
    if (notifying_.load()) {
        return;
    }
    std::vector<IZoomObserver*> copy;
    double z = 0;
    {
        XpSingleLock lock(&lock_);
        copy = observers_;
        zoom_ = Clamp(zoom);
        // Observers and browser all get this one clamped value, even if `zoom_` changes meanwhile:
        // 5.0 arrives as 4.0.
        z = zoom_;
    }
    notifying_.store(true);
    for (IZoomObserver* observer : copy) {
        if (observer != except) {
            observer->OnZoomChanged(z);
        }
    }
    notifying_.store(false);
    if (apply) {
        if (const XpSharedPtr<BbBrowser> browser = browser_.Lock()) {
            browser->SetZoom(z);
        }
    }
}

void ZoomController::NotifyAll() {
    XpSingleLock lock(&lock_);
    for (IZoomObserver* observer : observers_) {
        observer->OnZoomChanged(zoom_);
    }
}

int32_t ZoomController::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification->GetId() != kBbUIViewZoomChanged) {
        return 0;
    }
    const XpSharedPtr<BbBrowser> browser = browser_.Lock();
    // Other documents may send the same notification; only this browser's counts.
    if (!browser || notification->GetDocument().get() != static_cast<XfDocument*>(browser.get())) {
        return 0;
    }
    const XpSharedPtr<XfData<double>> data(notification->GetData());
    if (!data) {
        return 0;
    }
    bool differs = false;
    {
        XpSingleLock lock(&lock_);
        differs = data->value != zoom_;
    }
    // An echo of a zoom already held ends here, without another round to the observers.
    if (differs) {
        SetZoom(data->value, nullptr, false);
    }
    return 0;
}
