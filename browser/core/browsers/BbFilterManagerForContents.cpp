/*
 * Decides which objects of a view are shown by setting or clearing a filtered-out flag on them.
 * The setters change a pending copy of the criteria; Commit puts that copy in force and marks the
 * filter dirty when something differed. Nothing is rebuilt at that point: the next Apply sees the
 * dirty flag, builds the expressions and runs the pass. One expression judges a contents, a second
 * one its scenes, and the second counts only when the first passed. Methods that assert the lock
 * must be called with it held.
 */
#include "browser/core/browsers/BbFilterManagerForContents.h"

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbUIFilterPredicates.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "framework/XfObject.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Settings";
constexpr char16_t kSearchPropertyTypeValue[] = u"Configuration_searchPropertyType";
constexpr char16_t kEnableMetaBrowseModeValue[] = u"Configuration_enableMetaBrowseMode";
constexpr char16_t kMetaBrowseModeValue[] = u"Configuration_metaBrowseMode";

// The scene type that never passes a scene-type test.
constexpr SfSceneType kNeverShownSceneType = 0x20000;

// The lowest ranking shown, from the configuration; 0 without one.
int32_t VisibleRanking() {
    const FfApplication* application = FfGetApplication();
    const FfConfiguration* configuration =
        application != nullptr ? application->GetConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetVisibleContentsRanking() : 0;
}

// The scene sub-objects of a contents object; none for other objects.
BbUIObjectContentsWithMetas* WithMetas(BbUIObject& object) {
    return dynamic_cast<BbUIObjectContentsWithMetas*>(&object);
}

void SetFilteredOut(BbUIObject& object, bool filteredOut) {
    if (filteredOut) {
        object.ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
    } else {
        object.ModifyFlags(0, BbUIFlag::kFilteredOut, 0);
    }
}

void SetScenesFilteredOut(BbUIObject& object, bool filteredOut) {
    if (BbUIObjectContentsWithMetas* movie = WithMetas(object)) {
        for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
            SetFilteredOut(*movie->GetMetaPtr(i), filteredOut);
        }
    }
}

template <typename R>
using ContentsValue = BbUIFilterExpressionValue<R, BbContents*>;
template <typename R>
using SceneValue = BbUIFilterExpressionValue<R, BbUIObjectContentsMeta*>;

}  // namespace

// ---- BbFilterManager ----

BbFilterManager::BbFilterManager() = default;

BbFilterManager::~BbFilterManager() = default;

int32_t BbFilterManager::OnNotify(XpSharedPtr<XfNotification>) {
    return 0;
}

// Rebuilding waits until a pass needs it, so several changes of the criteria cost one build. The
// flag is tested and cleared under the same lock as the build, so a SetDirty from another thread
// cannot be lost: it waits for the pass to end and counts for the next one.
bool BbFilterManager::Apply(BbUIObject* object) {
    XpSingleLock lock(&lock_);
    if (dirty_) {
        BuildExpression();
        dirty_ = false;
    }
    if (rootExpression_ != nullptr) {
        ApplyExpression(object);
        return true;
    }
    ClearFilter(object);
    return false;
}

// Judges by the expressions as last built and does not rebuild them when dirty. Until a root
// expression has been built, each contents is shown.
bool BbFilterManager::Shows(BbContents* contents) {
    XpSingleLock lock(&lock_);
    return rootExpression_ == nullptr || ShowsContents(contents);
}

bool BbFilterManager::ShowsContents(BbContents*) {
    return true;
}

int32_t BbFilterManager::LoadSettings() {
    return 0;
}

int32_t BbFilterManager::SaveSettings() {
    return 0;
}

void BbFilterManager::BuildExpression() {}

bool BbFilterManager::IsSceneBrowsing() const {
    return false;
}

bool BbFilterManager::IsDirty() const {
    XpSingleLock lock(&lock_);
    return dirty_;
}

void BbFilterManager::SetDirty(bool dirty) {
    XpSingleLock lock(&lock_);
    dirty_ = dirty;
}

std::unique_ptr<BbUISceneFilter> BbFilterManager::BuildSceneExpression(int32_t mode,
                                                                       SfSceneType sceneTypes) {
    if (mode == 0) {
        return nullptr;
    }
    // The mode packs a selector and a number: 0x2000A gives selector 0x20000 and n = 10, an
    // interval of 10 seconds, and 0x40008 gives selector 0x40000 and n = 8, eight divisions.
    const int32_t selector = mode & 0xFF0000;
    const int32_t n = mode & 0xFFFF;
    // An unknown selector leaves the mask at 0, so the bitwise test below yields 0 for each scene
    // and none is shown.
    SfSceneType mask = 0;
    if (selector == kBbMetaBrowseBySceneType) {
        mask = sceneTypes;
    } else if (selector == kBbMetaBrowseByInterval || selector == kBbMetaBrowseByDivision) {
        mask = kSfSceneTypeFilmrollFrame;
    }
    // A scene passes when its type shares a bit with the mask. The default scene types 0xF000B
    // become 0xD000B once bit 0x20000 is taken out. That bit is a scene type and has nothing to do
    // with the interval selector of the same value.
    std::unique_ptr<BbUISceneFilter> scene = BbUIFilterMakeTest(
        std::bit_and<SfSceneType>(), BbUIFilterSceneGetter(&BbUIObjectContentsMeta::GetSceneType),
        SceneValue<SfSceneType>(mask & ~kNeverShownSceneType));
    const auto time = BbUIFilterSceneGetter(&BbUIObjectContentsMeta::GetRepresentativeTime);
    // With n = 0 there is no interval or division to test, so the type test alone decides.
    if (selector == kBbMetaBrowseByInterval && n != 0) {
        scene = BbUIFilterAndMeta(std::move(scene), BbUIFilterMakeTest(IntervalRange(n), time));
    } else if (selector == kBbMetaBrowseByDivision && n != 0) {
        scene = BbUIFilterAndMeta(
            std::move(scene),
            BbUIFilterMakeTest(DivisionRange(DivisionRange::StepForCount(n)),
                               BbUIFilterSceneGetter(&BbUIObjectContents::GetContents), time));
    }
    return scene;
}

// The composite itself is not judged and keeps its flags. The walk goes one level deep: a
// composite nested in another reaches the judge as one object, without its children.
void BbFilterManager::ForEachJudged(BbUIObject* object,
                                    const std::function<void(BbUIObject&)>& judge) {
    if (object == nullptr) {
        return;
    }
    if (auto* composite = dynamic_cast<BbUIObjectComposite*>(object)) {
        for (const XpSharedPtr<BbUIObject>& child : composite->GetChildVector()) {
            if (child) {
                judge(*child);
            }
        }
        return;
    }
    judge(*object);
}

// ---- BbFilterManagerForContents ----

BbFilterManagerForContents::BbFilterManagerForContents() = default;

BbFilterManagerForContents::~BbFilterManagerForContents() = default;

// The visible ranking lives in the configuration and not in the criteria, so Commit cannot notice
// a change of it. The new value is read when the next Apply rebuilds the expressions.
int32_t BbFilterManagerForContents::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification && notification->GetId() == kBbVisibleRankingChanged) {
        SetDirty(true);
    }
    return 0;
}

// Search text, file type, group and scene types are not stored and keep their values in memory.
// The dirty flag is not touched: a new manager starts out dirty, so values loaded before the first
// Apply take part in its build.
int32_t BbFilterManagerForContents::LoadSettings() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettingsKey));
    if (key == nullptr) {
        return 0;
    }
    XpSingleLock lock(&lock_);
    (void)XfRegistryReadLong(key.get(), kSearchPropertyTypeValue, &committed_.searchPropertyBits);
    (void)XfRegistryReadBool(key.get(), kEnableMetaBrowseModeValue, &committed_.metaBrowseEnabled);
    (void)XfRegistryReadLong(key.get(), kMetaBrowseModeValue, &committed_.metaBrowseMode);
    // Without this copy the next Commit would put the old pending values over the ones just read.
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

XpStringT BbFilterManagerForContents::GetSearchText() const {
    XpSingleLock lock(&lock_);
    return committed_.searchText;
}

// The setters touch the pending copy and the getters read the committed one, so an edit does not
// show in its getter until Commit. Several edits can thus come into force together.
void BbFilterManagerForContents::SetPendingSearchText(const XpStringT& text) {
    XpSingleLock lock(&lock_);
    pending_.searchText = text;
}

void BbFilterManagerForContents::ClearPendingSearchText() {
    SetPendingSearchText(XpStringT());
}

int32_t BbFilterManagerForContents::GetSearchPropertyBits() const {
    XpSingleLock lock(&lock_);
    return committed_.searchPropertyBits;
}

void BbFilterManagerForContents::SetPendingSearchPropertyBits(int32_t bits) {
    XpSingleLock lock(&lock_);
    pending_.searchPropertyBits = bits;
}

XpFileType BbFilterManagerForContents::GetFileType() const {
    XpSingleLock lock(&lock_);
    return committed_.fileType;
}

void BbFilterManagerForContents::SetPendingFileType(XpFileType type) {
    XpSingleLock lock(&lock_);
    pending_.fileType = type;
}

void BbFilterManagerForContents::ResetPendingFileType() {
    SetPendingFileType(kXpFileTypeFamilyAnyContent);
}

uint32_t BbFilterManagerForContents::GetFileTypeGroup() const {
    XpSingleLock lock(&lock_);
    return committed_.fileTypeGroup;
}

void BbFilterManagerForContents::SetPendingFileTypeGroup(uint32_t group) {
    XpSingleLock lock(&lock_);
    pending_.fileTypeGroup = group;
}

void BbFilterManagerForContents::ResetPendingFileTypeGroup() {
    SetPendingFileTypeGroup(0);
}

bool BbFilterManagerForContents::IsMetaBrowseEnabled() const {
    XpSingleLock lock(&lock_);
    return committed_.metaBrowseEnabled;
}

bool BbFilterManagerForContents::IsSceneBrowsing() const {
    return IsMetaBrowseEnabled();
}

void BbFilterManagerForContents::SetPendingMetaBrowseEnabled(bool enabled) {
    XpSingleLock lock(&lock_);
    pending_.metaBrowseEnabled = enabled;
}

int32_t BbFilterManagerForContents::GetMetaBrowseMode() const {
    XpSingleLock lock(&lock_);
    return committed_.metaBrowseMode;
}

void BbFilterManagerForContents::SetPendingMetaBrowseMode(int32_t mode) {
    XpSingleLock lock(&lock_);
    pending_.metaBrowseMode = mode;
}

SfSceneType BbFilterManagerForContents::GetSceneTypes() const {
    XpSingleLock lock(&lock_);
    return committed_.sceneTypes;
}

void BbFilterManagerForContents::SetPendingSceneTypes(SfSceneType types) {
    XpSingleLock lock(&lock_);
    pending_.sceneTypes = types;
}

// The comparison must come before the copy, since p and c refer to the members themselves. A text
// that changes only in case, from beach to BEACH, does not make the filter dirty, yet the new
// spelling is committed.
void BbFilterManagerForContents::Commit(bool notify) {
    XpSingleLock lock(&lock_);
    const Criteria& p = pending_;
    const Criteria& c = committed_;
    const bool changed = c.searchText.CompareNoCase(p.searchText.GetCStr()) != 0 ||
                         c.fileType != p.fileType || c.fileTypeGroup != p.fileTypeGroup ||
                         c.searchPropertyBits != p.searchPropertyBits ||
                         c.metaBrowseEnabled != p.metaBrowseEnabled ||
                         c.metaBrowseMode != p.metaBrowseMode || c.sceneTypes != p.sceneTypes;
    if (changed) {
        SetDirty(true);
    }
    committed_ = pending_;
    // Tests the flag rather than the result of this comparison: a change made by an earlier
    // Commit(false) is still announced by a Commit(true) that changes nothing, unless a pass has
    // cleared the flag in between.
    if (IsDirty() && notify) {
        PostChanged();
    }
}

void BbFilterManagerForContents::SetPhotosOnly(bool on, bool commit) {
    SetPendingFileType(on ? kXpFileTypeFamilyStill : kXpFileTypeFamilyAnyContent);
    SetPendingFileTypeGroup(0);
    if (commit) {
        Commit(true);
    }
}

void BbFilterManagerForContents::SetMoviesOnly(bool on, bool commit) {
    SetPendingFileType(on ? kXpFileTypeFamilyMovie : kXpFileTypeFamilyAnyContent);
    SetPendingFileTypeGroup(0);
    if (commit) {
        Commit(true);
    }
}

// Looks at the committed type, so two toggles without a Commit between them do not cancel out:
// starting from both families, each sets the pending type to photos.
void BbFilterManagerForContents::TogglePhotosOnly(bool commit) {
    SetPhotosOnly(GetFileType() != kXpFileTypeFamilyStill, commit);
}

void BbFilterManagerForContents::ToggleMoviesOnly(bool commit) {
    SetMoviesOnly(GetFileType() != kXpFileTypeFamilyMovie, commit);
}

// Marks the filter dirty before posting, so a pass started by the notification rebuilds. The lock
// is taken because PostChanged asserts it.
void BbFilterManagerForContents::Invalidate(bool notify) {
    SetDirty(true);
    if (notify) {
        XpSingleLock lock(&lock_);
        PostChanged();
    }
}

void BbFilterManagerForContents::PostChanged() {
    lock_.AssertHeld();
    // Addressed to the first browser (to nobody in particular when there is none).
    XpSharedPtr<XfDocument> document;
    if (FfApplication* application = FfGetApplication()) {
        if (BbBrowserManager* browsers = application->GetBrowserManager()) {
            document = browsers->GetFirstDocument();
        }
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        document, XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), kBbUIViewContentsChanged,
        XpSharedPtr<XfObject>(), false, true)));
}

// Scenes are hidden although nothing else is filtered: Apply comes here without a root expression,
// and BuildExpression leaves the root null only when no scenes are browsed. Objects that are not
// contents lose the flag too, whereas ApplyExpression skips them.
void BbFilterManagerForContents::ClearFilter(BbUIObject* object) {
    lock_.AssertHeld();
    ForEachJudged(object, [](BbUIObject& judged) {
        SetFilteredOut(judged, false);
        SetScenesFilteredOut(judged, true);
    });
}

void BbFilterManagerForContents::ApplyExpression(BbUIObject* object) {
    lock_.AssertHeld();
    XpSingleLock lock(&lock_);
    if (rootExpression_ == nullptr) {
        ClearFilter(object);
        return;
    }
    ForEachJudged(object, [this](BbUIObject& judged) {
        const auto* shown = dynamic_cast<const BbUIObjectContents*>(&judged);
        if (shown == nullptr) {
            return;  // not a content: the filter leaves it as it is
        }
        const XpSharedPtr<BbContents> contents = shown->GetContents();
        if (!rootExpression_->Evaluate(contents.get())) {
            SetFilteredOut(judged, true);
            // The scenes need the flag as well, or those shown by an earlier pass would keep their
            // state although their movie is now hidden.
            SetScenesFilteredOut(judged, true);
            return;
        }
        SetFilteredOut(judged, false);
        if (BbUIObjectContentsWithMetas* movie = WithMetas(judged)) {
            for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
                BbUIObjectContentsMeta* scene = movie->GetMetaPtr(i);
                const bool show = sceneExpression_ != nullptr && sceneExpression_->Evaluate(scene);
                SetFilteredOut(*scene, !show);
            }
        }
    });
}

bool BbFilterManagerForContents::ShowsContents(BbContents* contents) {
    lock_.AssertHeld();
    return rootExpression_ == nullptr || rootExpression_->Evaluate(contents);
}

// Collects the tests in a local root that stays null until the first is added, so the chain relies
// on BbUIFilterAnd giving back the right side when the left is null. With visible ranking 0, the
// text sea, property bits 5 and movies only, the result is ranking >= 0 AND (file name OR model
// contains sea) AND file type movie.
void BbFilterManagerForContents::BuildExpression() {
    lock_.AssertHeld();
    XpSingleLock lock(&lock_);
    const Criteria& c = committed_;
    rootExpression_.reset();
    std::unique_ptr<BbUIContentsFilter> root;

    const int32_t visibleRanking = VisibleRanking();
    // A setting of -1 still makes a test, while -2 or less leaves it out and no contents is hidden
    // for its ranking. With 0, the value used without a configuration, contents ranked -1 are
    // filtered out.
    if (visibleRanking >= -1) {
        root = BbUIFilterMakeTest(std::greater_equal<BbRanking>(),
                                  BbUIFilterExpressionContents(&BbContents::GetRanking),
                                  ContentsValue<BbRanking>(visibleRanking));
    }

    // Each property bit adds one alternative. When none of the four bits is set, texts stays null
    // and the search text has no effect, rather than hiding everything.
    if (!c.searchText.IsEmpty()) {
        const ContainString contains(c.searchText);
        std::unique_ptr<BbUIContentsFilter> texts;
        if ((c.searchPropertyBits & 1) != 0) {
            texts =
                BbUIFilterOr(std::move(texts),
                             BbUIFilterMakeTest(
                                 contains, BbUIFilterExpressionContents(&BbContents::GetFileName)));
        }
        if ((c.searchPropertyBits & 2) != 0) {
            texts = BbUIFilterOr(
                std::move(texts),
                BbUIFilterMakeTest(contains, BbUIFilterExpressionContents(&BbContents::GetMake)));
        }
        if ((c.searchPropertyBits & 4) != 0) {
            texts = BbUIFilterOr(
                std::move(texts),
                BbUIFilterMakeTest(contains, BbUIFilterExpressionContents(&BbContents::GetModel)));
        }
        if ((c.searchPropertyBits & 8) != 0) {
            texts =
                BbUIFilterOr(std::move(texts),
                             BbUIFilterMakeTest(
                                 contains, BbUIFilterExpressionContents(&BbContents::GetComment)));
        }
        if (texts != nullptr) {
            root = BbUIFilterAnd(std::move(root), std::move(texts));
        }
    }

    const BbUIFilterExpressionContents fileType(&BbContents::GetFileType);
    if (c.fileType != kXpFileTypeFamilyAnyContent) {
        root = BbUIFilterAnd(
            std::move(root),
            BbUIFilterMakeTest(MatchFileType(), fileType, ContentsValue<XpFileType>(c.fileType)));
    }
    if (c.fileTypeGroup != 0) {
        root = BbUIFilterAnd(std::move(root),
                             BbUIFilterMakeTest(MatchFileTypeGroup(), fileType,
                                                ContentsValue<uint32_t>(c.fileTypeGroup)));
    }

    sceneExpression_.reset();
    if (c.metaBrowseEnabled) {
        sceneExpression_ = BuildSceneExpression(c.metaBrowseMode, c.sceneTypes);
    }
    // A null root would send Apply to ClearFilter, which hides the scenes, so browsing scenes
    // without another test needs a root that passes everything. This must come before the constant
    // false is filled in below, because a null scene expression is what tells that no scenes are
    // browsed.
    if (sceneExpression_ != nullptr && root == nullptr) {
        root = std::make_unique<ContentsValue<bool>>(true);
    }
    if (sceneExpression_ == nullptr) {
        sceneExpression_ = std::make_unique<SceneValue<bool>>(false);
    }
    rootExpression_ = std::move(root);
}
