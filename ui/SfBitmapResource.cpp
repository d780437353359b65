/*
 * Turns a resource id, or a rectangle of a loaded bitmap, into a picture the caller owns. Failure
 * is a null result, so a load must be tested before its picture serves as a source.
 */
#include "ui/SfBitmapResource.h"

#include <string>

#include "host/ui/HostApplication.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpStringT.h"

std::unique_ptr<XpPixmapBase> SfLoadBitmapResource(uint32_t id) {
    const HostApplication* app = HostApplication::Instance();
    if (app == nullptr || id == 0) {
        return nullptr;
    }
    return XpPixmapLoadFromResource(XpFromUtf8(app->Resources().Folder()),
                                    XpFromUtf8(std::to_string(id)));
}

std::unique_ptr<XpPixmapBgr24> SfFlattenBitmap(const XpPixmapBase& source, int sx, int sy,
                                               int width, int height, XpColorRef background) {
    // The rectangle may touch the far edge: a source 16 wide takes sx 8 with width 8, but not sx
    // 9.
    if (width <= 0 || height <= 0 || sx < 0 || sy < 0 || sx + width > source.GetWidth() ||
        sy + height > source.GetHeight()) {
        return nullptr;
    }
    auto picture = std::make_unique<XpPixmapBgr24>();
    if (picture->Create(width, height) != kXpOk) {
        return nullptr;
    }
    if (source.GetPlaneBitsPerPixel(0) == 32) {
        // The fill goes first because the blend mixes into what the picture already holds. Red is
        // the low byte: 0x102030 is passed as 48, 32, 16.
        XpPixmapFillBgr(*picture, static_cast<int>(background & 0xFF),
                        static_cast<int>((background >> 8) & 0xFF),
                        static_cast<int>((background >> 16) & 0xFF));
        XpPixmapBlendBgraOverBgr(*picture, 0, 0, width, height, source, sx, sy);
    } else if (XpPixmapCopyRectBGR24Checked(*picture, 0, 0, width, height, source, sx, sy) !=
               kXpOk) {
        return nullptr;
    }
    return picture;
}
