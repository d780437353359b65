// The concrete commands of the command layer itself: the keyword of a content, the number of
// contents and the id of a content by its path. Built on the caller's thread, run on the
// database thread, read by the caller after a synchronous run (HxDBSqlCommand). Also the
// statement helpers that the commands with an Execute of their own share; they run on the
// database thread and throw SQLiteException.
#pragma once

#include <cstdint>
#include <string>

#include "contentdb/HxDBProcessor.h"

// The KeywordID of the first relation row of a content; -1 when it has none (Execute then
// reports false).
class HxDBSqlCommandGetKeywordIDByContentID : public HxDBUTF8SqlCommand,
                                              public HxDBProcessorGetTheColumnAsLongOfRecord,
                                              public HxDBProcessorSetTheParameterAsLongOfRecord {
  public:
    explicit HxDBSqlCommandGetKeywordIDByContentID(int32_t contentId);
    const char16_t* GetName() const override { return u"GetKeywordIDByContentID"; }
    const char* GetSQLText() override;
    int32_t GetKeywordID() const { return GetObject(); }
};

// The number of Content rows; 0 before the run.
class HxDBSqlCommandGetContentCount : public HxDBUTF8SqlCommand,
                                      public HxDBProcessorGetTheColumnAsLongOfRecord {
  public:
    HxDBSqlCommandGetContentCount();
    const char16_t* GetName() const override { return u"GetContentCount"; }
    const char* GetSQLText() override;
    int32_t GetCount() const { return GetObject(); }
};

// The ContentID of the first row whose FullPath equals the path with case; -1 when
// none. The path is turned into its stored form when the command is made.
class HxDBSqlCommandGetContentsID : public HxDBUTF8SqlCommand,
                                    public HxDBProcessorGetTheColumnAsLongOfRecord,
                                    public HxDBProcessorSetTheParameterAsStringOfRecord {
  public:
    explicit HxDBSqlCommandGetContentsID(const XpStringT& path);
    const char16_t* GetName() const override { return u"GetContentsID"; }
    const char* GetSQLText() override;
    int32_t GetContentID() const { return GetObject(); }
};

// Runs a statement with ?1 bound to the integer or the UTF-8 text (when given) and returns the
// integer in column 0 of its first row (0 when there is no row): the counts by which the
// commands reserve their results.
int32_t HxDBQueryCount(SQLiteDB::SQLiteConnection& connection, const std::string& sql);
int32_t HxDBQueryCount(SQLiteDB::SQLiteConnection& connection, const std::string& sql,
                       int32_t parameter);
// Runs a statement to its first step with ?1 bound to the UTF-8 text.
void HxDBRunWithText(SQLiteDB::SQLiteConnection& connection, const std::string& sql,
                     const std::string& utf8Parameter);
// Runs a statement without parameters to its first step.
void HxDBRun(SQLiteDB::SQLiteConnection& connection, const std::string& sql);
