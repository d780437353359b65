// The controller of the viewer's tone-curve tool: the channel list (the combined RGB curve and
// the red, green and blue curves, each with its colour and histogram; the first entry is the
// channel being edited) and the canvas, a 24-bit picture of the histograms that the curve editor
// shows as its background. The list and the canvas are guarded by the controller's lock: every
// operation takes it, and a caller that keeps an entry or edits its curve over several calls
// holds it meanwhile (the tool's worker reads the curves for the preview). As a view of the bus it
// hears the viewer controller's picture updates on a dispatcher thread, recounts the histograms
// there and asks its window to redraw through its plug, whose callback may only invalidate.
// Safe from any thread.
#pragma once

#include <memory>
#include <vector>

#include "framework/XfView.h"
#include "imaging/XpColor.h"
#include "imaging/XpHistogram.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpToneCurve.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"

class FfContentsViewerController;

// One channel of the tool.
struct ToneCurveChannel {
    // The keys of the channels.
    static constexpr int kRed = 0;
    static constexpr int kGreen = 1;
    static constexpr int kBlue = 2;
    static constexpr int kRgb = 4;

    ToneCurveChannel(int key, const XpColor& color) : key(key), color(color) {}

    int key;
    XpColor color;  // the colour its curve and histogram are drawn in
    XpToneCurve curve;
    XpHistogram histogram;
};

class FfViewEditToneCurve : public XfView {
  public:
    // What DrawAllHistograms draws (drawFlags).
    static constexpr int kDrawOutlines = 1;
    static constexpr int kDrawFilled = 2;
    static constexpr int kDrawGrid = 4;
    // The alphas of the current channel's histogram and of the others.
    static constexpr int kCurrentAlpha = 64;
    static constexpr int kOtherAlpha = 32;

    // The channels RGB (black), red, green and blue, in that order, with identity curves; no
    // canvas; all three draw flags. The viewer's controller is not owned and may be null. It
    // joins the bus when its maker publishes it (XfMakeSharedView).
    explicit FfViewEditToneCurve(FfContentsViewerController* viewerController);
    ~FfViewEditToneCurve() override;
    FfViewEditToneCurve(const FfViewEditToneCurve&) = delete;
    FfViewEditToneCurve& operator=(const FfViewEditToneCurve&) = delete;

    // The lock of the list and the canvas (recursive), for callers that use an entry across
    // calls.
    XpCriticalSection& GetLock() { return lock_; }

    // Replaces the canvas by a new 24-bit picture of that size, white; the picture's create
    // result (the canvas is then empty on failure).
    [[nodiscard]] XpResult CreateCanvas(int width, int height);
    [[nodiscard]] XpResult CreateHistogramImage(int width, int height) {
        return CreateCanvas(width, height);
    }
    // The canvas, shared; empty before CreateCanvas.
    XpSharedPtr<XpPixmapBase> GetCanvas();
    XpSharedPtr<XpPixmapBase> GetHistogramImage() { return GetCanvas(); }

    int GetChannelCount();
    // The entry at a position of the list, counted from the first, or backwards from the last
    // for negative positions (-1 the last); null outside the list. The entry stays valid while
    // the list keeps it: callers hold the lock while they use it.
    ToneCurveChannel* GetChannelAt(int position);
    // The entry with the key; null when none.
    ToneCurveChannel* FindChannel(int key);
    // Copies the key's curve into `curve`; false (and `curve` unchanged) when no entry has it.
    bool GetChannelCurve(int key, XpToneCurve* curve);
    bool GetCurve(int key, XpToneCurve* curve) { return GetChannelCurve(key, curve); }
    // Resets the curve of every entry with the key to the identity; true when one was found.
    bool ResetChannel(int key);
    bool ResetCurve(int key) { return ResetChannel(key); }
    // The entry being edited: the first of the list; null when the list is empty.
    ToneCurveChannel* GetCurrentCurve();

    // Moves the key's entry to the front of the list: true when it was found and not already
    // the current one.
    bool SelectChannel(int key);

    // Recounts the four histograms over the viewer's displayed part of its picture (red, green
    // and blue levels, and (B + G + R) / 3 for the combined channel) and redraws the canvas. A
    // picture without pixels leaves the histograms empty: the canvas is white with its grid.
    void UpdateHistograms();
    // Clears the canvas and draws every channel's histogram, the current one last and
    // strongest; nothing without a canvas.
    void DrawAllHistograms();

    // Lines on a 24-bit plane, from (x0, y0) up to but without (x1, y1), stepping along the
    // longer axis; a line of one point sets that pixel. The dotted line leaves 3 pixels out,
    // then sets 4 and leaves 4 out by turns; the blended one moves each pixel toward the colour
    // by alpha / 256. Pixels outside the plane are left alone.
    static void DrawDottedLine(XpPlaneBase& plane, int x0, int y0, int x1, int y1,
                               const XpColor& color);
    static void DrawBlendedLine(XpPlaneBase& plane, int x0, int y0, int x1, int y1,
                                const XpColor& color, int alpha);

    int GetDrawFlags();
    void SetDrawFlags(int flags);

    // A picture update of the viewer's controller (20035 with 0) recounts the histograms and
    // asks the window to redraw; every other notification is left alone.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

    // Takes the key's entries out of the list (tests of fewer channels).
    void RemoveChannelForTesting(int key);

  private:
    // White, with the grid of dotted grey lines at the quarters when flag 4 is set.
    void ClearHistogramImage(XpPlaneBase& plane);
    void DrawHistogram(XpPlaneBase& plane, const XpHistogram& histogram, const XpColor& color,
                       int alpha);

    std::vector<std::unique_ptr<ToneCurveChannel>> channels_;
    XpSharedPtr<XpPixmapBase> canvas_;
    int drawFlags_ = kDrawOutlines | kDrawFilled | kDrawGrid;
    FfContentsViewerController* viewerController_;
    XpCriticalSection lock_;
};
