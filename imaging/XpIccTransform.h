// A colour transform between two ICC profile files by LittleCMS, perceptual, on 24-bit BGR
// pixels in place: the print job's colour matching from a page's own colour space to the
// printer's. Made once per job and colour space; Apply may run on any one thread at a time.
#pragma once

#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class XpIccTransform {
  public:
    // Null when either file cannot be read as an RGB profile or LittleCMS refuses the pair.
    static std::unique_ptr<XpIccTransform> Create(const XpStringT& sourceProfile,
                                                  const XpStringT& targetProfile);
    ~XpIccTransform();
    XpIccTransform(const XpIccTransform&) = delete;
    XpIccTransform& operator=(const XpIccTransform&) = delete;

    // Converts every pixel of a 24-bit BGR pixmap; false for another layout.
    bool Apply(XpPixmapBase& pixmap) const;

  private:
    explicit XpIccTransform(void* transform);
    void* transform_;
};
