#include "framework/XfApplication.h"

#include <atomic>
#include <utility>

#include "framework/XfNotification.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpProcess.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"

namespace {

std::atomic<XfApplication*> g_application{nullptr};

}  // namespace

XfApplication::XfApplication()
    : m_notificationManager(std::make_unique<XfNotificationManager>()),
      m_pathConverter(new XpFilePathConverter(u"<MYDOCUMENTS>", u"<%08X%08X>")) {
    m_stringTables.push_back(XpMakeShared<XfStringsManager>());
    m_notificationManager->AddObserver(this);
}

XfApplication::~XfApplication() {
    CloseRegistry();
    m_notificationManager->RemoveObserver(this);
    m_pathConverter.Reset();
    // The bus goes before the other members: no dispatcher may run while they are destroyed.
    m_notificationManager.reset();
}

void XfApplication::CloseRegistry() {
    XpRegistry::Close(m_registry);
    m_registry = nullptr;
}

int32_t XfApplication::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification->IsSuppressed()) {
        return 0;
    }
    const int32_t kind = notification->GetKind();
    if (kind == kXfKindInternal || kind == kXfKindConfirmAnalysis) {
        SendToUI(notification);
    } else if (kind >= kXfKindInformation && kind <= 5) {
        if (!notification->IsHandled()) {
            SendToUI(notification);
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
    XpSingleLock lock(&m_tablesLock);
    m_stringTables = std::move(tables);
    return result;
}

std::vector<XpSharedPtr<XfStringsManager>> XfApplication::GetStringTables() const {
    XpSingleLock lock(&m_tablesLock);
    return m_stringTables;
}

XpSharedPtr<XfStringsManager> XfApplication::GetMainStrings() const {
    XpSingleLock lock(&m_tablesLock);
    return m_stringTables.empty() ? XpSharedPtr<XfStringsManager>() : m_stringTables.front();
}

XpResult XfApplication::OpenRegistry(const XpStringT& root, const XpStringT& subkey) {
    m_registryRoot = root;
    m_registryAppKey = subkey;
    CloseRegistry();
    m_registry = XpRegistry::Open(root + u"/" + subkey, kXpRegistryRootUser, kXpRegistryReadWrite);
    return m_registry != nullptr ? kXpOk : kXpErrGeneral;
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
    uint32_t platform = 0;
    uint32_t major = 0;
    (void)XpGetOSVersion(&platform, &major);
    return platform == kXpPlatformWin32Nt && major >= 5;
}
