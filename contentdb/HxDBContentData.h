// HxDBContentData: one row of the Content table, the record of a picture or movie that travels
// through the whole system, with its fields in the order of the table's columns. Also the column
// lists of the content commands, and how a record's fields are read from a row and bound to a
// statement by column code (the position of the column in the table). Only the path columns
// (FullPath, SubFilePath1 to 5) go through the stored-path converter, both ways; Make, Model and
// Comment are stored and read as they are. A record is a plain copyable value used by one thread
// at a time; the column lists are process-wide constants, safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "contentdb/HxDBProcessor.h"
#include "contentdb/HxSqlComposer.h"
#include "platform/XpDateTime.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpGeoPosition.h"
#include "platform/XpStringT.h"

// A file-type code as the content rows keep it: the same 32 bits, signed (the side-file codes at
// or above 0x80000000 are negative).
constexpr int32_t HxContentType(XpFileType type) {
    return static_cast<int32_t>(type);
}
// The file-type code of an unknown file.
constexpr int32_t kHxFileTypeUnknown = HxContentType(kXpFileTypeUnknown);

struct HxDBContentData {
    HxDBContentData() = default;
    // Every field in the order of the table's columns.
    HxDBContentData(int32_t contentId, int32_t contentType, const XpStringT& fullPath,
                    int64_t fileSize, const XpDateTime& date, const XpDateTime& createDate,
                    const XpDateTime& updateDate, double latitude, double longitude,
                    int32_t ranking, int32_t width, int32_t height, int32_t exposureTimeNumerator,
                    int32_t exposureTimeDenominator, int32_t iso, int32_t flash, double focalLength,
                    double fNumber, const XpStringT& make, const XpStringT& model,
                    const XpStringT& subFilePath1, int32_t subFileType1,
                    const XpStringT& subFilePath2, int32_t subFileType2,
                    const XpStringT& subFilePath3, int32_t subFileType3, const XpStringT& comment,
                    int32_t statusFlag, int32_t mark, double duration,
                    const XpStringT& subFilePath4, int32_t subFileType4,
                    const XpStringT& subFilePath5, int32_t subFileType5);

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
    // The five side-file paths of the other record, each with its kind judged by its content
    // (unknown for an empty slot).
    void SetSubFilesFrom(const HxDBContentData& other);
};

// Column lists of the content commands; each entry carries its column's position as its code.
// All 34 columns in table order.
const std::vector<HxSqlColumn>& HxDBContentAllColumnList();
// The 25 columns the calendar reads: Width and Height before Ranking; no EXIF values, Make,
// Model or Comment.
const std::vector<HxSqlColumn>& HxDBContentCalendarColumnList();
// The 33 columns without ContentID (an insert), and without FullPath (a full update).
const std::vector<HxSqlColumn>& HxDBContentInsertColumnList();
const std::vector<HxSqlColumn>& HxDBContentUpdateColumnList();
// The first two lists joined with "," and no blank (the select lists).
const std::string& HxDBContentAllColumns();
const std::string& HxDBContentCalendarColumns();

// Reads column k of the current row into the field whose position is entry k of the list, for
// every entry, stopping at the end of the list or of the row's columns.
void HxDBReadContentColumns(const SQLiteDB::SQLiteRecordset& row,
                            const std::vector<HxSqlColumn>& columns, HxDBContentData& content);
// Binds entry k of the list to parameter first + k, stopping after the statement's last
// parameter. Integers as 32 bits, FileSize as 64 bits, dates as day values, texts as UTF-8.
// Throws SQLiteException.
void HxDBBindContentColumns(SQLiteDB::SQLiteStatementHandleBase& statement, int first,
                            const std::vector<HxSqlColumn>& columns,
                            const HxDBContentData& content);

// The full-row reader: columns 0 to 33 in table order into the record.
struct HxDBTagGetAllContents {};
// The calendar reader: the 25 columns of the calendar list; every other field keeps its default.
struct HxDBTagGetAllContentsForCalendar {};

template <>
struct HxDBRowReader<HxDBContentData, HxDBTagGetAllContents> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, HxDBContentData& content) {
        HxDBReadContentColumns(row, HxDBContentAllColumnList(), content);
    }
};

template <>
struct HxDBRowReader<HxDBContentData, HxDBTagGetAllContentsForCalendar> {
    static void Read(const SQLiteDB::SQLiteRecordset& row, HxDBContentData& content) {
        HxDBReadContentColumns(row, HxDBContentCalendarColumnList(), content);
    }
};
