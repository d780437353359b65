// The writes of the Content table: inserting a record, updating the columns a file change
// alters, the dates or the size of the picture, rewriting a whole record, changing rankings, and
// deleting contents by id, by file path, by a list of ids and by registered folder, together
// with their keyword relations and video thumbnails. A command that groups others runs no
// statement itself; its sub-commands run first, in the order of addition, and the whole tree
// shares one transaction, so a failure anywhere in it leaves every table as it was. Built on the
// caller's thread, run on the database thread, read by the caller after a synchronous run.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBProcessor.h"

// Inserts the record (its ContentID is not written: SQLite gives the row the next id).
class HxDBSqlCommandSetContents
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorSetObject<HxDBContentData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandSetContents>> {
  public:
    explicit HxDBSqlCommandSetContents(const HxDBContentData& content);
    const char16_t* GetName() const override { return u"SetContents"; }
    const char* GetSQLText() override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    // The ContentID of the new row; -1 until the insert ran.
    int32_t GetContentID() const { return insertedId_; }

    static void BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                           const HxDBContentData& content);

  private:
    int32_t insertedId_ = -1;
};

// The five (SubFilePath, SubFileType) pairs of a record, slot 1 first.
using HxDBSubFiles = std::array<std::pair<XpStringT, int32_t>, 5>;
HxDBSubFiles HxDBGetSubFiles(const HxDBContentData& content);

// Writes what a file change alters: FileSize, UpdateDate, Date, Width and Height, and in the long
// form also the five side-file pairs.
class HxDBSqlCommandUpdateContentsForFile : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateContentsForFile(int32_t contentId, int64_t fileSize,
                                        const XpDateTime& updateDate, const XpDateTime& date,
                                        int32_t width, int32_t height);
    HxDBSqlCommandUpdateContentsForFile(int32_t contentId, int64_t fileSize,
                                        const XpDateTime& updateDate, const XpDateTime& date,
                                        int32_t width, int32_t height,
                                        const HxDBSubFiles& subFiles);
    const char16_t* GetName() const override { return u"UpdateContentsForFile"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t contentId_;
    int64_t fileSize_;
    double updateDate_;
    double date_;
    int32_t width_;
    int32_t height_;
    bool withSubFiles_;
    HxDBSubFiles subFiles_;
};

// One file update per record, front to back: the long form when the record has a first side
// file, the short one otherwise.
class HxDBSqlCommandUpdateContentsListForFile : public HxDBUTF8SqlCommand {
  public:
    explicit HxDBSqlCommandUpdateContentsListForFile(const std::list<HxDBContentData>& contents);
    const char16_t* GetName() const override { return u"UpdateContentsListForFile"; }
};

// Overwrites every column but ContentID and FullPath from the record.
class HxDBSqlCommandUpdateDCFContent
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorSetObject<HxDBContentData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandUpdateDCFContent>> {
  public:
    explicit HxDBSqlCommandUpdateDCFContent(const HxDBContentData& content);
    const char16_t* GetName() const override { return u"UpdateDCFContent"; }
    const char* GetSQLText() override;

    static void BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                           const HxDBContentData& content);
};

class HxDBSqlCommandUpdateDCFContentList : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandUpdateDCFContentList(const std::list<HxDBContentData>& contents);
    const char16_t* GetName() const override { return u"UpdateDCFContentList"; }
};

class HxDBSqlCommandUpdateContentRanking : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateContentRanking(int32_t contentId, int32_t ranking);
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t contentId_;
    int32_t ranking_;
};

// FileSize, Date and UpdateDate of the record's content.
class HxDBSqlCommandUpdateContentsDate : public HxDBUTF8SqlCommand {
  public:
    explicit HxDBSqlCommandUpdateContentsDate(const HxDBContentData& content);
    const char16_t* GetName() const override { return u"UpdateContentsDate"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t contentId_;
    int64_t fileSize_;
    double date_;
    double updateDate_;
};

// One HxDBSqlCommandUpdateContentsDate per record, front to back, in one transaction.
class HxDBSqlCommandUpdateContentsDataList : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandUpdateContentsDataList(const std::list<HxDBContentData>& contents);
    const char16_t* GetName() const override { return u"UpdateContentsDataList"; }
};

// Width and Height of one content.
class HxDBSqlCommandUpdateContentResolution : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandUpdateContentResolution(int32_t contentId, int32_t width, int32_t height);
    const char16_t* GetName() const override { return u"UpdateContentResolution"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    int32_t contentId_;
    int32_t width_;
    int32_t height_;
};

// One ranking for every content of a list of ids: one bound update per id, in one transaction.
class HxDBSqlCommandUpdateContentsRanking : public HxDBSqlCommand {
  public:
    HxDBSqlCommandUpdateContentsRanking(const std::list<int32_t>& contentIds, int32_t ranking);
    const char16_t* GetName() const override { return u"UpdateContentsRanking"; }
};

// A delete with two forms over process-wide texts: an id bound as integer, or a text (a stored
// path, never converted here) bound as UTF-8 to ?1.
class HxDBDeleteByIdOrText : public HxDBUTF8SqlCommand {
  public:
    HxDBDeleteByIdOrText(const std::string* text, int32_t id);
    HxDBDeleteByIdOrText(const std::string* text, const XpStringT& value);
    const char* GetSQLText() override { return text_->c_str(); }
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;

  private:
    const std::string* text_;  // process-wide
    bool byText_;
    int32_t id_ = -1;
    XpStringT value_;
};

// The Content row, the relation rows and the video thumbnails of one ContentID.
class DeleteContent : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteContent(int32_t contentId);
    // The rows whose FullPath equals the stored file path (compared with case).
    explicit DeleteContent(const XpStringT& storedFilePath);
};

// The relation rows or the video thumbnails of one ContentID, or of the contents whose FullPath
// equals a stored file path (compared with case).
class DeleteContentRelation : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteContentRelation(int32_t contentId);
    explicit DeleteContentRelation(const XpStringT& storedFilePath);
};

class DeleteVideoThumbnail : public HxDBDeleteByIdOrText {
  public:
    explicit DeleteVideoThumbnail(int32_t contentId);
    explicit DeleteVideoThumbnail(const XpStringT& storedFilePath);
};

// Deletes one content: its relations, its video thumbnails, then its row.
class HxDBSqlCommandDeleteContents : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteContents(int32_t contentId);
    // The contents whose FullPath equals the path (stored form, compared with case).
    explicit HxDBSqlCommandDeleteContents(const XpStringT& filePath);
    const char16_t* GetName() const override { return u"DeleteContents"; }
};

// Deletes the contents of a list (only their ContentIDs are used) with their relations and
// video thumbnails: three statements with the ids written into their texts. An empty list
// deletes nothing. A failing statement throws, so that the transaction leaves all three tables
// as they were.
class HxDBSqlCommandDeleteContentListByContentIDWithoutCommand : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteContentListByContentIDWithoutCommand(
        const std::list<HxDBContentData>& contents);
    const char16_t* GetName() const override {
        return u"DeleteContentListByContentIDWithoutCommand";
    }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;

    // The three texts, in the order they run (empty for an empty list).
    const std::string& GetRelationText() const { return relationText_; }
    const std::string& GetVideoThumbnailText() const { return videoThumbnailText_; }
    const std::string& GetContentText() const { return contentText_; }

  private:
    std::string relationText_;
    std::string videoThumbnailText_;
    std::string contentText_;
};

// A statement over a process-wide text with one integer bound to ?1.
class IntParamsCommand : public HxDBDeleteByIdOrText {
  public:
    IntParamsCommand(const std::string* text, int32_t value) : HxDBDeleteByIdOrText(text, value) {}
};

// Deletes the contents of a list (only their ContentIDs are used) with their relations and
// video thumbnails through three bound deletes per content, all in one transaction.
class HxDBSqlCommandDeleteContentListByContentID : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteContentListByContentID(const std::list<HxDBContentData>& contents);
    const char16_t* GetName() const override { return u"DeleteContentListByContentID"; }
};

// The contents related to the keyword of the registered folder whose path equals the given
// stored path (compared with case). Runs before that keyword's relation rows are deleted.
class DeleteContentsInFolder : public HxDBUTF8SqlCommand,
                               public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit DeleteContentsInFolder(const XpStringT& storedFolderPath)
        : HxDBProcessorSetTheParameterAsStringOfRecord(storedFolderPath) {}
    const char* GetSQLText() override;
};
