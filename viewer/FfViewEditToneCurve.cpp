/*
 * Counts the levels of the displayed part of a picture and draws them as overlaid histograms on a
 * canvas that other code can share. The order of the channel list carries meaning: the front entry
 * is the one being edited, and drawing runs from the back so that it lands on top. A decode
 * notification starts the path: OnNotify calls UpdateHistograms, which refills the bins and calls
 * DrawAllHistograms, and then a redraw is requested. Public methods call each other with the lock
 * already held, so the lock must stay recursive.
 */
#include "viewer/FfViewEditToneCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "imaging/XpPixmapBlit.h"
#include "platform/XpSingleLock.h"
#include "viewer/DecodeCompleteResult.h"
#include "viewer/FfContentsViewerController.h"

namespace {

// The grid's grey.
const XpColor kGridColor(200, 200, 200, 255);

// The drawing helpers clip here, pixel by pixel, so lines may run past the plane. The step of 3
// bytes holds only for a 24-bit plane, which CanvasPlane checks before anything is drawn on the
// canvas.
uint8_t* PixelAt(XpPlaneBase& plane, int x, int y) {
    if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) {
        return nullptr;
    }
    return plane.Row(y) + static_cast<ptrdiff_t>(x) * 3;
}

void SetPixel(XpPlaneBase& plane, int x, int y, const XpColor& color) {
    if (uint8_t* pixel = PixelAt(plane, x, y)) {
        pixel[0] = static_cast<uint8_t>(color.GetBlue());
        pixel[1] = static_cast<uint8_t>(color.GetGreen());
        pixel[2] = static_cast<uint8_t>(color.GetRed());
    }
}

// Moves a byte by alpha / 256 of its distance to the target. The shift rounds down, so from 255
// toward 0 with alpha 64 the change is -16320 >> 8 = -64, giving 191, while from 0 toward 255 it
// is 63. Alphas from 0 to 256 keep the result within a byte.
uint8_t BlendByte(int current, int target, int alpha) {
    return static_cast<uint8_t>(current + ((alpha * (target - current)) >> 8));
}

void BlendPixel(XpPlaneBase& plane, int x, int y, const XpColor& color, int alpha) {
    if (uint8_t* pixel = PixelAt(plane, x, y)) {
        pixel[0] = BlendByte(pixel[0], color.GetBlue(), alpha);
        pixel[1] = BlendByte(pixel[1], color.GetGreen(), alpha);
        pixel[2] = BlendByte(pixel[2], color.GetRed(), alpha);
    }
}

// Walks the line along its longer axis from the end with the smaller coordinate there, without
// the far end, calling visit(x, y, step) for each pixel; false when the line is one point.
template <typename Visit>
bool WalkLine(int x0, int y0, int x1, int y1, Visit visit) {
    // Swapping the axes of a steep line lets one loop serve both cases; the coordinates are
    // swapped back when visit is called.
    const bool vertical = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (vertical) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int length = x1 - x0;
    // The length is the larger of the two distances, so zero means that both ends are the same
    // point.
    if (length == 0) {
        return false;
    }
    const int slope = y1 - y0;
    // The error gathers the slope and moves the other coordinate when it reaches the length. The
    // slope is never larger than the length, so one move per pixel is enough. From (0, 0) to (4,
    // 2) the error starts at 1 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int error = slope / 2;
    int other = y0;
    for (int along = x0, step = 0; along < x1; ++along, ++step) {
        if (vertical) {
            visit(other, along, step);
        } else {
            visit(along, other, step);
        }
        error += slope;
        if (error >= length) {
            ++other;
            error -= length;
        } else if (error <= -length) {
            --other;
            error += length;
        }
    }
    return true;
}

// Null without a canvas, for an empty one or for another pixel depth, which DrawAllHistograms
// takes as nothing to draw.
XpPlaneBase* CanvasPlane(const XpSharedPtr<XpPixmapBase>& canvas) {
    if (!canvas || canvas->IsEmpty()) {
        return nullptr;
    }
    XpPlaneBase* plane = canvas->GetPlane(0);
    return plane != nullptr && plane->GetBitsPerPixel() == 24 ? plane : nullptr;
}

// The 24-bit plane of a picture (blue, green, red); null when it has none.
XpPlaneBase* ColorPlane(const XpPixmapBase& pixmap) {
    for (int index = 0; index < pixmap.GetPlaneCount(); ++index) {
        XpPlaneBase* plane = pixmap.GetPlane(index);
        if (plane != nullptr && plane->data != nullptr && plane->GetBitsPerPixel() == 24) {
            return plane;
        }
    }
    return nullptr;
}

}  // namespace

FfViewEditToneCurve::FfViewEditToneCurve(FfContentsViewerController* viewerController)
    : XfView(Registration::kByMaker), viewerController_(viewerController) {
    // The combined channel goes in first and is therefore the current one at the start. Keys are
    // not positions: SelectChannel reorders the list, so look entries up by key.
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kRgb, XpColor(0, 0, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kRed, XpColor(255, 0, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kGreen, XpColor(0, 255, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kBlue, XpColor(0, 0, 255, 255)));
}

FfViewEditToneCurve::~FfViewEditToneCurve() = default;

XpResult FfViewEditToneCurve::CreateCanvas(int width, int height) {
    XpSingleLock lock(&lock_);
    auto canvas = XpMakeShared<XpPixmapBgr24NoHandle>();
    const XpResult result = canvas->Create(width, height);
    if (result != kXpOk) {
        // A failed creation also drops the former canvas, so nobody goes on drawing into a picture
        // of the old size.
        canvas_ = XpSharedPtr<XpPixmapBase>();
        return result;
    }
    // White until the histograms are drawn, never the memory's old contents.
    XpPixmapFillBgr(*canvas, 255, 255, 255);
    canvas_ = XpSharedPtr<XpPixmapBase>(canvas);
    return result;
}

// The lock covers only the handing out of the pointer. Redraws write into this same picture, so a
// caller that reads its pixels needs GetLock() meanwhile.
XpSharedPtr<XpPixmapBase> FfViewEditToneCurve::GetCanvas() {
    XpSingleLock lock(&lock_);
    return canvas_;
}

int FfViewEditToneCurve::GetChannelCount() {
    XpSingleLock lock(&lock_);
    return static_cast<int>(channels_.size());
}

ToneCurveChannel* FfViewEditToneCurve::GetChannelAt(int position) {
    XpSingleLock lock(&lock_);
    const int count = static_cast<int>(channels_.size());
    // With four entries, -1 becomes 3, the last one, and -5 becomes -1, which is refused below.
    if (position < 0) {
        position += count;
    }
    if (position < 0 || position >= count) {
        return nullptr;
    }
    return channels_[static_cast<size_t>(position)].get();
}

ToneCurveChannel* FfViewEditToneCurve::FindChannel(int key) {
    XpSingleLock lock(&lock_);
    for (const std::unique_ptr<ToneCurveChannel>& channel : channels_) {
        if (channel->key == key) {
            return channel.get();
        }
    }
    return nullptr;
}

bool FfViewEditToneCurve::GetChannelCurve(int key, XpToneCurve* curve) {
    XpSingleLock lock(&lock_);
    // FindChannel takes the lock again. Holding it here as well keeps the entry alive until its
    // curve has been copied.
    const ToneCurveChannel* channel = FindChannel(key);
    if (channel == nullptr || curve == nullptr) {
        return false;
    }
    curve->Assign(channel->curve);
    return true;
}

bool FfViewEditToneCurve::ResetChannel(int key) {
    XpSingleLock lock(&lock_);
    bool found = false;
    for (const std::unique_ptr<ToneCurveChannel>& channel : channels_) {
        if (channel->key == key) {
            channel->curve.Reset();
            found = true;
        }
    }
    return found;
}

ToneCurveChannel* FfViewEditToneCurve::GetCurrentCurve() {
    XpSingleLock lock(&lock_);
    return channels_.empty() ? nullptr : channels_.front().get();
}

bool FfViewEditToneCurve::SelectChannel(int key) {
    XpSingleLock lock(&lock_);
    const auto found =
        std::find_if(channels_.begin(), channels_.end(),
                     [key](const std::unique_ptr<ToneCurveChannel>& c) { return c->key == key; });
    if (found == channels_.end() || found == channels_.begin()) {
        return false;
    }
    // The entries in front of the found one move back by one and keep their order: with RGB, red,
    // green, blue, selecting green gives green, RGB, red, blue. The channel objects stay where
    // they are in memory, so pointers to them remain valid. The canvas shows the new order only
    // after the next DrawAllHistograms.
    std::rotate(channels_.begin(), found, found + 1);
    return true;
}

int FfViewEditToneCurve::GetDrawFlags() {
    XpSingleLock lock(&lock_);
    return drawFlags_;
}

// Takes effect at the next drawing; the canvas is not redrawn here.
void FfViewEditToneCurve::SetDrawFlags(int flags) {
    XpSingleLock lock(&lock_);
    drawFlags_ = flags;
}

void FfViewEditToneCurve::UpdateHistograms() {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<XpPixmapBase> picture =
        viewerController_ != nullptr ? viewerController_->GetPixmap(false) : nullptr;
    XpPlaneBase* plane = picture ? ColorPlane(*picture) : nullptr;
    // Without a picture or a 24-bit plane the former counts and canvas stay as they are. Past this
    // point the viewer's controller is known not to be null, since the picture came from it.
    if (plane == nullptr) {
        return;
    }
    // Cleared before the region is known, so a displayed part that misses the picture leaves empty
    // histograms, which are still drawn below.
    for (const std::unique_ptr<ToneCurveChannel>& channel : channels_) {
        channel->histogram.Clear();
    }
    FfRect region;
    // Clipping to the plane keeps the row pointers below inside the picture's memory.
    if (region.Intersect(viewerController_->GetDisplayRect(),
                         FfRect(0, 0, plane->width, plane->height))) {
        // Counted into plain arrays; the bytes are read once into locals, since a count written
        // through any pointer might otherwise be taken to change the picture's bytes.
        std::array<uint32_t, 256> red{};
        std::array<uint32_t, 256> green{};
        std::array<uint32_t, 256> blue{};
        std::array<uint32_t, 256> luminance{};
        for (int y = region.top; y < region.bottom; ++y) {
            const uint8_t* pixel = plane->Row(y) + static_cast<ptrdiff_t>(region.left) * 3;
            const uint8_t* const end = pixel + static_cast<ptrdiff_t>(region.GetWidth()) * 3;
            for (; pixel != end; pixel += 3) {
                const unsigned b = pixel[0];
                const unsigned g = pixel[1];
                const unsigned r = pixel[2];
                ++blue[b];
                ++green[g];
                ++red[r];
                // The sum is at most 765, so the index is at most 255; blue 10, green 20 and red
                // 40 count in bin 23.
                ++luminance[(b + g + r) / 3];
            }
        }
        const std::pair<int, const std::array<uint32_t, 256>*> counts[] = {
            {ToneCurveChannel::kRed, &red},
            {ToneCurveChannel::kGreen, &green},
            {ToneCurveChannel::kBlue, &blue},
            {ToneCurveChannel::kRgb, &luminance}};
        for (const auto& [key, bins] : counts) {
            // A channel that was taken out of the list is passed over.
            if (ToneCurveChannel* channel = FindChannel(key)) {
                for (int bin = 0; bin < XpHistogram::kBins; ++bin) {
                    channel->histogram.SetBin(bin, (*bins)[static_cast<size_t>(bin)]);
                }
            }
        }
    }
    DrawAllHistograms();
}

void FfViewEditToneCurve::DrawDottedLine(XpPlaneBase& plane, int x0, int y0, int x1, int y1,
                                         const XpColor& color) {
    const bool walked = WalkLine(x0, y0, x1, y1, [&](int x, int y, int step) {
        // Steps 3 to 6 are set, 7 to 10 left out, 11 to 14 set and so on. The first test is needed
        // because the remainder of a negative number is negative and would pass as less than 4.
        if (step >= 3 && (step - 3) % 8 < 4) {
            SetPixel(plane, x, y, color);
        }
    });
    if (!walked) {
        SetPixel(plane, x0, y0, color);
    }
}

void FfViewEditToneCurve::DrawBlendedLine(XpPlaneBase& plane, int x0, int y0, int x1, int y1,
                                          const XpColor& color, int alpha) {
    const bool walked =
        WalkLine(x0, y0, x1, y1, [&](int x, int y, int) { BlendPixel(plane, x, y, color, alpha); });
    if (!walked) {
        // A single point gets the full colour, not the blended one.
        SetPixel(plane, x0, y0, color);
    }
}

// Reads the draw flags without locking, so the caller must hold the lock. The grid is drawn before
// the histograms, which then blend over it.
void FfViewEditToneCurve::ClearHistogramImage(XpPlaneBase& plane) {
    for (int y = 0; y < plane.height; ++y) {
        std::fill_n(plane.Row(y), static_cast<size_t>(plane.width) * 3, uint8_t{255});
    }
    if ((drawFlags_ & kDrawGrid) == 0) {
        return;
    }
    const int width = plane.width;
    const int height = plane.height;
    for (int k = 1; k <= 3; ++k) {
        // Histogram columns fill x from 1 to width - 2, and the lines follow that span: a width of
        // 258 puts them at 65, 129 and 193, the columns of bins 64, 128 and 192.
        const int x = (width - 2) * k / 4 + 1;
        DrawDottedLine(plane, x, 0, x, height - 1, kGridColor);
    }
    for (int k = 1; k <= 3; ++k) {
        const int y = height * k / 4;
        DrawDottedLine(plane, 0, y, width - 3, y, kGridColor);
    }
}

void FfViewEditToneCurve::DrawHistogram(XpPlaneBase& plane, const XpHistogram& histogram,
                                        const XpColor& color, int alpha) {
    const int64_t total = histogram.Sum(0, XpHistogram::kBins);
    // The full height stands for 32 x the root of the count, so a dominant bin is cut at the
    // top rather than flattening the others.
    int64_t scale = 32 * static_cast<int64_t>(std::sqrt(static_cast<double>(total)));
    // Only an empty histogram ends here, since a single count already gives 32. The scale used as
    // a divisor below is therefore at least 31.
    if (scale < 2) {
        return;
    }
    scale -= 1;
    const int width = plane.width;
    const int height = plane.height;
    const int columnCount = width - 2;
    if (columnCount <= 0) {
        return;
    }
    std::vector<uint32_t> columns(static_cast<size_t>(columnCount), 0);
    // On a narrow canvas several bins share a column and the largest count wins, so a lone peak is
    // not lost: with 128 columns, bins 2 and 3 both go to column 1. On a wide one bins repeat:
    // with 512 columns, column 10 shows bin 5.
    if (columnCount < XpHistogram::kBins) {
        for (int bin = 0; bin < XpHistogram::kBins; ++bin) {
            uint32_t& column = columns[static_cast<size_t>(bin * columnCount / XpHistogram::kBins)];
            column = std::max(column, histogram.GetBin(bin));
        }
    } else {
        for (int j = 0; j < columnCount; ++j) {
            columns[static_cast<size_t>(j)] =
                histogram.GetBin(static_cast<int>(int64_t{j} * XpHistogram::kBins / columnCount));
        }
    }
    // Gives the top row of a bar. A total of 65536 makes the scale 8191, so at height 100 a count
    // of 4096 starts at row 49. A count of zero gives the height itself, which fills nothing, and
    // counts from the scale upward give row 0.
    const auto heightOf = [&](uint32_t value) {
        return static_cast<int>(
            std::max<int64_t>(0, int64_t{height} * (scale - int64_t{value}) / scale));
    };
    if ((drawFlags_ & kDrawFilled) != 0) {
        for (int j = 0; j < columnCount; ++j) {
            for (int y = heightOf(columns[static_cast<size_t>(j)]); y < height; ++y) {
                BlendPixel(plane, j + 1, y, color, alpha);
            }
        }
    }
    if ((drawFlags_ & kDrawOutlines) != 0) {
        int previous = height - 1;
        for (int j = 1; j < columnCount; ++j) {
            // An empty bin's row lies just below the plane, and the clamp brings it back to the
            // bottom row so that the outline stays visible.
            const int current =
                std::clamp(heightOf(columns[static_cast<size_t>(j)]), 0, height - 1);
            // A change of height becomes a vertical segment. Two equal heights make a one-point
            // line, which sets its pixel in full colour.
            DrawBlendedLine(plane, j, previous, j, current, color, alpha);
            previous = current;
        }
    }
}

void FfViewEditToneCurve::DrawAllHistograms() {
    XpSingleLock lock(&lock_);
    XpPlaneBase* plane = CanvasPlane(canvas_);
    if (plane == nullptr) {
        return;
    }
    ClearHistogramImage(*plane);
    // The index is tested before it is lowered, which lets an unsigned counter run down to 0 and
    // stop there.
    for (size_t i = channels_.size(); i-- > 0;) {
        const ToneCurveChannel& channel = *channels_[i];
        DrawHistogram(*plane, channel.histogram, channel.color,
                      i == 0 ? kCurrentAlpha : kOtherAlpha);
    }
}

int32_t FfViewEditToneCurve::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification || notification->GetId() != kFfNotifyDecodeComplete) {
        return 0;
    }
    // The cast gives null for data of another type, so such a notification is ignored like one
    // with another value.
    const auto* result =
        dynamic_cast<const XfData<DecodeCompleteResult>*>(notification->GetData().get());
    if (result == nullptr || result->value != kDecodeCompleteShown) {
        return 0;
    }
    // The lock is released when this call returns, so OnNotify itself does not hold it while
    // asking for the redraw.
    UpdateHistograms();
    // Only an invalidation reaches the window from this thread (the plug's callback).
    (void)RequestUpdate();
    return 0;
}

// Destroys the entries, so pointers obtained for them earlier become invalid. If the front one
// goes, the next in the list becomes the current channel.
void FfViewEditToneCurve::RemoveChannelForTesting(int key) {
    XpSingleLock lock(&lock_);
    std::erase_if(channels_, [key](const std::unique_ptr<ToneCurveChannel>& channel) {
        return channel->key == key;
    });
}
