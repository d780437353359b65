/*
 * Moves the browser's settings between memory and the registry. Load lays the machine's values
 * over the member defaults and the user's values over those, then reads the columns and the
 * collapsed folders from keys of their own; Save writes the user's side back. Both directions walk
 * the one table that Fields builds, so a setting's stored name and its member are paired in a
 * single place. Fields belong to one thread, checked in debug builds, except the collapsed
 * folders, which have a lock.
 */
#include "framework/FfConfiguration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/SfExtProgramList.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfObject.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpTextToNumber.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Settings";
constexpr char16_t kViewHeaderKey[] = u"ViewHeader";
constexpr char16_t kCollapsedFoldersKey[] = u"CollapsedFolders";
constexpr char16_t kDiskCachePathValue[] = u"Configuration_diskCachePath";
constexpr char16_t kExcludedSceneTypeValue[] = u"Configuration_excludedSceneType";
constexpr char16_t kColumnList[] = u"Column";
constexpr char16_t kColumnExistValue[] = u"ColumnExist";
constexpr char16_t kFolderPathList[] = u"FolderPath";

// Empty when no application object exists; Load takes that as the sign to leave the machine hive
// alone.
XpStringT AppKey() {
    XfApplication* application = XfGetApplication();
    return application != nullptr ? application->GetRegistryAppKey() : XpStringT();
}

}  // namespace

// The DWORD and bool settings in their table order, which is also the order they are saved in
// (the disk-cache path goes in after the month-view thumbnail switch).
struct FfConfiguration::Field {
    // The name the value is stored under; a renamed entry no longer finds what was saved before,
    // so the spelling in the table has to stay.
    const char16_t* name;
    // Exactly one of the two pointers is set in each row: the loops test number and, when it is
    // null, use flag without a further check.
    int32_t* number;  // a DWORD setting, or
    bool* flag;       // a bool setting stored as DWORD 0 or 1
};

namespace {

// Counts the table rows from the first weekday to the month-view switch. A row added or removed
// among them must change this number too, or the path moves to another place in the saved order.
constexpr size_t kFieldsBeforeDiskCachePath = 15;

}  // namespace

// The rows point into this object, so writing through them changes the settings themselves; the
// table must not be kept longer than the configuration.
std::vector<FfConfiguration::Field> FfConfiguration::Fields() {
    return {
        {u"Configuration_firstWeekday", &firstWeekday_, nullptr},
        {u"Configuration_ascengingOrderYear", nullptr, &ascendingOrderYear_},
        {u"Configuration_ascengingOrderMonth", nullptr, &ascendingOrderMonth_},
        {u"Configuration_hideTimeSpanWithoutImages", nullptr, &hideTimeSpanWithoutImages_},
        {u"Configuration_visibleContentsRanking", &visibleContentsRanking_, nullptr},
        {u"Configuration_viewSortKey", &viewSort_.key, nullptr},
        {u"Configuration_viewSortOrder", nullptr, &viewSort_.ascending},
        {u"Configuration_viewGroupSortKey", &viewGroupSort_.key, nullptr},
        {u"Configuration_viewGroupSortOrder", nullptr, &viewGroupSort_.ascending},
        {u"Configuration_folderGroupSortKey", &folderGroupSort_.key, nullptr},
        {u"Configuration_folderGroupSortOrder", nullptr, &folderGroupSort_.ascending},
        {u"Configuration_alignPhotoToGrid", nullptr, &alignPhotoToGrid_},
        {u"Configuration_thumbnailInfoForCalendarView", &thumbnailInfoForCalendarView_, nullptr},
        {u"Configuration_thumbnailInfoForFolderView", &thumbnailInfoForFolderView_, nullptr},
        {u"Configuration_changingThumbnailAutomaticallyOnMonthView", nullptr,
         &changingThumbnailAutomaticallyOnMonthView_},
        {u"Configuration_showBrowserController", nullptr, &showBrowserController_},
        {u"Configuration_showStringSearch", nullptr, &showStringSearch_},
        {u"Configuration_enableEditToolbars", nullptr, &enableEditToolbars_},
    };
}

// Making the default path already creates folders on disk, even if Load replaces the path
// afterwards.
FfConfiguration::FfConfiguration()
    : diskCachePath_(DefaultDiskCachePath()), extProgramList_(new SfExtProgramList()) {}

FfConfiguration::~FfConfiguration() {
    // Done by hand so that the list's destructor runs while all other members still exist,
    // whatever their order of declaration.
    extProgramList_.reset();
}

XpStringT FfConfiguration::DefaultDiskCachePath() {
    std::string base;
    // Only absolute paths count. With XDG_CACHE_HOME unset or relative and HOME "/home/u", the
    // base becomes "/home/u/.cache"; if neither is usable it stays empty and the temporary folder
    // is taken.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    }
    if (!base.empty()) {
        (void)XpDirectoryCreateRecursive(XpFromUtf8(base));
        // The two levels are made one after the other, since mkdir creates no parents. Its results
        // are ignored because an existing folder is the normal case; the check below decides.
        const std::string maker = base + "/Kivo Corporation";
        const std::string folder = maker + "/Orvanta";
        ::mkdir(maker.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        struct stat st;
        // lstat does not follow a symbolic link, so a link under this name is refused, as are a
        // plain file and a folder owned by another user.
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            return XpFromUtf8(folder);
        }
    }
    return XpGetSpecialFolderPath(kXpSpecialFolderTemporary, true);
}

std::vector<FfColumn> FfConfiguration::DefaultColumns() {
    static constexpr int32_t kIds[] = {0x30001, 0x10001, 0x10002, 0x9003,  0x10003,
                                       0x10008, 0x010F,  0x0110,  0x30002, 0x920A,
                                       0x9201,  0x829D,  0x8827,  0x30003};
    std::vector<FfColumn> columns;
    for (int32_t id : kIds) {
        columns.push_back({id, 140});
    }
    return columns;
}

void FfConfiguration::LoadValues(const XpRegistry* key) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    for (const Field& field : Fields()) {
        if (field.number != nullptr) {
            uint32_t value = 0;
            // Read as unsigned and cast back, the reverse of the cast in Save: -1 is stored as
            // 4294967295 and returns as -1.
            if (XfRegistryReadULong(key, field.name, &value)) {
                *field.number = static_cast<int32_t>(value);
            }
        } else {
            (void)XfRegistryReadBool(key, field.name, field.flag);
        }
    }
}

int32_t FfConfiguration::Load() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // Machine defaults: the same path below the machine hive, without "CurrentVersion".
    const XpStringT appKey = AppKey();
    // Without an application key the path would start at "/Settings", so a null key is used and
    // the step is skipped.
    if (XfRegistryKeyPtr machine(
            appKey.IsEmpty() ? nullptr
                             : XfOpenSuiteMachineKeyForRead(appKey + u"/" + kSettingsKey, false));
        machine != nullptr) {
        LoadValues(machine.get());
        (void)XfRegistryReadLong(machine.get(), kExcludedSceneTypeValue, &excludedSceneType_);
    }
    // Must follow the machine's values: a value present here replaces them, a missing one leaves
    // the machine's value or the default in place.
    if (XfRegistryKeyPtr user(XfOpenRegistryKeyForRead(kSettingsKey)); user != nullptr) {
        LoadValues(user.get());
        XpStringT path;
        // A stored folder that is gone, say on an unmounted disk, leaves the path chosen by the
        // constructor.
        if (XfRegistryReadString(user.get(), kDiskCachePathValue, &path) && !path.IsEmpty() &&
            XpDirectoryExists(path)) {
            diskCachePath_ = path;
        }
    }
    LoadColumns();
    if (XfRegistryKeyPtr folders(XfOpenRegistryKeyForRead(kCollapsedFoldersKey));
        folders != nullptr) {
        SetCollapsedFolders(folders->GetStringList(kFolderPathList, {}));
    }
    return 0;
}

void FfConfiguration::LoadColumns() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kViewHeaderKey));
    // The marker tells a list saved with no columns, which stays empty, from one never saved,
    // which gets the defaults.
    if (key == nullptr || !key->HasValue(kColumnExistValue)) {
        columns_ = DefaultColumns();
        return;
    }
    const std::vector<XpStringT> items = key->GetStringList(kColumnList, {});
    columns_.clear();
    // Items come in pairs of property and width. The bound drops an odd last item: from "65537",
    // "140", "271" only the column {65537, 140} is made.
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        columns_.push_back({XpTextToInt32(items[i]), XpTextToInt32(items[i + 1])});
    }
}

int32_t FfConfiguration::Save() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettingsKey)); key != nullptr) {
        size_t index = 0;
        for (const Field& field : Fields()) {
            // The comparison sees the index before it is raised, so the path is written just ahead
            // of row 15, the browser controller switch.
            if (index++ == kFieldsBeforeDiskCachePath) {
                (void)key->SetString(kDiskCachePathValue, diskCachePath_);
            }
            const uint32_t value = field.number != nullptr ? static_cast<uint32_t>(*field.number)
                                                           : (*field.flag ? 1u : 0u);
            (void)key->SetDword(field.name, value);
        }
    }
    SaveColumns();
    XfApplication* application = XfGetApplication();
    // The old key is removed before the list is written, so nothing stored there earlier remains
    // beside it. Without an application or registry only the removal is left out.
    if (application != nullptr && application->GetRegistry() != nullptr) {
        (void)XpRegistry::DeleteKey(XpRegistry::ToNativePath(application->GetRegistryRoot() + u"/" +
                                                             application->GetRegistryAppKey() +
                                                             u"/" + kCollapsedFoldersKey),
                                    kXpRegistryRootUser);
    }
    // Opened only after the removal, since a key opened earlier would refer to what was just
    // deleted.
    if (XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kCollapsedFoldersKey)); key != nullptr) {
        (void)key->SetStringList(kFolderPathList, GetCollapsedFolders());
    }
    return 0;
}

void FfConfiguration::SaveColumns() {
    XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kViewHeaderKey));
    if (key == nullptr) {
        return;
    }
    // Property and width alternate as decimal text, the layout LoadColumns expects. The marker is
    // written even for an empty list.
    std::vector<XpStringT> items;
    for (const FfColumn& column : columns_) {
        XpStringT id;
        id.Format(u"%d", column.propertyId);
        XpStringT width;
        width.Format(u"%d", column.width);
        items.push_back(id);
        items.push_back(width);
    }
    (void)key->SetStringList(kColumnList, items);
    (void)key->SetDword(kColumnExistValue, 1);
}

// The setters post nothing themselves, so a caller can change several settings and announce them
// once.
void FfConfiguration::PostChanged() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kFfConfigurationChanged, XpSharedPtr<XfObject>(), false, true)));
}

// Returns a copy made under the lock, so the caller can walk it while another thread replaces the
// list.
std::vector<XpStringT> FfConfiguration::GetCollapsedFolders() const {
    XpSingleLock lock(&collapsedFoldersLock_);
    return collapsedFolders_;
}

// Replaces the whole list. The lock covers this call alone, not a caller's sequence of get, change
// and set.
void FfConfiguration::SetCollapsedFolders(const std::vector<XpStringT>& folders) {
    XpSingleLock lock(&collapsedFoldersLock_);
    collapsedFolders_ = folders;
}
