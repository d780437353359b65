/*
 * Crops, turns, mirrors and sharpens pixmaps of three bytes per pixel. The crops share CropToNew,
 * the turns and mirrors share Turn and differ in the coordinate mapping they pass to it, and both
 * sharpening forms share SharpenRows. Pixels go from a source plane into separate memory, because
 * these operations still need source pixels after the first ones are written; the in-place forms
 * then copy their temporary back. No state is kept between calls.
 */
#include "imaging/XpPixmapTransform.h"

#include <algorithm>
#include <cstring>

#include "imaging/XpPixmapAccess.h"

namespace {

// Result picks the pixmap type to create, while the copy itself just moves three-byte pixels, so
// the same code serves BGR and interleaved YCbCr.
template <typename Result>
std::unique_ptr<Result> CropToNew(const XpPixmapBase& pixmap, int left, int top, int right,
                                  int bottom) {
    const XpPlaneBase* in = XpPixmapPlane0(pixmap, 24);
    if (in == nullptr) {
        return nullptr;
    }
    // Clamping makes an overhanging rectangle legal: left -5 and right 10 on a pixmap 8 wide
    // become 0 and 8. A rectangle wholly outside ends with right <= left or bottom <= top and
    // gives null below.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, in->width);
    bottom = std::min(bottom, in->height);
    auto result = std::make_unique<Result>();
    // The emptiness tests come first so that Create is never asked for a zero or negative size.
    if (right <= left || bottom <= top || result->Create(right - left, bottom - top) != kXpOk) {
        return nullptr;
    }
    XpPlaneBase& out = *result->GetPlane(0);
    for (int y = top; y < bottom; ++y) {
        std::memcpy(out.Row(y - top), in->Row(y) + left * 3, static_cast<size_t>(right - left) * 3);
    }
    return result;
}

// Writes source pixel (x, y) to the destination position that `place` gives.
template <typename Place>
std::unique_ptr<XpPixmapBgr24NoHandle> Turn(const XpPixmapBase& pixmap, bool swapSides,
                                            Place place) {
    const XpPlaneBase* in = XpPixmapPlane0(pixmap, 24);
    if (in == nullptr) {
        return nullptr;
    }
    auto result = std::make_unique<XpPixmapBgr24NoHandle>();
    // These sizes must fit the mapping: a place that puts y into the column needs swapSides true,
    // or its positions would fall outside a destination that is not square.
    const int w = swapSides ? in->height : in->width;
    const int h = swapSides ? in->width : in->height;
    if (result->Create(w, h) != kXpOk) {
        return nullptr;
    }
    XpPlaneBase& out = *result->GetPlane(0);
    for (int y = 0; y < in->height; ++y) {
        const uint8_t* src = in->Row(y);
        for (int x = 0; x < in->width; ++x) {
            int col, row;
            // The mapping receives the source's width and height, not the destination's. It must
            // be one-to-one and stay in range, since the position is used unchecked and a pixel
            // that no source maps to would never be written.
            place(x, y, in->width, in->height, col, row);
            std::memcpy(out.Row(row) + col * 3, src + x * 3, 3);
        }
    }
    return result;
}

// Both planes must have the same size and separate memory: row y + 1 still reads the unfiltered
// row y after its output has been written.
void SharpenRows(const XpPlaneBase& in, XpPlaneBase& out) {
    const int w = in.width;
    const int h = in.height;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* mid = in.Row(y);
        uint8_t* dst = out.Row(y);
        // A pixel at the edge lacks some of its eight neighbours, so the first and last rows are
        // copied whole, as is every row when the width leaves no inner column.
        if (y == 0 || y == h - 1 || w < 3) {
            std::memcpy(dst, mid, rowBytes);
            continue;
        }
        const uint8_t* up = in.Row(y - 1);
        const uint8_t* down = in.Row(y + 1);
        std::memcpy(dst, mid, 3);
        std::memcpy(dst + (w - 1) * 3, mid + (w - 1) * 3, 3);
        // The index counts bytes, not pixels, so a step of 3 reaches the same channel of the next
        // pixel and one loop serves all three channels.
        for (int i = 3; i < (w - 1) * 3; ++i) {
            const int neighbours = up[i - 3] + up[i] + up[i + 3] + mid[i - 3] + mid[i + 3] +
                                   down[i - 3] + down[i] + down[i + 3];
            // The weights add up to (40 - 8) * 8 = 256, which the shift divides away, so flat
            // areas keep their value. A centre of 100 among neighbours of 90 gives (4000 - 720) *
            // 8 >> 8 = 102; a centre of 0 among 255s goes negative and is clamped to 0.
            dst[i] = XpClampByte(((40 * mid[i] - neighbours) * 8) >> 8);
        }
    }
}

}  // namespace

// Unlike CropToNew, this refuses a rectangle that overhangs the pixmap instead of clamping it.
XpResult XpPixmapCrop(XpPixmapBase& pixmap, int left, int top, int right, int bottom) {
    const XpPlaneBase* in = XpPixmapPlane0(pixmap, 24);
    if (in == nullptr || left < 0 || top < 0 || right > in->width || bottom > in->height ||
        right <= left || bottom <= top) {
        return kXpErrGeneral;
    }
    // The rectangle has already passed the checks, so null here means that the temporary could not
    // be created.
    auto temp = CropToNew<XpPixmapBgr24NoHandle>(pixmap, left, top, right, bottom);
    if (temp == nullptr) {
        return kXpErrOutOfMemory;
    }
    // Re-creating the pixmap replaces its plane, so the wanted pixels must already be in temp, and
    // `in` must not be used from here on.
    const XpResult rc = pixmap.Create(right - left, bottom - top);
    if (rc != kXpOk) {
        return rc;
    }
    const XpPlaneBase& from = *temp->GetPlane(0);
    XpPlaneBase& to = *pixmap.GetPlane(0);
    for (int y = 0; y < to.height; ++y) {
        std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.width) * 3);
    }
    return kXpOk;
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapCropToNew(const XpPixmapBase& pixmap, int left,
                                                         int top, int right, int bottom) {
    return CropToNew<XpPixmapBgr24NoHandle>(pixmap, left, top, right, bottom);
}

std::unique_ptr<XpPixmapYCbCrHeap> XpPixmapCropYCbCrToNew(const XpPixmapBase& pixmap, int left,
                                                          int top, int right, int bottom) {
    // The depth test in CropToNew cannot tell YCbCr from BGR samples, so the channel mask is
    // compared here, after making sure that there is a plane to ask about.
    if (pixmap.GetPlane(0) == nullptr ||
        pixmap.GetPlaneChannelMask(0) != XpPixelYCbCr::kChannelMask) {
        return nullptr;
    }
    return CropToNew<XpPixmapYCbCrHeap>(pixmap, left, top, right, bottom);
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotateLeft(const XpPixmapBase& pixmap) {
    // With a 4 x 2 source the result is 2 x 4, and the top right pixel (3, 0) lands at column 0,
    // row 0.
    return Turn(pixmap, true, [](int x, int y, int w, int, int& col, int& row) {
        col = y;
        row = w - 1 - x;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotateRight(const XpPixmapBase& pixmap) {
    // With a 4 x 2 source the top left pixel (0, 0) lands at column 1, row 0, the top right
    // corner.
    return Turn(pixmap, true, [](int x, int y, int, int h, int& col, int& row) {
        col = h - 1 - y;
        row = x;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotate180(const XpPixmapBase& pixmap) {
    return Turn(pixmap, false, [](int x, int y, int w, int h, int& col, int& row) {
        col = w - 1 - x;
        row = h - 1 - y;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapMirrorHorizontal(const XpPixmapBase& pixmap) {
    return Turn(pixmap, false, [](int x, int y, int w, int, int& col, int& row) {
        col = w - 1 - x;
        row = y;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapMirrorVertical(const XpPixmapBase& pixmap) {
    return Turn(pixmap, false, [](int x, int y, int, int h, int& col, int& row) {
        col = x;
        row = h - 1 - y;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapTranspose(const XpPixmapBase& pixmap) {
    return Turn(pixmap, true, [](int x, int y, int, int, int& col, int& row) {
        col = y;
        row = x;
    });
}

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapTransverse(const XpPixmapBase& pixmap) {
    // With a 4 x 2 source (0, 0) goes to column 1, row 3, while (3, 1) goes to the top left
    // corner.
    return Turn(pixmap, true, [](int x, int y, int w, int h, int& col, int& row) {
        col = h - 1 - y;
        row = w - 1 - x;
    });
}

XpResult XpPixmapSharpen(XpPixmapBase& pixmap) {
    XpPlaneBase* plane = XpPixmapPlane0(pixmap, 24);
    if (plane == nullptr) {
        return kXpErrGeneral;
    }
    XpPixmapBgr24NoHandle temp;
    const XpResult rc = temp.Create(plane->width, plane->height);
    if (rc != kXpOk) {
        return rc;
    }
    // The filter writes to temp and the rows are copied back afterwards, so each sample is
    // computed from unsharpened neighbours.
    SharpenRows(*plane, *temp.GetPlane(0));
    const XpPlaneBase& from = *temp.GetPlane(0);
    for (int y = 0; y < plane->height; ++y) {
        std::memcpy(plane->Row(y), from.Row(y), static_cast<size_t>(plane->width) * 3);
    }
    return kXpOk;
}

XpResult XpPixmapSharpenInto(XpPixmapBase& dst, const XpPixmapBase& src) {
    const XpPlaneBase* in = XpPixmapPlane0(src, 24);
    XpPlaneBase* out = XpPixmapPlane0(dst, 24);
    // Equal data pointers mean source and destination are one buffer, which SharpenRows cannot
    // filter correctly.
    if (in == nullptr || out == nullptr || in->width != out->width || in->height != out->height ||
        in->data == out->data) {
        return kXpErrGeneral;
    }
    SharpenRows(*in, *out);
    return kXpOk;
}
