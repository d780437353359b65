// Numbers drawn with an edge (the day numbers of the month calendar): the digits in the fill
// colour at the requested pixel size inside an outline of about 3 pixels in the edge colour,
// rendered at twice the size without antialiasing and reduced 2:1, so the coverage becomes the
// alpha of a BGRA pixmap meant to be drawn with its per-pixel alpha. Each rendering is kept for
// reuse, keyed by the whole number, size and both colours. The application object owns the one
// instance, made without arguments. Safe from any thread once the GUI application exists (the
// cache has its own lock; a rendering is made outside it).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"

class BbEdgedNumber {
  public:
    BbEdgedNumber();
    virtual ~BbEdgedNumber();
    BbEdgedNumber(const BbEdgedNumber&) = delete;
    BbEdgedNumber& operator=(const BbEdgedNumber&) = delete;

    // The kept rendering, made on the first request: a heap BGRA pixmap of about
    // (width + 6) x (height + 6) of the number's text; empty (zero size) when no memory.
    XpSharedPtr<XpPixmapBase> GetPixmap(int32_t number, int32_t size, const XpColor& fill,
                                        const XpColor& edge);

    // The face the numbers are drawn in.
    static constexpr const char16_t* kFace = u"Tahoma";

  private:
    static XpSharedPtr<XpPixmapBase> CreatePixmap(int32_t number, int32_t size, const XpColor& fill,
                                                  const XpColor& edge);

    using Key = std::tuple<int32_t, int32_t, XpColorRef, XpColorRef>;
    std::map<Key, XpSharedPtr<XpPixmapBase>> pixmaps_;
    std::mutex lock_;
};
