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
    XpSingleLock lock(&m_lock);
    (void)XfRegistryReadLong(key.get(), kFilmrollModeValue, &m_committedMode);
    m_pendingMode = m_committedMode;
    m_pendingSceneTypes = m_committedSceneTypes;
    return 0;
}

int32_t BbFilterManagerForFilmroll::SaveSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettingsKey));
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&m_lock);
    (void)key->SetDword(kFilmrollModeValue, static_cast<uint32_t>(m_committedMode));
    return 0;
}

int32_t BbFilterManagerForFilmroll::GetMode() const {
    XpSingleLock lock(&m_lock);
    return m_committedMode;
}

int32_t BbFilterManagerForFilmroll::GetSceneTypes() const {
    XpSingleLock lock(&m_lock);
    return m_committedSceneTypes;
}
