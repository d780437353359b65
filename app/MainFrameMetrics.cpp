/*
 * Measures for the panes, taken from the main frame when the application singleton leads to one,
 * with a fallback when it does not.
 */
#include "app/MainFrameMetrics.h"

#include "app/MainFrame.h"
#include "framework/SfMonitorManager.h"
#include "host/ui/HostApplication.h"

MainFrame* MainFrameMetrics::Frame() {
    HostApplication* app = HostApplication::Instance();
    return app != nullptr ? dynamic_cast<MainFrame*>(app->MainWindow()) : nullptr;
}

HostSize MainFrameMetrics::LargestMonitor() {
    XpRect largest;
    if (MainFrame* frame = Frame()) {
        largest = frame->GetMonitorManager().GetLargestMonitorRect();
    } else {
        SfMonitorManager monitors;
        // A fresh manager is refreshed first, as no frame has done so for it here.
        monitors.Refresh();
        largest = monitors.GetLargestMonitorRect();
    }
    return {largest.GetWidth(), largest.GetHeight()};
}

HostSize MainFrameMetrics::MinTrackSize() {
    return {MainFrame::kMinTrackWidth, MainFrame::kMinTrackHeight};
}
