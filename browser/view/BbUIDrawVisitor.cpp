/*
 * Draws view objects into the back buffer of the current screen. Fills and pixmaps are written
 * into the pixmap that Target returns, while gradients, hatches and texts go through the screen's
 * canvas; without a usable buffer no pixels are drawn. Contents and movie scenes each work out
 * their own state, icon and pixmap and then share DrawPicture, which places the image, its shadow
 * and its badges. Ranking and comment drawing also read the stocker's active record and register
 * the area they used, so the screen and the hit-test group have to be set before them.
 */
#include "browser/view/BbUIDrawVisitor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIScreen.h"
#include "framework/FfApplication.h"
#include "host/qtdraw/HostCanvas.h"
#include "imaging/XpPixmapBlit.h"

namespace {

constexpr int32_t kFineThumbnailEdge = 112;  // cells above it use the fine thumbnail
constexpr int32_t kStatusEdited = 0x1;       // bit of the contents' status flag

XpColor Rgb(int r, int g, int b) {
    return XpColor(r, g, b, 255);
}

// The shadow level of a cell edge: none below 32 pixels, one line below 60, else two.
int32_t ShadowLevel(int32_t edge) {
    return edge < 32 ? 0 : edge < 60 ? 1 : 2;
}

// A result of 0 stands for an empty pixmap or one without a plane; it matches no case in
// DrawPixmapRect, so such a pixmap is skipped.
int32_t BitsPerPixel(const XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    return pixmap.IsEmpty() || plane == nullptr ? 0 : plane->GetBitsPerPixel();
}

// A record whose contents are gone locks to null and so cannot match the live contents the callers
// pass.
bool SameContents(const XpWeakPtr<BbContents>& a, const XpSharedPtr<BbContents>& b) {
    return a.Lock().get() == b.get();
}

}  // namespace

const XpColor BbUIDrawVisitor::kBlack = Rgb(0, 0, 0);
const XpColor BbUIDrawVisitor::kWhite = Rgb(255, 255, 255);
const XpColor BbUIDrawVisitor::kFailedFrame = Rgb(179, 179, 179);
const XpColor BbUIDrawVisitor::kPendingFrame = Rgb(224, 223, 223);
const XpColor BbUIDrawVisitor::kHotComment = Rgb(191, 191, 191);
const XpColor BbUIDrawVisitor::kPlaceholder = Rgb(210, 210, 210);
const XpColor BbUIDrawVisitor::kHeaderTop = Rgb(127, 127, 127);
const XpColor BbUIDrawVisitor::kHeaderBottom = Rgb(102, 102, 102);
const XpColor BbUIDrawVisitor::kHighlightTop = Rgb(125, 173, 255);
const XpColor BbUIDrawVisitor::kHighlightBottom = Rgb(42, 58, 149);

BbUIDrawResources BbUIDrawResources::FromApplication() {
    BbUIDrawResources resources;
    // Without an application the pointers stay null, and the users of each manager test for that:
    // texts, badges and hit records are left out while plain fills still work.
    if (const FfApplication* app = FfGetApplication()) {
        resources.text = app->GetTextManager();
        resources.badges = app->GetBadgeManager();
        resources.stocker = app->GetHitTestStocker();
    }
    return resources;
}

BbUIDrawVisitor::BbUIDrawVisitor() : resources_(BbUIDrawResources::FromApplication()) {}

BbUIDrawVisitor::~BbUIDrawVisitor() = default;

// Null covers a missing screen, a missing pixmap and an empty one alike, so one test is enough for
// the callers. A result other than null also proves that screen_ is set, which the canvas users
// depend on.
XpPixmapBgr24* BbUIDrawVisitor::Target() const {
    if (screen_ == nullptr) {
        return nullptr;
    }
    XpPixmapBgr24* pixmap = screen_->GetPixmap();
    return pixmap != nullptr && !pixmap->IsEmpty() ? pixmap : nullptr;
}

bool BbUIDrawVisitor::IsVisible(const BbUIObject& object) const {
    return object.GetDrawOpacity() > 0 && XpRect::Intersects(object.GetDrawRect(), clip_);
}

XpColor BbUIDrawVisitor::GetBackgroundColor() const {
    return screen_ != nullptr ? screen_->GetBackgroundColor() : kWhite;
}

// Works as a blend against the plain background colour, not against the pixels already drawn. The
// shift divides by 256, so opacity 255 stops just short of the full colour: white over black gives
// 255 * 255 >> 8 = 254.
XpColor BbUIDrawVisitor::Fade(const XpColor& color, int32_t opacity) const {
    const XpColor background = GetBackgroundColor();
    return background + (((color - background) * opacity) >> 8);
}

void BbUIDrawVisitor::ClearScreen() {
    XpPixmapBgr24* pixmap = Target();
    if (pixmap == nullptr) {
        return;
    }
    const XpColor background = GetBackgroundColor();
    // memset repeats a single byte value, which suits white because its three channels are all
    // 255. The mask limits the comparison to the 24 colour bits.
    if ((background.ToColorRef() & 0xFFFFFF) == 0xFFFFFF) {
        std::memset(pixmap->GetPixelMemory(), 255, static_cast<size_t>(pixmap->GetByteCount()));
        return;
    }
    FillRect(XpRect(0, 0, pixmap->GetWidth(), pixmap->GetHeight()), background);
}

void BbUIDrawVisitor::FillRect(const XpRect& r, const XpColor& color) {
    if (XpPixmapBgr24* pixmap = Target()) {
        XpPixmapFillRectBGR24(*pixmap, r.left, r.top, r.GetWidth(), r.GetHeight(), color.GetRed(),
                              color.GetGreen(), color.GetBlue());
    }
}

// Right and bottom are exclusive, so the far edges lie at right - 1 and bottom - 1. The corner
// pixels are filled twice, which changes nothing because FillRect is given no opacity.
void BbUIDrawVisitor::FrameRect(const XpRect& r, const XpColor& color) {
    FillRect(XpRect(r.left, r.top, r.right, r.top + 1), color);
    FillRect(XpRect(r.left, r.bottom - 1, r.right, r.bottom), color);
    FillRect(XpRect(r.left, r.top, r.left + 1, r.bottom), color);
    FillRect(XpRect(r.right - 1, r.top, r.right, r.bottom), color);
}

// The fill is inset by one pixel on each side, so it does not cover the frame drawn before it.
void BbUIDrawVisitor::FillFramedRect(const XpRect& r, const XpColor& fill, const XpColor& frame) {
    FrameRect(r, frame);
    FillRect(XpRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), fill);
}

void BbUIDrawVisitor::FrameRoundedRect(const XpRect& r, const XpColor& color) {
    FillRect(XpRect(r.left + 1, r.top, r.right - 1, r.top + 1), color);
    FillRect(XpRect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom), color);
    FillRect(XpRect(r.left, r.top + 1, r.left + 1, r.bottom - 1), color);
    FillRect(XpRect(r.right - 1, r.top + 1, r.right, r.bottom - 1), color);
}

void BbUIDrawVisitor::FillRoundedRect(const XpRect& r, const XpColor& fill, const XpColor& frame) {
    FillRect(XpRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), fill);
    FrameRoundedRect(r, frame);
}

void BbUIDrawVisitor::FillColumnStripes(const XpRect& rect, const XpColor& color1,
                                        const XpColor& color2) {
    XpPixmapBgr24* pixmap = Target();
    XpRect r;
    // The rows below are written through raw pointers, so the rectangle has to be cut to the
    // pixmap first; an empty intersection ends the call.
    if (pixmap == nullptr ||
        !r.Intersect(rect, XpRect(0, 0, pixmap->GetWidth(), pixmap->GetHeight()))) {
        return;
    }
    // Bytes are stored in blue, green, red order to match the pixels of the back buffer, so each
    // pixel is one three-byte copy.
    const uint8_t colors[2][3] = {
        {static_cast<uint8_t>(color1.GetBlue()), static_cast<uint8_t>(color1.GetGreen()),
         static_cast<uint8_t>(color1.GetRed())},
        {static_cast<uint8_t>(color2.GetBlue()), static_cast<uint8_t>(color2.GetGreen()),
         static_cast<uint8_t>(color2.GetRed())}};
    const XpPlaneBase* plane = pixmap->GetPlane(0);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = plane->Row(y) + static_cast<int64_t>(r.left) * 3;
        for (int32_t x = r.left; x < r.right; ++x, p += 3) {
            // The parity comes from the absolute column, not from the distance to the rectangle's
            // left edge, so stripes of neighbouring or partly redrawn rectangles line up.
            std::memcpy(p, colors[x & 1], 3);
        }
    }
}

void BbUIDrawVisitor::FillGradientVertical(const XpRect& rect, const XpColor& top,
                                           const XpColor& bottom) {
    // The order matters: Target returns null when there is no screen, so screen_ is only
    // dereferenced once it is known to be set.
    if (Target() == nullptr || screen_->GetDC() == nullptr) {
        return;
    }
    screen_->GetDC()->FillGradientV(rect, top.ToColorRef(), bottom.ToColorRef());
}

// From the edges inward the bar has one solid line, two hatched rows and then the gradient. With a
// height of 20 the lines are rows 0 and 19, the hatches rows 1 to 2 and 17 to 18, and the gradient
// rows 3 to 16. A bar of 6 rows or fewer leaves no room for the gradient.
void BbUIDrawVisitor::DrawHeaderBar(const XpRect& r, int32_t opacity, const XpColor& top,
                                    const XpColor& bottom, int32_t patternX) {
    const XpColor t = Fade(top, opacity);
    const XpColor b = Fade(bottom, opacity);
    FillRect(XpRect(r.left, r.top, r.right, r.top + 1), t);
    FillGradientVertical(XpRect(r.left, r.top + 3, r.right, r.bottom - 3), t, b);
    FillRect(XpRect(r.left, r.bottom - 1, r.right, r.bottom), b);
    HostCanvas* canvas = Target() != nullptr ? screen_->GetDC() : nullptr;
    if (canvas == nullptr) {
        return;
    }
    // The pattern's set bits show the background colour and its clear bits the bar colour:
    // background, bar, bar, background from the brush origin.
    std::array<uint8_t, 8> rows;
    rows.fill(kHatchRow);
    // The text and background colours are state of the canvas that outlasts this call, so they are
    // read here and put back at the end; otherwise later drawing on the same canvas would inherit
    // the hatch colours.
    const XpColorRef previousText = canvas->TextColor();
    const XpColorRef previousBack = canvas->BackColor();
    canvas->SetTextColor(GetBackgroundColor().ToColorRef());
    canvas->SetBackColor(t.ToColorRef());
    canvas->FillPattern(XpRect(r.left, r.top + 1, r.right, r.top + 3), rows, XpPoint(patternX, 0));
    // Only the bar colour changes for the lower hatch, so that it matches the end of the gradient;
    // the gaps keep the screen background.
    canvas->SetBackColor(b.ToColorRef());
    canvas->FillPattern(XpRect(r.left, r.bottom - 3, r.right, r.bottom - 1), rows,
                        XpPoint(patternX, 0));
    canvas->SetBackColor(previousBack);
    canvas->SetTextColor(previousText);
}

void BbUIDrawVisitor::DrawHeaderBarStyled(const XpRect& rect, int32_t opacity, bool highlighted,
                                          int32_t patternX) {
    DrawHeaderBar(rect, opacity, highlighted ? kHighlightTop : kHeaderTop,
                  highlighted ? kHighlightBottom : kHeaderBottom, patternX);
}

void BbUIDrawVisitor::DrawTextAt(const XpStringT& text, int32_t x, int32_t y, int32_t size,
                                 int32_t flags, const XpColor& color) {
    // The rectangle is a single point without area, so the no-clip flag is what lets the text
    // extend around it.
    DrawTextInRect(text, XpRect(x, y, x, y), size, flags | BbTextFlag::kNoClip, color);
}

void BbUIDrawVisitor::DrawTextInRect(const XpStringT& text, const XpRect& rect, int32_t size,
                                     int32_t flags, const XpColor& color) {
    if (Target() == nullptr || screen_->GetDC() == nullptr || resources_.text == nullptr) {
        return;
    }
    resources_.text->DrawText(group_, *screen_->GetDC(), text, rect, size, color, flags);
}

void BbUIDrawVisitor::DrawPixmapRect(XpSharedPtr<XpPixmapBase> pixmap, int32_t dx, int32_t dy,
                                     int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                                     int32_t sh, int32_t opacity) {
    XpPixmapBgr24* target = Target();
    if (target == nullptr || !pixmap || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    // The reduction is measured against the whole pixmap, not against the source part. For a strip
    // of 16 by 48, a part drawn at 16 by 16 uses nearest because 16 is not below 16, while one
    // drawn at 12 by 12 can be bilinear.
    const bool bilinear = smooth_ > 0 && dw < pixmap->GetWidth() && dh < pixmap->GetHeight();
    switch (BitsPerPixel(*pixmap)) {
        case 24:
            if (bilinear) {
                XpPixmapDrawScaledBilinearBGR24(*target, dx, dy, dw, dh, *pixmap, sx, sy, sw, sh,
                                                opacity);
            } else {
                XpPixmapDrawScaledNearestBGR24(*target, dx, dy, dw, dh, *pixmap, sx, sy, sw, sh,
                                               opacity);
            }
            break;
        case 32:
            if (bilinear) {
                XpPixmapDrawScaledBilinearBGRA(*target, dx, dy, dw, dh, *pixmap, sx, sy, sw, sh,
                                               opacity);
            } else {
                XpPixmapDrawScaledNearestBGRA(*target, dx, dy, dw, dh, *pixmap, sx, sy, sw, sh,
                                              opacity);
            }
            break;
        default:
            break;
    }
}

void BbUIDrawVisitor::DrawPixmap(XpSharedPtr<XpPixmapBase> pixmap, int32_t x, int32_t y,
                                 int32_t width, int32_t height, int32_t opacity) {
    if (!pixmap) {
        return;
    }
    // The size is read before the call because the pointer is moved into it, and the order in
    // which arguments are evaluated is not fixed.
    const int32_t sw = pixmap->GetWidth();
    const int32_t sh = pixmap->GetHeight();
    DrawPixmapRect(std::move(pixmap), x, y, width, height, 0, 0, sw, sh, opacity);
}

void BbUIDrawVisitor::DrawPixmapInRect(XpSharedPtr<XpPixmapBase> pixmap, const XpRect& rect,
                                       int32_t opacity, bool fit) {
    if (!pixmap) {
        return;
    }
    if (!fit) {
        DrawPixmap(std::move(pixmap), rect.left, rect.top, rect.GetWidth(), rect.GetHeight(),
                   opacity);
        return;
    }
    int32_t w = 0;
    int32_t h = 0;
    XpFitSizeInside(pixmap->GetWidth(), pixmap->GetHeight(), rect.GetWidth(), rect.GetHeight(), w,
                    h);
    // Half of the unused space goes on each side, rounded down: a picture fitted to 100 by 75 in a
    // square of 100 starts at column 0 and row 12.
    DrawPixmap(std::move(pixmap), rect.left + (rect.GetWidth() - w) / 2,
               rect.top + (rect.GetHeight() - h) / 2, w, h, opacity);
}

void BbUIDrawVisitor::DrawContents(BbUIObjectContents& object, const XpRect& rect, bool shadow) {
    const XpSharedPtr<BbContents> contents = object.GetContents();
    if (!contents) {
        return;
    }
    XpSharedPtr<XpPixmapBase> typeBadge;
    XpSharedPtr<XpPixmapBase> editedBadge;
    if (resources_.badges != nullptr) {
        typeBadge = resources_.badges->GetTypeBadge(*contents);
        // The edited badge is fetched only for contents with this status bit. DrawThumbnail tests
        // the bit again and passes it on, so a badge handed in directly for unedited contents is
        // not drawn.
        if ((contents->GetStatusFlag() & kStatusEdited) != 0) {
            editedBadge = resources_.badges->GetBadge(BbBadgeManager::kEdited);
        }
    }
    DrawThumbnail(object, rect, typeBadge, editedBadge, shadow);
}

void BbUIDrawVisitor::DrawContentsDefault(BbUIObjectContents& object, const XpRect& rect) {
    DrawContents(object, rect, !object.IsSelected());
}

void BbUIDrawVisitor::DrawShadow(int32_t level, int32_t x, int32_t y, int32_t tw, int32_t th,
                                 int32_t opacity) {
    const XpColor background = GetBackgroundColor();
    const XpColor toBlack = kBlack - background;
    // The shift by 16 combines the opacity and the strength of the line: at opacity 255 the factor
    // 128 moves the background about halfway to black, and 64 below about a quarter.
    const XpColor dark = background + ((toBlack * (opacity * 128)) >> 16);
    const XpColor light = background + ((toBlack * (opacity * 64)) >> 16);
    // The lines lie outside the picture, to the right and below, shifted as if cast from the top
    // left. For a picture of 100 by 80 at (0, 0) the dark lines are row 80 from column 1 to 100
    // and column 100 from row 1 to 80; the light ones lie one pixel further out.
    if (level == 2) {
        FillRect(XpRect(x + 1, y + th, x + 1 + tw, y + th + 1), dark);
        FillRect(XpRect(x + tw, y + 1, x + tw + 1, y + 1 + th), dark);
        FillRect(XpRect(x + 2, y + th + 1, x + 2 + tw, y + th + 2), light);
        FillRect(XpRect(x + tw + 1, y + 2, x + tw + 2, y + 2 + th), light);
    } else if (level == 1) {
        FillRect(XpRect(x + 1, y + th, x + 1 + tw, y + th + 1), light);
        FillRect(XpRect(x + tw, y + 1, x + tw + 1, y + 1 + th), light);
    }
}

void BbUIDrawVisitor::DrawBadges(const XpRect& cell, int32_t ax, int32_t ay,
                                 const XpSharedPtr<XpPixmapBase>& typeBadge,
                                 const XpSharedPtr<XpPixmapBase>& editedBadge, bool edited) {
    const int32_t w = cell.GetWidth();
    const int32_t h = cell.GetHeight();
    // Badges need both edges to be at least 24 pixels and one of them at least 48: a cell of 30 by
    // 60 shows them, one of 40 by 40 does not.
    if (w < 24 || h < 24 || (w < 48 && h < 48)) {
        return;
    }
    if (typeBadge) {
        const int32_t bw = typeBadge->GetWidth();
        const int32_t bh = typeBadge->GetHeight();
        DrawPixmap(typeBadge, ax - bw, ay - bh, bw, bh, 255);
        // ax is the right edge for the next badge. Moving it past the type badge and a gap of 2
        // puts the edited badge to the left; without a type badge the edited one takes the corner
        // itself.
        ax -= bw + 2;
    }
    if (edited && editedBadge) {
        const int32_t bw = editedBadge->GetWidth();
        const int32_t bh = editedBadge->GetHeight();
        // The edited badge is left out when it would not stay more than 2 pixels clear of the
        // cell's left edge. The type badge is placed first and so takes precedence in narrow
        // cells.
        if (ax - bw > cell.left + 2) {
            DrawPixmap(editedBadge, ax - bw, ay - bh, bw, bh, 255);
        }
    }
}

// Besides returning the opacity, for example 127 for 255, this switches off smooth_ for the pixmap
// drawing that follows. Callers therefore have to save smooth_ before the call.
int32_t BbUIDrawVisitor::DimForRanking(const BbContents& contents, int32_t opacity) {
    if (contents.GetRanking() < 0) {
        smooth_ = 0;
        return opacity / 2;
    }
    return opacity;
}

void BbUIDrawVisitor::DrawPicture(const XpRect& r, int32_t state,
                                  const XpSharedPtr<XpPixmapBase>& icon,
                                  const XpSharedPtr<XpPixmapBase>& pixmap, bool shadow,
                                  int32_t opacity, const XpSharedPtr<XpPixmapBase>& typeBadge,
                                  const XpSharedPtr<XpPixmapBase>& editedBadge, bool edited) {
    const int32_t w = r.GetWidth();
    const int32_t h = r.GetHeight();
    // A negative state selects the failed box. Without an icon nothing is drawn, not even the
    // frame, so a visitor without a badge manager leaves such cells blank.
    if (state < 0) {
        if (!icon) {
            return;
        }
        FillFramedRect(r, Fade(kWhite, opacity), Fade(kFailedFrame, opacity));
        if (w <= 2 || h <= 2) {
            return;
        }
        const int32_t level = ShadowLevel(h);
        int32_t iw = icon->GetWidth();
        int32_t ih = icon->GetHeight();
        // The icon is fitted only when it is too large, so a small one keeps its size. The 4
        // pixels hold the frame and one free pixel on each side: in a cell of 40 by 40 an icon of
        // 48 by 48 is fitted into 36 by 36.
        if (iw > w - 4 || ih > h - 4) {
            XpFitSizeInside(icon->GetWidth(), icon->GetHeight(), w - 4, h - 4, iw, ih);
        }
        DrawPixmap(icon, r.left + (w - iw) / 2, r.top + (h - ih) / 2, iw, ih, opacity);
        if (shadow) {
            DrawShadow(level, r.left, r.top, w, h, opacity);
        }
        DrawBadges(r, r.left + w - level, r.top + h - level, typeBadge, editedBadge, edited);
        return;
    }
    // This test comes before the size check below, so even a tiny cell shows the frame while its
    // thumbnail is pending.
    if (!pixmap) {
        FrameRect(r, kPendingFrame);
        return;
    }
    if (w <= 2 || h <= 2) {
        return;
    }
    // The shorter edge of the cell decides, not the size of the fitted picture: a cell of 100 by
    // 50 gets the single line of level 1. The shadow is then drawn around the picture itself.
    const int32_t level = ShadowLevel(std::min(w, h));
    int32_t tw = 0;
    int32_t th = 0;
    XpFitSizeInside(pixmap->GetWidth(), pixmap->GetHeight(), w, h, tw, th);
    const int32_t x = r.left + (w - tw) / 2;
    const int32_t y = r.top + (h - th) / 2;
    DrawPixmap(pixmap, x, y, tw, th, opacity);
    if (shadow) {
        DrawShadow(level, x, y, tw, th, opacity);
    }
    // The corner is that of the fitted picture, moved inward by the shadow level. For a picture of
    // 100 by 75 at (0, 12) with level 2 the badges end at column 98 and row 85.
    DrawBadges(r, x + tw - level, y + th - level, typeBadge, editedBadge, edited);
}

void BbUIDrawVisitor::DrawThumbnail(BbUIObjectContents& object, const XpRect& rect,
                                    XpSharedPtr<XpPixmapBase> typeBadge,
                                    XpSharedPtr<XpPixmapBase> editedBadge, bool shadow) {
    const XpSharedPtr<BbContents> contents = object.GetContents();
    if (!contents) {
        return;
    }
    // Saved before DimForRanking can clear it and restored after the drawing; without this, one
    // contents object ranked below zero would turn smoothing off for those drawn after it.
    const int32_t savedSmooth = smooth_;
    const int32_t opacity = DimForRanking(*contents, object.GetDrawOpacity());
    const int32_t state = contents->GetThumbnailState();
    XpSharedPtr<XpPixmapBase> icon;
    XpSharedPtr<XpPixmapBase> pixmap;
    if (state < 0) {
        if (resources_.badges != nullptr) {
            icon = resources_.badges->GetThumbnailStateBadge(*contents);
        }
    } else {
        // One edge above the limit is enough, so a cell of 120 by 90 asks for the fine thumbnail
        // first. Each size falls back to the other, and only when both are missing does
        // DrawPicture show the pending frame.
        if (rect.GetWidth() > kFineThumbnailEdge || rect.GetHeight() > kFineThumbnailEdge) {
            pixmap = contents->GetFineThumbnail();
        }
        if (!pixmap) {
            pixmap = contents->GetThumbnail();
        }
        if (!pixmap) {
            pixmap = contents->GetFineThumbnail();
        }
    }
    DrawPicture(rect, state, icon, pixmap, shadow, opacity, typeBadge, editedBadge,
                (contents->GetStatusFlag() & kStatusEdited) != 0);
    smooth_ = savedSmooth;
}

void BbUIDrawVisitor::DrawSceneThumbnail(BbUIObjectContentsMeta& object, const XpRect& rect,
                                         XpSharedPtr<XpPixmapBase> badge, bool shadow) {
    const XpSharedPtr<BbContents> contents = object.GetContents();
    const XpSharedPtr<BbContentsVideoThumbnail> scene = object.GetVideoThumbnail();
    if (!contents || !scene) {
        return;
    }
    const int32_t savedSmooth = smooth_;
    // The ranking belongs to the movie's contents while the state below belongs to the scene, so a
    // movie ranked below zero dims each of its scenes, whatever their own states are.
    const int32_t opacity = DimForRanking(*contents, object.GetDrawOpacity());
    const int32_t state = scene->GetPixmapState();
    XpSharedPtr<XpPixmapBase> icon;
    XpSharedPtr<XpPixmapBase> pixmap;
    if (state < 0) {
        if (resources_.badges != nullptr) {
            icon = resources_.badges->GetStateBadge(state);
        }
    } else {
        pixmap = scene->GetPixmap();
    }
    // A scene has no edited mark of its own, so the edited badge is passed empty and its flag
    // false.
    DrawPicture(rect, state, icon, pixmap, shadow, opacity, badge, XpSharedPtr<XpPixmapBase>(),
                false);
    smooth_ = savedSmooth;
}

void BbUIDrawVisitor::DrawRanking(BbUIObjectContents& object, const XpRect& rect) {
    const XpSharedPtr<BbContents> contents = object.GetContents();
    const XpSharedPtr<XpPixmapBase> star = resources_.badges != nullptr
                                               ? resources_.badges->GetBadge(BbBadgeManager::kStar)
                                               : XpSharedPtr<XpPixmapBase>();
    if (rect.IsEmpty() || !contents || !star) {
        return;
    }
    const int32_t ranking = contents->GetRanking();
    // Rankings below zero show no filled stars, but the record registered below keeps the value as
    // it is.
    const int32_t ranked = std::max(ranking, 0);
    const int32_t opacity = object.GetDrawOpacity();
    // A hover count below 1 leaves the preview loop unused, so this start value means that no
    // preview is shown.
    int32_t hover = -2;
    XpSharedPtr<BbRankingData> active;
    if (resources_.stocker != nullptr) {
        active = XpSharedPtr<BbRankingData>(
            resources_.stocker->GetItem(group_, BbHitTestKind::kRanking));
    }
    if (active) {
        if (SameContents(active->contents, contents)) {
            hover = active->hoverCount;
        } else {
            // A preview on one selected item shows on every selected item.
            if (object.IsSelected()) {
                hover = active->hoverCount;
            }
            // The active record belongs to another contents object. Only its hover count is
            // borrowed; dropping the pointer makes the code below create a new record instead of
            // overwriting that one.
            active = XpSharedPtr<BbRankingData>();
        }
    }
    const int32_t cw = star->GetWidth();
    // The star badge is a strip of three rows of equal height: row 0 for unfilled stars, row 1 for
    // the ranking and row 2 for the preview.
    const int32_t ch = star->GetHeight() / 3;
    int32_t sw = cw;
    int32_t sh = ch;
    int32_t rh = ch;
    const int32_t width = rect.GetWidth();
    // Stars are shrunk to fit five in a row but not enlarged. With stars of 16 by 16 and a width
    // of 60, which is below 80, sw becomes 60 / 5 = 12 and sh 16 * 12 / 16 = 12.
    if (width < 5 * cw) {
        sw = width / 5;
        sh = cw > 0 ? ch * sw / cw : 0;
        rh = sw;
    }
    // A width under 5 pixels gives stars of width 0; returning here means that no empty area is
    // registered for hit testing.
    if (5 * sw < 1) {
        return;
    }
    const int32_t left = rect.left + (width - 5 * sw) / 2;
    const int32_t top = rect.top + (rect.GetHeight() - rh) / 2;
    int32_t x = left;
    int32_t drawn = 0;
    // x and the number drawn are shared by the three loops, so each continues where the one before
    // stopped. Hover 2 with ranking 4 gives two preview stars, two ranked and one unfilled; hover
    // 4 with ranking 2 gives four preview stars and one unfilled.
    auto draw = [&](int32_t row) {
        DrawPixmapRect(star, x, top, sw, sh, 0, row * ch, cw, ch, opacity);
        x += sw;
        ++drawn;
    };
    if (hover >= 1) {
        while (drawn < std::min(hover, 5)) {
            draw(2);
        }
    }
    while (drawn < std::min(ranked, 5)) {
        draw(1);
    }
    while (drawn < 5) {
        draw(0);
    }
    // Reusing the active record keeps the fields not assigned here, such as the hover count,
    // across repaints, while the geometry and ranking are brought up to date.
    XpSharedPtr<BbRankingData> record = active ? active : XpMakeShared<BbRankingData>();
    // The area covers just the five stars, not the whole rectangle, so a position inside it can be
    // related to a star through starWidth.
    record->rect = XpRect(left, top, left + 5 * sw, top + rh);
    record->contents = contents;
    record->ranking = ranking;
    record->starWidth = sw;
    record->starHeight = sh;
    record->selected = object.IsSelected();
    if (resources_.stocker != nullptr) {
        resources_.stocker->AddArea(group_, BbHitTestKind::kRanking,
                                    XpSharedPtr<BbHitTestData>(record));
    }
}

void BbUIDrawVisitor::DrawComment(BbUIObjectContents& object, const XpRect& rect, int32_t size,
                                  int32_t flags, const XpColor& color) {
    const XpSharedPtr<BbContents> contents = object.GetContents();
    if (rect.IsEmpty() || !contents) {
        return;
    }
    const int32_t opacity = object.GetDrawOpacity();
    XpSharedPtr<BbCommentData> active;
    if (resources_.stocker != nullptr) {
        active = XpSharedPtr<BbCommentData>(
            resources_.stocker->GetItem(group_, BbHitTestKind::kComment));
    }
    // Unlike the ranking preview, the hot state is not shared with other selected items: a record
    // of other contents is ignored and left unchanged.
    if (active && !SameContents(active->contents, contents)) {
        active = XpSharedPtr<BbCommentData>();
    }
    const bool hot = active && active->hot;
    if (hot) {
        XpRect frame = rect;
        // Growing the rectangle by 2 puts the one-pixel frame outside the text area with a free
        // pixel between them.
        frame.Inflate(2, 2);
        FrameRect(frame, Fade(kHotComment, opacity));
    }
    XpStringT text = contents->GetComment();
    XpColor textColor = color;
    // The placeholder replaces only the local text and colour. The contents keep their empty
    // comment, and the area is still registered, so an empty comment can be hit as well.
    if (text.IsEmpty()) {
        text = XpStringT(kAddComment);
        textColor = kPlaceholder;
    }
    DrawTextInRect(text, rect, size, flags, Fade(textColor, opacity));
    // As with the ranking, the active record is reused so that its hot flag survives the repaint;
    // a new record is made for other contents.
    XpSharedPtr<BbCommentData> record = active ? active : XpMakeShared<BbCommentData>();
    record->contents = contents;
    record->rect = rect;
    record->selected = object.IsSelected();
    if (resources_.stocker != nullptr) {
        resources_.stocker->AddArea(group_, BbHitTestKind::kComment,
                                    XpSharedPtr<BbHitTestData>(record));
    }
}
