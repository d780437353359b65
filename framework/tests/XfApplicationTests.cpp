/*
 * Exercises the application object and the services around it: passing notifications to the main
 * window, opening program and suite registry keys, reset lists, path conversion, string tables and
 * thread-group switching. Most tests use a fixture that provides the application, its bus and a
 * registry folder of its own; the plain tests at the end need no application. Notifications reach
 * the window either by a direct OnNotify call or through the bus, where a test must wait for
 * delivery before it looks at the result. Registry tests write through one key and read back
 * through another, so they check what is stored and not just what an object remembers.
 */
#include "framework/XfApplication.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/XfNotification.h"
#include "framework/XfPriorityThreadGroup.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfResetList.h"
#include "framework/tests/XfTestSupport.h"
#include "host/registry/HostRegistryStore.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpRegistry.h"

namespace {

using xftest::Internal;

// Open hands out raw pointers that must go back through XpRegistry::Close, so this deleter lets a
// unique_ptr own them. A unique_ptr does not call its deleter for null, so a failed Open can be
// held in a Key as well.
struct Closer {
    void operator()(XpRegistry* key) const { XpRegistry::Close(key); }
};
using Key = std::unique_ptr<XpRegistry, Closer>;

// The main window as the application's plug sees it.
struct MainWindow {
    // The plug is a plain function with an opaque pointer, so self is the third argument given to
    // SetCallbacks. Returning true reports that the window took the notification, after which the
    // tests expect it to be marked as handled.
    static bool Notify(XpSharedPtr<XfNotification> n, void* self) {
        auto* window = static_cast<MainWindow*>(self);
        std::lock_guard<std::mutex> lock(window->mutex);
        window->shown.push_back(n->GetId());
        return true;
    }
    // Guards shown, because a notification coming over the bus may be appended while the test is
    // reading the list.
    std::mutex mutex;
    std::vector<int32_t> shown;
};

class XfApplicationTest : public xftest::ApplicationTest {
  protected:
    // Writes a string value into the machine hive of the test, as an installer does.
    void PutMachineString(std::u16string_view path, std::u16string_view name,
                          std::u16string_view text) {
        // The store is held only for this call, so each value goes through a fresh opening of the
        // machine hive's file.
        std::shared_ptr<HostRegistryStore> store;
        ASSERT_EQ(HostRegistryStore::OpenFile(RegistryFolder() + "/machine.db",
                                              HostRegistryAccess::kReadWrite, &store),
                  HostRegistryStatus::kOk);
        HostRegistryKey key;
        ASSERT_EQ(store->CreateKey(path, &key), HostRegistryStatus::kOk);
        // String values are stored as UTF-16 with the low byte first and a two-byte terminator:
        // "1.0" becomes 31 00 2E 00 30 00 00 00.
        std::vector<uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        bytes.insert(bytes.end(), {0, 0});
        ASSERT_EQ(key.SetValue(name, kHostRegSz, bytes), HostRegistryStatus::kOk);
    }
};

TEST_F(XfApplicationTest, RoutesToTheMainWindowWhatNoViewHandled) {
    MainWindow window;
    App()->SetCallbacks(&MainWindow::Notify, nullptr, &window);
    struct Case {
        XpSharedPtr<XfNotification> notification;
        bool handledBefore;
        bool suppressed;
        bool shown;
        bool handledAfter;
    };
    // Each case needs a notification of its own, since the handled and suppressed marks stay on
    // the object.
    auto error = [] {
        return XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationError>(nullptr, nullptr, 0, nullptr));
    };
    auto progress = [] {
        return XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationProgress>(nullptr, nullptr, 0, nullptr));
    };
    auto analysis = [] {
        return XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationConfirmAnalysis>(nullptr, nullptr, 0, nullptr));
    };
    // Errors and progress reach the window only when nothing handled them before. Internal and
    // confirm-analysis notifications reach it even when already handled. Suppression overrides
    // this: the notification is not shown and also stays unhandled.
    const Case cases[] = {
        {error(), false, false, true, true},
        {error(), true, false, false, true},
        {error(), false, true, false, false},
        {progress(), false, false, true, true},
        {progress(), true, false, false, true},
        {Internal(0, false, false), true, false, true, true},
        {Internal(0, false, false), false, true, false, false},
        {analysis(), true, false, true, true},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        auto n = c.notification;
        n->SetHandled(c.handledBefore);
        if (c.suppressed) {
            n->Suppress();
        }
        // The window collects ids over all cases, so only the growth during this call belongs to
        // the current case.
        const size_t before = window.shown.size();
        App()->OnNotify(n);
        EXPECT_EQ(window.shown.size() - before, c.shown ? 1u : 0u) << "case " << id;
        EXPECT_EQ(n->IsHandled(), c.handledAfter) << "case " << id;
        ++id;
    }
    // The window is a local of this test and the application holds its address, so it has to be
    // unbound before the window is destroyed.
    App()->SetCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(XfApplicationTest, ErrorPostedOnTheBusReachesTheBoundWindowAndIsAnswered) {
    MainWindow window;
    App()->SetCallbacks(&MainWindow::Notify, nullptr, &window);
    auto error = XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationError>(nullptr, nullptr, 42, nullptr));
    XfPostNotification(error);
    // Questions are delivered in order: once a later one has arrived, the error has too.
    xftest::Journal journal;
    xftest::Recorder marker("M", &journal);
    Bus()->AddObserver(&marker);
    auto probe = Internal(7, true, false);
    probe->SetTaken();
    Bus()->Post(probe);
    ASSERT_TRUE(journal.WaitFor("M", 7));
    // The bus was given the address of a local observer, so it must let go of it before the
    // recorder and its journal go out of scope.
    Bus()->RemoveObserver(&marker);
    {
        // The probe takes the same route to the window as the error, so both ids are expected, in
        // the order they were posted.
        std::lock_guard<std::mutex> lock(window.mutex);
        EXPECT_EQ(window.shown, (std::vector<int32_t>{42, 7}));
    }
    // The window took the question, so it waits for the window's dialog to answer it.
    EXPECT_TRUE(error->IsTaken());
    // A wait of 0 only looks, so the timeout proves that taking a question does not answer it.
    // After SetAnswer the same call succeeds and the chosen button can be read.
    EXPECT_EQ(error->WaitForAnswer(0), kXpErrTimeout);
    error->SetAnswer(kXfButtonOk);
    EXPECT_EQ(error->WaitForAnswer(-1), kXpOk);
    EXPECT_EQ(error->GetAnswer(), kXfButtonOk);
    App()->SetCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(XfApplicationTest, ProgramKeyAndItsSubkeys) {
    // Until OpenRegistry has set the root and program key there is nothing to open a subkey under,
    // so the helper returns null.
    EXPECT_EQ(XfOpenRegistryKeyForWrite(u"CheckFlags"), nullptr);
    ASSERT_EQ(App()->OpenRegistry(kXfSuiteRegistryRoot, u"Browser/1.0"), kXpOk);
    EXPECT_EQ(App()->GetRegistryRoot(), XpStringT(kXfSuiteRegistryRoot));
    EXPECT_EQ(App()->GetRegistryAppKey(), XpStringT(u"Browser/1.0"));
    // Opening for reading does not create a missing subkey; opening for writing, as with Settings
    // below, does.
    EXPECT_EQ(XfOpenRegistryKeyForRead(u"Missing"), nullptr);
    Key written(XfOpenRegistryKeyForWrite(u"Settings"));
    ASSERT_TRUE(written);
    // One stored value serves three readers: 0xFFFFFFFE is 4294967294 unsigned, the same 32 bits
    // are -2 signed, and as it is not zero it reads as true.
    ASSERT_EQ(written->SetDword(u"Size", 0xFFFFFFFE), kXpOk);
    ASSERT_EQ(written->SetString(u"Name", u"text"), kXpOk);
    ASSERT_EQ(written->SetStringList(u"List", {u"a", u"b"}), kXpOk);

    // Opened by its full path while the written key is still open. This checks how root, program
    // key and subkey are joined, and that values are visible before the writer closes.
    Key read(XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/Browser/1.0/Settings",
                              kXpRegistryRootUser, kXpRegistryRead));
    ASSERT_TRUE(read);
    // The starting values differ from the expected ones, so a reader that reports success without
    // storing anything is noticed.
    uint32_t size = 1;
    int32_t signedSize = 1;
    bool flag = false;
    XpStringT name = u"default";
    std::vector<XpStringT> list;
    EXPECT_TRUE(XfRegistryReadULong(read.get(), u"Size", &size));
    EXPECT_EQ(size, 0xFFFFFFFEu);
    EXPECT_TRUE(XfRegistryReadLong(read.get(), u"Size", &signedSize));
    EXPECT_EQ(signedSize, -2);
    EXPECT_TRUE(XfRegistryReadBool(read.get(), u"Size", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(XfRegistryReadString(read.get(), u"Name", &name));
    EXPECT_EQ(name, XpStringT(u"text"));
    EXPECT_TRUE(XfRegistryReadStringList(read.get(), u"List", &list));
    EXPECT_EQ(list, (std::vector<XpStringT>{u"a", u"b"}));

    // Missing values and a missing key keep the defaults.
    uint32_t kept = 5;
    XpStringT keptText = u"keep";
    std::vector<XpStringT> keptList = {u"x"};
    EXPECT_FALSE(XfRegistryReadULong(read.get(), u"Nothing", &kept));
    // A null key counts as a missing value, so the result of a failed open can be passed straight
    // to the readers.
    EXPECT_FALSE(XfRegistryReadULong(nullptr, u"Size", &kept));
    EXPECT_FALSE(XfRegistryReadString(read.get(), u"Nothing", &keptText));
    EXPECT_FALSE(XfRegistryReadStringList(read.get(), u"Nothing", &keptList));
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(keptText, XpStringT(u"keep"));
    EXPECT_EQ(keptList, (std::vector<XpStringT>{u"x"}));
}

TEST_F(XfApplicationTest, SuiteKeyFollowsTheMachinesCurrentVersion) {
    ASSERT_EQ(App()->OpenRegistry(kXfSuiteRegistryRoot, u"Browser/1.0"), kXpOk);
    // The machine hive holds only the version number; the setting itself is written to the user
    // hive, below the subkey of that version.
    PutMachineString(u"Software\\Kivo Corporation\\Orvanta\\Importer\\DCF", u"CurrentVersion",
                     u"1.0");
    Key user(XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/Importer/DCF/1.0",
                              kXpRegistryRootUser, kXpRegistryReadWrite));
    ASSERT_TRUE(user);
    ASSERT_EQ(user->SetString(u"DestDir", u"/media/pictures"), kXpOk);

    // With following on, Importer/DCF is opened as Importer/DCF/1.0. The root check confirms that
    // the machine hive supplied only the version and the key itself is the user's.
    Key followed(XfOpenSuiteKeyForRead(u"Importer/DCF", true));
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->GetString(u"DestDir", u""), XpStringT(u"/media/pictures"));
    EXPECT_EQ(followed->GetRoot(), kXpRegistryRootUser);

    // Without following, or where the machine has no version, the path stays as it is.
    Key plain(XfOpenSuiteKeyForWrite(u"Importer/DCF", false));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->HasValue(u"DestDir"));
    Key unversioned(XfOpenSuiteKeyForWrite(u"Viewer", true));
    ASSERT_TRUE(unversioned);
    EXPECT_EQ(unversioned->GetPath(), XpStringT(u"Software/Kivo Corporation/Orvanta/Viewer"));

    Key machine(XfOpenSuiteMachineKeyForRead(u"Importer/DCF", false));
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->GetString(u"CurrentVersion", u""), XpStringT(u"1.0"));
}

TEST_F(XfApplicationTest, ResetListStoresEachItemOnce) {
    XfResetList reset(kXfResetApplication);
    EXPECT_EQ(reset.GetResetKeyPath(),
              XpStringT(u"Software/Kivo Corporation/Orvanta/ResetKit/1.0"));
    // Four additions leave three entries. The exact repeat of cache.dat is dropped yet still
    // reports success, while CACHE.dat differs in case and counts as another file.
    ASSERT_EQ(reset.AddItem(u"Cache", u"Delete", u"/tmp/cache.dat"), kXpOk);
    ASSERT_EQ(reset.AddItem(u"Cache", u"Delete", u"/tmp/cache.idx"), kXpOk);
    ASSERT_EQ(reset.AddItem(u"Cache", u"Delete", u"/tmp/cache.dat"), kXpOk);
    ASSERT_EQ(reset.AddItem(u"Cache", u"Delete", u"/tmp/CACHE.dat"), kXpOk);
    EXPECT_EQ(reset.GetItems(u"Cache", u"Delete"),
              (std::vector<XpStringT>{u"/tmp/cache.dat", u"/tmp/cache.idx", u"/tmp/CACHE.dat"}));

    // The tool reads the registry's list form: a count and numbered values.
    Key list(XpRegistry::Open(u"Software/Kivo Corporation/Orvanta/ResetKit/1.0/Cache",
                              kXpRegistryRootUser, kXpRegistryRead));
    ASSERT_TRUE(list);
    // Numbering starts at 0, so the count is 3 while the second item is found under Delete1.
    EXPECT_EQ(list->GetDword(u"DeleteCount", 0), 3u);
    EXPECT_EQ(list->GetString(u"Delete1", u""), XpStringT(u"/tmp/cache.idx"));
    EXPECT_TRUE(reset.GetItems(u"DataBase", u"Rename").empty());
}

TEST_F(XfApplicationTest, SuiteResetKeepsTheResetListsAndTheChosenUserData) {
    const char16_t* app = u"Software/Kivo Corporation/Orvanta";
    for (const char16_t* path :
         {u"/Browser/1.0/RegisteredFolders", u"/Browser/1.0/View", u"/ResetKit/1.0/Cache",
          u"/Importer/DCF/1.0/DestDir", u"/TerraLinkage"}) {
        // Opening for read and write creates each key, and the value makes it non-empty. The
        // handle closes at the end of each round.
        Key key(XpRegistry::Open(XpStringT(app) + path, kXpRegistryRootUser, kXpRegistryReadWrite));
        ASSERT_TRUE(key);
        ASSERT_EQ(key->SetDword(u"Value", 1), kXpOk);
    }
    // WindowState sits directly in Browser/1.0, whose RegisteredFolders subkey is kept by the
    // first reset. The reset must therefore clear the values of a key it cannot remove as a whole.
    // This handle stays open to check that.
    Key browser(XpRegistry::Open(XpStringT(app) + u"/Browser/1.0", kXpRegistryRootUser,
                                 kXpRegistryReadWrite));
    ASSERT_EQ(browser->SetDword(u"WindowState", 2), kXpOk);

    ASSERT_EQ(XfResetList(kXfResetApplication).ResetSuiteRegistry(true), kXpOk);
    // Must open for reading only: a read-write open would create the key and make every answer
    // true.
    auto exists = [&](const char16_t* path) {
        return Key(XpRegistry::Open(XpStringT(app) + path, kXpRegistryRootUser, kXpRegistryRead)) !=
               nullptr;
    };
    EXPECT_TRUE(exists(u"/Browser/1.0/RegisteredFolders"));
    EXPECT_TRUE(exists(u"/ResetKit/1.0/Cache"));
    EXPECT_TRUE(exists(u"/Importer/DCF/1.0/DestDir"));
    EXPECT_FALSE(exists(u"/Browser/1.0/View"));
    EXPECT_FALSE(exists(u"/TerraLinkage"));  // not the kept key TerraLink
    EXPECT_FALSE(browser->HasValue(u"WindowState"));

    // With false the user's folders and import destination go too, but the reset lists remain, as
    // they do in both modes.
    ASSERT_EQ(XfResetList(kXfResetApplication).ResetSuiteRegistry(false), kXpOk);
    EXPECT_FALSE(exists(u"/Browser/1.0/RegisteredFolders"));
    EXPECT_FALSE(exists(u"/Importer"));
    EXPECT_TRUE(exists(u"/ResetKit/1.0/Cache"));
}

TEST_F(XfApplicationTest, ResetToolRenamesAndDeletesTheListedFiles) {
    xftest::TempFolder folder;
    // Creates or overwrites a file and returns its full path in the form AddItem takes.
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder.Path() + "/" + name) << content;
        return XpFromUtf8(folder.Path() + "/" + name);
    };
    // Returns "-" for a file that cannot be opened, which keeps a deleted file distinct from an
    // empty one.
    auto read = [&](const std::string& name) {
        std::ifstream file(folder.Path() + "/" + name);
        return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("-");
    };
    XfResetList reset(kXfResetApplication);
    ASSERT_EQ(reset.AddItem(u"DataBase", u"Rename", write("hxdb.sd3", "first")), kXpOk);
    ASSERT_EQ(reset.AddItem(u"DataBase", u"Rename", write("old.sd3", "second")), kXpOk);
    // Occupies the name expected for the copy of old.sd3. The copy must replace this content, and
    // it takes number 2 although old_1.sd3 is free.
    write("old_2.sd3", "stale");
    ASSERT_EQ(reset.AddItem(u"DataBase", u"Delete", write("cache.idx", "x")), kXpOk);

    EXPECT_EQ(reset.ProcessRenameAndDelete(u"DataBase"), kXpOk);
    EXPECT_EQ(read("hxdb_1.sd3"), "first");
    EXPECT_EQ(read("old_2.sd3"), "second");
    EXPECT_EQ(read("hxdb.sd3"), "first");  // copied, not moved
    EXPECT_EQ(read("cache.idx"), "-");
    // The processed section is removed from the registry, so a second run would not find the same
    // files listed again.
    EXPECT_EQ(Key(XpRegistry::Open(reset.GetResetKeyPath() + u"/DataBase", kXpRegistryRootUser,
                                   kXpRegistryRead)),
              nullptr);
}

TEST(XfResetListTest, PathAndNumberHelpers) {
    // Prefixes match without regard to case and only in whole path parts: A/ResetKit/1.0 lies
    // under a/resetkit, A/ResetKitten does not. A slash at the end of the prefix makes no
    // difference.
    EXPECT_TRUE(XfPathStartsWithAny(u"A/ResetKit/1.0", {u"x", u"a/resetkit"}));
    EXPECT_TRUE(XfPathStartsWithAny(u"A/ResetKit", {u"a/resetkit/"}));
    EXPECT_FALSE(XfPathStartsWithAny(u"A/ResetKitten", {u"a/resetkit"}));
    struct Case {
        const char16_t* path;
        int32_t number;
        const char16_t* numbered;
    };
    // The number goes before the last dot of the file name. In /data.d/hxdb the only dot belongs
    // to the folder, so _12 goes at the end; in archive.tar.gz only .gz counts as the extension.
    // Parsing the result must give the number back.
    const Case cases[] = {
        {u"/data/hxdb.sd3", 3, u"/data/hxdb_3.sd3"},
        {u"/data.d/hxdb", 12, u"/data.d/hxdb_12"},
        {u"archive.tar.gz", 1, u"archive.tar_1.gz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XfAppendNumberBeforeExtension(c.path, c.number), XpStringT(c.numbered));
        EXPECT_EQ(XfParseNumberBeforeExtension(c.numbered), c.number);
    }
    EXPECT_EQ(XfParseNumberBeforeExtension(u"/data/hxdb.sd3"), 0);
    // 99999999999 is larger than the int32_t maximum of 2147483647; it yields 0, the same as no
    // number, and not a wrapped value.
    EXPECT_EQ(XfParseNumberBeforeExtension(u"/data/x_99999999999.sd3"), 0);
}

TEST_F(XfApplicationTest, PathConverterStoresTheDocumentsFolderUnderItsPlaceholder) {
    XpSharedPtr<XpFilePathConverter> converter = App()->GetPathConverter();
    ASSERT_TRUE(converter);
    const XpStringT local = converter->ToLocalPath(u"<MYDOCUMENTS>/2008/a.jpg");
    // The round trip below would also pass if the converter returned its input unchanged, so this
    // first makes sure the placeholder was really replaced.
    EXPECT_NE(local.GetView().substr(0, 1), std::u16string_view(u"<"));
    EXPECT_EQ(converter->ToStoredPath(local), XpStringT(u"<MYDOCUMENTS>/2008/a.jpg"));
}

TEST_F(XfApplicationTest, StringTableListFallsBackToOneEmptyTable) {
    ASSERT_EQ(App()->GetStringTables().size(), 1u);
    // A failed load still leaves one table, so GetMainStrings has something to return. Loading an
    // empty list is different: it succeeds and leaves no table at all.
    EXPECT_NE(App()->LoadStringTables({u"/nonexistent/Strings.xml"}), kXpOk);
    EXPECT_EQ(App()->GetStringTables().size(), 1u);
    EXPECT_TRUE(App()->GetMainStrings());
    EXPECT_EQ(App()->LoadStringTables({}), kXpOk);
    EXPECT_TRUE(App()->GetStringTables().empty());
}

// A group of no threads, to see how the manager switches groups.
class TypedGroup : public XfPriorityThreadGroup {
  public:
    explicit TypedGroup(int32_t type) : type_(type) {}
    int32_t GetType() const override { return type_; }

  private:
    int32_t type_;
};

TEST(XfPriorityThreadGroupTest, ActivatingOneGroupDeactivatesTheOthers) {
    XfPriorityThreadGroupManager manager;
    // Two groups share type 1, to tell activation of a single group from activation by type.
    TypedGroup a(1), b(1), c(2);
    for (TypedGroup* g : {&a, &b, &c}) {
        manager.Register(g);
    }
    // Groups are active as soon as they are registered; nothing is switched off until one is
    // chosen.
    EXPECT_TRUE(a.IsActive() && b.IsActive() && c.IsActive());
    // Activation goes by object and not by type, so a is switched off although it has the same
    // type as b.
    manager.Activate(&b);
    EXPECT_EQ(std::vector<bool>({a.IsActive(), b.IsActive(), c.IsActive()}),
              std::vector<bool>({false, true, false}));
    manager.ActivateType(1);
    EXPECT_EQ(std::vector<bool>({a.IsActive(), b.IsActive(), c.IsActive()}),
              std::vector<bool>({true, true, false}));
    // An unregistered group keeps the state it last had: activating c turns b off, but a is no
    // longer reached and stays active.
    manager.Unregister(&a);
    manager.Activate(&c);
    EXPECT_TRUE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
}

TEST(XfApplicationGlobalsTest, NoApplicationMeansNoBusAndTheSystemIsNt) {
    // The accessors return null and do not create an application on demand. When this runs after
    // the fixture's tests in one process, it also depends on them having removed theirs.
    EXPECT_EQ(XfGetApplication(), nullptr);
    EXPECT_EQ(XfGetNotificationManager(), nullptr);
    EXPECT_TRUE(XfIsNt5OrLater());
}

}  // namespace
