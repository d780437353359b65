/*
 * Runs SQL through the SQLiteDB layer and checks how it hands results, bound values and errors
 * back to its callers. A connection turns text into a statement, either prepared or already run to
 * its first row, and a recordset then walks the rows and reaches columns and parameters through
 * proxies. Failures arrive as SQLiteException carrying SQLite's result code. Most tests use an
 * in-memory database; those that need a second connection, or the sqlite3 shell as an independent
 * reader or writer, use a file in a temporary folder. Functions are registered with the layer, not
 * with a connection, so each test registers a name of its own.
 */
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "contentdb/SQLiteDB.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::Sqlite3;
using contentdb_test::TempDir;
using SQLiteDB::SQLiteConnection;
using SQLiteDB::SQLiteException;
using SQLiteDB::SQLiteRecordset;

namespace {

// Returns the number of its arguments; stands for any registered function.
void CountArguments(sqlite3_context* context, int argc, sqlite3_value**) {
    sqlite3_result_int(context, argc);
}

// The user data is a small number stored in the pointer itself and never dereferenced, so the
// result tells which registration SQLite is calling.
void ReturnUserData(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_int(context,
                       static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context))));
}

// Gives 0, the value of SQLITE_OK, when nothing is thrown, so one comparison covers both success
// and failure. Rows the statement returns are dropped.
int ErrorCodeOf(SQLiteConnection& connection, const char* sql) {
    try {
        connection.Execute(sql);
    } catch (const SQLiteException& e) {
        return e.GetCode();
    }
    return 0;
}

TEST(SQLiteConnectionTest, RegisteredFunctionsReachOnlyConnectionsOpenedAfterwards) {
    TempDir dir;
    // Must be opened before the registration below; the test compares it with a connection to the
    // same file opened after it.
    SQLiteConnection before(dir.File("a.db").c_str());
    SQLiteDB::RegisterFunction("test_argument_count", nullptr, CountArguments, 2);
    SQLiteConnection after(dir.File("a.db").c_str());

    SQLiteRecordset rows = after.Execute("SELECT test_argument_count(1, 2)");
    ASSERT_FALSE(rows.IsAtEnd());
    EXPECT_EQ(rows.At(0).GetInt(), 2);
    // The older connection does not know the name, so SQLite refuses the text with its general
    // error code.
    EXPECT_EQ(ErrorCodeOf(before, "SELECT test_argument_count(1, 2)"), SQLITE_ERROR);
}

TEST(SQLiteConnectionTest, ASecondRegistrationOfTheSameNameAndEncodingKeepsTheFirst) {
    SQLiteDB::RegisterFunction("test_first_wins", SQLiteDB::kSQLiteUtf8,
                               reinterpret_cast<void*>(intptr_t{1}), ReturnUserData, 0);
    // Differs from the first registration in its user data alone; a result of 2 would mean that it
    // had replaced the first.
    SQLiteDB::RegisterFunction("test_first_wins", SQLiteDB::kSQLiteUtf8,
                               reinterpret_cast<void*>(intptr_t{2}), ReturnUserData, 0);
    SQLiteConnection connection(":memory:");
    EXPECT_EQ(connection.Execute("SELECT test_first_wins()").At(0).GetInt(), 1);
}

TEST(SQLiteConnectionTest, EncodingsMapToTheLibraryConstants) {
    const int expected[][2] = {{SQLiteDB::kSQLiteUtf8, SQLITE_UTF8},
                               {SQLiteDB::kSQLiteUtf16Native, SQLITE_UTF16},
                               {SQLiteDB::kSQLiteUtf16BigEndian, SQLITE_UTF16BE},
                               {SQLiteDB::kSQLiteUtf16LittleEndian, SQLITE_UTF16LE},
                               {SQLiteDB::kSQLiteAnyEncoding, SQLITE_ANY},
                               {17, SQLITE_ANY}};
    for (const auto& [ours, library] : expected) {
        EXPECT_EQ(SQLiteDB::SQLiteEncodingConstant(ours), library) << ours;
    }
}

TEST(SQLiteRecordsetTest, OpenPositionsOnTheFirstRowOrAtTheEnd) {
    SQLiteConnection connection(":memory:");
    connection.Execute("CREATE TABLE t (x integer)");
    // Execute has already run the statement when it returns, so a statement without result rows is
    // at its end at once. The 8 read below shows that both writes took place.
    EXPECT_TRUE(connection.Execute("INSERT INTO t VALUES (7)").IsAtEnd());
    EXPECT_TRUE(connection.Execute("UPDATE t SET x = 8").IsAtEnd());
    EXPECT_TRUE(connection.Execute("SELECT x FROM t WHERE x = 0").IsAtEnd());

    SQLiteRecordset rows = connection.Execute("SELECT x FROM t");
    ASSERT_FALSE(rows.IsAtEnd());
    EXPECT_EQ(rows.At(0).GetInt(), 8);
    EXPECT_FALSE(rows.MoveNext());
    EXPECT_TRUE(rows.IsAtEnd());
    // At its end MoveNext does not step again (a reset statement would start over).
    EXPECT_FALSE(rows.MoveNext());
}

TEST(SQLiteRecordsetTest, ATextWithoutStatementRunsNothing) {
    SQLiteConnection connection(":memory:");
    EXPECT_FALSE(connection.Prepare("  -- only a comment"));
    EXPECT_TRUE(connection.Execute("   ").IsAtEnd());
}

TEST(SQLiteRecordsetTest, PrepareReportsTheRestOfATextOfSeveralStatements) {
    SQLiteConnection connection(":memory:");
    const char* text = "SELECT 1; SELECT 2";
    const char* rest = nullptr;
    // The rest points into the caller's text just behind the first semicolon, which is why the
    // blank before the second SELECT is still there.
    EXPECT_TRUE(connection.Prepare(text, &rest));
    EXPECT_STREQ(rest, " SELECT 2");
}

TEST(SQLiteRecordsetTest, AnErrorInTheMiddleOfAnEnumerationIsAnError) {
    SQLiteConnection connection(":memory:");
    connection.Execute("CREATE TABLE t (x integer)");
    // The rowid order used by the query puts the failing value third, after two good rows and
    // before another good one.
    connection.Execute("INSERT INTO t VALUES (1), (2), (-9223372036854775808), (4)");
    // abs() of the smallest integer overflows: SQLite fails the step of the third row.
    SQLiteRecordset rows = connection.Execute("SELECT abs(x) FROM t ORDER BY rowid");
    // Execute has already fetched row 1, so the first MoveNext yields row 2 and the second one
    // meets the overflow.
    EXPECT_EQ(rows.At(0).GetInt(), 1);
    EXPECT_TRUE(rows.MoveNext());
    try {
        rows.MoveNext();
        FAIL() << "the failed step looked like the end of the rows";
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetCode(), SQLITE_ERROR);
        EXPECT_NE(e.GetMessage().find("integer overflow"), std::string::npos) << e.GetMessage();
    }
    // A failed step does not count as the end, so IsAtEnd cannot be used to tell that the
    // enumeration is over after an exception.
    EXPECT_FALSE(rows.IsAtEnd());
}

TEST(SQLiteRecordsetTest, BindingAParameterThatDoesNotExistThrowsCode25) {
    SQLiteConnection connection(":memory:");
    SQLiteRecordset statement(connection.Prepare("SELECT 1"));
    try {
        statement.At(1).BindInt(5);
        FAIL();
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetCode(), SQLITE_RANGE);
    }
    // A proxy's parameter 0 is parameter 0, which SQLite refuses as well.
    SQLiteRecordset withParameter(connection.Prepare("SELECT ?1"));
    EXPECT_THROW(withParameter.At(1).Parameter(0).BindInt(1), SQLiteException);
    EXPECT_NO_THROW(withParameter.At(1).Parameter(1).BindInt(1));
}

TEST(SQLiteRecordsetTest, ProxiesCountColumnsAndParametersFromTheirIndex) {
    SQLiteConnection connection(":memory:");
    SQLiteRecordset statement(connection.Prepare("SELECT ?1, ?2, ?3"));
    // Parameters count from 1, so the proxy's own index is its Parameter(1): 2 + 1 - 1 = 2, and
    // Parameter(2) gives 2 + 2 - 1 = 3.
    statement.At(2).Parameter(1).BindInt(20);  // parameter 2
    statement.At(2).Parameter(2).BindInt(30);  // parameter 3
    statement.At(1).BindInt(10);
    // Runs the prepared statement with the values bound so far, so the binds have to come first.
    SQLiteRecordset rows = SQLiteRecordset::Open(statement.GetStatementRef());
    EXPECT_EQ(rows.At(0).GetInt(), 10);
    // Columns count from 0 and the offsets simply add up: 1 + 1 = 2 is the third column, which
    // holds 30.
    EXPECT_EQ(rows.At(1).Column(1).GetInt(), 30);
    EXPECT_EQ(rows.At(0).Column(1).GetInt(), 20);
}

// Values bound through the layer, read back by the sqlite3 shell.
TEST(SQLiteRecordsetTest, TypedBindsReachTheFileAsTheShellReadsThem) {
    TempDir dir;
    const std::string file = dir.File("binds.db");
    {
        // The inner scope ends the statement and the connection before the shell opens the file.
        SQLiteConnection connection(file.c_str());
        // The columns have no declared type, so SQLite converts nothing on storing and typeof
        // reports the type that was bound.
        connection.Execute("CREATE TABLE t (i, big, d, u8, u16, absent)");
        SQLiteRecordset insert(connection.Prepare("INSERT INTO t VALUES (?1,?2,?3,?4,?5,?6)"));
        insert.At(1).BindInt(INT32_MIN);
        // 5 * 1073741824 + 3 = 5368709123 does not fit in 32 bits, so a bind that cut the value
        // down would show in the output.
        insert.At(2).BindInt64(5LL * 1024 * 1024 * 1024 + 3);
        insert.At(3).BindDouble(39569.5);
        insert.At(4).BindText("\xC3\x84pfel", -1);
        insert.At(5).BindText16(u"\u00C4\u4E2D\U0001F600", -1);
        // The last character takes two UTF-16 units. The shell shows it as the four bytes
        // F09F9880, so the pair was converted as one character.
        insert.At(6).BindNull();
        EXPECT_TRUE(SQLiteRecordset::Open(insert.GetStatementRef()).IsAtEnd());
    }
    EXPECT_EQ(Sqlite3(file,
                      "SELECT typeof(i), i, typeof(big), big, typeof(d), d, u8, "
                      "hex(u16), typeof(absent) FROM t;"),
              "integer|-2147483648|integer|5368709123|real|39569.5|\xC3\x84pfel|"
              "C384E4B8ADF09F9880|null\n");
}

TEST(SQLiteRecordsetTest, TextColumnsReadAsUtf8AndUtf16) {
    TempDir dir;
    const std::string file = dir.File("texts.db");
    // The shell writes the text as raw UTF-8 bytes, C384 and E4B8AD, so the layer's own binding
    // has no part in the test; the CAST below makes the blob text.
    Sqlite3(file, "CREATE TABLE t (a, b); INSERT INTO t VALUES (X'C384E4B8AD', NULL);");
    SQLiteConnection connection(file.c_str());
    SQLiteRecordset rows = connection.Execute("SELECT CAST(a AS TEXT), b FROM t");
    EXPECT_STREQ(rows.At(0).GetText(), "\xC3\x84\xE4\xB8\xAD");
    // Lengths are in units of the encoding asked for: 2 + 3 = 5 bytes in UTF-8, but 2 units in
    // UTF-16, not 4 bytes.
    EXPECT_EQ(rows.At(0).GetTextLength(), 5);
    EXPECT_EQ(std::u16string(rows.At(0).GetText16()), u"\u00C4\u4E2D");
    EXPECT_EQ(rows.At(0).GetText16Length(), 2);
    // A NULL column gives a null pointer rather than an empty text, so callers must check it
    // before building a string.
    EXPECT_EQ(rows.At(1).GetText(), nullptr);
    EXPECT_TRUE(rows.At(1).IsNull());
}

TEST(SQLiteConnectionTest, ALockHeldElsewhereFailsAtOnceOrWaitsThroughTheBusyHandler) {
    TempDir dir;
    const std::string file = dir.File("busy.db");
    SQLiteConnection holder(file.c_str());
    holder.Execute("CREATE TABLE t (x)");
    SQLiteConnection waiter(file.c_str());

    // IMMEDIATE takes the write lock right away; a plain BEGIN would take no lock until the first
    // statement that needs one.
    holder.Execute("BEGIN IMMEDIATE");
    EXPECT_EQ(ErrorCodeOf(waiter, "INSERT INTO t VALUES (1)"), SQLITE_BUSY);

    // The handler ends the other transaction on its third call and asks for another try.
    struct State {
        SQLiteConnection* holder;
        int calls = 0;
    } state{&holder};
    waiter.SetBusyHandler(
        [](void* argument, int attempts) -> int {
            auto* s = static_cast<State*>(argument);
            // SQLite passes the number of earlier calls for the same lock, so the three calls see
            // 0, 1 and 2.
            EXPECT_EQ(attempts, s->calls);
            if (++s->calls == 3) {
                // Ends the transaction of the other connection. A busy handler must not touch the
                // connection that is waiting in it.
                s->holder->Execute("COMMIT");
            }
            return 1;
        },
        &state);
    EXPECT_EQ(ErrorCodeOf(waiter, "INSERT INTO t VALUES (2)"), 0);
    EXPECT_EQ(state.calls, 3);

    // Without the handler the insert fails at once again, and state is no longer referred to.
    waiter.ClearBusyHandler();
    holder.Execute("BEGIN IMMEDIATE");
    EXPECT_EQ(ErrorCodeOf(waiter, "INSERT INTO t VALUES (3)"), SQLITE_BUSY);
    holder.Execute("ROLLBACK");
}

TEST(SQLiteExceptionTest, CarriesTheCodeAndTheConnectionsMessage) {
    SQLiteConnection connection(":memory:");
    try {
        connection.Execute("SELEC 1");
        FAIL();
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetCode(), SQLITE_ERROR);
        // The message is the connection's own account of this failure, while GetErrorText gives
        // the fixed text that belongs to the code.
        EXPECT_NE(e.GetMessage().find("syntax error"), std::string::npos) << e.GetMessage();
        EXPECT_STREQ(e.GetErrorText(), "SQL error or missing database");
    }
}

TEST(SQLiteExceptionTest, OpeningSomethingThatIsNoFileFails) {
    TempDir dir;
    try {
        // SQLite creates a missing database file but not the folders above it, so the constructor
        // itself throws.
        SQLiteConnection connection(dir.File("missing/folder/x.db").c_str());
        FAIL();
    } catch (const SQLiteException& e) {
        EXPECT_EQ(e.GetCode(), SQLITE_CANTOPEN);
    }
}

TEST(SQLiteExceptionTest, ErrorTextTable) {
    // The lookup returns the code itself when the table has it and -1 otherwise, so 0 is a found
    // code. The cases probe the edges: 26 is known and 27 is not, 100 and 101 stand apart, and -1
    // is itself unknown.
    const struct {
        int code;
        const char* text;
        int lookup;
    } cases[] = {
        {0, "Successful result", 0},
        {5, "The database file is locked", 5},
        {25, "2nd parameter to sqlite3_bind out of range", 25},
        {26, "File opened that is not a database file", 26},
        {27, "Undefined Error", -1},
        {100, "sqlite_step() has another row ready", 100},
        {101, "sqlite_step() has finished executing", 101},
        {1000, "Undefined Error", -1},
        {-1, "Undefined Error", -1},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(SQLiteException::GetErrorText(c.code), c.text) << c.code;
        EXPECT_EQ(SQLiteException::LookupErrorCode(c.code), c.lookup) << c.code;
    }
}

}  // namespace
