// The accessor of the "hxdb" locations: it shows the content database to the browser as a small
// tree below "hxdb:///" (registered folders, the calendar, the keyword folders under "Tag/" and
// all contents) and fills the nodes of the contents tree with content rows, keeping the file
// reading of the file-system accessor. Requests (Enumerate, IsLocationAvailable) run on the
// caller's thread and only queue commands or run short synchronous queries; EnumerateChildren
// runs on the scheduler's worker: the database thread reads the rows and hands them over in
// batches, and the worker turns them into nodes (AddContentsFromRow) meanwhile, so only the
// worker touches the node.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "browser/core/BbDatabaseAccessorOnFileSystem.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBRegisteredFolderData.h"
#include "contentdb/HxDBVideoThumbnailData.h"
#include "framework/IXfNotificationObserver.h"
#include "platform/XpCriticalSection.h"

class HxDataBaseManager;
enum class HxDBFirstPageKey;

// Posted to every browser when an importer module's result was imported: the location of the
// folder it was stored under ("hxdb:///Tag/<keyword id>/") as XfData<XpStringT>.
constexpr int32_t kBbIdShowImportedFolder = 30013;

class BbDatabaseAccessorTrevaneDB : public BbDatabaseAccessorOnFileSystem,
                                    public IXfNotificationObserver {
  public:
    // The keyword's (ContentType, Ranking) pairs by KeywordID.
    using TypeAndRankingMap = std::multimap<int32_t, std::pair<int32_t, int32_t>>;

    // A folder is re-read at most once per this many per-content changes of one kind.
    static constexpr int32_t kFolderRefreshBatch = 10;

    // Reaches the database and the configuration through the application object, and observes
    // the application's notification bus from construction to destruction.
    explicit BbDatabaseAccessorTrevaneDB(BbCore& core);
    ~BbDatabaseAccessorTrevaneDB() override;

    XpStringT GetScheme() const override { return u"hxdb"; }
    XpStringT GetRootLocation() const { return u"hxdb:///"; }
    bool IsAvailable() const override { return true; }
    // Builds "hxdb:///" with "RegisteredFolder/", "Calendar/", "Tag/" and "AllContents/".
    int32_t Initialize() override;

    // The calendar (not urgent, without tags), "Tag/" and all contents (urgent) and keyword
    // folders (not urgent) are queued; 0xC202 for any other location.
    int32_t Enumerate(const XpStringT& location, bool tiffTags) override;
    // The roots and what lies below them; a keyword folder only while the keyword exists and
    // has visible contents.
    bool IsLocationAvailable(const XpStringT& location) override;
    // 0xC000 for a null list.
    int32_t RequestCreateCommands(XpSharedPtr<BbContentsVector> contents,
                                  const std::vector<uint32_t>& types, bool urgent) override;
    // Fills the node by its location: 0, 0xC402 when cancelled, 0xC401 for a node without
    // children or an empty keyword segment, 0xC000 for another location or a failed read
    // (a read that ended early is a failure, never a complete enumeration).
    int32_t EnumerateChildren(XpSharedPtr<BbContents> node, bool tiffTags) override;
    // Every contents, when its grid sorts by file name without groups and the node has no
    // children yet, is read in pages: first the rows the grid shows first (in its order, with
    // their count reserved), then the rest in ContentID order; any other location, or a refresh,
    // at once by EnumerateChildren.
    int32_t EnumerateFirstPage(XpSharedPtr<BbContents> node, bool tiffTags,
                               BbEnumerationPages& pages) override;
    int32_t EnumerateNextPage(XpSharedPtr<BbContents> node, BbEnumerationPages& pages) override;

    // Rotates the items' files (1, 2 or 3 quarter turns), keeps width and height in the
    // database for quarter turns and drops the items' cached pixels; items that cannot be
    // rotated are removed from the vector first. 0, or 0xC402 when stopped by the dirty flag.
    int32_t RotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation) override;
    // Writes the date (tag 306 or 36867) into every item's files and rows; a file without the
    // tag keeps the date in the database and in memory, and a movie without a metadata document
    // gets one beside it. The result of the last item; items that cannot take a date are
    // removed from the vectors first.
    int32_t ModifyDateTimes(XpSharedPtr<BbContentsVector> contents,
                            XpSharedPtr<BbDateTimeList> dates, int32_t tag) override;
    // Sets the item's ranking in memory and in the database; a folder under "Tag/" whose last
    // visible content fell below the visible ranking leaves the tree. 0xC000 when the database
    // refused the change.
    int32_t ChangeRankings(XpSharedPtr<BbContents> contents, int32_t ranking) override;
    // Sets the comment in memory and in the database; 0xC000 when the database refused it.
    int32_t SetComment(XpSharedPtr<BbContents> contents, const XpStringT& comment) override;
    // The row of a node: the inverse of FillContents.
    static void FillContentData(HxDBContentData& row, const XpSharedPtr<BbContents>& item);

    // True when one of the item's files is reachable and read-only.
    bool IsReadOnly(XpSharedPtr<BbContents> contents) override;
    // Moves the items' reachable files to the trash after the read-only and missing-file
    // questions, removes their nodes and rows and the folders left without visible contents.
    // 0xC000 for an empty list, 0xC402 when stopped.
    int32_t DeleteContents(XpSharedPtr<BbContentsVector> contents) override;

    // Enumerates the node's location into a detached copy and brings the node in line with
    // it; a failed enumeration leaves the node and the vectors untouched.
    int32_t GetChildrenDifference(XpSharedPtr<BbContents> node, XpSharedPtr<BbContentsVector> added,
                                  XpSharedPtr<BbContentsVector> removed,
                                  XpSharedPtr<BbContentsVector> changed) override;

    // The most film-roll frames a movie gets (one every 5 seconds for 24 hours), so that a
    // broken duration cannot make millions of objects.
    static constexpr int32_t kMaxFilmrollFrames = 24 * 60 * 60 / 5;
    // Gives every child of the node its scenes from the VideoThumbnail table and, for a movie
    // with a thumbnail side file, a film-roll frame every 5 seconds; 0xC000 (every child with
    // an empty list) when the table cannot be read.
    // The children from index `from` on.
    int32_t ReadAllVideoThumbnails(const XpSharedPtr<BbContents>& node, size_t from = 0);
    int32_t BuildVideoThumbnails(const XpSharedPtr<BbContents>& node,
                                 const std::vector<HxDBVideoThumbnailData>& rows, size_t from = 0);

    // The file-system accessor's save, then the new file facts and picture size into the row;
    // 0xC000 when the row could not be written.
    int32_t SavePhotoContents(XpSharedPtr<BbContents> contents, XpSharedPtr<XpPixmapBase> pixmap,
                              XpSharedPtr<BbCreateContentsInfo> info,
                              XpRectTemplate<int32_t> rect) override;
    // A new picture file beside the source, with a row tied to its registered folder's keyword
    // and a node under the source's parent (date views) or its folder. Over the source's own
    // path: a save answered 0xC307; over a known content: that row updated, 0xC307; over another
    // existing file without the user's confirmation: 0xC30B and nothing written; outside every
    // registered folder: 0xC306 after the file was written.
    int32_t CreatePhotoContents(XpSharedPtr<BbContents>& created, XpSharedPtr<XpPixmapBase> pixmap,
                                const XpStringT& path, XpSharedPtr<BbContents> edited,
                                XpSharedPtr<BbCreateContentsInfo> info,
                                XpRectTemplate<int32_t> rect) override;

    // On the database thread: a new item for a row of a supported type, appended to the parent;
    // 0xC000 (and nothing made) for an unsupported type.
    int32_t AddContentsFromRow(const HxDBContentData& row, const XpSharedPtr<BbContents>& parent);
    // Shows the two still kinds whose movie kind cannot be read as plain JPEG pictures.
    void ApplyShownFileType(const HxDBContentData& row, const XpSharedPtr<BbContents>& item) const;
    // The same with the pixmap keeper the caller asked for once (an enumeration's many rows).
    int32_t AddContentsFromRow(const HxDBContentData& row, const XpSharedPtr<BbContents>& parent,
                               const XpSharedPtr<BbPixmapKeeper>& keeper);
    // The row's values into the item, with the movie-kind remap and the size repair.
    void FillContents(const HxDBContentData& row, const XpSharedPtr<BbContents>& item);
    // Writes the item's file facts back to its row, without waiting.
    void StoreContentsFileInfo(const XpSharedPtr<BbContents>& item,
                               const XpPointTemplate<int32_t>& size);

    // Whether a folder of that keyword has a content of a supported type at or above the
    // visible-contents ranking; always for keyword -1.
    bool IsFolderVisible(int32_t keywordId, const TypeAndRankingMap& map) const;
    bool HasVisibleKeywordContents(int32_t keywordId);

    // The keyword id of a location's last segment ("hxdb:///Tag/17/" gives 17; without the
    // final "/" 0); leading digits only, saturated to the int range.
    static int32_t ParseKeywordId(const XpStringT& location);

    // On a dispatcher thread: the content database's change notifications become contents
    // notifications (kind 6 for a location to re-read, kind 3 for removed folders), the
    // per-content ones collected per folder and sent in batches. Never handles a notification.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

  private:
    // The keyword ids waiting for a refresh of their folder, with their notification count.
    struct FolderRefreshSet {
        std::map<int32_t, int32_t> folders;  // keyword id -> first content id
        int32_t count = 0;
    };
    void CollectFolder(FolderRefreshSet& set, const XpSharedPtr<XfNotification>& notification);
    void FlushFolders(FolderRefreshSet& set);
    void OnFoldersRemoved(const XpSharedPtr<XfNotification>& notification);
    void PostLocationChanged(const XpSharedPtr<BbContents>& node);

    // Removes the items that cannot be rotated (the JPEG kind, a TIFF without an orientation,
    // no reachable file or thumbnail) and those read-only ones the user keeps.
    void FilterRotationTargets(BbContentsVector& items, bool* dropped, bool* rotateReadOnly);
    int32_t RotateContents(const XpSharedPtr<BbContents>& item, int32_t rotation,
                           bool rotateReadOnly);
    bool FilterDateTargets(BbContentsVector& items, BbDateTimeList& dates, bool* changeReadOnly);
    int32_t ModifyContentsDateTime(const XpSharedPtr<BbContents>& item, const XpDateTime& date,
                                   int32_t tag, bool changeReadOnly);
    void ModifySubFileDateTimes(const XpSharedPtr<BbContents>& item, const XpDateTime& date,
                                int32_t tag, bool changeReadOnly, HxDBContentData& row);
    // Writes the date, lifting the read-only attribute around the write when allowed.
    int32_t WriteDate(const XpStringT& path, const XpDateTime& date, int32_t tag,
                      bool changeReadOnly);
    // A delete question with the item's file name; the answer (4, 8, 16, 32, 64).
    static int32_t PromptDelete(const char16_t* key, const XpSharedPtr<BbContents>& item,
                                int32_t buttons);
    bool DeleteContentsFiles(const XpSharedPtr<BbContents>& item);
    // Notifies the removal of `child` from `parent` (kind 3).
    void PostRemoved(const XpSharedPtr<BbContents>& parent, const XpSharedPtr<BbContents>& child,
                     int32_t param);
    bool HasAvailableReadOnlyFile(const XpSharedPtr<BbContents>& item);
    // Posts a warning (or a yes/no question with its don't-ask-again flag) and waits for it;
    // true only for a yes.
    [[nodiscard]] static bool Ask(const char16_t* key, const char16_t* checkFlag);
    static void Warn(const char16_t* key);
    void PostUpdated(const XpSharedPtr<BbContents>& item, int32_t param);

    // The old children of the node are taken again where a row describes the same files, and
    // released (the pointer cleared) afterwards.
    int32_t EnumerateAllContents(const XpSharedPtr<BbContents>& node,
                                 XpSharedPtr<BbContentsVector>& oldChildren);
    int32_t EnumerateKeywordContents(const XpSharedPtr<BbContents>& node,
                                     XpSharedPtr<BbContentsVector>& oldChildren);
    int32_t EnumerateRegisteredFolders(const XpSharedPtr<BbContents>& node,
                                       const XpSharedPtr<BbContentsVector>& previous);
    int32_t AddRegisteredFolderChildren(const XpSharedPtr<BbContents>& node,
                                        const XpSharedPtr<BbContentsVector>& previous,
                                        const std::vector<HxDBRegisteredFolderData>& folders,
                                        const TypeAndRankingMap& map);
    // Runs the enumeration command on the database thread into the node; `take` is asked of
    // every row and a row it refuses makes no node.
    template <typename Command>
    int32_t RunEnumeration(Command* command, const XpSharedPtr<BbContents>& node,
                           XpSharedPtr<BbContentsVector>& oldChildren);
    template <typename Command, typename Take>
    int32_t RunEnumeration(Command* command, const XpSharedPtr<BbContents>& node,
                           XpSharedPtr<BbContentsVector>& oldChildren, Take take);
    // Runs a first page's command into the node; the ids of its nodes and the rows the database
    // counts go to `pages`.
    template <typename Command>
    int32_t RunFirstPage(Command* command, const XpSharedPtr<BbContents>& node,
                         BbEnumerationPages& pages);
    // Whether the grid of every contents is ordered so that its first page is read from the
    // database: without groups, by a key the database orders as the grid does (which it
    // gives, with the direction).
    static bool GetGridFirstPageKey(HxDBFirstPageKey* key, bool* ascending);
    // The day number of the date a calendar location of the day arrangement shows; -1 for
    // another location.
    static int32_t CalendarDayShown(const XpStringT& request);
    // The first page of the calendar of every contents: the first row of each day the ranking
    // shows, with the counts of every day, and with a day shown (not -1) every row of the days
    // near it.
    int32_t EnumerateFirstCalendarPage(const XpSharedPtr<BbContents>& node, int32_t dayShown,
                                       BbEnumerationPages& pages);
    int32_t VisibleRanking() const;
    static HxDataBaseManager* DataBase();

    XpCriticalSection refreshLock_;  // guards the three sets
    FolderRefreshSet folderRefreshUpdated_;
    FolderRefreshSet folderRefreshAdded_;
    FolderRefreshSet folderRefreshDeleted_;
};
