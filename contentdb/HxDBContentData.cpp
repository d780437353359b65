/*
 * Moves content records between their fields and the columns of the Content table. FieldAt is the
 * one map from a column's schema position to a field and its kind; the column lists choose
 * positions and their order, and the reading and binding functions walk such a list and let the
 * kind decide the conversion. Paths pass through the path converter in both directions, other text
 * only through UTF-8. The record's own methods manage its five sub file slots, in which an empty
 * path marks a free slot.
 */
#include "contentdb/HxDBContentData.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "contentdb/HxPathConverter.h"
#include "contentdb/HxSqlComposer.h"
#include "imaging/XpFormatCheckerContent.h"

// Takes the first slot with an empty path, so a gap is filled before the slots behind it. With all
// five taken it returns false and changes nothing. An empty path also returns true, but its slot
// still counts as free and the next call overwrites it.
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

// Path and type are reset together: AddSubFile looks only at the path, so a type left behind would
// stay visible on a free slot.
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

// Copies the paths slot by slot, gaps included, but not the types: each type is determined anew
// from the path, and the SubFileType fields of the other record are ignored.
void HxDBContentData::SetSubFilesFrom(const HxDBContentData& other) {
    const XpStringT* from[] = {&other.SubFilePath1, &other.SubFilePath2, &other.SubFilePath3,
                               &other.SubFilePath4, &other.SubFilePath5};
    XpStringT* paths[] = {&SubFilePath1, &SubFilePath2, &SubFilePath3, &SubFilePath4,
                          &SubFilePath5};
    int32_t* types[] = {&SubFileType1, &SubFileType2, &SubFileType3, &SubFileType4, &SubFileType5};
    // The three arrays run in parallel, so index i must mean the same slot in each; the bound 5 is
    // their common length.
    for (size_t i = 0; i < 5; ++i) {
        *paths[i] = *from[i];
        *types[i] = from[i]->IsEmpty()
                        ? kHxFileTypeUnknown
                        : static_cast<int32_t>(XpFormatCheckerGetTypeByContent(*from[i]));
    }
}

// The parameters follow the column positions 0 to 33 of FieldAt, which is why sub files 4 and 5
// come after the duration and not beside the first three. Latitude and longitude are two
// parameters but end in the one GeoPosition. Many neighbours share a type, so swapped arguments
// still compile.
HxDBContentData::HxDBContentData(
    int32_t contentId, int32_t contentType, const XpStringT& fullPath, int64_t fileSize,
    const XpDateTime& date, const XpDateTime& createDate, const XpDateTime& updateDate,
    double latitude, double longitude, int32_t ranking, int32_t width, int32_t height,
    int32_t exposureTimeNumerator, int32_t exposureTimeDenominator, int32_t iso, int32_t flash,
    double focalLength, double fNumber, const XpStringT& make, const XpStringT& model,
    const XpStringT& subFilePath1, int32_t subFileType1, const XpStringT& subFilePath2,
    int32_t subFileType2, const XpStringT& subFilePath3, int32_t subFileType3,
    const XpStringT& comment, int32_t statusFlag, int32_t mark, double duration,
    const XpStringT& subFilePath4, int32_t subFileType4, const XpStringT& subFilePath5,
    int32_t subFileType5)
    : ContentID(contentId),
      ContentType(contentType),
      FullPath(fullPath),
      FileSize(fileSize),
      Date(date),
      CreateDate(createDate),
      UpdateDate(updateDate),
      GeoPosition(latitude, longitude),
      Ranking(ranking),
      Width(width),
      Height(height),
      ExposureTimeNumerator(exposureTimeNumerator),
      ExposureTimeDenominator(exposureTimeDenominator),
      ISO(iso),
      Flash(flash),
      FocalLength(focalLength),
      FNumber(fNumber),
      Make(make),
      Model(model),
      SubFilePath1(subFilePath1),
      SubFileType1(subFileType1),
      SubFilePath2(subFilePath2),
      SubFileType2(subFileType2),
      SubFilePath3(subFilePath3),
      SubFileType3(subFileType3),
      Comment(comment),
      StatusFlag(statusFlag),
      Mark(mark),
      Duration(duration),
      SubFilePath4(subFilePath4),
      SubFileType4(subFileType4),
      SubFilePath5(subFilePath5),
      SubFileType5(subFileType5) {}

namespace {

// What a column holds and where its field is.
enum class Kind { kInt32, kInt64, kDate, kLatitude, kLongitude, kReal, kPath, kText };

// The address has lost its type; the kind alone tells the reader and the binder what to cast it
// to.
struct Field {
    Kind kind;
    void* address;
};

// The kind must match the member's real type, as both callers cast by it without a check. They
// also use the address without a null test, so each position that a column list can contain needs
// a case here.
Field FieldAt(HxDBContentData& c, int position) {
    switch (position) {
        case 0:
            return {Kind::kInt32, &c.ContentID};
        case 1:
            return {Kind::kInt32, &c.ContentType};
        case 2:
            return {Kind::kPath, &c.FullPath};
        case 3:
            return {Kind::kInt64, &c.FileSize};
        case 4:
            return {Kind::kDate, &c.Date};
        case 5:
            return {Kind::kDate, &c.CreateDate};
        case 6:
            return {Kind::kDate, &c.UpdateDate};
        // Positions 7 and 8 share one address; the kind tells which half of the position is meant.
        case 7:
            return {Kind::kLatitude, &c.GeoPosition};
        case 8:
            return {Kind::kLongitude, &c.GeoPosition};
        case 9:
            return {Kind::kInt32, &c.Ranking};
        case 10:
            return {Kind::kInt32, &c.Width};
        case 11:
            return {Kind::kInt32, &c.Height};
        case 12:
            return {Kind::kInt32, &c.ExposureTimeNumerator};
        case 13:
            return {Kind::kInt32, &c.ExposureTimeDenominator};
        case 14:
            return {Kind::kInt32, &c.ISO};
        case 15:
            return {Kind::kInt32, &c.Flash};
        case 16:
            return {Kind::kReal, &c.FocalLength};
        case 17:
            return {Kind::kReal, &c.FNumber};
        case 18:
            return {Kind::kText, &c.Make};
        case 19:
            return {Kind::kText, &c.Model};
        case 20:
            return {Kind::kPath, &c.SubFilePath1};
        case 21:
            return {Kind::kInt32, &c.SubFileType1};
        case 22:
            return {Kind::kPath, &c.SubFilePath2};
        case 23:
            return {Kind::kInt32, &c.SubFileType2};
        case 24:
            return {Kind::kPath, &c.SubFilePath3};
        case 25:
            return {Kind::kInt32, &c.SubFileType3};
        case 26:
            return {Kind::kText, &c.Comment};
        case 27:
            return {Kind::kInt32, &c.StatusFlag};
        case 28:
            return {Kind::kInt32, &c.Mark};
        case 29:
            return {Kind::kReal, &c.Duration};
        case 30:
            return {Kind::kPath, &c.SubFilePath4};
        case 31:
            return {Kind::kInt32, &c.SubFileType4};
        case 32:
            return {Kind::kPath, &c.SubFilePath5};
        case 33:
            return {Kind::kInt32, &c.SubFileType5};
        default:
            return {Kind::kInt32, nullptr};
    }
}

// Keeps the order given, which becomes the order of the SQL column text and of the values in a
// row.
std::vector<HxSqlColumn> ContentColumns(std::initializer_list<int> positions) {
    std::vector<HxSqlColumn> columns;
    for (int position : positions) {
        columns.push_back(HxSqlSchemaColumn(HxSqlTableId::kContent, position));
    }
    return columns;
}

// Erases by index, so it relies on the schema table listing its columns in position order, and on
// the index being within the list.
std::vector<HxSqlColumn> AllBut(int left) {
    std::vector<HxSqlColumn> columns = HxSqlSchemaTable(HxSqlTableId::kContent).columns;
    columns.erase(columns.begin() + left);
    return columns;
}

}  // namespace

const std::vector<HxSqlColumn>& HxDBContentAllColumnList() {
    static const std::vector<HxSqlColumn> columns =
        HxSqlSchemaTable(HxSqlTableId::kContent).columns;
    return columns;
}

// Leaves out positions 12 to 19 (exposure to model) and 26 (the comment); a record read with this
// list keeps whatever it held in those fields. Ranking, position 9, stands behind width and
// height, so an index in this list is not a position: index 9 is position 10, the width.
const std::vector<HxSqlColumn>& HxDBContentCalendarColumnList() {
    static const std::vector<HxSqlColumn> columns = ContentColumns(
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33});
    return columns;
}

// Without ContentID, so the first value to bind is ContentType and the second FullPath.
const std::vector<HxSqlColumn>& HxDBContentInsertColumnList() {
    static const std::vector<HxSqlColumn> columns = AllBut(0);
    return columns;
}

// Without FullPath, but with ContentID still in front; FileSize moves up to index 2.
const std::vector<HxSqlColumn>& HxDBContentUpdateColumnList() {
    static const std::vector<HxSqlColumn> columns = AllBut(2);
    return columns;
}

const std::string& HxDBContentAllColumns() {
    static const std::string columns = HxSqlColumnList(HxDBContentAllColumnList());
    return columns;
}

// Made from the calendar list itself, so a query with this text must be read with that same list.
const std::string& HxDBContentCalendarColumns() {
    static const std::string columns = HxSqlColumnList(HxDBContentCalendarColumnList());
    return columns;
}

namespace {

// Whether the UTF-8 bytes are the text, for a text of ASCII characters only (a quick test;
// false for any other text, which is then converted anew). No bytes (NULL) are the empty text.
bool SameAsciiText(const XpStringT& text, const char* bytes, int length) {
    // UTF-16 units are compared with bytes, which agree in number for ASCII. Null bytes come with
    // length 0, so the loop below never touches them.
    if (text.GetLength() != length) {
        return false;
    }
    const char16_t* chars = text.GetCStr();
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // The test for 0x80 is needed: the units 00C3 00A9 would otherwise equal the bytes C3 A9,
        // which are the single character 00E9.
        if (byte >= 0x80 || chars[i] != byte) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Pairs the row's columns with the list by index, so the query must have selected them in the
// list's order. Fields outside the list are not touched, which matters when one record is reused
// for several rows.
void HxDBReadContentColumns(const SQLiteDB::SQLiteRecordset& row,
                            const std::vector<HxSqlColumn>& columns, HxDBContentData& content) {
    // Asked once per row of an enumeration: the thread's copy, without a lock.
    const XpSharedPtr<IHxPathConverter>& converter = HxCurrentPathConverter();
    // The shorter side sets the limit: surplus columns of the row are ignored, and fields without
    // a column keep their value.
    const int count = std::min(static_cast<int>(columns.size()), row.GetColumnCount());
    for (int k = 0; k < count; ++k) {
        const SQLiteDB::SQLiteRecordset::Proxy column = row.At(k);
        const Field field = FieldAt(content, columns[static_cast<size_t>(k)].position);
        switch (field.kind) {
            case Kind::kInt32:
                *static_cast<int32_t*>(field.address) = column.GetInt();
                break;
            case Kind::kInt64:
                *static_cast<int64_t*>(field.address) = column.GetInt64();
                break;
            case Kind::kDate:
                *static_cast<XpDateTime*>(field.address) = XpDateTime(column.GetDouble());
                break;
            case Kind::kLatitude: {
                XpGeoPosition& position = *static_cast<XpGeoPosition*>(field.address);
                // Set takes both halves, so the other one is passed back unchanged; latitude and
                // longitude may therefore come in either order.
                position.Set(column.GetDouble(), position.GetLongitude());
                break;
            }
            case Kind::kLongitude: {
                XpGeoPosition& position = *static_cast<XpGeoPosition*>(field.address);
                position.Set(position.GetLatitude(), column.GetDouble());
                break;
            }
            case Kind::kReal:
                *static_cast<double*>(field.address) = column.GetDouble();
                break;
            case Kind::kPath:
            case Kind::kText: {
                const char* bytes = column.GetText();
                // The text is fetched before its length, the order SQLite asks for, because
                // fetching may convert the value and change its size.
                const int length = bytes != nullptr ? column.GetTextLength() : 0;
                XpStringT& field_text = *static_cast<XpStringT*>(field.address);
                // Paths may not take this shortcut: the field holds the local form and the row the
                // stored one, so equal characters would not prove that the conversion gives the
                // same path.
                if (field.kind == Kind::kText && SameAsciiText(field_text, bytes, length)) {
                    break;  // the text the record holds already (a reader's previous row)
                }
                XpStringT text = HxFromUtf8(bytes, length);
                // An empty path skips the converter and stays empty, so an unused sub file slot is
                // still recognised as free.
                if (field.kind == Kind::kPath && converter && !text.IsEmpty()) {
                    text = converter->ToLocalPath(text);
                }
                field_text = std::move(text);
                break;
            }
        }
    }
}

// Binds the list's column k to parameter first + k. With the insert list and first 1, ContentType
// goes to parameter 1 and FullPath to 2, so the statement must number its parameters in the list's
// order.
void HxDBBindContentColumns(SQLiteDB::SQLiteStatementHandleBase& statement, int first,
                            const std::vector<HxSqlColumn>& columns,
                            const HxDBContentData& content) {
    // Held by value, so the converter lives until the last column is bound.
    const XpSharedPtr<IHxPathConverter> converter = HxGetPathConverter();
    // The fields are only read; FieldAt serves both directions.
    HxDBContentData& fields = const_cast<HxDBContentData&>(content);
    const int last = statement.GetParameterCount();
    // Stops at the statement's last parameter; columns beyond it are left out without an error.
    for (size_t k = 0; k < columns.size() && first + static_cast<int>(k) <= last; ++k) {
        const int parameter = first + static_cast<int>(k);
        const Field field = FieldAt(fields, columns[k].position);
        switch (field.kind) {
            case Kind::kInt32:
                statement.BindInt(parameter, *static_cast<const int32_t*>(field.address));
                break;
            case Kind::kInt64:
                statement.BindInt64(parameter, *static_cast<const int64_t*>(field.address));
                break;
            case Kind::kDate:
                statement.BindDouble(parameter,
                                     static_cast<const XpDateTime*>(field.address)->GetValue());
                break;
            case Kind::kLatitude:
                statement.BindDouble(
                    parameter, static_cast<const XpGeoPosition*>(field.address)->GetLatitude());
                break;
            case Kind::kLongitude:
                statement.BindDouble(
                    parameter, static_cast<const XpGeoPosition*>(field.address)->GetLongitude());
                break;
            case Kind::kReal:
                statement.BindDouble(parameter, *static_cast<const double*>(field.address));
                break;
            case Kind::kPath:
            case Kind::kText: {
                const XpStringT& text = *static_cast<const XpStringT*>(field.address);
                // The mirror of the reading side: only a path that is not empty is turned into its
                // stored form before the conversion to UTF-8.
                const std::string utf8 =
                    HxToUtf8(field.kind == Kind::kPath && converter && !text.IsEmpty()
                                 ? converter->ToStoredPath(text)
                                 : text);
                // The length is counted in bytes, not characters: the single character 00E9 is
                // bound with length 2.
                statement.BindText(parameter, utf8.data(), static_cast<int>(utf8.size()));
                break;
            }
        }
    }
}
