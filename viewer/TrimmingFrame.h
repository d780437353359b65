// The model of the trimming tool's crop frame: the crop rectangle in picture pixels inside the
// picture's bounds, its smallest and largest size under a free or fixed aspect, where the picture
// lies in the view that shows it, and what a press and a drag at a view point do to the crop
// (moving it, dragging an edge or a corner, Ctrl about the centre, Shift keeping the proportions
// of the crop at the press). Points are in the view's content coordinates. A value type without
// a window; one thread at a time (the UI thread in the program).
#pragma once

#include <cstdint>

#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class TrimmingFrame {
  public:
    // The zones of HitTest: edges, their sums at the corners, and the inside (a move).
    static constexpr int kZoneNone = 0;
    static constexpr int kZoneLeft = 1;
    static constexpr int kZoneRight = 2;
    static constexpr int kZoneTop = 4;
    static constexpr int kZoneBottom = 8;
    static constexpr int kZoneMove = 16;
    // The modifiers of Drag.
    static constexpr int kModifierCtrl = 1;
    static constexpr int kModifierShift = 2;
    // How far from an edge line a point still grabs it, in view pixels.
    static constexpr int kGrabDistance = 5;
    // The smallest crop side, unless the picture is smaller.
    static constexpr int kMinimumSide = 40;
    // The rounds in which a proportional crop is shrunk back inside the picture.
    static constexpr int kOverflowRounds = 10;

    // The picture's rectangle; fitted into the last view again and the limits renewed.
    void SetBounds(const XpRect& bounds);
    // Free when either is 0; a negative width or height stands for the picture's own.
    void SetAspect(int width, int height);
    // The crop inside the bounds, cut to the largest size from its top-left corner.
    void SetCropRect(const XpRect& rect);
    // The limits of the bounds and the aspect; a fixed aspect (or no crop yet) makes the crop the
    // largest one, centred.
    void UpdateLimits();
    // Where the picture lies, fitted and centred, in a view of that rectangle.
    void FitToView(const XpRect& view);
    // The crop in view coordinates.
    XpRect CropToView() const;

    // The zone of a view point: an edge within kGrabDistance of its line, along the whole view
    // (a corner where two meet), else the inside of the frame, else none.
    int HitTest(const XpPoint& point) const;
    // A press: its zone (none: nothing starts); the point and the crop are kept.
    int BeginDrag(const XpPoint& point);
    // A drag to the point with kModifier... bits; the zone of the press.
    int Drag(const XpPoint& point, int modifiers);

    XpRect GetCropRect() const { return crop_; }
    XpRect GetDisplayRect() const { return displayRect_; }
    XpRect GetBounds() const { return bounds_; }
    int GetMinWidth() const { return minWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMaxHeight() const { return maxHeight_; }
    int GetZone() const { return zone_; }

  private:
    // A rectangle of real coordinates, the crop while a drag computes it.
    struct Box {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };

    bool HasAspect() const { return aspectWidth_ != 0 && aspectHeight_ != 0; }
    // The aspect with the bounds' own size for negative values.
    double EffectiveAspectWidth() const;
    double EffectiveAspectHeight() const;
    void DragMove(const XpPoint& point);
    void DragResize(const XpPoint& point, int modifiers);
    // The rectangle of that size against the anchor: left of it for kZoneLeft, right of it for
    // kZoneRight, centred on it otherwise; likewise vertically.
    static Box PlaceRect(int zone, double anchorX, double anchorY, double width, double height);
    // The crop moved inside the bounds (left, right, top, bottom) and cut to them.
    void KeepInside(XpRect& rect) const;

    int aspectWidth_ = 0;
    int aspectHeight_ = 0;
    XpRect viewRect_;
    XpPoint pressPoint_;
    int zone_ = kZoneNone;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    XpRect displayRect_;
    XpRect crop_;
    XpRect bounds_;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    XpRect pressCrop_;
};
