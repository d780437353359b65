// The mouse capture ends with what takes the pointer or the window away: the holder or its
// parent hides, is disabled (also by a modal wait on its top level), or its top level
// deactivates. Each ends it once, with OnCaptureLost; another window's changes leave it.
#include <gtest/gtest.h>

#include <functional>

#include "host/ui/HostModal.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

using uitest::RecordingWindow;

class HostWindowCaptureTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

struct Windows {
    RecordingWindow frame;
    RecordingWindow panel;   // a child of the frame
    RecordingWindow holder;  // a child of the panel, holding the capture
    RecordingWindow other;   // another top level
};

TEST_F(HostWindowCaptureTest, TheCaptureEndsWhenItsHolderHidesIsDisabledOrDeactivates) {
    const struct {
        const char* what;
        std::function<void(Windows&, HostTestDriver&)> act;
        bool ends;
    } cases[] = {
        {"the holder hides", [](Windows& w, HostTestDriver&) { w.holder.Show(HostShow::Hide); },
         true},
        {"its parent hides", [](Windows& w, HostTestDriver&) { w.panel.Show(HostShow::Hide); },
         true},
        {"the holder is disabled", [](Windows& w, HostTestDriver&) { w.holder.Enable(false); },
         true},
        {"its top level is disabled", [](Windows& w, HostTestDriver&) { w.frame.Enable(false); },
         true},
        {"a modal wait holds its top level",
         [](Windows& w, HostTestDriver&) {
             HostModalLoop loop;
             loop.Quit(0);
             HostRunModalLoop(loop, &w.frame);
         },
         true},
        {"its top level deactivates", [](Windows& w, HostTestDriver& d) { d.Activate(w.other); },
         true},
        {"another window hides", [](Windows& w, HostTestDriver&) { w.other.Show(HostShow::Hide); },
         false},
        {"another window is disabled", [](Windows& w, HostTestDriver&) { w.other.Enable(false); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        ASSERT_TRUE(w.frame.CreateTop({0, 0, 400, 300}));
        ASSERT_TRUE(w.other.CreateTop({450, 0, 650, 200}));
        ASSERT_TRUE(w.panel.CreateChild(w.frame, {0, 0, 300, 200}, 1));
        ASSERT_TRUE(w.holder.CreateChild(w.panel, {10, 10, 110, 110}, 2));
        driver.Show(w.other);
        driver.Show(w.frame);
        driver.Activate(w.frame);
        w.holder.SetCapture();
        ASSERT_TRUE(w.holder.HasCapture());
        c.act(w, driver);
        driver.Pump();
        EXPECT_EQ(w.holder.HasCapture(), !c.ends);
        EXPECT_EQ(w.holder.captureLosses, c.ends ? 1 : 0);
        HostWindow::ReleaseCapture();
    }
}

}  // namespace
