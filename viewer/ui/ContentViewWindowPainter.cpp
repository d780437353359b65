/*
 * Works out where the current content lies in the window, draws it there and fills the rest of the
 * client area black. A layout pass turns the window's client or view extent and the source size or
 * aspect ratio into displayRect_, and for pictures also into visibleRect_ and the zoom. Painting
 * only reads these results, so a layout has to follow each change of source, mode or zoom. Mode,
 * zoom and frame commands store their value first and then go through the window's Relayout, while
 * scrolling moves visibleRect_ directly.
 */
#include "viewer/ui/ContentViewWindowPainter.h"

#include <algorithm>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "imaging/XpPixmapDraw.h"
#include "viewer/ui/ContentViewWindow.h"

namespace {

constexpr XpColorRef kBlack = 0x000000;
constexpr XpColorRef kWhite = 0xFFFFFF;

XpRect ToXp(const HostRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The truncated value, plus one when it lies below x.
int Ceil(double x) {
    // The cast truncates toward zero, which is already rounding up for negative values: -1.5 gives
    // -1, while 2.25 gives 2 and needs the added one.
    const int t = static_cast<int>(x);
    return t < x ? t + 1 : t;
}

// value x numerator / denominator rounded up (non-negative operands).
int MulDivUp(int value, int numerator, int denominator) {
    // The product is formed in 64 bits because two large extents can exceed an int. With value 5,
    // numerator 160 and denominator 1000 the result is (800 + 999) / 1000 = 1. The denominator
    // must not be zero.
    const int64_t product = static_cast<int64_t>(value) * numerator;
    return static_cast<int>((product + denominator - 1) / denominator);
}

}  // namespace

// ---- base

XpRect ContentViewWindowPainter::ClientRect() const {
    return ToXp(window_->GetClientRect());
}

XpRect ContentViewWindowPainter::ViewRect() const {
    return ToXp(window_->GetViewRect());
}

void ContentViewWindowPainter::Relayout() {
    window_->Relayout(true);
}

void ContentViewWindowPainter::ShowActualSize() {
    displayMode_ = kModeZoom;
    Relayout();
}

// A value other than 0 or 1 still triggers the relayout, so a caller can use it to apply a new
// source rectangle without touching the mode.
void ContentViewWindowPainter::SetFitToWindow(int value) {
    if (value == 0) {
        displayMode_ = kModeAuto;
    } else if (value == 1) {
        displayMode_ = kModeFit;
    }
    Relayout();
}

void ContentViewWindowPainter::DrawPixmap(HostCanvas& canvas, const XpRect& dest,
                                          const XpSharedPtr<XpPixmapBase>& pixmap,
                                          const XpRect& source) {
    if (!pixmap) {
        return;
    }
    XpPixmapDrawToDC(canvas, dest.left, dest.top, dest.GetWidth(), dest.GetHeight(), pixmap,
                     source.left, source.top, source.GetWidth(), source.GetHeight(),
                     kXpDrawBoxThenBilinear, kXpDrawNearest);
}

// ---- Still

ContentViewWindowPainterStill::ContentViewWindowPainterStill(ContentViewWindow& window,
                                                             XpSharedPtr<XpPixmapBase> pixmap,
                                                             bool reduced, int imageWidth,
                                                             int imageHeight)
    : ContentViewWindowPainter(window),
      pixmap_(std::move(pixmap)),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      reduced_(reduced) {}

ContentViewWindowPainterStill::~ContentViewWindowPainterStill() = default;

// Steps by a factor of 1.5 from the current zoom_, which a fitted layout also updates, so a
// picture fitted at 0.4 goes to 0.6. The mode must become zoom, since the automatic layout would
// put a picture that fits back to 1.0.
void ContentViewWindowPainterStill::ZoomIn() {
    zoom_ = std::min(zoom_ * 3 * 0.5, kContentMaxZoom);
    displayMode_ = kModeZoom;
    Relayout();
}

// Steps by two thirds, the inverse of ZoomIn except at the limits: after 7.59 was capped to 8.0,
// one step out gives 5.33 and not the earlier 5.06.
void ContentViewWindowPainterStill::ZoomOut() {
    zoom_ = std::max(zoom_ * 2 * (1.0 / 3.0), kContentMinZoom);
    displayMode_ = kModeZoom;
    Relayout();
}

void ContentViewWindowPainterStill::ShowActualSize() {
    displayMode_ = kModeZoom;
    zoom_ = 1.0;
    Relayout();
}

// Only stores the rectangle. The display and visible rectangles keep their old values until the
// next layout.
void ContentViewWindowPainterStill::SetSourceRect(int left, int top, int right, int bottom) {
    sourceRect_ = XpRect(left, top, right, bottom);
}

// A fitted layout replaces this rectangle with the whole source. A zoomed layout uses just its
// centre on an axis where the picture overflows, so this serves to choose the point to look at.
void ContentViewWindowPainterStill::SetVisibleRect(int left, int top, int right, int bottom) {
    visibleRect_ = XpRect(left, top, right, bottom);
}

XpPoint ContentViewWindowPainterStill::GetVisibleCenter() const {
    const XpRect& v = visibleRect_;
    return {v.left + (v.right - v.left) / 2, v.top + (v.bottom - v.top) / 2};
}

void ContentViewWindowPainterStill::Layout() {
    const XpRect view = ViewRect();
    const int w = sourceRect_.GetWidth();
    const int h = sourceRect_.GetHeight();
    if (displayMode_ == kModeFit) {
        fitted_ = true;
    } else if (displayMode_ == kModeAuto) {
        // A picture must exceed the view by two pixels in a direction to be fitted.
        fitted_ = (view.GetWidth() - w) / 2 < 0 || (view.GetHeight() - h) / 2 < 0;
        if (!fitted_) {
            // zoom_ may still hold the scale of an earlier fitted layout, and ZoomedLayout would
            // apply it to a picture meant to appear at its own size.
            zoom_ = 1.0;
        }
    } else {
        fitted_ = false;
    }
    if (fitted_) {
        // With the content as large as the view there is nothing to scroll. The size is set before
        // FittedLayout reads the client rectangle, so that it works with the extent valid
        // afterwards.
        window_->SetContentSize(view.GetWidth(), view.GetHeight());
        FittedLayout();
    } else {
        // Rounded up so that a partly covered last pixel can be reached: 1001 at zoom 0.5 gives
        // 501. The size comes first because ZoomedLayout ends by setting a scroll position within
        // it.
        window_->SetContentSize(Ceil(w * zoom_), Ceil(h * zoom_));
        ZoomedLayout();
    }
}

void ContentViewWindowPainterStill::FittedLayout() {
    const XpRect client = ClientRect();
    visibleRect_ = sourceRect_;
    const int w = sourceRect_.GetWidth();
    const int h = sourceRect_.GetHeight();
    // An empty source would divide by zero below. The previous display rectangle and zoom stay in
    // place.
    if (w <= 0 || h <= 0) {
        return;
    }
    const uint32_t cw = static_cast<uint32_t>(client.GetWidth());
    const uint32_t ch = static_cast<uint32_t>(client.GetHeight());
    const uint32_t uw = static_cast<uint32_t>(w);
    const uint32_t uh = static_cast<uint32_t>(h);
    const uint32_t a = ch * uw;
    const uint32_t b = cw * uh;
    // Comparing cross products compares the aspect ratios without a division, and each branch
    // subtracts the smaller from the larger, as the unsigned difference would wrap. Client 800 x
    // 600 and source 1600 x 900 give a = 960000 and b = 720000, so top is 240000 / 3200 = 75 and
    // the height 720000 / 1600 = 450.
    if (a > b) {
        const int top = static_cast<int>((a - b) / (2 * uw));
        displayRect_ = XpRect(0, top, client.GetWidth(), top + static_cast<int>(b / uw));
    } else if (a < b) {
        const int left = static_cast<int>((b - a) / (2 * uh));
        displayRect_ = XpRect(left, 0, left + static_cast<int>(a / uh), client.GetHeight());
    } else {
        displayRect_ = client;
    }
    // Kept so that the next zoom step starts from the scale on screen; in the example above 450 /
    // 900 = 0.5.
    zoom_ = static_cast<double>(displayRect_.GetHeight()) / h;
}

void ContentViewWindowPainterStill::ZoomedLayout() {
    const XpRect client = ClientRect();
    const double z = zoom_;
    // Preset for the axes on which the picture fills the client area; the axis function overwrites
    // the edges only where it centres.
    displayRect_ = client;
    // One axis: the client extent, the source edges, and the display and visible edges.
    auto axis = [z](int clientExtent, int sourceLow, int sourceHigh, int32_t& displayLow,
                    int32_t& displayHigh, int32_t& visibleLow, int32_t& visibleHigh) {
        const int extent = sourceHigh - sourceLow;
        const int offset = static_cast<int>((clientExtent - extent * z) * 0.5);
        const int visible = Ceil(clientExtent / z);
        // Read before the visible edges are overwritten, so a zoom step keeps the same source
        // point in the middle of the window.
        const int centre = (visibleLow + visibleHigh) / 2;
        if (offset > 0) {
            displayLow = offset;
            displayHigh = offset + static_cast<int>(extent * z);
            visibleLow = sourceLow;
            visibleHigh = sourceHigh;
            return;
        }
        // Client 800, source 0 to 1000 and zoom 2 show 400 source pixels. Around centre 500 that
        // is 300 to 700; around centre 900 it would be 700 to 1100 and is pushed back to 600 to
        // 1000.
        visibleLow = centre - visible / 2;
        visibleHigh = visibleLow + visible;
        if (visibleHigh > sourceHigh) {
            visibleHigh = sourceHigh;
            visibleLow = sourceHigh - visible;
        }
        // Tested last so that the low edge wins when the visible extent is larger than the source.
        if (visibleLow < sourceLow) {
            visibleLow = sourceLow;
            visibleHigh = sourceLow + visible;
        }
    };
    axis(client.GetWidth(), sourceRect_.left, sourceRect_.right, displayRect_.left,
         displayRect_.right, visibleRect_.left, visibleRect_.right);
    axis(client.GetHeight(), sourceRect_.top, sourceRect_.bottom, displayRect_.top,
         displayRect_.bottom, visibleRect_.top, visibleRect_.bottom);
    // Converts the visible origin to scaled pixels so that the scroll position agrees with the
    // layout: origin 300 at zoom 2 gives 600. A centred axis yields 0.
    window_->ScrollToPosition(Ceil((visibleRect_.left - sourceRect_.left) * z),
                              Ceil((visibleRect_.top - sourceRect_.top) * z));
}

// The reverse of the conversion at the end of ZoomedLayout: position 600 at zoom 2 starts at
// source pixel 300. The visible extent is carried over unchanged, since scrolling moves the
// section without resizing it.
void ContentViewWindowPainterStill::OnScrolled(int x, int y) {
    XpRect& v = visibleRect_;
    const XpRect& s = sourceRect_;
    const int width = v.GetWidth();
    const int height = v.GetHeight();
    v.left = s.left + Ceil(x / zoom_);
    v.top = s.top + Ceil(y / zoom_);
    v.right = v.left + width;
    v.bottom = v.top + height;
    // Pushed back inside the source rectangle: bottom, right, top, left.
    if (v.bottom > s.bottom) {
        v.Offset(0, s.bottom - v.bottom);
    }
    if (v.right > s.right) {
        v.Offset(s.right - v.right, 0);
    }
    if (v.top < s.top) {
        v.Offset(0, s.top - v.top);
    }
    if (v.left < s.left) {
        v.Offset(s.left - v.left, 0);
    }
}

XpRect ContentViewWindowPainterStill::PixmapSourceRect() const {
    XpRect source = visibleRect_;
    // The visible rectangle counts pixels of the full image, while a reduced pixmap has fewer. For
    // an image 4000 wide held in 1000 pixels, 1000 to 2001 becomes 250 to 501. The upper edges are
    // capped because rounding up must not pass the end of the pixmap.
    if (reduced_ && pixmap_ && imageWidth_ > 0 && imageHeight_ > 0) {
        const int pw = pixmap_->GetWidth();
        const int ph = pixmap_->GetHeight();
        source.left = MulDivUp(source.left, pw, imageWidth_);
        source.right = std::min(MulDivUp(source.right, pw, imageWidth_), pw);
        source.top = MulDivUp(source.top, ph, imageHeight_);
        source.bottom = std::min(MulDivUp(source.bottom, ph, imageHeight_), ph);
    }
    return source;
}

void ContentViewWindowPainterStill::Paint(HostCanvas& canvas, int32_t /*state*/) {
    const XpRect source = PixmapSourceRect();
    const XpRect& display = displayRect_;
    // The pixmap is compared by address, so its pixels must not change in place while this painter
    // holds it; the kept picture would go on being shown.
    const bool sameAsKept = resampled_ && resampledFrom_ == pixmap_.get() &&
                            resampledSource_ == source && resampledDisplay_ == display;
    if (!sameAsKept && pixmap_ && !display.IsEmpty() && !source.IsEmpty()) {
        // The whole display rectangle is resampled once and kept for the paints that follow.
        resampled_.reset();
        auto kept = std::make_unique<XpPixmapBgr24NoHandle>();
        // Scaled straight into the kept picture, as it would be drawn onto a canvas of its size.
        if (kept->Create(display.GetWidth(), display.GetHeight()) == kXpOk &&
            XpPixmapDrawScaled(*kept, *pixmap_, source.left, source.top, source.GetWidth(),
                               source.GetHeight(), kXpDrawBoxThenBilinear,
                               kXpDrawNearest) == kXpOk) {
            // Reached only when both creation and scaling succeeded. Otherwise the paint below
            // draws directly from the pixmap and the next paint tries again.
            resampled_ = std::move(kept);
            resampledFrom_ = pixmap_.get();
            resampledSource_ = source;
            resampledDisplay_ = display;
            ++resampleCount_;
        }
    }
    if (resampled_ && resampledFrom_ == pixmap_.get() && resampledSource_ == source &&
        resampledDisplay_ == display) {
        canvas.DrawPixmap(XpPoint(display.left, display.top), *resampled_,
                          XpRect(0, 0, display.GetWidth(), display.GetHeight()));
    } else {
        DrawPixmap(canvas, display, pixmap_, source);
    }
    // The picture is drawn first and then cut out of the clip, so the black fill touches only the
    // margins and the picture does not flicker.
    canvas.ExcludeClip(display);
    canvas.FillRect(ClientRect(), kBlack);
}

// ---- Multi

void ContentViewWindowPainterMulti::Layout() {
    window_->FitContentSizeToView();
    const XpRect client = ClientRect();
    const int w = sourceRect_.GetWidth();
    const int h = sourceRect_.GetHeight();
    const int mx = (client.GetWidth() - w) / 2;
    const int my = (client.GetHeight() - h) / 2;
    // Automatic and zoom mode act alike here: own size if it fits, else fitted. A 400 x 300 frame
    // in an 800 x 600 client gets margins of 200 and 150.
    if (displayMode_ == kModeFit || mx < 0 || my < 0) {
        FittedLayout();
        return;
    }
    visibleRect_ = sourceRect_;
    displayRect_ = XpRect(mx, my, mx + w, my + h);
}

void ContentViewWindowPainterMulti::SelectFrame(int index) {
    const int pw = pixmap_ ? pixmap_->GetWidth() : 0;
    const int ph = pixmap_ ? pixmap_->GetHeight() : 0;
    // Frames are numbered row by row and 0 to 15 cover the grid; the index is not checked. In a
    // 1600 x 1200 picture index 6 is column 2, row 1, giving 800, 300 to 1200, 600.
    const int column = index % 4;
    const int row = index / 4;
    // Dividing before multiplying gives all frames the same size; up to three leftover pixels at
    // the right and bottom belong to none.
    SetSourceRect((pw / 4) * column, row * (ph / 4), (pw / 4) * (column + 1), (ph / 4) * (row + 1));
    Relayout();
}

void ContentViewWindowPainterMulti::SelectAllFrames() {
    SetSourceRect(0, 0, pixmap_ ? pixmap_->GetWidth() : 0, pixmap_ ? pixmap_->GetHeight() : 0);
    Relayout();
}

// ---- Movie

ContentViewWindowPainterMovie::ContentViewWindowPainterMovie(ContentViewWindow& window,
                                                             int videoWidth, int videoHeight,
                                                             int aspectX, int aspectY)
    : ContentViewWindowPainter(window),
      videoWidth_(videoWidth),
      videoHeight_(videoHeight),
      aspectX_(aspectX),
      aspectY_(aspectY) {}

void ContentViewWindowPainterMovie::Layout() {
    window_->FitContentSizeToView();
    if (displayMode_ == kModeFit || !NativeLayout()) {
        FittedLayout();
    }
}

// Derives the width from the video height and the aspect ratio: 480 lines at 16:9 become 853 wide,
// and a 1000 x 600 client leaves margins of 73 and 60. Returns false, with displayRect_ untouched,
// if the ratio is incomplete or the video does not fit.
bool ContentViewWindowPainterMovie::NativeLayout() {
    if (aspectX_ == 0 || aspectY_ == 0) {
        return false;
    }
    const XpRect client = ClientRect();
    const int dw =
        static_cast<int>(static_cast<uint32_t>(aspectX_) * static_cast<uint32_t>(videoHeight_) /
                         static_cast<uint32_t>(aspectY_));
    const int mx = (client.GetWidth() - dw) / 2;
    const int my = (client.GetHeight() - videoHeight_) / 2;
    if (mx < 0 || my < 0) {
        return false;
    }
    displayRect_ = XpRect(mx, my, mx + dw, my + videoHeight_);
    return true;
}

void ContentViewWindowPainterMovie::FittedLayout() {
    if (aspectX_ == 0 || aspectY_ == 0) {
        return;
    }
    const XpRect client = ClientRect();
    const uint32_t ax = static_cast<uint32_t>(aspectX_);
    const uint32_t ay = static_cast<uint32_t>(aspectY_);
    const uint32_t a = static_cast<uint32_t>(client.GetWidth()) * ay;
    const uint32_t b = ax * static_cast<uint32_t>(client.GetHeight());
    // The smaller product names the limiting side. A client of 800 x 600 at 16:9 gives 7200
    // against 9600, so the width is filled, with top 2400 / 32 = 75 and height 7200 / 16 = 450.
    if (a < b) {
        const int top = static_cast<int>((b - a) / (2 * ax));
        displayRect_ = XpRect(0, top, client.GetWidth(), top + static_cast<int>(a / ax));
    } else if (b < a) {
        const int left = static_cast<int>((a - b) / (2 * ay));
        displayRect_ = XpRect(left, 0, left + static_cast<int>(b / ay), client.GetHeight());
    } else {
        displayRect_ = client;
    }
}

void ContentViewWindowPainterMovie::Paint(HostCanvas& canvas, int32_t /*state*/) {
    canvas.ExcludeClip(displayRect_);
    canvas.FillRect(ClientRect(), kBlack);
}

// ---- Error

ContentViewWindowPainterError::ContentViewWindowPainterError(ContentViewWindow& window,
                                                             XpSharedPtr<XpPixmapBase> icon)
    : ContentViewWindowPainter(window), icon_(std::move(icon)) {}

ContentViewWindowPainterError::~ContentViewWindowPainterError() = default;

void ContentViewWindowPainterError::Layout() {
    window_->FitContentSizeToView();
    const XpRect client = ClientRect();
    const int cw = client.GetWidth();
    const int ch = client.GetHeight();
    // Compares the client's ratio with 4:3 in whole numbers. An 800 x 800 client gives 2400 <
    // 3200, so the box is 800 x 600 with top 100; 1000 x 600 gives an 800 x 600 box with left 100.
    if (3 * cw < 4 * ch) {
        const int top = (ch - 3 * cw / 4) / 2;
        displayRect_ = XpRect(0, top, cw, top + 3 * cw / 4);
    } else if (4 * ch < 3 * cw) {
        const int left = (cw - 4 * ch / 3) / 2;
        displayRect_ = XpRect(left, 0, left + 4 * ch / 3, ch);
    } else {
        displayRect_ = client;
    }
}

void ContentViewWindowPainterError::Paint(HostCanvas& canvas, int32_t /*state*/) {
    const XpRect& d = displayRect_;
    if (icon_) {
        const int iw = icon_->GetWidth();
        const int ih = icon_->GetHeight();
        const int left = (d.left + d.right - iw) / 2;
        const int top = (d.top + d.bottom - ih) / 2;
        const XpRect iconRect(left, top, left + iw, top + ih);
        DrawPixmap(canvas, iconRect, icon_, XpRect(0, 0, iw, ih));
        // Painting runs from the inside out, icon, white box, black margin, and each finished area
        // leaves the clip before the next fill would cover it.
        canvas.ExcludeClip(iconRect);
    }
    canvas.FillRect(d, kWhite);
    canvas.ExcludeClip(d);
    canvas.FillRect(ClientRect(), kBlack);
}

// ---- Null

void ContentViewWindowPainterNull::Paint(HostCanvas& canvas, int32_t /*state*/) {
    canvas.FillRect(ClientRect(), kBlack);
}
