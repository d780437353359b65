/*
 * Ties the notification bus to the main window and holds the objects that the rest of the
 * framework reaches through one global pointer. The bus calls OnNotify, which passes a
 * notification to the window or leaves it alone, depending on its kind and on whether a view has
 * handled it. The string tables are the members guarded by a lock, and they are replaced as a
 * whole list. The global pointer does not own the application; the program sets and clears it.
 */
#include "framework/XfApplication.h"

#include <atomic>
#include <utility>

#include "framework/XfNotification.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpProcess.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"

namespace {

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// finished construction behind it.
std::atomic<XfApplication*> g_application{nullptr};

}  // namespace

XfApplication::XfApplication()
    : notificationManager_(std::make_unique<XfNotificationManager>()),
      pathConverter_(new XpFilePathConverter(u"<MYDOCUMENTS>", u"<%08X%08X>")) {
    stringTables_.push_back(XpMakeShared<XfStringsManager>());
    // Registering comes last, since OnNotify may be called from a dispatcher thread from then on.
    notificationManager_->AddObserver(this);
}

XfApplication::~XfApplication() {
    CloseRegistry();
    notificationManager_->RemoveObserver(this);
    pathConverter_.Reset();
    // The bus goes before the other members: no dispatcher may run while they are destroyed.
    notificationManager_.reset();
}

void XfApplication::CloseRegistry() {
    XpRegistry::Close(registry_);
    // Keeps GetRegistry from handing out the closed key when a later open fails.
    registry_ = nullptr;
}

int32_t XfApplication::OnNotify(XpSharedPtr<XfNotification> notification) {
    // A suppressed notification returns without being marked handled, as do kinds outside the
    // ranges below.
    if (notification->IsSuppressed()) {
        return 0;
    }
    const int32_t kind = notification->GetKind();
    // Without a window bound nobody takes the notification: it is dropped, as the bus delivered
    // it to every other observer already.
    if (kind == kXfKindInternal || kind == kXfKindConfirmAnalysis) {
        (void)SendToUI(notification);
    } else if (kind >= kXfKindInformation && kind <= 5) {
        if (!notification->IsHandled()) {
            (void)SendToUI(notification);
        }
    } else {
        return 0;
    }
    notification->SetHandled(true);
    return 0;
}

XpResult XfApplication::Initialize(const XpStringT&) {
    return kXpErrGeneral;
}

XpResult XfApplication::Terminate(const XpStringT&) {
    return kXpErrGeneral;
}

XpResult XfApplication::LoadStringTables(const std::vector<XpStringT>& paths) {
    // Loading fills a local list without the lock, so readers keep getting the old tables until
    // the swap. If the second of three paths fails, the first table is discarded and the third is
    // not tried. No paths at all give kXpOk and an empty list.
    std::vector<XpSharedPtr<XfStringsManager>> tables;
    XpResult result = kXpOk;
    for (const XpStringT& path : paths) {
        XpSharedPtr<XfStringsManager> table = XpMakeShared<XfStringsManager>();
        result = table->Load(path);
        if (result != kXpOk) {
            tables.clear();
            tables.push_back(XpMakeShared<XfStringsManager>());
            break;
        }
        tables.push_back(table);
    }
    XpSingleLock lock(&tablesLock_);
    stringTables_ = std::move(tables);
    return result;
}

std::vector<XpSharedPtr<XfStringsManager>> XfApplication::GetStringTables() const {
    XpSingleLock lock(&tablesLock_);
    return stringTables_;
}

XpSharedPtr<XfStringsManager> XfApplication::GetMainStrings() const {
    XpSingleLock lock(&tablesLock_);
    // The list is empty after LoadStringTables was given no paths; the caller then gets a null
    // pointer.
    return stringTables_.empty() ? XpSharedPtr<XfStringsManager>() : stringTables_.front();
}

XpResult XfApplication::OpenRegistry(const XpStringT& root, const XpStringT& subkey) {
    // Root and subkey are kept even when the open below fails.
    registryRoot_ = root;
    registryAppKey_ = subkey;
    CloseRegistry();
    registry_ = XpRegistry::Open(root + u"/" + subkey, kXpRegistryRootUser, kXpRegistryReadWrite);
    return registry_ != nullptr ? kXpOk : kXpErrGeneral;
}

XfApplication* XfGetApplication() {
    return g_application.load(std::memory_order_acquire);
}

void XfSetApplication(XfApplication* application) {
    g_application.store(application, std::memory_order_release);
}

XfNotificationManager* XfGetNotificationManager() {
    XfApplication* application = XfGetApplication();
    return application != nullptr ? application->GetNotificationManager() : nullptr;
}

bool XfIsNt5OrLater() {
    // Both start at 0, so a version query that fills in nothing leads to false.
    uint32_t platform = 0;
    uint32_t major = 0;
    (void)XpGetOSVersion(&platform, &major);
    return platform == kXpPlatformWin32Nt && major >= 5;
}
