// The date and time change dialog on the real application, browser core and content database:
// three JPEGs that ImageMagick made and exiftool dated (10:00, 10:05 and 11:00), registered by
// the content tasks as a user's folder is. Setting the first to noon, or shifting all by 1:30:00,
// and applying writes what exiftool and the sqlite3 shell then read; a restore, or an apply
// without a change, leaves every file's bytes as sha256sum saw them, and so does a content without
// a date taken in a changed set. Contents near the bounds limit the shift fields; Enter never
// closes the dialog; the wheel gives the focus to the control under the pointer; the divider's four
// lines are painted in their shades.
#include "app/DlgModifyDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/ModifyDateTimeThumbnailView.h"
#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbBrowserManager.h"
#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "framework/FfApplication.h"
#include "framework/XfNotificationManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDateTimeCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/NumericEdit.h"

namespace dlgmodifydatetimetest {

// Exiftool's own date form, with colons in the date. Register writes entry i into Path(i), and the
// gaps of 5 and 60 minutes let each test see that one amount moves all three.
constexpr const char* kTaken[] = {"2006:05:01 10:00:00", "2006:05:01 10:05:00",
                                  "2006:05:01 11:00:00"};

// Counts the ends of folder registrations for Register, which adds it as an observer and polls
// `done` until it is above zero.
class RegistrationEnds final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        // Other notifications pass through the same observer, so only a non-null one with the
        // folder id counts.
        if (notification && notification->GetId() == kHxIdFoldersAdded) {
            ++done;
        }
        return 0;
    }
    // Atomic, so that the test can poll it whichever thread delivers the notification.
    std::atomic<int> done{0};
};

// Narrows each part to 16 bits without a range check, so callers pass real calendar values.
HostSystemTime TimeOf(int y, int mo, int d, int h, int mi, int s) {
    HostSystemTime t;
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(mi);
    t.second = static_cast<uint16_t>(s);
    return t;
}

// Writes a date in the layout sqlite's datetime() gives, so previewed dates and stored rows
// compare as the same text. A date that has no parts becomes "none".
std::string Text(const XpDateTime& date) {
    int y = 0;
    int mo = 0;
    int d = 0;
    int h = 0;
    int mi = 0;
    int s = 0;
    if (!date.GetParts(&y, &mo, &d, &h, &mi, &s)) {
        return "none";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

// Registration is left to the tests and not done in SetUp: those that need files call Register
// inside ASSERT_NO_FATAL_FAILURE, because an ASSERT_ in a helper leaves only that helper. The
// limits fixture below never calls it, so there db_, contents_ and mainBrowser_ stay empty.
class DlgModifyDateTimeTest : public HostUiTest {
  protected:
    void TearDown() override {
        // The order matters: the browser is removed through the application's manager and the
        // contents are released while db_, which holds that application, still exists. Without a
        // Register there is no browser and the manager is not asked for.
        if (mainBrowser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(mainBrowser_.get());
            mainBrowser_.Reset();
        }
        contents_.Reset();
        db_.reset();
        HostUiTest::TearDown();
    }

    // The three dated pictures registered through the content tasks, and the main browser the
    // progress dialog of the core's jobs follows.
    void Register(bool oneWithoutDate = false) {
        db_ = std::make_unique<OrvContentDbFixture>();
        ASSERT_TRUE(apptest::CreateDbWithStrings(*db_));
        folder_ = db_->App().HomeFolder() + "/Dated";
        // The steps are chained with &&, so "ok" is printed only if the folder, every picture and
        // every date were made; a failed tool shows up in the comparison below.
        std::string make = "mkdir -p " + OrvShellQuote(folder_);
        for (int i = 0; i < 3; ++i) {
            const std::string file = Path(i);
            // The date holds a space, hence the single quotes around the whole option. With
            // -overwrite_original exiftool leaves no backup copy beside the picture.
            make += " && convert -size 64x48 xc:gray " + OrvShellQuote(file) +
                    " && exiftool -q -overwrite_original '-DateTimeOriginal=" + kTaken[i] + "' " +
                    OrvShellQuote(file);
        }
        ASSERT_EQ(OrvRunTool(make + " && echo ok"), "ok");
        ASSERT_TRUE(db_->Open());
        RegistrationEnds ends;
        // Added before the thread starts and the command is posted, so that a quick registration
        // can't end unseen.
        FfGetApplication()->GetNotificationManager()->AddObserver(&ends);
        ASSERT_TRUE(HxStartContentCmdThread());
        XpSharedPtr<HxContentCmd> command =
            XpMakeShared<HxContentCmdAddRegisterFolder>(XpFromUtf8(folder_));
        command->kind = HxContentCmdKind::kAddFolders;
        const bool posted = HxContentCmdThreadPost(command);
        // Waits up to 60 seconds, but only for a command that was accepted; otherwise the failure
        // is made at once with its own message.
        const ::testing::AssertionResult ended =
            posted ? OrvWaitUntil([&] { return ends.done.load() > 0; }, "the registration's end",
                                  std::chrono::seconds(60))
                   : ::testing::AssertionFailure() << "the command was not taken";
        // The outcome is kept in `ended` and asserted only after the thread is stopped and the
        // observer removed: a failing ASSERT_ returns from here, and `ends` lives on this stack.
        HxStopContentCmdThread();
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&ends);
        ASSERT_TRUE(ended);
        ASSERT_EQ(db_->Shell("SELECT count(*) FROM Content;"), "3");
        ASSERT_TRUE(db_->OpenAllContents(3, &contents_));
        // By file name, as the pictures were made.
        std::sort(contents_->begin(), contents_->end(),
                  [](const XpSharedPtr<BbContents>& a, const XpSharedPtr<BbContents>& b) {
                      // p1, p2, p3 in this order make (*contents_)[i] belong to Path(i) and
                      // kTaken[i]. The tests rely on it, and on the 10:00 picture being the first.
                      return a->GetFilePath() < b->GetFilePath();
                  });
        if (oneWithoutDate) {
            // February 30 does not exist, so the second content ends up without a valid date and
            // Text shows it as "none". Its file is not touched here and still carries 10:05.
            XpDateTime none;
            (void)none.SetDateTime(2006, 2, 30, 0, 0, 0);
            (*contents_)[1]->SetOriginalDateTime(none);
        }
        mainBrowser_ = FfGetApplication()->GetBrowserManager()->CreateBrowserForMainView();
        ASSERT_TRUE(mainBrowser_);
        // Taken last, once registration is over, so a later difference can only come from what the
        // test does with the dialog.
        sums_ = Sums();
    }
    // The index counts from 0 and the file names from 1: Path(0) ends in "/p1.jpg".
    std::string Path(int i) const { return folder_ + "/p" + std::to_string(i + 1) + ".jpg"; }
    // The files are named in a fixed order, so two equal results mean that all three have the same
    // bytes.
    std::string Sums() const {
        return OrvRunTool("cd " + OrvShellQuote(folder_) + " && sha256sum p1.jpg p2.jpg p3.jpg");
    }
    // With -s3 exiftool prints the bare value without a tag name, which leaves text in the form of
    // kTaken.
    std::string Taken(int i) const {
        return OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(Path(i)));
    }
    // The dates of the rows as the sqlite3 shell reads them, in the order of the files.
    std::string RowDates() const {
        // A bare number is a Julian day to sqlite, and 2415018.5 is midnight of 1899-12-30, so
        // Date counts days from there. For 2006-05-01 10:00 it is about 38838.4167, which gives
        // 2453856.9167.
        return db_->Shell("SELECT datetime(Date + 2415018.5) FROM Content ORDER BY FullPath;");
    }

    // Runs the dialog over the contents; `work` acts in it and closes it.
    intptr_t Run(const BbContentsVector& contents, std::function<void(DlgModifyDateTime&)> work) {
        DlgModifyDateTime dialog(contents);
        // Set up before DoModal, which returns only when the dialog has closed. `work` therefore
        // runs inside the modal loop and has to end with a click that closes the dialog.
        driver_.WhenModal(DlgModifyDateTime::kTemplateId, [&](HostDialog& d) {
            // Handles what opening the dialog left in the queue before `work` looks at the
            // controls.
            driver_.Pump();
            work(static_cast<DlgModifyDateTime&>(d));
        });
        return dialog.DoModal();
    }

    // The id has to name a control of the returned type; the same holds for Field and Button.
    static HostDateTimeCtrl& Picker(DlgModifyDateTime& d, uint32_t id) {
        return *dynamic_cast<HostDateTimeCtrl*>(d.GetDlgItem(id));
    }
    static NumericEdit& Field(DlgModifyDateTime& d, uint32_t id) {
        return *dynamic_cast<NumericEdit*>(d.GetDlgItem(id));
    }
    static HostButton& Button(DlgModifyDateTime& d, uint32_t id) {
        return *dynamic_cast<HostButton*>(d.GetDlgItem(id));
    }
    // A value picked in a picker, as the picker reports the user's change.
    void Pick(DlgModifyDateTime& d, uint32_t id, const HostSystemTime& t) {
        HostDateTimeCtrl& picker = Picker(d, id);
        // The value is set first, so the picker already holds it when the parent handles the
        // notification, which carries the same time.
        ASSERT_TRUE(picker.SetTime(t));
        HostDateTimeNotification n;
        n.code = HostDateTimeCtrl::kDateTimeChange;
        n.time = t;
        (void)picker.NotifyParent(n);
        driver_.Pump();
    }
    // Replaces a field's text by typing.
    void Type(NumericEdit& edit, const std::string& digits) {
        edit.SetFocus();
        driver_.Pump();
        driver_.Key(edit, HostKey::End);
        // From the end of the text, three presses clear up to three digits; with a shorter text
        // the surplus presses find nothing to delete.
        for (int i = 0; i < 3; ++i) {
            driver_.Key(edit, HostKey::Back);
        }
        for (char c : digits) {
            // A digit's character code is used as its key code, so this works for digits only. The
            // field sees each digit singly: "59" is 5 first and then 59.
            driver_.Key(edit, static_cast<HostKey>(c));
        }
        driver_.Pump();
    }
    // Reads the model's working copies, not the contents handed to the dialog, so a test can check
    // a change before Apply.
    std::vector<std::string> CopyDates(DlgModifyDateTime& d) const {
        std::vector<std::string> dates;
        for (const XpSharedPtr<BbContents>& copy : *d.Model().Copies()) {
            dates.push_back(Text(copy->GetOriginalDateTime()));
        }
        return dates;
    }

    std::unique_ptr<OrvContentDbFixture> db_;
    std::string folder_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> mainBrowser_;
    // What Sums gave at the end of Register, the baseline for tests that expect untouched files.
    std::string sums_;
    HostTestDriver driver_;
};

// From 10:00 to noon is two hours, so 10:05 has to become 12:05 and 11:00 become 13:00, first in
// the preview and then in the files and rows.
TEST_F(DlgModifyDateTimeTest, SettingTheFirstToNoonMovesEveryPictureByTheSameAmount) {
    ASSERT_NO_FATAL_FAILURE(Register());
    EXPECT_EQ(RowDates(), "2006-05-01 10:00:00 2006-05-01 10:05:00 2006-05-01 11:00:00");
    const intptr_t result = Run(*contents_, [&](DlgModifyDateTime& d) {
        // The first content is the reference; the pickers show its date.
        EXPECT_EQ(d.GetReferenceId(), -2);
        HostSystemTime shown;
        ASSERT_TRUE(Picker(d, DlgModifyDateTime::kIdTimePicker).GetTime(&shown));
        EXPECT_EQ(shown.hour, 10);
        EXPECT_FALSE(d.GetDlgItem(DlgModifyDateTime::kIdRestore)->IsEnabled());
        // The pick carries the full date; the day stays May 1, so only the hours make up the
        // difference.
        Pick(d, DlgModifyDateTime::kIdTimePicker, TimeOf(2006, 5, 1, 12, 0, 0));
        // The other picker follows; the preview shows the new dates.
        HostSystemTime date;
        ASSERT_TRUE(Picker(d, DlgModifyDateTime::kIdDatePicker).GetTime(&date));
        EXPECT_EQ(date.hour, 12);
        EXPECT_EQ(CopyDates(d),
                  (std::vector<std::string>{"2006-05-01 12:00:00", "2006-05-01 12:05:00",
                                            "2006-05-01 13:00:00"}));
        EXPECT_TRUE(d.GetDlgItem(DlgModifyDateTime::kIdRestore)->IsEnabled());
        // Apply also ends the dialog, with kOk. Files and rows are read only after Run has
        // returned.
        Button(d, DlgModifyDateTime::kIdApply).Click();
    });
    EXPECT_EQ(result, HostDialogId::kOk);
    EXPECT_EQ(Taken(0), "2006:05:01 12:00:00");
    EXPECT_EQ(Taken(1), "2006:05:01 12:05:00");
    EXPECT_EQ(Taken(2), "2006:05:01 13:00:00");
    EXPECT_EQ(RowDates(), "2006-05-01 12:00:00 2006-05-01 12:05:00 2006-05-01 13:00:00");
}

// No direction is clicked, so this also shows that the shift mode starts with later. 10:05 plus 90
// minutes is 11:35.
TEST_F(DlgModifyDateTimeTest, AShiftLaterByOneAndAHalfHoursMovesEveryPictureByNinetyMinutes) {
    ASSERT_NO_FATAL_FAILURE(Register());
    const intptr_t result = Run(*contents_, [&](DlgModifyDateTime& d) {
        Button(d, DlgModifyDateTime::kIdShiftMode).Click();
        driver_.Pump();
        // The two modes enable opposite controls: the pickers belong to setting a date, the number
        // fields to shifting.
        EXPECT_FALSE(Picker(d, DlgModifyDateTime::kIdDatePicker).IsEnabled());
        EXPECT_TRUE(Field(d, DlgModifyDateTime::kIdHours).IsEnabled());
        Type(Field(d, DlgModifyDateTime::kIdHours), "1");
        Type(Field(d, DlgModifyDateTime::kIdMinutes), "30");
        EXPECT_EQ(CopyDates(d),
                  (std::vector<std::string>{"2006-05-01 11:30:00", "2006-05-01 11:35:00",
                                            "2006-05-01 12:30:00"}));
        // Enter applies nothing and closes nothing.
        driver_.Key(Field(d, DlgModifyDateTime::kIdMinutes), HostKey::Return);
        driver_.Pump();
        // Still visible after Return, so the kOk checked below comes from the click on Apply.
        EXPECT_TRUE(d.IsVisible());
        Button(d, DlgModifyDateTime::kIdApply).Click();
    });
    EXPECT_EQ(result, HostDialogId::kOk);
    EXPECT_EQ(Taken(0), "2006:05:01 11:30:00");
    EXPECT_EQ(Taken(1), "2006:05:01 11:35:00");
    EXPECT_EQ(Taken(2), "2006:05:01 12:30:00");
    EXPECT_EQ(RowDates(), "2006-05-01 11:30:00 2006-05-01 11:35:00 2006-05-01 12:30:00");
}

TEST_F(DlgModifyDateTimeTest, ARestoreOrAnApplyWithoutAChangeLeavesEveryFileAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Register());
    const intptr_t result = Run(*contents_, [&](DlgModifyDateTime& d) {
        // The reference moves 397 days with its time unchanged, so the third picture keeps its
        // 11:00 on the new day.
        Pick(d, DlgModifyDateTime::kIdDatePicker, TimeOf(2007, 6, 2, 10, 0, 0));
        EXPECT_EQ(CopyDates(d)[2], "2007-06-02 11:00:00");
        Button(d, DlgModifyDateTime::kIdRestore).Click();
        driver_.Pump();
        EXPECT_EQ(CopyDates(d),
                  (std::vector<std::string>{"2006-05-01 10:00:00", "2006-05-01 10:05:00",
                                            "2006-05-01 11:00:00"}));
        EXPECT_FALSE(d.GetDlgItem(DlgModifyDateTime::kIdRestore)->IsEnabled());
        // Restore is disabled by now, and the keyboard focus is expected on Apply instead.
        EXPECT_EQ(HostWindow::GetFocus(), d.GetDlgItem(DlgModifyDateTime::kIdApply)->Handle());
        // The pickers show the reference's old date again.
        HostSystemTime shown;
        ASSERT_TRUE(Picker(d, DlgModifyDateTime::kIdDatePicker).GetTime(&shown));
        EXPECT_EQ(shown.year, 2006);
        Button(d, DlgModifyDateTime::kIdApply).Click();
    });
    EXPECT_EQ(result, HostDialogId::kOk);
    // Stricter than comparing dates: a file written again with the same date could still differ in
    // its bytes.
    EXPECT_EQ(Sums(), sums_);
    EXPECT_EQ(RowDates(), "2006-05-01 10:00:00 2006-05-01 10:05:00 2006-05-01 11:00:00");
}

TEST_F(DlgModifyDateTimeTest, AContentWithoutADateInAChangedSetKeepsItsBytes) {
    ASSERT_NO_FATAL_FAILURE(Register(true));
    // Taken after Register and before the dialog, so it covers exactly what Apply does to the
    // second file.
    const std::string second = OrvRunTool("sha256sum " + OrvShellQuote(Path(1)));
    const intptr_t result = Run(*contents_, [&](DlgModifyDateTime& d) {
        Pick(d, DlgModifyDateTime::kIdTimePicker, TimeOf(2006, 5, 1, 12, 0, 0));
        // There is no date to move, so the copy stays without one while its neighbours go two
        // hours later.
        EXPECT_EQ(CopyDates(d)[1], "none");
        Button(d, DlgModifyDateTime::kIdApply).Click();
    });
    EXPECT_EQ(result, HostDialogId::kOk);
    EXPECT_EQ(Taken(0), "2006:05:01 12:00:00");
    EXPECT_EQ(Taken(2), "2006:05:01 13:00:00");
    EXPECT_EQ(OrvRunTool("sha256sum " + OrvShellQuote(Path(1))), second);
}

// The dialog over contents of memory only (no file is written): the limits of the fields.
class DlgModifyDateTimeLimitsTest : public DlgModifyDateTimeTest {
  protected:
    void SetUp() override {
        DlgModifyDateTimeTest::SetUp();
        // A plain test application takes the place of the one in db_, since these contents need no
        // database.
        ASSERT_NE(app_.Create(), nullptr);
    }
    void TearDown() override {
        // Destroyed before the base TearDown, which can do without it here: there is no main
        // browser to remove.
        app_.Destroy();
        DlgModifyDateTimeTest::TearDown();
    }
    static BbContentsVector Contents(std::initializer_list<XpDateTime> dates) {
        BbContentsVector list;
        int32_t id = 1;
        for (const XpDateTime& date : dates) {
            XpSharedPtr<BbContents> c = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(),
                XpStringA(("/p/IMG_" + std::to_string(id) + ".JPG").c_str()).ToWide());
            // Incremented only after the path was built from it, so the content with id 1 has
            // IMG_1.JPG.
            c->SetContentId(id++);
            c->SetOriginalDateTime(date);
            list.push_back(c);
        }
        return list;
    }
    // The numbers are not padded: no shift reads "0:0:0", not "0:00:00".
    std::string Fields(DlgModifyDateTime& d) {
        return std::to_string(Field(d, DlgModifyDateTime::kIdHours).GetValue()) + ":" +
               std::to_string(Field(d, DlgModifyDateTime::kIdMinutes).GetValue()) + ":" +
               std::to_string(Field(d, DlgModifyDateTime::kIdSeconds).GetValue());
    }
    FfTestApplication app_;
};

// Each content sits close to one end of the allowed dates: the first has 59:59 left before the end
// of 2100, the second 30 minutes back to the start of 1900. The tighter one in the chosen
// direction limits the shift for both.
TEST_F(DlgModifyDateTimeLimitsTest, ContentsNearTheBoundsLimitTheShiftAndADirectionZeroesIt) {
    const BbContentsVector contents =
        Contents({XpDateTime(2100, 12, 31, 23, 0, 0), XpDateTime(1900, 1, 1, 0, 30, 0)});
    (void)Run(contents, [&](DlgModifyDateTime& d) {
        Button(d, DlgModifyDateTime::kIdShiftMode).Click();
        driver_.Pump();
        // An hour is more than the content at 23:00 may take: the hours are pulled back.
        Type(Field(d, DlgModifyDateTime::kIdHours), "5");
        EXPECT_EQ(Fields(d), "0:0:0");
        Type(Field(d, DlgModifyDateTime::kIdMinutes), "59");
        // 59:59 is exactly the room left, so nothing is pulled back: 23:00:00 becomes 23:59:59,
        // and 00:30:00 becomes 01:29:59.
        Type(Field(d, DlgModifyDateTime::kIdSeconds), "59");
        EXPECT_EQ(Fields(d), "0:59:59");
        EXPECT_EQ(CopyDates(d)[0], "2100-12-31 23:59:59");
        EXPECT_EQ(CopyDates(d)[1], "1900-01-01 01:29:59");
        // Earlier: the fields are zeroed first, then the other bound limits them.
        Button(d, DlgModifyDateTime::kIdEarlier).Click();
        driver_.Pump();
        EXPECT_EQ(Fields(d), "0:0:0");
        // Zeroing the fields also puts the preview back at once, before anything new is typed.
        EXPECT_EQ(CopyDates(d)[0], "2100-12-31 23:00:00");
        // 45 minutes before 00:30 would fall into 1899, so the field is cut to 30 and the second
        // content lands on the bound itself.
        Type(Field(d, DlgModifyDateTime::kIdMinutes), "45");
        EXPECT_EQ(Fields(d), "0:30:0");
        EXPECT_EQ(CopyDates(d)[1], "1900-01-01 00:00:00");
        // Back to the set mode: every old date and zero fields.
        Button(d, DlgModifyDateTime::kIdSetMode).Click();
        driver_.Pump();
        EXPECT_EQ(Fields(d), "0:0:0");
        EXPECT_EQ(CopyDates(d)[1], "1900-01-01 00:30:00");
        EXPECT_TRUE(Picker(d, DlgModifyDateTime::kIdTimePicker).IsEnabled());
        EXPECT_FALSE(Field(d, DlgModifyDateTime::kIdHours).IsEnabled());
        Button(d, HostDialogId::kCancel).Click();
    });
}

TEST_F(DlgModifyDateTimeLimitsTest, ThePreviewTheWheelAndTheDivider) {
    const BbContentsVector contents =
        Contents({XpDateTime(2006, 5, 1, 10, 0, 0), XpDateTime(2006, 5, 1, 10, 5, 0)});
    (void)Run(contents, [&](DlgModifyDateTime& d) {
        ModifyDateTimeThumbnailView* preview = d.Preview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetControlId(), DlgModifyDateTime::kIdPreview);
        // The template's placeholder is gone, and the preview is found under its own id.
        EXPECT_EQ(d.GetDlgItem(DlgModifyDateTime::kIdPlaceholder), nullptr);
        const int width = preview->GetClientRect().Width();
        // The picture column is fixed at 80 and the date column takes the rest, so together they
        // fill the client width: 300 would give 80 and 220.
        EXPECT_EQ(preview->Columns(),
                  (BbUIDetailColumns{{ModifyDateTimeThumbnailView::kPictureColumn, 80},
                                     {ModifyDateTimeThumbnailView::kDateTakenColumn, width - 80}}));
        // The time picker fits "23:59:59" beside its arrows.
        HostDateTimeCtrl& time = Picker(d, DlgModifyDateTime::kIdTimePicker);
        const HostFont font = d.GetFont();
        EXPECT_GE(time.GetWindowRect().Width(), font.TextWidth(u"23:59:59") +
                                                    DlgModifyDateTime::kTimeTextMargin +
                                                    time.GetUpDownRect().Width());
        EXPECT_LE(Picker(d, DlgModifyDateTime::kIdDatePicker).GetWindowRect().right,
                  time.GetWindowRect().left);

        // The wheel over the preview gives it the focus.
        Field(d, DlgModifyDateTime::kIdHours).SetFocus();
        driver_.Pump();
        driver_.Wheel(*preview, {20, 20}, -1);
        driver_.Pump();
        EXPECT_EQ(HostWindow::GetFocus(), preview->Handle());

        // The divider: face, then white at 170 / 256 and 29 / 256 at the left, black at 29 / 256
        // and 54 / 256 at the right.
        const HostRect r = d.GetDividerRect();
        EXPECT_EQ(r.Width(), DlgModifyDateTime::kDividerWidth);
        const apptest::WindowPicture picture =
            apptest::GrabWindowPicture(driver_, d, "date-divider");
        // The picture has to reach past the divider's right edge before its pixels are read.
        ASSERT_GT(picture.width, r.right);
        const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
        // Moves each colour channel of the face k / 256 of the way to the target, in integers that
        // truncate toward zero. A channel of 240 toward 255 with k 170 gains 2550 / 256 = 9 and
        // gives 249; toward 0 with k 54 it loses 50 and gives 190. The checks are for equality, so
        // the painting has to round alike.
        const auto shade = [&](int target, int k) {
            XpColorRef out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int f = static_cast<int>((face >> shift) & 0xFF);
                out |= static_cast<XpColorRef>((f + (target - f) * k / 256) & 0xFF) << shift;
            }
            return out;
        };
        const auto at = [&](int x) {
            // Samples one row 100 pixels below the divider's middle, which lies on the divider
            // only if it is more than 200 pixels high.
            const uint32_t p = picture.At(x, r.top + r.Height() / 2 + 100);
            // The picture keeps red in the high byte and XpColorRef in the low one, so the outer
            // bytes change places: 0x112233 becomes 0x332211.
            return static_cast<XpColorRef>((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
        };
        EXPECT_EQ(at(r.left), shade(255, 170));
        EXPECT_EQ(at(r.left + 1), shade(255, 29));
        // Between the two light lines and the two dark ones the plain face colour shows.
        EXPECT_EQ(at(r.left + 4), face);
        EXPECT_EQ(at(r.right - 2), shade(0, 29));
        // The right edge is exclusive, so right - 1 is the divider's last column, and the darker
        // of the two.
        EXPECT_EQ(at(r.right - 1), shade(0, 54));
        Button(d, HostDialogId::kCancel).Click();
    });
}

}  // namespace dlgmodifydatetimetest
