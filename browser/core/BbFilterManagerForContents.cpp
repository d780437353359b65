/*
 * Keeps the main view's filter as two sets of criteria under one lock. Edits go to the pending
 * set, while the getters and the registry write use the committed set. Commit compares the two,
 * raises the dirty flag on a difference, makes the pending set the committed one and may post a
 * notification. Loading fills the committed set and then resets the pending one to it.
 */
#include "browser/core/BbFilterManagerForContents.h"

#include "framework/XfNotification.h"
#include "framework/XfObject.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Settings";
constexpr char16_t kSearchPropertyTypeValue[] = u"Configuration_searchPropertyType";
constexpr char16_t kEnableMetaBrowseModeValue[] = u"Configuration_enableMetaBrowseMode";
constexpr char16_t kMetaBrowseModeValue[] = u"Configuration_metaBrowseMode";

}  // namespace

BbFilterManager::BbFilterManager() = default;

BbFilterManager::~BbFilterManager() = default;

// The film-roll manager inherits this one, as it overrides only loading and saving.
int32_t BbFilterManager::OnNotify(XpSharedPtr<XfNotification>) {
    return 0;
}

int32_t BbFilterManager::LoadSettings() {
    return 0;
}

int32_t BbFilterManager::SaveSettings() {
    return 0;
}

bool BbFilterManager::IsDirty() const {
    XpSingleLock lock(&lock_);
    return dirty_;
}

void BbFilterManager::SetDirty(bool dirty) {
    XpSingleLock lock(&lock_);
    dirty_ = dirty;
}

BbFilterManagerForContents::BbFilterManagerForContents() = default;

BbFilterManagerForContents::~BbFilterManagerForContents() = default;

int32_t BbFilterManagerForContents::OnNotify(XpSharedPtr<XfNotification> notification) {
    // The dirty flag alone is raised, with the criteria untouched, so the next Commit that may
    // notify posts even when nothing in the criteria differs.
    if (notification && notification->GetId() == kBbVisibleRankingChanged) {
        SetDirty(true);
    }
    return 0;
}

int32_t BbFilterManagerForContents::LoadSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettingsKey));
    // Without the key both sets stay as they were, and pending edits survive; the copy below is
    // not reached.
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&lock_);
    (void)XfRegistryReadLong(key.get(), kSearchPropertyTypeValue, &committed_.searchPropertyBits);
    (void)XfRegistryReadBool(key.get(), kEnableMetaBrowseModeValue, &committed_.metaBrowseEnabled);
    (void)XfRegistryReadLong(key.get(), kMetaBrowseModeValue, &committed_.metaBrowseMode);
    // The whole set is copied, so uncommitted edits are dropped, including those to values that
    // are not stored, such as the search text.
    pending_ = committed_;
    return 0;
}

int32_t BbFilterManagerForContents::SaveSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettingsKey));
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&lock_);
    (void)key->SetDword(kSearchPropertyTypeValue,
                        static_cast<uint32_t>(committed_.searchPropertyBits));
    (void)key->SetDword(kEnableMetaBrowseModeValue, committed_.metaBrowseEnabled ? 1u : 0u);
    (void)key->SetDword(kMetaBrowseModeValue, static_cast<uint32_t>(committed_.metaBrowseMode));
    return 0;
}

int32_t BbFilterManagerForContents::GetSearchPropertyBits() const {
    XpSingleLock lock(&lock_);
    return committed_.searchPropertyBits;
}

bool BbFilterManagerForContents::IsMetaBrowseEnabled() const {
    XpSingleLock lock(&lock_);
    return committed_.metaBrowseEnabled;
}

int32_t BbFilterManagerForContents::GetMetaBrowseMode() const {
    XpSingleLock lock(&lock_);
    return committed_.metaBrowseMode;
}

void BbFilterManagerForContents::SetPendingMetaBrowseEnabled(bool enabled) {
    XpSingleLock lock(&lock_);
    pending_.metaBrowseEnabled = enabled;
}

void BbFilterManagerForContents::Commit(bool notify) {
    XpSingleLock lock(&lock_);
    const Criteria& p = pending_;
    const Criteria& c = committed_;
    // Must be worked out before the copy below, since both names are references and would then
    // compare equal. Changing "Sea" to "sea" alone counts as no change, yet the new spelling is
    // still copied.
    const bool changed = c.searchText.CompareNoCase(p.searchText.GetCStr()) != 0 ||
                         c.fileType != p.fileType || c.fileTypeGroup != p.fileTypeGroup ||
                         c.searchPropertyBits != p.searchPropertyBits ||
                         c.metaBrowseEnabled != p.metaBrowseEnabled ||
                         c.metaBrowseMode != p.metaBrowseMode || c.sceneTypes != p.sceneTypes;
    if (changed) {
        // Takes the lock again while this thread already holds it, as IsDirty does below, so the
        // lock has to stay recursive.
        SetDirty(true);
    }
    committed_ = pending_;
    // Tests the flag rather than the comparison, so a change committed earlier with notify false
    // is still announced by a later Commit with notify true.
    if (IsDirty() && notify) {
        // Addressed to the first browser once browsers are documents of the bus; until then
        // (and whenever there is no browser) to nobody in particular.
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
            kBbFilterChanged, XpSharedPtr<XfObject>(), false, true)));
    }
}
