// The browser's user settings: calendar and sort preferences, thumbnail captions, grid
// alignment, which bars are shown, the disk-cache folder, the scene type that video thumbnails
// leave out, the detail list's columns and the folders collapsed in the folder tree; it also
// owns the list of external programs. Kept in the registry below the program key ("Settings",
// "ViewHeader", "CollapsedFolders"); the machine hive may carry defaults for all users. Loaded
// once at start-up and saved once at shut-down by the application object.
//
// No lock guards the fields: loading, saving and the setters run on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class SfExtProgramList;
class XpRegistry;

// A sort or group key and its order, which travel together.
struct FfSortPair {
    int32_t key = 0;
    bool ascending = true;

    bool operator==(const FfSortPair&) const = default;
};

// One column of the detail list: the property it shows and its width in pixels.
struct FfColumn {
    int32_t propertyId = 0;
    int32_t width = 0;

    bool operator==(const FfColumn&) const = default;
};

// The message posted (broadcast) after the settings were changed.
inline constexpr int32_t kFfConfigurationChanged = 40001;

class FfConfiguration {
  public:
    // The defaults; builds the external-program list, which reads the program descriptions.
    FfConfiguration();
    // The external-program list first (it writes the user's descriptions back), then the
    // columns, the collapsed folders and the disk-cache path.
    virtual ~FfConfiguration();
    FfConfiguration(const FfConfiguration&) = delete;
    FfConfiguration& operator=(const FfConfiguration&) = delete;

    // The machine defaults first (never following "CurrentVersion"), then the user's values
    // over them; the stored disk-cache path only when it names an existing folder; the columns
    // and the collapsed folders. A key that cannot be opened is skipped. 0.
    int32_t Load();
    // Writes every setting but the excluded scene type (machine hive only), the columns with
    // "ColumnExist", and the collapsed folders anew. A key that cannot be opened is skipped. 0.
    int32_t Save();
    // Reads the eighteen DWORD and bool settings from the open key; missing values keep theirs.
    void LoadValues(const XpRegistry* key);
    // Posts kFfConfigurationChanged to every observer, not waitable, with this as the sender.
    void PostChanged();

    const XpStringT& GetDiskCachePath() const { return diskCachePath_; }
    void SetDiskCachePath(const XpStringT& path) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        diskCachePath_ = path;
    }
    int32_t GetFirstWeekday() const { return firstWeekday_; }
    void SetFirstWeekday(int32_t value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        firstWeekday_ = value;
    }
    bool IsAscendingOrderYear() const { return ascendingOrderYear_; }
    void SetAscendingOrderYear(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        ascendingOrderYear_ = value;
    }
    bool IsAscendingOrderMonth() const { return ascendingOrderMonth_; }
    void SetAscendingOrderMonth(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        ascendingOrderMonth_ = value;
    }
    bool IsHideTimeSpanWithoutImages() const { return hideTimeSpanWithoutImages_; }
    void SetHideTimeSpanWithoutImages(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        hideTimeSpanWithoutImages_ = value;
    }
    int32_t GetVisibleContentsRanking() const { return visibleContentsRanking_; }
    void SetVisibleContentsRanking(int32_t value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        visibleContentsRanking_ = value;
    }
    FfSortPair GetViewSort() const { return viewSort_; }
    void SetViewSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        viewSort_ = value;
    }
    FfSortPair GetViewGroupSort() const { return viewGroupSort_; }
    void SetViewGroupSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        viewGroupSort_ = value;
    }
    FfSortPair GetFolderGroupSort() const { return folderGroupSort_; }
    void SetFolderGroupSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        folderGroupSort_ = value;
    }
    bool IsAlignPhotoToGrid() const { return alignPhotoToGrid_; }
    void SetAlignPhotoToGrid(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        alignPhotoToGrid_ = value;
    }
    int32_t GetThumbnailInfoForCalendarView() const { return thumbnailInfoForCalendarView_; }
    void SetThumbnailInfoForCalendarView(int32_t value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        thumbnailInfoForCalendarView_ = value;
    }
    int32_t GetThumbnailInfoForFolderView() const { return thumbnailInfoForFolderView_; }
    void SetThumbnailInfoForFolderView(int32_t value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        thumbnailInfoForFolderView_ = value;
    }
    bool IsChangingThumbnailAutomaticallyOnMonthView() const {
        return changingThumbnailAutomaticallyOnMonthView_;
    }
    void SetChangingThumbnailAutomaticallyOnMonthView(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        changingThumbnailAutomaticallyOnMonthView_ = value;
    }
    bool IsShowBrowserController() const { return showBrowserController_; }
    void SetShowBrowserController(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        showBrowserController_ = value;
    }
    bool IsShowStringSearch() const { return showStringSearch_; }
    void SetShowStringSearch(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        showStringSearch_ = value;
    }
    bool IsEnableEditToolbars() const { return enableEditToolbars_; }
    void SetEnableEditToolbars(bool value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        enableEditToolbars_ = value;
    }
    int32_t GetExcludedSceneType() const { return excludedSceneType_; }
    void SetExcludedSceneType(int32_t value) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        excludedSceneType_ = value;
    }

    void GetColumns(std::vector<FfColumn>* columns) const { *columns = columns_; }
    void SetColumns(const std::vector<FfColumn>& columns) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        columns_ = columns;
    }
    // The folded folders of the folder tree. The folder pane rebuilds its tree (and so reads and
    // saves them) on the browser core's notification thread as well: these two, alone of the
    // setters, may be called from any thread and hold a lock of their own.
    std::vector<XpStringT> GetCollapsedFolders() const;
    void SetCollapsedFolders(const std::vector<XpStringT>& folders);
    SfExtProgramList& GetExtProgramList() { return *extProgramList_; }

    // The fourteen columns of a detail list that was never arranged, each 140 wide.
    static std::vector<FfColumn> DefaultColumns();
    // The default cache folder: the user's own "$XDG_CACHE_HOME/Kivo Corporation/Orvanta",
    // created owner-only when missing; the temporary folder when it cannot be made.
    static XpStringT DefaultDiskCachePath();

  private:
    struct Field;
    std::vector<Field> Fields();
    void LoadColumns();
    void SaveColumns();

    XpStringT diskCachePath_;
    int32_t firstWeekday_ = 0;
    bool ascendingOrderYear_ = true;
    bool ascendingOrderMonth_ = true;
    bool hideTimeSpanWithoutImages_ = false;
    int32_t visibleContentsRanking_ = 0;
    FfSortPair viewSort_{0x10001, true};
    FfSortPair viewGroupSort_{0, true};
    FfSortPair folderGroupSort_{0x40009, false};
    bool alignPhotoToGrid_ = true;
    int32_t thumbnailInfoForCalendarView_ = 0x9003;
    int32_t thumbnailInfoForFolderView_ = 0;
    bool changingThumbnailAutomaticallyOnMonthView_ = false;
    bool showBrowserController_ = true;
    bool showStringSearch_ = false;
    bool enableEditToolbars_ = false;
    mutable XpCriticalSection collapsedFoldersLock_;
    std::vector<XpStringT> collapsedFolders_;  // guarded by collapsedFoldersLock_
    int32_t excludedSceneType_ = 0x20005;
    std::vector<FfColumn> columns_;
    std::unique_ptr<SfExtProgramList> extProgramList_;
    XpThreadChecker threadChecker_;  // the UI thread: loading, saving, the setters
};
