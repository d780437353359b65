/*
 * Shows a picture with a crop frame over it, the part outside in grey, and lets the mouse move or
 * resize the frame. The frame's geometry and drag state live in frame_; this class feeds it
 * content pixels, meaning pixels of the scaled picture without margins or scrolling, and adds
 * ContentOffset to get client pixels. UpdateLayout must follow a change of size or zoom, since it
 * gives frame_ the shown size. A drag repaints only what changed and posts kMsgTrimmingChanged to
 * the parent. Painting takes rows from a kept scaled copy, greys them in a scratch pixmap and
 * draws the result.
 */
#include "viewer/ui/ContentsTrimmingView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostInputState.h"
#include "host/uicore/HostKeys.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmapDraw.h"

namespace {

constexpr XpColorRef kBlack = 0x000000;
constexpr XpColorRef kHandleRed = 0x0000FF;  // RGB 255, 0, 0

HostRect ToHostRect(const XpRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The grey of a picture pixel outside the frame: its weighted brightness in all three bytes.
void MakeGrey(uint8_t* bgr, int count) {
    for (int i = 0; i < count; ++i, bgr += 3) {
        // The weights add up to 255 and the shift divides by 256, so the result fits a byte: white
        // gives 65025 >> 8 = 254.
        const auto grey = static_cast<uint8_t>((45 * bgr[2] + 170 * bgr[1] + 40 * bgr[0]) >> 8);
        bgr[0] = bgr[1] = bgr[2] = grey;
    }
}

// The parts of `a` outside `b`: at most four bands.
void AppendDifference(const XpRect& a, const XpRect& b, std::vector<XpRect>& out) {
    if (a.IsEmpty()) {
        return;
    }
    XpRect common;
    if (!common.Intersect(a, b)) {
        out.push_back(a);
        return;
    }
    const auto add = [&out](const XpRect& r) {
        if (!r.IsEmpty()) {
            out.push_back(r);
        }
    };
    // Top and bottom bands take the full width, the side bands only the common height, so none
    // overlap. For a = (0, 0, 100, 100) and b = (20, 30, 120, 80) they are (0, 0, 100, 30), (0,
    // 80, 100, 100) and (0, 30, 20, 80); the right one is empty and dropped.
    add(XpRect(a.left, a.top, a.right, common.top));
    add(XpRect(a.left, common.bottom, a.right, a.bottom));
    add(XpRect(a.left, common.top, common.left, common.bottom));
    add(XpRect(common.right, common.top, a.right, common.bottom));
}

// The four bands along the edges of a frame, as far out and in as the handles reach.
void AppendEdges(const XpRect& r, int reach, std::vector<XpRect>& out) {
    // The top and bottom bands include the corners; the side bands fill the height between them.
    out.emplace_back(r.left - reach, r.top - reach, r.right + reach, r.top + reach);
    out.emplace_back(r.left - reach, r.bottom - reach, r.right + reach, r.bottom + reach);
    out.emplace_back(r.left - reach, r.top + reach, r.left + reach, r.bottom - reach);
    out.emplace_back(r.right - reach, r.top + reach, r.right + reach, r.bottom - reach);
}

}  // namespace

ContentsTrimmingView::ContentsTrimmingView(XpSharedPtr<XpPixmapBase> pixmap)
    : VScrollWnd(true), pixmap_(std::move(pixmap)) {
    const HostCursor openHand = HostCursor::FromResource(kOpenHandCursorId);
    // The keys are the zones that HitTest returns; a corner is the combination of its two edges.
    // Without the open hand resource the move zone falls back to the system's four-way cursor.
    cursors_ = {
        {TrimmingFrame::kZoneNone, HostCursor(HostCursorShape::Arrow)},
        {TrimmingFrame::kZoneLeft, HostCursor(HostCursorShape::SizeWE)},
        {TrimmingFrame::kZoneRight, HostCursor(HostCursorShape::SizeWE)},
        {TrimmingFrame::kZoneTop, HostCursor(HostCursorShape::SizeNS)},
        {TrimmingFrame::kZoneBottom, HostCursor(HostCursorShape::SizeNS)},
        {TrimmingFrame::kZoneLeft | TrimmingFrame::kZoneTop, HostCursor(HostCursorShape::SizeNWSE)},
        {TrimmingFrame::kZoneRight | TrimmingFrame::kZoneBottom,
         HostCursor(HostCursorShape::SizeNWSE)},
        {TrimmingFrame::kZoneRight | TrimmingFrame::kZoneTop,
         HostCursor(HostCursorShape::SizeNESW)},
        {TrimmingFrame::kZoneLeft | TrimmingFrame::kZoneBottom,
         HostCursor(HostCursorShape::SizeNESW)},
        {TrimmingFrame::kZoneMove,
         openHand.IsNull() ? HostCursor(HostCursorShape::SizeAll) : openHand},
    };
}

ContentsTrimmingView::~ContentsTrimmingView() = default;

bool ContentsTrimmingView::Create(HostWindow& parent) {
    HostWaitCursor wait;
    HostCreateParams params;
    params.parent = &parent;
    params.rect = {0, 0, 100, 100};
    params.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kClientEdge;
    params.controlId = kControlId;
    if (!HostWindow::Create(params)) {
        return false;
    }
    // The frame's bounds are in picture pixels. The layout follows them, because a size message
    // handled during creation would have run before they were set.
    if (pixmap_) {
        frame_.SetBounds(XpRect(0, 0, pixmap_->GetWidth(), pixmap_->GetHeight()));
    }
    UpdateLayout();
    return true;
}

// Repaints the whole view and posts nothing: kMsgTrimmingChanged reports drags, not the owner's
// own changes.
void ContentsTrimmingView::SetCropRect(const XpRect& rect) {
    frame_.SetCropRect(rect);
    Invalidate(nullptr, false);
}

void ContentsTrimmingView::SetAspect(int width, int height) {
    frame_.SetAspect(width, height);
    Invalidate(nullptr, false);
}

void ContentsTrimmingView::SetFit(bool fit) {
    if (fit == fit_) {
        return;
    }
    fit_ = fit;
    if (fit_) {
        UpdateLayout();
        Invalidate(nullptr, false);
    }
}

// Keeps the picture point at the view's centre in place. The fit has to be off, or UpdateLayout
// replaces the given zoom, and the zoom must not be zero, as the next change divides by it.
void ContentsTrimmingView::SetZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    // The view's centre in content pixels: of the visible part where the content is larger.
    const HostRect client = GetClientRect();
    const HostPoint scroll = GetScrollPosition();
    const double centreX =
        client.Width() < shown_.cx ? scroll.x + client.Width() / 2.0 : shown_.cx / 2.0;
    const double centreY =
        client.Height() < shown_.cy ? scroll.y + client.Height() / 2.0 : shown_.cy / 2.0;
    // The centre above belongs to the old zoom and is rescaled after the layout: centre 300 at
    // zoom 1 becomes 450 at zoom 1.5, and a client 400 wide then scrolls to 250.
    const double old = zoom_;
    zoom_ = zoom;
    UpdateLayout();
    // Read again because the new layout may have shown or removed scroll bars.
    const HostRect after = GetClientRect();
    HostPoint position;
    if (shown_.cx > after.Width()) {
        position.x = static_cast<int>(centreX / old * zoom_ - after.Width() * 0.5 + 0.5);
    }
    if (shown_.cy > after.Height()) {
        position.y = static_cast<int>(centreY / old * zoom_ - after.Height() * 0.5 + 0.5);
    }
    SetScrollPosition(position);
    Invalidate(nullptr, false);
}

void ContentsTrimmingView::UpdateLayout() {
    if (!IsCreated()) {
        return;
    }
    const HostRect view = GetViewRect();
    const int width = pixmap_ ? pixmap_->GetWidth() : 0;
    const int height = pixmap_ ? pixmap_->GetHeight() : 0;
    int shownWidth = 0;
    int shownHeight = 0;
    if (fit_) {
        XpFitSizeInside(width, height, view.Width(), view.Height(), shownWidth, shownHeight);
        // The fallback of 1.0 for an empty picture or view keeps the zoom usable as a divisor in
        // SetZoom.
        zoom_ = width > 0 && shownWidth > 0 ? static_cast<double>(shownWidth) / width : 1.0;
    } else {
        shownWidth = static_cast<int>(width * zoom_);
        shownHeight = static_cast<int>(height * zoom_);
    }
    // The kept scaled copy fits one shown size only.
    if (shown_ != HostSize{shownWidth, shownHeight}) {
        keptValid_ = false;
    }
    shown_ = {shownWidth, shownHeight};
    UpdateScrollBars(shown_, {view.Width(), view.Height()},
                     {std::max(1, view.Width() / 10), std::max(1, view.Height() / 10)});
    // The margins depend on the client area that remains once the scroll bars are set.
    const HostRect client = GetClientRect();
    marginX_ = client.Width() >= shownWidth ? (client.Width() - shownWidth) / 2 : 0;
    marginY_ = client.Height() >= shownHeight ? (client.Height() - shownHeight) / 2 : 0;
    // The frame gets the picture at (0, 0), without margins or scrolling, so scrolling needs no
    // new layout.
    frame_.FitToView(XpRect(0, 0, shownWidth, shownHeight));
}

// What to add to content pixels to get client pixels. A picture with margin 40 and no scrolling
// gives 40; one scrolled by 120 without a margin gives -120, so client x 30 is content x 150.
XpPoint ContentsTrimmingView::ContentOffset() const {
    const HostPoint scroll = GetScrollPosition();
    return XpPoint(marginX_ - scroll.x, marginY_ - scroll.y);
}

XpPoint ContentsTrimmingView::ToContent(HostPoint client) const {
    const XpPoint offset = ContentOffset();
    return XpPoint(client.x - offset.x, client.y - offset.y);
}

XpRect ContentsTrimmingView::GetFrameRect() const {
    XpRect r = frame_.CropToView();
    r.Offset(ContentOffset());
    return r;
}

std::vector<XpRect> ContentsTrimmingView::HandlesOf(const XpRect& r) {
    // The right edge is exclusive, so -5 there starts a handle four pixels before the last column,
    // just as -4 does at the left: for 10 to 110 the handles start at 6, 56 and 105.
    const int xs[3] = {r.left - 4, (r.left + r.right) / 2 - 4, r.right - 5};
    const int ys[3] = {r.top - 4, (r.top + r.bottom) / 2 - 5, r.bottom - 5};
    std::vector<XpRect> handles;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The centre has no handle, which leaves eight.
            if (row == 1 && column == 1) {
                continue;
            }
            handles.emplace_back(xs[column], ys[row], xs[column] + kHandleSize,
                                 ys[row] + kHandleSize);
        }
    }
    return handles;
}

std::vector<XpRect> ContentsTrimmingView::GetHandleRects() const {
    return HandlesOf(GetFrameRect());
}

// Leaves the unchanged inside of the frame alone. A frame moved from 0..100 to 10..110 yields the
// strips 0..10 and 100..110, plus the edge bands, which also wipe the old handles and draw the new
// ones.
std::vector<XpRect> ContentsTrimmingView::ChangedParts(const XpRect& before, const XpRect& after) {
    std::vector<XpRect> parts;
    // What turned grey or came out of the grey, and both frames with their handles.
    AppendDifference(before, after, parts);
    AppendDifference(after, before, parts);
    AppendEdges(before, kFrameReach, parts);
    AppendEdges(after, kFrameReach, parts);
    return parts;
}

HostCursor ContentsTrimmingView::CursorAt(HostPoint client) const {
    const auto found = cursors_.find(frame_.HitTest(ToContent(client)));
    return found != cursors_.end() ? found->second : HostCursor();
}

bool ContentsTrimmingView::OnSetCursor(const HostHitArea& area) {
    if (area.hit != HostHitArea::kClient || area.window != this) {
        return VScrollWnd::OnSetCursor(area);
    }
    // The pointer's position is in screen coordinates and has to be converted before the hit test.
    HostCursor::Set(CursorAt(ScreenToClient(HostInputState::CursorPosition())));
    return true;
}

// OnPaint fills the whole client area itself; erasing before it would flicker.
bool ContentsTrimmingView::OnEraseBackground(HostCanvas& /*canvas*/) {
    return true;
}

void ContentsTrimmingView::OnSize(HostSizeKind kind, int cx, int cy) {
    VScrollWnd::OnSize(kind, cx, cy);
    // An empty size keeps the last layout instead of fitting the picture into nothing.
    if (cx > 0 && cy > 0) {
        UpdateLayout();
    }
}

void ContentsTrimmingView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        VScrollWnd::OnMouseDown(button, mouse);
        return;
    }
    SetFocus();
    // A press outside the frame's zones starts no drag. The capture keeps moves and the release
    // coming when the pointer leaves the view.
    if (frame_.BeginDrag(ToContent(mouse.point)) != TrimmingFrame::kZoneNone) {
        dragging_ = true;
        SetCapture();
    }
}

void ContentsTrimmingView::OnMouseMove(const HostMouse& mouse) {
    if (!dragging_) {
        return;
    }
    // Both are taken before Drag changes the frame: the client rectangle for repainting, the crop
    // for telling whether anything changed.
    const XpRect before = GetFrameRect();
    const XpRect cropBefore = frame_.GetCropRect();
    int modifiers = 0;
    if ((mouse.flags & HostModifiers::kControl) != 0) {
        modifiers |= TrimmingFrame::kModifierCtrl;
    }
    if ((mouse.flags & HostModifiers::kShift) != 0) {
        modifiers |= TrimmingFrame::kModifierShift;
    }
    if (frame_.Drag(ToContent(mouse.point), modifiers) == TrimmingFrame::kZoneMove) {
        if (const HostCursor grabbing = HostCursor::FromResource(kGrabbingHandCursorId);
            !grabbing.IsNull()) {
            HostCursor::Set(grabbing);
        }
    }
    // Compared in picture pixels: when zoomed in, a small move may leave the crop as it was, and
    // then nothing is repainted or posted.
    if (frame_.GetCropRect() == cropBefore) {
        return;
    }
    for (const XpRect& part : ChangedParts(before, GetFrameRect())) {
        const HostRect r = ToHostRect(part);
        Invalidate(&r, false);
    }
    // Posted without values, so the parent handles it after this move and has to ask the view for
    // the crop.
    if (HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), kMsgTrimmingChanged, 0, 0);
    }
}

void ContentsTrimmingView::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        VScrollWnd::OnMouseUp(button, mouse);
        return;
    }
    if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
    }
}

// Covers a capture taken by another window too; otherwise moves without a pressed button would go
// on dragging. The crop stays where the drag left it.
void ContentsTrimmingView::OnCaptureLost() {
    dragging_ = false;
}

// Returns the picture scaled to the shown size, made on first need and reused so that a drag only
// copies rows. Null means there is no copy and the caller must scale for itself. The pointer is to
// a member and is not the caller's to free.
const XpPixmapBase* ContentsTrimmingView::KeptPicture() {
    const XpRect shown = frame_.GetDisplayRect();
    if (keptValid_ && kept_.GetWidth() == shown.GetWidth() &&
        kept_.GetHeight() == shown.GetHeight()) {
        return &kept_;
    }
    // Cleared before Create touches the pixmap and set only after the drawing, so a failure
    // halfway never leaves a copy that counts as valid.
    keptValid_ = false;
    // The product is taken in 64 bits: 60000 by 60000 pixels would overflow an int and could slip
    // under the limit.
    if (!pixmap_ || shown.IsEmpty() ||
        int64_t{shown.GetWidth()} * shown.GetHeight() > kKeptPictureMaxPixels ||
        kept_.Create(shown.GetWidth(), shown.GetHeight()) != kXpOk) {
        return nullptr;
    }
    const std::unique_ptr<HostCanvas> dc = HostCanvas::ForPixmap(kept_);
    if (!dc) {
        return nullptr;
    }
    XpPixmapDrawToDC(*dc, 0, 0, shown.GetWidth(), shown.GetHeight(), pixmap_, 0, 0,
                     pixmap_->GetWidth(), pixmap_->GetHeight(), kXpDrawBoxThenBilinear,
                     kXpDrawNearest);
    keptValid_ = true;
    return &kept_;
}

// Builds one part off screen and draws it in one go, so the coloured state never shows before the
// grey. `part` must be non-empty and lie inside `picture`, as the row copy does not check its
// bounds; OnPaint ensures this by intersecting.
void ContentsTrimmingView::PaintPicturePart(HostCanvas& canvas, const XpRect& part,
                                            const XpRect& picture, const XpRect& frame) {
    const int width = part.GetWidth();
    const int height = part.GetHeight();
    if ((scratch_.GetWidth() != width || scratch_.GetHeight() != height) &&
        scratch_.Create(width, height) != kXpOk) {
        return;
    }
    // Fetched after Create, which may replace the pixel memory.
    XpPlaneBase* rows = scratch_.GetPlane(0);
    if (const XpPixmapBase* kept = KeptPicture()) {
        const XpPlaneBase* from = kept->GetPlane(0);
        // Rows hold three bytes per pixel: with picture.left 50 and part.left 130 the copy starts
        // 80 pixels, or 240 bytes, into the row.
        for (int y = 0; y < height; ++y) {
            std::memcpy(rows->Row(y),
                        from->Row(part.top - picture.top + y) + (part.left - picture.left) * 3,
                        static_cast<size_t>(width) * 3);
        }
    } else if (const std::unique_ptr<HostCanvas> dc = HostCanvas::ForPixmap(scratch_)) {
        // The whole picture is drawn shifted, so that the part's corner falls on (0, 0) of the
        // scratch pixmap; in the same example x is -80.
        XpPixmapDrawToDC(*dc, picture.left - part.left, picture.top - part.top, picture.GetWidth(),
                         picture.GetHeight(), pixmap_, 0, 0, pixmap_->GetWidth(),
                         pixmap_->GetHeight(), kXpDrawBoxThenBilinear, kXpDrawNearest);
    } else {
        return;
    }
    // Everything outside the frame turns grey.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows->Row(y);
        const int at = part.top + y;
        if (at < frame.top || at >= frame.bottom) {
            MakeGrey(row, width);
            continue;
        }
        // Clamping covers a frame that lies partly or wholly beside the part. For a part 100..200
        // and a frame 130..170, pixels 0..30 and 70..100 turn grey; a frame wholly to the left
        // gives 0 and 0, so the full row does.
        const int leftEnd = std::clamp(frame.left - part.left, 0, width);
        const int rightStart = std::clamp(frame.right - part.left, 0, width);
        MakeGrey(row, leftEnd);
        MakeGrey(row + rightStart * 3, width - rightStart);
    }
    canvas.DrawPixmap(part.left, part.top, width, height, scratch_, 0, 0);
}

void ContentsTrimmingView::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    if (pixmap_) {
        const XpRect frame = GetFrameRect();
        XpRect picture = frame_.GetDisplayRect();
        picture.Offset(ContentOffset());
        // Working by clip rectangle limits the scaling and greying to what was invalidated.
        for (const XpRect& clip : canvas.ClipRects()) {
            XpRect part;
            if (part.Intersect(clip, picture)) {
                PaintPicturePart(canvas, part, picture, frame);
            }
        }
        // Handles are drawn over the picture and then leave the clip, so neither the frame's line
        // nor the black fill, where they stick out past the picture, can cover them.
        for (const XpRect& handle : HandlesOf(frame)) {
            canvas.FillRect(handle, kHandleRed);
            canvas.ExcludeClip(handle);
        }
        canvas.DrawFocusRect(frame);
        // Excluded last, since the handles and the frame still had to be drawn on it; black then
        // fills the remainder, or the whole view without a picture.
        canvas.ExcludeClip(picture);
    }
    canvas.FillRect(XpRect(client.left, client.top, client.right, client.bottom), kBlack);
}
