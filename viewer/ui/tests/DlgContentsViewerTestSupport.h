// What the viewer dialog's tests share: a modal run of the viewer over a list from an entry,
// whose callback sees the viewer once its picture is shown and which then closes it as Esc
// does; and, for the editing tests, the program's application over a content database whose
// pictures are real files, with a main window that shows the bus's questions in message boxes.
// The edit tools' tests also get a stand-in "TONE" plug-in beside the program, which records the
// texts it worked out. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/FfApplication.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpStringT.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/tests/UiPromptWindow.h"
#include "viewer/ui/DlgContentsViewer.h"
#include "viewer/ui/DlgSaveImage.h"

namespace viewertest {

inline std::string Text(const std::u16string& text) {
    return XpToUtf8(XpStringT(text));
}

// The entry's still picture is on screen (edited or not), the title names it and nothing is
// waited for.
inline bool IsShown(DlgContentsViewer& viewer, const std::string& titleStart) {
    const int32_t state = viewer.GetController()->GetState();
    return (state == (kFfStateStillPart | kFfStateShowing) ||
            state == (kFfStateStillPart | kFfStateEditing)) &&
           Text(viewer.GetText()).rfind(titleStart, 0) == 0 && !viewer.IsBusy();
}

// Runs the viewer over the list from the index, owned by `owner`; `look` sees it once an entry
// whose title starts with `titleStart` is shown, then it is closed as Esc closes it (a save
// question then is answered Do not save).
inline void RunViewer(HostTestDriver& driver, HostWindow& owner, const BbContentsVector& list,
                      int start, const std::string& titleStart,
                      const std::function<void(DlgContentsViewer&)>& look) {
    DlgContentsViewer dialog(&list, start, 0.0, false, &owner);
    bool looked = false;
    driver.WhenModal(DlgContentsViewer::kTemplateId, [&](HostDialog& d) {
        auto& viewer = static_cast<DlgContentsViewer&>(d);
        const bool shown = driver.PumpUntil([&] { return IsShown(viewer, titleStart); });
        EXPECT_TRUE(shown) << Text(viewer.GetText()) << " state " << std::hex
                           << viewer.GetController()->GetState() << " busy " << viewer.IsBusy();
        if (shown) {
            look(viewer);
            looked = true;
        }
        if ((viewer.GetController()->GetState() & kFfStateEditing) != 0) {
            driver.WhenModal(DlgSaveImage::kTemplateId, [&](HostDialog& question) {
                driver.Click(*question.GetDlgItem(DlgSaveImage::kIdDoNotSave));
            });
        }
        driver.Key(viewer, HostKey::Escape);
        driver.Pump();
        if (viewer.IsModal()) {
            viewer.EndDialog(HostDialogId::kCancel);
        }
    });
    (void)dialog.DoModal();
    EXPECT_TRUE(looked);
}

// The application over a content database of pictures in a registered folder "Pictures",
// with a main window that shows the bus's questions (DlgMessage) and owns the viewer.
class ViewerDbTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        // The strings and the automatic correction's plug-in beside the program.
        for (const char* file : {"Strings.xml", "FxAutoCorrect.so"}) {
            ASSERT_TRUE(db_.App().CopyProgramFile(file)) << file;
        }
        ASSERT_TRUE(db_.Create());
        folder_ = db_.App().Root() + "/Pictures";
        ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(folder_) + " && echo ok"), "ok\n");
        (void)db_.Shell(
            "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (5, 'Pictures');"
            "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
            folder_ + "', 5);");
        ASSERT_TRUE(owner_.CreateTop({0, 0, 1600, 1000}, u"Library"));
        FfGetApplication()->SetCallbacks(&uitest::PromptWindow::Notify, nullptr, &owner_);
        driver_.Show(owner_);
    }
    void TearDown() override {
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
        owner_.Destroy();
        db_.App().Destroy();
        HostUiTest::TearDown();
    }
    // The file the command writes to %P (a path in the folder) becomes Content row `id` of the
    // type, `width` x `height` pixels.
    void AddPicture(int32_t id, const std::string& name, const std::string& command,
                    XpFileType type, int width, int height) {
        const std::string path = folder_ + "/" + name;
        std::string line = command + " && echo ok";
        for (size_t at = line.find("%P"); at != std::string::npos; at = line.find("%P")) {
            line.replace(at, 2, OrvShellQuote(path));
        }
        ASSERT_EQ(OrvRunForOutput(line), "ok\n") << line;
        db_.InsertPictures({OrvContentDbFixture::PictureRow(id, path, width, height)});
        (void)db_.Shell(
            "UPDATE Content SET ContentType = " + std::to_string(static_cast<int32_t>(type)) +
            " WHERE ContentID = " + std::to_string(id) + ";");
    }
    // Every content of the database, in its order.
    BbContentsVector Contents(size_t count) {
        XpSharedPtr<BbContentsVector> all;
        EXPECT_TRUE(db_.OpenAllContents(count, &all));
        return all ? *all : BbContentsVector();
    }
    void Run(const BbContentsVector& list, int start, const std::string& titleStart,
             const std::function<void(DlgContentsViewer&)>& look) {
        RunViewer(driver_, owner_, list, start, titleStart, look);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    OrvContentDbFixture db_;
    HostTestDriver driver_;
    uitest::PromptWindow owner_;
    std::string folder_;
};

#ifdef ORV_VIEWER_STUB_DIR
// ViewerDbTest with the stand-in "TONE" plug-in of the viewer's tests beside the program (as
// "FxToneRecorder.so"), whose texts, one a line, Applied reads back. Only the test programs
// that are told the stand-in's folder have it.
class ToneRecorderViewerTest : public ViewerDbTest {
  protected:
    void SetUp() override {
        setenv("ORV_STUB_MARKERS", markers_.Path().c_str(), 1);
        const std::filesystem::path program = db_.App().ProgramFolder();
        std::filesystem::create_directories(program);
        std::filesystem::copy_file(std::string(ORV_VIEWER_STUB_DIR) + "/FxStubTone.so",
                                   program / "FxToneRecorder.so",
                                   std::filesystem::copy_options::overwrite_existing);
        ViewerDbTest::SetUp();
    }
    void TearDown() override {
        ViewerDbTest::TearDown();
        unsetenv("ORV_STUB_MARKERS");
    }
    std::string Applied() const {
        std::ifstream in(markers_.Path("FxStubTone.applied"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Until the viewer's command thread has worked out what was queued and the viewer waits for
    // nothing.
    bool WaitIdle(DlgContentsViewer& viewer) {
        return driver_.PumpUntil([&] {
            viewer.GetController()->GetThreadForTesting().WaitIdle();
            return !viewer.IsBusy();
        });
    }

    OrvTempFolder markers_{"markers"};
};
#endif

}  // namespace viewertest
