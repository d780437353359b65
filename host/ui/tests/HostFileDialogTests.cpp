// The open-file dialog offscreen: shown modal to its owner (held disabled, enabled again after),
// answering the file chosen in it, refusing a file without an executable bit when only
// executables are wanted, cancelled; and scripted answers for the tests of its callers.
#include "host/ui/HostFileDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/OrvTempFolder.h"

namespace {

using uitest::RecordingWindow;

class HostFileDialogTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(owner.CreateTop({0, 0, 400, 300}));
        driver.Show(owner);
    }
    void TearDown() override {
        // Scripted answers are held outside the fixture. One left unused would otherwise answer
        // the next test's dialog.
        HostFileDialog::ClearScriptsForTesting();
        owner.Destroy();
        HostUiTest::TearDown();
    }

    // Inside the dialog's loop: `act` gets the shown dialog.
    void WhenShown(std::function<void(QFileDialog&)> act) {
        // Must be called before the dialog is opened: opening blocks in its own loop, and that
        // loop runs the posted call. `act` is copied because the call outlives this function.
        HostMessageQueue::Instance().PostCall(owner.Handle(), [this, act] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                    // The owner's state and the title are read before `act`, which closes the
                    // dialog.
                    ownerEnabledInside = owner.IsEnabled();
                    title = d->windowTitle().toStdString();
                    act(*d);
                    return;
                }
            }
        });
    }

    HostTestDriver driver;
    RecordingWindow owner;
    // Starts as true, so the first case can pass only if a dialog was really seen with its owner
    // disabled.
    bool ownerEnabledInside = true;
    std::string title;
};

TEST_F(HostFileDialogTest, TheChosenFileIsAnsweredWhileTheOwnerWaitsDisabled) {
    const struct {
        const char* what;
        const char* file;  // empty: cancelled
        bool executablesOnly;
        bool answered;
    } cases[] = {
        {"an executable", "/usr/bin/env", true, true},
        {"a file without the executable bit", "/etc/passwd", true, false},
        {"any file", "/etc/passwd", false, true},
        {"cancelled", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round expects exactly one disabling and one enabling, so earlier entries must go,
        // including those from showing the window.
        owner.enables.clear();
        HostOpenFileOptions options;
        options.title = u"Choose the program";
        options.folder = u"/usr/bin";
        options.filters = {{u"Programs", {}}, {u"Scripts", {u"*.sh"}}};
        options.executablesOnly = c.executablesOnly;
        const std::string file = c.file;
        WhenShown([file](QFileDialog& d) {
            if (file.empty()) {
                d.reject();
            } else {
                d.selectFile(QString::fromStdString(file));
                // QFileDialog makes accept() protected while QDialog has it public, hence the
                // cast. The call is virtual, so the file dialog's own version still runs, with its
                // checks on the chosen file.
                static_cast<QDialog&>(d).accept();  // as its Open button does
            }
        });
        XpStringT path;
        EXPECT_EQ(HostFileDialog::GetOpenFileName(&owner, options, &path), c.answered);
        EXPECT_EQ(title, "Choose the program");
        EXPECT_FALSE(ownerEnabledInside);
        // Holds for the refused and the cancelled case too: however the dialog ends, the owner is
        // enabled again.
        EXPECT_EQ(owner.enables, (std::vector<bool>{false, true}));
        if (c.answered) {
            EXPECT_EQ(XpToUtf8(path), file);
        }
    }
}

TEST_F(HostFileDialogTest, ScriptedAnswersShowNothing) {
    HostFileDialog::ScriptForTesting(u"/usr/bin/env");
    // An empty answer stands for a cancelled dialog. Answers are used up in the order they were
    // scripted, one for each call.
    HostFileDialog::ScriptForTesting(u"");
    XpStringT path;
    EXPECT_TRUE(HostFileDialog::GetOpenFileName(&owner, {}, &path));
    EXPECT_EQ(XpToUtf8(path), "/usr/bin/env");
    EXPECT_FALSE(HostFileDialog::GetOpenFileName(&owner, {}, &path));
    // With no dialog shown, the owner is never disabled, so nothing was recorded.
    EXPECT_TRUE(owner.enables.empty());
}

}  // namespace
