// HxDBVideoThumbnailData, one row of the VideoThumbnail table (one scene of a movie), and the
// commands on it: all scenes, the scenes of a keyword's movies, storing scenes singly or as a
// list, replacing the scenes of one or several movies, and deleting them. A replacement deletes
// and inserts in one transaction: when the delete fails, nothing is inserted, so scenes are never
// duplicated. Commands are built on the caller's thread, run on the database thread and read by
// the caller after a synchronous run; a record is a plain copyable value.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "contentdb/HxDBProcessor.h"

struct HxDBVideoThumbnailData {
    int32_t ThumbnailID = -1;  // -1: not stored
    int32_t ContentID = -1;    // the movie's Content row
    int32_t SceneType = 0;     // the scene's type bits
    double InTime = -1.0;      // seconds within the movie
    double OutTime = -1.0;
    double RepresentativeTime = -1.0;
    int32_t FilmrollIndex = -1;
};

// The seven columns in table order into a record.
struct HxDBTagGetAllVideoThumbnails {};

template <>
struct HxDBRowReader<HxDBVideoThumbnailData, HxDBTagGetAllVideoThumbnails> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, HxDBVideoThumbnailData& scene);
};

// Every scene row, in SQLite's order.
class HxDBSqlCommandGetAllVideoThumbnails
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBVideoThumbnailData>,
                                              HxDBTagGetAllVideoThumbnails> {
  public:
    const char16_t* GetName() const override { return u"GetAllVideoThumbnails"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBVideoThumbnailData>& GetThumbnails() const { return GetCollection(); }
};

// The scenes of every movie related to the keyword, each once.
class HxDBSqlCommandGetVideoThumbnailsByKeyword
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectCollection<std::vector<HxDBVideoThumbnailData>,
                                              HxDBTagGetAllVideoThumbnails>,
      public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetVideoThumbnailsByKeyword(int32_t keywordId);
    const char16_t* GetName() const override { return u"GetVideoThumbnailsByKeyword"; }
    const char* GetSQLText() override;
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    const std::vector<HxDBVideoThumbnailData>& GetThumbnails() const { return GetCollection(); }
};

// Stores one scene (its ThumbnailID is not written); ThumbnailID is the new row's id.
class HxDBSqlCommandSetVideoThumbnail
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorSetObject<HxDBVideoThumbnailData,
                                    HxDBTagFieldsDefined<HxDBSqlCommandSetVideoThumbnail>> {
  public:
    explicit HxDBSqlCommandSetVideoThumbnail(const HxDBVideoThumbnailData& scene);
    const char16_t* GetName() const override { return u"SetVideoThumbnail"; }
    const char* GetSQLText() override;
    void OnExecuted(SQLiteDB::SQLiteConnection& connection) override;
    // -1 until the insert ran.
    int32_t GetThumbnailID() const { return thumbnailId_; }

    static void BindFields(SQLiteDB::SQLiteStatementHandle& statement, int first,
                           const HxDBVideoThumbnailData& scene);

  private:
    int32_t thumbnailId_ = -1;
};

// One insert per scene, front to back.
class HxDBSqlCommandSetVideoThumbnailList : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandSetVideoThumbnailList(const std::list<HxDBVideoThumbnailData>& scenes);
    const char16_t* GetName() const override { return u"SetVideoThumbnailList"; }
};

// Deletes the scenes of one movie.
class HxDBSqlCommandDeleteVideoThumbnailByContentID : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteVideoThumbnailByContentID(int32_t contentId);
    const char16_t* GetName() const override { return u"DeleteVideoThumbnailByContentID"; }
};

// Deletes the scenes of several movies with one statement whose ids are written into its text;
// an empty list runs nothing. A failing delete throws, so that its tree is rolled back.
class HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs : public HxDBSqlCommand {
  public:
    explicit HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs(
        const std::list<int32_t>& contentIds);
    const char16_t* GetName() const override { return u"DeleteVideoThumbnailByMultiContentIDs"; }
    [[nodiscard]] bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    // The statement, empty for an empty list.
    const std::string& GetText() const { return text_; }

  private:
    std::string text_;
};

// Replaces the scenes of one movie: its scenes are deleted, then the list is stored.
class HxDBSqpCommandUpdateVideoThumbnailByContentID : public HxDBUTF8SqlCommand {
  public:
    HxDBSqpCommandUpdateVideoThumbnailByContentID(int32_t contentId,
                                                  const std::list<HxDBVideoThumbnailData>& scenes);
    const char16_t* GetName() const override { return u"UpdateVideoThumbnailByContentID"; }
};

// Replaces the scenes of several movies in the same way.
class HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs : public HxDBUTF8SqlCommand {
  public:
    HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs(
        const std::list<int32_t>& contentIds, const std::list<HxDBVideoThumbnailData>& scenes);
    const char16_t* GetName() const override { return u"UpdateVideoThumbnailByMultiContentIDs"; }
};
