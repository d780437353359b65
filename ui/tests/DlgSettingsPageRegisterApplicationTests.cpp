// The external-program chooser and the settings page that keeps the list, on the program's real
// application with stub programs in a temporary folder: OK of the chooser follows the name and
// the selected file (browsing to a stub fills the name with its title; a file without the
// executable bit is not taken); the page's edge cases as a table; a group program drawn grey
// (the darkest pixel of its row the grey itself) and only movable; Cancel after Remove keeping
// the ignore record (read with the sqlite3 shell) but not the removal; Apply leaving one
// description per entry that xmllint finds well formed and reads back; and an option full of
// shell characters coming back byte for byte from the written documents.
#include "ui/DlgSettingsPageRegisterApplication.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/FfApplication.h"
#include "framework/SfSuiteEnvironment.h"
#include "host/ui/HostFileDialog.h"
#include "host/ui/HostListCtrl.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "ui/DlgSelectExtApp.h"
#include "ui/DlgSettings.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The text without its last line end (xmllint ends its answer with one).
std::string Trimmed(std::string text) {
    // Every trailing line feed goes, so an answer of nothing but line ends becomes the empty
    // string. The empty test has to come first, since back() of an empty string is undefined.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Each test queues its answers with driver_.WhenModal before the call that opens a dialog, because
// DoModal returns only after that dialog has ended. The answers then run from inside the modal
// loop.
class ExternalProgramsTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        // The base part is set up first here and torn down last below, so the application
        // callbacks are set and cleared while the base fixture is in force.
        uitest::DialogTest::SetUp();
        // No system entries: the chooser lists only what a test puts there.
        dataDirs_ = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", folder_.Path().c_str());
        ASSERT_TRUE(window_.CreateTop({0, 0, 400, 300}, u"prompts"));
        // PromptWindow::Notify gets the address of window_ as its context, so the window is
        // created before this call and has to outlive the registration.
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &window_);
    }
    void TearDown() override {
        // The callbacks are cleared before the window is destroyed; in the other order a
        // notification could still be handed to a window that is gone.
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        window_.Destroy();
        // Scripted file choices are static and outlive the fixture. A test that stopped before
        // using its script would otherwise leave the choice to the next test.
        HostFileDialog::ClearScriptsForTesting();
        uitest::DialogTest::TearDown();
    }
    // A stub program; executable unless said otherwise.
    XpStringT Stub(const std::string& name, bool executable = true) {
        const std::string path = folder_.Path(name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its mode is set. The explicit mode makes the executable bit depend on the argument alone
        // and not on the umask. A second call with the same name overwrites the file, which the
        // table of edge cases relies on when it registers the same programs again.
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return XpFromUtf8(path);
    }
    // This is the application's own list by reference, not a copy: what a test adds here is what
    // the settings page starts from, and it stays until it is replaced.
    static SfExtProgramList& Programs() {
        return FfGetApplication()->GetConfiguration()->GetExtProgramList();
    }
    // Entries are appended to whatever the list already holds, so a caller that needs an exact
    // number empties the list first. With `group` only entry 0 becomes a group program:
    // Register(2, true) gives the group program "Program 0" and the ordinary "Program 1".
    void Register(int count, bool group = false) {
        for (int i = 0; i < count; ++i) {
            SfExtProgramEntry e;
            e.AppName = XpFromUtf8("Program " + std::to_string(i));
            e.Description = e.AppName;
            e.ProgramPath = Stub("program" + std::to_string(i));
            e.DisplayLevel = 1;
            if (group && i == 0) {
                e.GroupApp = true;
                e.InstallSettingName = u"OrvSuiteTool";
            }
            Programs().AddEntry(e);
        }
    }
    // The next chooser browses to the program and names it; `option` typed as it is.
    void Choose(const XpStringT& program, const std::u16string& name,
                const std::u16string& option = u"") {
        // The lambda runs after Choose has returned, so the program, name and option are captured
        // by value; references to the parameters would dangle by then.
        driver_.WhenModal(DlgSelectExtApp::kTemplateId, [=, this](HostDialog& d) {
            // The scripted path has to be in place before the click, because the click opens the
            // file dialog that takes it.
            HostFileDialog::ScriptForTesting(program);
            driver_.Click(*d.GetDlgItem(DlgSelectExtApp::kIdBrowse));
            // The name is typed after browsing, since browsing puts the program's title into the
            // same field and would replace a name typed earlier.
            d.SetItemText(DlgSelectExtApp::kIdName, name);
            d.SetItemText(DlgSelectExtApp::kIdOption, option);
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        });
    }
    // Runs the settings dialog on the page; `inside` works on it and ends the dialog.
    void OnPage(
        const std::function<void(DlgSettings&, DlgSettingsPageRegisterApplication&)>& inside) {
        DlgSettings dialog;
        dialog.SetInitialPage(DlgSettingsPageRegisterApplication::kTemplateId);
        // Capturing by reference is enough here, because DoModal below runs the lambda before
        // OnPage returns and its locals go.
        driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
            driver_.Pump();
            auto& settings = static_cast<DlgSettings&>(d);
            auto* page = dynamic_cast<DlgSettingsPageRegisterApplication*>(
                settings.GetPage(settings.GetCurrentIndex()));
            // The cast doubles as a check that the dialog opened on the page asked for; another
            // page under the current index gives null.
            ASSERT_NE(page, nullptr);
            inside(settings, *page);
            // A test may have ended the dialog itself, by a button or by EndDialog. Only a dialog
            // still on the screen is cancelled here, which lets DoModal return.
            if (d.IsVisible()) {
                d.EndDialog(HostDialogId::kCancel);
            }
        });
        dialog.DoModal();
        // No queued answer may be left over. This catches a dialog that a test expected and that
        // was never shown.
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    }
    // The order is edit, remove, up, down, and the expected vectors of the tests are written in
    // that order.
    static std::vector<bool> Buttons(DlgSettingsPageRegisterApplication& page) {
        std::vector<bool> enabled;
        for (uint32_t id : {DlgSettingsPageRegisterApplication::kIdEdit,
                            DlgSettingsPageRegisterApplication::kIdRemove,
                            DlgSettingsPageRegisterApplication::kIdUp,
                            DlgSettingsPageRegisterApplication::kIdDown}) {
            enabled.push_back(page.GetDlgItem(id)->IsEnabled());
        }
        return enabled;
    }
    // The text of the value after `key` in a description document, by xmllint.
    static std::string Read(const std::string& document, const std::string& key) {
        // The expression finds a key element with this text at any depth and takes the element
        // right after it; when there is none, string() gives an empty text. For "AppName" it is
        // string(//key[.="AppName"]/following-sibling::*[1]). The key goes in unescaped, so it
        // must hold no quotes, while the path of the document is quoted for the shell.
        return Trimmed(OrvRunForOutput("xmllint --xpath 'string(//key[.=\"" + key +
                                       "\"]/following-sibling::*[1])' " + OrvShellQuote(document)));
    }

    // Declared before dataDirs_, which is set to this folder's path, so it is destroyed after it.
    OrvTempFolder folder_;
    std::unique_ptr<ScopedEnv> dataDirs_;
    uitest::PromptWindow window_;
};

// One open chooser is led through all the states. Before each check of OK only one of the two
// conditions, a name and an existing file, is broken, so the check shows which one decided.
TEST_F(ExternalProgramsTest, TheChoosersOkFollowsTheNameAndTheSelectedFile) {
    const XpStringT viewer = Stub("viewer");
    const XpStringT text = Stub("notes.txt", false);
    SfExtProgramEntry start;
    // Only the path is set. The file exists, so the empty name alone keeps OK disabled at the
    // start.
    start.ProgramPath = viewer;
    DlgSelectExtApp chooser;
    chooser.SetEntry(start);
    driver_.WhenModal(DlgSelectExtApp::kTemplateId, [&](HostDialog& d) {
        auto& c = static_cast<DlgSelectExtApp&>(d);
        HostWindow& ok = *d.GetDlgItem(HostDialogId::kOk);
        EXPECT_EQ(c.GetSelectedPath(), viewer);
        EXPECT_GE(c.FindRow(viewer), 0);
        EXPECT_FALSE(ok.IsEnabled());  // no name yet
        d.SetItemText(DlgSelectExtApp::kIdName, u"Viewer");
        EXPECT_TRUE(ok.IsEnabled());
        // The file disappears behind the dialog's back. The next edit of the name makes it judge
        // the entry again, and as that name is not empty, only the missing file can disable OK.
        std::filesystem::remove(XpToUtf8(viewer));
        d.SetItemText(DlgSelectExtApp::kIdName, u"Viewer 2");
        EXPECT_FALSE(ok.IsEnabled());            // the file is gone
        HostFileDialog::ScriptForTesting(text);  // not executable: not taken
        c.Browse();
        // The refused file leaves the selection as it was, even though the selected viewer no
        // longer exists.
        EXPECT_EQ(c.GetSelectedPath(), viewer);
        const XpStringT tool = Stub("photo-tool.sh");
        HostFileDialog::ScriptForTesting(tool);
        driver_.Click(*d.GetDlgItem(DlgSelectExtApp::kIdBrowse));
        // Browsing replaces the typed "Viewer 2" with the file's title, which is the file name
        // without its extension: "photo-tool.sh" gives "photo-tool".
        EXPECT_EQ(d.GetItemText(DlgSelectExtApp::kIdName), u"photo-tool");
        EXPECT_EQ(c.GetSelectedPath(), tool);
        const int row = c.FindRow(tool);
        // A fatal check, because the row is used as an index in the next line.
        ASSERT_GE(row, 0);
        EXPECT_NE(c.GetList()->GetItemState(row, HostListCtrl::kSelected), 0u);
        EXPECT_TRUE(ok.IsEnabled());
        // The selected file is a good one now, so this time the empty name alone disables OK.
        d.SetItemText(DlgSelectExtApp::kIdName, u"");
        EXPECT_FALSE(ok.IsEnabled());
        d.SetItemText(DlgSelectExtApp::kIdName, u"Photo Tool");
        driver_.Click(ok);
    });
    // The chooser object outlives its window, so the chosen entry can still be read after DoModal
    // has returned.
    ASSERT_EQ(chooser.DoModal(), HostDialogId::kOk);
    EXPECT_EQ(chooser.GetSelectedEntry().AppName, XpStringT(u"Photo Tool"));
    EXPECT_EQ(chooser.GetSelectedEntry().Description, XpStringT(u"Photo Tool"));
    // The start entry never set a display level; the chooser's result carries 1, as the entries
    // made by Register do.
    EXPECT_EQ(chooser.GetSelectedEntry().DisplayLevel, 1);
}

TEST_F(ExternalProgramsTest, ThePagesEdgeCases) {
    // `act` works on the open page with `registered` programs in the list, and the other fields
    // are the state expected afterwards. A `selected` of -1 means that no row is selected, and
    // then all four buttons are disabled.
    struct Case {
        const char* what;
        int registered;
        std::function<void(DlgSettingsPageRegisterApplication&)> act;
        size_t entries;
        bool modified;
        int selected;
        std::vector<bool> buttons;  // edit, remove, up, down
    };
    const Case cases[] = {
        {"the same program again, its path in another case",
         3,
         [&](DlgSettingsPageRegisterApplication& page) {
             // The same file name in capitals beside it: the same program by its path.
             ASSERT_EQ(XpToUtf8(page.GetEntries()[1].ProgramPath), folder_.Path("program1"));
             // On a case-sensitive file system this is a second file, yet the page takes it for
             // the listed program. The list stays at three entries and unmodified, and row 1 is
             // selected. It is the middle row, so both up and down are possible.
             const XpStringT other = Stub("PROGRAM1");
             Choose(other, u"Program 1");
             page.Add();
         },
         3,
         false,
         1,
         {true, true, true, true}},
        {"twenty programs: the warning, nothing added",
         20,
         [&](DlgSettingsPageRegisterApplication& page) {
             // An answer is queued for the chooser and another for the warning. OnPage checks that
             // none is left over, so both dialogs have to appear before the program is refused.
             Choose(Stub("extra"), u"Extra");
             std::u16string said;
             driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& m) {
                 said = m.GetItemText(DlgMessage::kIdMessage);
                 driver_.Click(*m.GetDlgItem(HostDialogId::kOk));
             });
             page.Add();
             // The warning has to name the limit itself.
             EXPECT_NE(said.find(u"20"), std::u16string::npos);
         },
         20,
         false,
         -1,
         {false, false, false, false}},
        {"nineteen programs take a twentieth",
         19,
         [&](DlgSettingsPageRegisterApplication& page) {
             // The new entry goes to the end and is selected: with nineteen entries before it, its
             // index is 19, so up is possible and down is not.
             Choose(Stub("extra"), u"Extra");
             page.Add();
         },
         20,
         true,
         19,
         {true, true, true, false}},
        {"removing the last selects the new last",
         3,
         [&](DlgSettingsPageRegisterApplication& page) {
             // Index 2 is the last of three. After the removal two entries remain and the
             // selection falls back to index 1, the new last, which can move up but not down.
             page.SelectItem(2);
             page.Remove();
         },
         2,
         true,
         1,
         {true, true, true, false}},
        {"removing the only one leaves nothing to press",
         1,
         [&](DlgSettingsPageRegisterApplication& page) {
             page.SelectItem(0);
             page.Remove();
         },
         0,
         true,
         -1,
         {false, false, false, false}},
        {"down moves the entry and its selection",
         3,
         [&](DlgSettingsPageRegisterApplication& page) {
             page.SelectItem(0);
             // false means down. Entry 0 changes places with entry 1, and the name is checked both
             // in the entries and in the rows, because the page has to keep the two in step.
             page.Move(false);
             EXPECT_EQ(page.GetEntries()[1].AppName, XpStringT(u"Program 0"));
             EXPECT_EQ(page.GetList()->GetItemText(1, 0), u"Program 0");
         },
         3,
         true,
         1,
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list belongs to the application and lives on between the cases, so it is emptied
        // before the case's own number of programs is registered.
        Programs().ReplaceAll({});
        Register(c.registered);
        OnPage([&](DlgSettings&, DlgSettingsPageRegisterApplication& page) {
            c.act(page);
            EXPECT_EQ(page.GetEntries().size(), c.entries);
            // The visible rows have to agree with the entries behind them after every action.
            EXPECT_EQ(page.GetList()->GetItemCount(), static_cast<int>(c.entries));
            EXPECT_EQ(page.IsModified(), c.modified);
            EXPECT_EQ(page.GetSelectedIndex(), c.selected);
            EXPECT_EQ(Buttons(page), c.buttons);
        });
    }
}

TEST_F(ExternalProgramsTest, AGroupProgramIsGreyAndOnlyMoves) {
    Register(2, true);
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterApplication& page) {
        page.SelectItem(0);
        // Edit and remove are off because entry 0 is a group program; up is off only because it is
        // the first row.
        EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false, true}));
        // Calling the method directly goes past the disabled button and shows that Remove itself
        // refuses a group program.
        page.Remove();
        EXPECT_EQ(page.GetEntries().size(), 2u);
        page.SelectItem(1);  // leave the rows unselected for their colours
        page.SelectItem(-1);
        driver_.Pump();
        const QImage grab = driver_.Grab(*page.GetList());
        // Returns the lowest grey value in a row, from 0 for black to 255 for white. The scan
        // starts right of the icon column, so that dark pixels of an icon do not count as text.
        const auto darkest = [&](int item) {
            const HostRect r = page.GetList()->GetItemRect(item);
            int least = 255;
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left + DlgSelectExtApp::kIconSize + 4; x < r.right; ++x) {
                    least = std::min(least, qGray(grab.pixel(x, y)));
                }
            }
            return least;
        };
        // On a lighter background the smoothed edges of the letters are lighter than their colour,
        // so the darkest pixel of grey text is the grey itself, 128. The ordinary row has to go
        // below that.
        EXPECT_EQ(darkest(0), 128);
        EXPECT_LT(darkest(1), 128);
        page.SelectItem(0);
        page.Move(false);
        // The group mark travels with the entry from index 0 to index 1, and so does the
        // selection.
        EXPECT_TRUE(page.GetEntries()[1].GroupApp);
        EXPECT_EQ(page.GetSelectedIndex(), 1);
        d.EndDialog(HostDialogId::kCancel);
    });
}

TEST_F(ExternalProgramsTest, CancelAfterRemoveKeepsTheIgnoreRecordButNotTheRemoval) {
    SfExtProgramEntry suite;
    suite.AppName = u"Suite Tool";
    suite.ProgramPath = Stub("suite-tool");
    // This is the value name the query below looks for under the Ignore key. The entry is not
    // marked as a group program, so the page lets it be removed.
    suite.InstallSettingName = u"OrvSuiteTool";
    suite.DisplayLevel = 2;
    Programs().AddEntry(suite);
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterApplication& page) {
        page.SelectItem(0);
        page.Remove();
        // The real button is pressed here, so the dialog's own handling of Cancel runs, and not
        // only the EndDialog of OnPage.
        driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
    });
    // The application's list still has its one entry, while the ignore record was written at the
    // removal and survives Cancel. Its bytes 02000000 are the 32-bit value 2 with the lowest byte
    // first.
    EXPECT_EQ(Programs().GetSecondList().size(), 1u);
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                             "SELECT hex(data) FROM value WHERE key = " +
                                 OrvRegistryKeyIdSql("Software/Kivo Corporation/Orvanta/Browser/"
                                                     "ExtProgramXML/Ignore") +
                                 " AND name = 'OrvSuiteTool'"),
              "02000000\n");
}

TEST_F(ExternalProgramsTest, ApplyWritesADescriptionPerEntryAndTheOptionComesBackAsTyped) {
    Register(2);
    // A semicolon, quotes, a dollar sign and spaces: any step that split, expanded or unquoted the
    // text would change it. The program's file name has spaces for the same reason.
    const std::u16string option = u"a; touch x \"$HOME\"";
    const XpStringT tool = Stub("orv photo tool");
    OnPage([&](DlgSettings& d, DlgSettingsPageRegisterApplication& page) {
        Choose(tool, u"Photo Tool", option);
        page.Add();
        // Fatal, because the next line reads the entry at index 2.
        ASSERT_EQ(page.GetEntries().size(), 3u);
        EXPECT_EQ(std::u16string(page.GetEntries()[2].Option.GetView()), option);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    std::vector<std::string> documents;
    for (const auto& file : std::filesystem::directory_iterator(XpToUtf8(SfGetExtToolsFolder()))) {
        documents.push_back(file.path().string());
    }
    // A directory is listed in no particular order. The checks below take the third document for
    // the program added last, so they depend on its file name sorting after the other two.
    std::sort(documents.begin(), documents.end());
    ASSERT_EQ(documents.size(), 3u);
    for (const std::string& document : documents) {
        // Starting from -1 makes the check fail as well when the run never sets a status.
        int status = -1;
        OrvRunForOutput("xmllint --noout " + OrvShellQuote(document), &status);
        EXPECT_EQ(status, 0) << document;
    }
    EXPECT_EQ(Read(documents[2], "AppName"), "Photo Tool");
    // The document stores the folder and the file name apart; joined again they have to give the
    // full path of the program.
    EXPECT_EQ(std::filesystem::path(Read(documents[2], "InstalledLocation")) /
                  Read(documents[2], "ExeName"),
              std::filesystem::path(XpToUtf8(tool)));
    EXPECT_EQ(Read(documents[2], "Option"), XpToUtf8(XpStringT(std::u16string_view(option))));
    // A new list reads the written documents.
    SfExtProgramList again;
    // Without this flag the loop would pass silently if the entry were not in the list at all.
    bool found = false;
    for (const SfExtProgramEntry& e : again.GetSecondList()) {
        if (e.AppName == XpStringT(u"Photo Tool")) {
            found = true;
            EXPECT_EQ(std::u16string(e.Option.GetView()), option);
            EXPECT_EQ(e.ProgramPath, tool);
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
