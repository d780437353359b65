// The settings dialog and its pages on the program's real application: the pages in list
// order (the analysis page only with the analyzer in the machine hive), the stored last page
// read back with the sqlite3 shell, Apply enabled only while a page is modified, Enter in a
// page's edit as OK, Cancel after Apply; the weekday names of a German locale made with
// localedef against `locale day`; the view page's choices; the analysis choice, the reset of
// the stored answers and the cache move, each read back from the user hive.
#include "ui/DlgSettings.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbDiskCache.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "ui/DlgSettingsPage.h"
#include "ui/DlgSettingsPageCalendar.h"
#include "ui/DlgSettingsPageContentAnalysis.h"
#include "ui/DlgSettingsPageMessage.h"
#include "ui/DlgSettingsPageView.h"
#include "ui/ListBoxEx.h"
#include "ui/SettingsPageTitle.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The notifications the bus delivers, as (kind, id, message).
class Recorder final : public IXfNotificationObserver {
  public:
    struct Entry {
        int32_t kind;
        int32_t id;
        std::u16string message;
    };
    // Only notifications with a prompt carry a text; for the others the message stays empty and
    // kind and id are all there is to compare.
    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        Entry e{n->GetKind(), n->GetId(), {}};
        if (auto* prompt = dynamic_cast<const XfNotificationWithPrompt*>(n.get())) {
            e.message = std::u16string(prompt->GetMessage().GetView());
        }
        // mutex_ guards entries_, so a delivery on another thread and a reading test cannot meet
        // in the vector. The entry is built before the lock is taken, which keeps the lock short.
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(e);
        return 0;
    }
    // Returns a copy, so a test can walk through the entries without holding the lock while more
    // arrive.
    std::vector<Entry> Entries() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    size_t Count(int32_t kind, int32_t id) const {
        size_t n = 0;
        // Reads through Entries(), which takes the lock. Count must not take it as well, because a
        // std::mutex cannot be locked twice by the same thread.
        for (const Entry& e : Entries()) {
            n += e.kind == kind && e.id == id ? 1 : 0;
        }
        return n;
    }

  private:
    // Mutable, so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The application is created by Start and not in SetUp, because a test first has to decide whether
// the analyzer's key is in the machine hive. Every test therefore calls Start before it touches
// the configuration or opens the dialog.
class DlgSettingsTest : public HostUiTest {
  protected:
    void TearDown() override {
        // The observer is taken off while the application still exists. The flag covers a test
        // that ended before Start had added it.
        if (observing_) {
            XfGetNotificationManager()->RemoveObserver(&recorder_);
        }
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // The application, with the analyzer's machine key when `analyzer`.
    void Start(bool analyzer = false) {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        if (analyzer) {
            // The hive object ends with this block, so the key is written and the hive let go
            // before the application is created below.
            OrvMachineHive hive(app_.MachineHive());
            hive.Key("Software\\Kivo Corporation\\Orvanta\\ContentAnalyzer");
        }
        ASSERT_NE(app_.Create(), nullptr);
        XfGetNotificationManager()->AddObserver(&recorder_);
        observing_ = true;
    }
    FfConfiguration& Config() { return *FfGetApplication()->GetConfiguration(); }
    // Section and name go into the statement as they are, between single quotes, so they must not
    // contain one.
    std::string ValueSql(const std::string& section, const std::string& name) {
        return "SELECT hex(data) FROM value WHERE key = " +
               OrvRegistryKeyIdSql(uitest::kProgramKey + "/" + section) + " AND name = '" + name +
               "'";
    }
    // The stored 32-bit value as the hex of its bytes ("" when missing).
    std::string Stored(const std::string& section, const std::string& name) {
        // A 32-bit value is stored with its lowest byte first, so 3 reads as "03000000". The shell
        // ends its answer with a line feed, which the loop below removes.
        std::string hex = OrvSqliteShell(app_.UserHive(), ValueSql(section, name));
        while (!hex.empty() && hex.back() == '\n') {
            hex.pop_back();
        }
        return hex;
    }
    void StoreDword(const char16_t* section, const char16_t* name, uint32_t value) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(section));
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(key->SetDword(name, value), kXpOk);
    }
    // Runs the dialog; `inside` works on it from inside its modal loop and ends it.
    intptr_t Run(DlgSettings& dialog, const std::function<void(DlgSettings&)>& inside) {
        // Unlike the page fixtures' OnPage, this does not close the dialog afterwards. `inside`
        // has to end it on every path, or DoModal would not return.
        driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
            driver_.Pump();
            inside(static_cast<DlgSettings&>(d));
        });
        return dialog.DoModal();
    }
    template <class T>
    static T& Control(HostDialog& page, uint32_t id) {
        // The cast also checks the kind of control, so a control of another class under this id is
        // reported together with the id.
        auto* control = dynamic_cast<T*>(page.GetDlgItem(id));
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    // Pages are looked up by template id, because the optional analysis page shifts the positions
    // after it. When there is no such page the failure is recorded and the first page returned,
    // since the function has to return some page.
    static DlgSettingsPage& PageOf(DlgSettings& d, uint32_t templateId) {
        for (int i = 0; i < d.GetPageCount(); ++i) {
            if (d.GetPage(i)->TemplateId() == templateId) {
                return *d.GetPage(i);
            }
        }
        ADD_FAILURE() << "no page " << templateId;
        return *d.GetPage(0);
    }
    // The same search as PageOf, for calls that need the position; -1 when the dialog has no such
    // page.
    static int IndexOf(DlgSettings& d, uint32_t templateId) {
        for (int i = 0; i < d.GetPageCount(); ++i) {
            if (d.GetPage(i)->TemplateId() == templateId) {
                return i;
            }
        }
        return -1;
    }
    // A click on a check box or radio button, on its box (a click right of a short label
    // misses the button).
    void Tick(HostWindow& button) {
        const HostPoint at{6, button.GetClientRect().Height() / 2};
        // The left button is held during the press and no longer at the release, so the modifier
        // goes with the first call only.
        driver_.Press(button, HostMouseButton::Left, at, HostModifiers::kLeftButton);
        driver_.Release(button, HostMouseButton::Left, at);
    }
    // Ticks the box once and once more: the page is modified, its value as before.
    void Touch(HostWindow& box) {
        Tick(box);
        Tick(box);
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    Recorder recorder_;
    bool observing_ = false;
};

TEST_F(DlgSettingsTest, ThePagesAreListedInOrderAndTheAnalysisPageOnlyWithTheAnalyzer) {
    // Both rounds share one test object, first without and then with the analyzer's key.
    for (const bool analyzer : {false, true}) {
        SCOPED_TRACE(analyzer);
        if (analyzer) {
            // The first application is taken down by hand, because Start creates a new one and
            // adds the observer again. Clearing the flag keeps TearDown from removing an observer
            // that a failed second Start never added.
            XfGetNotificationManager()->RemoveObserver(&recorder_);
            app_.Destroy();
            observing_ = false;
        }
        Start(analyzer);
        std::vector<uint32_t> templates;
        std::vector<std::u16string> titles;
        DlgSettings dialog;
        Run(dialog, [&](DlgSettings& d) {
            for (int i = 0; i < d.GetPageCount(); ++i) {
                templates.push_back(d.GetPage(i)->TemplateId());
                titles.push_back(d.GetList()->GetText(i));
            }
            d.EndDialog(HostDialogId::kCancel);
        });
        std::vector<uint32_t> expected = {2091, 218, 3107, 3106, 3108, 2090};
        if (analyzer) {
            // Index 5 is the place just before the last page, so the full order is 2091, 218,
            // 3107, 3106, 3108, 4107, 2090.
            expected.insert(expected.begin() + 5, 4107);
        }
        EXPECT_EQ(templates, expected);
        // Fatal, because the lines below read the first two titles and the last one.
        ASSERT_EQ(titles.size(), expected.size());
        EXPECT_EQ(titles[0], u"Registered Folders");
        EXPECT_EQ(titles[1], u"Calendar");
        EXPECT_EQ(titles.back(), u"Cache and Messages");
    }
}

// The start page: asked for, stored, or the first when the stored index has no page; the
// stored index changes at close only when no start page was asked.
TEST_F(DlgSettingsTest, TheStartPageAndTheStoredLastPage) {
    Start(false);
    // `asked` 0 means no particular page. Without the analyzer there are six pages with the
    // indexes 0 to 5, so a stored 3 shows 3106, and choosing page 2 stores "02000000". A stored 6
    // is the first index without a page: page 0 is shown and 0 is stored. Where 2091 is asked for
    // with 3 stored, choosing page 1 still leaves "03000000".
    struct Case {
        const char* what;
        uint32_t asked;
        int stored;  // -1: none
        uint32_t shown;
        int select;  // a page chosen in the list before Cancel, -1 none
        std::string after;
    } const cases[] = {
        {"nothing stored", 0, -1, 2091, -1, "00000000"},
        {"stored 3", 0, 3, 3106, 2, "02000000"},
        {"stored past the last page", 0, 6, 2091, -1, "00000000"},
        {"stored 5, the last page", 0, 5, 2090, -1, "05000000"},
        {"asked for 2091", 2091, 3, 2091, 1, "03000000"},
        {"asked for 2090", 2090, 1, 2090, -1, "01000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one hive, so a case with nothing stored has to delete the key that an
        // earlier one may have left. The result is ignored because the key may not exist.
        if (c.stored >= 0) {
            StoreDword(u"Settings", u"SettingsPage", static_cast<uint32_t>(c.stored));
        } else {
            (void)XpRegistry::DeleteKey(
                XpRegistry::ToNativePath(XpFromUtf8(uitest::kProgramKey + "/Settings")),
                kXpRegistryRootUser);
        }
        uint32_t shown = 0;
        bool visible = false;
        DlgSettings dialog;
        dialog.SetInitialPage(c.asked);
        Run(dialog, [&](DlgSettings& d) {
            shown = d.GetPage(d.GetCurrentIndex())->TemplateId();
            visible = d.GetPage(d.GetCurrentIndex())->IsVisible();
            EXPECT_EQ(d.GetList()->GetCurSel(), d.GetCurrentIndex());
            // Exactly the current page may be visible, and the row selected in the list has to be
            // the same one.
            for (int i = 0; i < d.GetPageCount(); ++i) {
                EXPECT_EQ(d.GetPage(i)->IsVisible(), i == d.GetCurrentIndex()) << i;
            }
            if (c.select >= 0) {
                d.GetList()->SetCurSel(c.select);
                // The selection was set by code, so the notice that a user's click would cause is
                // sent by hand; the dialog changes its page in answer to it.
                d.GetList()->NotifyParent(HostNotify::kSelChange);
                EXPECT_EQ(d.GetCurrentIndex(), c.select);
            }
            // Closing with Cancel is enough for the page index to be stored; it does not depend on
            // OK.
            driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(visible);
        EXPECT_EQ(Stored("Settings", "SettingsPage"), c.after);
    }
}

TEST_F(DlgSettingsTest, ApplyIsEnabledOnlyWhileAPageIsModifiedAndAnnouncesTheChangeOnce) {
    Start(false);
    DlgSettings dialog;
    Run(dialog, [&](DlgSettings& d) {
        HostWindow& apply = *d.GetDlgItem(DlgSettings::kIdApply);
        EXPECT_FALSE(apply.IsEnabled());
        // Called directly, since the button is disabled. The pump gives a wrongly posted
        // announcement the chance to arrive before the count is taken.
        d.ApplyAll();  // nothing modified: nothing applied, nothing announced
        driver_.Pump();
        EXPECT_EQ(recorder_.Count(kXfKindInternal, kFfConfigurationChanged), 0u);

        d.SelectPage(IndexOf(d, DlgSettingsPageCalendar::kTemplateId));
        DlgSettingsPage& calendar = PageOf(d, DlgSettingsPageCalendar::kTemplateId);
        auto& hide = Control<HostButton>(calendar, DlgSettingsPageCalendar::kIdHideEmptySpans);
        // A single tick really changes the box, so the new value can be looked for in the
        // configuration after Apply.
        Tick(hide);
        EXPECT_TRUE(calendar.IsModified());
        EXPECT_TRUE(apply.IsEnabled());
        // Apply with the focus on it: applied, disabled, the focus on the page's first stop.
        apply.SetFocus();
        driver_.Click(apply);
        EXPECT_FALSE(calendar.IsModified());
        EXPECT_FALSE(apply.IsEnabled());
        EXPECT_TRUE(Config().IsHideTimeSpanWithoutImages());
        // A disabled button cannot keep the focus, so the dialog has to pass it on; otherwise the
        // keyboard would have no control to act on.
        EXPECT_EQ(HostWindow::GetFocus(),
                  calendar.GetDlgItem(DlgSettingsPageCalendar::kIdFirstWeekday)->Handle());
        // The announcement comes through the notification bus and may arrive after the click has
        // been handled, so the test pumps until it is there.
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return recorder_.Count(kXfKindInternal, kFfConfigurationChanged) == 1; }));
        d.EndDialog(HostDialogId::kCancel);
    });
}

TEST_F(DlgSettingsTest, EnterInTheCachePagesEditActsAsOk) {
    Start(false);
    StoreDword(u"ContentAnalysis", u"StartSetting", 0);
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageMessage::kTemplateId);
    bool calendarApplied = false;
    const intptr_t result = Run(dialog, [&](DlgSettings& d) {
        // The change is made on the calendar page and Enter is pressed on another one. So the test
        // shows that Enter applies every modified page, as OK does, and not only the page with the
        // edit.
        DlgSettingsPage& calendar = PageOf(d, DlgSettingsPageCalendar::kTemplateId);
        d.SelectPage(IndexOf(d, DlgSettingsPageCalendar::kTemplateId));
        driver_.Pump();
        Tick(Control<HostButton>(calendar, DlgSettingsPageCalendar::kIdHideEmptySpans));
        d.SelectPage(IndexOf(d, DlgSettingsPageMessage::kTemplateId));
        driver_.Pump();
        HostWindow& edit = *PageOf(d, DlgSettingsPageMessage::kTemplateId)
                                .GetDlgItem(DlgSettingsPageMessage::kIdCacheFolder);
        edit.SetFocus();
        driver_.Key(edit, HostKey::Return);
        driver_.Pump();
        // Read while still inside the modal loop; the result of DoModal below then shows that the
        // dialog was closed as by OK.
        calendarApplied = Config().IsHideTimeSpanWithoutImages();
    });
    EXPECT_EQ(result, HostDialogId::kOk);
    EXPECT_TRUE(calendarApplied);
}

TEST_F(DlgSettingsTest, CancelAfterApplyKeepsWhatApplyStored) {
    Start(true);
    DlgSettings dialog;
    Run(dialog, [&](DlgSettings& d) {
        // This page exists only because Start was called with the analyzer's key.
        DlgSettingsPage& page = PageOf(d, DlgSettingsPageContentAnalysis::kTemplateId);
        d.SelectPage(IndexOf(d, DlgSettingsPageContentAnalysis::kTemplateId));
        driver_.Pump();
        Tick(Control<HostButton>(page, DlgSettingsPageContentAnalysis::kIdDoNotStart));
        driver_.Click(*d.GetDlgItem(DlgSettings::kIdApply));
        // A second choice that is never applied. "Do not start" is stored as 2 and "start without
        // asking" as 1, so the final "02000000" shows both that Cancel did not undo Apply and that
        // it did not store the later choice.
        Tick(Control<HostButton>(page, DlgSettingsPageContentAnalysis::kIdStartWithoutAsking));
        driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
    });
    EXPECT_EQ(Stored("ContentAnalysis", "StartSetting"), "02000000");
}

// The title band: grey RGB(100, 100, 100) where no text is, white text from x = 4 on, its
// rows centred in the band.
TEST_F(DlgSettingsTest, ThePageTitleIsWhiteOnTheGreyBand) {
    Start(false);
    DlgSettings dialog;
    QImage grab;
    HostRect band;
    Run(dialog, [&](DlgSettings& d) {
        DlgSettingsPage& page = *d.GetPage(d.GetCurrentIndex());
        HostWindow& title = *page.GetDlgItem(DlgSettingsPage::kIdTitle);
        // The picture is of the whole dialog, so the title's rectangle is turned from screen
        // coordinates into the dialog's own: the corner is converted, and width and height are
        // added to it.
        const HostRect screen = title.GetWindowRect();
        const HostPoint topLeft = d.ScreenToClient({screen.left, screen.top});
        band = {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
        grab = driver_.Grab(d);
        d.EndDialog(HostDialogId::kCancel);
    });
    ASSERT_FALSE(grab.isNull());
    ASSERT_EQ(band.Height(), 24);
    // The three marks start at the far ends and move inwards. If no white pixel is found,
    // firstWhite stays at the right edge and fails the upper bound below. White rows from 5 to 18
    // in a band of 24 would give a gap of 5 above and 23 - 18 = 5 below.
    int firstWhite = band.right;
    int top = band.bottom;
    int bottom = band.top;
    for (int y = band.top; y < band.bottom; ++y) {
        for (int x = band.left; x < band.right; ++x) {
            // There are three kinds of pixel: pure white is text, an even grey lighter than 100 is
            // a blend of text and band, and whatever is left has to be the band's own grey.
            const QColor c = grab.pixelColor(x, y);
            if (c == QColor(255, 255, 255)) {
                firstWhite = std::min(firstWhite, x - band.left);
                top = std::min(top, y - band.top);
                bottom = std::max(bottom, y - band.top);
            } else if (c.red() == c.green() && c.green() == c.blue() && c.red() > 100) {
                continue;  // the text's smoothed edge
            } else {
                EXPECT_EQ(c, QColor(100, 100, 100)) << x - band.left << "," << y - band.top;
                // One wrong pixel ends the test, so a band of the wrong colour gives one failure
                // and not one for each of its pixels.
                if (c != QColor(100, 100, 100)) {
                    return;
                }
            }
        }
    }
    // The text starts at x = 4, and a letter may have a little space before its first fully white
    // column, so columns 4 to 6 are accepted.
    EXPECT_GE(firstWhite, SettingsPageTitle::kTextLeft);
    EXPECT_LE(firstWhite, SettingsPageTitle::kTextLeft + 2);
    // The glyphs' rows lie about the middle: the gaps above and below differ by a few pixels
    // (capitals rise above the centre line, no descender in "Registered Folders" but "g").
    EXPECT_LE(std::abs(top - (band.Height() - 1 - bottom)), 4) << top << " " << bottom;
}

// ---- the calendar page

TEST_F(DlgSettingsTest, TheWeekdaysAreTheLocalesLongNamesAndABadStoredDayShowsSunday) {
    Start(false);
    OrvTempFolder folder;
    OrvRunForOutput("localedef -i de_DE -f UTF-8 " + OrvShellQuote(folder.Path("de_DE.UTF-8")) +
                    " >/dev/null 2>&1");
    // The finished LC_TIME file decides, not the exit status of localedef, whose output is thrown
    // away. A machine that cannot build the locale skips the test and does not fail it.
    if (!std::ifstream(folder.Path("de_DE.UTF-8/LC_TIME"))) {
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    // The expected names come from the system's own tool under the same locale: seven names in one
    // line, separated by semicolons, beginning with Sunday.
    std::string days = OrvRunForOutput("LOCPATH=" + OrvShellQuote(folder.Path()) +
                                       " LC_ALL=de_DE.UTF-8 locale day");
    // The line end would otherwise stay on the last name and make the comparison fail.
    while (!days.empty() && days.back() == '\n') {
        days.pop_back();
    }
    std::vector<std::string> expected;
    // Splits at the semicolons. In "Sonntag;Montag" the first is at 7, so the next part starts at
    // 8. For the last part find gives npos, and substr cuts the oversized length down to the rest
    // of the text.
    for (size_t start = 0;;) {
        const size_t semicolon = days.find(';', start);
        expected.push_back(days.substr(start, semicolon - start));
        if (semicolon == std::string::npos) {
            break;
        }
        start = semicolon + 1;
    }
    ASSERT_EQ(expected.size(), 7u) << days;
    // The locale is set for this process only after the shell commands are done, and before the
    // dialog fills its weekday list. Both settings last until the end of the test.
    const ScopedEnv locales("LOCPATH", folder.Path().c_str());
    const ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    // Valid days run from 0 for Sunday to 6, so 9 has no item in the list.
    Config().SetFirstWeekday(9);
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageCalendar::kTemplateId);
    std::vector<std::string> names;
    int selected = -1;
    Run(dialog, [&](DlgSettings& d) {
        DlgSettingsPage& page = PageOf(d, DlgSettingsPageCalendar::kTemplateId);
        auto& combo = Control<HostComboBox>(page, DlgSettingsPageCalendar::kIdFirstWeekday);
        for (int i = 0; i < combo.GetCount(); ++i) {
            names.push_back(XpToUtf8(XpStringT(std::u16string_view(combo.GetItemText(i)))));
            // The item data is the day number that goes with the name, so it has to match the
            // position, with Sunday as 0.
            EXPECT_EQ(combo.GetItemData(i), i);
        }
        selected = combo.GetCurSel();
        // The page applies only when it is modified. Ticking twice marks it without changing the
        // box, so OK replaces the stored 9 with the 0 on display while the box's own setting stays
        // off.
        Touch(Control<HostButton>(page, DlgSettingsPageCalendar::kIdHideEmptySpans));
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(names, expected);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Config().GetFirstWeekday(), 0);
    EXPECT_FALSE(Config().IsHideTimeSpanWithoutImages());
}

// ---- the view page

TEST_F(DlgSettingsTest, TheViewPagesChoicesAndAPropertyOutsideThemShowsNothing) {
    Start(false);
    Config().SetAlignPhotoToGrid(true);
    // The calendar view gets a value from the list of choices, the folder view one that is not in
    // it, so a single run covers both.
    Config().SetThumbnailInfoForCalendarView(0x30002);
    Config().SetThumbnailInfoForFolderView(0x1234);
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageView::kTemplateId);
    std::vector<std::u16string> calendarTexts;
    std::vector<std::u16string> folderTexts;
    std::vector<intptr_t> data;
    int calendarSelected = -1;
    int folderSelected = -1;
    Run(dialog, [&](DlgSettings& d) {
        DlgSettingsPage& page = PageOf(d, DlgSettingsPageView::kTemplateId);
        auto& calendar = Control<HostComboBox>(page, DlgSettingsPageView::kIdCalendarInfo);
        auto& folder = Control<HostComboBox>(page, DlgSettingsPageView::kIdFolderInfo);
        // One loop reads both lists by the same index, which relies on their having the same
        // number of items. Their texts differ only in the third item.
        for (int i = 0; i < calendar.GetCount(); ++i) {
            calendarTexts.push_back(calendar.GetItemText(i));
            folderTexts.push_back(folder.GetItemText(i));
            data.push_back(folder.GetItemData(i));
        }
        calendarSelected = calendar.GetCurSel();
        folderSelected = folder.GetCurSel();
        HostWindow& box = Control<HostButton>(page, DlgSettingsPageView::kIdAlignToGrid);
        // The tick turns the stored true into false and marks the page as modified, so OK writes
        // back both selections too.
        Tick(box);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(data, (std::vector<intptr_t>{0, 0x10001, 0x9003, 0x30002}));
    EXPECT_EQ(calendarTexts, (std::vector<std::u16string>{u"(None)", u"File Name",
                                                          u"Date and Time Taken", u"Image Size"}));
    EXPECT_EQ(folderTexts,
              (std::vector<std::u16string>{u"(None)", u"File Name", u"Date Taken", u"Image Size"}));
    // 0x30002 is the fourth choice and so has index 3. 0x1234 matches none, so the first item,
    // with the data 0, is selected.
    EXPECT_EQ(calendarSelected, 3);
    EXPECT_EQ(folderSelected, 0);
    EXPECT_FALSE(Config().IsAlignPhotoToGrid());
    EXPECT_EQ(Config().GetThumbnailInfoForCalendarView(), 0x30002);
    // Applying the page replaces the unknown value with that of the item shown.
    EXPECT_EQ(Config().GetThumbnailInfoForFolderView(), 0);
}

// ---- the content-analysis page

TEST_F(DlgSettingsTest, TheStoredStartSettingChecksItsButtonAndApplyStoresTheChoice) {
    Start(true);
    // The rows depend on their order: nothing removes the stored value between them, so the one
    // with nothing stored has to come first. The wide type lets -1 stand for "none" beside every
    // 32-bit value. A stored 5 matches no button; it falls back to asking each time and is stored
    // as 0.
    struct Case {
        int64_t stored;  // -1: none
        uint32_t checked;
        std::string after;
    } const cases[] = {
        {-1, DlgSettingsPageContentAnalysis::kIdAskEachTime, "00000000"},
        {1, DlgSettingsPageContentAnalysis::kIdStartWithoutAsking, "01000000"},
        {2, DlgSettingsPageContentAnalysis::kIdDoNotStart, "02000000"},
        {0, DlgSettingsPageContentAnalysis::kIdAskEachTime, "00000000"},
        {5, DlgSettingsPageContentAnalysis::kIdAskEachTime, "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored >= 0) {
            StoreDword(u"ContentAnalysis", u"StartSetting", static_cast<uint32_t>(c.stored));
        }
        // All checked buttons are collected, so the comparison with a single id also fails when
        // none or more than one is checked.
        std::vector<uint32_t> checked;
        DlgSettings dialog;
        dialog.SetInitialPage(DlgSettingsPageContentAnalysis::kTemplateId);
        Run(dialog, [&](DlgSettings& d) {
            DlgSettingsPage& page = PageOf(d, DlgSettingsPageContentAnalysis::kTemplateId);
            for (uint32_t id : {DlgSettingsPageContentAnalysis::kIdStartWithoutAsking,
                                DlgSettingsPageContentAnalysis::kIdAskEachTime,
                                DlgSettingsPageContentAnalysis::kIdDoNotStart}) {
                if (Control<HostButton>(page, id).GetCheck() == 1) {
                    checked.push_back(id);
                }
            }
            // No button is touched, so the page is marked by hand. Without this OK would have
            // nothing to apply, and the stored 5 would still read "05000000".
            page.SetModified(true);
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        });
        EXPECT_EQ(checked, std::vector<uint32_t>{c.checked});
        EXPECT_EQ(Stored("ContentAnalysis", "StartSetting"), c.after);
    }
}

// ---- the cache and messages page

TEST_F(DlgSettingsTest, TheResetForgetsTheStoredAnswersAndSaysItIsDone) {
    Start(false);
    // This fixture has no prompt window of its own, so the test creates one to show the questions.
    uitest::PromptWindow window;
    ASSERT_TRUE(window.CreateTop({0, 0, 400, 300}, u"prompts"));
    XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &window);
    // Two questions answered with the do-not-show-again box ticked make "CheckFlags".
    for (const char16_t* name : {u"FirstQuestion", u"SecondQuestion"}) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& m) {
            // The box is ticked before OK closes the dialog, so that the answer is stored.
            driver_.Click(*m.GetDlgItem(DlgMessage::kIdCheck));
            driver_.Click(*m.GetDlgItem(HostDialogId::kOk));
        });
        auto question = uitest::Warning(kXfButtonOk, u"Go on?");
        // Each question gets its own flag name, so two separate values are stored; the count of 2
        // below relies on that.
        question->SetCheckFlagName(name);
        XfPostNotification(XpSharedPtr<XfNotification>(question));
        // Waits for this question to be answered before the loop posts the next one.
        ASSERT_EQ(question->WaitForAnswer(-1), kXpOk);
    }
    // The window is a local of this test, so the callbacks are cleared while it still exists. The
    // settings dialogs below run without it.
    XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    const std::string checkFlags = "SELECT count(*) FROM value WHERE key = " +
                                   OrvRegistryKeyIdSql(uitest::kProgramKey + "/CheckFlags");
    // Makes sure there is something to forget; without it the count of 0 after the reset would
    // prove nothing.
    ASSERT_EQ(OrvSqliteShell(app_.UserHive(), checkFlags), "2\n");
    // Both settings start at 1, so that the 0 found later is the work of the reset and not a
    // default.
    StoreDword(u"VolumeWatcher", u"StartWatchingWithoutConfirmation", 1);
    StoreDword(u"VolumeWatcher", u"StopWatchingWithoutConfirmation", 1);

    for (int round = 0; round < 2; ++round) {  // the second time without a "CheckFlags" key
        SCOPED_TRACE(round);
        DlgSettings dialog;
        dialog.SetInitialPage(DlgSettingsPageMessage::kTemplateId);
        Run(dialog, [&](DlgSettings& d) {
            DlgSettingsPage& page = PageOf(d, DlgSettingsPageMessage::kTemplateId);
            driver_.Click(*page.GetDlgItem(DlgSettingsPageMessage::kIdResetMessages));
            // The reset works at once and not through Apply, so the page stays unmodified, and the
            // Cancel that follows does not bring the answers back.
            EXPECT_FALSE(page.IsModified());
            driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
        });
        // The query counts the key itself and not its values: the whole key has to be gone and not
        // just emptied.
        EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                                 "SELECT count(*) FROM key WHERE id = " +
                                     OrvRegistryKeyIdSql(uitest::kProgramKey + "/CheckFlags")),
                  "0\n");
        EXPECT_EQ(Stored("VolumeWatcher", "StartWatchingWithoutConfirmation"), "00000000");
        EXPECT_EQ(Stored("VolumeWatcher", "StopWatchingWithoutConfirmation"), "00000000");
        EXPECT_TRUE(driver_.PumpUntil([&] {
            for (const Recorder::Entry& e : recorder_.Entries()) {
                if (e.kind == kXfKindInformation && e.message == u"The processing is complete.") {
                    return true;
                }
            }
            return false;
        }));
        // The recorder keeps the entries of earlier rounds, so one message for each reset makes 1
        // after the first round and 2 after the second.
        EXPECT_EQ(recorder_.Count(kXfKindInformation, 0), static_cast<size_t>(round + 1));
    }
}

TEST_F(DlgSettingsTest, TheCacheMovesOnlyToAnotherFolderAndAFailedMoveSaysWhy) {
    Start(false);
    BbDiskCache* cache = FfGetApplication()->GetDiskCache();
    ASSERT_NE(cache, nullptr);
    const std::string configured = XpToUtf8(Config().GetDiskCachePath());
    ASSERT_FALSE(configured.empty());
    std::filesystem::create_directories(configured);
    const std::string moved = app_.HomeFolder() + "/New Cache";
    // Two folders whose paths agree in far more than 260 characters.
    const std::string deep = app_.HomeFolder() + "/" + std::string(250, 'd');
    // One name of 250 letters stays below the usual limit of 255 bytes for a file name, and the
    // two paths differ only in their last part. A comparison that stopped after 260 characters
    // would take them for the same folder and skip the second move.
    const std::string first = deep + "/first";
    const std::string second = deep + "/second";
    // Each row starts from the folder the row before left behind, so the order matters. The first
    // two only spell the configured folder differently, the failed move has to leave `moved` in
    // place, and the last goes from `first` to `second`.
    struct Case {
        std::string typed;
        std::string after;  // the configured folder after OK
        bool error;
    } const cases[] = {
        {configured + "/", configured, false},
        {configured + "/./", configured, false},
        {moved, moved, false},
        {"/proc/orv-cache", moved, true},
        {first, first, false},
        {second, second, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorder is never emptied, so the errors are counted from this number on.
        const size_t errorsBefore =
            recorder_.Count(kXfKindError, DlgSettingsPageMessage::kIdCacheMoveError);
        DlgSettings dialog;
        dialog.SetInitialPage(DlgSettingsPageMessage::kTemplateId);
        Run(dialog, [&](DlgSettings& d) {
            DlgSettingsPage& page = PageOf(d, DlgSettingsPageMessage::kTemplateId);
            auto& edit = Control<HostEdit>(page, DlgSettingsPageMessage::kIdCacheFolder);
            EXPECT_FALSE(page.IsModified());
            // Any new text marks the page as modified, even one that only adds a slash. That it
            // names the same folder is settled when the page is applied.
            edit.SetText(XpFromUtf8(c.typed).GetView());
            EXPECT_TRUE(page.IsModified());
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        });
        EXPECT_EQ(XpToUtf8(Config().GetDiskCachePath()), c.after);
        if (c.error) {
            // No folder can be created under /proc, so this move has to fail. The error comes
            // through the notification bus and is waited for.
            EXPECT_TRUE(driver_.PumpUntil([&] {
                return recorder_.Count(kXfKindError, DlgSettingsPageMessage::kIdCacheMoveError) ==
                       errorsBefore + 1;
            }));
            bool named = false;
            for (const Recorder::Entry& e : recorder_.Entries()) {
                // The message has to name the folder that was typed, so the user can see which
                // move failed.
                named = named || (e.kind == kXfKindError &&
                                  e.message.find(u"/proc/orv-cache") != std::u16string::npos);
            }
            EXPECT_TRUE(named);
        } else {
            // Lets an error that is still on its way arrive, so that the unchanged count means
            // something.
            driver_.Pump();
            EXPECT_EQ(recorder_.Count(kXfKindError, DlgSettingsPageMessage::kIdCacheMoveError),
                      errorsBefore);
        }
    }
    // Searching backwards from position 0 finds the text only at the very start. So the running
    // cache, and not just the configuration, has to use a path below the last folder.
    EXPECT_EQ(XpToUtf8(cache->GetCachePath()).rfind(second + "/", 0), 0u)
        << XpToUtf8(cache->GetCachePath());
}

}  // namespace
