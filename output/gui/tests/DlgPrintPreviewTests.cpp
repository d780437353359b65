// The print dialog offscreen, with the main window's thumbnail strip as the program gives it:
// over a spooler that answers from a table (a plain printer and the maker's with the tests'
// driver extension) the opening and printer cases as one table (the first start, a saved
// printer that is gone, the plain printer's paper name, the maker's list and boxes, a paper
// without borderless printing), the page buttons, a click in the strip, the driver's properties
// dialog, a viewer's handed-over picture and a declined confirmation; against the run's
// private print server three pages filled and stamped into one PDF (pdfinfo, pdftoppm and
// ImageMagick), with the settings the sqlite3 shell reads afterwards; the grabbed dialog (the
// strip, the band's edge columns, the paper in the preview, turned for a landscape picture);
// the date stamp's dialog beside it moving the stamp in the preview and Cancel moving it back.
#include "output/gui/DlgPrintPreview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ThumbnailView.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbFileIo.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIView.h"
#include "framework/XfApplication.h"
#include "framework/XfRegistryKeys.h"
#include "host/print/HostPrintSpoolerCups.h"
#include "host/print/testing/HostPrintSpoolerFake.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostToolBarCtrl.h"
#include "imaging/XpPixmap.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgDatePrintSettings.h"
#include "output/gui/tests/DatePrintSwatchPixels.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgMessage.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiPromptWindow.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/FfContentsViewerControllerEvent.h"

namespace print_dialog_test {

using D = DlgPrintPreview;

// Makes the strip for the dialog, which knows it only as a window and gets it through
// SetStripMaker. The caller owns the result. If the window cannot be created the strip is freed
// and null is returned.
std::unique_ptr<HostWindow> MakeStrip(const XpSharedPtr<BbUIView>& view, HostWindow& parent,
                                      uint32_t id, const HostRect& rect) {
    auto strip = std::make_unique<ThumbnailView>(view);
    if (!strip->Create(rect, &parent, id)) {
        return nullptr;
    }
    return strip;
}

// Paths go through a shell in the tool commands, so each one is quoted.
std::string Quote(const std::string& text) {
    return OrvShellQuote(text);
}

// Builds the content item for a picture file. The file must already be complete, because its tags
// are read here, among them the shooting date that the date stamp needs.
XpSharedPtr<BbContents> Content(const std::string& path) {
    const XpStringT wide = XpFromUtf8(path);
    auto contents = XpMakeShared<BbContentsItem>(XpPathGetFileName(wide), nullptr, wide);
    contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    BbFileIo io;
    contents->SetFromTiffTags(io.ReadTiffTagsFromPath(wide));
    return contents;
}

// Gives each test a main window, a window that receives the application's prompts, and a fake
// spooler with two printers. Tests change the printers in fake_ before they make an
// XpPrinterManager over it. GoogleTest makes a new fixture for each test, so such changes do not
// reach the next one.
class DlgPrintPreviewTest : public uitest::DialogTest {
  public:
    // Public like the helpers below, because the case table's functions get the fixture as a
    // DlgPrintPreviewTest&, and a derived test class cannot reach protected members through a
    // reference to its base.
    HostTestDriver& Driver() { return driver_; }

  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        // The second printer below names this file in the program folder as its extension, so it
        // has to be there before a dialog asks for the printer.
        ASSERT_TRUE(app_.CopyProgramFile("OrvFakePrinterExtensionFull.so"));
        // Has to be set before the first dialog is made; TearDown takes it back, since it belongs
        // to the class and would otherwise last into other tests.
        D::SetStripMaker(&MakeStrip);
        ASSERT_TRUE(prompts_.CreateTop({0, 0, 300, 200}, u"prompts"));
        // The application keeps the address of prompts_ from here on, which is why TearDown clears
        // the callbacks before it destroys that window.
        XfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &prompts_);
        HostCreateParams p;
        p.rect = {40, 30, 1000, 760};
        p.style = HostStyle::kOverlapped;
        p.text = u"Main";
        ASSERT_TRUE(main_.Create(p));
        driver_.Show(main_);

        // The printer without an extension: the dialog shows its paper as a plain name, which
        // comes from the papers table through the size number, 9 for A4.
        HostPrintSpoolerFake::Printer plain;
        plain.name = u"Alpha";
        plain.devMode.paperSize = 9;
        plain.papers = {{9, u"A4"}, {1, u"US Letter"}};
        // The inner rectangle keeps 100 from the left and right edges (4960 - 4860) and 200 from
        // the upper and lower (7016 - 6816).
        plain.geometry = {4960, 7016, {100, 200, 4860, 6816}};
        HostPrintSpoolerFake::Printer makers;
        makers.name = u"Kivo";
        // The extension path is what sets this printer apart; with it the dialog shows the paper
        // list, the boxes and the media type.
        makers.extensionPath = app_.ProgramFolder() + "/OrvFakePrinterExtensionFull.so";
        makers.devMode.paperSize = 9;
        makers.devMode.driverPrivate = {9, 0, 0, 0, 0, 0, 0, 0};
        // The order matters: the tests step from A4 to L with one press of the Down key.
        makers.papers = {{9, u"A4"}, {1125, u"L"}, {1127, u"2L"}};
        makers.mediaTypes = {{256, u"Plain Paper"}};
        makers.devMode.mediaType = 256;
        makers.geometry = plain.geometry;
        // The order matters here too. Alpha is index 0, which the properties test changes, and one
        // press of Down leads from it to the second printer.
        fake_.printers = {plain, makers};
        fake_.defaultPrinter = u"Alpha";
    }
    // Undoes SetUp in reverse: first the pointers into this fixture are taken away, then the
    // windows they lead to are destroyed, and the base class comes last.
    void TearDown() override {
        XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        D::SetStripMaker(nullptr);
        main_.Destroy();
        prompts_.Destroy();
        uitest::DialogTest::TearDown();
    }

    // A JPEG made by ImageMagick with a shooting date.
    std::string Picture(const std::string& name, const std::string& make) {
        // Makes the file and returns its path. `make` goes into the command unquoted, because it
        // holds several ImageMagick arguments.
        const std::string path = folder_.Path(name);
        // The commands are chained, so "ok" comes out only if each of them succeeded. This is an
        // EXPECT because GoogleTest's ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(OrvRunTool("convert " + make + " -quality 95 " + Quote(path) +
                             " && exiftool -q -overwrite_original "
                             "'-DateTimeOriginal=2024:05:01 10:20:30' " +
                             Quote(path) + " && echo ok"),
                  "ok");
        return path;
    }
    // Makes the files IMG_0001.JPG, IMG_0002.JPG and so on. The print test finds its document by
    // the first and last of these names. The pattern has room for one digit, so it suits counts up
    // to 9.
    BbContentsVector Pages(int count, const std::string& make = "-size 400x300 xc:red") {
        BbContentsVector pages;
        for (int i = 1; i <= count; ++i) {
            pages.push_back(Content(Picture("IMG_000" + std::to_string(i) + ".JPG", make)));
        }
        return pages;
    }

  public:
    // Runs the dialog over the pages and the printers; `look` sees it open and ends it.
    int32_t Run(XpPrinterManager& printers, BbContentsVector pages,
                const std::function<void(D&)>& look) {
        // A new dialog for each run, so what carries over from one run to the next is what was
        // saved or what the printer manager holds.
        D dialog(printers, &main_);
        dialog.SetContents(pages);
        // Registered before DoModal, which returns only after the dialog has ended. `look`
        // therefore has to end it, unless the dialog closes itself after printing.
        driver_.WhenModal(D::kTemplateId, [&](HostDialog&) {
            // Handles the messages left from opening, so that `look` finds the controls filled.
            driver_.Pump();
            look(dialog);
        });
        return dialog.DoModal();
    }
    // A key to a combo of the dialog, as the user presses it on the closed list.
    void KeyOnCombo(D& d, uint32_t id, HostKey key) {
        HostWindow* combo = d.GetDlgItem(id);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(combo, nullptr);
        // The key goes to whatever has the focus, so the combo box takes it first and the queue is
        // emptied before the key is sent.
        combo->SetFocus();
        driver_.Pump();
        driver_.Key(d, key);
        driver_.Pump();
    }
    // A click on a button of the dialog's tool bar.
    void ClickTool(D& d, uint32_t command) {
        HostToolBarCtrl* bar = d.GetToolBar();
        ASSERT_NE(bar, nullptr);
        const HostRect r = bar->GetRect(command);
        // The middle of the button in the bar's own coordinates: a button from 10 to 34 is pressed
        // at 22. A disabled button can be pressed too, which the page test uses at the last page.
        const HostPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        driver_.Press(*bar, HostMouseButton::Left, at);
        driver_.Release(*bar, HostMouseButton::Left, at);
        driver_.Pump();
    }
    // A click on a check box's square, as the user ticks it.
    void ClickBox(D& d, uint32_t id) {
        HostWindow* box = d.GetDlgItem(id);
        ASSERT_NE(box, nullptr);
        // Near the left edge and at half height, where the square is.
        const HostPoint at{8, box->GetClientRect().Height() / 2};
        driver_.Press(*box, HostMouseButton::Left, at);
        driver_.Release(*box, HostMouseButton::Left, at);
        driver_.Pump();
    }
    // Writes saved settings as an earlier run would have left them. It has to run before the
    // dialog that should read them is made.
    void WriteSection(const std::function<void(XpRegistry&)>& write) {
        const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(u"Print")};
        ASSERT_TRUE(key);
        write(*key);
    }
    // The values of the section as the sqlite3 shell reads them: "name|type|hex" lines.
    std::string SectionValue(const std::string& name) {
        // A missing value gives an empty string. The type comes first, then the data in
        // hexadecimal, so a saved number 1 reads 4|01000000.
        std::string value = OrvSqliteShell(app_.UserHive(),
                                           "SELECT type || '|' || hex(data) FROM value "
                                           "WHERE key = " +
                                               OrvRegistryKeyIdSql(uitest::kProgramKey + "/Print") +
                                               " AND name = '" + name + "'");
        // The shell ends its output with a newline, which would spoil the comparison.
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }
    // A confirmation answered with the button.
    void AnswerConfirmation(uint32_t button) {
        // `button` is captured by value, because this function has long returned when the message
        // opens. The call only lays the answer down; the click that brings up the question comes
        // after it.
        driver_.WhenModal(DlgMessage::kTemplateId,
                          [=, this](HostDialog& m) { driver_.Click(*m.GetDlgItem(button)); });
    }

  protected:
    // A control counts as shown if it exists, is visible and has a width; being visible with no
    // width is not enough.
    static bool Shown(const D& d, uint32_t id) {
        const HostWindow* control = d.GetDlgItem(id);
        return control != nullptr && control->IsVisible() && control->GetWindowRect().Width() > 0;
    }
    // A missing control or one of another kind gives -1, which equals neither the ticked 1 nor the
    // empty 0, so the comparison fails instead of passing by chance.
    static int Checked(const D& d, uint32_t id) {
        const auto* box = dynamic_cast<const HostButton*>(d.GetDlgItem(id));
        return box != nullptr ? box->GetCheck() : -1;
    }
    // Gives an empty string for a missing list and for one without a selection, so the tests need
    // no check of their own.
    static std::u16string Selected(const D& d, uint32_t id) {
        const auto* list = dynamic_cast<const HostComboBox*>(d.GetDlgItem(id));
        return list != nullptr && list->GetCurSel() >= 0 ? list->GetItemText(list->GetCurSel())
                                                         : u"";
    }

    // The printer managers in the tests refer to this spooler; as a member it outlives them.
    HostPrintSpoolerFake fake_;
    uitest::PromptWindow prompts_;
    HostWindow main_;
    OrvTempFolder folder_{"orv-print-dialog"};
};

TEST_F(DlgPrintPreviewTest, TheOpeningAndPrinterCasesShowTheirControls) {
    // `before` writes the saved settings, `check` looks at the open dialog. All cases share one
    // fixture, so the loop below deletes the saved section before each of them.
    struct Case {
        const char* what;
        std::function<void(DlgPrintPreviewTest&)> before;
        std::function<void(DlgPrintPreviewTest&, D&)> check;
    } const cases[] = {
        {"the first start selects the default printer with fill and date print off",
         [](DlgPrintPreviewTest&) {},
         [](DlgPrintPreviewTest&, D& d) {
             EXPECT_EQ(Selected(d, D::kIdPrinter), u"Alpha");
             EXPECT_EQ(Checked(d, D::kIdFillPage), 0);
             EXPECT_EQ(Checked(d, D::kIdDatePrint), 0);
             EXPECT_FALSE(d.GetDlgItem(D::kIdDateSettings)->IsEnabled());
             EXPECT_FALSE(d.GetPrintManager().GetDatePrint());
         }},
        {"a saved printer that is gone gives the default",
         [](DlgPrintPreviewTest& t) {
             // No printer in the table is called Gone. The two other values show that only the
             // printer falls back to the default, while the fill and date settings saved with it
             // still apply.
             t.WriteSection([](XpRegistry& key) {
                 (void)key.SetString(u"PrinterName", u"Gone");
                 (void)key.SetDword(u"PrintType", 1);
                 (void)key.SetBool(u"DatePrint", true);
             });
         },
         [](DlgPrintPreviewTest&, D& d) {
             EXPECT_EQ(Selected(d, D::kIdPrinter), u"Alpha");
             EXPECT_EQ(Checked(d, D::kIdFillPage), 1);
             EXPECT_EQ(Checked(d, D::kIdDatePrint), 1);
             EXPECT_TRUE(d.GetDlgItem(D::kIdDateSettings)->IsEnabled());
         }},
        {"a plain printer shows the paper's name and no list nor boxes",
         [](DlgPrintPreviewTest&) {},
         [](DlgPrintPreviewTest& t, D& d) {
             EXPECT_TRUE(Shown(d, D::kIdPaperName));
             EXPECT_EQ(d.GetItemText(D::kIdPaperName), u"A4");
             // Read-only: typing changes nothing.
             d.GetDlgItem(D::kIdPaperName)->SetFocus();
             // Delete would change an ordinary edit field that has the focus; this one must keep
             // its text.
             t.Driver().Key(d, HostKey::Delete);
             EXPECT_EQ(d.GetItemText(D::kIdPaperName), u"A4");
             EXPECT_FALSE(Shown(d, D::kIdPaperList));
             EXPECT_FALSE(Shown(d, D::kIdBorderless));
             EXPECT_FALSE(Shown(d, D::kIdExifPrint));
             EXPECT_FALSE(Shown(d, D::kIdMediaType));
         }},
        {"the maker's printer shows the list and both boxes, borderless off on A4",
         [](DlgPrintPreviewTest&) {},
         [](DlgPrintPreviewTest& t, D& d) {
             // One press of Down goes from Alpha to the next printer in the table.
             t.KeyOnCombo(d, D::kIdPrinter, HostKey::Down);
             ASSERT_EQ(Selected(d, D::kIdPrinter), u"Kivo");
             EXPECT_TRUE(Shown(d, D::kIdPaperList));
             EXPECT_FALSE(Shown(d, D::kIdPaperName));
             // The list takes the place of the paper's name and is as wide as the printer list
             // above it.
             EXPECT_EQ(d.GetDlgItem(D::kIdPaperList)->GetWindowRect().Width(),
                       d.GetDlgItem(D::kIdPrinter)->GetWindowRect().Width());
             EXPECT_EQ(Selected(d, D::kIdPaperList), u"A4");
             EXPECT_TRUE(Shown(d, D::kIdBorderless));
             EXPECT_TRUE(Shown(d, D::kIdExifPrint));
             EXPECT_TRUE(Shown(d, D::kIdMediaType));
             EXPECT_EQ(d.GetItemText(D::kIdMediaType), u"Plain Paper");
             // A4 allows no borderless printing; the next paper does.
             EXPECT_FALSE(d.GetDlgItem(D::kIdBorderless)->IsEnabled());
             // From A4 to L, the second of the printer's papers; the borderless box has to follow
             // the paper at once.
             t.KeyOnCombo(d, D::kIdPaperList, HostKey::Down);
             EXPECT_EQ(Selected(d, D::kIdPaperList), u"L");
             EXPECT_TRUE(d.GetDlgItem(D::kIdBorderless)->IsEnabled());
         }},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, as all of them fail on shared lines.
        SCOPED_TRACE(c.what);
        (void)OrvSqliteShell(
            app_.UserHive(),
            "DELETE FROM value WHERE key = " + OrvRegistryKeyIdSql(uitest::kProgramKey + "/Print"));
        // Runs on the emptied section and before the dialog is made, which reads it while opening.
        c.before(*this);
        // A new manager for each case, so a printer chosen in one case does not carry over to the
        // next.
        XpPrinterManager printers(fake_);
        Run(printers, Pages(1), [&](D& d) {
            c.check(*this, d);
            // Stands outside `check`: an ASSERT that leaves a check early returns to this point,
            // and the dialog still closes.
            d.EndDialog(HostDialogId::kCancel);
        });
    }
}

TEST_F(DlgPrintPreviewTest, ThePageButtonsStopAtTheEndsAndTheStripFollows) {
    XpPrinterManager printers(fake_);
    // Puts the two buttons into two characters, P for Previous and N for Next, with a dash for a
    // disabled one. The first of three pages gives "-N", the middle one "PN".
    const auto enabled = [&](D& d) {
        return std::string(driver_.ToolBarButton(*d.GetToolBar(), D::kBtnPrevious).enabled ? "P"
                                                                                           : "-") +
               (driver_.ToolBarButton(*d.GetToolBar(), D::kBtnNext).enabled ? "N" : "-");
    };
    Run(printers, Pages(3), [&](D& d) {
        ASSERT_NE(d.GetToolBar(), nullptr);
        EXPECT_EQ(d.GetItemText(D::kIdPageNumber), u"1 / 3");
        EXPECT_EQ(enabled(d), "-N");
        ClickTool(d, D::kBtnNext);
        EXPECT_EQ(d.GetController().GetCurrentIndex(), 1);
        EXPECT_EQ(d.GetItemText(D::kIdPageNumber), u"2 / 3");
        EXPECT_EQ(enabled(d), "PN");
        // Two clicks from the second page: the first reaches the last page, the other meets the
        // disabled button and must not go past the end.
        ClickTool(d, D::kBtnNext);
        ClickTool(d, D::kBtnNext);
        EXPECT_EQ(d.GetController().GetCurrentIndex(), 2);
        EXPECT_EQ(enabled(d), "P-");
        BbContentsVector marked;
        // The strip has to mark exactly the page on show, even though the page was changed with
        // the buttons and not in the strip.
        ASSERT_TRUE(d.GetThumbnailView()->GetSelection(marked));
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(marked[0], d.GetController().GetCurrentContent());
        ClickTool(d, D::kBtnPrevious);
        EXPECT_EQ(d.GetController().GetCurrentIndex(), 1);
        EXPECT_EQ(d.OnToolTipText(D::kBtnPrevious), u"Previous");
        EXPECT_EQ(d.OnToolTipText(D::kBtnNext), u"Next");
        d.EndDialog(HostDialogId::kCancel);
    });
    // A single page is the first and the last at once, so neither button is enabled.
    Run(printers, Pages(1), [&](D& d) {
        EXPECT_EQ(enabled(d), "--");
        d.EndDialog(HostDialogId::kCancel);
    });
}

TEST_F(DlgPrintPreviewTest, ASelectionInTheStripShowsThatPage) {
    XpPrinterManager printers(fake_);
    // Kept here as well as passed to the dialog, because the strip's entry is looked up by the
    // content item itself.
    const BbContentsVector pages = Pages(3);
    Run(printers, pages, [&](D& d) {
        HostWindow* strip = d.GetThumbnailStrip();
        ASSERT_NE(strip, nullptr);
        // A click on the third thumbnail: the strip's browser reports the selection, the dialog
        // shows that page.
        const XpSharedPtr<BbUIObject> third = d.GetThumbnailView()->FindContentsObject(pages[2]);
        ASSERT_TRUE(third);
        // The rectangle of the entry serves as a position in the strip, and the click goes to its
        // middle.
        const XpRect r = third->GetRect();
        const HostPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        driver_.Press(*strip, HostMouseButton::Left, at);
        driver_.Release(*strip, HostMouseButton::Left, at);
        // The selection reaches the dialog through messages, so the test pumps until the page has
        // changed.
        EXPECT_TRUE(driver_.PumpUntil([&] { return d.GetController().GetCurrentIndex() == 2; }));
        EXPECT_EQ(d.GetItemText(D::kIdPageNumber), u"3 / 3");
        d.EndDialog(HostDialogId::kCancel);
    });
}

// The viewer hands over its own picture and its controller's queue-drained event: one page;
// an edit the viewer's command thread applies to that picture reaches the print, which takes
// the picture again once the viewer is idle.
TEST_F(DlgPrintPreviewTest, AViewersPictureIsOnePageTakenAgainOnceTheViewerIsIdle) {
    XpPrinterManager printers(fake_);
    // The dialog gets this same picture and not a copy made by the test, so a later fill changes
    // what the dialog can take.
    auto shown = XpMakeShared<XpPixmapBgr24>();
    ASSERT_EQ(shown->Create(300, 200), kXpOk);
    // Fills the whole picture with one colour. A pixel takes three bytes in the order blue, green,
    // red, so column x starts at byte x * 3.
    const auto fill = [&](uint8_t blue, uint8_t red) {
        for (int y = 0; y < 200; ++y) {
            uint8_t* row = shown->GetPlane(0)->Row(y);
            for (int x = 0; x < 300; ++x) {
                row[x * 3] = blue;
                row[x * 3 + 1] = 0;
                row[x * 3 + 2] = red;
            }
        }
    };
    fill(0, 255);
    // Declared before the dialog, which holds its address, so that it is destroyed after it.
    FfContentsViewDecodeEvent drained(nullptr, true);
    // Made by hand instead of through Run, which passes content items and has no way to hand over
    // a viewer's picture.
    D dialog(printers, &main_);
    dialog.SetViewerImage(XpSharedPtr<XpPixmapBase>(shown), XpRect(0, 0, 300, 200),
                          Content(Picture("IMG_0001.JPG", "-size 300x200 xc:red")));
    dialog.SetWaitEvent(&drained);
    driver_.WhenModal(D::kTemplateId, [&](HostDialog&) {
        driver_.Pump();
        FfViewPrintPreview& preview = dialog.GetController();
        EXPECT_EQ(preview.GetMode(), kFfPrintPreviewViewerPicture);
        EXPECT_EQ(preview.GetPageCount(), 1);
        EXPECT_EQ(dialog.GetItemText(D::kIdPageNumber), u"1 / 1");
        // The edit, made while the dialog is open: the picture it was opened with was red and is
        // blue from here on.
        fill(255, 0);
        // Takes the viewer's picture again. Without this step the page could still show what was
        // taken earlier.
        preview.PreparePages();
        const XpSharedPtr<XpPixmapBase> page = preview.GetPagePixmap(0, false);
        ASSERT_TRUE(page);
        // The pixel in the middle: row 100, column 150, which is byte 450 of the row.
        const uint8_t* pixel = page->GetPlane(0)->Row(100) + 150 * 3;
        // Full blue and no red prove that the page holds the edited picture.
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[2], 0);
        dialog.EndDialog(HostDialogId::kCancel);
    });
    (void)dialog.DoModal();
}

TEST_F(DlgPrintPreviewTest, ThePrintersPropertiesDialogChangesThePaperShown) {
    // The driver's dialog answers OK with US Letter; the dialog shows the paper's new name.
    fake_.printers[0].propertiesAnswer = 1;
    // A copy of the present settings in which only the paper changes: 1 is US Letter in this
    // printer's table.
    fake_.printers[0].propertiesResult = fake_.printers[0].devMode;
    fake_.printers[0].propertiesResult.paperSize = 1;
    // Made after the table has been changed, so the manager meets the prepared answer from the
    // start.
    XpPrinterManager printers(fake_);
    Run(printers, Pages(1), [&](D& d) {
        EXPECT_EQ(d.GetItemText(D::kIdPaperName), u"A4");
        // The fake answers at once without opening a window, so the new name can be checked right
        // after the click.
        driver_.Click(*d.GetDlgItem(D::kIdProperties));
        EXPECT_EQ(d.GetItemText(D::kIdPaperName), u"US Letter");
        d.EndDialog(HostDialogId::kCancel);
    });
}

TEST_F(DlgPrintPreviewTest, ADeclinedConfirmationKeepsTheDialogAndEnterDoesNothing) {
    XpPrinterManager printers(fake_);
    const int32_t result = Run(printers, Pages(2), [&](D& d) {
        // Laid down before the click on Print, which brings up the question.
        AnswerConfirmation(HostDialogId::kNo);
        driver_.Click(*d.GetDlgItem(D::kIdPrint));
        driver_.Pump();
        // No answer is left over, so the question really came up. Without this check a print
        // button that does nothing would pass as well.
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
        EXPECT_TRUE(d.IsVisible());
        // Declining must stop before the spooler is told of a job.
        EXPECT_EQ(fake_.jobsBegun, 0);
        // Enter usually presses a dialog's default button; here it must neither print nor close.
        driver_.Key(d, HostKey::Return);
        driver_.Pump();
        EXPECT_TRUE(d.IsVisible());
        d.EndDialog(HostDialogId::kCancel);
    });
    EXPECT_EQ(result, HostDialogId::kCancel);
}

TEST(DlgPrintPreviewRules, ThePageInfoRowAndTheBandsColumnsFollowTheirFormulas) {
    // A text taller than the row starts at its top instead of 2^31 pixels away.
    EXPECT_EQ(D::PageInfoTop(16), 14);
    // The text is centred in a row of 44: (44 - 16) / 2 = 14 and (44 - 40) / 2 = 2. At 60 the
    // result would be -8, which is raised to 0.
    EXPECT_EQ(D::PageInfoTop(40), 2);
    EXPECT_EQ(D::PageInfoTop(44), 0);
    EXPECT_EQ(D::PageInfoTop(60), 0);
    // c + ((t - c) * k >> 8) per channel.
    EXPECT_EQ(D::SplitterColumnColor(0x00C0C0C0, 0x00FFFFFF, 170), 0x00E9E9E9u);
    // Towards black the product is negative and the shift rounds down: (0 - 192) * 54 = -10368,
    // shifted by 8 gives -41, and 192 - 41 = 151, which is 0x97. Rounding towards zero would give
    // 0x98. Towards white, 63 * 170 >> 8 = 41 leads to 233, which is 0xE9.
    EXPECT_EQ(D::SplitterColumnColor(0x00C0C0C0, 0x00000000, 54), 0x00979797u);
}

// ---- against the private print server

TEST_F(DlgPrintPreviewTest, ThreeFilledStampedPagesPrintAsOnePdfAndTheSettingsStay) {
    // The server has to be running before the spooler and the manager ask it for printers.
    ASSERT_TRUE(OrvUseCupsServer());
    HostPrintSpoolerCups cups;
    XpPrinterManager printers(cups);
    // The dialog opens with the saved printer, so the test need not choose it in the list.
    WriteSection([](XpRegistry& key) { (void)key.SetString(u"PrinterName", u"Test"); });
    // The documents already kept before this job. The search below leaves them out, so an earlier
    // document with the same ending is not taken for the new one.
    const std::vector<std::string> before = OrvCupsKeptDocuments();
    HostRect normal;
    Run(printers, Pages(3, "-size 400x300 xc:blue"), [&](D& d) {
        EXPECT_EQ(Selected(d, D::kIdPrinter), u"Test");
        ClickBox(d, D::kIdFillPage);
        ClickBox(d, D::kIdDatePrint);
        EXPECT_EQ(d.GetPrintType(), 1u);
        EXPECT_TRUE(d.GetDatePrint());
        // Read while the dialog is open, to be compared with the position found in the settings
        // after it has closed.
        normal = d.GetPlacement().normalRect;
        AnswerConfirmation(HostDialogId::kYes);
        // The progress dialog is expected but needs no click: it goes away when the job is done.
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        driver_.Click(*d.GetDlgItem(D::kIdPrint));
        // The dialog closes itself after the job.
    });
    std::string kept;
    // The server handles the job on its own after the dialog has closed, so the document may
    // appear a little later.
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            for (const std::string& name : OrvCupsKeptDocuments()) {
                // Both conditions are needed: the document is new, and its name ends with the
                // names of the first and the last page.
                if (std::find(before.begin(), before.end(), name) == before.end() &&
                    name.ends_with("-IMG_0001.JPG-IMG_0003.JPG.pdf")) {
                    kept = name;
                    return true;
                }
            }
            return false;
        },
        "the kept document"));
    const std::string pdf = Quote(OrvCupsKeepFolder() + "/" + kept);
    // sed leaves only the number. One job for all pages means one PDF with three pages in it.
    EXPECT_EQ(OrvRunTool("pdfinfo " + pdf + " | sed -n 's/^Pages: *//p'"), "3");
    // The queue's paper; its printable area leaves 18 points left and right, 36 above and below.
    double paperWidth = 0;
    double paperHeight = 0;
    ASSERT_EQ(std::sscanf(OrvRunTool("pdfinfo " + pdf + " | sed -n 's/^Page size: *//p'").c_str(),
                          "%lf x %lf", &paperWidth, &paperHeight),
              2);
    // Points become pixels at 50 dots per inch, 72 points to the inch, after taking off 2 * 18
    // across and 2 * 36 down. A sheet of 595 x 842 points gives 388 x 534.
    const int printableWidth = static_cast<int>((paperWidth - 36) * 50 / 72);
    const int printableHeight = static_cast<int>((paperHeight - 72) * 50 / 72);
    // Every page: blue over the whole printable area (filled), the orange-red stamp on it.
    const std::string base = folder_.Path("page");
    ASSERT_EQ(OrvRunTool("pdftoppm -r 50 -png " + pdf + " " + Quote(base) + " && echo ok"), "ok");
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // pdftoppm adds the page number to the base name, here a single digit.
        const std::string png = base + "-" + std::to_string(page) + ".png";
        int w = 0, h = 0, x = 0, y = 0;
        // Trimming removes the white margin, so the size left is that of the printed area. The
        // offset is read only to make sure that the whole answer was understood.
        ASSERT_EQ(std::sscanf(OrvRunTool("convert " + Quote(png) +
                                         " -fuzz 10% -trim -format '%wx%h%O' info:")
                                  .c_str(),
                              "%dx%d+%d+%d", &w, &h, &x, &y),
                  4);
        // Three pixels either way allow for rounding in the page size and at the edges.
        EXPECT_NEAR(w, printableWidth, 3);
        EXPECT_NEAR(h, printableHeight, 3);
        // Paints everything that is not close to the stamp's colour white and trims again, so what
        // remains is as wide as the stamp. A width above 10 shows that there is one on this page.
        const std::string stamp =
            OrvRunTool("convert " + Quote(png) +
                       " -fuzz 12% -fill white +opaque 'rgb(255,57,38)' -trim -format '%w' info:");
        EXPECT_GT(std::atoi(stamp.c_str()), 10) << stamp;
    }
    EXPECT_EQ(SectionValue("PrintType"), "4|01000000");
    // Only the data is compared here; the type before the bar is cut off.
    EXPECT_EQ(SectionValue("DatePrint").substr(SectionValue("DatePrint").find('|')), "|01000000");
    const std::string name = SectionValue("PrinterName");
    // 54 is the hexadecimal code of T, the first letter of the printer's name.
    EXPECT_NE(name.find("54"), std::string::npos) << name;
    // Writes a number as SectionValue returns it: type 4, then four bytes with the lowest first.
    // 40 becomes 4|28000000. The cast to unsigned lets a negative position pass as well, -1 as
    // FFFFFFFF.
    const auto dword = [](int32_t v) {
        char hex[16];
        const auto u = static_cast<uint32_t>(v);
        std::snprintf(hex, sizeof hex, "4|%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF,
                      (u >> 16) & 0xFF, u >> 24);
        return std::string(hex);
    };
    EXPECT_EQ(SectionValue("NormalPosition_Left"), dword(normal.left));
    EXPECT_EQ(SectionValue("NormalPosition_Top"), dword(normal.top));
    EXPECT_EQ(SectionValue("NormalPosition_Right"), dword(normal.right));
    EXPECT_EQ(SectionValue("NormalPosition_Bottom"), dword(normal.bottom));
}

// ---- the grabbed dialog

TEST_F(DlgPrintPreviewTest, TheGrabShowsTheStripTheBandAndThePaper) {
    // Fixes the face colour, so that the pixels below do not depend on the desktop's theme. It
    // applies beyond this dialog and is taken back at the end of the test.
    HostSysColors::Pin(HostSysColor::ButtonFace, 0x00C8D0D4);
    XpPrinterManager printers(fake_);
    for (const bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        Run(printers, Pages(1, landscape ? "-size 400x300 xc:red" : "-size 300x400 xc:red"),
            [&](D& d) {
                // A fixed size of 800 x 600, so the columns checked below are the same on each
                // run.
                d.Move(HostRect{50, 40, 850, 640});
                driver_.Pump();
                // The preview picture is not ready at once. Grabbing before it is there would show
                // the paper without the picture, so the dialog is drawn again after the wait.
                ASSERT_TRUE(driver_.PumpUntil(
                    [&] { return static_cast<bool>(d.GetController().GetPreviewPixmap()); }));
                d.Invalidate();
                driver_.Pump();
                ASSERT_NE(d.GetThumbnailStrip(), nullptr);
                EXPECT_EQ(d.GetThumbnailStrip()->GetWindowRect().Width(), D::kStripWidth);
                // The strip reaches over the dialog's full height.
                EXPECT_EQ(d.GetThumbnailStrip()->GetClientRect().Height(),
                          d.GetClientRect().Height());
                const std::string grab = folder_.Path("grab.png");
                ASSERT_TRUE(driver_.GrabToFile(d, grab));
                const auto at = [&](int x, int y) { return OrvPictureHexPixel(grab, x, y); };
                const int y = d.GetClientRect().Height() / 2;
                constexpr XpColorRef kFace = 0x00C8D0D4;
                // The band covers columns 130 to 139, between the strip and the preview. Its two
                // left columns are lightened, the outer one by 170/256 and the inner one by
                // 29/256, and its two right columns are darkened by 29/256 and 54/256. The columns
                // between keep the face colour.
                EXPECT_EQ(at(130, y), OrvColorRefHex(D::SplitterColumnColor(kFace, 0xFFFFFF, 170)));
                EXPECT_EQ(at(131, y), OrvColorRefHex(D::SplitterColumnColor(kFace, 0xFFFFFF, 29)));
                EXPECT_EQ(at(135, y), OrvColorRefHex(kFace));
                EXPECT_EQ(at(138, y), OrvColorRefHex(D::SplitterColumnColor(kFace, 0, 29)));
                EXPECT_EQ(at(139, y), OrvColorRefHex(D::SplitterColumnColor(kFace, 0, 54)));
                const XpRect preview = d.GetPreviewRect();
                EXPECT_EQ(preview.left, 140);
                const HostRect band = d.GetDlgItem(D::kIdBandTop)->GetWindowRect();
                // The preview ends 20 pixels above the controls. The band's rectangle is in screen
                // coordinates and has to be converted to the dialog's before the two are compared.
                EXPECT_EQ(preview.bottom, d.ScreenToClient(HostPoint{band.left, band.top}).y - 20);
                // Asks the dialog's own print manager where the paper lies, so the points checked
                // next follow from the same calculation as the drawing.
                const PrintManager::PreviewRects rects =
                    d.GetPrintManager().ComputePreviewRects(preview, landscape);
                // The background around the paper, the paper's outline, white paper.
                EXPECT_EQ(at(preview.left + 3, preview.top + 3), "#C6C6C6");
                // Half-way down the left edge, away from the corners.
                EXPECT_EQ(at(rects.paper.left, (rects.paper.top + rects.paper.bottom) / 2),
                          "#575757");
                // Two pixels inside the corner is past the outline but still in the margin that
                // the printer cannot reach, so it stays white.
                EXPECT_EQ(at(rects.paper.left + 2, rects.paper.top + 2), "#FFFFFF");
                // Landscape paper for a landscape picture (taller than wide otherwise).
                EXPECT_EQ(rects.paper.GetWidth() > rects.paper.GetHeight(), landscape);
                // The red picture (as its JPEG stores it) in the printable rectangle.
                unsigned r = 0, g = 0, b = 0;
                // The middle of the printable rectangle, where the picture lies whichever way the
                // paper is turned.
                ASSERT_EQ(std::sscanf(at((rects.printable.left + rects.printable.right) / 2,
                                         (rects.printable.top + rects.printable.bottom) / 2)
                                          .c_str(),
                                      "#%2x%2x%2x", &r, &g, &b),
                          3);
                // JPEG does not keep the colour exactly, so the test asks for nearly full red and
                // almost no green and blue.
                EXPECT_GT(r, 240u);
                EXPECT_LT(g + b, 24u);
                d.EndDialog(HostDialogId::kCancel);
            });
    }
    HostSysColors::UnpinAll();
}

TEST_F(DlgPrintPreviewTest, TheDateDialogMovesTheStampAndCancelPutsItBack) {
    XpPrinterManager printers(fake_);
    // Switches the stamp on before the dialog opens. The picture is white, so the stamp is the
    // only thing in its colour on the page.
    WriteSection([](XpRegistry& key) { (void)key.SetBool(u"DatePrint", true); });
    Run(printers, Pages(1, "-size 400x300 xc:white"), [&](D& d) {
        ASSERT_TRUE(driver_.PumpUntil(
            [&] { return static_cast<bool>(d.GetController().GetPreviewPixmap()); }));
        d.Invalidate();
        driver_.Pump();
        const XpRect preview = d.GetPreviewRect();
        // Finds the stamp's position in a grab of the dialog: cuts out the preview, whitens every
        // other colour, trims, and returns the offset as text. The repage makes the offset count
        // from the preview's corner. The same file is overwritten each time, so the offsets are
        // what gets compared.
        const auto stampBox = [&]() {
            const std::string png = folder_.Path("grab.png");
            EXPECT_TRUE(driver_.GrabToFile(d, png));
            return OrvRunTool("convert " + Quote(png) + " -crop " +
                              std::to_string(preview.GetWidth()) + "x" +
                              std::to_string(preview.GetHeight()) + "+" +
                              std::to_string(preview.left) + "+" + std::to_string(preview.top) +
                              " +repage -fuzz 12% -fill white +opaque 'rgb(255,57,38)' -trim "
                              "-format '%O' info:");
        };
        const std::string before = stampBox();
        // Registered before the click that opens the settings, since that click returns only after
        // they have closed.
        driver_.WhenModal(DlgDatePrintSettings::kTemplateId, [&](HostDialog& s) {
            driver_.Pump();
            const HostRect own = s.GetWindowRect();
            // The settings open 240 pixels to the right of the print dialog's left edge.
            EXPECT_EQ(own.left, d.GetWindowRect().left + 240);
            auto* corner =
                dynamic_cast<HostComboBox*>(s.GetDlgItem(DlgDatePrintSettings::kIdCorner));
            ASSERT_NE(corner, nullptr);
            corner->SetFocus();
            driver_.Pump();
            // Home selects the first corner in the list, and the stamp must move while the
            // settings are still open.
            driver_.Key(s, HostKey::Home);
            driver_.Pump();
            // Paints the print dialog at once, so that the grab does not show the stamp in its old
            // place.
            d.UpdateNow();
            const std::string moved = stampBox();
            EXPECT_NE(moved, before);
            driver_.Click(*s.GetDlgItem(HostDialogId::kCancel));
        });
        driver_.Click(*d.GetDlgItem(D::kIdDateSettings));
        driver_.Pump();
        // Cancel has to restore the position exactly: the offset text must be the same as before
        // the settings were opened.
        EXPECT_EQ(stampBox(), before);
        d.EndDialog(HostDialogId::kCancel);
    });
}

}  // namespace print_dialog_test
