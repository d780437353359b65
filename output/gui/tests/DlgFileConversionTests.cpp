// The file conversion dialog offscreen, over pictures made by ImageMagick whose rows the sqlite3
// shell writes into a content database, in a home whose user-dirs.dirs names its own pictures
// folder: the settings of an empty registry, typed numbers clamped on leaving their field, the
// folder list's order across a restart (read back from the settings store with the sqlite3
// shell), the sample name, and Start: a missing folder refused, copies fitted into the size
// (identify), an unreadable picture named in a warning, a failed write shown with its target.
#include "output/gui/DlgFileConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <tuple>

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "output/gui/tests/ConversionDialogTest.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgProgress.h"
#include "ui/SfSelectFolderDialog.h"

namespace {

// The registry path whose values the restart test counts. OrvRegistryKeyIdSql turns it into the
// SQL for the key's id, so it has to match the key the dialog saves under; a wrong path would make
// the count 0 instead of 11.
const std::string kConversionSettingsKey = "Software/Kivo Corporation/Orvanta/Browser/1.0/Settings";

// Plays the user by changing a control and then sending the notification a real change would send.
// The dialog acts on the notification, so a test that sets a text or a selection without it sees
// only the control change, which the browse test uses on purpose.
class DlgFileConversionTest : public ConversionDialogTest {
  protected:
    // Types the text into the field and leaves it.
    static void Type(HostDialog& d, uint32_t id, std::u16string_view text) {
        // The text goes in first because the focus notification makes the dialog read, clamp and
        // rewrite the field.
        d.SetItemText(id, text);
        // The notification goes straight to the parent, so the field needs neither the focus nor
        // to be enabled.
        d.GetDlgItem(id)->NotifyParent(HostNotify::kKillFocus);
    }
    // Enters a folder as if typed. The combo box has its own code for losing the focus, and on
    // that code the dialog puts the folder at the top of its list. The folder need not exist: the
    // list takes paths that were never created.
    static void TypeFolder(HostDialog& d, const std::string& folder) {
        auto* folders = Item<HostComboBox>(d, DlgFileConversion::kIdFolder);
        folders->SetText(XpFromUtf8(folder).GetView());
        folders->NotifyParent(HostNotify::kComboKillFocus);
    }
    // Reads the list from top to bottom as UTF-8, so that it compares directly with the paths the
    // tests build. The text in the edit part is not included.
    static std::vector<std::string> Folders(HostDialog& d) {
        auto* folders = Item<HostComboBox>(d, DlgFileConversion::kIdFolder);
        std::vector<std::string> list;
        for (int i = 0; i < folders->GetCount(); ++i) {
            list.push_back(XpToUtf8(XpStringT(folders->GetItemText(i))));
        }
        return list;
    }
    void StartAndWait(HostDialog& d) { ClickAndWait(d, DlgFileConversion::kIdStart); }
};

TEST_F(DlgFileConversionTest, AnEmptyRegistryOffersThePicturesFolderAndTheMediumSize) {
    // The expected folder is asked of xdg-user-dir, and the assertion makes sure that this is the
    // test's own folder. Without it, a home that is set up wrongly would look like a fault of the
    // dialog.
    const std::string named = OrvRunTool("xdg-user-dir PICTURES");
    ASSERT_EQ(named, pictures_);
    DlgFileConversion dialog;
    dialog.SetContents(Pictures({{"a.jpg", "64x48"}}));
    Run(dialog, [&](HostDialog& d) {
        // With nothing saved the list holds this one entry, and the edit part shows the same
        // folder.
        EXPECT_EQ(Folders(d), std::vector<std::string>{named});
        EXPECT_EQ(
            XpToUtf8(XpStringT(Item<HostComboBox>(d, DlgFileConversion::kIdFolder)->GetText())),
            named);
        // The size is given either as a largest size or as a zoom ratio. The largest size is
        // chosen here, which is why the ratio field further down is disabled.
        EXPECT_EQ(Item<HostButton>(d, DlgFileConversion::kIdMaxSize)->GetCheck(), 1);
        EXPECT_EQ(Item<HostButton>(d, DlgFileConversion::kIdZoom)->GetCheck(), 0);
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdWidth), u"640");
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdHeight), u"640");
        EXPECT_FALSE(d.GetDlgItem(DlgFileConversion::kIdRatio)->IsEnabled());
        auto* sizes = Item<HostComboBox>(d, DlgFileConversion::kIdSizeList);
        // Ten squares from 160 to 1600 in steps of 160, then the entry for a typed size.
        ASSERT_EQ(sizes->GetCount(), 11);
        for (int i = 0; i < 10; ++i) {
            const int n = (i + 1) * 160;
            // The item data packs the width into the upper 16 bits and the height into the lower.
            // For i = 3 both are 640, giving 640 * 65536 + 640 = 41943680.
            EXPECT_EQ(sizes->GetItemData(i), n * 65536 + n) << i;
        }
        EXPECT_EQ(sizes->GetItemText(10),
                  XfGetString(u"Strings/FileConversion/Size/ManualSetting").GetView());
        EXPECT_EQ(sizes->GetCurSel(), 3);  // 640 x 640
        auto* qualities = Item<HostComboBox>(d, DlgFileConversion::kIdQuality);
        ASSERT_EQ(qualities->GetCount(), 6);
        // The qualities run from the best to the smallest, so index 0 is 100 and index 5 is 50,
        // while the string of the top entry has the number 6. The selected value is compared
        // through its item data and not through its index.
        EXPECT_EQ(qualities->GetItemData(0), 100);
        EXPECT_EQ(qualities->GetItemData(5), 50);
        EXPECT_EQ(qualities->GetItemData(qualities->GetCurSel()), 70);
        EXPECT_EQ(qualities->GetItemText(0),
                  XfGetString(u"Strings/FileConversion/Quality/6").GetView());
        // Without composed names the sample is the file name of the picture itself, and the name
        // parts cannot be edited.
        EXPECT_EQ(Item<HostButton>(d, DlgFileConversion::kIdModifyName)->GetCheck(), 0);
        EXPECT_FALSE(d.GetDlgItem(DlgFileConversion::kIdPreType)->IsEnabled());
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdSample), u"a.jpg");
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdCount), u"1");
    });
}

TEST_F(DlgFileConversionTest, TypedNumbersAreClampedOnLeavingTheirField) {
    DlgFileConversion dialog;
    Run(dialog, [&](HostDialog& d) {
        // Each row is typed in order into the same dialog, so the later ratio row decides the
        // ratio checked at the end: 250 becomes 100. The rows show the limits: width at most 1600,
        // height and ratio at least 1, start number at most 9999.
        struct Case {
            uint32_t id;
            const char16_t* typed;
            const char16_t* shown;
        } const cases[] = {
            {DlgFileConversion::kIdWidth, u"5000", u"1600"},
            {DlgFileConversion::kIdHeight, u"0", u"1"},
            {DlgFileConversion::kIdRatio, u"0", u"1"},
            {DlgFileConversion::kIdRatio, u"250", u"100"},
            {DlgFileConversion::kIdStartNumber, u"123456", u"9999"},
        };
        for (const Case& c : cases) {
            Type(d, c.id, c.typed);
            EXPECT_EQ(d.GetItemText(c.id), c.shown) << c.id;
        }
        // The clamped numbers must reach the settings as well as the fields, since the conversion
        // works from the settings.
        const ConvertParameters& current = dialog.Controller().GetCurrentPreset();
        EXPECT_EQ(current.width, 1600);
        EXPECT_EQ(current.height, 1);
        EXPECT_EQ(current.zoomRatio, 100);
        EXPECT_EQ(current.startNumber, 9999);
        // The typed size is the manual entry's.
        auto* sizes = Item<HostComboBox>(d, DlgFileConversion::kIdSizeList);
        // The manual entry is the eleventh, index 10. It now carries 1600 and 1 packed as above,
        // 104857601, and is selected because no square has this size.
        EXPECT_EQ(sizes->GetItemData(10), 1600 * 65536 + 1);
        EXPECT_EQ(sizes->GetCurSel(), 10);
    });
}

TEST_F(DlgFileConversionTest, TheFolderListKeepsTenLatestFirstAcrossARestart) {
    std::vector<std::string> typed;
    // Eleven folders and the pictures folder offered at the start make twelve candidates for ten
    // places, so exactly two must drop out.
    for (int i = 0; i < 11; ++i) {
        typed.push_back(db_.App().Root() + "/out" + std::to_string(i));
    }
    // Declared outside the block, so that it outlives the first dialog, which is destroyed before
    // the store is read and the second one is made.
    std::vector<std::string> expected;
    {
        DlgFileConversion dialog;
        Run(dialog, [&](HostDialog& d) {
            for (const std::string& folder : typed) {
                TypeFolder(d, folder);
            }
            // The pictures folder and out0 went; out10 is on top.
            ASSERT_EQ(Folders(d).size(), 10u);
            EXPECT_EQ(Folders(d).front(), typed[10]);
            // The list now runs from out10 down to out1.
            EXPECT_EQ(Folders(d).back(), typed[1]);
            // Typing a listed folder moves it up.
            TypeFolder(d, typed[5]);
            // The folder moves and is not added twice: out5, out10, out9, out8, out7, out6, out4,
            // out3, out2, out1. Index 9 therefore still is out1, which the next step chooses.
            EXPECT_EQ(Folders(d).front(), typed[5]);
            // Choosing an older entry moves it to the top.
            auto* folders = Item<HostComboBox>(d, DlgFileConversion::kIdFolder);
            folders->SetCurSel(9);
            // Choosing from the folder list is reported with the end of the selection, while the
            // other combo boxes here report each change.
            folders->NotifyParent(HostNotify::kSelEndOk);
            EXPECT_EQ(Folders(d).front(), typed[1]);
            // The selection has to follow the entry to its new place. If it stayed at 9, it would
            // point at out2.
            EXPECT_EQ(folders->GetCurSel(), 0);
            EXPECT_EQ(XpToUtf8(dialog.Controller().GetCurrentPreset().destinationFolder), typed[1]);
            // Taken after the last move and before the dialog closes: out1 and out5 lead, followed
            // by the others in their former order.
            expected = Folders(d);
        });
    }
    EXPECT_EQ(
        OrvSqliteShell(db_.App().UserHive(), "SELECT count(*) FROM value WHERE key = " +
                                                 OrvRegistryKeyIdSql(kConversionSettingsKey) +
                                                 " AND name LIKE 'FileConversion_TargetPathList%'"),
        "11\n");  // the count and ten entries
    // A second dialog takes the place of a restarted program: the order it shows has to come from
    // what the first one saved.
    DlgFileConversion again;
    Run(again, [&](HostDialog& d) {
        EXPECT_EQ(Folders(d), expected);
        EXPECT_EQ(Item<HostComboBox>(d, DlgFileConversion::kIdFolder)->GetCurSel(), 0);
    });
}

TEST_F(DlgFileConversionTest, ComposedNamesOfNothingShowTheTitle) {
    DlgFileConversion dialog;
    // The sample is built from the first picture, so the second one must not appear in it.
    dialog.SetContents(Pictures({{"Holiday 1.jpg", "64x48"}, {"b.jpg", "64x48"}}));
    Run(dialog, [&](HostDialog& d) {
        auto* compose = Item<HostButton>(d, DlgFileConversion::kIdModifyName);
        // The box is off by default, so one click switches composed names on.
        compose->Click();
        EXPECT_TRUE(dialog.Controller().GetCurrentPreset().modifyFileName);
        EXPECT_TRUE(d.GetDlgItem(DlgFileConversion::kIdPreType)->IsEnabled());
        // With both parts set to nothing the composed name would be empty, so the dialog falls
        // back to the picture's own name.
        for (uint32_t id : {DlgFileConversion::kIdPreType, DlgFileConversion::kIdPostType}) {
            auto* types = Item<HostComboBox>(d, id);
            types->SetCurSel(kConvertFileNameNothing);
            types->NotifyParent(HostNotify::kSelChange);
        }
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdSample), u"Holiday 1.jpg");
        // Neither part is a number, so a start number would have no effect and its field is
        // disabled.
        EXPECT_FALSE(d.GetDlgItem(DlgFileConversion::kIdStartNumber)->IsEnabled());
        // A number part enables the start number; a fixed part its text.
        auto* pre = Item<HostComboBox>(d, DlgFileConversion::kIdPreType);
        pre->SetCurSel(kConvertFileNameFixed);
        pre->NotifyParent(HostNotify::kSelChange);
        auto* post = Item<HostComboBox>(d, DlgFileConversion::kIdPostType);
        post->SetCurSel(kConvertFileNameNumber);
        post->NotifyParent(HostNotify::kSelChange);
        Type(d, DlgFileConversion::kIdPreText, u"trip_");
        Type(d, DlgFileConversion::kIdStartNumber, u"7");
        EXPECT_TRUE(d.GetDlgItem(DlgFileConversion::kIdPreText)->IsEnabled());
        EXPECT_FALSE(d.GetDlgItem(DlgFileConversion::kIdPostText)->IsEnabled());
        EXPECT_TRUE(d.GetDlgItem(DlgFileConversion::kIdStartNumber)->IsEnabled());
        // The fixed text, the number filled up to four digits and the picture's extension: 7 gives
        // trip_0007.jpg. Four digits also hold the largest start number, 9999.
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdSample), u"trip_0007.jpg");
    });
}

TEST_F(DlgFileConversionTest, AMissingFolderAnsweredCancelKeepsTheDialog) {
    const std::string missing = db_.App().Root() + "/nowhere";
    DlgFileConversion dialog;
    dialog.SetContents(Pictures({{"a.jpg", "64x48"}}));
    // The answer is laid down before the dialog runs, because the question comes up while Start is
    // being handled.
    prompts_.Answer({kXfButtonCancel});
    Run(dialog, [&](HostDialog& d) {
        TypeFolder(d, missing);
        // An edit made before Start, to show that a refused start does not put the old values
        // back.
        Type(d, DlgFileConversion::kIdWidth, u"320");
        StartAndWait(d);
        EXPECT_TRUE(d.IsModal());
        EXPECT_TRUE(d.GetDlgItem(DlgFileConversion::kIdStart)->IsEnabled());
        EXPECT_TRUE(d.GetDlgItem(static_cast<uint32_t>(HostDialogId::kCancel))->IsEnabled());
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdWidth), u"320");
        // The folder stays at the top of the list although the conversion into it was refused.
        EXPECT_EQ(Folders(d).front(), missing);
    });
    EXPECT_EQ(prompts_.Told(), std::vector<XpStringT>{XfFormatString(
                                   u"Warnings/MakeFolder/NotExists", XpFromUtf8(missing))});
    // Cancel must not create the folder on the way.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DlgFileConversionTest, StartConvertsIntoTheFolderAndNamesWhatCouldNotBeRead) {
    const std::string out = db_.App().Root() + "/out";
    // The folder exists beforehand, so no question about creating it comes up and the only message
    // is the one about the skipped picture.
    std::filesystem::create_directories(out);
    DlgFileConversion dialog;
    dialog.SetContents(
        Pictures({{"wide.jpg", "1280x960"}, {"tall.jpg", "960x1280"}, {"broken.jpg", ""}}));
    const int32_t result = Run(
        dialog,
        [&](HostDialog& d) {
            TypeFolder(d, out);
            StartAndWait(d);
        },
        false);
    // One unreadable picture does not make the conversion fail: the others are written and the
    // dialog ends with OK.
    EXPECT_EQ(result, static_cast<int32_t>(HostDialogId::kOk));
    // The default size is a box of 640 x 640 and the proportions are kept. 1280x960 is halved to
    // 640x480, and the upright picture to 480x640.
    EXPECT_EQ(Identify(out + "/wide.jpg"), "640 480");
    EXPECT_EQ(Identify(out + "/tall.jpg"), "480 640");
    // A skipped picture leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(out + "/broken.jpg"));
    EXPECT_EQ(prompts_.Told(),
              std::vector<XpStringT>{XfFormatString(u"Warnings/FileConversion/Skipped",
                                                    XpFromUtf8("\n" + Source("broken.jpg")))});
}

TEST_F(DlgFileConversionTest, AFailedWriteShowsItsTargetAndReturnsToEditing) {
    const std::string out = db_.App().Root() + "/out";
    // A folder stands where the copy should go.
    std::filesystem::create_directories(out + "/a.jpg");
    DlgFileConversion dialog;
    dialog.SetContents(Pictures({{"a.jpg", "64x48"}}));
    Run(dialog, [&](HostDialog& d) {
        TypeFolder(d, out);
        StartAndWait(d);
        EXPECT_TRUE(d.IsModal());
        EXPECT_TRUE(d.GetDlgItem(DlgFileConversion::kIdStart)->IsEnabled());
    });
    const std::vector<XpStringT> told = prompts_.Told();
    // Stops the test here if there is no message, since the next check reads the first one.
    ASSERT_EQ(told.size(), 1u);
    // The error's text, then the target.
    EXPECT_EQ(XpToUtf8(told[0]).substr(XpToUtf8(told[0]).find('\n') + 1), out + "/a.jpg");
    // The folder in the way must survive: the failed write neither removes nor replaces it.
    EXPECT_TRUE(std::filesystem::is_directory(out + "/a.jpg"));
}

TEST_F(DlgFileConversionTest, EstimatesFollowTheChangesAfterTheirDelays) {
    DlgFileConversion dialog;
    dialog.SetContents(Pictures({{"wide.jpg", "1280x960"}, {"tall.jpg", "960x1280"}}));
    Run(dialog, [&](HostDialog& d) {
        // Reads the size shown as a number; stoi stops at the first character after the digits.
        // The question marks shown without an estimate become -1, so the waits for a larger value
        // cannot end on them.
        auto kib = [&] {
            const std::u16string text = d.GetItemText(DlgFileConversion::kIdSize);
            return text == u"???" ? -1 : std::stoi(XpToUtf8(XpStringT(text)));
        };
        // The first estimate starts 10 ms after the dialog has opened.
        driver_.AdvanceTime(10);
        ASSERT_TRUE(driver_.PumpUntil([&] { return kib() > 0; }));
        const int64_t total = dialog.Controller().GetTotalSize();
        // The size is rounded up to whole KiB: 2049 bytes would show as 3.
        EXPECT_EQ(kib(), (total + 1023) / 1024);
        EXPECT_EQ(d.GetItemText(DlgFileConversion::kIdCount), u"2");
        const int at70 = kib();
        // The estimate's bar shows at once and goes a second after its end.
        HostWindow* bar = d.GetDlgItem(DlgFileConversion::kIdProgress);
        EXPECT_TRUE(bar->IsVisible());
        driver_.AdvanceTime(1000);
        EXPECT_FALSE(bar->IsVisible());

        // A selection estimates again a second later; the best quality is larger.
        auto* qualities = Item<HostComboBox>(d, DlgFileConversion::kIdQuality);
        qualities->SetCurSel(0);
        qualities->NotifyParent(HostNotify::kSelChange);
        // One millisecond short of the delay the old number must still be there. The next
        // millisecond starts the estimate, which fixes the delay at exactly one second.
        driver_.AdvanceTime(999);
        EXPECT_EQ(kib(), at70);
        driver_.AdvanceTime(1);
        ASSERT_TRUE(driver_.PumpUntil([&] { return kib() > at70; }));

        // A new folder or new names change no size: no estimate is queued.
        ASSERT_TRUE(driver_.PumpUntil([&] { return prompts_.Finished() == 2; }));
        // Both estimates, the one at opening and the one for the quality, have ended by now, so
        // this is a final number and 2 is the count that must not change below.
        const int at100 = kib();
        TypeFolder(d, pictures_);
        Item<HostButton>(d, DlgFileConversion::kIdModifyName)->Click();
        // Longer than the delays of one and two seconds, so an estimate queued by mistake would be
        // due within this time.
        driver_.AdvanceTime(3000);
        EXPECT_EQ(prompts_.Finished(), 2);
        // Typing estimates two seconds after the last change.
        auto* width = d.GetDlgItem(DlgFileConversion::kIdWidth);
        width->SetFocus();
        // Unlike Type, this sends no loss of focus: the changed text alone has to start the two
        // seconds.
        d.SetItemText(DlgFileConversion::kIdWidth, u"320");
        driver_.AdvanceTime(1999);
        EXPECT_EQ(prompts_.Finished(), 2);
        driver_.AdvanceTime(1);
        ASSERT_TRUE(driver_.PumpUntil([&] { return prompts_.Finished() == 3; }));
        // The wide picture shrinks from 640x480 to 320x240 at the same quality, a quarter of the
        // pixels.
        EXPECT_LT(kib(), at100);  // 320 pixels wide
    });
}

TEST_F(DlgFileConversionTest, ATypedFolderNameIsCompletedWithTab) {
    // Three names begin with a t, but only Trips fits: tools differs in case and Tea.txt is a
    // file. If either counted as a match, the completion would not be certain.
    std::filesystem::create_directories(pictures_ + "/Trips");
    std::filesystem::create_directories(pictures_ + "/tools");
    std::ofstream(pictures_ + "/Tea.txt") << "a file";
    DlgFileConversion dialog;
    Run(dialog, [&](HostDialog& d) {
        auto* folders = Item<HostComboBox>(d, DlgFileConversion::kIdFolder);
        folders->SetText(XpFromUtf8(pictures_ + "/").GetView());
        folders->SetFocus();
        // Lets the change of focus settle, so that the keys arrive in the combo box.
        driver_.Pump();
        driver_.Key(d, HostKey('T'), HostModifiers(HostModifiers::kShift));
        driver_.Key(d, HostKey::Tab);
        // The completed name ends with a slash, so the next level can be typed at once.
        EXPECT_EQ(XpToUtf8(XpStringT(folders->GetText())), pictures_ + "/Trips/");
    });
}

TEST_F(DlgFileConversionTest, TheBrowsedFolderGoesToTheTopOfTheList) {
    const std::string trips = pictures_ + "/Trips";
    std::filesystem::create_directories(trips);
    DlgFileConversion dialog;
    Run(dialog, [&](HostDialog& d) {
        // Typed in this order, the browsed folder starts in second place and the picker has a
        // visible move to make.
        TypeFolder(d, trips);
        TypeFolder(d, pictures_);
        ASSERT_EQ(Folders(d), (std::vector<std::string>{pictures_, trips}));
        auto* folders = Item<HostComboBox>(d, DlgFileConversion::kIdFolder);
        // Set without a notification: the list keeps its order and only the box's text names the
        // folder the picker should open with.
        folders->SetText(XpFromUtf8(trips).GetView());
        // Registered before the click on Browse, because that click does not return until the
        // picker has closed.
        driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& picker) {
            // The box's folder is the initial one; the new-folder button is offered.
            EXPECT_EQ(XpToUtf8(static_cast<SfSelectFolderDialog&>(picker).GetSelectedPath()),
                      trips);
            EXPECT_TRUE(picker.GetDlgItem(SfSelectFolderDialog::kIdNewFolder)->IsVisible());
            HostWindow* ok = picker.GetDlgItem(HostDialogId::kOk);
            EXPECT_TRUE(ok->IsEnabled());
            // Should OK be disabled, the picker is cancelled instead. Otherwise it would stay open
            // and the test would never return from the click.
            if (ok->IsEnabled()) {
                driver_.Click(*ok);
            } else {
                picker.EndDialog(HostDialogId::kCancel);
            }
        });
        Item<HostButton>(d, DlgFileConversion::kIdBrowse)->Click();
        // The folder moved up and was not added a second time: there are still two entries.
        EXPECT_EQ(Folders(d), (std::vector<std::string>{trips, pictures_}));
        EXPECT_EQ(XpToUtf8(dialog.Controller().GetCurrentPreset().destinationFolder), trips);
    });
}

TEST_F(DlgFileConversionTest, EnterNeitherStartsNorCloses) {
    DlgFileConversion dialog;
    dialog.SetContents(Pictures({{"a.jpg", "64x48"}}));
    bool stayed = false;
    Run(dialog, [&](HostDialog& d) {
        d.GetDlgItem(DlgFileConversion::kIdWidth)->SetFocus();
        driver_.Pump();
        driver_.Key(d, HostKey::Return);
        // Recorded while the dialog is open, because these states mean nothing once it has closed.
        stayed = d.IsModal() && d.GetDlgItem(DlgFileConversion::kIdStart)->IsEnabled();
    });
    EXPECT_TRUE(stayed);
    // The pictures folder is the default destination, so a conversion started by Enter would have
    // left its copy there.
    EXPECT_FALSE(std::filesystem::exists(pictures_ + "/a.jpg"));
    EXPECT_EQ(prompts_.Told(), std::vector<XpStringT>{});
}

}  // namespace
