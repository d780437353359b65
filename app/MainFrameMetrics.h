// The main frame's measures that size the panes' back buffers: the largest monitor of the
// frame's monitor list and the frame's minimum tracking size. A pane shown while the
// application's main window is not the main frame (a window of its own) measures the display's
// monitors itself.
//
// Threads: UI thread only.
#pragma once

#include "host/uicore/HostGeometry.h"

class MainFrame;

struct MainFrameMetrics {
    // The application's main window when it is the main frame; null otherwise.
    static MainFrame* Frame();
    // Width and height of the largest monitor; 0 x 0 when there is none.
    static HostSize LargestMonitor();
    static HostSize MinTrackSize();
};
