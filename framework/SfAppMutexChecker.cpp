/*
 * Answers whether another program of the suite is running or using a drive, by opening lock files
 * and, for the family mutexes, briefly trying to own them. The checker keeps the opened handles,
 * since a name exists only while some handle to it is open, and Close gives them up.
 */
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
    // A failed open counts as not free, whereas SfTryCreateMutex answers true for failures other
    // than a denied access.
    if (file.Open(kSfDriveAccessMutex, &first) != kXpOk) {
        return false;
    }
    return first;
}

SfContentAnalyzingEventWrapper::SfContentAnalyzingEventWrapper() {
    auto file = std::make_unique<XpLockFile>();
    if (file->Open(kSfContentAnalyzingEvent) == kXpOk) {
        event_ = std::move(file);
    }
}

SfContentAnalyzingEventWrapper::~SfContentAnalyzingEventWrapper() = default;

SfAppMutexChecker::SfAppMutexChecker(bool global)
    : instanceMutex_(std::make_unique<XpSingleInstanceMutex>(global)) {}

SfAppMutexChecker::~SfAppMutexChecker() {
    Close();
}

bool SfAppMutexChecker::IsFirstInstance() const {
    return instanceMutex_ != nullptr && instanceMutex_->IsFirstInstance();
}

bool SfAppMutexChecker::LockGlobalInstance() {
    return SfTryCreateMutex(kSfGlobalViewerMutex, &globalInstance_);
}

bool SfAppMutexChecker::LockSessionInstance() {
    return SfTryCreateMutex(kSfSessionViewerMutex, &sessionInstance_);
}

XpLockFile* SfAppMutexChecker::CreateDriveAccessMutex() {
    // Later calls return the same handle; a failure stores nothing, so the next call tries again.
    if (driveAccess_ == nullptr) {
        auto file = std::make_unique<XpLockFile>();
        if (file->Open(kSfDriveAccessMutex) != kXpOk) {
            return nullptr;
        }
        driveAccess_ = std::move(file);
    }
    return driveAccess_.get();
}

SfContentAnalyzingEventWrapper* SfAppMutexChecker::CreateAnalyzingEvent() {
    // The new event is opened before the old one is released; a pointer from an earlier call
    // becomes invalid.
    analyzingEvent_ = std::make_unique<SfContentAnalyzingEventWrapper>();
    return analyzingEvent_.get();
}

// Nothing recreates the instance mutex, so IsFirstInstance is false from here on.
void SfAppMutexChecker::Close() {
    sessionInstance_.reset();
    globalInstance_.reset();
    driveAccess_.reset();
    instanceMutex_.reset();
    analyzingEvent_.reset();
}
