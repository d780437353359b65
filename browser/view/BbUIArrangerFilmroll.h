// The arrangers of the film roll: BbUIArrangerFilmroll holds what both share (preparing the scene
// objects, remembering the scroll origin, placing the time cursor, marking the scenes under the
// displayed time, the scroll delta and the draw passes); BbUIArrangerFilmrollTime (type 9) places
// each scene at its representative time on an axis of zoom pixels per second with the ruler and
// the visible cursor, BbUIArrangerFilmrollScene (type 10) places the scenes side by side and
// hides ruler and cursor. They place the rows of the style's row table, and a row's scene object
// with it when it has one. Called with the style's lock held (see BbUIArranger).
#pragma once

#include <cstdint>

#include "browser/view/BbUIArranger.h"

class BbUIStyleFilmroll;

class BbUIArrangerFilmroll : public BbUIArranger {
  public:
    // The flag of a scene that lies under the displayed time.
    static constexpr uint32_t kCurrentSceneFlag = 0x1000000;

    explicit BbUIArrangerFilmroll(BbUIStyleFilmroll* style);
    ~BbUIArrangerFilmroll() override;

    // Every scene's flags cleared (all, or all but the selection), flag 0x100 and the click
    // command 31001.
    void Prepare(bool resetAllFlags) override;
    // Stores the scroll origin, then the base operation.
    bool SetViewRect(const XpRect& rect) override;
    // Moves the cursor to the displayed time; whether it moved.
    bool Tick(int32_t frame) override;
    XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

    // Flag 0x1000000 on the scene objects whose span holds the displayed time, cleared on the
    // others (a row without an object is marked when its object is made).
    void UpdateCurrentScene();
    // The same for one object: set when it is a scene whose span holds the time.
    static void MarkCurrentScene(BbUIObject& object, double time);

  protected:
    BbUIStyleFilmroll& Filmroll() const { return *filmroll_; }
    // The ruler and the cursor of the widget layer, or null.
    BbUIObject* Ruler() const;
    BbUIObject* Cursor() const;

  private:
    BbUIStyleFilmroll* filmroll_;  // not owned: the owner
};

class BbUIArrangerFilmrollTime : public BbUIArrangerFilmroll {
  public:
    explicit BbUIArrangerFilmrollTime(BbUIStyleFilmroll* style) : BbUIArrangerFilmroll(style) {}
    ~BbUIArrangerFilmrollTime() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kFilmrollByTime; }
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
};

class BbUIArrangerFilmrollScene : public BbUIArrangerFilmroll {
  public:
    explicit BbUIArrangerFilmrollScene(BbUIStyleFilmroll* style) : BbUIArrangerFilmroll(style) {}
    ~BbUIArrangerFilmrollScene() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kFilmrollByScene; }
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
};
