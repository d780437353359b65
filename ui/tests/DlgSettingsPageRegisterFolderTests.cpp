// The registered-folders page with the real registry, database and content commands: the
// import destination (a "<MYDOCUMENTS>" path) shown with its prefix and never removable, a
// folder inside a listed one refused with the warning, a folder that holds listed ones taking
// their place, the destination registered by itself once its container goes (asked at apply),
// a folder on an absent volume kept with its token, and an emptied list stored without a
// question; after apply the sqlite3 shell finds the database's registered folders equal to the
// stored list. The questions are answered in the message dialog, as the main window shows them.
#include "ui/DlgSettingsPageRegisterFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "framework/FfApplication.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/XfApplication.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpFilePathConverter.h"
#include "testing/OrvShell.h"
#include "ui/DlgMessage.h"
#include "ui/DlgSettings.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The page is driven with answers queued by Answer and with folders taken from choices_, so a test
// fills both before it calls AddFolder, RemoveSelectedFolder or presses OK. The results are then
// read back from the stored list and not only from the page.
class RegisterFolderPageTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        ASSERT_TRUE(window_.CreateTop({0, 0, 400, 300}, u"prompts"));
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &window_);
        // The three folders give the relations the tests need: y2006_ lies inside photos_, and
        // music_ lies beside it.
        photos_ = Make("photos");
        y2006_ = Make("photos/2006");
        music_ = Make("music");
        // The destination as the importer stores it, in the documents folder.
        ASSERT_EQ(SfSetDcfDestDir(u"<MYDOCUMENTS>/Imported"), kXpOk);
        destination_ = XfGetApplication()->GetPathConverter()->ToLocalPath(
            XpStringT(u"<MYDOCUMENTS>/Imported"));
        // A path that begins with a slash shows that the token was resolved. Otherwise the next
        // line would create a folder relative to the working directory.
        ASSERT_EQ(XpToUtf8(destination_).rfind('/', 0), 0u) << XpToUtf8(destination_);
        std::filesystem::create_directories(XpToUtf8(destination_));
    }
    void TearDown() override {
        // The command thread runs only in the test that started it, and it is stopped before the
        // base fixture is torn down.
        if (database_) {
            HxStopContentCmdThread();
        }
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        window_.Destroy();
        uitest::DialogTest::TearDown();
    }
    // Parents are created as needed and an existing folder is accepted, so "photos/2006" works
    // whether or not "photos" is there.
    XpStringT Make(const std::string& name) {
        const std::string path = app_.HomeFolder() + "/" + name;
        std::filesystem::create_directories(path);
        return XpFromUtf8(path);
    }
    // Stores the list through the scanner without the page. It takes the place of the earlier
    // list, so a test can register a second starting point.
    void Register(const std::vector<XpStringT>& folders) {
        ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders(folders));
    }
    // The order is kept as stored, and the tests compare it, because the page's order of folders
    // is part of what is checked.
    std::vector<XpStringT> Registered() {
        std::vector<XpStringT> folders;
        EXPECT_TRUE(HxContentScanner::LoadRegisteredFolders(folders));
        return folders;
    }
    // The next question shown is answered with the button.
    void Answer(uint32_t button, std::u16string* shown = nullptr) {
        // The lambda runs after Answer has returned, so its parameters are captured by value. The
        // string behind `shown` has to live until the question has been answered.
        driver_.WhenModal(DlgMessage::kTemplateId, [this, button, shown](HostDialog& m) {
            if (shown != nullptr) {
                *shown = m.GetItemText(DlgMessage::kIdMessage);
            }
            driver_.Click(*m.GetDlgItem(button));
        });
    }
    // Runs the settings dialog on the page; `inside` works on the page and ends the dialog.
    void OnPage(const std::function<void(DlgSettings&, DlgSettingsPageRegisterFolder&)>& inside) {
        DlgSettings dialog;
        dialog.SetInitialPage(DlgSettingsPageRegisterFolder::kTemplateId);
        driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
            auto& settings = static_cast<DlgSettings&>(d);
            // The registered-folders page is the first in the dialog, so index 0 is right with or
            // without the optional pages. The cast fails the test if another page is there.
            auto* page = dynamic_cast<DlgSettingsPageRegisterFolder*>(settings.GetPage(0));
            ASSERT_NE(page, nullptr);
            // Stands in for the folder dialog and hands out choices_ from front to back, one for
            // each call. When none is left it returns false, meaning that no folder was chosen.
            page->SetFolderChooser([this](XpStringT* folder) {
                if (choices_.empty()) {
                    return false;
                }
                *folder = choices_.front();
                choices_.erase(choices_.begin());
                return true;
            });
            inside(settings, *page);
            // Covers the tests that leave the dialog open; one that was closed with OK must not be
            // ended a second time.
            if (d.IsVisible()) {
                d.EndDialog(HostDialogId::kCancel);
            }
        });
        dialog.DoModal();
        // A question that was expected but never asked leaves its answer in the queue and fails
        // here.
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    }
    bool RemoveEnabled(DlgSettingsPageRegisterFolder& page) {
        return page.GetDlgItem(DlgSettingsPageRegisterFolder::kIdRemove)->IsEnabled();
    }
    std::u16string Shown(const XpStringT& folder) { return std::u16string(folder.GetView()); }
    // The page marks the destination's row with this prefix, so the row has to be looked up by the
    // prefixed text and not by the bare path.
    std::u16string ShownDestination() { return u"(Import destination) " + Shown(destination_); }

    uitest::PromptWindow window_;
    XpStringT photos_, y2006_, music_, destination_;
    std::vector<XpStringT> choices_;
    // Set once the command thread has started; tells TearDown to stop it.
    bool database_ = false;
};

TEST_F(RegisterFolderPageTest, TheDestinationShowsItsPrefixAndCannotBeRemoved) {
    Register({photos_, destination_});
    OnPage([&](DlgSettings&, DlgSettingsPageRegisterFolder& page) {
        EXPECT_EQ(page.GetImportDestination(), destination_);
        EXPECT_EQ(page.GetItemTexts(),
                  (std::vector<std::u16string>{Shown(photos_), ShownDestination()}));
        ASSERT_TRUE(page.SelectItemByText(ShownDestination()));
        EXPECT_FALSE(RemoveEnabled(page));
        // The call goes past the disabled button, so it shows that the method itself protects the
        // destination.
        page.RemoveSelectedFolder();  // asks nothing, changes nothing
        EXPECT_EQ(page.GetItemTexts().size(), 2u);
        // Selecting an ordinary folder enables the button again, so it was the row and not the
        // page that kept it disabled.
        ASSERT_TRUE(page.SelectItemByText(Shown(photos_)));
        EXPECT_TRUE(RemoveEnabled(page));
    });
}

TEST_F(RegisterFolderPageTest, AFolderInsideAListedOneIsRefusedAndOneAroundThemReplacesThem) {
    Register({photos_, music_});
    std::u16string warning;
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        // The first choice lies inside the listed photos_, the second is photos_ itself. Both have
        // to be refused, and each refusal needs an answer of its own.
        choices_ = {y2006_, photos_};
        Answer(HostDialogId::kOk, &warning);
        page.AddFolder();
        // A refused folder must not mark the page as modified, or OK would have something to
        // apply.
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(page.GetItemTexts(),
                  (std::vector<std::u16string>{Shown(photos_), Shown(music_)}));
        Answer(HostDialogId::kOk);
        page.AddFolder();  // the same folder again
        EXPECT_FALSE(page.IsModified());
        d.EndDialog(HostDialogId::kCancel);
    });
    // The text was kept outside the dialog, so it can be checked after closing: it has to name the
    // refused folder.
    EXPECT_NE(warning.find(Shown(y2006_)), std::u16string::npos)
        << XpToUtf8(XpStringT(std::u16string_view(warning)));

    // Now the other way round: the listed folder lies inside the one that is going to be added.
    Register({y2006_, music_});
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        choices_ = {photos_};
        page.AddFolder();
        EXPECT_TRUE(page.IsModified());
        // The new folder goes to the end and not to the place of the one it swallows: {2006,
        // music} loses 2006 and becomes {music, photos}. No warning is expected here, so no answer
        // is queued for AddFolder.
        EXPECT_EQ(page.GetItemTexts(),
                  (std::vector<std::u16string>{Shown(music_), Shown(photos_)}));
        Answer(HostDialogId::kOk);  // the question before registering
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(Registered(), (std::vector<XpStringT>{music_, photos_}));
}

TEST_F(RegisterFolderPageTest, RemovingTheDestinationsContainerKeepsItAndAsksAtApply) {
    // The parent of the destination. Registering it covers the destination without listing it.
    const XpStringT documents =
        XpFromUtf8(std::filesystem::path(XpToUtf8(destination_)).parent_path().string());
    Register({documents, music_});
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        // The destination has a row of its own even though only its container is stored, so three
        // rows stand for two stored folders.
        EXPECT_EQ(page.GetItemTexts(), (std::vector<std::u16string>{Shown(documents), Shown(music_),
                                                                    ShownDestination()}));
        ASSERT_TRUE(page.SelectItemByText(Shown(documents)));
        Answer(HostDialogId::kYes);
        page.RemoveSelectedFolder();
        EXPECT_EQ(page.GetItemTexts(),
                  (std::vector<std::u16string>{Shown(music_), ShownDestination()}));
        // Cancel at the question: nothing is applied, the dialog stays.
        Answer(HostDialogId::kCancel);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        EXPECT_TRUE(d.IsVisible());
        // The stored list is still the old one, with the container in it, so the removal has lived
        // only in the page so far.
        EXPECT_EQ(Registered(), (std::vector<XpStringT>{documents, music_}));
        Answer(HostDialogId::kOk);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    // With its container gone nothing in the list covers the destination any more, so it is now
    // stored as an entry of its own, after the folder that was kept.
    EXPECT_EQ(Registered(), (std::vector<XpStringT>{music_, destination_}));
}

TEST_F(RegisterFolderPageTest, AFolderOnAnAbsentVolumeKeepsItsTokenAndStaysRegistered) {
    // The path with its volume token is written straight into the registry value. The key is local
    // to the lambda, so it is released before the page reads the list.
    ASSERT_TRUE([&] {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"RegisteredFolders"));
        return key != nullptr &&
               key->SetStringList(
                   u"Folder", {XpStringT(u"<0123ABCD00000001>/Pictures/Trip"), music_}) == kXpOk;
    }());
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        // The page replaces the token with a readable note and keeps the rest of the path, while a
        // folder that can be reached is shown as it is.
        EXPECT_EQ(page.GetItemTexts(), (std::vector<std::u16string>{
                                           u"(Disk not connected) /Pictures/Trip", Shown(music_)}));
        // Another folder is added so that the page is modified and OK writes the whole list again.
        // Only then does the test show that the token survives a round trip.
        choices_ = {photos_};
        page.AddFolder();
        Answer(HostDialogId::kOk);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    const std::vector<XpStringT> stored = Registered();
    ASSERT_EQ(stored.size(), 3u);
    // The stored form has to come back, not the text shown in the row; with the shown text the
    // folder could not be found again when its volume returns.
    EXPECT_EQ(stored[0], XpStringT(u"<0123ABCD00000001>/Pictures/Trip"));
    EXPECT_EQ(stored[1], music_);
    EXPECT_EQ(stored[2], photos_);
}

TEST_F(RegisterFolderPageTest, RemovingAllFoldersStoresAnEmptyListWithoutAQuestion) {
    Register({photos_, music_});
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        for (const XpStringT& folder : {photos_, music_}) {
            ASSERT_TRUE(page.SelectItemByText(Shown(folder)));
            // Each removal asks for itself, so an answer is queued inside the loop for every
            // folder.
            Answer(HostDialogId::kYes);
            page.RemoveSelectedFolder();
        }
        EXPECT_TRUE(page.GetItemTexts().empty());
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));  // no question at OK
    });
    EXPECT_TRUE(Registered().empty());
}

TEST_F(RegisterFolderPageTest, AfterApplyTheDatabaseHoldsTheStoredFolders) {
    const std::string file = app_.Root() + "/hxdb.sd3";
    // The database is opened before the command thread is started, and both checks are fatal
    // because the rest of the test depends on them.
    ASSERT_TRUE(FfGetApplication()->GetDataBaseManager()->Open(HxGetPathConverter(),
                                                               XpFromUtf8(file), nullptr));
    ASSERT_TRUE(HxStartContentCmdThread());
    // Set directly after the start, so that TearDown stops the thread even when a later check ends
    // the test early.
    database_ = true;
    Register({y2006_});
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterFolder& page) {
        // The first choice takes the place of the listed y2006_, the second is added after it:
        // {2006} becomes {photos} and then {photos, music}.
        choices_ = {photos_, music_};
        page.AddFolder();
        page.AddFolder();
        Answer(HostDialogId::kOk);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(Registered(), (std::vector<XpStringT>{photos_, music_}));
    // The query sorts by path while the stored list keeps the page's order. Both folders have the
    // same parent, so music comes before photos here.
    const std::string expected = XpToUtf8(music_) + "\n" + XpToUtf8(photos_) + "\n";
    std::string found;
    // The command thread writes in its own time, so the query is repeated until it fits or the
    // wait runs out. A row is dropped when another row's path plus a slash begins it: with
    // ".../photos" in the table, ".../photos/2006" goes. The slash is part of the comparison, so a
    // sibling such as ".../photos2" would stay. On failure the last answer is printed.
    EXPECT_TRUE(driver_.PumpUntil(
        [&] {
            // The registered folders are the rows no other row holds (the table lists the
            // folders below them too).
            found = OrvSqliteShell(
                file,
                "SELECT FolderPath FROM RegisteredFolders r WHERE NOT EXISTS (SELECT 1 FROM "
                "RegisteredFolders p WHERE substr(r.FolderPath, 1, length(p.FolderPath) + 1) = "
                "p.FolderPath || '/') ORDER BY 1;");
            return found == expected;
        },
        30000))
        << found;
}

}  // namespace
