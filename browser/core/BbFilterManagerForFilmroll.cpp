/*
 * Keeps the film roll's mode and scene types as a committed and a pending pair, under the lock
 * inherited from the base. Loading and saving exchange only the committed mode with the registry,
 * and the getters answer from the committed pair.
 */
#include "browser/core/BbFilterManagerForFilmroll.h"

#include "framework/XfRegistryKeys.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Settings";
constexpr char16_t kFilmrollModeValue[] = u"Configuration_filmrollMetaBrowseMode";

}  // namespace

BbFilterManagerForFilmroll::BbFilterManagerForFilmroll() = default;

BbFilterManagerForFilmroll::~BbFilterManagerForFilmroll() = default;

int32_t BbFilterManagerForFilmroll::LoadSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettingsKey));
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&lock_);
    (void)XfRegistryReadLong(key.get(), kFilmrollModeValue, &committedMode_);
    pendingMode_ = committedMode_;
    // Not read from the registry: this returns the pending scene types to the committed ones in
    // memory. When the key is missing, neither pending value is reset.
    pendingSceneTypes_ = committedSceneTypes_;
    return 0;
}

int32_t BbFilterManagerForFilmroll::SaveSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettingsKey));
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&lock_);
    (void)key->SetDword(kFilmrollModeValue, static_cast<uint32_t>(committedMode_));
    return 0;
}

int32_t BbFilterManagerForFilmroll::GetMode() const {
    XpSingleLock lock(&lock_);
    return committedMode_;
}

int32_t BbFilterManagerForFilmroll::GetSceneTypes() const {
    XpSingleLock lock(&lock_);
    return committedSceneTypes_;
}
