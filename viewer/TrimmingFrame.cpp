/*
 * Keeps a crop rectangle in picture coordinates and changes it as the user drags its edges or its
 * inside in a scaled view. SetBounds, SetAspect and FitToView prepare the size limits, the shown
 * rectangle and the scales that hit testing and dragging depend on, so they come before a drag.
 * BeginDrag then stores the zone, the pointer and the crop at the press, and Drag works from that
 * stored state, so rounding does not build up over a long movement. View points are turned into
 * picture units by multiplying with the scales, and back by dividing.
 */
#include "viewer/TrimmingFrame.h"

#include <algorithm>
#include <cstdlib>

namespace {

int Truncate(double value) {
    return static_cast<int>(value);
}

int Round(double value) {
    return static_cast<int>(value + 0.5);
}

}  // namespace

void TrimmingFrame::SetBounds(const XpRect& bounds) {
    bounds_ = bounds;
    // The scales depend on the picture's size, so the last view is fitted again.
    FitToView(viewRect_);
    UpdateLimits();
}

void TrimmingFrame::SetAspect(int width, int height) {
    aspectWidth_ = width;
    aspectHeight_ = height;
    UpdateLimits();
}

void TrimmingFrame::SetCropRect(const XpRect& rect) {
    XpRect inside;
    (void)inside.Intersect(rect, bounds_);
    // Without an aspect the maximum is the whole of the bounds and the clipping above is enough.
    // With one, a side over its limit gives the crop the maximum size from its top left corner.
    if (inside.GetWidth() > maxWidth_ || inside.GetHeight() > maxHeight_) {
        inside = XpRect(inside.left, inside.top, inside.left + maxWidth_, inside.top + maxHeight_);
    }
    crop_ = inside;
}

// A negative side of the aspect stands for that side of the bounds: -1 and -1 on a picture of 1200
// x 800 keep 3 to 2.
double TrimmingFrame::EffectiveAspectWidth() const {
    return aspectWidth_ < 0 ? bounds_.GetWidth() : aspectWidth_;
}

double TrimmingFrame::EffectiveAspectHeight() const {
    return aspectHeight_ < 0 ? bounds_.GetHeight() : aspectHeight_;
}

void TrimmingFrame::UpdateLimits() {
    const int64_t w = bounds_.GetWidth();
    const int64_t h = bounds_.GetHeight();
    // Leaves before the divisions and the final raising to 1, so empty bounds have limits of zero.
    if (bounds_.IsEmpty()) {
        minWidth_ = minHeight_ = maxWidth_ = maxHeight_ = 0;
        return;
    }
    if (!HasAspect()) {
        maxWidth_ = static_cast<int>(w);
        maxHeight_ = static_cast<int>(h);
        minWidth_ = static_cast<int>(std::min<int64_t>(w, kMinimumSide));
        minHeight_ = static_cast<int>(std::min<int64_t>(h, kMinimumSide));
    } else {
        const int64_t aw = aspectWidth_ < 0 ? w : aspectWidth_;
        const int64_t ah = aspectHeight_ < 0 ? h : aspectHeight_;
        // Compares the width with the one that the full height would need. Bounds of 800 x 900 at
        // 4 to 3 would need 1200, so the width limits and the maximum is 800 x 600. The minimum is
        // put on the other side and this one is derived from it, which keeps both limits in
        // proportion. The products are taken in 64 bits.
        if (w < h * aw / ah) {
            // The width limits the crop.
            maxWidth_ = static_cast<int>(w);
            maxHeight_ = static_cast<int>(w * ah / aw);
            minHeight_ = std::min(maxHeight_, kMinimumSide);
            minWidth_ = static_cast<int>(minHeight_ * aw / ah);
        } else {
            maxHeight_ = static_cast<int>(h);
            maxWidth_ = static_cast<int>(h * aw / ah);
            minWidth_ = std::min(maxWidth_, kMinimumSide);
            minHeight_ = static_cast<int>(minWidth_ * ah / aw);
        }
    }
    // The integer divisions can reach 0 with an extreme aspect: 1000 to 1 in 100 x 100 gives a
    // height of 0, raised to 1 here.
    minWidth_ = std::max(minWidth_, 1);
    minHeight_ = std::max(minHeight_, 1);
    maxWidth_ = std::max(maxWidth_, 1);
    maxHeight_ = std::max(maxHeight_, 1);
    // A crop survives only when it is not empty and no aspect is set; otherwise the largest
    // permitted one is centred.
    if (crop_.IsEmpty() || HasAspect()) {
        crop_ = XpRect(0, 0, maxWidth_, maxHeight_);
        crop_.CenterIn(bounds_);
    }
}

void TrimmingFrame::FitToView(const XpRect& view) {
    viewRect_ = view;
    // Emptied first, so that the early returns leave no shown rectangle.
    displayRect_.SetEmpty();
    const int w = bounds_.GetWidth();
    const int h = bounds_.GetHeight();
    const int vw = view.GetWidth();
    const int vh = view.GetHeight();
    if (bounds_.IsEmpty() || view.IsEmpty()) {
        return;
    }
    const double ry = static_cast<double>(vh) / h;
    const double rx = static_cast<double>(vw) / w;
    XpRect shown;
    // The smaller ratio decides, so the whole picture fits. For 400 x 200 in a view of 100 x 100
    // the ratios are 0.5 down and 0.25 across: the picture is shown 50 high from row 25. Positions
    // count from 0, so the view is taken to start at (0, 0).
    if (ry < rx) {
        const int shownWidth = Truncate(w * ry);
        shown.left = (vw - shownWidth) / 2;
        shown.top = 0;
        shown.right = shown.left + shownWidth;
        shown.bottom = vh;
    } else {
        const int shownHeight = Truncate(h * rx);
        shown.left = 0;
        shown.top = (vh - shownHeight) / 2;
        shown.right = vw;
        shown.bottom = shown.top + shownHeight;
    }
    // A picture too thin to show a pixel of has no place in the view.
    if (shown.IsEmpty()) {
        return;
    }
    displayRect_ = shown;
    // Picture pixels per view pixel, 4 in that example. Each axis has its own scale because the
    // shown size was truncated. The test above keeps the divisors from being zero.
    scaleX_ = static_cast<double>(w) / shown.GetWidth();
    scaleY_ = static_cast<double>(h) / shown.GetHeight();
}

XpRect TrimmingFrame::CropToView() const {
    return XpRect(displayRect_.left + Truncate(crop_.left / scaleX_),
                  displayRect_.top + Truncate(crop_.top / scaleY_),
                  displayRect_.left + Truncate(crop_.right / scaleX_),
                  displayRect_.top + Truncate(crop_.bottom / scaleY_));
}

int TrimmingFrame::HitTest(const XpPoint& point) const {
    if (!viewRect_.Contains(point)) {
        return kZoneNone;
    }
    const XpRect r = CropToView();
    int zone = kZoneNone;
    // Each axis is tested by itself and the results are combined, so left and top together make a
    // corner. The left and top edges win when a small crop has both opposite edges within reach.
    if (std::abs(point.x - r.left) <= kGrabDistance) {
        zone |= kZoneLeft;
    } else if (std::abs(point.x - r.right) <= kGrabDistance) {
        zone |= kZoneRight;
    }
    if (std::abs(point.y - r.top) <= kGrabDistance) {
        zone |= kZoneTop;
    } else if (std::abs(point.y - r.bottom) <= kGrabDistance) {
        zone |= kZoneBottom;
    }
    // Moving is chosen only when no edge was near enough, so edges take precedence inside the crop
    // too.
    if (zone == kZoneNone && r.Contains(point)) {
        zone = kZoneMove;
    }
    return zone;
}

int TrimmingFrame::BeginDrag(const XpPoint& point) {
    zone_ = HitTest(point);
    // A press outside every zone keeps the former press data, which is harmless because Drag does
    // nothing for kZoneNone.
    if (zone_ != kZoneNone) {
        pressPoint_ = point;
        pressCrop_ = crop_;
    }
    return zone_;
}

int TrimmingFrame::Drag(const XpPoint& point, int modifiers) {
    if (zone_ == kZoneMove) {
        DragMove(point);
    } else if (zone_ != kZoneNone) {
        DragResize(point, modifiers);
    }
    return zone_;
}

void TrimmingFrame::DragMove(const XpPoint& point) {
    const int dx = Truncate((point.x - pressPoint_.x) * scaleX_);
    const int dy = Truncate((point.y - pressPoint_.y) * scaleY_);
    XpRect moved = pressCrop_;
    moved.Offset(dx, dy);
    // The crop is shifted back, not cut, so its size survives: 100 to 200 moved by -150 becomes
    // -50 to 50 and ends at 0 to 100. An axis without movement keeps its position from the press.
    if (dx != 0) {
        if (moved.left < bounds_.left) {
            moved.Offset(bounds_.left - moved.left, 0);
        }
        if (moved.right > bounds_.right) {
            moved.Offset(bounds_.right - moved.right, 0);
        }
    }
    if (dy != 0) {
        if (moved.top < bounds_.top) {
            moved.Offset(0, bounds_.top - moved.top);
        }
        if (moved.bottom > bounds_.bottom) {
            moved.Offset(0, bounds_.bottom - moved.bottom);
        }
    }
    crop_ = moved;
}

// The anchor is the point that stays put. A left zone ends the box at it, a right zone starts
// there, and an axis without a zone is centred on it; top and bottom work alike.
TrimmingFrame::Box TrimmingFrame::PlaceRect(int zone, double anchorX, double anchorY, double width,
                                            double height) {
    Box box;
    if ((zone & kZoneLeft) != 0) {
        box.left = anchorX - width;
    } else if ((zone & kZoneRight) != 0) {
        box.left = anchorX;
    } else {
        box.left = anchorX - width / 2;
    }
    if ((zone & kZoneTop) != 0) {
        box.top = anchorY - height;
    } else if ((zone & kZoneBottom) != 0) {
        box.top = anchorY;
    } else {
        box.top = anchorY - height / 2;
    }
    box.right = box.left + width;
    box.bottom = box.top + height;
    return box;
}

void TrimmingFrame::DragResize(const XpPoint& point, int modifiers) {
    const bool ctrl = (modifiers & kModifierCtrl) != 0;
    const bool left = (zone_ & kZoneLeft) != 0;
    const bool right = (zone_ & kZoneRight) != 0;
    const bool top = (zone_ & kZoneTop) != 0;
    const bool bottom = (zone_ & kZoneBottom) != 0;
    const bool horizontal = left || right;
    const bool vertical = top || bottom;

    // The anchor: the side opposite the dragged one, or the centre with Ctrl and on an axis
    // whose edges stay, where the size grows to both sides.
    double anchorX = 0;
    double factorX = 1;
    if (ctrl || !horizontal) {
        anchorX = (pressCrop_.left + pressCrop_.right) / 2.0;
        // About the centre, the pointer's distance is half of the size. With Ctrl, a crop from 100
        // to 300 whose right edge is dragged to 350 has its anchor at 200 and becomes (350 - 200)
        // x 2 = 300 wide.
        factorX = 2;
    } else {
        anchorX = left ? pressCrop_.right : pressCrop_.left;
    }
    double anchorY = 0;
    double factorY = 1;
    if (ctrl || !vertical) {
        anchorY = (pressCrop_.top + pressCrop_.bottom) / 2.0;
        factorY = 2;
    } else {
        anchorY = top ? pressCrop_.bottom : pressCrop_.top;
    }
    // Where the rectangle is placed: against the anchor's side, or about it with Ctrl.
    const int placement = ctrl ? kZoneNone : zone_;

    // The dragged edge goes to the pointer itself; the distance between the press and the edge is
    // not kept.
    const double tx = (point.x - displayRect_.left) * scaleX_;
    const double ty = (point.y - displayRect_.top) * scaleY_;
    double width = crop_.GetWidth();
    if (left) {
        width = (anchorX - tx) * factorX;
    } else if (right) {
        width = (tx - anchorX) * factorX;
    }
    double height = crop_.GetHeight();
    if (top) {
        height = (anchorY - ty) * factorY;
    } else if (bottom) {
        height = (ty - anchorY) * factorY;
    }
    // A pointer dragged past the anchor gives a negative size, which also ends at the minimum, so
    // the crop never turns over.
    if (Truncate(width) < minWidth_) {
        width = minWidth_;
    }
    if (Truncate(height) < minHeight_) {
        height = minHeight_;
    }

    // The proportions to keep: the aspect, else with Shift those of the crop at the press.
    double aw = 0;
    double ah = 0;
    if (HasAspect()) {
        aw = EffectiveAspectWidth();
        ah = EffectiveAspectHeight();
    } else if ((modifiers & kModifierShift) != 0 && !pressCrop_.IsEmpty()) {
        aw = pressCrop_.GetWidth();
        ah = pressCrop_.GetHeight();
    }
    const auto overflowOf = [](double low, double high, int boundLow, int boundHigh) {
        return std::max({boundLow - low, high - boundHigh, 0.0});
    };
    if (aw > 0 && ah > 0) {
        // With one edge dragged, that side leads and the other follows. With a corner the larger
        // demand wins: at 3 to 2, a width of 300 and a height of 260 become 390 x 260.
        if (horizontal && !vertical) {
            height = width * ah / aw;
        } else if (vertical && !horizontal) {
            width = height * aw / ah;
        } else if (width <= height * aw / ah) {
            width = height * aw / ah;
        } else {
            height = width * ah / aw;
        }
        // Each round corrects one axis and derives the other, so a second axis may need another
        // round. At 3 to 2 from a corner at (0, 0) in bounds of 300 x 150, 360 x 240 becomes 300 x
        // 200 and then 225 x 150. The factor doubles the cut for a centred box, which gives up
        // only half of it on each side.
        for (int round = 0; round < kOverflowRounds; ++round) {
            const Box box = PlaceRect(placement, anchorX, anchorY, width, height);
            const double overX = overflowOf(box.left, box.right, bounds_.left, bounds_.right);
            const double overY = overflowOf(box.top, box.bottom, bounds_.top, bounds_.bottom);
            if (overX * factorX > 0) {
                width -= overX * factorX;
                height = width * ah / aw;
            } else if (overY * factorY > 0) {
                height -= overY * factorY;
                width = height * aw / ah;
            } else {
                break;
            }
        }
    } else {
        const Box box = PlaceRect(placement, anchorX, anchorY, width, height);
        // Without proportions the axes are independent and one correction each is enough.
        width -= overflowOf(box.left, box.right, bounds_.left, bounds_.right) * factorX;
        height -= overflowOf(box.top, box.bottom, bounds_.top, bounds_.bottom) * factorY;
    }

    const Box box = PlaceRect(placement, anchorX, anchorY, width, height);
    const int roundedWidth = Round(width);
    const int roundedHeight = Round(height);
    XpRect result;
    // Working back from the rounded right edge holds the anchored left one still: with the anchor
    // at 100 and a width of 50.5, 151 - 51 gives 100 again.
    result.left = right && !ctrl ? Round(box.right) - roundedWidth : Round(box.left);
    result.right = result.left + roundedWidth;
    result.top = bottom && !ctrl ? Round(box.bottom) - roundedHeight : Round(box.top);
    result.bottom = result.top + roundedHeight;
    // Rounding up can carry an edge one pixel past the bounds.
    KeepInside(result);
    crop_ = result;
}

// Shifts first and cuts last, so size is lost only when the rectangle is larger than the bounds.
// In bounds from 0 to 100, 51 to 101 becomes 50 to 100, while 0 to 101 is shifted to -1 to 100 and
// then cut to 0 to 100.
void TrimmingFrame::KeepInside(XpRect& rect) const {
    if (rect.left < bounds_.left) {
        rect.Offset(bounds_.left - rect.left, 0);
    }
    if (rect.right > bounds_.right) {
        rect.Offset(bounds_.right - rect.right, 0);
    }
    if (rect.top < bounds_.top) {
        rect.Offset(0, bounds_.top - rect.top);
    }
    if (rect.bottom > bounds_.bottom) {
        rect.Offset(0, bounds_.bottom - rect.bottom);
    }
    (void)rect.Intersect(rect, bounds_);
}
