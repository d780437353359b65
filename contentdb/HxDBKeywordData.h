// HxDBKeywordData, one row of the KeywordList table, and the commands on the two tables that tie
// keywords to contents: KeywordList and ContentKeywordRelation. A keyword stands for a
// registered folder (type 1); each content of the folder has one relation row to it. Parents
// recognise their sub-commands by GetName, so those texts are part of the interface. Commands
// are built on the caller's thread, run on the database thread (Execute, OnExecuted and
// OnSubCommandDone, one tree at a time) and read by the caller after a synchronous run; a record
// is a plain copyable value.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBProcessor.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// The keyword type of a registered folder, the only one the system writes.
constexpr int32_t kHxKeywordTypeFolder = 1;

struct HxDBKeywordData {
    HxDBKeywordData() = default;
    HxDBKeywordData(int32_t keywordId, const XpStringT& displayName, int32_t keywordType,
                    int32_t parentId, const XpDateTime& createDate, int32_t uiOrder, bool isHidden,
                    const XpStringT& comment);

    int32_t KeywordID = -1;  // -1: not stored
    XpStringT DisplayName;   // for a folder keyword the folder's own name
    int32_t KeywordType = 0;
    int32_t ParentID = -1;  // folder keywords: 0 (top level)
    XpDateTime CreateDate{0.0};
    int32_t UIOrder = -1;  // from 1 among the keywords of one parent; -1: assigned when stored
    bool IsHidden = false;
    XpStringT Comment;
};

// The KeywordID of the first keyword whose name equals the text (letter case folded); -1 when
// none.
class HxDBSqlCommandGetKeywordID : public HxDBUTF8SqlCommand,
                                   public HxDBProcessorGetTheColumnAsULongOfRecord,
                                   public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordID(const XpStringT& name);
    const char16_t* GetName() const override { return u"GetKeywordID"; }
    const char* GetSQLText() override;
    int32_t GetKeywordID() const { return static_cast<int32_t>(GetObject()); }
};

// The largest UIOrder among the children of a parent keyword; 0 when it has none.
class HxDBSqlCommandGetKeywordIUOrderMax : public HxDBUTF8SqlCommand,
                                           public HxDBProcessorGetTheColumnAsULongOfRecord,
                                           public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordIUOrderMax(int32_t parentId);
    // The parent found by its name first (a GetKeywordID sub-command).
    explicit HxDBSqlCommandGetKeywordIUOrderMax(const XpStringT& parentName);
    // The parent is the record's ParentID.
    explicit HxDBSqlCommandGetKeywordIUOrderMax(const HxDBKeywordData& keyword);
    const char16_t* GetName() const override { return u"GetKeywordUIOrderMax"; }
    const char* GetSQLText() override;
    bool OnSubCommandDone(HxDBSqlCommand* subCommand) override;
    int32_t GetMaxUIOrder() const { return static_cast<int32_t>(GetObject()); }
};

// One keyword by id; KeywordID -1, and Execute false, when there is none.
class HxDBSqlCommandGetKeywordByID
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObject<HxDBKeywordData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandGetKeywordByID>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordByID(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetKeywordByID"; }
    const char* GetSQLText() override;
    const HxDBKeywordData& GetKeyword() const { return GetObject(); }

    // The columns of the full KeywordList select by their positions.
    static void ReadRow(const SQLiteDB::SQLiteRecordset& row, HxDBKeywordData& keyword);
};

// Every keyword related to a content, each once, in SQLite's order.
class HxDBSqlCommandGetKeywordListRelatedToContentsID
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::list<HxDBKeywordData>,
                                              HxDBTagFieldsDefined<HxDBSqlCommandGetKeywordByID>>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordListRelatedToContentsID(int32_t contentId);
    const char16_t* GetName() const override { return u"GetKeywordListRelatedToContentsID"; }
    const char* GetSQLText() override;
    const std::list<HxDBKeywordData>& GetKeywords() const { return GetCollection(); }
};

// The UIOrder of one keyword, found by id or by name (letter case folded); 0 when there is none.
class HxDBSqlCommandGetKeywordIUOrder : public HxDBUTF8SqlCommand,
                                        public HxDBProcessorGetTheColumnAsULongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordIUOrder(int32_t keywordId);
    explicit HxDBSqlCommandGetKeywordIUOrder(const XpStringT& name);
    const char16_t* GetName() const override { return u"GetKeywordUIOrder"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;
    int32_t GetUIOrder() const { return static_cast<int32_t>(GetObject()); }

  private:
    bool byName_;
    int32_t keywordId_ = -1;
    XpStringT name_;
};

// The DisplayName of one keyword; empty when there is none.
class HxDBSqlCommandGetKeywordName : public HxDBUTF8SqlCommand,
                                     public HxDBProcessorGetTheColumnAsStringOfRecord,
                                     public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordName(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetKeywordName"; }
    const char* GetSQLText() override;
    const XpStringT& GetKeywordName() const { return GetObject(); }
};

// Every keyword, in SQLite's order, sized by a count first.
class HxDBSqlCommandGetKeywordList
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBKeywordData>,
                                              HxDBTagFieldsDefined<HxDBSqlCommandGetKeywordByID>> {
  public:
    const char16_t* GetName() const override { return u"GetKeywordList"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBKeywordData>& GetKeywords() const { return GetCollection(); }
};

// A folder keyword with the last-write time and the (local) path of its registered folder.
struct HxDBKeywordDataWithFolderInfo : HxDBKeywordData {
    XpDateTime FolderUpdateDate{0.0};
    XpStringT FolderPath;
};

// Every folder keyword (type 1) that has a registered folder, with that folder's data.
class HxDBSqlCommandGetKeywordWithFolderInfoList
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<
          std::vector<HxDBKeywordDataWithFolderInfo>,
          HxDBTagFieldsDefined<HxDBSqlCommandGetKeywordWithFolderInfoList>> {
  public:
    const char16_t* GetName() const override { return u"GetKeywordListWithFolderInfo"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBKeywordDataWithFolderInfo>& GetKeywords() const {
        return GetCollection();
    }

    // The eight keyword columns, then UpdateDate and FolderPath of the folder.
    static void ReadRow(const SQLiteDB::SQLiteRecordset& row,
                        HxDBKeywordDataWithFolderInfo& keyword);
};

// Sets or clears the hidden flag of one keyword.
class HxDBSqlCommandUpdateKeywordHidden : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateKeywordHidden(int32_t keywordId, bool hidden);
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t keywordId_;
    bool hidden_;
};

// The keyword of the registered folder whose path equals the given one (compared with case);
// -1 when the folder is not registered.
class HxDBSqlCommandGetKeywordIDInRegisteredFolder
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetTheColumnAsLongOfRecord,
      public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordIDInRegisteredFolder(const XpStringT& folderPath);
    const char16_t* GetName() const override { return u"GetKeywordIDInRegisteredFolder"; }
    const char* GetSQLText() override;
    int32_t GetKeywordID() const { return GetObject(); }
};

// Inserts a keyword. A record whose UIOrder is -1 gets the largest UIOrder of its parent's
// children plus 1 (a GetKeywordUIOrderMax sub-command that runs first).
class HxDBSqlCommandSetKeyword
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorSetObject<HxDBKeywordData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandSetKeyword>> {
  public:
    explicit HxDBSqlCommandSetKeyword(const HxDBKeywordData& keyword);
    const char16_t* GetName() const override { return u"SetKeyword"; }
    const char* GetSQLText() override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    bool OnSubCommandDone(HxDBSqlCommand* subCommand) override;
    // The KeywordID of the new row; -1 until the insert ran.
    int32_t GetKeywordID() const { return keywordId_; }

    static void BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                           const HxDBKeywordData& keyword);

  private:
    int32_t keywordId_ = -1;
};

// Inserts one relation row. Ids that are not given are found by sub-commands that run first: the
// content inserted from a record, or looked up by path; the keyword looked up by name. When an id
// is still -1 afterwards (nothing found), no relation is written and the content id stays -1.
class HxDBSqlCommandSetKeywordOntoContents : public HxDBUTF8SqlCommand {
  public:
    // Inserts the content first (HxDBSqlCommandSetContents).
    HxDBSqlCommandSetKeywordOntoContents(const HxDBContentData& content, int32_t keywordId);
    HxDBSqlCommandSetKeywordOntoContents(int32_t contentId, const XpStringT& keywordName);
    HxDBSqlCommandSetKeywordOntoContents(const XpStringT& contentPath, int32_t keywordId);
    HxDBSqlCommandSetKeywordOntoContents(const XpStringT& contentPath,
                                         const XpStringT& keywordName);
    const char16_t* GetName() const override { return u"SetKeywordOntoContents"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    bool OnSubCommandDone(HxDBSqlCommand* subCommand) override;
    // The ContentID of the related content once the relation was written; -1 before.
    int32_t GetContentID() const { return resultContentId_; }

  private:
    int32_t contentId_ = -1;
    int32_t keywordId_ = -1;
    int32_t resultContentId_ = -1;
};

// Inserts every record of the list, front to back, each followed by its relation to the
// keyword, all in one transaction. A record whose FullPath an earlier record of the list already
// has is left out: one file is one content.
class HxDBSqlCommandSetContentList : public HxDBSqlCommand {
  public:
    HxDBSqlCommandSetContentList(const std::list<HxDBContentData>& contents, int32_t keywordId);
    const char16_t* GetName() const override { return u"SetContentList"; }
};
