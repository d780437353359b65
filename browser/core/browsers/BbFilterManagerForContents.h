// The filters of the browser: the shared base of the contents and film-roll filter managers
// (dirty flag, recursive lock, the root expression and the filter pass over a UI object), and the
// contents filter manager, which keeps the main view's criteria (search text, file type and
// group, search properties, meta-browse switch, mode and scene types) in a pending copy that the
// user interface edits and a committed copy in force, builds the filter expressions from the
// committed copy and marks the UI objects of a view as shown or filtered out (flag 0x10). The
// application object makes one of each, registers the contents filter on the bus, loads their
// settings at start-up and saves them at shut-down. The view engine's types are named here by
// declaration only.
//
// Safe from any thread: the criteria, the dirty flag and the expressions are guarded by the
// manager's recursive lock, which a filter pass holds throughout (lock order: the filter manager
// before a content); OnNotify runs on a dispatcher thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbUIFilterExpression.h"
#include "browser/view/IBbUIFilter.h"
#include "framework/IXfNotificationObserver.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpStringT.h"

class BbUIObject;

// The notification of a changed visible-ranking setting, which makes the contents filter dirty.
inline constexpr int32_t kBbVisibleRankingChanged = 40002;

// The meta-browse mode: bits 16 to 23 select how scenes are chosen, bits 0 to 15 give the
// interval in seconds or the number of divisions.
inline constexpr int32_t kBbMetaBrowseBySceneType = 0x10000;
inline constexpr int32_t kBbMetaBrowseByInterval = 0x20000;
inline constexpr int32_t kBbMetaBrowseByDivision = 0x40000;

class BbFilterManager : public IXfNotificationObserver, public IBbUIFilter {
  public:
    // Dirty, without expressions.
    BbFilterManager();
    ~BbFilterManager() override;
    BbFilterManager(const BbFilterManager&) = delete;
    BbFilterManager& operator=(const BbFilterManager&) = delete;

    // Does nothing here.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // The filter pass of a view style over its root object, under the lock throughout: when
    // dirty, BuildExpression and then not dirty. With a root expression ApplyExpression(object)
    // and true; without one ClearFilter(object) and false. A null object is not touched.
    bool Apply(BbUIObject* object) override;
    // Under the lock: without a root expression shown, else ShowsContents.
    bool Shows(BbContents* contents) override;
    // Read and write the manager's values in the program key's "Settings"; 0 here.
    virtual int32_t LoadSettings();
    virtual int32_t SaveSettings();
    // Shows every object the filter would judge (called under the lock).
    virtual void ClearFilter(BbUIObject* object) = 0;
    // Shows or filters out every object by the expressions (called under the lock).
    virtual void ApplyExpression(BbUIObject* object) = 0;
    // The root expression's judgement of a contents alone (called under the lock, with one);
    // shown here.
    virtual bool ShowsContents(BbContents* contents);
    // Rebuilds the expressions from the committed criteria (called under the lock); nothing here.
    virtual void BuildExpression();
    // False here: only the contents filter browses scenes.
    bool IsSceneBrowsing() const override;

    // The manager's lock, which Apply holds around the pass: ClearFilter, ApplyExpression and
    // BuildExpression run under it.
    XpCriticalSection& GetLock() const { return lock_; }
    bool IsDirty() const override;
    void SetDirty(bool dirty);

  protected:
    // The scene expression of a meta-browse mode and the scene types it shows in mode 0x10000:
    // the scene-type test (bit 0x20000 never passes), for an interval or division mode with
    // n != 0 joined to the interval or division test. Null for mode 0.
    static std::unique_ptr<BbUISceneFilter> BuildSceneExpression(int32_t mode,
                                                                 SfSceneType sceneTypes);
    // Calls `judge` with each direct child of a composite object, else with the object itself;
    // nothing for a null object.
    static void ForEachJudged(BbUIObject* object, const std::function<void(BbUIObject&)>& judge);

    // Owned; null until built.
    std::unique_ptr<BbUIContentsFilter> rootExpression_;
    mutable XpCriticalSection lock_;

  private:
    bool dirty_ = true;
};

class BbFilterManagerForContents : public BbFilterManager {
  public:
    // The criteria of the main view, pending and committed alike.
    struct Criteria {
        XpStringT searchText;
        // The families shown: kXpFileTypeFamilyStill photos, kXpFileTypeFamilyMovie movies, both.
        XpFileType fileType = kXpFileTypeFamilyAnyContent;
        uint32_t fileTypeGroup = 0;      // 0: no group test
        int32_t searchPropertyBits = 1;  // 1 file name, 2 make, 4 model, 8 comment
        bool metaBrowseEnabled = false;
        int32_t metaBrowseMode = kBbMetaBrowseBySceneType;
        SfSceneType sceneTypes = 0xF000B;
    };

    BbFilterManagerForContents();
    ~BbFilterManagerForContents() override;

    // Notification 40002 makes the filter dirty; others are ignored.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Reads "Configuration_searchPropertyType", "Configuration_enableMetaBrowseMode" and
    // "Configuration_metaBrowseMode" into the committed criteria (missing values keep theirs)
    // and copies the committed criteria into the pending ones. 0, also without the key.
    int32_t LoadSettings() override;
    // Writes the committed search properties, meta-browse switch (0 or 1) and mode. 0.
    int32_t SaveSettings() override;

    // ---- the committed criteria; the pending ones that the user interface edits ----
    XpStringT GetSearchText() const;
    void SetPendingSearchText(const XpStringT& text);
    void ClearPendingSearchText();
    int32_t GetSearchPropertyBits() const;
    void SetPendingSearchPropertyBits(int32_t bits);
    XpFileType GetFileType() const;
    void SetPendingFileType(XpFileType type);
    // Pending type: both families.
    void ResetPendingFileType();
    uint32_t GetFileTypeGroup() const;
    void SetPendingFileTypeGroup(uint32_t group);
    // Pending group: 0.
    void ResetPendingFileTypeGroup();
    bool IsMetaBrowseEnabled() const;
    // IsMetaBrowseEnabled.
    bool IsSceneBrowsing() const override;
    void SetPendingMetaBrowseEnabled(bool enabled);
    int32_t GetMetaBrowseMode() const;
    void SetPendingMetaBrowseMode(int32_t mode);
    SfSceneType GetSceneTypes() const;
    void SetPendingSceneTypes(SfSceneType types);

    // Makes the pending criteria the committed ones; the filter is dirty when any differed (the
    // search text without regard to case). Only when dirty and `notify`, posts 30007 to every
    // observer, addressed to the first browser, with the manager as sender.
    void Commit(bool notify);

    // Pending type photos only (movies only) when `on`, else both families; pending group 0;
    // then Commit(true) when `commit`.
    void SetPhotosOnly(bool on, bool commit);
    void SetMoviesOnly(bool on, bool commit);
    // Pending type both families when the committed type is photos only (movies only) already,
    // else that type; pending group 0; then Commit(true) when `commit`.
    void TogglePhotosOnly(bool commit);
    void ToggleMoviesOnly(bool commit);
    // Dirty; with `notify` posts the change notification as Commit does. After contents changed.
    void Invalidate(bool notify);

    // Every judged object is shown, every scene of it hidden.
    void ClearFilter(BbUIObject* object) override;
    // The root expression's judgement of the contents.
    bool ShowsContents(BbContents* contents) override;
    // Every judged object is shown when the root expression passes its content, its scenes then
    // each by the scene expression; otherwise it and all its scenes are filtered out.
    void ApplyExpression(BbUIObject* object) override;
    // The root: ranking >= the configured visible ranking (when -1 or more), AND the text tests
    // of the search properties joined by OR, AND the file type, AND the group; the scene
    // expression of the meta-browse mode, else constant false; with scenes but no other test
    // the root is constant true.
    void BuildExpression() override;

  private:
    // Posts 30007 (the lock is held).
    void PostChanged();

    Criteria committed_;
    Criteria pending_;
    // Owned; null until built.
    std::unique_ptr<BbUISceneFilter> sceneExpression_;
};
