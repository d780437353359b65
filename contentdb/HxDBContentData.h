// HxDBContentData: one row of the Content table, the record of a picture or movie that travels
// through the whole system, with its fields in the order of the table's columns. Also its
// positional row reader (HxDBTagGetAllContents) and the enumeration of all contents that streams
// the rows to a sink on the database thread. A record is a plain copyable value used by one
// thread at a time.
#pragma once

#include <cstdint>

#include "contentdb/HxDBProcessor.h"
#include "platform/XpDateTime.h"
#include "platform/XpGeoPosition.h"
#include "platform/XpStringT.h"

// The file-type code of an unknown file.
constexpr int32_t kHxFileTypeUnknown = 0x01000000;

struct HxDBContentData {
    int32_t ContentID = -1;
    int32_t ContentType = kHxFileTypeUnknown;
    XpStringT FullPath;
    int64_t FileSize = -1;
    XpDateTime Date{0.0};
    XpDateTime CreateDate{0.0};
    XpDateTime UpdateDate{0.0};
    XpGeoPosition GeoPosition;  // Latitude and Longitude; 1000.0 in both: no position
    int32_t Ranking = 0;
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t ExposureTimeNumerator = -1;
    int32_t ExposureTimeDenominator = -1;
    int32_t ISO = -1;
    int32_t Flash = -1;
    double FocalLength = -1.0;
    double FNumber = -1.0;
    XpStringT Make;
    XpStringT Model;
    XpStringT SubFilePath1;
    int32_t SubFileType1 = kHxFileTypeUnknown;
    XpStringT SubFilePath2;
    int32_t SubFileType2 = kHxFileTypeUnknown;
    XpStringT SubFilePath3;
    int32_t SubFileType3 = kHxFileTypeUnknown;
    XpStringT Comment;
    int32_t StatusFlag = 0;  // bit 0: the content was edited
    int32_t Mark = 0;
    double Duration = -1.0;  // seconds
    XpStringT SubFilePath4;
    int32_t SubFileType4 = kHxFileTypeUnknown;
    XpStringT SubFilePath5;
    int32_t SubFileType5 = kHxFileTypeUnknown;

    // Stores the side file in the first slot (1 to 5) whose path is empty; false, and nothing
    // changed, when all five are used.
    bool AddSubFile(const XpStringT& path, int32_t type);
    // Empties the five paths and sets the five types to unknown.
    void ClearSubFiles();
};

// The positional full-row reader: columns 0 to 33 in table order into a record with the
// defaults. The paths (FullPath, SubFilePath1 to 5) come back through the path converter; Make,
// Model and Comment are returned as stored.
struct HxDBTagGetAllContents {};

template <>
struct HxDBRowReader<HxDBContentData, HxDBTagGetAllContents> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, HxDBContentData& content);
};

// The 34 Content columns in table order, joined with "," (the select list of every full read).
const std::string& HxDBContentAllColumns();

// Every Content row, streamed: Execute counts the rows ("SELECT COUNT(ContentID) FROM Content")
// and keeps the recordset of "SELECT ALLCOLS FROM Content" for a sink that reads it inside the
// same transaction (DBAccessThread::RunManualQuery).
class HxDBSqlCommandGetAllContentsEnumerator
    : public HxDBUTF8SqlCommand,
      public HxDBProcessorGetObjectEnumerator<HxDBContentData, HxDBTagGetAllContents> {
  public:
    const char16_t* GetName() const override { return u"GetAllContentsEnumerator"; }
    const char* GetSQLText() override;
    bool Execute(SQLiteDB::SQLiteConnection& connection) override;
    // The row count taken before the enumeration; 0 before the run.
    int32_t GetRowCount() const { return rowCount_; }

  private:
    int32_t rowCount_ = 0;
};
