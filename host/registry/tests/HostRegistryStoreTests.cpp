/*
 * Tests the registry store from the outside: many tests write through one connection and then look
 * through a second one, the sqlite3 shell or another process, so that a result must have reached
 * the file to count. The fixture points the hive locations at a fresh folder before the test body
 * runs and restores the environment after it. A key handle shares ownership of its store, which is
 * why tests can call CreateKey on a temporary store and go on using the key. ASSERT guards steps
 * that later lines depend on; EXPECT lets the remaining checks run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/registry/HostRegistryStore.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"

namespace {

using Status = HostRegistryStatus;
using Store = std::shared_ptr<HostRegistryStore>;

// Takes ints so that a braced list can hold values such as 0xFF without casts; the low eight bits
// of each are kept.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

// Builds string data with the low byte of each UTF-16 unit first and a two-byte terminator at the
// end: u"7" gives 37 00 00 00. A character outside the BMP takes two units, so four bytes.
std::vector<uint8_t> Utf16Le(std::u16string_view text) {
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Widens byte by byte, which is right for ASCII only; other UTF-8 text would come out as one wrong
// character per byte.
std::u16string U16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Lays the number out with its lowest byte first on a host of either byte order: 0x01020304 gives
// 04 03 02 01.
std::vector<uint8_t> Dword(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// Runs the sqlite3 shell on a store file and returns what it printed.
std::string Sqlite(const std::string& file, const std::string& sql) {
    return OrvSqliteShell(file, sql);
}

// Every test gets its own store folder; the hive locations follow it.
class HostRegistryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::make_unique<OrvTempFolder>("registry");
        dir_ = folder_->Path();
        for (const char* name : {"ORV_REGISTRY_DIR", "ORV_MACHINE_REGISTRY"}) {
            const char* value = getenv(name);
            // The value is copied now because a later setenv or unsetenv can invalidate what
            // getenv returned. The flag keeps "not set" apart from "set to nothing", which
            // TearDown has to restore differently.
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
        setenv("ORV_REGISTRY_DIR", dir_.c_str(), 1);
        // A machine file named by this variable wins over the folder, so one left over from
        // outside would lead a test out of its own folder.
        unsetenv("ORV_MACHINE_REGISTRY");
    }
    // The variables as they were, so that later tests of the program see the test main's.
    void TearDown() override {
        for (const Saved& variable : saved_) {
            if (variable.set) {
                setenv(variable.name, variable.value.c_str(), 1);
            } else {
                unsetenv(variable.name);
            }
        }
        folder_.reset();
    }
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;

    Store UserHive() {
        Store store;
        // ASSERT needs a function that returns void, so a failed open is recorded with EXPECT and
        // the test goes on.
        EXPECT_EQ(HostRegistryStore::OpenHive(HostRegistryHive::kUser, &store), Status::kOk);
        return store;
    }
    // A connection of its own, not the one the process shares.
    Store OtherConnection(HostRegistryAccess access = HostRegistryAccess::kReadWrite) {
        Store store;
        // The name has to match what HivePath gives for the user hive under ORV_REGISTRY_DIR; with
        // another name, kReadWrite would quietly create a second, empty file.
        EXPECT_EQ(HostRegistryStore::OpenFile(dir_ + "/user.db", access, &store), Status::kOk);
        return store;
    }

    std::unique_ptr<OrvTempFolder> folder_;
    std::string dir_;
};

TEST_F(HostRegistryStoreTest, ValuesKeepTheirTypeAndBytes) {
    struct Case {
        const char16_t* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    // The rows cover what a store might alter on the way: text outside ASCII, bytes with zeros at
    // the start and the end, no bytes at all, and type numbers without a constant, up to the
    // largest 32-bit one.
    const Case cases[] = {
        {u"Text", kHostRegSz, Utf16Le(u"Grüße 写真")},
        {u"Number", kHostRegDword, Dword(0xFFFFFFFEu)},
        {u"Blob", kHostRegBinary, Bytes({0, 0xFF, 0, 0x80, 0x7F, 0})},
        {u"Empty", kHostRegBinary, {}},
        {u"Expand", kHostRegExpandSz, Utf16Le(u"%HOME%")},
        {u"MultiText", 7, Utf16Le(u"a\0b")},
        {u"OddType", 0xFFFFFFFFu, Bytes({1, 2, 3})},
    };
    HostRegistryKey key;
    ASSERT_EQ(UserHive()->CreateKey(u"Software\\Test", &key), Status::kOk);
    for (const Case& c : cases) {
        ASSERT_EQ(key.SetValue(c.name, c.type, c.data), Status::kOk) << c.type;
    }

    HostRegistryKey reread;
    ASSERT_EQ(OtherConnection()->OpenKey(u"Software\\Test", HostRegistryAccess::kRead, &reread),
              Status::kOk);
    for (const Case& c : cases) {
        HostRegistryValue value;
        ASSERT_EQ(reread.GetValue(c.name, &value), Status::kOk);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data) << c.type;
    }

    // Writing again replaces type and bytes.
    ASSERT_EQ(key.SetValue(u"Number", kHostRegSz, Utf16Le(u"7")), Status::kOk);
    HostRegistryValue value;
    // This handle was opened before the second write, so a match shows that it asks the database
    // again instead of keeping what it read earlier.
    ASSERT_EQ(reread.GetValue(u"Number", &value), Status::kOk);
    EXPECT_EQ(value.type, kHostRegSz);
    EXPECT_EQ(value.data, Utf16Le(u"7"));
}

TEST_F(HostRegistryStoreTest, NamesCompareWithoutRegardToCase) {
    struct Case {
        std::u16string written;
        std::u16string asked;
        bool same;
    };
    // Expected answers from the Unicode case-folding table (simple folding).
    const Case cases[] = {
        {u"Settings", u"SETTINGS", true},
        {u"Ärger", u"äRGER", true},
        {u"Привет", u"пРИВЕТ", true},
        {u"ΣΊΣΥΦΟΣ", u"σίσυφοσ", true},
        {u"ΣΊΣΥΦΟΣ", u"σίσυφος", true},        // final sigma folds to sigma
        {u"\U00010400", u"\U00010428", true},  // Deseret, outside the BMP
        {u"ǅ", u"ǆ", true},
        {u"Straße", u"STRASSE", false},  // full folding only
        {u"I", u"ı", false},             // dotless i is its own letter
        {u"Settings", u"Setting", false},
        {u"e\u0301", u"\u00e9", false},  // no normalisation
    };
    Store store = UserHive();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case gets a parent of its own, CaseA, CaseB and so on, so that names of different
        // cases which fold alike, such as the two with "Settings", cannot meet in one key.
        const std::u16string parent = u"Case" + std::u16string(1, char16_t(u'A' + i));
        HostRegistryKey key;
        ASSERT_EQ(store->CreateKey(parent + u"\\" + c.written, &key), Status::kOk);
        ASSERT_EQ(key.SetValue(c.written, kHostRegDword, Dword(1)), Status::kOk);

        HostRegistryKey found;
        const Status open =
            store->OpenKey(parent + u"\\" + c.asked, HostRegistryAccess::kRead, &found);
        EXPECT_EQ(open, c.same ? Status::kOk : Status::kNotFound) << i;
        HostRegistryValue value;
        EXPECT_EQ(key.GetValue(c.asked, &value), c.same ? Status::kOk : Status::kNotFound) << i;

        // Writing under the other spelling hits the same value, which keeps its first name.
        ASSERT_EQ(key.SetValue(c.asked, kHostRegDword, Dword(2)), Status::kOk);
        std::vector<std::u16string> names;
        ASSERT_EQ(key.EnumValues(&names), Status::kOk);
        if (c.same) {
            EXPECT_EQ(names, std::vector<std::u16string>{c.written}) << i;
        } else {
            EXPECT_EQ(names, (std::vector<std::u16string>{c.written, c.asked})) << i;
        }
    }
}

TEST_F(HostRegistryStoreTest, AnyUtf16NameComesBackUnchanged) {
    const std::u16string names[] = {
        std::u16string(u"card\xDC81name"),  // an unpaired low surrogate (escaped file-name byte)
        std::u16string(u"lead\xD800"),      // an unpaired high surrogate at the end
        u"𝔸𝔹 photo",
        u"back\\slash",  // allowed in value names
    };
    HostRegistryKey key;
    ASSERT_EQ(UserHive()->CreateKey(u"Names", &key), Status::kOk);
    for (const auto& name : names) {
        ASSERT_EQ(key.SetValue(name, kHostRegDword, Dword(1)), Status::kOk);
    }
    HostRegistryKey reread;
    ASSERT_EQ(OtherConnection()->OpenKey(u"names", HostRegistryAccess::kRead, &reread),
              Status::kOk);
    std::vector<std::u16string> listed;
    ASSERT_EQ(reread.EnumValues(&listed), Status::kOk);
    // Comparing whole lists checks the order of writing as well as the names. An unpaired
    // surrogate has no valid UTF-8 form, so a plain conversion to UTF-8 and back would lose the
    // first two names.
    EXPECT_EQ(listed, std::vector<std::u16string>(std::begin(names), std::end(names)));
    HostRegistryValue value;
    EXPECT_EQ(reread.GetValue(u"card\xDC81NAME", &value), Status::kOk);
    // Differs from the stored name only in its unpaired surrogate. If the store put one
    // replacement character in place of all such units, this lookup would wrongly find the value.
    EXPECT_EQ(reread.GetValue(u"card\xDC82name", &value), Status::kNotFound);
}

TEST_F(HostRegistryStoreTest, KeyPathsCreateParentsAndIgnoreEmptyNames) {
    Store store = UserHive();
    HostRegistryKey created;
    ASSERT_EQ(store->CreateKey(u"Software\\Kivo\\Browser", &created), Status::kOk);
    ASSERT_EQ(created.SetValue(u"V", kHostRegDword, Dword(5)), Status::kOk);

    // The second path has a leading, a doubled and a trailing separator. With the empty names
    // between them skipped, it comes down to the same three names as the first.
    for (const char16_t* path : {u"software\\KIVO\\browser", u"\\Software\\\\Kivo\\Browser\\"}) {
        HostRegistryKey key;
        ASSERT_EQ(store->OpenKey(path, HostRegistryAccess::kRead, &key), Status::kOk);
        HostRegistryValue value;
        EXPECT_EQ(key.GetValue(u"v", &value), Status::kOk);
    }
    HostRegistryKey parent;
    ASSERT_EQ(store->OpenKey(u"Software\\Kivo", HostRegistryAccess::kRead, &parent), Status::kOk);
    HostRegistryKey missing;
    EXPECT_EQ(store->OpenKey(u"Software\\Kivo\\Viewer", HostRegistryAccess::kRead, &missing),
              Status::kNotFound);
    // A failed open must leave the handle closed, so that IsOpen can be relied on after an error.
    EXPECT_FALSE(missing.IsOpen());

    // The empty path is the hive's root, which holds the top keys.
    HostRegistryKey root;
    ASSERT_EQ(store->OpenKey(u"", HostRegistryAccess::kRead, &root), Status::kOk);
    std::vector<std::u16string> top;
    ASSERT_EQ(root.EnumSubKeys(&top), Status::kOk);
    // A single top key also shows that the parents were created one below the other and that
    // opening under other spellings added no key.
    EXPECT_EQ(top, std::vector<std::u16string>{u"Software"});
}

TEST_F(HostRegistryStoreTest, EnumerationOrder) {
    HostRegistryKey key;
    Store store = UserHive();
    ASSERT_EQ(store->CreateKey(u"List", &key), Status::kOk);
    // Neither the order of creation nor plain code order gives the expected list: by code, "Beta"
    // would come before "alpha". Sorting the folded names gives alpha, beta, gamma, and then ö,
    // which lies behind the ASCII letters.
    for (const char16_t* sub : {u"gamma", u"Beta", u"alpha", u"Ölbaum"}) {
        HostRegistryKey child;
        ASSERT_EQ(store->CreateKey(std::u16string(u"List\\") + sub, &child), Status::kOk);
    }
    for (const char16_t* name : {u"z", u"a", u"m"}) {
        ASSERT_EQ(key.SetValue(name, kHostRegDword, Dword(0)), Status::kOk);
    }
    ASSERT_EQ(key.SetValue(u"Z", kHostRegDword, Dword(1)), Status::kOk);  // keeps its place
    // Takes out the middle one of z, a, m, so that z and m remain. The second delete, in the other
    // case, finds nothing and must say so.
    ASSERT_EQ(key.DeleteValue(u"A"), Status::kOk);
    EXPECT_EQ(key.DeleteValue(u"a"), Status::kNotFound);

    std::vector<std::u16string> subKeys, values;
    ASSERT_EQ(key.EnumSubKeys(&subKeys), Status::kOk);
    ASSERT_EQ(key.EnumValues(&values), Status::kOk);
    EXPECT_EQ(subKeys, (std::vector<std::u16string>{u"alpha", u"Beta", u"gamma", u"Ölbaum"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"m"}));

    HostRegistryKey empty;
    ASSERT_EQ(store->OpenKey(u"List\\alpha", HostRegistryAccess::kRead, &empty), Status::kOk);
    // Starts with an entry in it to show that an enumeration replaces the caller's list instead of
    // adding to it, even when there is nothing to list.
    std::vector<std::u16string> none{u"stale"};
    ASSERT_EQ(empty.EnumValues(&none), Status::kOk);
    EXPECT_TRUE(none.empty());
}

TEST_F(HostRegistryStoreTest, DeletingAKeyTree) {
    Store store = UserHive();
    HostRegistryKey a, b, c, sibling;
    ASSERT_EQ(store->CreateKey(u"A", &a), Status::kOk);
    ASSERT_EQ(store->CreateKey(u"A\\B", &b), Status::kOk);
    // Has to be created before C, so that C is the last key made, and shares the prefix "B", so
    // that a delete which matched path text instead of whole names would take it too.
    ASSERT_EQ(store->CreateKey(u"A\\B2", &sibling), Status::kOk);
    ASSERT_EQ(store->CreateKey(u"A\\B\\C", &c), Status::kOk);  // the newest key goes
    for (HostRegistryKey* k : {&a, &b, &c, &sibling}) {
        ASSERT_EQ(k->SetValue(u"V", kHostRegDword, Dword(1)), Status::kOk);
    }

    ASSERT_EQ(store->DeleteKeyTree(u"a\\b"), Status::kOk);

    HostRegistryKey probe;
    EXPECT_EQ(store->OpenKey(u"A\\B", HostRegistryAccess::kRead, &probe), Status::kNotFound);
    EXPECT_EQ(store->OpenKey(u"A\\B\\C", HostRegistryAccess::kRead, &probe), Status::kNotFound);
    std::vector<std::u16string> left;
    ASSERT_EQ(a.EnumSubKeys(&left), Status::kOk);
    EXPECT_EQ(left, std::vector<std::u16string>{u"B2"});
    HostRegistryValue value;
    EXPECT_EQ(a.GetValue(u"V", &value), Status::kOk);
    EXPECT_EQ(sibling.GetValue(u"V", &value), Status::kOk);
    // Only the two remaining keys' values are left in the file.
    EXPECT_EQ(Sqlite(dir_ + "/user.db", "SELECT count(*) FROM value"), "2\n");

    // A handle on a deleted key neither reads nor brings it back, even once the path exists
    // again.
    HostRegistryKey again;
    // Creates B and C anew, and neither may get the id of a deleted key. With ids 1 to 5 for the
    // root, A, B, B2 and C, the highest one left is 4; taking the next free number would give the
    // new B the old C's 5, and the handle c would then work on B.
    ASSERT_EQ(store->CreateKey(u"A\\B\\C", &again), Status::kOk);
    EXPECT_EQ(c.GetValue(u"V", &value), Status::kNotFound);
    EXPECT_EQ(c.SetValue(u"W", kHostRegDword, Dword(2)), Status::kNotFound);
    std::vector<std::u16string> names;
    EXPECT_EQ(c.EnumValues(&names), Status::kNotFound);
    ASSERT_EQ(again.EnumValues(&names), Status::kOk);
    EXPECT_TRUE(names.empty());

    EXPECT_EQ(store->DeleteKeyTree(u"A\\Nothing"), Status::kNotFound);
    EXPECT_EQ(store->DeleteKeyTree(u""), Status::kInvalidName);
    // A path of separators alone has no names left once empty ones are skipped, so it means the
    // root, just like the empty path.
    EXPECT_EQ(store->DeleteKeyTree(u"\\"), Status::kInvalidName);
}

// A damaged or foreign hive file whose keys lead back into a tree (sqlite3 writes a key table
// in which key 2 is also the child of its own child) is deleted in a walk that ends: each key
// of the tree is visited once. The delete runs in a child process, so that a walk that never
// ends fails the test instead of holding it.
TEST_F(HostRegistryStoreTest, DeletingATreeWhoseKeysLeadBackEnds) {
    const std::string file = dir_ + "/loop.db";
    // The id column is no primary key, so id 2 can stand in two rows: as A below the root and as A
    // below B. A walk by parent then goes 2, 3, 2, 3 and so on unless it remembers where it has
    // been.
    Sqlite(file,
           "CREATE TABLE key(id INTEGER, parent INTEGER, name TEXT NOT NULL, folded TEXT NOT NULL);"
           "INSERT INTO key VALUES(1, NULL, '', ''), (2, 1, 'A', 'a'), (3, 2, 'B', 'b'),"
           " (2, 3, 'A', 'a');"
           "CREATE TABLE value(key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
           " type INTEGER NOT NULL, data BLOB NOT NULL);"
           "PRAGMA user_version = 1;");
    // The parent has not opened this file through the store, so the child inherits no connection
    // to it.
    const pid_t child = fork();
    if (child == 0) {
        std::shared_ptr<HostRegistryStore> store;
        const bool deleted = HostRegistryStore::OpenFile(file, HostRegistryAccess::kReadWrite,
                                                         &store) == Status::kOk &&
                             store->DeleteKeyTree(u"A") == Status::kOk;
        // _exit skips exit handlers and destructors, so the child neither goes on with the test
        // program nor removes the folder the parent still uses. The exit code is its one way to
        // report.
        _exit(deleted ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // WNOHANG makes waitpid return at once, so the wait can time out. Once it returns the child's
    // id, the child has been reaped and status holds its result.
    const ::testing::AssertionResult ended =
        OrvWaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, "the delete's end");
    if (!ended) {
        // Must come before the assertions, which leave the test: the child is stopped, and the
        // blocking waitpid reaps it so that no process is left behind.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the root remains, so both rows with id 2 went, along with B.
    EXPECT_EQ(Sqlite(file, "SELECT id FROM key"), "1\n");
}

TEST_F(HostRegistryStoreTest, MachineHiveIsOnlyRead) {
    // The machine hive is prepared the way an installer would, through a file of its own.
    const std::string machineFile = dir_ + "/machine.db";
    {
        // The block ends the life of both the store and the key, since either one keeps the
        // connection open. The hive opened next then does not meet a live writable connection to
        // the same file.
        Store writer;
        ASSERT_EQ(HostRegistryStore::OpenFile(machineFile, HostRegistryAccess::kReadWrite, &writer),
                  Status::kOk);
        HostRegistryKey key;
        ASSERT_EQ(writer->CreateKey(u"Software\\Suite", &key), Status::kOk);
        ASSERT_EQ(key.SetValue(u"Path", kHostRegSz, Utf16Le(u"/opt/suite")), Status::kOk);
    }
    Store machine;
    ASSERT_EQ(HostRegistryStore::OpenHive(HostRegistryHive::kMachine, &machine), Status::kOk);
    EXPECT_TRUE(machine->IsReadOnly());

    HostRegistryKey key;
    ASSERT_EQ(machine->OpenKey(u"software\\suite", HostRegistryAccess::kRead, &key), Status::kOk);
    HostRegistryValue value;
    ASSERT_EQ(key.GetValue(u"Path", &value), Status::kOk);
    EXPECT_EQ(value.data, Utf16Le(u"/opt/suite"));

    HostRegistryKey writable;
    // Asking for write access already fails at the open. The handle opened for reading is tried
    // separately below, because its writes are refused one by one.
    EXPECT_EQ(machine->OpenKey(u"Software\\Suite", HostRegistryAccess::kReadWrite, &writable),
              Status::kReadOnly);
    EXPECT_EQ(machine->CreateKey(u"Software\\Other", &writable), Status::kReadOnly);
    EXPECT_EQ(machine->DeleteKeyTree(u"Software"), Status::kReadOnly);
    EXPECT_EQ(key.SetValue(u"Path", kHostRegSz, Utf16Le(u"/tmp")), Status::kReadOnly);
    EXPECT_EQ(key.DeleteValue(u"Path"), Status::kReadOnly);
    // Counts three rows, the root, Software and Suite, so no refused call left a trace. The hex is
    // "/opt/suite" with two bytes a character and the terminator, still the value first written.
    EXPECT_EQ(Sqlite(machineFile, "SELECT count(*) FROM key; SELECT hex(data) FROM value"),
              "3\n2F006F00700074002F0073007500690074006500"
              "0000\n");

    // A user key opened for reading does not write either.
    HostRegistryKey created, readOnly;
    ASSERT_EQ(UserHive()->CreateKey(u"Mine", &created), Status::kOk);
    ASSERT_EQ(UserHive()->OpenKey(u"Mine", HostRegistryAccess::kRead, &readOnly), Status::kOk);
    // The store itself is writable here, so the refusal has to come from the access kept in the
    // handle.
    EXPECT_EQ(readOnly.SetValue(u"V", kHostRegDword, Dword(1)), Status::kReadOnly);
}

TEST_F(HostRegistryStoreTest, MissingMachineHiveIsNotFound) {
    Store machine;
    EXPECT_EQ(HostRegistryStore::OpenHive(HostRegistryHive::kMachine, &machine), Status::kNotFound);
    EXPECT_EQ(machine, nullptr);
    // SQLite creates a missing file when it opens one for writing by default, so this checks that
    // asking for the machine hive leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/machine.db"));
}

TEST_F(HostRegistryStoreTest, UnwritableStoreFolderFails) {
    // Even root cannot make a folder below a plain file.
    const std::string file = dir_ + "/plain";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // store looks at it.
    std::ofstream(file) << "x";
    setenv("ORV_REGISTRY_DIR", (file + "/sub").c_str(), 1);
    Store store;
    EXPECT_EQ(HostRegistryStore::OpenHive(HostRegistryHive::kUser, &store), Status::kFailed);
    EXPECT_EQ(store, nullptr);

    // A file that is not a database is refused, not overwritten.
    setenv("ORV_REGISTRY_DIR", dir_.c_str(), 1);
    std::ofstream(dir_ + "/user.db") << "this is not a database, but it is long enough to tell";
    EXPECT_EQ(HostRegistryStore::OpenHive(HostRegistryHive::kUser, &store), Status::kFailed);
}

TEST_F(HostRegistryStoreTest, HivePathsFollowTheEnvironment) {
    struct Case {
        const char* registryDir;
        const char* machineFile;
        const char* configHome;
        const char* home;
        std::string user;
        std::string machine;
    };
    // Covers the order of precedence: ORV_REGISTRY_DIR places both hives, but a named machine file
    // wins for the machine hive. An empty or relative XDG_CONFIG_HOME counts as not set and the
    // user hive falls back to .config below HOME. The machine hive follows neither XDG_CONFIG_HOME
    // nor HOME.
    const Case cases[] = {
        {"/r", nullptr, "/c", "/h", "/r/user.db", "/r/machine.db"},
        {"/r", "/m/hive.db", "/c", "/h", "/r/user.db", "/m/hive.db"},
        {nullptr, nullptr, "/c", "/h", "/c/Kivo Corporation/registry.db",
         "/etc/xdg/Kivo Corporation/registry.db"},
        {nullptr, "/m/hive.db", "", "/h", "/h/.config/Kivo Corporation/registry.db", "/m/hive.db"},
        {nullptr, nullptr, "relative", "/h", "/h/.config/Kivo Corporation/registry.db",
         "/etc/xdg/Kivo Corporation/registry.db"},
    };
    // HOME and XDG_CONFIG_HOME are not among the variables the fixture saves, so the test copies
    // them itself before the loop changes them.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    const std::string config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    // A null pointer stands for a variable that is not set, which the cases need to keep apart
    // from an empty one.
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    for (const Case& c : cases) {
        set("ORV_REGISTRY_DIR", c.registryDir);
        set("ORV_MACHINE_REGISTRY", c.machineFile);
        set("XDG_CONFIG_HOME", c.configHome);
        set("HOME", c.home);
        // Asks anew in each round, so a HivePath that remembered its first answer would fail from
        // the second differing case on.
        EXPECT_EQ(HostRegistryStore::HivePath(HostRegistryHive::kUser), c.user);
        EXPECT_EQ(HostRegistryStore::HivePath(HostRegistryHive::kMachine), c.machine);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

TEST_F(HostRegistryStoreTest, FileIsAPlainSqliteDatabase) {
    HostRegistryKey key;
    ASSERT_EQ(UserHive()->CreateKey(u"Software\\Kivo Corporation", &key), Status::kOk);
    ASSERT_EQ(key.SetValue(u"Count", kHostRegDword, Dword(0x01020304)), Status::kOk);
    const std::string file = dir_ + "/user.db";

    // The shell runs as a separate program while this process still has the store open. SQLite
    // records WAL mode in the file itself, so the shell reports it without having set it.
    EXPECT_EQ(Sqlite(file, "PRAGMA integrity_check; PRAGMA journal_mode"), "ok\nwal\n");
    EXPECT_EQ(Sqlite(file,
                     "SELECT k.name, v.name, v.type, hex(v.data) FROM value v"
                     " JOIN key k ON k.id = v.key"),
              "Kivo Corporation|Count|4|04030201\n");

    // What another writer puts into the file is read at once.
    Sqlite(file, "UPDATE value SET data = x'2A000000'");
    HostRegistryValue value;
    ASSERT_EQ(key.GetValue(u"count", &value), Status::kOk);
    // The bytes 2A 00 00 00, lowest first, are 42. The handle was open before the shell wrote, so
    // a value cached in the store would show up here as the old number.
    EXPECT_EQ(value.data, Dword(42));
}

TEST_F(HostRegistryStoreTest, AnotherProcessSharesTheHive) {
    constexpr int kEach = 150;
    {
        HostRegistryKey key;
        ASSERT_EQ(UserHive()->CreateKey(u"Shared", &key), Status::kOk);
    }  // no connection is open across the fork

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Both processes write at once; the busy time-out makes each wait for the other.
    const char16_t* prefix = child == 0 ? u"child" : u"parent";
    // Failures are counted instead of asserted, because a failed assertion in the child would not
    // reach the parent's test result; the child turns its count into an exit code.
    int failures = 0;
    {
        // Each process opens its store after the fork, since an SQLite connection must not be
        // carried into a child. The block closes it again before _exit, which would run no
        // destructors.
        Store store = UserHive();
        HostRegistryKey key;
        // The key exists already, and both processes make this call; creating an existing key has
        // to open it and succeed.
        failures += store->CreateKey(u"Shared", &key) != Status::kOk;
        for (int i = 0; i < kEach; ++i) {
            const std::u16string name = prefix + U16("-" + std::to_string(i));
            HostRegistryKey sub;
            // Mixes two kinds of write, a new key and a new value, so that the processes compete
            // for the write lock 300 times each.
            failures += store->CreateKey(u"Shared\\" + name, &sub) != Status::kOk;
            failures += key.SetValue(name, kHostRegDword, Dword(i)) != Status::kOk;
        }
    }
    if (child == 0) {
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failures, 0);

    HostRegistryKey key;
    ASSERT_EQ(OtherConnection(HostRegistryAccess::kRead)
                  ->OpenKey(u"shared", HostRegistryAccess::kRead, &key),
              Status::kOk);
    std::vector<std::u16string> values, subKeys;
    ASSERT_EQ(key.EnumValues(&values), Status::kOk);
    ASSERT_EQ(key.EnumSubKeys(&subKeys), Status::kOk);
    // Both counts must be 300, 150 from each process; fewer would mean that one writer's rows were
    // lost.
    EXPECT_EQ(values.size(), 2u * kEach);
    EXPECT_EQ(subKeys.size(), 2u * kEach);
    HostRegistryValue value;
    // The child's last value, asked for in capitals, shows that names written by the other process
    // are found without regard to case too.
    ASSERT_EQ(key.GetValue(u"CHILD-149", &value), Status::kOk);
    EXPECT_EQ(value.data, Dword(149));
}

TEST_F(HostRegistryStoreTest, ThreadsShareOneConnection) {
    Store store = UserHive();
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    // Each thread changes its own element only, so the counters need no lock; they are read after
    // the joins.
    std::vector<int> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // other captures are references, which hold because the threads are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::u16string path =
                    U16("T\\" + std::to_string(t) + "\\" + std::to_string(i));
                HostRegistryKey key;
                failures[t] += store->CreateKey(path, &key) != Status::kOk;
                failures[t] += key.SetValue(u"i", kHostRegDword, Dword(i)) != Status::kOk;
                std::vector<std::u16string> names;
                // Each key got exactly one value, so another count means that threads mixed up
                // their keys or results. The comparison adds at most one failure a round.
                failures[t] += key.EnumValues(&names) != Status::kOk || names.size() != 1;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    // 4 threads with 50 keys each leave 200 values. Counting them from outside shows that none was
    // written over another.
    EXPECT_EQ(Sqlite(dir_ + "/user.db", "SELECT count(*) FROM value"),
              std::to_string(kThreads * kEach) + "\n");
}

}  // namespace
