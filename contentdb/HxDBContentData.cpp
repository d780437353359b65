#include "contentdb/HxDBContentData.h"

#include <string>

#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"

bool HxDBContentData::AddSubFile(const XpStringT& path, int32_t type) {
    struct Slot {
        XpStringT* path;
        int32_t* type;
    };
    const Slot slots[] = {{&SubFilePath1, &SubFileType1},
                          {&SubFilePath2, &SubFileType2},
                          {&SubFilePath3, &SubFileType3},
                          {&SubFilePath4, &SubFileType4},
                          {&SubFilePath5, &SubFileType5}};
    for (const Slot& slot : slots) {
        if (slot.path->IsEmpty()) {
            *slot.path = path;
            *slot.type = type;
            return true;
        }
    }
    return false;
}

void HxDBContentData::ClearSubFiles() {
    for (XpStringT* path :
         {&SubFilePath1, &SubFilePath2, &SubFilePath3, &SubFilePath4, &SubFilePath5}) {
        *path = XpStringT();
    }
    for (int32_t* type :
         {&SubFileType1, &SubFileType2, &SubFileType3, &SubFileType4, &SubFileType5}) {
        *type = kHxFileTypeUnknown;
    }
}

namespace {

XpStringT TextAt(const SQLiteDB::SQLiteRecordset& row, int column) {
    const SQLiteDB::SQLiteRecordset::Proxy field = row.At(column);
    return HxFromUtf8(field.GetText(), field.GetTextLength());
}

XpStringT PathAt(const SQLiteDB::SQLiteRecordset& row, int column,
                 const XpSharedPtr<IHxPathConverter>& converter) {
    XpStringT text = TextAt(row, column);
    return converter && !text.IsEmpty() ? converter->ToLocalPath(text) : text;
}

}  // namespace

void HxDBRowReader<HxDBContentData, HxDBTagGetAllContents>::Read(
    const SQLiteDB::SQLiteRecordset& row, HxDBContentData& c) {
    const XpSharedPtr<IHxPathConverter> converter = HxGetPathConverter();
    c.ContentID = row.At(0).GetInt();
    c.ContentType = row.At(1).GetInt();
    c.FullPath = PathAt(row, 2, converter);
    c.FileSize = row.At(3).GetInt64();
    c.Date = XpDateTime(row.At(4).GetDouble());
    c.CreateDate = XpDateTime(row.At(5).GetDouble());
    c.UpdateDate = XpDateTime(row.At(6).GetDouble());
    c.GeoPosition.Set(row.At(7).GetDouble(), row.At(8).GetDouble());
    c.Ranking = row.At(9).GetInt();
    c.Width = row.At(10).GetInt();
    c.Height = row.At(11).GetInt();
    c.ExposureTimeNumerator = row.At(12).GetInt();
    c.ExposureTimeDenominator = row.At(13).GetInt();
    c.ISO = row.At(14).GetInt();
    c.Flash = row.At(15).GetInt();
    c.FocalLength = row.At(16).GetDouble();
    c.FNumber = row.At(17).GetDouble();
    c.Make = TextAt(row, 18);
    c.Model = TextAt(row, 19);
    c.SubFilePath1 = PathAt(row, 20, converter);
    c.SubFileType1 = row.At(21).GetInt();
    c.SubFilePath2 = PathAt(row, 22, converter);
    c.SubFileType2 = row.At(23).GetInt();
    c.SubFilePath3 = PathAt(row, 24, converter);
    c.SubFileType3 = row.At(25).GetInt();
    c.Comment = TextAt(row, 26);
    c.StatusFlag = row.At(27).GetInt();
    c.Mark = row.At(28).GetInt();
    c.Duration = row.At(29).GetDouble();
    c.SubFilePath4 = PathAt(row, 30, converter);
    c.SubFileType4 = row.At(31).GetInt();
    c.SubFilePath5 = PathAt(row, 32, converter);
    c.SubFileType5 = row.At(33).GetInt();
}

const std::string& HxDBContentAllColumns() {
    static const std::string columns =
        HxSqlColumnList(HxSqlSchemaTable(HxSqlTableId::kContent).columns);
    return columns;
}

const char* HxDBSqlCommandGetAllContentsEnumerator::GetSQLText() {
    static const std::string text = "SELECT " + HxDBContentAllColumns() + " FROM " +
                                    HxSqlSchemaTable(HxSqlTableId::kContent).name.from;
    return text.c_str();
}

bool HxDBSqlCommandGetAllContentsEnumerator::Execute(SQLiteDB::SQLiteConnection& connection) {
    static const std::string count =
        "SELECT " + HxSqlCall(kHxSqlCount, HxSqlSchemaColumn(HxSqlTableId::kContent, 0).text) +
        " FROM " + HxSqlSchemaTable(HxSqlTableId::kContent).name.from;
    rowCount_ = connection.Execute(count.c_str()).At(0).GetInt();
    return HxDBUTF8SqlCommand::Execute(connection);
}
