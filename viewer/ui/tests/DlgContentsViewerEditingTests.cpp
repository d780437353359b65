// The contents viewer's editing commands offscreen, over a content database whose pictures
// ImageMagick, cjpeg and exiftool make: the save question and the save-as name as the adapter
// sends them; moving away from an edited picture (cancel, do not save, save over, save as), read
// back with md5sum, exiftool, identify, file and the sqlite3 shell; rotation (exiftool's
// Orientation and the shown picture's shape, trimmed by ImageMagick); the automatic correction
// and its revert by the grabbed view's mean; and the save and program menus.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "browser/view/BbUIView.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpFileType.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/ContentsViewerUIAdapter.h"
#include "viewer/ui/DlgSaveAsImage.h"
#include "viewer/ui/DlgSaveImage.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Dlg = DlgContentsViewer;
using viewertest::Text;

// A dark picture (ImageMagick's gradient from 5 to 35 percent grey) with a shooting date, as a
// JPEG by cjpeg.
const char kDark[] =
    "convert -size 640x480 gradient:gray5-gray35 ppm:- | cjpeg -quality 95 > %P && exiftool -q "
    "-overwrite_original -DateTimeOriginal='2024:05:01 10:00:00' %P";
// A plain colour, landscape.
const char kGreen[] =
    "convert -size 640x480 xc:'#1EB428' ppm:- | cjpeg -quality 95 > %P && exiftool -q "
    "-overwrite_original -Orientation#=1 %P";

class DlgContentsViewerEditingTest : public viewertest::ViewerDbTest {
  protected:
    static std::string Sh(const std::string& command) { return OrvRunForOutput(command); }
    std::string Quoted(const std::string& name) const { return OrvShellQuote(Path(name)); }

    // The answer of the viewer's handler to the question the adapter sends.
    static intptr_t Ask(Dlg& viewer, uint32_t message, uintptr_t wParam = 0) {
        const HostSendResult r =
            HostMessageQueue::Instance().Send(viewer.Handle(), message, wParam);
        EXPECT_EQ(r.status, HostSendStatus::Handled);
        return r.value;
    }
    // A click on the button of the main bar.
    void Click(Dlg& viewer, uint32_t button) {
        HostToolBarCtrl& bar = *viewer.ToolBar(Dlg::kIdMainBar);
        const HostToolButtonState state = driver_.ToolBarButton(bar, button);
        ASSERT_TRUE(state.exists) << button;
        const HostPoint centre{(state.rect.left + state.rect.right) / 2,
                               (state.rect.top + state.rect.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, centre);
        driver_.Release(bar, HostMouseButton::Left, centre);
        driver_.Pump();
    }
    bool Enabled(Dlg& viewer, uint32_t button) {
        return driver_.ToolBarButton(*viewer.ToolBar(Dlg::kIdMainBar), button).enabled;
    }
    // The automatic correction, chosen in the program button's menu; true once it is kept.
    bool AutoCorrect(Dlg& viewer) {
        driver_.ScriptPopup(kCmdViewerAutoCorrect);
        Click(viewer, Dlg::kBtnProgram);
        const bool kept = driver_.PumpUntil([&] {
            return !viewer.IsBusy() &&
                   viewer.GetController()->GetState() == (kFfStateEditing | kFfStateStillPart);
        });
        EXPECT_TRUE(kept) << std::hex << viewer.GetController()->GetState() << " busy "
                          << viewer.IsBusy() << " pending " << viewer.PendingAction();
        return kept;
    }
    // The next save question is answered with the button.
    void AnswerSave(uint32_t button) {
        driver_.WhenModal(DlgSaveImage::kTemplateId,
                          [this, button](HostDialog& d) { driver_.Click(*d.GetDlgItem(button)); });
    }
    // The next message box is answered with the button; its text is kept.
    void AnswerMessage(uint32_t button, std::string* text = nullptr) {
        driver_.WhenModal(DlgMessage::kTemplateId, [this, button, text](HostDialog& d) {
            if (text != nullptr) {
                *text = Text(d.GetDlgItem(DlgMessage::kIdMessage)->GetText());
            }
            driver_.Click(*d.GetDlgItem(button));
        });
    }
    ::testing::AssertionResult WaitForTitle(Dlg& viewer, const std::string& title) {
        if (driver_.PumpUntil([&] { return viewertest::IsShown(viewer, title); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "titled \"" << Text(viewer.GetText()) << "\" in state " << std::hex
               << viewer.GetController()->GetState() << (viewer.IsBusy() ? ", busy" : "");
    }
    // The mean of the content view as ImageMagick reads its grab.
    double ViewMean(Dlg& viewer, const std::string& name) {
        viewer.ContentView()->Invalidate(nullptr, true);
        viewer.ContentView()->UpdateNow();
        const std::string file = ::testing::TempDir() + name + ".png";
        EXPECT_TRUE(driver_.GrabToFile(*viewer.ContentView(), file));
        return std::stod(Sh("identify -format '%[fx:mean]' " + OrvShellQuote(file)));
    }
    // The size of the picture in the grabbed view: the grab trimmed of the background.
    std::string ShownSize(Dlg& viewer, const std::string& name) {
        viewer.ContentView()->Invalidate(nullptr, true);
        viewer.ContentView()->UpdateNow();
        const std::string file = ::testing::TempDir() + name + ".png";
        EXPECT_TRUE(driver_.GrabToFile(*viewer.ContentView(), file));
        const std::string size =
            Sh("convert " + OrvShellQuote(file) + " -fuzz 10% -trim -format '%w %h' info:");
        return size;
    }
    static bool Portrait(const std::string& size) {
        const size_t space = size.find(' ');
        return space != std::string::npos &&
               std::stoi(size.substr(space + 1)) > std::stoi(size.substr(0, space));
    }
};

TEST_F(DlgContentsViewerEditingTest, TheSaveQuestionOfATiffOffersNoSaveOverAndAnswersByItsButton) {
    AddPicture(1, "t.tif", "convert -size 300x200 xc:red %P", kXpFileTypeTiff, 300, 200);
    const BbContentsVector list = Contents(1);
    // The button pressed (0: the key), the key, and the answer.
    struct Case {
        uint32_t button;
        HostKey key;
        intptr_t answer;
    } const cases[] = {
        {DlgSaveImage::kIdSaveAs, HostKey::Escape, kXfButtonOk},
        {DlgSaveImage::kIdDoNotSave, HostKey::Escape, kXfButtonNo},
        {HostDialogId::kCancel, HostKey::Escape, kXfButtonCancel},
        {0, HostKey::Escape, kXfButtonCancel},
        {0, HostKey::Return, kXfButtonCancel},
    };
    Run(list, 0, "t.tif", [&](Dlg& viewer) {
        for (const Case& c : cases) {
            driver_.WhenModal(DlgSaveImage::kTemplateId, [&](HostDialog& d) {
                driver_.Activate(d);
                EXPECT_FALSE(d.GetDlgItem(DlgSaveImage::kIdSave)->IsEnabled());
                EXPECT_TRUE(d.GetDlgItem(DlgSaveImage::kIdSaveAs)->IsEnabled());
                EXPECT_EQ(Text(d.GetText()), "Orvanta Browser");
                EXPECT_EQ(d.GetDefaultId(), HostDialogId::kCancel);
                EXPECT_TRUE(HostWindow::GetFocus() ==
                            d.GetDlgItem(HostDialogId::kCancel)->Handle());
                if (c.button != 0) {
                    driver_.Click(*d.GetDlgItem(c.button));
                } else {
                    driver_.Key(d, c.key);
                }
            });
            EXPECT_EQ(Ask(viewer, ContentsViewerMsg::kAskSave), c.answer) << c.button;
        }
        // The close box.
        driver_.WhenModal(DlgSaveImage::kTemplateId, [&](HostDialog& d) {
            (void)HostMessageQueue::Instance().Post(d.Handle(), HostMsg::kClose);
        });
        EXPECT_EQ(Ask(viewer, ContentsViewerMsg::kAskSave), kXfButtonCancel);
        EXPECT_EQ(driver_.PendingModalAnswers(), 0u);

        // Without its template the question cannot be asked: the edits stay.
        HostApplication& application = *HostApplication::Instance();
        const std::string installed = application.Resources().Folder();
        OrvTempFolder copy;
        ASSERT_EQ(Sh("cp -r " + OrvShellQuote(installed) + "/. " + OrvShellQuote(copy.Path()) +
                     " && rm " + OrvShellQuote(copy.Path()) + "/dialogs/3104.* && echo ok"),
                  "ok\n");
        ASSERT_TRUE(application.OpenResources(copy.Path()));
        EXPECT_EQ(Ask(viewer, ContentsViewerMsg::kAskSave), kXfButtonCancel);
        ASSERT_TRUE(application.OpenResources(installed));
    });
}

TEST_F(DlgContentsViewerEditingTest, TheSaveAsNameIsProposedFreeCheckedAndRemembered) {
    AddPicture(1, "IMG_1.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    ASSERT_EQ(Sh("touch " + Quoted("IMG_1(1).png") + " " + Quoted("taken.jpg") + " && echo ok"),
              "ok\n");
    const BbContentsVector list = Contents(1);
    const auto listing = [&] { return Sh("ls " + OrvShellQuote(folder_)); };
    // The "SaveName" list as the user hive holds it.
    const auto history = [&] {
        return OrvSqliteShell(db_.App().UserHive(),
                              "SELECT v.name, hex(v.data) FROM value v JOIN key k ON v.key = k.id "
                              "WHERE k.folded = 'contentsviewer' AND v.folded LIKE 'savename%' "
                              "ORDER BY v.name;");
    };
    // One question: the name typed into the box (none: left as proposed), what the dialog's
    // save button meets, and the answer.
    const auto askAs = [&](Dlg& viewer, const std::function<void(DlgSaveAsImage&)>& answer) {
        SfSaveAsOperationInfo info(XpFromUtf8(folder_), XpFromUtf8(Path("IMG_1.jpg")), true);
        driver_.WhenModal(DlgSaveAsImage::kTemplateId,
                          [&](HostDialog& d) { answer(static_cast<DlgSaveAsImage&>(d)); });
        const intptr_t r = Ask(viewer, ContentsViewerMsg::kAskSaveAs,
                               reinterpret_cast<uintptr_t>(static_cast<void*>(&info)));
        EXPECT_EQ(info.GetQuality(),
                  r == kXfButtonOk ? DlgSaveAsImage::kQuality : info.GetQuality());
        return r;
    };
    const auto box = [](HostDialog& d, uint32_t id) {
        return dynamic_cast<HostComboBox*>(d.GetDlgItem(id));
    };
    const auto type = [&](HostDialog& d, const std::u16string& name) {
        box(d, DlgSaveAsImage::kIdName)->SetText(name);
        driver_.Click(*d.GetDlgItem(DlgSaveAsImage::kIdSave));
    };
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        // The proposed free name, the one JPEG type, an empty history; Enter does nothing.
        EXPECT_EQ(askAs(viewer,
                        [&](DlgSaveAsImage& d) {
                            EXPECT_EQ(Text(box(d, DlgSaveAsImage::kIdName)->GetText()), "IMG_1(2)");
                            EXPECT_EQ(box(d, DlgSaveAsImage::kIdName)->GetCount(), 0);
                            HostComboBox& types = *box(d, DlgSaveAsImage::kIdType);
                            ASSERT_EQ(types.GetCount(), 1);
                            EXPECT_EQ(Text(types.GetItemText(0)), "JPEG(*.jpg)");
                            EXPECT_EQ(types.GetCurSel(), 0);
                            driver_.Key(d, HostKey::Return);
                            driver_.Pump();
                            EXPECT_TRUE(d.IsModal());
                            // The proposed name unchanged leaves the history alone.
                            driver_.Click(*d.GetDlgItem(DlgSaveAsImage::kIdSave));
                        }),
                  kXfButtonOk);
        EXPECT_EQ(history(), "");
        // Six names: the five most recent stay, newest first.
        for (const char16_t* name : {u"one", u"two", u"three", u"four", u"five", u"six"}) {
            EXPECT_EQ(askAs(viewer, [&](DlgSaveAsImage& d) { type(d, name); }), kXfButtonOk);
        }
        const std::string before = listing();
        EXPECT_EQ(
            askAs(
                viewer,
                [&](DlgSaveAsImage& d) {
                    HostComboBox& names = *box(d, DlgSaveAsImage::kIdName);
                    std::vector<std::string> shown;
                    for (int i = 0; i < names.GetCount(); ++i) {
                        shown.push_back(Text(names.GetItemText(i)));
                    }
                    EXPECT_EQ(shown,
                              (std::vector<std::string>{"six", "five", "four", "three", "two"}));
                    // Rejected names warn and keep the dialog open on the name box.
                    const std::u16string rejected[] = {u"", u".", u"..", std::u16string(253, u'x')};
                    for (const std::u16string& name : rejected) {
                        std::string warning;
                        AnswerMessage(HostDialogId::kOk, &warning);
                        type(d, name);
                        EXPECT_TRUE(d.IsModal()) << name.size();
                        EXPECT_FALSE(warning.empty()) << name.size();
                        // The dialog active again after the message box: the name has the focus.
                        driver_.Activate(d);
                        EXPECT_EQ(HostWindow::GetFocus(), names.Handle()) << name.size();
                    }
                    // An existing name answered No ends the question cancelled.
                    AnswerMessage(HostDialogId::kNo);
                    type(d, u"taken");
                }),
            kXfButtonCancel);
        EXPECT_EQ(listing(), before);
        // The proposed name taken unchanged leaves the list as it was.
        const std::string five = history();
        EXPECT_NE(five, "");
        EXPECT_EQ(askAs(viewer,
                        [&](DlgSaveAsImage& d) {
                            driver_.Click(*d.GetDlgItem(DlgSaveAsImage::kIdSave));
                        }),
                  kXfButtonOk);
        EXPECT_EQ(history(), five);
    });
}

TEST_F(DlgContentsViewerEditingTest, LeavingAnEditedPictureAsksFirst) {
    AddPicture(1, "IMG_1.jpg", kDark, kXpFileTypeJpegPicture, 640, 480);
    AddPicture(2, "IMG_2.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(2);
    const std::string original = Sh("md5sum < " + Quoted("IMG_1.jpg"));
    const std::string mean = "identify -format '%[fx:mean]' " + Quoted("IMG_1.jpg");
    const double darkMean = std::stod(Sh(mean));
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        // Cancel keeps the picture and its edits.
        ASSERT_TRUE(AutoCorrect(viewer));
        EXPECT_EQ(Text(viewer.GetText()), "IMG_1.jpg (1/2) [edited]");
        AnswerSave(HostDialogId::kCancel);
        driver_.Key(viewer, HostKey::Right);
        driver_.Pump();
        EXPECT_EQ(Text(viewer.GetText()), "IMG_1.jpg (1/2) [edited]");
        EXPECT_TRUE(Enabled(viewer, Dlg::kBtnRevert));
        // Previous asks as well; do not save moves on at once and leaves the file as it was.
        AnswerSave(DlgSaveImage::kIdDoNotSave);
        driver_.Key(viewer, HostKey::Left);
        EXPECT_TRUE(WaitForTitle(viewer, "IMG_2.jpg (2/2) "));
        EXPECT_EQ(Sh("md5sum < " + Quoted("IMG_1.jpg")), original);

        // A pick in the film strip asks; cancelled, the strip selects the edited entry again.
        ASSERT_TRUE(AutoCorrect(viewer));
        AnswerSave(HostDialogId::kCancel);
        ContentsViewerThumbnailView& strip = *viewer.FilmStrip();
        const HostPoint first{strip.GetClientRect().Width() / 2, 40};
        driver_.Press(strip, HostMouseButton::Left, first);
        driver_.Release(strip, HostMouseButton::Left, first);
        EXPECT_TRUE(driver_.PumpUntil([&] { return driver_.PendingModalAnswers() == 0; }));
        EXPECT_EQ(Text(viewer.GetText()), "IMG_2.jpg (2/2) [edited]");
        BbContentsVector selected;
        EXPECT_TRUE(driver_.PumpUntil([&] {
            selected.clear();
            return strip.View().GetSelection(selected) && selected.size() == 1 &&
                   selected[0]->GetFileName() == XpStringT(u"IMG_2.jpg");
        }));
        // Ctrl+Z drops the edits without a question.
        driver_.Key(viewer, HostKeyOf('Z'), HostModifiers(HostModifiers::kControl));
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_2.jpg (2/2) "));
        EXPECT_EQ(viewer.GetController()->GetState(), kFfStateStillPart | kFfStateShowing);

        // Save over: after the overwrite question the viewer waits for the save's end.
        driver_.Key(viewer, HostKey::Right);
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_1.jpg (1/2) "));
        ASSERT_TRUE(AutoCorrect(viewer));
        std::string overwrite;
        AnswerSave(DlgSaveImage::kIdSave);
        AnswerMessage(HostDialogId::kYes, &overwrite);
        driver_.Key(viewer, HostKey::Right);
        EXPECT_EQ(overwrite.rfind("The edited picture will replace", 0), 0u) << overwrite;
        EXPECT_TRUE(WaitForTitle(viewer, "IMG_2.jpg (2/2) "));
        EXPECT_EQ(Sh("exiftool -s3 -DateTimeOriginal " + Quoted("IMG_1.jpg")),
                  "2024:05:01 10:00:00\n");
        EXPECT_GT(std::stod(Sh(mean)), darkMean + 0.1);

        // Save as: the new JPEG beside the file, after the current entry, with its row. (The
        // test's prompt window, unlike the main frame, gives the focus back to no one after its
        // message box: the user clicks into the viewer.)
        driver_.Activate(viewer);
        driver_.Key(viewer, HostKey::Right);
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_1.jpg (1/2) "));
        ASSERT_TRUE(AutoCorrect(viewer));
        AnswerSave(DlgSaveImage::kIdSaveAs);
        driver_.WhenModal(DlgSaveAsImage::kTemplateId, [&](HostDialog& d) {
            d.GetDlgItem(DlgSaveAsImage::kIdName)->SetText(u"Beach");
            driver_.Click(*d.GetDlgItem(DlgSaveAsImage::kIdSave));
        });
        driver_.Key(viewer, HostKey::Right);
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.GetController()->GetCount() == 3; }));
        EXPECT_TRUE(WaitForTitle(viewer, "IMG_2.jpg (3/3) "));
        EXPECT_EQ(XpToUtf8(viewer.GetController()->GetContentsAt(1)->GetFileName()), "Beach.jpg");
        EXPECT_EQ(Sh("file -b " + Quoted("Beach.jpg")).rfind("JPEG image data", 0), 0u);
        EXPECT_EQ(
            db_.Shell("SELECT count(*) FROM Content WHERE FullPath = '" + Path("Beach.jpg") + "';"),
            "1");

        driver_.Key(viewer, HostKey::Left);
        ASSERT_TRUE(WaitForTitle(viewer, "Beach.jpg (2/3) "));
        ASSERT_TRUE(AutoCorrect(viewer));
        // Closing asks too: cancelled, the viewer stays.
        AnswerSave(HostDialogId::kCancel);
        driver_.Key(viewer, HostKey::Escape);
        driver_.Pump();
        EXPECT_TRUE(viewer.IsModal());
        EXPECT_EQ(Text(viewer.GetText()), "Beach.jpg (2/3) [edited]");
    });
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
}

TEST_F(DlgContentsViewerEditingTest, RotateRightTurnsClockwiseAndRotateLeftBack) {
    AddPicture(1, "IMG_3.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    AddPicture(2, "IMG_4.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(2);
    const std::string orientation = "exiftool -s3 -n -Orientation " + Quoted("IMG_3.jpg");
    Run(list, 0, "IMG_3.jpg", [&](Dlg& viewer) {
        EXPECT_FALSE(Portrait(ShownSize(viewer, "rotate-before"))) << ShownSize(viewer, "r");
        Click(viewer, Dlg::kBtnRotateRight);
        EXPECT_TRUE(viewer.IsBusy() || Sh(orientation) == "6\n");
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_3.jpg"));
        EXPECT_EQ(viewer.PendingAction(), Dlg::kActionNone);
        EXPECT_EQ(Sh(orientation), "6\n");
        EXPECT_TRUE(Portrait(ShownSize(viewer, "rotate-right"))) << ShownSize(viewer, "r");
        Click(viewer, Dlg::kBtnRotateLeft);
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_3.jpg"));
        EXPECT_EQ(Sh(orientation), "1\n");
        EXPECT_FALSE(Portrait(ShownSize(viewer, "rotate-left"))) << ShownSize(viewer, "r");

        // A read-only file: the core's question answered No leaves it as it is.
        driver_.Key(viewer, HostKey::Right);
        ASSERT_TRUE(WaitForTitle(viewer, "IMG_4.jpg"));
        ASSERT_EQ(Sh("chmod 0444 " + Quoted("IMG_4.jpg") + " && echo ok"), "ok\n");
        const std::string stat = "stat -c '%s %Y %a' " + Quoted("IMG_4.jpg");
        const std::string before = Sh(stat);
        std::string question;
        AnswerMessage(HostDialogId::kNo, &question);
        Click(viewer, Dlg::kBtnRotateRight);
        EXPECT_TRUE(driver_.PumpUntil([&] { return !viewer.IsBusy(); }));
        EXPECT_EQ(question.rfind("The file is read-only", 0), 0u) << question;
        EXPECT_EQ(Sh(stat), before);
        EXPECT_EQ(viewer.PendingAction(), Dlg::kActionNone);
    });
}

TEST_F(DlgContentsViewerEditingTest, TheAutomaticCorrectionBrightensAndRevertRestores) {
    AddPicture(1, "IMG_1.jpg", kDark, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        const double before = ViewMean(viewer, "auto-before");
        EXPECT_FALSE(Enabled(viewer, Dlg::kBtnRevert));
        EXPECT_FALSE(Enabled(viewer, Dlg::kBtnSave));
        ASSERT_TRUE(AutoCorrect(viewer));
        EXPECT_GT(ViewMean(viewer, "auto-after"), before + 0.1);
        EXPECT_TRUE(Enabled(viewer, Dlg::kBtnRevert));
        EXPECT_TRUE(Enabled(viewer, Dlg::kBtnSave));
        // The save menu offers both saves of an edited JPEG.
        driver_.ScriptPopup(0);
        Click(viewer, Dlg::kBtnSave);
        std::string items;
        for (const HostMenuItemState& item : driver_.LastPopup()) {
            items += std::to_string(item.id) + (item.enabled ? "+ " : "- ");
        }
        EXPECT_EQ(items, std::to_string(kCmdViewerSaveOver) + "+ " +
                             std::to_string(kCmdViewerSaveAs) + "+ ");
        // Ctrl+Z drops the correction.
        driver_.Key(viewer, HostKeyOf('Z'), HostModifiers(HostModifiers::kControl));
        EXPECT_TRUE(driver_.PumpUntil([&] {
            return viewer.GetController()->GetState() == (kFfStateStillPart | kFfStateShowing);
        }));
        EXPECT_TRUE(WaitForTitle(viewer, "IMG_1.jpg (1/1) "));
        // The reverted picture reaches the view after the state.
        double reverted = 0.0;
        EXPECT_TRUE(driver_.PumpUntil([&] {
            reverted = ViewMean(viewer, "auto-reverted");
            return std::abs(reverted - before) <= 0.002;
        })) << reverted
            << " against " << before;
        EXPECT_FALSE(Enabled(viewer, Dlg::kBtnRevert));
    });
}

TEST_F(DlgContentsViewerEditingTest, TheProgramMenuListsTheEditCommandsThenTheRegisteredPrograms) {
    AddPicture(1, "IMG_1.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    SfExtProgramEntry stub;
    stub.AppName = u"Stub Editor";
    stub.ProgramPath = u"/bin/true";
    stub.ContentTypeMasks = {static_cast<int32_t>(kXpFileTypeJpegPicture)};
    stub.CommandId = static_cast<int32_t>(Dlg::kCmdFirstProgram) + 1;
    FfGetApplication()->GetConfiguration()->GetExtProgramList().GetThirdList().push_back(stub);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        driver_.ScriptPopup(0);
        Click(viewer, Dlg::kBtnProgram);
        std::string items;
        for (const HostMenuItemState& item : driver_.LastPopup()) {
            items += (item.id == 0 ? std::string("-") : std::to_string(item.id)) +
                     (item.enabled ? "" : "x") + " ";
        }
        // Every edit tool of the menu and the program (under its entry's command id) are
        // handled.
        EXPECT_EQ(items, "33077 - 33006 33014 33007 33023 - 33004 212 33024 - 41061 ");
        EXPECT_EQ(Text(driver_.LastPopup().back().text), "Stub Editor");
        // Unedited, nothing can be saved or reverted.
        EXPECT_FALSE(Enabled(viewer, Dlg::kBtnSave));
        EXPECT_FALSE(Enabled(viewer, Dlg::kBtnRevert));
    });
}

TEST_F(DlgContentsViewerEditingTest, AnOpenRequestForAnIndexOutsideTheListIsIgnored) {
    AddPicture(1, "IMG_1.jpg", kGreen, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        for (const uintptr_t index : {uintptr_t{1}, uintptr_t{7}, ~uintptr_t{0}}) {
            ASSERT_TRUE(HostMessageQueue::Instance().Post(
                viewer.Handle(), ContentsViewerMsg::kOpenEntryRequest, index, 0));
            driver_.Pump();
            EXPECT_TRUE(WaitForTitle(viewer, "IMG_1.jpg (1/1) ")) << index;
        }
    });
}

}  // namespace
