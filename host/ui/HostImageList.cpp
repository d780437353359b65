/*
 * Stores equal-sized pictures, each in its own heap pixmap, and draws them with optional overlays.
 * New and replaced cells, icons included, pass through AddCell, which converts the source to
 * straight-alpha BGRA. Overlays are kept as indices into cells_, not as pictures, so whatever
 * shifts cells must adjust overlays_ too, as Remove does. Image is the one bounds-checked way to a
 * cell for drawing, and its null result is what makes Draw and the Qt helpers at the end do
 * nothing for a bad index.
 */
#include "host/ui/HostImageList.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostImageListPrivate.h"

namespace {

enum class SourceKind { None, Bgr, Bgra };

SourceKind KindOf(const XpPixmapBase& source) {
    if (source.IsEmpty() || source.GetPlane(0) == nullptr) {
        return SourceKind::None;
    }
    const int mask = source.GetPlaneChannelMask(0);
    const int bits = source.GetPlaneBitsPerPixel(0);
    // Depth and channel mask must both match; a 32-bit pixmap with another mask is refused, since
    // its fourth byte might not be alpha.
    if (bits == 32 && mask == 15) {
        return SourceKind::Bgra;
    }
    if (bits == 24 && mask == 7) {
        return SourceKind::Bgr;
    }
    return SourceKind::None;
}

std::unique_ptr<XpPixmapBgraHeap> Copy(const XpPixmapBgraHeap& cell) {
    auto copy = std::make_unique<XpPixmapBgraHeap>();
    if (copy->Create(cell.GetWidth(), cell.GetHeight()) != kXpOk) {
        return nullptr;
    }
    // One block copy is enough, as both pixmaps have the same class and dimensions.
    std::memcpy(copy->GetPixelMemory(), cell.GetPixelMemory(),
                static_cast<size_t>(cell.GetByteCount()));
    return copy;
}

}  // namespace

HostImageList::HostImageList(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
    // Zero is a valid cell index, so unset overlays need -1.
    overlays_.fill(-1);
}

// The pictures themselves are duplicated, which lets MakeDisabled change its copy without touching
// this list.
HostImageList::HostImageList(const HostImageList& other)
    : width_(other.width_), height_(other.height_), overlays_(other.overlays_) {
    cells_.reserve(other.cells_.size());
    for (const auto& cell : other.cells_) {
        if (auto copy = Copy(*cell)) {
            cells_.push_back(std::move(copy));
        }
    }
}

HostImageList& HostImageList::operator=(const HostImageList& other) {
    if (this != &other) {
        HostImageList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

HostImageList::HostImageList(HostImageList&&) noexcept = default;
HostImageList& HostImageList::operator=(HostImageList&&) noexcept = default;
HostImageList::~HostImageList() = default;

// sx and sy are the source's top-left corner and may lie outside it. A null mask means no
// transparent colour. A negative replaceAt appends; any other value must be an index the caller
// has checked. On failure the list is unchanged.
int HostImageList::AddCell(const XpPixmapBase& source, int sx, int sy, const XpColorRef* mask,
                           HostImageMirror mirror, int replaceAt) {
    const SourceKind kind = KindOf(source);
    if (kind == SourceKind::None || width_ == 0 || height_ == 0) {
        return -1;
    }
    auto cell = std::make_unique<XpPixmapBgraHeap>();
    if (cell->Create(width_, height_) != kXpOk) {
        return -1;
    }
    // Zero bytes are transparent pixels, so the parts of the cell that the loops skip need no
    // further work.
    std::memset(cell->GetPixelMemory(), 0, static_cast<size_t>(cell->GetByteCount()));
    const XpPlaneBase& from = *source.GetPlane(0);
    const XpPlaneBase& to = *cell->GetPlane(0);
    const int bytes = kind == SourceKind::Bgra ? 4 : 3;
    // The colour holds red in its low byte and blue in the third: 0x00FF8040 gives blue 0xFF,
    // green 0x80, red 0x40.
    const uint8_t maskB = mask != nullptr ? static_cast<uint8_t>(*mask >> 16) : 0;
    const uint8_t maskG = mask != nullptr ? static_cast<uint8_t>(*mask >> 8) : 0;
    const uint8_t maskR = mask != nullptr ? static_cast<uint8_t>(*mask) : 0;
    for (int y = 0; y < height_; ++y) {
        const int fy = sy + y;
        if (fy < 0 || fy >= from.height) {
            continue;
        }
        const uint8_t* src = from.Row(fy);
        uint8_t* dst = to.Row(y);
        for (int x = 0; x < width_; ++x) {
            const int fx = sx + x;
            // With sx = -4, columns 0 to 3 are skipped and column 4 takes the source's column 0.
            if (fx < 0 || fx >= from.width) {
                continue;
            }
            const uint8_t* p = src + static_cast<ptrdiff_t>(fx) * bytes;
            // Mirrors within the cell, not the source: at width 16, column 0 is written to 15 and
            // column 15 to 0.
            const int tx = mirror == HostImageMirror::Yes ? width_ - 1 - x : x;
            uint8_t* q = dst + static_cast<ptrdiff_t>(tx) * 4;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = kind == SourceKind::Bgra ? p[3] : 255;
            // Alpha takes no part in the comparison, so a BGRA pixel of the mask colour is cleared
            // whatever its alpha.
            if (mask != nullptr && p[0] == maskB && p[1] == maskG && p[2] == maskR) {
                q[0] = q[1] = q[2] = q[3] = 0;
            }
        }
    }
    if (replaceAt >= 0) {
        // Frees the old picture, so a pointer got earlier from Image for this index is no longer
        // valid.
        cells_[static_cast<size_t>(replaceAt)] = std::move(cell);
        return replaceAt;
    }
    cells_.push_back(std::move(cell));
    return Count() - 1;
}

int HostImageList::Add(const XpPixmapBase& source, int x, int y, HostImageMirror mirror) {
    return AddCell(source, x, y, nullptr, mirror, -1);
}

int HostImageList::AddMasked(const XpPixmapBase& source, int x, int y, XpColorRef mask,
                             HostImageMirror mirror) {
    return AddCell(source, x, y, &mask, mirror, -1);
}

int HostImageList::AddStrip(const XpPixmapBase& strip, HostImageMirror mirror) {
    // The width test also protects the loop below, whose step would be zero.
    if (width_ == 0 || KindOf(strip) == SourceKind::None) {
        return 0;
    }
    int added = 0;
    // A remainder narrower than a cell is left out: a strip 50 wide with 16-wide cells gives cells
    // at 0, 16 and 32.
    for (int x = 0; x + width_ <= strip.GetWidth(); x += width_) {
        if (Add(strip, x, 0, mirror) >= 0) {
            ++added;
        }
    }
    return added;
}

bool HostImageList::Replace(int index, const XpPixmapBase& source, int x, int y,
                            HostImageMirror mirror) {
    // AddCell does not check its index, and would take a negative one as a request to append.
    if (index < 0 || index >= Count()) {
        return false;
    }
    return AddCell(source, x, y, nullptr, mirror, index) == index;
}

void HostImageList::Remove(int index) {
    if (index >= 0 && index < Count()) {
        cells_.erase(cells_.begin() + index);
        // Overlay numbers keep naming the same cells.
        for (int& cell : overlays_) {
            // If overlays name cells 2, 5 and 7, removing cell 5 leaves 2, clears 5 to -1 and
            // turns 7 into 6.
            cell = cell == index ? -1 : cell > index ? cell - 1 : cell;
        }
    }
}

HostImageList HostImageList::MakeDisabled() const {
    HostImageList disabled(*this);
    for (auto& cell : disabled.cells_) {
        const XpPlaneBase& plane = *cell->GetPlane(0);
        for (int y = 0; y < plane.height; ++y) {
            uint8_t* row = plane.Row(y);
            for (int x = 0; x < plane.width; ++x) {
                // Alpha 255 becomes 63 and 128 becomes 32. The colour bytes stay as they are
                // because the alpha is straight, not premultiplied.
                row[x * 4 + 3] = static_cast<uint8_t>((row[x * 4 + 3] * 64) >> 8);
            }
        }
    }
    return disabled;
}

bool HostImageList::SetOverlayImage(int image, int overlay) {
    // Slot 0 is never filled, as overlay 0 means none in Draw.
    if (overlay < 1 || overlay > kMaxOverlay || image < 0 || image >= Count()) {
        return false;
    }
    overlays_[static_cast<size_t>(overlay)] = image;
    return true;
}

int HostImageList::GetOverlayImage(int overlay) const {
    return overlay >= 1 && overlay <= kMaxOverlay ? overlays_[static_cast<size_t>(overlay)] : -1;
}

void HostImageList::Draw(HostCanvas& canvas, int index, XpPoint to, uint8_t opacity,
                         int overlay) const {
    const XpPixmapBase* image = Image(index);
    if (image == nullptr) {
        return;
    }
    canvas.DrawPixmap(to, *image, XpRect(0, 0, width_, height_), opacity);
    // An unset or invalid overlay number becomes -1, for which Image returns null, so no mark is
    // drawn.
    if (const XpPixmapBase* mark = Image(GetOverlayImage(overlay))) {
        canvas.DrawPixmap(to, *mark, XpRect(0, 0, width_, height_), opacity);
    }
}

// The list keeps ownership. Adding cells does not move a picture, but replacing or removing its
// cell, Clear, or destroying the list ends the pointer's life.
const XpPixmapBase* HostImageList::Image(int index) const {
    return index >= 0 && index < Count() ? cells_[static_cast<size_t>(index)].get() : nullptr;
}

int HostImageList::AddIcon(const HostIcon& icon) {
    XpPixmapBgraHeap picture;
    if (!icon.ToPixmap({width_, height_}, &picture)) {
        return -1;
    }
    return Add(picture, 0, 0);
}

bool HostImageList::ReplaceIcon(int index, const HostIcon& icon) {
    XpPixmapBgraHeap picture;
    // The index is tested first, so no icon is drawn for a cell that does not exist.
    return index >= 0 && index < Count() && icon.ToPixmap({width_, height_}, &picture) &&
           Replace(index, picture, 0, 0);
}

QPixmap HostImageListPixmap(const HostImageList& list, int index, int overlay) {
    if (list.Image(index) == nullptr) {
        return QPixmap();
    }
    const HostSize size = list.ImageSize();
    QImage cell(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The inner block ends the painter, and the canvas over it before that, so painting is
        // finished when the image is converted.
        QPainter painter(&cell);
        if (std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter)) {
            list.Draw(*canvas, index, XpPoint(0, 0), 255, overlay);
        }
    }
    return QPixmap::fromImage(cell);
}

QIcon HostImageListIcon(const HostImageList& list, int index, int selectedIndex, int overlay) {
    if (list.Image(index) == nullptr) {
        return QIcon();
    }
    QIcon icon;
    icon.addPixmap(HostImageListPixmap(list, index, overlay), QIcon::Normal);
    icon.addPixmap(HostImageListPixmap(
                       list, list.Image(selectedIndex) != nullptr ? selectedIndex : index, overlay),
                   QIcon::Selected);
    return icon;
}
