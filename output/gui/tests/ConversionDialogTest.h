// What the conversion and mail dialog tests share: a content database whose rows the sqlite3
// shell writes for pictures made by ImageMagick, in a home whose user-dirs.dirs names its own
// pictures folder; the dialogs' and the controller's messages recorded and answered from a
// script; a dialog run with a look at it while it is open.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "output/FfViewFileConversion.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "ui/DlgProgress.h"

// The dialog's and the controller's messages; questions are answered from a script (OK when it
// runs out), plain messages with OK.
class ConversionPrompts : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        if (n->GetId() == kFfNotifyConversionFinished) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++finished_;
        }
        if (n->GetId() != kFfNotifyConversionMessage) {
            return 0;
        }
        auto prompt = XpSharedPtr<XfNotificationWithPrompt>(n);
        std::lock_guard<std::mutex> lock(mutex_);
        told_.push_back(prompt->GetMessage());
        int32_t answer = kXfButtonOk;
        if ((prompt->GetStyle() & kXfButtonMask) != kXfButtonOk && !answers_.empty()) {
            answer = answers_.front();
            answers_.erase(answers_.begin());
        }
        (void)n->SetAnswer(answer);
        return n->SetHandled(true);
    }
    void Answer(std::vector<int32_t> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_ = std::move(answers);
    }
    // Jobs (estimates too) that ended normally.
    int Finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return finished_;
    }
    std::vector<XpStringT> Told() {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }

  private:
    std::mutex mutex_;
    std::vector<int32_t> answers_;
    std::vector<XpStringT> told_;
    int finished_ = 0;
};

class ConversionDialogTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        pictures_ = db_.App().HomeFolder() + "/Bilder";
        std::filesystem::create_directories(pictures_);
        std::filesystem::create_directories(db_.App().ConfigFolder());
        std::ofstream(db_.App().ConfigFolder() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_.Create());
        XfGetNotificationManager()->AddObserver(&prompts_);
    }
    void TearDown() override {
        XfGetNotificationManager()->RemoveObserver(&prompts_);
        db_.App().Destroy();
        HostUiTest::TearDown();
    }

    // Pictures of the sizes ("WxH"; empty: random bytes no decoder reads) at the paths under the
    // sources folder, as contents of the database in the order given.
    std::vector<XpSharedPtr<BbContents>> Pictures(
        const std::vector<std::pair<std::string, std::string>>& pictures) {
        std::vector<std::string> rows;
        for (const auto& [name, size] : pictures) {
            const std::string path = Source(name);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            const std::string make =
                size.empty()
                    ? "head -c 4000 /dev/urandom > " + OrvShellQuote(path)
                    : "convert -size " + size + " gradient:red-blue " + OrvShellQuote(path);
            EXPECT_EQ(OrvRunTool(make + " && echo ok"), "ok");
            const auto x = size.find('x');
            rows.push_back(OrvContentDbFixture::PictureRow(
                nextId_++, path, size.empty() ? 100 : std::stoi(size.substr(0, x)),
                size.empty() ? 100 : std::stoi(size.substr(x + 1))));
        }
        db_.InsertPictures(rows);
        XpSharedPtr<BbContentsVector> all;
        EXPECT_TRUE(db_.OpenAllContents(static_cast<size_t>(nextId_ - 1), &all));
        std::vector<XpSharedPtr<BbContents>> ordered;
        for (const auto& picture : pictures) {
            for (const XpSharedPtr<BbContents>& c : *all) {
                if (XpToUtf8(c->GetFilePath()) == Source(picture.first)) {
                    ordered.push_back(c);
                }
            }
        }
        EXPECT_EQ(ordered.size(), pictures.size());
        return ordered;
    }
    std::string Source(const std::string& name) { return db_.App().Root() + "/sources/" + name; }

    template <class T>
    static T* Item(HostDialog& d, uint32_t id) {
        return dynamic_cast<T*>(d.GetDlgItem(id));
    }
    // Clicks the button that starts a job, the progress dialog allowed (it shows only while the
    // job still runs).
    void ClickAndWait(HostDialog& d, uint32_t id) {
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        Item<HostButton>(d, id)->Click();
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
    }
    // Runs the dialog; `look` sees it open, then it is cancelled unless `look` ends it.
    template <class Dialog>
    int32_t Run(Dialog& dialog, const std::function<void(HostDialog&)>& look, bool cancel = true) {
        driver_.WhenModal(Dialog::kTemplateId, [&, cancel](HostDialog& d) {
            look(d);
            if (cancel) {
                d.EndDialog(HostDialogId::kCancel);
            }
        });
        return dialog.DoModal();
    }
    static std::string Identify(const std::string& path) {
        return OrvRunTool("identify -format '%w %h' " + OrvShellQuote(path));
    }

    OrvContentDbFixture db_;
    HostTestDriver driver_;
    ConversionPrompts prompts_;
    std::string pictures_;
    int32_t nextId_ = 1;
};
