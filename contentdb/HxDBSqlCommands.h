// The concrete commands of the command layer itself: the keyword of a content, the number of
// contents and the id of a content by its path. Built on the caller's thread, run on the
// database thread, read by the caller after a synchronous run (HxDBSqlCommand).
#pragma once

#include <cstdint>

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

// The ContentID of the first row whose FullPath equals the path without regard to case; -1 when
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
