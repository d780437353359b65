#include "browser/view/BbEdgedNumber.h"

#include <cstring>
#include <memory>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapResample.h"

namespace {

constexpr int32_t kMargin = 6;      // on every side of the doubled text
constexpr int32_t kEdgeWidth = 12;  // the stroke: 6 pixels to each side of the outline

HostFont NumberFont(int32_t pixelSize) {
    HostFont font(BbEdgedNumber::kFace, -pixelSize);
    font.SetQuality(HostFontQuality::NonAntialiased);
    return font;
}

}  // namespace

BbEdgedNumber::BbEdgedNumber() = default;

BbEdgedNumber::~BbEdgedNumber() {
    std::lock_guard<std::mutex> lock(lock_);
    pixmaps_.clear();
}

XpSharedPtr<XpPixmapBase> BbEdgedNumber::GetPixmap(int32_t number, int32_t size,
                                                   const XpColor& fill, const XpColor& edge) {
    const Key key{number, size, fill.ToColorRef() & 0xFFFFFF, edge.ToColorRef() & 0xFFFFFF};
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto found = pixmaps_.find(key);
        if (found != pixmaps_.end()) {
            return found->second;
        }
    }
    XpSharedPtr<XpPixmapBase> pixmap = CreatePixmap(number, size, fill, edge);
    std::lock_guard<std::mutex> lock(lock_);
    // A rendering another thread stored meanwhile wins, so callers share one object.
    return pixmaps_.emplace(key, pixmap).first->second;
}

XpSharedPtr<XpPixmapBase> BbEdgedNumber::CreatePixmap(int32_t number, int32_t size,
                                                      const XpColor& fill, const XpColor& edge) {
    XpSharedPtr<XpPixmapBase> result = XpMakeShared<XpPixmapBgraHeap>();
    const std::u16string text = [number] {
        const std::string digits = std::to_string(number);
        return std::u16string(digits.begin(), digits.end());
    }();
    const XpPoint extent = NumberFont(size).TextExtent(text);
    // The doubled text on white with alpha 0: every pixel the outline or the glyphs touch
    // becomes opaque, the untouched ones keep alpha 0, so after the 2:1 reduction the alpha is
    // the coverage and the colours are blended with white.
    XpPixmapBgra32 doubled;
    if (extent.x <= 0 ||
        doubled.Create(2 * extent.x + 2 * kMargin, 2 * extent.y + 2 * kMargin) != kXpOk) {
        return result;
    }
    XpPixmapBgra32Fill(doubled, 255, 255, 255, 0);
    if (auto canvas = HostCanvas::ForPixmap(doubled)) {
        canvas->SelectFont(NumberFont(2 * size));
        canvas->StrokeAndFillTextPath(XpPoint(kMargin, kMargin), text, edge.ToColorRef(),
                                      kEdgeWidth);
        canvas->SetBackMode(HostBackMode::Transparent);
        canvas->SetTextColor(fill.ToColorRef());
        canvas->TextOut(XpPoint(kMargin, kMargin), text);
    }
    const int32_t w = doubled.GetWidth() / 2;
    const int32_t h = doubled.GetHeight() / 2;
    if (XpPixmapResizeBgra(doubled, w, h) != kXpOk || result->Create(w, h) != kXpOk) {
        return XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgraHeap>());
    }
    std::memset(result->GetPixelMemory(), 0, static_cast<size_t>(result->GetByteCount()));
    const XpPlaneBase* from = doubled.GetPlane(0);
    const XpPlaneBase* to = result->GetPlane(0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = from->Row(y);
        uint8_t* d = to->Row(y);
        for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
            if (s[3] != 0) {
                std::memcpy(d, s, 4);
            }
        }
    }
    return result;
}
