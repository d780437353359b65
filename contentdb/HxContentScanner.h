// HxContentScanner, the content database's reader of the disk: it turns the files of one folder
// into content records (which files become contents, how a picture or movie is joined with its
// side files, how each field is filled from the file system, the EXIF tags, the camcorder
// metadata and the thumbnail side file), lists a folder tree, compares a tree and the files of a
// folder with the database, wraps the few queries the content tasks need (each run synchronously
// on the database thread) and keeps the registry list of registered folders. A scanner is a
// local object of one thread at a time (content-command thread or UI thread); only the stop flag
// may be set from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBRegisteredFolderData.h"
#include "contentdb/HxDBVideoThumbnailData.h"
#include "imaging/XpFileType.h"
#include "imaging/XpImageIo.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class HxDataBaseManager;
class XpTiffTagManager;

// Reads tags and picture sizes through the imaging layer's readers, one reader per file kind,
// made on first use and kept for the life of the owner (so a scan does not make one per file).
class HxContentFileReader {
  public:
    HxContentFileReader();
    ~HxContentFileReader();
    HxContentFileReader(const HxContentFileReader&) = delete;
    HxContentFileReader& operator=(const HxContentFileReader&) = delete;

    // The EXIF/TIFF tags of the file; empty when its kind has no reader or it has none.
    XpSharedPtr<XpTiffTagManager> ReadTiffTagsFromPath(const XpStringT& path);
    // Width and height as shown (EXIF orientation applied); false when it cannot be read.
    [[nodiscard]] bool ReadImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size);

    // Reads the first bytes of the file from a descriptor the caller opened (and keeps open) and
    // keeps them for the next question about the same path: of a JPEG what comes before its
    // image data (the EXIF block and the frame header), of other kinds the whole file when
    // small, else nothing. False as LoadHead.
    bool PrimeHead(const XpStringT& path, int fd, int64_t size);

  private:
    XpImageIo* ReaderForPath(const XpStringT& path);
    // The first bytes of the file (PrimeHead) kept for the next question about the same file, so
    // that the readers' many small reads of a header cost no system calls. False when the file
    // cannot be read or holding its start in memory could give another answer than the file (a
    // non-JPEG kind longer than the head).
    bool LoadHead(const XpStringT& path);
    // Reads on from headLength_ until `wanted` bytes are held; false at the file's end or an
    // error.
    bool FillHead(int fd, size_t wanted);
    // Reads a JPEG's head on to the end of its frame header (size and EXIF come before it).
    void GrowJpegHead(int fd, size_t size);

    // The readers by lower-case extension (the kind by extension is asked once per extension).
    std::map<std::u16string, XpSharedPtr<XpImageIo>> readers_;
    XpStringT headPath_;
    std::vector<uint8_t> head_;  // the file's first headLength_ bytes
    size_t headLength_ = 0;
    bool headUsable_ = false;
    // The stream over head_, opened once (opening stamps times, which reads the clock).
    XpMemoryFile headStream_;
    bool headStreamOpen_ = false;
};

class HxContentScanner {
  public:
    // Queries run through `manager`, which must outlive the scanner (null: every query fails).
    explicit HxContentScanner(HxDataBaseManager* manager);
    ~HxContentScanner();
    HxContentScanner(const HxContentScanner&) = delete;
    HxContentScanner& operator=(const HxContentScanner&) = delete;

    // Ends ReadFolderContents, ListFolderTree and CompareFolders at their next check; safe from
    // any thread. The scanner never clears it itself.
    void SetStop(bool stop) { stop_.store(stop, std::memory_order_relaxed); }
    bool IsStopped() const { return stop_.load(std::memory_order_relaxed); }
    // The command kind under which ReadFolderContents reports each file it takes.
    void SetProgressKind(HxContentCmdKind kind) { progressKind_ = kind; }
    // Makes CompareFolderContents report every content found on disk and in the database as
    // changed (the rebuild of a migration).
    void SetUpdateAll() { updateAll_ = true; }

    // The pictures and movies of one folder (not its sub-folders), each joined with its side
    // files, appended to `contents`. False for a missing folder or a stop; the records appended
    // before a stop stay.
    bool ReadFolderContents(const XpStringT& folder, std::list<HxDBContentData>& contents);
    // Fills a record from one file: with `full` every field, otherwise only those that still
    // hold their default. False when the file is missing, no regular file (after following a
    // link: FIFOs, sockets and devices are never opened for reading) or of no known kind. A
    // picture that may not be read is taken with its size and times only, and noted.
    [[nodiscard]] bool ReadFileInfo(const XpStringT& path, HxDBContentData& content, bool full);
    // Date, edited flag and duration from a ".modd" file (empty path: the record's own
    // metadata side file). False when it cannot be read.
    bool ApplyMetadataFile(HxDBContentData& content, const XpStringT& metadataPath);
    // The scene records of the record's ".modd" file for the ContentID (-1: the record's own,
    // else the stored content of its path), appended. False without a ContentID or a document.
    [[nodiscard]] bool BuildVideoThumbnails(const HxDBContentData& content, int32_t contentId,
                                            std::list<HxDBVideoThumbnailData>& scenes);
    bool CollectVideoThumbnails(const HxDBContentData& content,
                                std::list<HxDBVideoThumbnailData>& scenes) {
        return BuildVideoThumbnails(content, -1, scenes);
    }
    // The scene records of the record's ".modd" file with ContentID -1 (for a content not
    // stored yet), appended; false without a metadata document.
    bool ReadSceneRecords(const HxDBContentData& content,
                          std::list<HxDBVideoThumbnailData>& scenes);

    // The registered roots: a symbolic link in a folder below one of them that leads to a file
    // of the same tree is not scanned, as the file is registered under its own name.
    void SetRegisteredRoots(const std::vector<XpStringT>& roots);
    // The files and folders found unreadable since the last TakeUnreadable, each counted once.
    HxUnreadableFiles TakeUnreadable();
    // The first failure of a database query since the last ClearFailure (code 0: none).
    const HxDBFailure& GetFailure() const { return failure_; }
    void ClearFailure() { failure_ = HxDBFailure(); }

    // The folder and, in pre-order, every folder below it that is not hidden (symbolic links
    // are not followed), appended. A hidden folder gives true and nothing; false on a stop.
    bool ListFolderTree(const XpStringT& folder, std::vector<HxDBRegisteredFolderData>& folders);
    // The folders below `folder` that hold at least one file of a known kind.
    bool ListFoldersWithFiles(const XpStringT& folder,
                              std::vector<HxDBRegisteredFolderData>& folders);
    // The tree of a registered root against its RegisteredFolders rows: folders only on disk
    // (new), in both (kept: the database record with the disk's dates) and only in the database
    // (missing). A root that is gone makes all its rows missing.
    bool CompareFolders(const XpStringT& root, std::list<HxDBRegisteredFolderData>& newFolders,
                        std::list<HxDBRegisteredFolderData>& keptFolders,
                        std::list<HxDBRegisteredFolderData>& missingFolders);
    // The files of one folder against its Content rows: added (disk only), changed (the disk
    // record with the row's ContentID, Ranking and Comment) and missing (the rows).
    bool CompareFolderContents(const XpStringT& folder, std::list<HxDBContentData>& added,
                               std::list<HxDBContentData>& changed,
                               std::list<HxDBContentData>& missing);

    // When Date and UpdateDate differ by exactly one whole second, UpdateDate becomes Date
    // (the file system's rounding of the time the camera wrote); true when it changed.
    static bool AlignUpdateDate(HxDBContentData& content);
    static bool AlignUpdateDates(std::list<HxDBContentData>& contents);
    // A registered-folder record for the folder, with its times on disk when they can be read.
    static HxDBRegisteredFolderData FolderRecordFromDisk(const XpStringT& folder);
    // UpdateDate, ContentType and the five side-file paths are equal, and the stored record does
    // not lack a picture size that the disk record now has (a picture that could not be read
    // when it was stored is read again once it can be).
    static bool IsUnchanged(const HxDBContentData& disk, const HxDBContentData& stored);
    // A side file of type ".modd" / ".moff".
    static bool HasMetadataFile(const HxDBContentData& content);
    static bool HasAnalysisFile(const HxDBContentData& content);
    static bool GetMetadataFilePath(const HxDBContentData& content, XpStringT* path);
    // The kind is one the content analysis takes / and it has no analysis side file yet.
    static bool IsAnalysableType(const HxDBContentData& content);
    static bool NeedsAnalysis(const HxDBContentData& content);

    // Database queries, each one synchronous command; false when it failed.
    bool GetRegisteredFoldersBelow(const XpStringT& folder,
                                   std::vector<HxDBRegisteredFolderData>& folders);
    bool GetRegisteredFolderByKeywordID(int32_t keywordId, HxDBRegisteredFolderData& folder);
    bool GetKeywordIDByContentID(int32_t contentId, int32_t* keywordId);
    bool GetFolderContentsFromDB(const XpStringT& folder, std::vector<HxDBContentData>& contents);
    // -1 when the command failed.
    int32_t GetContentCount();
    bool GetContentByPath(const XpStringT& path, HxDBContentData& content);
    bool GetAllContents(std::list<HxDBContentData>& contents);
    // Removes every folder that is registered in the database.
    void RemoveRegisteredFromList(std::list<HxDBRegisteredFolderData>& folders);

    // The registry list of registered folders ("RegisteredFolders", values "FolderCount" and
    // "Folder0".."FolderN-1" in stored form), each path in its normal form
    // (HxNormalizeFolderPath) on both ways. Load: false only when the key cannot be opened.
    static bool LoadRegisteredFolders(std::vector<XpStringT>& folders);
    // Also makes the first local folder the importer's destination when it has none.
    static bool SaveRegisteredFolders(const std::vector<XpStringT>& folders);
    // Removes the first entry equal to the path (in normal form) and saves; always true.
    static bool RemoveRegisteredFolder(const XpStringT& folder);
    static int32_t GetRegisteredFolderCount();

    HxDataBaseManager* GetDataBaseManager() const { return manager_; }

  private:
    [[nodiscard]] bool Run(class HxDBSqlCommand* command);
    // Whether a file entry of the folder is scanned: a regular file, or a link to one that is
    // not a file of a registered tree; a folder that cannot be searched is noted.
    bool IsFileToScan(const XpStringT& folder, const XpStringT& path);
    void NoteUnreadable(const XpStringT& path);

    struct Root {
        std::string path;      // as registered (UTF-8, normal form)
        std::string realPath;  // with every link resolved; empty when it cannot be
    };

    HxDataBaseManager* manager_;
    std::atomic<bool> stop_{false};
    HxContentCmdKind progressKind_ = HxContentCmdKind::kNone;
    bool updateAll_ = false;
    HxContentFileReader reader_;
    std::vector<Root> roots_;
    HxUnreadableFiles unreadable_;
    std::set<std::u16string> unreadableSeen_;
    HxDBFailure failure_;
};

// Paths ordered and compared with case (code-unit order): two names that differ only in letter
// case are two files or folders, as the file system keeps them.
int HxComparePaths(const XpStringT& a, const XpStringT& b);
// The one form in which a registered folder's path is kept and compared: "." and ".." resolved
// and repeated "/" joined by the text alone, no trailing "/" (the root stays "/").
XpStringT HxNormalizeFolderPath(const XpStringT& path);
