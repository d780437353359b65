/*
 * Filters the scenes of a film roll by a meta-browse mode and a set of scene types, each held as a
 * pending and a committed value. Commit takes over the pending pair, marks the filter dirty on a
 * difference and notifies the target browser; the next Apply rebuilds the scene expression and
 * updates the filtered-out flag of each scene. The root expression is a constant that merely
 * steers the base class to ApplyExpression.
 */
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"

#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIView.h"
#include "framework/XfNotification.h"
#include "framework/XfObject.h"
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
    // Both pending values are brought in line, or the next Commit would undo the loaded mode. The
    // scene types are not stored and keep their value in memory.
    pendingMode_ = committedMode_;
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

void BbFilterManagerForFilmroll::SetPendingMode(int32_t mode) {
    XpSingleLock lock(&lock_);
    pendingMode_ = mode;
}

SfSceneType BbFilterManagerForFilmroll::GetSceneTypes() const {
    XpSingleLock lock(&lock_);
    return committedSceneTypes_;
}

void BbFilterManagerForFilmroll::SetPendingSceneTypes(SfSceneType types) {
    XpSingleLock lock(&lock_);
    pendingSceneTypes_ = types;
}

// The browser is not kept alive by this reference; Commit finds nothing to lock once it is gone.
void BbFilterManagerForFilmroll::SetTargetContents(const XpSharedPtr<BbBrowser>& browser) {
    XpSingleLock lock(&lock_);
    targetBrowser_ = browser;
}

void BbFilterManagerForFilmroll::Commit(bool notify) {
    XpSingleLock lock(&lock_);
    if (committedMode_ != pendingMode_ || committedSceneTypes_ != pendingSceneTypes_) {
        SetDirty(true);
    }
    committedMode_ = pendingMode_;
    committedSceneTypes_ = pendingSceneTypes_;
    if (!IsDirty() || !notify) {
        return;
    }
    // Addressed to the target browser, which is kept alive while the notification is made.
    const XpSharedPtr<BbBrowser> target = targetBrowser_.Lock();
    // Without a living target nothing is posted, but the filter stays dirty, so the next Apply
    // still rebuilds.
    if (target) {
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(target), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
            kBbUIViewContentsChanged, XpSharedPtr<XfObject>(), false, true)));
    }
}

void BbFilterManagerForFilmroll::ClearFilter(BbUIObject* object) {
    lock_.AssertHeld();
    ForEachJudged(object,
                  [](BbUIObject& judged) { judged.ModifyFlags(0, BbUIFlag::kFilteredOut, 0); });
}

void BbFilterManagerForFilmroll::ApplyExpression(BbUIObject* object) {
    lock_.AssertHeld();
    XpSingleLock lock(&lock_);
    // Mode 0 gives no scene expression, and then nothing is filtered out.
    if (sceneExpression_ == nullptr) {
        ClearFilter(object);
        return;
    }
    ForEachJudged(object, [this](BbUIObject& judged) {
        auto* scene = dynamic_cast<BbUIObjectContentsMeta*>(&judged);
        if (scene == nullptr) {
            return;  // the film roll's other objects are not filtered
        }
        if (sceneExpression_->Evaluate(scene)) {
            scene->ModifyFlags(0, BbUIFlag::kFilteredOut, 0);
        } else {
            scene->ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
        }
    });
}

void BbFilterManagerForFilmroll::BuildExpression() {
    lock_.AssertHeld();
    XpSingleLock lock(&lock_);
    // The constant does not depend on the mode, so it is made once and kept. Without it Apply
    // would call ClearFilter and return false even in a mode that hides scenes.
    if (rootExpression_ == nullptr) {
        rootExpression_ = std::make_unique<BbUIFilterExpressionValue<bool, BbContents*>>(true);
    }
    // Mode 0x2000A, for example, passes film-roll frames that also meet the interval test for 10
    // seconds.
    sceneExpression_ = BuildSceneExpression(committedMode_, committedSceneTypes_);
}
