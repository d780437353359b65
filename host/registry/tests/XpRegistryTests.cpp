/*
 * Runs the registry class against real hive files in a temporary folder and checks what it did
 * from several sides: through the same object, through a second object or process, and through SQL
 * on the file itself. The fixture points the environment at a new folder before a test starts, so
 * a key exists only after the test has opened it for writing or put it there through the store.
 * Expected values are built by small helpers, and opened keys are held by an owning pointer that
 * closes them on leaving scope.
 */
#include "platform/XpRegistry.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/registry/HostRegistryStore.h"
#include "host/registry/HostRegistryXpStore.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// XpRegistry::Close ends the object's life here, not delete. std::unique_ptr does not call its
// deleter for null, so a failed open needs no check before it goes out of scope.
struct Closer {
    void operator()(XpRegistry* r) const { XpRegistry::Close(r); }
};
using Key = std::unique_ptr<XpRegistry, Closer>;

// A failed open comes back as an empty Key, which the tests compare with nullptr. Used as a
// temporary, as in Open(...)->GetDword(...), the key stays open until the end of the full
// expression, so the read is done before it closes.
Key Open(const char16_t* path, int32_t root, int32_t access) {
    return Key(XpRegistry::Open(path, root, access));
}

// Builds value data byte by byte with the low byte first, whatever the byte order of the machine:
// u"12" with its terminator becomes 31 00 32 00 00 00. Passing false gives the data of a text
// stored without its end mark.
std::vector<uint8_t> Utf16Le(std::u16string_view text, bool terminator) {
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The terminator is one 16-bit unit, hence two zero bytes.
    if (terminator) {
        out.insert(out.end(), {0, 0});
    }
    return out;
}

std::vector<XpStringT> Texts(std::initializer_list<const char16_t*> list) {
    std::vector<XpStringT> out;
    for (const char16_t* t : list) {
        out.emplace_back(t);
    }
    return out;
}

// Runs the sqlite3 shell on a store file and returns what it printed.
std::string Sqlite(const std::string& file, const std::string& sql) {
    return OrvSqliteShell(file, sql);
}

// Each test has its own hive files; the machine hive is prepared through the store, the way an
// installer writes it.
class XpRegistryTest : public ::testing::Test {
  protected:
    // The folder has to come first, because the variable takes its path. dir_ keeps a copy of that
    // path for building file names.
    void SetUp() override {
        folder_ = std::make_unique<OrvTempFolder>("xpregistry");
        dir_ = folder_->Path();
        // Put back when the test ends, so that later tests of the program see the test main's.
        registryDir_ = std::make_unique<ScopedEnv>("ORV_REGISTRY_DIR", dir_.c_str());
        // The machine hive gets no file name of its own here; the tests expect it as machine.db
        // beside the user's hive.
        machineRegistry_ = std::make_unique<ScopedEnv>("ORV_MACHINE_REGISTRY", nullptr);
    }
    // Takes things down in reverse order: the environment stops naming the folder before the
    // folder goes.
    void TearDown() override {
        machineRegistry_.reset();
        registryDir_.reset();
        folder_.reset();
    }

    // Writes a value of any type and bytes straight into a hive file.
    void Put(const std::string& file, std::u16string_view path, std::u16string_view name,
             uint32_t type, const std::vector<uint8_t>& data) {
        // Goes round the registry class, so a test can store types and malformed data that its
        // setters do not offer, and can fill the machine hive. The path is separated by "\". A
        // failed ASSERT leaves only this method: the calling test carries on.
        std::shared_ptr<HostRegistryStore> store;
        ASSERT_EQ(HostRegistryStore::OpenFile(file, HostRegistryAccess::kReadWrite, &store),
                  HostRegistryStatus::kOk);
        HostRegistryKey key;
        ASSERT_EQ(store->CreateKey(path, &key), HostRegistryStatus::kOk);
        ASSERT_EQ(key.SetValue(name, type, data), HostRegistryStatus::kOk);
    }
    // Queried with SQL while keys on it are still open, so a setter must have its data in the file
    // by the time it returns.
    std::string UserFile() const { return dir_ + "/user.db"; }
    std::string MachineFile() const { return dir_ + "/machine.db"; }

    std::unique_ptr<OrvTempFolder> folder_;
    std::string dir_;
    std::unique_ptr<ScopedEnv> registryDir_;
    std::unique_ptr<ScopedEnv> machineRegistry_;
};

TEST_F(XpRegistryTest, OpeningForWritingCreatesTheKeyAndKeepsTheSlashPath) {
    // Opening for reading must not create anything, so the same path fails here and succeeds below
    // once a writer has opened it.
    EXPECT_EQ(Open(u"Software/A/B", kXpRegistryRootUser, kXpRegistryRead), nullptr);

    Key key = Open(u"Software/A/B", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetPath(), u"Software/A/B");
    EXPECT_EQ(key->GetRoot(), kXpRegistryRootUser);
    EXPECT_EQ(key->GetAccess(), kXpRegistryReadWrite);
    // One open makes the missing parents as well: three rows, the outermost first.
    EXPECT_EQ(Sqlite(UserFile(), "SELECT name FROM key WHERE id > 1 ORDER BY id"),
              "Software\nA\nB\n");
    // Now it exists for readers too, under any case.
    EXPECT_NE(Open(u"software/a/b", kXpRegistryRootUser, kXpRegistryRead), nullptr);

    // Opening again moves the object to the new key.
    ASSERT_EQ(key->OpenKey(u"Software/A", kXpRegistryRootUser, kXpRegistryReadWrite), kXpOk);
    EXPECT_EQ(key->GetPath(), u"Software/A");
    ASSERT_EQ(key->SetDword(u"Here", 1), kXpOk);
    // The value must have landed in A. Had the object stayed on its old key, B would hold 1
    // instead of giving the default 0.
    EXPECT_EQ(Open(u"Software/A/B", 0, kXpRegistryRead)->GetDword(u"Here", 0), 0u);

    // Without a read or write bit nothing opens, and the old key is closed.
    EXPECT_EQ(key->OpenKey(u"Software/A", kXpRegistryRootUser, 0), kXpErrGeneral);
    EXPECT_FALSE(key->IsOpen());
    // A nonzero access is not enough: 4 holds neither of the two bits.
    EXPECT_EQ(Open(u"Software/A", kXpRegistryRootUser, 4), nullptr);
}

// The registry class reaches the store only through the installed interface: without one no key
// opens, reads give their defaults and nothing is written; an open key keeps its store.
TEST_F(XpRegistryTest, WithoutAnInstalledStoreNoKeyOpens) {
    // Opened while the store is still installed; this is the object that goes on writing after the
    // store is taken away.
    Key open = Open(u"Software/Kept", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(open, nullptr);
    XpSetRegistryStore(nullptr);
    // The destructor runs on any way out of the test, so later tests in this process find a store
    // again. The call further down comes before it, so Install has to bear being called twice.
    struct Reinstall {
        ~Reinstall() { HostRegistryXpStore::Install(); }
    } reinstall;

    EXPECT_EQ(Open(u"Software/Kept", kXpRegistryRootUser, kXpRegistryRead), nullptr);
    XpRegistry key;
    EXPECT_EQ(key.OpenKey(u"Software/New", kXpRegistryRootUser, kXpRegistryReadWrite),
              kXpErrGeneral);
    EXPECT_EQ(key.GetDword(u"Value", 7), 7u);
    EXPECT_EQ(key.SetDword(u"Value", 1), kXpErrGeneral);
    // The key exists and the path has the right separator, so the error can only come from the
    // absent store.
    EXPECT_EQ(XpRegistry::DeleteKey(u"Software\\Kept", kXpRegistryRootUser), kXpErrGeneral);
    EXPECT_EQ(open->SetDword(u"Still", 5), kXpOk);
    // The failed OpenKey must not leave a row behind.
    EXPECT_EQ(Sqlite(UserFile(), "SELECT count(*) FROM key WHERE name = 'New'"), "0\n");

    HostRegistryXpStore::Install();
    EXPECT_EQ(Open(u"Software/Kept", kXpRegistryRootUser, kXpRegistryRead)->GetDword(u"Still", 0),
              5u);
}

TEST_F(XpRegistryTest, OpenSubKey) {
    Key parent = Open(u"Software/Kivo", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(parent, nullptr);

    // Access 0 means the parent's access here, whereas Open refuses it. As the parent may write,
    // both Browser and Settings are created on the way.
    Key inherited(XpRegistry::OpenSubKey(parent.get(), u"Browser/Settings", 0));
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->GetPath(), u"Software/Kivo/Browser/Settings");
    EXPECT_EQ(inherited->GetAccess(), kXpRegistryReadWrite);
    EXPECT_EQ(inherited->GetRoot(), kXpRegistryRootUser);

    // An access other than 0 replaces the inherited one. Browser is there to be read because the
    // step above made it as a parent of Settings.
    Key reader(XpRegistry::OpenSubKey(parent.get(), u"Browser", kXpRegistryRead));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetAccess(), kXpRegistryRead);

    // The access asked for decides, not the parent's: opened for reading, a missing key is not
    // created even below a writable parent.
    EXPECT_EQ(XpRegistry::OpenSubKey(parent.get(), u"Missing", kXpRegistryRead), nullptr);
    EXPECT_EQ(XpRegistry::OpenSubKey(nullptr, u"Browser", kXpRegistryRead), nullptr);
    XpRegistry closed;
    EXPECT_EQ(XpRegistry::OpenSubKey(&closed, u"Browser", kXpRegistryRead), nullptr);
}

TEST_F(XpRegistryTest, ListsRoundTrip) {
    Key key = Open(u"Software/Lists", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->SetStringList(u"Recent", Texts({u"x", u"y"})), kXpOk);

    // The stored form, as another reader sees it: a count and one string per item.
    EXPECT_EQ(Sqlite(UserFile(), "SELECT name, type, hex(data) FROM value ORDER BY name"),
              "Recent0|1|78000000\nRecent1|1|79000000\nRecentCount|4|02000000\n");

    // The stored count of 2 sets the length, so d2 is not appended from the longer default list.
    EXPECT_EQ(key->GetStringList(u"Recent", Texts({u"d0", u"d1", u"d2"})), Texts({u"x", u"y"}));
    EXPECT_EQ(key->GetStringList(u"recent", {}), Texts({u"x", u"y"}));
    // Without a count value the list counts as missing and the defaults come back whole.
    EXPECT_EQ(key->GetStringList(u"Other", Texts({u"d0", u"d1"})), Texts({u"d0", u"d1"}));

    // A count above the stored items takes the rest from the defaults, else empty texts.
    ASSERT_EQ(key->SetDword(u"RecentCount", 3), kXpOk);
    // Defaults are matched by index: Recent2 is not stored, so item 2 becomes "c". With the
    // one-item default list below there is no index 2 and the item is empty.
    EXPECT_EQ(key->GetStringList(u"Recent", Texts({u"a", u"b", u"c"})), Texts({u"x", u"y", u"c"}));
    EXPECT_EQ(key->GetStringList(u"Recent", Texts({u"a"})), Texts({u"x", u"y", u""}));

    // A shorter list leaves the old numbered values, but the count rules.
    ASSERT_EQ(key->SetStringList(u"Recent", Texts({u"z"})), kXpOk);
    EXPECT_EQ(key->GetStringList(u"Recent", {}), Texts({u"z"}));
    // Writing one item brought the count from 3 to 1 but did not remove Recent1, which is still
    // readable by its own name.
    EXPECT_EQ(key->GetString(u"Recent1", u""), u"y");

    // The empty list is a count of 0, not a missing list.
    ASSERT_EQ(key->SetStringList(u"Empty", {}), kXpOk);
    EXPECT_EQ(key->GetStringList(u"Empty", Texts({u"d"})), Texts({}));
}

TEST_F(XpRegistryTest, EachReadTakesOnlyItsOwnType) {
    // One stored value and what the getters must make of it. A row is read with all of them, so a
    // conversion slipped into one getter shows up at once.
    struct Case {
        const char16_t* name;
        uint32_t type;
        std::vector<uint8_t> data;
        bool has;
        uint32_t dword;        // GetDword with the default 77
        const char16_t* text;  // GetString with the default "dflt"
        bool binary;           // GetBinary into a buffer of 16 bytes
    };
    // The bytes {5, 1, 0, 0} read as 5 + 1 x 256 = 0x105, while zero or eight bytes are no dword
    // and give 77. In OddBytes the lone last byte 0x62 counts as a unit with a zero high byte,
    // hence "ab". InnerNul needs the explicit length 3, as the literal alone would end at its
    // first NUL; the read text does end there.
    const Case cases[] = {
        {u"Sz", kHostRegSz, Utf16Le(u"12", true), true, 77, u"12", false},
        {u"Dword", kHostRegDword, {5, 1, 0, 0}, true, 0x105, u"dflt", false},
        {u"Zero", kHostRegDword, {0, 0, 0, 0}, true, 0, u"dflt", false},
        {u"EmptyDword", kHostRegDword, {}, false, 77, u"dflt", false},
        {u"LongDword", kHostRegDword, {1, 2, 3, 4, 5, 6, 7, 8}, true, 77, u"dflt", false},
        {u"Expand", kHostRegExpandSz, Utf16Le(u"%HOME%", true), true, 77, u"dflt", false},
        {u"Binary", kHostRegBinary, {1, 0, 0, 0}, true, 77, u"dflt", true},
        {u"Unterminated", kHostRegSz, Utf16Le(u"ab", false), true, 77, u"ab", false},
        {u"OddBytes", kHostRegSz, {0x61, 0x00, 0x62}, true, 77, u"ab", false},
        {u"InnerNul", kHostRegSz, Utf16Le(std::u16string(u"a\0b", 3), true), true, 77, u"a", false},
        {u"EmptySz", kHostRegSz, {}, false, 77, u"", false},
    };
    for (const Case& c : cases) {
        Put(UserFile(), u"Software\\Types", c.name, c.type, c.data);
    }
    Key key = Open(u"Software/Types", kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(key, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(XpToUtf8(c.name));
        // Empty data counts as no value here, yet EmptySz still reads as an empty text and not as
        // the default: the type is right, only the data is missing.
        EXPECT_EQ(key->HasValue(c.name), c.has);
        EXPECT_EQ(key->GetDword(c.name, 77), c.dword);
        // GetBool follows the dword: where GetDword falls back to 77, GetBool falls back to true,
        // so both sides are true. Only the stored 0 gives false.
        EXPECT_EQ(key->GetBool(c.name, true), c.dword != 0);
        EXPECT_EQ(key->GetString(c.name, u"dflt"), c.text);
        // The longest data in the table is 14 bytes, so 16 always suffice and a false result comes
        // from the type. The size is set again for each row because GetBinary writes to it.
        uint8_t buffer[16];
        uint32_t size = sizeof buffer;
        EXPECT_EQ(key->GetBinary(c.name, buffer, &size), c.binary);
    }
    EXPECT_FALSE(key->GetBool(u"Zero", true));
    EXPECT_FALSE(key->HasValue(u"Missing"));
    EXPECT_EQ(key->GetDword(u"Missing", 9), 9u);
    EXPECT_EQ(key->GetString(u"Missing", u"d"), u"d");
}

TEST_F(XpRegistryTest, WrittenValuesReadBack) {
    Key key = Open(u"Software/Values", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    // The last character lies beyond 16 bits and takes two units in UTF-16, so the length used
    // below counts units and not characters.
    ASSERT_EQ(key->SetString(u"Folder", u"/home/ann/Bilder/Ölbäume 📷"), kXpOk);
    ASSERT_EQ(key->SetString(u"Blank", u""), kXpOk);
    ASSERT_EQ(key->SetDword(u"Size", 0xFFFFFFFFu), kXpOk);
    ASSERT_EQ(key->SetBool(u"On", true), kXpOk);
    ASSERT_EQ(key->SetBool(u"Off", false), kXpOk);
    // A "/" in a value name is stored as "\".
    ASSERT_EQ(key->SetDword(u"Path/Part", 3), kXpOk);

    // The text with its terminator, (length + 1) x 2 bytes.
    EXPECT_EQ(Sqlite(UserFile(), "SELECT type, length(data) FROM value WHERE name = 'Folder'"),
              "1|" +
                  std::to_string((XpStringT(u"/home/ann/Bilder/Ölbäume 📷").GetLength() + 1) * 2) +
                  "\n");

    // Opened in capitals although the key was written in mixed case: paths match without regard to
    // case, as do the value names below.
    Key reader = Open(u"SOFTWARE/VALUES", kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetString(u"folder", u""), u"/home/ann/Bilder/Ölbäume 📷");
    EXPECT_EQ(reader->GetString(u"Blank", u"d"), u"");
    EXPECT_TRUE(reader->HasValue(u"Blank"));  // the terminator alone is data
    EXPECT_EQ(reader->GetDword(u"Size", 0), 0xFFFFFFFFu);
    EXPECT_TRUE(reader->GetBool(u"On", false));
    EXPECT_FALSE(reader->GetBool(u"Off", true));
    EXPECT_EQ(reader->GetDword(u"Path\\Part", 0), 3u);
    const std::vector<XpStringT> names = reader->EnumValues();
    // Values are listed in the order they were written, not by name, and in their stored spelling,
    // so the last one shows "\".
    EXPECT_EQ(names, Texts({u"Folder", u"Blank", u"Size", u"On", u"Off", u"Path\\Part"}));

    // Binary data: true only when it fits; the size comes back.
    Put(UserFile(), u"Software\\Values", u"Blob", kHostRegBinary, {9, 8, 7});
    uint8_t buffer[8] = {};
    // The size goes in as the room in the buffer. Three bytes do not fit in 2, so the call fails
    // and leaves the buffer as it was.
    uint32_t size = 2;
    EXPECT_FALSE(reader->GetBinary(u"Blob", buffer, &size));
    EXPECT_EQ(buffer[0], 0);
    size = sizeof buffer;
    ASSERT_TRUE(reader->GetBinary(u"Blob", buffer, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{9, 8, 7}));
    // Without a size the room is unknown, so the call fails although the buffer is big enough.
    EXPECT_FALSE(reader->GetBinary(u"Blob", buffer, nullptr));
}

TEST_F(XpRegistryTest, NoKeyOrNoRightMeansDefaultsAndErrors) {
    // A default-constructed object is on no key, yet it reports root 0 and read access. Closing it
    // is an error, because there is nothing to close.
    XpRegistry closed;
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_TRUE(closed.GetPath().IsEmpty());
    EXPECT_EQ(closed.GetRoot(), 0);
    EXPECT_EQ(closed.GetAccess(), kXpRegistryRead);
    EXPECT_EQ(closed.CloseKey(), kXpErrGeneral);
    EXPECT_EQ(closed.GetDword(u"V", 4), 4u);
    EXPECT_EQ(closed.SetDword(u"V", 1), kXpErrGeneral);
    EXPECT_EQ(closed.SetStringList(u"L", Texts({u"a"})), kXpErrGeneral);
    EXPECT_TRUE(closed.EnumValues().empty());
    XpRegistry::Close(nullptr);

    Key writer = Open(u"Software/Rights", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(writer->SetDword(u"V", 1), kXpOk);
    // CloseKey ends the key but not the object, which the Key still owns. The next read gives the
    // default 0 although the hive holds 1.
    ASSERT_EQ(writer->CloseKey(), kXpOk);
    EXPECT_EQ(writer->GetDword(u"V", 0), 0u);

    Key reader = Open(u"Software/Rights", kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->SetDword(u"V", 2), kXpErrGeneral);
    // The refused write must leave the stored 1 untouched.
    EXPECT_EQ(reader->GetDword(u"V", 0), 1u);

    // A key opened only for writing writes but does not read.
    Key writeOnly = Open(u"Software/Rights", kXpRegistryRootUser, kXpRegistryWrite);
    ASSERT_NE(writeOnly, nullptr);
    EXPECT_EQ(writeOnly->SetDword(u"W", 5), kXpOk);
    // This 0 is the default. The data is there, as the reader at the end of the test gets 5 from
    // the same key.
    EXPECT_EQ(writeOnly->GetDword(u"W", 0), 0u);
    EXPECT_TRUE(writeOnly->EnumValues().empty());
    EXPECT_EQ(reader->GetDword(u"W", 0), 5u);
}

TEST_F(XpRegistryTest, Enumeration) {
    Key key = Open(u"Software/Enum", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_NE(key, nullptr);
    // The inherited write access makes each open create its key. They are made in an order that is
    // not alphabetical, so the sorted list below cannot come from creation order.
    for (const char16_t* sub : {u"Viewer", u"browser", u"Export"}) {
        Key child(XpRegistry::OpenSubKey(key.get(), sub, 0));
        ASSERT_NE(child, nullptr);
    }
    // A name longer than any fixed buffer does not end the list early.
    const XpStringT longName(std::u16string(300, u'n'));
    for (const XpStringT& name : {XpStringT(u"first"), longName, XpStringT(u"last")}) {
        ASSERT_EQ(key->SetDword(name, 1), kXpOk);
    }
    // Sorted without regard to case: by character codes "browser" would come last, after the two
    // names with capitals.
    EXPECT_EQ(key->EnumSubKeys(), Texts({u"browser", u"Export", u"Viewer"}));
    // The long name stands in the middle, so a list that ended at it would lack "last".
    EXPECT_EQ(key->EnumValues(), (std::vector<XpStringT>{u"first", longName, u"last"}));

    Key leaf = Open(u"Software/Enum/Viewer", kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->EnumSubKeys().empty());
    EXPECT_TRUE(leaf->EnumValues().empty());
}

TEST_F(XpRegistryTest, DeletingValuesAndKeyTrees) {
    // These objects are opened before the deletion because two of them are used afterwards, on
    // keys that no longer exist.
    Key deep = Open(u"Software/A/B/C", kXpRegistryRootUser, kXpRegistryReadWrite);
    Key b = Open(u"Software/A/B", kXpRegistryRootUser, kXpRegistryReadWrite);
    Key software = Open(u"Software", kXpRegistryRootUser, kXpRegistryReadWrite);
    ASSERT_TRUE(deep && b && software);
    ASSERT_EQ(b->SetString(u"Name", u"n"), kXpOk);
    ASSERT_EQ(b->SetString(u"Keep", u"k"), kXpOk);
    ASSERT_EQ(deep->SetDword(u"V", 1), kXpOk);
    ASSERT_EQ(software->SetDword(u"Top", 1), kXpOk);

    // The part after the last "\" names the value and the rest names its key.
    ASSERT_EQ(XpRegistry::DeleteValue(u"Software\\A\\B\\Name", kXpRegistryRootUser), kXpOk);
    EXPECT_FALSE(b->HasValue(u"Name"));
    EXPECT_TRUE(b->HasValue(u"Keep"));
    // Deleting what is not there is an error, whether the value or, as in the next call, the key
    // is missing.
    EXPECT_EQ(XpRegistry::DeleteValue(u"Software\\A\\B\\Name", kXpRegistryRootUser), kXpErrGeneral);
    EXPECT_EQ(XpRegistry::DeleteValue(u"Software\\A\\Nothing\\Keep", kXpRegistryRootUser),
              kXpErrGeneral);
    // Top lies outside the tree deleted next. Removing it first leaves Keep and V as the only
    // values, so the count of 0 below proves that they went with their keys.
    ASSERT_EQ(XpRegistry::DeleteValue(u"Software\\Top", kXpRegistryRootUser), kXpOk);

    // The path is taken as written: "/" is not a separator here.
    EXPECT_EQ(XpRegistry::DeleteKey(u"Software/A", kXpRegistryRootUser), kXpErrGeneral);
    // Takes B and C along with A, under another case than they were created with.
    ASSERT_EQ(XpRegistry::DeleteKey(u"software\\a", kXpRegistryRootUser), kXpOk);
    EXPECT_EQ(Open(u"Software/A/B/C", kXpRegistryRootUser, kXpRegistryRead), nullptr);
    EXPECT_EQ(Open(u"Software/A", kXpRegistryRootUser, kXpRegistryRead), nullptr);
    EXPECT_NE(Open(u"Software", kXpRegistryRootUser, kXpRegistryRead), nullptr);
    EXPECT_EQ(Sqlite(UserFile(), "SELECT count(*) FROM value"), "0\n");

    // An object still open on a deleted key reads defaults and cannot write.
    EXPECT_EQ(b->GetString(u"Keep", u"gone"), u"gone");
    EXPECT_EQ(deep->SetDword(u"V", 2), kXpErrGeneral);
    EXPECT_EQ(XpRegistry::DeleteKey(u"Software\\A", kXpRegistryRootUser), kXpErrGeneral);
    // The hive itself is never deleted.
    EXPECT_EQ(XpRegistry::DeleteKey(u"", kXpRegistryRootUser), kXpErrGeneral);
    EXPECT_NE(Open(u"Software", kXpRegistryRootUser, kXpRegistryRead), nullptr);
}

TEST_F(XpRegistryTest, MachineHiveIsOnlyRead) {
    // Written through the store, because the registry class refuses to write under the machine
    // root.
    Put(MachineFile(), u"Software\\Kivo Corporation\\Importer", u"InstallPath", kHostRegSz,
        Utf16Le(u"/opt/kivo/importer", true));

    Key machine =
        Open(u"Software/Kivo Corporation/Importer", kXpRegistryRootMachine, kXpRegistryRead);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetString(u"InstallPath", u""), u"/opt/kivo/importer");
    EXPECT_EQ(machine->SetString(u"InstallPath", u"/tmp"), kXpErrGeneral);
    EXPECT_EQ(machine->GetString(u"InstallPath", u""), u"/opt/kivo/importer");

    // Asking for read and write fails as a whole; the key is not quietly opened for reading only.
    EXPECT_EQ(
        Open(u"Software/Kivo Corporation/Importer", kXpRegistryRootMachine, kXpRegistryReadWrite),
        nullptr);
    EXPECT_EQ(Open(u"Software/New", kXpRegistryRootMachine, kXpRegistryWrite), nullptr);
    EXPECT_EQ(XpRegistry::DeleteKey(u"Software", kXpRegistryRootMachine), kXpErrGeneral);
    EXPECT_EQ(XpRegistry::DeleteValue(u"Software\\Kivo Corporation\\Importer\\InstallPath",
                                      kXpRegistryRootMachine),
              kXpErrGeneral);
    // The two refused deletions must leave the key in place.
    EXPECT_NE(Open(u"Software/Kivo Corporation/Importer", kXpRegistryRootMachine, kXpRegistryRead),
              nullptr);

    // Every root other than 1 is the user's hive, which does not have the machine's keys.
    for (int32_t root : {0, 2, -1}) {
        EXPECT_EQ(Open(u"Software/Kivo Corporation/Importer", root, kXpRegistryRead), nullptr);
    }
    // Written under root 2 and found under the user root, so both numbers lead to the same hive.
    Key user = Open(u"Software/Mine", 2, kXpRegistryReadWrite);
    ASSERT_NE(user, nullptr);
    EXPECT_NE(Open(u"Software/Mine", kXpRegistryRootUser, kXpRegistryRead), nullptr);
}

TEST_F(XpRegistryTest, AnotherProcessReadsWhatOneWrote) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit code, since a gtest failure recorded in its copy of
    // the program would not reach the parent. _exit skips the exit handlers and stream buffers
    // inherited from the parent, but also the destructors, so the key is closed by hand first.
    if (child == 0) {
        Key key(XpRegistry::Open(u"Software/Shared", kXpRegistryRootUser, kXpRegistryReadWrite));
        const bool ok = key && key->SetStringList(u"Recent", Texts({u"one", u"two"})) == kXpOk &&
                        key->SetDword(u"Pid", static_cast<uint32_t>(getpid())) == kXpOk;
        key.reset();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting comes before reading, so the child has finished writing and has closed its key.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Key key = Open(u"Software/Shared", kXpRegistryRootUser, kXpRegistryRead);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetStringList(u"Recent", {}), Texts({u"one", u"two"}));
    // fork gave the parent the number that the child stored with getpid, so a match shows that the
    // value came from the other process.
    EXPECT_EQ(key->GetDword(u"Pid", 0), static_cast<uint32_t>(child));
}

TEST_F(XpRegistryTest, UnwritableStoreFolderGivesAnError) {
    // Even root cannot make a folder below a plain file.
    const std::string file = dir_ + "/plain";
    std::ofstream(file) << "x";
    // Replaces what the fixture set, and the fixture's restore at the end covers this too. It
    // takes effect because the folder is looked up when a key is opened, not once at program
    // start.
    setenv("ORV_REGISTRY_DIR", (file + "/registry").c_str(), 1);

    EXPECT_EQ(Open(u"Software/A", kXpRegistryRootUser, kXpRegistryReadWrite), nullptr);
    // The member call reports the same failure by its result and leaves the object closed, so the
    // write after it fails too.
    XpRegistry key;
    EXPECT_EQ(key.OpenKey(u"Software/A", kXpRegistryRootUser, kXpRegistryReadWrite), kXpErrGeneral);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.SetDword(u"V", 1), kXpErrGeneral);
    EXPECT_EQ(XpRegistry::DeleteKey(u"Software", kXpRegistryRootUser), kXpErrGeneral);
}

}  // namespace
