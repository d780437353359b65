// The export to a memory card end to end, in the order the main window's export command calls
// it (the messages around the dialog, the dialog, then the plain or the resizing export), over a
// FAT card image made by mkfs.vfat: what the user is told, and what lands on the card, read by
// sha256sum and identify.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/ui/HostControls.h"
#include "output/gui/DlgExportDCF.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/FfDCFExporterWithResize.h"
#include "output/gui/tests/FfDCFExporterTestSupport.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using dcftest::Content;
using dcftest::MakeJpeg;
using dcftest::Names;
using dcftest::Q;

// The errors and informations the command posts, in order, with their check flags.
class Told final : public XfView {
  public:
    Told() : XfView(Registration::kByMaker) {}
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get());
        if (prompt != nullptr && (notification->GetKind() == kXfKindError ||
                                  notification->GetKind() == kXfKindInformation)) {
            std::lock_guard<std::mutex> lock(mutex_);
            told_.push_back((notification->GetKind() == kXfKindError ? "error: " : "info: ") +
                            XpToUtf8(prompt->GetMessage()));
        }
        return 0;
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> told_;
};

// Posts the prompt and waits for its answer, as the command does.
void PostAndWait(XpSharedPtr<XfNotificationWithPrompt> prompt) {
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
}

XpSharedPtr<XfNotificationWithPrompt> Message(int32_t kind, const char16_t* key) {
    XpSharedPtr<XfNotificationWithPrompt> prompt;
    if (kind == kXfKindError) {
        prompt = XpSharedPtr<XfNotificationWithPrompt>(XpMakeShared<XfNotificationError>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>()));
    } else {
        prompt = XpSharedPtr<XfNotificationWithPrompt>(XpMakeShared<XfNotificationInformation>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>()));
    }
    prompt->SetMessage(XfGetString(key));
    return prompt;
}

// The export command for a selection, in its calling order: the exporter takes the contents;
// only pictures it cannot export end the command with an error; the dialog is made, told that
// some are left out and that the card's numbering goes on; on OK the resizing export runs on its
// job thread under a progress dialog, or the plain export at once.
void ExportToCard(const std::vector<XpSharedPtr<BbContents>>& list) {
    if (list.empty()) {
        return;
    }
    FfDCFExporter exporter;
    exporter.SetContents(list);
    if (exporter.HasNoExifContents()) {
        PostAndWait(Message(kXfKindError, u"Messages/ExportDCF/OnlyNonExif"));
        return;
    }
    DlgExportDCF dialog(&exporter);
    if (exporter.HasNonExifContents()) {
        PostAndWait(Message(kXfKindInformation, u"Messages/ExportDCF/IncludingNonExif"));
    }
    XpSharedPtr<XfNotificationWithPrompt> renumbering =
        Message(kXfKindInformation, u"Messages/ExportDCF/DCFRenumbering");
    renumbering->SetButtons(kXfButtonOk);
    renumbering->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    renumbering->SetCheckFlagName(u"ExportDCF_Info_DCFRenumbering");
    PostAndWait(renumbering);
    if (dialog.DoModal() != static_cast<int32_t>(HostDialogId::kOk)) {
        return;
    }
    if (dialog.IsResizeChecked()) {
        static constexpr XfProgressStep kStep{FfDCFExporter::kIdProgress, FfDCFExporter::kIdEnd,
                                              1.0};
        DlgProgress progress(nullptr);
        progress.SetTitleKey(FfDCFExporterWithResize::kResizeProgressTitleKey);
        progress.SetSteps(&kStep, 1);
        progress.SetCycleCount(1);
        progress.SetWaitForCloseAtEnd(false);
        progress.SetShowDetails(false);
        XpSharedPtr<FfDCFExporterWithResize> resizing = XfMakeSharedView<FfDCFExporterWithResize>();
        (void)resizing->SetResizeConfig(dialog.CreateResizeConfig());
        resizing->SetContents(list);
        resizing->SetDestination(dialog.GetSelectedVolumePath());
        if (resizing->Export() == kXpOk) {
            (void)progress.DoModal();
        }
        return;
    }
    exporter.SetDestination(dialog.GetSelectedVolumePath());
    (void)exporter.Export();
}

class DcfExportCommandTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        card_ = std::make_unique<dcftest::Card>(machine_);
        MakeJpeg(card_->Path("DCIM/101MVDCF/MVDC0123.JPG"), 32, 24, true);
        MakeJpeg(folder_.Path("IMG_0001.JPG"), 1600, 1200, true, "red");
        MakeJpeg(folder_.Path("IMG_0002.JPG"), 1200, 1600, true, "green");
        MakeJpeg(folder_.Path("scan.jpg"), 64, 48, false);
    }
    std::vector<XpSharedPtr<BbContents>> Selection(std::initializer_list<const char*> names) {
        std::vector<XpSharedPtr<BbContents>> list;
        for (const char* name : names) {
            list.push_back(Content(folder_.Path(name), false));
        }
        return list;
    }
    // The dialog as the user answers it: `choose` sets its options, then OK or Cancel.
    void AnswerDialog(const std::function<void(HostDialog&)>& choose, uint32_t button) {
        driver_.WhenModal(DlgExportDCF::kTemplateId, [=](HostDialog& d) {
            choose(d);
            // OK as the user presses it: the dialog checks the medium and keeps the options.
            dynamic_cast<HostButton*>(d.GetDlgItem(button))->Click();
        });
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
    }
    std::string Dcf() const { return card_->Path("DCIM/101MVDCF"); }
    XpFakeMachine machine_;
    std::unique_ptr<dcftest::Card> card_;
    OrvTempFolder folder_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST_F(DcfExportCommandTest, APlainExportSaysWhatIsLeftOutAndCopiesTheRestAfterTheCardsNumbers) {
    auto told = XfMakeSharedView<Told>();
    AnswerDialog([](HostDialog&) {}, HostDialogId::kOk);
    ExportToCard(Selection({"IMG_0001.JPG", "scan.jpg", "IMG_0002.JPG"}));
    EXPECT_EQ(Joined(told->Get()),
              "info: " + XpToUtf8(XfGetString(u"Messages/ExportDCF/IncludingNonExif")) +
                  "\ninfo: " + XpToUtf8(XfGetString(u"Messages/ExportDCF/DCFRenumbering")) + "\n");
    EXPECT_EQ(Names(Dcf()),
              (std::vector<std::string>{"IMG_0124.JPG", "IMG_0125.JPG", "MVDC0123.JPG"}));
    EXPECT_EQ(dcftest::Sha256(Dcf() + "/IMG_0124.JPG"),
              dcftest::Sha256(folder_.Path("IMG_0001.JPG")));
    EXPECT_EQ(dcftest::Sha256(Dcf() + "/IMG_0125.JPG"),
              dcftest::Sha256(folder_.Path("IMG_0002.JPG")));
    (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
}

TEST_F(DcfExportCommandTest, AResizingExportRunsUnderItsProgressAndWritesTheChosenSize) {
    AnswerDialog(
        [](HostDialog& d) {
            dynamic_cast<HostButton*>(d.GetDlgItem(DlgExportDCF::kIdResize))->Click();
            dynamic_cast<HostComboBox*>(d.GetDlgItem(DlgExportDCF::kIdSizeList))->SetCurSel(0);
        },
        HostDialogId::kOk);
    ExportToCard(Selection({"IMG_0001.JPG", "IMG_0002.JPG"}));
    EXPECT_EQ(Names(Dcf()),
              (std::vector<std::string>{"IMG_0124.JPG", "IMG_0125.JPG", "MVDC0123.JPG"}));
    EXPECT_EQ(OrvRunTool("identify -format '%w %h' " + Q(Dcf() + "/IMG_0124.JPG")), "640 480");
    EXPECT_EQ(OrvRunTool("identify -format '%w %h' " + Q(Dcf() + "/IMG_0125.JPG")), "360 480");
    (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
}

TEST_F(DcfExportCommandTest, OnlyPicturesItCannotExportOrACancelWriteNothing) {
    {
        auto told = XfMakeSharedView<Told>();
        // No dialog is answered: it must not open.
        ExportToCard(Selection({"scan.jpg"}));
        EXPECT_EQ(Joined(told->Get()),
                  "error: " + XpToUtf8(XfGetString(u"Messages/ExportDCF/OnlyNonExif")) + "\n");
    }
    AnswerDialog([](HostDialog&) {}, HostDialogId::kCancel);
    ExportToCard(Selection({"IMG_0001.JPG"}));
    EXPECT_EQ(driver_.DropModalAnswers(DlgProgress::kTemplateId), 1u);
    EXPECT_EQ(Names(Dcf()), std::vector<std::string>{"MVDC0123.JPG"});
}

}  // namespace
