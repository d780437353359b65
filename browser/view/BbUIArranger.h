// The base of the arrangers: an arranger lays out the UI objects of its style (target
// rectangles, opacities, caption offsets), reports the size of the whole layout and the scroll
// position, keeps the pane's visible window (the view rectangle, whose top-left is the scroll
// position), answers how far to scroll to bring an object into view and draws the style's layers
// through draw visitors. Object rectangles are view coordinates: when the scroll position moves,
// every target rectangle of layer 0 moves the opposite way. An arranger takes no lock of its
// own; every entry comes through its style with the style's lock held.
#pragma once

#include <cstdint>

#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class BbUIDrawVisitor;
class BbUIExtraInfo;
class BbUIObject;
class BbUIScreen;
class BbUIStyle;

// The arrangement types of GetArrangeType.
struct BbUIArrangeType {
    static constexpr int32_t kTile = 1;
    static constexpr int32_t kDetail = 2;
    static constexpr int32_t kCalendarYear = 3;
    static constexpr int32_t kCalendarMonth = 4;
    static constexpr int32_t kCalendarDay = 5;
    static constexpr int32_t kRegisteredFolderList = 6;
    static constexpr int32_t kTimeNavigator = 7;
    static constexpr int32_t kRegisteredFolderTree = 8;
    static constexpr int32_t kFilmrollByTime = 9;
    static constexpr int32_t kFilmrollByScene = 10;
};

class BbUIArranger {
  public:
    // The style owns the arranger (as a member) and outlives it.
    explicit BbUIArranger(BbUIStyle* style) : style_(style) {}
    virtual ~BbUIArranger();
    BbUIArranger(const BbUIArranger&) = delete;
    BbUIArranger& operator=(const BbUIArranger&) = delete;

    virtual int32_t GetArrangeType() const = 0;
    // Resets the objects' flags and commands before the next arrangement (all flags when
    // `resetAllFlags`).
    virtual void Prepare(bool resetAllFlags) = 0;
    // The layout pass: `view` is the view's window at (0, 0) less its margins, `layout` the same
    // less the scroll bars; fills the size of the whole layout into `content` and the scroll
    // position the window must take into `scroll` (its top-left). `extra` is the window's extra
    // information or null.
    [[nodiscard]] virtual int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                          XpRect& scroll, BbUIExtraInfo* extra) = 0;
    // Stores the rectangle; when its top-left moved, every target rectangle of layer 0 moves by
    // the old top-left minus the new one, the style's visible set is computed again and the
    // result is true. A change of size alone gives false.
    virtual bool SetViewRect(const XpRect& rect);
    // False: the layout did not change.
    virtual bool Tick(int32_t frame);
    // How far the scroll position must move so that the object comes into the client area
    // (also written to `out`).
    virtual XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object);
    // Draws the style's layers into the back buffer within `clip`; `final` is false while
    // rectangles still move (the smooth-scaling flag of the draw visitors).
    virtual void Draw(BbUIScreen* target, const XpRect& clip, bool final) = 0;
    virtual const XpPoint& GetItemSize() const;
    // The view's interaction-mode word, unchanged here.
    virtual int32_t FilterViewMode(int32_t mode) const;

    XpRect& GetViewRectRef() { return viewRect_; }
    const XpRect& GetViewRectRef() const { return viewRect_; }
    // The view rectangle at (0, 0) less the margins; also written to `out`.
    XpRect GetClientArea(XpRect& out) const;

    void SetMargins(const XpRect& margins) { margins_ = margins; }
    const XpRect& GetMargins() const { return margins_; }
    void SetItemSize(const XpPoint& size) { itemSize_ = size; }

  protected:
    // The entries' rule: the style's lock is held (a debug check; nothing without a style).
    void AssertStyleLocked() const;
    // The flag word an arrangement gives each group header it lays out.
    static constexpr uint32_t kGroupHeaderFlags = 0x400;

    BbUIStyle* GetStyle() const { return style_; }
    // A draw visitor's set-up for one repaint of the style: the style's draw resources, the
    // screen, smooth scaling (1 with `smooth`), the clip and the style's hit-test group; then the
    // screen cleared.
    void PrepareDrawVisitor(BbUIDrawVisitor& visitor, BbUIScreen* target, const XpRect& clip,
                            bool smooth) const;

  private:
    BbUIStyle* style_;  // not owned: the owner
    XpRect viewRect_;
    XpRect margins_;  // widths kept free on the left, top, right and bottom
    XpPoint itemSize_;
};
