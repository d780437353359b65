// The send-by-mail dialog offscreen: the preset and details with an empty registry, the details
// growing and shrinking the dialog by their area, settings that match a fixed preset selecting
// it again, the Original preset disabling size and quality; sending with a stub xdg-email first
// on PATH that records its arguments and whether each attached file exists: the sources go
// themselves with Original and stay after the dialog has closed, a failing stub or no tool at all
// shows the message and keeps the dialog; Enter neither sends nor closes. Converted copies of
// pictures from the content database: two of one name from two folders arrive as NAME.jpg and
// NAME (1).jpg and outlive the dialog, an unreadable picture is named and the rest goes, a failed
// write shows its target, a tool that runs on past the limit lets the dialog close and is reaped,
// and the real xdg-email hands both copies to $BROWSER without a desktop.
#include "output/gui/DlgSendMail.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostShell.h"
#include "output/gui/SfMapiSendMail.h"
#include "output/gui/tests/ConversionDialogTest.h"
#include "output/gui/tests/FfDCFExporterTestSupport.h"
#include "output/gui/tests/XdgEmailStub.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The messages the dialog posts, with their kinds.
class MailPrompts final : public XfView {
  public:
    MailPrompts() : XfView(Registration::kByMaker) {}
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get());
        if (prompt != nullptr && notification->GetId() == kFfNotifyConversionMessage) {
            std::lock_guard<std::mutex> lock(mutex_);
            told_.push_back(prompt->GetMessage());
        }
        return 0;
    }
    std::vector<XpStringT> Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }

  private:
    std::mutex mutex_;
    std::vector<XpStringT> told_;
};

class DlgSendMailTest : public uitest::DialogTest {
  protected:
    // Send, the progress dialog allowed (it shows only while the job still runs).
    void SendAndWait(HostDialog& d) {
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        Item<HostButton>(d, DlgSendMail::kIdSend)->Click();
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
    }
    template <class T>
    static T* Item(HostDialog& d, uint32_t id) {
        return dynamic_cast<T*>(d.GetDlgItem(id));
    }
    // Runs the dialog; `look` sees it open, then it is cancelled unless `look` ends it.
    int32_t Run(DlgSendMail& dialog, const std::function<void(HostDialog&)>& look,
                bool cancel = true) {
        driver_.WhenModal(DlgSendMail::kTemplateId, [&, cancel](HostDialog& d) {
            look(d);
            if (cancel) {
                d.EndDialog(HostDialogId::kCancel);
            }
        });
        return dialog.DoModal();
    }

    XdgEmailStub stub_;
    OrvTempFolder pictures_;
};

TEST_F(DlgSendMailTest, AnEmptyRegistryChoosesTheMediumPresetWithTheDetailsHidden) {
    DlgSendMail dialog;
    Run(dialog, [&](HostDialog& d) {
        EXPECT_FALSE(dialog.IsExpanded());
        auto* presets = Item<HostComboBox>(d, DlgSendMail::kIdPreset);
        ASSERT_NE(presets, nullptr);
        EXPECT_EQ(presets->GetCount(), kConvertPresetCount);
        EXPECT_EQ(presets->GetCurSel(), kConvertPresetJpeg2);
        EXPECT_EQ(d.GetItemText(DlgSendMail::kIdWidth), u"640");
        EXPECT_EQ(d.GetItemText(DlgSendMail::kIdHeight), u"640");
        auto* qualities = Item<HostComboBox>(d, DlgSendMail::kIdQuality);
        EXPECT_EQ(qualities->GetItemData(qualities->GetCurSel()), 70);
        EXPECT_EQ(qualities->GetItemText(qualities->GetCurSel()),
                  XfGetString(u"Strings/FileConversion/Quality/3").GetView());
        EXPECT_FALSE(d.GetDlgItem(DlgSendMail::kIdWidth)->IsVisible());
    });
}

TEST_F(DlgSendMailTest, TheDetailsGrowTheDialogByTheirAreaAndTogglingTwiceRestoresIt) {
    DlgSendMail dialog;
    Run(dialog, [&](HostDialog& d) {
        const HostRect collapsed = d.GetWindowRect();
        const int32_t area = d.GetDlgItem(DlgSendMail::kIdDetailArea)->GetWindowRect().Height();
        const HostRect send = d.GetDlgItem(DlgSendMail::kIdSend)->GetWindowRect();
        auto* details = Item<HostButton>(d, DlgSendMail::kIdDetails);
        details->Click();
        driver_.Pump();
        EXPECT_TRUE(dialog.IsExpanded());
        EXPECT_EQ(d.GetWindowRect().Height(), collapsed.Height() + area);
        EXPECT_EQ(d.GetDlgItem(DlgSendMail::kIdSend)->GetWindowRect().top - send.top, area);
        EXPECT_TRUE(d.GetDlgItem(DlgSendMail::kIdWidth)->IsVisible());
        details->Click();
        driver_.Pump();
        EXPECT_FALSE(dialog.IsExpanded());
        EXPECT_EQ(d.GetWindowRect(), collapsed);
        EXPECT_EQ(d.GetDlgItem(DlgSendMail::kIdSend)->GetWindowRect(), send);
        details->Click();
        driver_.Pump();
    });
    // The expanded state is remembered for the next dialog.
    DlgSendMail again;
    Run(again, [&](HostDialog&) { EXPECT_TRUE(again.IsExpanded()); });
}

TEST_F(DlgSendMailTest, ChangedSettingsShowTheUserEntryUnlessAFixedPresetMatches) {
    DlgSendMail dialog;
    Run(dialog, [&](HostDialog& d) {
        auto* presets = Item<HostComboBox>(d, DlgSendMail::kIdPreset);
        auto* sizes = Item<HostComboBox>(d, DlgSendMail::kIdSizeList);
        auto* qualities = Item<HostComboBox>(d, DlgSendMail::kIdQuality);
        ASSERT_EQ(sizes->GetCount(), 11);
        EXPECT_EQ(sizes->GetItemData(0), 160 * 65536 + 160);
        EXPECT_EQ(sizes->GetItemData(9), 1600 * 65536 + 1600);
        sizes->SetCurSel(2);  // 480 x 480
        sizes->NotifyParent(HostNotify::kSelChange);
        EXPECT_EQ(presets->GetCurSel(), kConvertPresetUserDefined);
        EXPECT_EQ(d.GetItemText(DlgSendMail::kIdWidth), u"480");
        sizes->SetCurSel(3);  // 640 x 640
        sizes->NotifyParent(HostNotify::kSelChange);
        qualities->SetCurSel(0);  // 100
        qualities->NotifyParent(HostNotify::kSelChange);
        EXPECT_EQ(presets->GetCurSel(), kConvertPresetUserDefined);
        qualities->SetCurSel(3);  // 70
        qualities->NotifyParent(HostNotify::kSelChange);
        EXPECT_EQ(presets->GetCurSel(), kConvertPresetJpeg2);

        presets->SetCurSel(kConvertPresetOriginal);
        presets->NotifyParent(HostNotify::kSelChange);
        for (uint32_t id : {DlgSendMail::kIdSizeList, DlgSendMail::kIdWidth, DlgSendMail::kIdHeight,
                            DlgSendMail::kIdRatio, DlgSendMail::kIdQuality}) {
            EXPECT_FALSE(d.GetDlgItem(id)->IsEnabled()) << id;
        }
    });
}

TEST_F(DlgSendMailTest, OriginalSendsTheSourcesWhichStayAfterTheDialogHasClosed) {
    const std::string first = pictures_.Path() + "/a/NAME.jpg";
    const std::string second = pictures_.Path() + "/b/NAME.jpg";
    dcftest::MakeJpeg(first, 64, 48, true);
    dcftest::MakeJpeg(second, 48, 64, true);
    stub_.Install("exit 0");
    auto told = XfMakeSharedView<MailPrompts>();
    DlgSendMail dialog;
    dialog.SetContents({dcftest::Content(first, true), dcftest::Content(second, true)});
    const int32_t result = Run(
        dialog,
        [&](HostDialog& d) {
            auto* presets = Item<HostComboBox>(d, DlgSendMail::kIdPreset);
            presets->SetCurSel(kConvertPresetOriginal);
            presets->NotifyParent(HostNotify::kSelChange);
            SendAndWait(d);
        },
        false);
    EXPECT_EQ(result, static_cast<int32_t>(HostDialogId::kOk));
    EXPECT_EQ(told->Get(), std::vector<XpStringT>{});
    EXPECT_EQ(stub_.Attached(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(stub_.Exists(), "yes\nyes\n");
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
}

TEST_F(DlgSendMailTest, AFailedHandOverShowsTheMessageAndKeepsTheDialog) {
    const std::string source = pictures_.Path() + "/NAME.jpg";
    dcftest::MakeJpeg(source, 64, 48, true);
    for (const int code : {4, -1}) {  // -1: no xdg-email on PATH
        SCOPED_TRACE(code);
        stub_.Remove();
        std::unique_ptr<ScopedEnv> path;
        if (code >= 0) {
            stub_.Install("exit " + std::to_string(code));
        } else {
            path = std::make_unique<ScopedEnv>("PATH", stub_.Path().c_str());
        }
        auto told = XfMakeSharedView<MailPrompts>();
        DlgSendMail dialog;
        dialog.SetContents({dcftest::Content(source, true)});
        bool stayed = false;
        Run(dialog, [&](HostDialog& d) {
            auto* presets = Item<HostComboBox>(d, DlgSendMail::kIdPreset);
            presets->SetCurSel(kConvertPresetOriginal);
            presets->NotifyParent(HostNotify::kSelChange);
            SendAndWait(d);
            stayed = d.IsModal() && d.GetDlgItem(DlgSendMail::kIdSend)->IsEnabled();
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(told->Get(),
                  std::vector<XpStringT>{XfGetString(u"Errors/SendMail/NoMailProgram")});
        EXPECT_TRUE(std::filesystem::exists(source));
    }
}

TEST_F(DlgSendMailTest, EnterNeitherSendsNorCloses) {
    const std::string source = pictures_.Path() + "/NAME.jpg";
    dcftest::MakeJpeg(source, 64, 48, true);
    stub_.Install("exit 0");
    DlgSendMail dialog;
    dialog.SetContents({dcftest::Content(source, true)});
    bool stayed = false;
    Run(dialog, [&](HostDialog& d) {
        // Original sends at once: a progress dialog would only show if Enter sent.
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        auto* presets = Item<HostComboBox>(d, DlgSendMail::kIdPreset);
        presets->SetCurSel(kConvertPresetOriginal);
        presets->NotifyParent(HostNotify::kSelChange);
        for (uint32_t id : {DlgSendMail::kIdCount, DlgSendMail::kIdPreset}) {
            d.GetDlgItem(id)->SetFocus();
            driver_.Pump();
            driver_.Key(d, HostKey::Return);
            driver_.Pump();
        }
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
        stayed = d.IsModal() && d.GetDlgItem(DlgSendMail::kIdSend)->IsEnabled();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(stub_.Arguments(), std::vector<std::string>{});
}

// Sending converted copies of pictures the content database lists: the copies go into a private
// folder under the user's cache and stay there after the dialog has closed.
class DlgSendMailCopiesTest : public ConversionDialogTest {
  protected:
    // The private folder of the open dialog's copies.
    std::string CopiesFolder() {
        const std::string mail = db_.App().CacheFolder() + "/Kivo Corporation/SendMail";
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(mail)) {
            found.push_back(entry.path().string());
        }
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::string() : found.front();
    }
    // Sends with the medium preset (640 x 640, quality 70) the dialog starts with.
    int32_t Send(const std::vector<XpSharedPtr<BbContents>>& contents,
                 const std::function<void(HostDialog&)>& before = {}) {
        DlgSendMail dialog;
        dialog.SetContents(contents);
        return Run(
            dialog,
            [&](HostDialog& d) {
                if (before) {
                    before(d);
                }
                ClickAndWait(d, DlgSendMail::kIdSend);
                stayed_ = d.IsModal() && d.GetDlgItem(DlgSendMail::kIdSend)->IsEnabled();
                if (stayed_) {
                    d.EndDialog(HostDialogId::kCancel);
                }
            },
            false);
    }

    XdgEmailStub stub_;
    bool stayed_ = false;
};

TEST_F(DlgSendMailCopiesTest, TwoPicturesOfOneNameArriveAsCopiesThatOutliveTheDialog) {
    stub_.Install("exit 0");
    std::string folder;
    EXPECT_EQ(Send(Pictures({{"a/NAME.jpg", "1280x960"}, {"b/NAME.jpg", "960x1280"}}),
                   [&](HostDialog&) { folder = CopiesFolder(); }),
              static_cast<int32_t>(HostDialogId::kOk));
    EXPECT_EQ(prompts_.Told(), std::vector<XpStringT>{});
    const std::vector<std::string> copies{folder + "/NAME.jpg", folder + "/NAME (1).jpg"};
    EXPECT_EQ(stub_.Attached(), copies);
    EXPECT_EQ(stub_.Exists(), "yes\nyes\n");
    EXPECT_EQ(Identify(copies[0]), "640 480");
    EXPECT_EQ(Identify(copies[1]), "480 640");
}

TEST_F(DlgSendMailCopiesTest, AnUnreadablePictureIsNamedAndTheRestIsSent) {
    stub_.Install("exit 0");
    std::string folder;
    EXPECT_EQ(Send(Pictures({{"good.jpg", "320x240"}, {"broken.jpg", ""}}),
                   [&](HostDialog&) { folder = CopiesFolder(); }),
              static_cast<int32_t>(HostDialogId::kOk));
    EXPECT_EQ(prompts_.Told(),
              std::vector<XpStringT>{XfFormatString(u"Warnings/FileConversion/Skipped",
                                                    XpFromUtf8("\n" + Source("broken.jpg")))});
    EXPECT_EQ(stub_.Attached(), std::vector<std::string>{folder + "/good.jpg"});
}

TEST_F(DlgSendMailCopiesTest, AFailedWriteShowsItsTargetAndReturnsToEditing) {
    stub_.Install("exit 0");
    std::string target;
    Send(Pictures({{"a.jpg", "64x48"}}), [&](HostDialog&) {
        // A folder stands where the copy should go.
        target = CopiesFolder() + "/a.jpg";
        std::filesystem::create_directories(target);
    });
    EXPECT_TRUE(stayed_);
    const std::vector<XpStringT> told = prompts_.Told();
    ASSERT_EQ(told.size(), 1u);
    // The error's text, then the target.
    EXPECT_EQ(XpToUtf8(told[0]).substr(XpToUtf8(told[0]).find('\n') + 1), target);
    EXPECT_EQ(stub_.Arguments(), std::vector<std::string>{});
}

// The limit is the real ten seconds: the tool outlives it, the dialog closes and the tool is
// reaped when it ends of itself.
TEST_F(DlgSendMailCopiesTest, AToolThatRunsOnPastTheLimitLetsTheDialogCloseAndIsReaped) {
    const std::string release = stub_.Path() + "/release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    stub_.Install("echo $$ > \"$d/pid\"; exec cat \"$d/release\" > /dev/null");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(Pictures({{"a.jpg", "64x48"}})), static_cast<int32_t>(HostDialogId::kOk));
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(SfMapiSendMail::kWaitMs));
    const std::string pid = OrvRunTool("cat " + OrvShellQuote(stub_.Path() + "/pid"));
    ASSERT_FALSE(pid.empty());
    const pid_t child = static_cast<pid_t>(std::stoi(pid));
    const auto exists = [child] {
        return std::filesystem::exists("/proc/" + std::to_string(child));
    };
    EXPECT_TRUE(exists());
    std::ofstream(release) << "done\n";
    EXPECT_TRUE(driver_.PumpUntil([&] { return !exists(); }, 5000));
}

// The real xdg-email without a desktop hands the mailto URI to $BROWSER: a recorder gets both
// copies; with a browser that does not exist the tool fails and the dialog stays.
TEST_F(DlgSendMailCopiesTest, TheRealToolHandsBothCopiesToTheBrowserOrFails) {
    XdgNoDesktop noDesktop(db_.App().Root());
    ASSERT_EQ(HostShell::FindOnPath("xdg-email"), "/usr/bin/xdg-email");
    const std::string recorder = InstallUriRecorder(stub_.Path());
    {
        ScopedEnv browser("BROWSER", recorder.c_str());
        std::string folder;
        EXPECT_EQ(Send(Pictures({{"a/NAME.jpg", "64x48"}, {"b/NAME.jpg", "48x64"}}),
                       [&](HostDialog&) { folder = CopiesFolder(); }),
                  static_cast<int32_t>(HostDialogId::kOk));
        EXPECT_EQ(RecordedMailto(stub_.Path()),
                  "mailto\n" + folder + "/NAME.jpg\n" + folder + "/NAME (1).jpg\n");
    }
    ScopedEnv browser("BROWSER", (stub_.Path() + "/no-such-browser").c_str());
    Send(Pictures({{"c.jpg", "64x48"}}));
    EXPECT_TRUE(stayed_);
    EXPECT_EQ(prompts_.Told(),
              std::vector<XpStringT>{XfGetString(u"Errors/SendMail/NoMailProgram")});
}

}  // namespace
