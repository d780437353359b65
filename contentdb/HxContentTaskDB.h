// HxContentTaskDB, the one way the content tasks reach the database: each operation builds one
// SQL command object, runs it synchronously on the database thread through the database manager
// and reads what it reports. Also the one place where the content tasks find the application's
// database manager. Used on the calling thread (the content-command thread, or the thread that
// runs an import directly); it holds no lock and no state besides the manager.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBRegisteredFolderData.h"
#include "contentdb/HxDBVideoThumbnailData.h"
#include "platform/XpStringT.h"

class HxDataBaseManager;
class HxDBSqlCommand;

// The application's database manager; null while the program has none.
HxDataBaseManager* HxContentDataBaseManager();

class HxContentTaskDB {
  public:
    // Over the application's database manager / over the given one (tests, tools).
    HxContentTaskDB();
    explicit HxContentTaskDB(HxDataBaseManager* manager) : manager_(manager) {}

    // Every operation runs one command synchronously (CreateFolderKeyword two) and is true when
    // it ran; out values are written only then. An empty list is true at once, without a
    // command. The content operations first align each record's update date to its date when
    // the two are one second apart (in place).
    bool AddRegisteredFolder(const HxDBRegisteredFolderData& folder, int32_t* folderId);
    // A keyword of type 1 named after the folder, dated with the folder's creation time, and
    // written into the folder's row.
    bool CreateFolderKeyword(const XpStringT& folderPath, int32_t* keywordId);
    bool AddContentWithKeyword(HxDBContentData& content, int32_t keywordId, int32_t* contentId);
    [[nodiscard]] bool AddContents(std::list<HxDBContentData>& contents, int32_t keywordId);
    bool AddVideoThumbnail(const HxDBVideoThumbnailData& scene, int32_t* thumbnailId);
    bool AddVideoThumbnails(const std::list<HxDBVideoThumbnailData>& scenes);
    bool UpdateContent(HxDBContentData& content);
    bool UpdateContents(std::list<HxDBContentData>& contents);
    bool UpdateFolderDate(const HxDBRegisteredFolderData& folder);
    bool ReplaceVideoThumbnails(int32_t contentId, const std::list<HxDBVideoThumbnailData>& scenes);
    bool ReplaceVideoThumbnailsOfContents(const std::list<HxDBContentData>& contents,
                                          const std::list<HxDBVideoThumbnailData>& scenes);
    bool DeleteRegisteredFolder(const XpStringT& folderPath);
    bool DeleteContent(HxDBContentData content);
    [[nodiscard]] bool DeleteContents(const std::list<HxDBContentData>& contents);
    bool DeleteAllBelowFolder(const XpStringT& folderPath);
    bool DeleteVideoThumbnails(int32_t contentId);
    bool DeleteVideoThumbnailsOfContents(const std::list<int32_t>& contentIds);
    bool Compact();
    // The folder's contents read from disk, stored under the keyword with their scenes.
    bool AddFolderContents(const XpStringT& folderPath, int32_t keywordId);

    // Registers the folders with their keywords, contents and scenes, each whole or not at all
    // (one transaction for them all); the results are written into the records.
    bool AddFolders(std::vector<HxDBFolderAddition>& folders);
    // Gives every registered folder a folder keyword of its own and links its contents to it
    // (HxDBSqlCommandRepairFolderKeywords); `repaired` (may be null) gets the mended FolderIDs.
    bool RepairFolderKeywords(std::vector<int32_t>* repaired);

    // Why the last operation that returned false failed (its SQLite text); kept until the next
    // failure.
    const HxDBFailure& GetLastFailure() const { return lastFailure_; }

    HxDataBaseManager* GetManager() const { return manager_; }

  private:
    [[nodiscard]] bool Run(HxDBSqlCommand* command);

    HxDataBaseManager* manager_;
    HxDBFailure lastFailure_;
};
