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

    const XpStringT& GetDiskCachePath() const { return m_diskCachePath; }
    void SetDiskCachePath(const XpStringT& path) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_diskCachePath = path;
    }
    int32_t GetFirstWeekday() const { return m_firstWeekday; }
    void SetFirstWeekday(int32_t value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_firstWeekday = value;
    }
    bool IsAscendingOrderYear() const { return m_ascendingOrderYear; }
    void SetAscendingOrderYear(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_ascendingOrderYear = value;
    }
    bool IsAscendingOrderMonth() const { return m_ascendingOrderMonth; }
    void SetAscendingOrderMonth(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_ascendingOrderMonth = value;
    }
    bool IsHideTimeSpanWithoutImages() const { return m_hideTimeSpanWithoutImages; }
    void SetHideTimeSpanWithoutImages(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_hideTimeSpanWithoutImages = value;
    }
    int32_t GetVisibleContentsRanking() const { return m_visibleContentsRanking; }
    void SetVisibleContentsRanking(int32_t value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_visibleContentsRanking = value;
    }
    FfSortPair GetViewSort() const { return m_viewSort; }
    void SetViewSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_viewSort = value;
    }
    FfSortPair GetViewGroupSort() const { return m_viewGroupSort; }
    void SetViewGroupSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_viewGroupSort = value;
    }
    FfSortPair GetFolderGroupSort() const { return m_folderGroupSort; }
    void SetFolderGroupSort(const FfSortPair& value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_folderGroupSort = value;
    }
    bool IsAlignPhotoToGrid() const { return m_alignPhotoToGrid; }
    void SetAlignPhotoToGrid(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_alignPhotoToGrid = value;
    }
    int32_t GetThumbnailInfoForCalendarView() const { return m_thumbnailInfoForCalendarView; }
    void SetThumbnailInfoForCalendarView(int32_t value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_thumbnailInfoForCalendarView = value;
    }
    int32_t GetThumbnailInfoForFolderView() const { return m_thumbnailInfoForFolderView; }
    void SetThumbnailInfoForFolderView(int32_t value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_thumbnailInfoForFolderView = value;
    }
    bool IsChangingThumbnailAutomaticallyOnMonthView() const {
        return m_changingThumbnailAutomaticallyOnMonthView;
    }
    void SetChangingThumbnailAutomaticallyOnMonthView(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_changingThumbnailAutomaticallyOnMonthView = value;
    }
    bool IsShowBrowserController() const { return m_showBrowserController; }
    void SetShowBrowserController(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_showBrowserController = value;
    }
    bool IsShowStringSearch() const { return m_showStringSearch; }
    void SetShowStringSearch(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_showStringSearch = value;
    }
    bool IsEnableEditToolbars() const { return m_enableEditToolbars; }
    void SetEnableEditToolbars(bool value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_enableEditToolbars = value;
    }
    int32_t GetExcludedSceneType() const { return m_excludedSceneType; }
    void SetExcludedSceneType(int32_t value) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_excludedSceneType = value;
    }

    void GetColumns(std::vector<FfColumn>* columns) const { *columns = m_columns; }
    void SetColumns(const std::vector<FfColumn>& columns) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_columns = columns;
    }
    std::vector<XpStringT>& GetCollapsedFolders() { return m_collapsedFolders; }
    void SetCollapsedFolders(const std::vector<XpStringT>& folders) {
        XP_DCHECK_ON_THREAD(m_threadChecker);
        m_collapsedFolders = folders;
    }
    SfExtProgramList& GetExtProgramList() { return *m_extProgramList; }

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

    XpStringT m_diskCachePath;
    int32_t m_firstWeekday = 0;
    bool m_ascendingOrderYear = true;
    bool m_ascendingOrderMonth = true;
    bool m_hideTimeSpanWithoutImages = false;
    int32_t m_visibleContentsRanking = 0;
    FfSortPair m_viewSort{0x10001, true};
    FfSortPair m_viewGroupSort{0, true};
    FfSortPair m_folderGroupSort{0x40009, false};
    bool m_alignPhotoToGrid = true;
    int32_t m_thumbnailInfoForCalendarView = 0x9003;
    int32_t m_thumbnailInfoForFolderView = 0;
    bool m_changingThumbnailAutomaticallyOnMonthView = false;
    bool m_showBrowserController = true;
    bool m_showStringSearch = false;
    bool m_enableEditToolbars = false;
    std::vector<XpStringT> m_collapsedFolders;
    int32_t m_excludedSceneType = 0x20005;
    std::vector<FfColumn> m_columns;
    std::unique_ptr<SfExtProgramList> m_extProgramList;
    XpThreadChecker m_threadChecker;  // the UI thread: loading, saving, the setters
};
