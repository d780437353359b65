#include "framework/SfAppMutexChecker.h"

bool SfTryCreateMutex(const XpStringT& name, SfNamedHandle* handle) {
    handle->reset();
    auto file = std::make_unique<XpLockFile>();
    bool first = false;
    const XpResult opened = file->Open(name, &first);
    if (opened == kXpErrAccessDenied) {
        return false;
    }
    if (opened != kXpOk) {
        return true;
    }
    if (!first) {
        if (file->LockOwner(XpLockFileWait::kTryOnly) != kXpOk) {
            return false;
        }
        file->UnlockOwner();
    }
    *handle = std::move(file);
    return true;
}

bool SfIsDriveAccessFree() {
    XpLockFile file;
    bool first = false;
    if (file.Open(kSfDriveAccessMutex, &first) != kXpOk) {
        return false;
    }
    return first;
}

SfContentAnalyzingEventWrapper::SfContentAnalyzingEventWrapper() {
    auto file = std::make_unique<XpLockFile>();
    if (file->Open(kSfContentAnalyzingEvent) == kXpOk) {
        m_event = std::move(file);
    }
}

SfContentAnalyzingEventWrapper::~SfContentAnalyzingEventWrapper() = default;

SfAppMutexChecker::SfAppMutexChecker(bool global)
    : m_instanceMutex(std::make_unique<XpSingleInstanceMutex>(global)) {}

SfAppMutexChecker::~SfAppMutexChecker() {
    Close();
}

bool SfAppMutexChecker::IsFirstInstance() const {
    return m_instanceMutex != nullptr && m_instanceMutex->IsFirstInstance();
}

bool SfAppMutexChecker::LockGlobalInstance() {
    return SfTryCreateMutex(kSfGlobalViewerMutex, &m_globalInstance);
}

bool SfAppMutexChecker::LockSessionInstance() {
    return SfTryCreateMutex(kSfSessionViewerMutex, &m_sessionInstance);
}

XpLockFile* SfAppMutexChecker::CreateDriveAccessMutex() {
    if (m_driveAccess == nullptr) {
        auto file = std::make_unique<XpLockFile>();
        if (file->Open(kSfDriveAccessMutex) != kXpOk) {
            return nullptr;
        }
        m_driveAccess = std::move(file);
    }
    return m_driveAccess.get();
}

SfContentAnalyzingEventWrapper* SfAppMutexChecker::CreateAnalyzingEvent() {
    m_analyzingEvent = std::make_unique<SfContentAnalyzingEventWrapper>();
    return m_analyzingEvent.get();
}

void SfAppMutexChecker::Close() {
    m_sessionInstance.reset();
    m_globalInstance.reset();
    m_driveAccess.reset();
    m_instanceMutex.reset();
    m_analyzingEvent.reset();
}
