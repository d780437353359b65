// The controller of the viewer's tone-curve tool: the channel list (the combined RGB curve and
// the red, green and blue curves, each with its colour and histogram; the first entry is the
// channel being edited) and the canvas, a 24-bit picture of the histograms that the curve editor
// shows as its background. The list and the canvas are guarded by the controller's lock: every
// operation takes it, and a caller that keeps an entry or edits its curve over several calls
// holds it meanwhile (the tool's worker reads the curves for the preview). Safe from any thread.
#pragma once

#include <memory>
#include <vector>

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

class FfViewEditToneCurve {
  public:
    // The channels RGB (black), red, green and blue, in that order, with identity curves; no
    // canvas. The viewer's controller is not owned and may be null.
    explicit FfViewEditToneCurve(FfContentsViewerController* viewerController);
    ~FfViewEditToneCurve();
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

    // Recomputes the histograms from the viewer's picture and draws them on the canvas. Nothing
    // yet: the canvas keeps what it holds.
    void UpdateHistograms();

    // Takes the key's entries out of the list (tests of fewer channels).
    void RemoveChannelForTesting(int key);

  private:
    std::vector<std::unique_ptr<ToneCurveChannel>> channels_;
    XpSharedPtr<XpPixmapBase> canvas_;
    FfContentsViewerController* viewerController_;
    XpCriticalSection lock_;
};
