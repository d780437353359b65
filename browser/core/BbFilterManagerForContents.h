// The filters of the browser: the shared base of the contents and film-roll filter managers
// (dirty flag and recursive lock), and the contents filter manager, which keeps the main view's
// criteria (search text, file type and group, search properties, meta-browse switch, mode and
// scene types) in a pending copy that the user interface edits and a committed copy in force.
// The application object makes one of each, registers the contents filter on the bus, loads
// their settings at start-up and saves them at shut-down. Safe from any thread: the criteria
// and the dirty flag are guarded by the manager's lock; OnNotify runs on a dispatcher thread.
#pragma once

#include <cstdint>

#include "framework/IXfNotificationObserver.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpStringT.h"

// The notification that tells a browser's views that its filter changed.
inline constexpr int32_t kBbFilterChanged = 30007;
// The notification of a changed visible-ranking setting, which makes the contents filter dirty.
inline constexpr int32_t kBbVisibleRankingChanged = 40002;

class BbFilterManager : public IXfNotificationObserver {
  public:
    // Dirty.
    BbFilterManager();
    ~BbFilterManager() override;
    BbFilterManager(const BbFilterManager&) = delete;
    BbFilterManager& operator=(const BbFilterManager&) = delete;

    // Does nothing here.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Read and write the manager's values in the program key's "Settings"; 0 here.
    virtual int32_t LoadSettings();
    virtual int32_t SaveSettings();

    bool IsDirty() const;
    void SetDirty(bool dirty);

  protected:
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
        int32_t fileType = static_cast<int32_t>(kXpFileTypeFamilyAnyContent);
        int32_t fileTypeGroup = 0;
        int32_t searchPropertyBits = 1;  // 1 file name, 2 make, 4 model, 8 comment
        bool metaBrowseEnabled = false;
        int32_t metaBrowseMode = 0x10000;
        int32_t sceneTypes = 0xF000B;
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

    int32_t GetSearchPropertyBits() const;
    bool IsMetaBrowseEnabled() const;
    int32_t GetMetaBrowseMode() const;
    void SetPendingMetaBrowseEnabled(bool enabled);

    // Makes the pending criteria the committed ones; the filter is dirty when any differed (the
    // search text without regard to case). Only when dirty and `notify`, posts 30007 to every
    // observer, addressed to the first browser, with the manager as sender.
    void Commit(bool notify);

  private:
    Criteria committed_;
    Criteria pending_;
};
