// The browser program: the window layer's application and the settings store first, then the
// viewer behind the main view and the application object's start-up; the main loop runs while a
// main window exists, and the application object's exit gives the exit code. Without any display
// the program says so and exits 2 before anything else, since the window layer could not start.
//
//   ORVBrowser [-i <file> | -w <file>] [-c] [-f | -b]   (switches also written with "/")
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainView.h"
#include "app/ThumbnailView.h"
#include "app/TrevaneWinApp.h"
#include "host/registry/HostRegistryXpStore.h"
#include "host/ui/HostApplication.h"
#include "output/gui/DlgPrintPreview.h"
#include "viewer/ui/DlgContentsViewer.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The print preview's page strip: the browser's thumbnail window over the dialog's view.
std::unique_ptr<HostWindow> MakePrintStrip(const XpSharedPtr<BbUIView>& view, HostWindow& parent,
                                           uint32_t id, const HostRect& rect) {
    auto strip = std::make_unique<ThumbnailView>(view);
    if (!strip->Create(rect, &parent, id)) {
        return nullptr;
    }
    return strip;
}

}  // namespace

int main(int argc, char** argv) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::fputs("ORVBrowser needs a display (set DISPLAY, or start it with make run)\n", stderr);
        return 2;
    }
    // The command line as given, before the window layer takes the options it knows.
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    HostApplication application(argc, argv);
    // The settings store before any step: the hand-over of a file writes the reset list.
    HostRegistryXpStore::Install();
    // Opening a content from the browser runs the viewer dialog.
    (void)MainViewSetOpenViewerFn(&ContentsViewerOpen);
    DlgPrintPreview::SetStripMaker(&MakePrintStrip);
    TrevaneWinApp app;
    if (app.InitInstance(arguments) && application.MainWindow() != nullptr) {
        (void)application.Run();
    }
    return app.ExitInstance();
}
