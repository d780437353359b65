// HxDBRegisteredFolderData, one row of the RegisteredFolders table, and the commands on it: the
// registered folders (all, at or below a folder, by keyword), storing a folder and its dates and
// keyword, registering a folder with its keyword and contents at once, mending folders left
// without a keyword of their own, and removing a folder, or a whole folder tree, with everything
// that hangs on it (its keyword, the relations of its contents, the contents and their video
// thumbnails). A record in
// memory holds the local path; the table holds the stored form. Each command tree runs in one
// transaction, so a removal happens whole or not at all. Commands are built on the caller's
// thread, run on the database thread and read by the caller after a synchronous run.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBProcessor.h"
#include "contentdb/HxDBVideoThumbnailData.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

struct HxDBRegisteredFolderData {
    HxDBRegisteredFolderData() = default;
    // KeywordID -1 and both dates 0.0.
    HxDBRegisteredFolderData(int32_t folderId, const XpStringT& folderPath, bool except);
    HxDBRegisteredFolderData(int32_t folderId, const XpStringT& folderPath, int32_t keywordId,
                             bool except, bool auxFlag, double createDate, double updateDate);

    int32_t FolderID = -1;  // -1: not stored
    XpStringT FolderPath;   // local form
    int32_t KeywordID = -1;
    bool bExcept = false;   // stored and returned, never interpreted here
    bool bAuxFlag = false;  // carried with the record; never stored
    XpDateTime CreateDate{0.0};
    XpDateTime UpdateDate{0.0};
};

// Every registered folder, in SQLite's order.
class HxDBSqlCommandGetRegisteredFolders
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<
          std::vector<HxDBRegisteredFolderData>,
          HxDBTagFieldsDefined<HxDBSqlCommandGetRegisteredFolders>> {
  public:
    const char16_t* GetName() const override { return u"GetRegisteredFolders"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBRegisteredFolderData>& GetFolders() const { return GetCollection(); }

    // The full column list by field ids; FolderPath back in its local form.
    static void ReadRow(const SQLiteDB::SQLiteRecordset& row, HxDBRegisteredFolderData& folder);
};

// The folders whose path is the given folder or lies below it, appended to the caller's vector,
// which must outlive the run and is not touched before it returned.
class HxDBSqlCommandGetRegisteredFoldersBelowFolder
    : public HxDBSqlCommand,
      public HxDBProcessorGetObjectCollectionRef<
          std::vector<HxDBRegisteredFolderData>,
          HxDBTagFieldsDefined<HxDBSqlCommandGetRegisteredFolders>>,
      public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    HxDBSqlCommandGetRegisteredFoldersBelowFolder(const XpStringT& folderPath,
                                                  std::vector<HxDBRegisteredFolderData>* folders);
    const char16_t* GetName() const override { return u"GetRegisteredFoldersBelowFolder"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
};

// The folders that lie below none of the given folders and equal none of them (as is_subdir
// compares paths); every folder for an empty list. The folder paths are bound in stored form.
class HxDBSqlCommandGetRegisteredFoldersNotBelowFolders
    : public HxDBCustomSTLSqlCommand,
      public HxDBProcessorGetObjectCollection<
          std::list<HxDBRegisteredFolderData>,
          HxDBTagFieldsDefined<HxDBSqlCommandGetRegisteredFolders>>,
      public HxDBProcessorSetObject<std::vector<XpStringT>> {
  public:
    explicit HxDBSqlCommandGetRegisteredFoldersNotBelowFolders(
        const std::vector<XpStringT>& folderPaths);
    const char16_t* GetName() const override { return u"GetRegisteredFoldersNotBelowFolders"; }
    const std::list<HxDBRegisteredFolderData>& GetFolders() const { return GetCollection(); }
};

// The folder of a keyword; FolderID -1, and Execute false, when there is none.
class HxDBSqlCommandGetRegisteredFolderByKeywordID
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObject<HxDBRegisteredFolderData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandGetRegisteredFolders>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetRegisteredFolderByKeywordID(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetRegisteredFolderByKeywordID"; }
    const char* GetSQLText() override;
    const HxDBRegisteredFolderData& GetFolder() const { return GetObject(); }
};

// Inserts a folder row (FolderPath in the stored form); FolderID is the new row's id.
class HxDBSqlCommandSetRegisteredFolder
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorSetObject<HxDBRegisteredFolderData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandSetRegisteredFolder>> {
  public:
    explicit HxDBSqlCommandSetRegisteredFolder(const HxDBRegisteredFolderData& folder);
    const char16_t* GetName() const override { return u"SetRegisteredFolder"; }
    const char* GetSQLText() override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    // The FolderID of the new row; -1 until the insert ran.
    int32_t GetFolderID() const { return folderId_; }

    static void BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                           const HxDBRegisteredFolderData& folder);

  private:
    int32_t folderId_ = -1;
};

// The creation and last-write times of a folder row.
class HxDBSqlCommandUpdateFolderDate : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateFolderDate(int32_t folderId, const XpDateTime& createDate,
                                   const XpDateTime& updateDate);
    const char16_t* GetName() const override { return u"UpdateFolderDate"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t folderId_;
    double createDate_;
    double updateDate_;
};

// Writes the keyword into every row whose path equals the folder's (compared with case).
class HxDBSqlCommandUpdateKeywordIDForRGF : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateKeywordIDForRGF(int32_t keywordId, const XpStringT& folderPath);
    const char16_t* GetName() const override { return u"UpdateKeywordIDForRGF"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t keywordId_;
    XpStringT folderPath_;
};

// The deletion steps of one folder, each given the stored folder path: the video thumbnails of
// its contents, its keyword row, the relation rows of its keyword, its row.
class DeleteVideoThumbnailInFolder : public HxDBUTF8SqlCommand,
                                     public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit DeleteVideoThumbnailInFolder(const XpStringT& storedFolderPath)
        : HxDBProcessorSetTheParameterAsStringOfRecord(storedFolderPath) {}
    const char* GetSQLText() override;
};

// The other three take the stored folder path, or a FolderID for the deletion by id.
class DeleteKeywordInFolder : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteKeywordInFolder(const XpStringT& storedFolderPath);
    explicit DeleteKeywordInFolder(int32_t folderId);
};

class DeleteRelationInFolder : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteRelationInFolder(const XpStringT& storedFolderPath);
    explicit DeleteRelationInFolder(int32_t folderId);
};

class DeleteFolder : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteFolder(const XpStringT& storedFolderPath);
    explicit DeleteFolder(int32_t folderId);
};

// Removes the one folder whose path equals the given one (compared with case) with its video
// thumbnails, contents, keyword and relations; folders below it keep theirs. All or nothing.
class HxDBSqlCommandDeleteRegisteredFolder : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteRegisteredFolder(const XpStringT& folderPath);
    // By FolderID: the folder's keyword, its relations and its row only; its contents and their
    // video thumbnails stay.
    explicit HxDBSqlCommandDeleteRegisteredFolder(int32_t folderId);
    const char16_t* GetName() const override { return u"DeleteRegisteredFolder"; }
};

// Removes every folder at or below the path with its keyword, relations, contents and video
// thumbnails. The subtree is found once; a failing statement throws, so that the transaction
// leaves every table as it was.
class HxDBSqlCommandDeleteAllBelowFolder : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteAllBelowFolder(const XpStringT& folderPath);
    const char16_t* GetName() const override { return u"DeleteAllBelowFolder"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;

  private:
    XpStringT folderPath_;
};

// One folder to register with the contents found in it (the input and the results of
// HxDBSqlCommandAddFolders).
struct HxDBFolderAddition {
    HxDBRegisteredFolderData folder;      // path (local form) and the folder's times on disk
    std::list<HxDBContentData> contents;  // update dates already aligned by the caller
    // The scenes of each content, in the order of `contents`; their ContentID is set when the
    // content is stored.
    std::vector<std::list<HxDBVideoThumbnailData>> scenes;
    // True when a row of the same path may exist already (it is then kept); false when the
    // caller has just found that none does, which saves a scan of the table.
    bool mayExist = false;

    // Results of the run.
    int32_t folderId = -1;
    int32_t keywordId = -1;
    std::vector<int32_t> contentIds;  // per content; -1 for a second record of one path
};

// Registers folders, each one whole or not at all: the folder keyword (type 1, named after the
// folder, dated with the folder's creation time, next UIOrder), the folder row naming it, every
// content with its relation to the keyword, and the contents' scenes. All folders of one command
// share its transaction. A row of the same path that exists already is kept and gets a keyword
// when it has no folder keyword of its own.
class HxDBSqlCommandAddFolders : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandAddFolders(std::vector<HxDBFolderAddition> folders);
    const char16_t* GetName() const override { return u"AddFolders"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBFolderAddition>& GetFolders() const { return folders_; }

  private:
    std::vector<HxDBFolderAddition> folders_;
};

// Mends what an interrupted or mis-matched registration of an older program left behind, in one
// transaction: every folder row whose keyword is missing, is no folder keyword, or is shared with
// another folder row that keeps it (the folder it is named after, else the first made) gets a
// folder keyword of its own (named after the folder, dated with the row's CreateDate); the content
// rows directly in such a folder (and in the folder that kept a shared keyword) are linked to the
// folder's keyword, a second row of one path is removed with its relations and scenes, and
// relations of the keyword to contents of other folders go; folder keywords that no folder row
// names, and relations to keywords that do not exist, are removed.
// Nothing is written when nothing needs mending.
class HxDBSqlCommandRepairFolderKeywords : public HxDBSqlCommand {
  public:
    const char16_t* GetName() const override { return u"RepairFolderKeywords"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    // The FolderIDs of the rows that got a keyword of their own.
    const std::vector<int32_t>& GetRepairedFolders() const { return repaired_; }

  private:
    std::vector<int32_t> repaired_;
};
