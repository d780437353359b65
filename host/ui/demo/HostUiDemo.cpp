// The window layer's demo program: the scrolling demo window with its tick thread, as the main
// window of a real application on the desktop (xcb). Closing it ends the program.
//
//   host_ui_demo [--double-click-ms=<ms>]   (the double-click time, for checks on busy machines)
#include <QGuiApplication>
#include <QStyleHints>

#include <cstdlib>
#include <cstring>

#include "host/ui/HostApplication.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/demo/HostDemoWindow.h"

int main(int argc, char** argv) {
    HostApplication app(argc, argv);
    constexpr const char kDoubleClick[] = "--double-click-ms=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kDoubleClick, sizeof kDoubleClick - 1) == 0) {
            const int ms = std::atoi(argv[i] + sizeof kDoubleClick - 1);
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
            HostMetrics::Refresh();
        }
    }
    HostDemoWindow window;
    if (!window.CreateTopLevel({120, 120, 120 + 900, 120 + 640})) {
        return 1;
    }
    app.SetMainWindow(&window);
    window.Show(HostShow::Normal);
    return app.Run();
}
