/*
 * Supplies the SQL text, the three bound values and the row reading for one grouped query.
 * SetTheParameters fills the parameter numbers that the text names, and GetTheColumns turns each
 * result row into one entry of counts_. DayNumberOf repeats the day arithmetic of the SQL in C++,
 * so the two must change together.
 */
#include "contentdb/HxDBContentCalendarCounts.h"

#include <cmath>
#include <string>

#include "contentdb/HxSqlComposer.h"

HxDBSqlCommandGetContentCountsByDay::HxDBSqlCommandGetContentCountsByDay(const XpDateTime& first,
                                                                         const XpDateTime& beyond,
                                                                         int32_t minimumRanking)
    : first_(first.GetValue()), beyond_(beyond.GetValue()), minimumRanking_(minimumRanking) {}

const char* HxDBSqlCommandGetContentCountsByDay::GetSQLText() {
    // Built on the first call and kept: the range and the ranking are parameters, so the text is
    // the same for each object.
    static const std::string text = [] {
        const std::string& type = HxSqlSchemaColumn(HxSqlTableId::kContent, 1).text;
        const std::string& date = HxSqlSchemaColumn(HxSqlTableId::kContent, 4).text;
        const std::string& ranking = HxSqlSchemaColumn(HxSqlTableId::kContent, 9).text;
        // The second nearest the date, in whole days: CAST truncates, which is the floor for
        // the dates from 1899-12-30 on that the range admits.
        const std::string day = "CAST((" + date + "*86400.0+0.5) AS INTEGER)/86400";
        return "SELECT " + day + "," + type + "," + HxSqlCall(kHxSqlCount, "*") + " FROM " +
               HxSqlSchemaTable(HxSqlTableId::kContent).name.from + " WHERE " + date +
               ">=" + HxSqlParameter(1).text + " AND " + date + "<" + HxSqlParameter(2).text +
               " AND " + ranking + ">=" + HxSqlParameter(3).text + " GROUP BY 1,2 ORDER BY 1,2";
    }();
    return text.c_str();
}

SQLiteDB::SQLiteStatementRef HxDBSqlCommandGetContentCountsByDay::SetTheParameters(
    const SQLiteDB::SQLiteStatementRef& statement) {
    statement->BindDouble(1, first_);
    statement->BindDouble(2, beyond_);
    statement->BindInt(3, minimumRanking_);
    return statement;
}

bool HxDBSqlCommandGetContentCountsByDay::GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) {
    counts_.clear();
    if (recordset.IsAtEnd()) {
        return true;
    }
    // The recordset already stands on its first row, so the loop reads before it moves.
    do {
        counts_.push_back(
            {recordset.At(0).GetInt(), recordset.At(1).GetInt(), recordset.At(2).GetInt()});
    } while (recordset.MoveNext());
    return true;
}

int32_t HxDBSqlCommandGetContentCountsByDay::DayNumberOf(const XpDateTime& date) {
    // The date 1.999999 gives 172799.9136 seconds, rounded to 172800 and so day 2: the last half
    // second before midnight belongs to the next day.
    const auto second = static_cast<int64_t>(std::floor(date.GetValue() * 86400.0 + 0.5));
    return static_cast<int32_t>(second / 86400);
}
