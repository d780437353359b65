// The base of every draw visitor of the view engine: the state of one drawing pass (the back
// buffer, the clip rectangle, the pass number, the smooth-scaling flag and the hit-test group)
// and the drawing operations the per-layout visitors call: fills and frames, the vertical
// gradient and the hatched header bars, texts through the text manager, pixmaps scaled and blended
// with an opacity, contents thumbnails with their shadow and badges, the five ranking stars and the
// comment line; the last two register hit records in the hit-test stocker. It overrides no visit
// slot, so a plain BbUIDrawVisitor draws nothing by itself. Every pixel write is clipped to the
// back buffer and to the source pixmap. A value of one repaint, used on the UI thread only.
#pragma once

#include <cstdint>

#include "browser/view/BbHitTestData.h"
#include "browser/view/BbUIObjectVisitor.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbBadgeManager;
class BbContents;
class BbHitTestStocker;
class BbTextManager;
class BbUIObject;
class BbUIObjectContents;
class BbUIObjectContentsMeta;
class BbUIScreen;

// The shared drawing managers a visitor draws with; by default the application's.
struct BbUIDrawResources {
    BbTextManager* text = nullptr;
    BbBadgeManager* badges = nullptr;
    BbHitTestStocker* stocker = nullptr;
    // The application's managers, or nulls without an application.
    static BbUIDrawResources FromApplication();
};

class BbUIDrawVisitor : public BbUIObjectVisitor {
  public:
    // Fixed colours of the drawing.
    static const XpColor kBlack;
    static const XpColor kWhite;
    static const XpColor kFailedFrame;      // (179, 179, 179)
    static const XpColor kPendingFrame;     // (224, 223, 223)
    static const XpColor kHotComment;       // (191, 191, 191)
    static const XpColor kPlaceholder;      // (210, 210, 210)
    static const XpColor kHeaderTop;        // (127, 127, 127)
    static const XpColor kHeaderBottom;     // (102, 102, 102)
    static const XpColor kHighlightTop;     // (125, 173, 255)
    static const XpColor kHighlightBottom;  // (42, 58, 149)
    // The hatch pattern of header bars: rows of 1, 0, 0, 1 from the brush origin.
    static constexpr uint8_t kHatchRow = 0x99;

    BbUIDrawVisitor();
    ~BbUIDrawVisitor() override;
    BbUIDrawVisitor(const BbUIDrawVisitor&) = delete;
    BbUIDrawVisitor& operator=(const BbUIDrawVisitor&) = delete;

    void SetScreen(BbUIScreen* screen) { screen_ = screen; }
    BbUIScreen* GetScreen() const { return screen_; }
    void SetClipRect(const XpRect& rect) { clip_ = rect; }
    const XpRect& GetClipRect() const { return clip_; }
    void SetPass(int32_t pass) { pass_ = pass; }
    int32_t GetPass() const { return pass_; }
    void SetSmoothScaling(int32_t smooth) { smooth_ = smooth; }
    int32_t GetSmoothScaling() const { return smooth_; }
    void SetHitTestGroup(int32_t group) { group_ = group; }
    int32_t GetHitTestGroup() const { return group_; }
    void SetResources(const BbUIDrawResources& resources) { resources_ = resources; }
    const BbUIDrawResources& GetResources() const { return resources_; }

    // The current opacity is above 0 and the current rectangle overlaps the clip rectangle.
    bool IsVisible(const BbUIObject& object) const;
    // The back buffer's background colour blended toward `color` by the opacity:
    // background + ((color - background) * opacity >> 8).
    XpColor Fade(const XpColor& color, int32_t opacity) const;
    XpColor GetBackgroundColor() const;

    // Fills the whole back buffer with the background colour (one memory fill for white).
    void ClearScreen();
    void FillRect(const XpRect& rect, const XpColor& color);
    // The four one-pixel edges inside the rectangle.
    void FrameRect(const XpRect& rect, const XpColor& color);
    void FillFramedRect(const XpRect& rect, const XpColor& fill, const XpColor& frame);
    // The frame without its four corner pixels.
    void FrameRoundedRect(const XpRect& rect, const XpColor& color);
    void FillRoundedRect(const XpRect& rect, const XpColor& fill, const XpColor& frame);
    // Even columns (counted from the back buffer's left edge) in color1, odd ones in color2.
    void FillColumnStripes(const XpRect& rect, const XpColor& color1, const XpColor& color2);
    // Row i of h: top + (bottom - top) * i / (h - 1) per channel, truncated.
    void FillGradientVertical(const XpRect& rect, const XpColor& top, const XpColor& bottom);
    // A group header bar: a top line, a gradient, a bottom line and two hatched double rows,
    // all faded by the opacity; the hatch starts at patternX.
    void DrawHeaderBar(const XpRect& rect, int32_t opacity, const XpColor& top,
                       const XpColor& bottom, int32_t patternX);
    void DrawHeaderBarStyled(const XpRect& rect, int32_t opacity, bool highlighted,
                             int32_t patternX);
    // The text placed around the point by the alignment flags, never clipped.
    void DrawTextAt(const XpStringT& text, int32_t x, int32_t y, int32_t size, int32_t flags,
                    const XpColor& color);
    void DrawTextInRect(const XpStringT& text, const XpRect& rect, int32_t size, int32_t flags,
                        const XpColor& color);

    // The source rectangle scaled into the destination rectangle at the opacity: 24-bit sources
    // through the BGR functions, 32-bit ones with their alpha, others not at all; bilinear when
    // smooth scaling is on and the pixmap is reduced in both directions, else nearest.
    void DrawPixmapRect(XpSharedPtr<XpPixmapBase> pixmap, int32_t dx, int32_t dy, int32_t dw,
                        int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                        int32_t opacity);
    void DrawPixmap(XpSharedPtr<XpPixmapBase> pixmap, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t opacity);
    // Fitted into the rectangle and centred, or stretched over it.
    void DrawPixmapInRect(XpSharedPtr<XpPixmapBase> pixmap, const XpRect& rect, int32_t opacity,
                          bool fit);

    // The thumbnail of the contents object with its type badge and, for an edited picture,
    // the edited badge.
    void DrawContents(BbUIObjectContents& object, const XpRect& rect, bool shadow);
    // With the shadow when the object is not selected.
    void DrawContentsDefault(BbUIObjectContents& object, const XpRect& rect);
    // The failed-thumbnail box with its icon, or the thumbnail fitted and centred, or the frame
    // of a thumbnail not read yet; the shadow by the cell's size and the badges in the corner.
    void DrawThumbnail(BbUIObjectContents& object, const XpRect& rect,
                       XpSharedPtr<XpPixmapBase> typeBadge, XpSharedPtr<XpPixmapBase> editedBadge,
                       bool shadow);
    // One scene of a movie, like a thumbnail, with one badge.
    void DrawSceneThumbnail(BbUIObjectContentsMeta& object, const XpRect& rect,
                            XpSharedPtr<XpPixmapBase> badge, bool shadow);
    // The five stars of the contents' ranking (previewed by the marked record), registered as a
    // kind-2 record.
    void DrawRanking(BbUIObjectContents& object, const XpRect& rect);
    // The comment, or "<Add Comment>" for none, registered as a kind-4 record.
    void DrawComment(BbUIObjectContents& object, const XpRect& rect, int32_t size, int32_t flags,
                     const XpColor& color);

    // The placeholder shown for an empty comment.
    static constexpr const char16_t* kAddComment = u"<Add Comment>";

  private:
    XpPixmapBgr24* Target() const;
    // The shadow lines of the level around (x, y, width, height).
    void DrawShadow(int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t opacity);
    // The type badge, then the edited badge, from the corner leftward.
    void DrawBadges(const XpRect& cell, int32_t ax, int32_t ay,
                    const XpSharedPtr<XpPixmapBase>& typeBadge,
                    const XpSharedPtr<XpPixmapBase>& editedBadge, bool edited);
    // Step 2 of a thumbnail shared by contents and scenes: for contents ranked below zero the
    // opacity halved and smoothing off (the caller restores smooth_).
    int32_t DimForRanking(const BbContents& contents, int32_t opacity);
    // Steps 3 and 4: the box and icon of a failed state, or the pixmap, then the badges at its
    // corner (none where nothing or only the pending frame is drawn).
    void DrawPicture(const XpRect& rect, int32_t state, const XpSharedPtr<XpPixmapBase>& icon,
                     const XpSharedPtr<XpPixmapBase>& pixmap, bool shadow, int32_t opacity,
                     const XpSharedPtr<XpPixmapBase>& typeBadge,
                     const XpSharedPtr<XpPixmapBase>& editedBadge, bool edited);

    BbUIScreen* screen_ = nullptr;  // not owned
    int32_t pass_ = 0;
    int32_t smooth_ = 0;
    XpRect clip_;
    int32_t group_ = 0;
    BbUIDrawResources resources_;
};
