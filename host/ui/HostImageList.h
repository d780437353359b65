// A list of equal-sized images (the cells of tool bars, menus and lists), each kept as a 32-bit
// BGRA picture with straight alpha. Cells are added from the rectangles of pixmaps: a BGRA
// source keeps its alpha, a BGR source is opaque, or (masked) transparent where it has the mask
// colour; each may be added mirrored left to right (a right-to-left layout). Drawing goes
// through the canvas at an opacity. MakeDisabled gives the list of the same cells at a quarter
// of their alpha (alpha x 64 / 256), the look of disabled buttons. Up to 15 cells can be named
// overlays (1..15), drawn over another cell (a shortcut's arrow, a shared folder's hand). A value;
// the thread that holds it uses it (drawing: the UI thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/uicore/HostGeometry.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class HostCanvas;
class HostIcon;

enum class HostImageMirror { No, Yes };

class HostImageList {
  public:
    HostImageList(int width, int height);
    HostImageList(const HostImageList& other);
    HostImageList& operator=(const HostImageList& other);
    HostImageList(HostImageList&&) noexcept;
    HostImageList& operator=(HostImageList&&) noexcept;
    ~HostImageList();

    HostSize ImageSize() const { return {width_, height_}; }
    int Count() const { return static_cast<int>(cells_.size()); }

    // The cell-sized rectangle of the pixmap at (x, y) as a new cell (the part outside the
    // pixmap transparent); its index, -1 for a pixmap that is neither BGR nor BGRA.
    int Add(const XpPixmapBase& source, int x, int y, HostImageMirror mirror = HostImageMirror::No);
    // The same with the pixels of `mask` colour (compared as BGR) made transparent.
    int AddMasked(const XpPixmapBase& source, int x, int y, XpColorRef mask,
                  HostImageMirror mirror = HostImageMirror::No);
    // Every whole cell of a strip laid left to right; the number added.
    int AddStrip(const XpPixmapBase& strip, HostImageMirror mirror = HostImageMirror::No);
    // Replaces a cell; false outside.
    bool Replace(int index, const XpPixmapBase& source, int x, int y,
                 HostImageMirror mirror = HostImageMirror::No);
    // An icon drawn at the cell size as a new cell; its index, -1 for an empty icon.
    int AddIcon(const HostIcon& icon);
    // Replaces a cell with an icon; false outside or for an empty icon.
    bool ReplaceIcon(int index, const HostIcon& icon);
    void Remove(int index);
    void Clear() {
        cells_.clear();
        overlays_.fill(-1);
    }

    // The same cells at a quarter of their alpha.
    HostImageList MakeDisabled() const;

    static constexpr int kMaxOverlay = 15;
    // Makes cell `image` overlay number `overlay` (1..kMaxOverlay); false outside.
    bool SetOverlayImage(int image, int overlay);
    // The cell of an overlay number; -1 when none is set.
    int GetOverlayImage(int overlay) const;

    // Draws cell `index` with its top-left corner at `to`, then the cell of overlay number
    // `overlay` (0: none) over it at the same place; nothing outside.
    void Draw(HostCanvas& canvas, int index, XpPoint to, uint8_t opacity = 255,
              int overlay = 0) const;
    // The cell's picture (straight-alpha BGRA); null outside.
    const XpPixmapBase* Image(int index) const;

  private:
    int AddCell(const XpPixmapBase& source, int x, int y, const XpColorRef* mask,
                HostImageMirror mirror, int replaceAt);

    int width_;
    int height_;
    std::vector<std::unique_ptr<XpPixmapBgraHeap>> cells_;
    std::array<int, kMaxOverlay + 1> overlays_;  // by overlay number; -1: none
};
