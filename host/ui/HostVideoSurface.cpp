/*
 * Keeps a copy of the latest 24-bit picture handed to it and paints it over black in a child
 * window. PresentFrame and ClearFrame change the frame under its mutex and ask for a repaint once
 * the lock is released; OnPaint takes the same mutex to draw. Frames arriving between two paints
 * replace one another, so only the newest is seen.
 */
#include "host/ui/HostVideoSurface.h"

#include <cstring>
#include <mutex>

#include <QWidget>

#include "host/qtdraw/HostCanvas.h"
#include "imaging/XpPixmap.h"

namespace {

constexpr int32_t kMaxSide = 16384;

}  // namespace

struct HostVideoSurface::Frame {
    mutable std::mutex mutex;  // guards everything below between the player and the UI thread
    XpPixmapBgr24NoHandle pixels;
    XpPoint at;
    bool shown = false;
    uint64_t presented = 0;
};

HostVideoSurface::HostVideoSurface() : frame_(std::make_unique<Frame>()) {}

HostVideoSurface::~HostVideoSurface() {
    // The handle goes before the frame, so no repaint is asked for a half-destroyed window.
    Destroy();
}

bool HostVideoSurface::Create(HostWindow& parent, const HostRect& rect, uint32_t controlId) {
    HostCreateParams p;
    p.parent = &parent;
    p.rect = rect;
    p.controlId = controlId;
    p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kOpaquePaint;
    if (!HostWindow::Create(p)) {
        return false;
    }
    // The pointer's input goes to the window beneath, as to a window the player draws into.
    for (QWidget* widget : {OuterWidget(), ClientWidget()}) {
        if (widget != nullptr) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        }
    }
    return true;
}

void HostVideoSurface::PresentFrame(int32_t left, int32_t top, int32_t width, int32_t height,
                                    int32_t stride, const uint8_t* pixels) {
    // The stride must cover three bytes per pixel: a width of 100 needs at least 300, and padded
    // rows of 304 pass. A negative stride is turned away too.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * 3) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(frame_->mutex);
        XpPixmapBgr24NoHandle& target = frame_->pixels;
        // The pixmap is created again only when the size changes.
        if (target.GetWidth() != width || target.GetHeight() != height) {
            if (target.Create(width, height) != kXpOk) {
                frame_->shown = false;
                return;
            }
        }
        const XpPlaneBase* plane = target.GetPlane(0);
        for (int32_t y = 0; y < height; ++y) {
            // Copied row by row, since the source stride may differ from the pixmap's own; the
            // caller's buffer isn't needed after the return.
            std::memcpy(plane->Row(y), pixels + static_cast<int64_t>(y) * stride,
                        static_cast<size_t>(width) * 3);
        }
        frame_->at = XpPoint(left, top);
        frame_->shown = true;
        // Counts frames stored, whether or not they ever get painted.
        ++frame_->presented;
    }
    (void)InvalidateFromAnyThread(Handle());
}

void HostVideoSurface::ClearFrame() {
    {
        std::lock_guard<std::mutex> lock(frame_->mutex);
        // The pixels stay allocated, ready for another frame of the same size.
        frame_->shown = false;
    }
    (void)InvalidateFromAnyThread(Handle());
}

uint64_t HostVideoSurface::FramesPresented() const {
    std::lock_guard<std::mutex> lock(frame_->mutex);
    return frame_->presented;
}

void HostVideoSurface::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    canvas.FillRect(XpRect(0, 0, client.Width(), client.Height()), XpColorRef{0});
    std::lock_guard<std::mutex> lock(frame_->mutex);
    if (frame_->shown) {
        const XpPixmapBgr24NoHandle& p = frame_->pixels;
        canvas.DrawPixmap(frame_->at, p, XpRect(0, 0, p.GetWidth(), p.GetHeight()));
    }
}
