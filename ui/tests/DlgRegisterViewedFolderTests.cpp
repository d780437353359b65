// The folder registration and selection dialogs run modally against the real database and the
// user hive, their questions and warnings shown by the message dialog as the main window shows
// them: a folder that takes over a registered one below it (the sqlite3 shell reads both
// lists), one that a registered folder holds, a volume root, a folder deleted after it was
// chosen, the answer No, Enter that never ends a dialog, and the notice's caption.
#include "ui/DlgRegisterViewedFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/RegisteredFoldersManager.h"
#include "contentdb/tests/ContentDbTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgMessage.h"
#include "ui/DlgRegisterViewedFolderMessage.h"
#include "ui/DlgSelectFolderEx.h"
#include "ui/DlgShellBrowser.h"
#include "ui/ShellCombo.h"
#include "ui/ShellTree.h"
#include "ui/tests/ShellTestSupport.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using shelltest::ShellTest;

// Remembers the ids of the bus's notifications.
class IdObserver final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.push_back(notification->GetId());
        return 0;
    }
    bool Seen(int32_t id) {
        std::lock_guard<std::mutex> lock(lock_);
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.clear();
    }

  private:
    std::mutex lock_;
    std::vector<int32_t> ids_;
};

// The content command thread's notice that the registered folders were brought up to date.
constexpr int32_t kRegistrationDone = 20059;

class RegistrationTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        const std::string sda = machine_.AddDisk({"sda", "8:0"});
        machine_.AddPartition(sda, "sda1", "8:1", 1);
        std::ofstream(table_) << XpFakeMachine::MountLine(21, {"/", "8:1", "/dev/sda1", "ext4"});
        setenv("ORV_MOUNTINFO", table_.c_str(), 1);  // put back by the machine
        db_ = FfGetApplication()->GetDataBaseManager();
        ASSERT_NE(db_, nullptr);
        ASSERT_TRUE(
            db_->Open(XpSharedPtr<IHxPathConverter>(XpMakeShared<contentdb_test::CardConverter>()),
                      W(dbFile_), nullptr));
        ASSERT_TRUE(HxStartContentCmdThread());
        FfGetApplication()->GetNotificationManager()->AddObserver(&ids_);
        ASSERT_TRUE(prompts_.CreateTop({0, 0, 800, 600}, u"prompts"));
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &prompts_);
    }
    void TearDown() override {
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        prompts_.Destroy();
        HxStopContentCmdThread();
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&ids_);
        HxSetPathConverter(XpSharedPtr<IHxPathConverter>());
        ShellTest::TearDown();
    }

    // Registers the folders as the settings page does, and waits for the database.
    void Registered(const std::vector<std::string>& folders) {
        std::vector<XpStringT> list;
        for (const std::string& folder : folders) {
            list.push_back(W(folder));
        }
        RegisteredFoldersManager manager;
        std::vector<XpStringT> old;
        ASSERT_TRUE(manager.SaveFolders(list));
        ids_.Clear();
        manager.ApplyChanges(old, list);
        ASSERT_TRUE(driver_.PumpUntil([&] { return ids_.Seen(kRegistrationDone); }, 20000));
    }
    // The registry list as the sqlite3 shell reads it from the user hive.
    std::vector<std::string> HiveList() const {
        const std::string key = OrvRegistryKeyIdSql(uitest::kProgramKey + "/RegisteredFolders");
        const std::string out = OrvSqliteShell(
            app_.UserHive(),
            "SELECT hex(data) FROM value WHERE type = 1 AND key = " + key + " ORDER BY name;");
        std::vector<std::string> folders;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::string text = OrvUtf16HexToAscii(line);
            while (!text.empty() && text.back() == '\0') {
                text.pop_back();
            }
            folders.push_back(text);
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    }
    std::string DatabaseFolders() const {
        return contentdb_test::Sqlite3(dbFile_,
                                       "SELECT FolderPath FROM RegisteredFolders ORDER BY 1;");
    }
    // Goes to the path in the dialog's panel through the address box, as a user types it.
    void GoTo(DlgShellBrowserHost& dialog, const std::string& path) {
        ShellCombo* combo = dialog.GetPanel()->GetCombo();
        driver_.Activate(dialog);
        combo->SetFocus();
        combo->SetText(W(path).GetView());
        driver_.Key(*combo, HostKey::Return);
        driver_.Pump();
        driver_.AdvanceTime(ShellTree::kSelectionDelayMs + 10);
        driver_.Pump();
    }
    // The next message box records its text and is answered with the button.
    void Answer(int32_t button, std::vector<std::u16string>* texts) {
        driver_.WhenModal(DlgMessage::kTemplateId, [this, button, texts](HostDialog& d) {
            // The box wraps its text at spaces.
            std::u16string text = d.GetItemText(DlgMessage::kIdMessage);
            std::erase(text, u'\n');
            texts->push_back(text);
            driver_.Click(*d.GetDlgItem(button == kXfButtonYes  ? HostDialogId::kYes
                                        : button == kXfButtonNo ? HostDialogId::kNo
                                                                : HostDialogId::kOk));
        });
    }
    static std::u16string Text(const char16_t* key) {
        return std::u16string(XfGetString(key).GetView());
    }

    XpFakeMachine machine_;
    const std::string table_ = machine_.Path("shell-mountinfo");
    const std::string dbFile_ = machine_.Path("hxdb.sd3");
    HxDataBaseManager* db_ = nullptr;
    IdObserver ids_;
    uitest::PromptWindow prompts_;
};

TEST_F(RegistrationTest, AFolderTakesOverTheRegisteredOneBelowItOnlyAfterYes) {
    const std::string photos = Folder("photos");
    const std::string y2008 = Folder("photos/2008");
    const std::string music = Folder("music");
    Registered({y2008, music});
    ASSERT_EQ(DatabaseFolders(), music + "\n" + y2008 + "\n");

    std::vector<std::u16string> texts;
    driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId, [&](HostDialog& d) {
        auto& dialog = static_cast<DlgRegisterViewedFolder&>(d);
        GoTo(dialog, photos);
        ASSERT_TRUE(d.GetDlgItem(DlgRegisterViewedFolder::kIdOk)->IsEnabled());
        // No: nothing changes and the dialog stays.
        Answer(kXfButtonNo, &texts);
        driver_.Click(*d.GetDlgItem(DlgRegisterViewedFolder::kIdOk));
        EXPECT_EQ(HiveList(), (std::vector<std::string>{music, y2008}));
        // Yes: saved, applied, and the dialog ends with OK.
        Answer(kXfButtonYes, &texts);
        driver_.Click(*d.GetDlgItem(DlgRegisterViewedFolder::kIdOk));
    });
    ids_.Clear();
    DlgRegisterViewedFolder dialog;
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Text(u"Messages/DataBase/ConfirmBeforeDBRegist"));
    EXPECT_FALSE(texts[0].empty());
    EXPECT_EQ(HiveList(), (std::vector<std::string>{music, photos}));
    ASSERT_TRUE(driver_.PumpUntil([&] { return ids_.Seen(kRegistrationDone); }, 20000));
    // The database lists every folder it read: the old one again, now below the new one.
    EXPECT_EQ(DatabaseFolders(), music + "\n" + photos + "\n" + y2008 + "\n");
}

TEST_F(RegistrationTest, ACoveredFolderARootAndAFolderThatWentAreRefusedWithTheirMessages) {
    const std::string photos = Folder("photos");
    const std::string y2008 = Folder("photos/2008");
    const std::string gone = Folder("gone");
    Registered({photos});

    std::vector<std::u16string> texts;
    bool goneStillInTree = true;
    driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId, [&](HostDialog& d) {
        auto& dialog = static_cast<DlgRegisterViewedFolder&>(d);
        HostWindow& ok = *d.GetDlgItem(DlgRegisterViewedFolder::kIdOk);
        for (const std::string& path : {y2008, std::string("/")}) {
            GoTo(dialog, path);
            Answer(kXfButtonOk, &texts);
            driver_.Click(ok);
        }
        GoTo(dialog, gone);
        std::filesystem::remove(gone);
        Answer(kXfButtonOk, &texts);
        driver_.Click(ok);
        goneStillInTree = dialog.GetPanel()->GetTree()->SelectPath(W(gone));
        d.EndDialog(HostDialogId::kCancel);
    });
    DlgRegisterViewedFolder dialog;
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find(W(y2008).GetView()), std::u16string::npos);
    EXPECT_EQ(texts[1], Text(u"Warnings/DataBase/CantRegistDriveRoot"));
    EXPECT_FALSE(texts[1].empty());
    std::u16string gonePrompt(XfGetErrorStringWithPath(kXpErrPathNotFound, W(gone)).GetView());
    std::erase(gonePrompt, u'\n');
    EXPECT_EQ(texts[2], gonePrompt);
    EXPECT_NE(texts[2].find(W(gone).GetView()), std::u16string::npos);
    EXPECT_FALSE(goneStillInTree);
    EXPECT_EQ(HiveList(), (std::vector<std::string>{photos}));
    EXPECT_EQ(DatabaseFolders(), photos + "\n" + y2008 + "\n");

    // The selection dialog refuses the covered folder too, and takes one holding registered
    // folders.
    texts.clear();
    XpStringT chosen;
    driver_.WhenModal(DlgSelectFolderEx::kTemplateId, [&](HostDialog& d) {
        auto& dialog = static_cast<DlgSelectFolderEx&>(d);
        HostWindow& ok = *d.GetDlgItem(DlgSelectFolderEx::kIdOk);
        GoTo(dialog, y2008);
        Answer(kXfButtonOk, &texts);
        driver_.Click(ok);
        GoTo(dialog, home_);
        driver_.Click(ok);
    });
    DlgSelectFolderEx select;
    EXPECT_EQ(select.DoModal(), HostDialogId::kOk);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(XpToUtf8(select.GetFolder()), home_);
}

TEST_F(RegistrationTest, EnterNeverEndsABrowsingDialog) {
    for (const uint32_t id :
         {DlgRegisterViewedFolder::kTemplateId, DlgSelectFolderEx::kTemplateId}) {
        bool stayed = false;
        driver_.WhenModal(id, [&](HostDialog& d) {
            auto& dialog = static_cast<DlgShellBrowserHost&>(d);
            GoTo(dialog, Folder("somewhere"));
            dialog.GetPanel()->GetTree()->SetFocus();
            driver_.Key(*dialog.GetPanel()->GetTree(), HostKey::Return);
            driver_.Pump();
            stayed = d.IsVisible();
            d.EndDialog(HostDialogId::kCancel);
        });
        std::unique_ptr<DlgShellBrowserHost> dialog;
        if (id == DlgRegisterViewedFolder::kTemplateId) {
            dialog = std::make_unique<DlgRegisterViewedFolder>();
        } else {
            dialog = std::make_unique<DlgSelectFolderEx>();
        }
        EXPECT_EQ(dialog->DoModal(), HostDialogId::kCancel) << id;
        EXPECT_TRUE(stayed) << id;
    }
}

TEST_F(RegistrationTest, TheNoticeIsCaptionedWithTheApplicationsName) {
    std::u16string caption;
    driver_.WhenModal(DlgRegisterViewedFolderMessage::kTemplateId, [&](HostDialog& d) {
        caption = d.GetText();
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    DlgRegisterViewedFolderMessage notice;
    EXPECT_EQ(notice.DoModal(), HostDialogId::kOk);
    EXPECT_EQ(caption, Text(u"Strings/ApplicationName"));
}

}  // namespace
