/*
 * Paints the detail list in two passes over the same objects: pass 0 lays down group headers, row
 * fills and the bands behind movies, and pass 1 puts frames, cell contents and time codes over
 * them. The columns have to be set before the visit, because VisitContents walks them from left to
 * right and their widths alone decide where a cell falls. A movie's cells go through that same row
 * code whether scene browsing is on or off; only its background in pass 0 differs.
 */
#include "browser/view/BbUIDrawVisitorDetail.h"

#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIArrangerDetail.h"
#include "browser/view/BbUIDrawVisitorTile.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIScreen.h"

namespace {

const XpColor kRowFill(237, 237, 229, 255);
const XpColor kSeparator(181, 182, 200, 255);
constexpr int32_t kFontSize = 12;
constexpr int32_t kColumnFlags = BbTextFlag::kEndEllipsis | BbTextFlag::kVCenter;

XpRect Shrunk(XpRect rect, int32_t n) {
    rect.Inflate(-n, -n);
    return rect;
}

bool IsHotOrFocused(const BbUIObject& object) {
    return object.TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused);
}

}  // namespace

BbUIDrawVisitorDetail::BbUIDrawVisitorDetail(bool sceneBrowsing) : sceneBrowsing_(sceneBrowsing) {}

BbUIDrawVisitorDetail::~BbUIDrawVisitorDetail() = default;

// The header is drawn by the tile view's routine, so a change there shows in both views; only the
// inset of the rectangle is chosen here.
void BbUIDrawVisitorDetail::VisitGroup(BbUIObjectGroup* object) {
    if (GetPass() != 0 || object == nullptr || !IsVisible(*object)) {
        return;
    }
    BbUIDrawVisitorTile::DrawGroupHeader(*this, *object, Shrunk(object->GetDrawRect(), 1));
}

// The empty overrides keep these kinds of object from drawing anything in the list, in place of
// what the base class would do for them.
void BbUIDrawVisitorDetail::VisitDay(BbUIObjectDay*) {}
void BbUIDrawVisitorDetail::VisitMonth(BbUIObjectMonth*) {}
void BbUIDrawVisitorDetail::VisitYear(BbUIObjectYear*) {}
void BbUIDrawVisitorDetail::VisitWidget(BbUIObjectWidget*) {}
void BbUIDrawVisitorDetail::VisitComposite(BbUIObjectComposite*) {}
void BbUIDrawVisitorDetail::VisitObject(BbUIObject*) {}

void BbUIDrawVisitorDetail::VisitContents(BbUIObjectContents* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const XpRect full = object->GetDrawRect();
    const XpRect inner = Shrunk(full, 1);
    if (inner.IsEmpty()) {
        return;
    }
    // The fill comes before the test of the contents pointer, so a row without contents still gets
    // its background but no frame and no cells.
    if (GetPass() == 0) {
        FillRect(inner, object->IsSelected() ? GetScreen()->GetSelectionColor() : kRowFill);
        return;
    }
    if (GetPass() != 1 || object->GetContentsPointer() == nullptr) {
        return;
    }
    if (IsHotOrFocused(*object)) {
        FrameRect(full, GetScreen()->GetFrameColor());
    }
    const int32_t o = object->GetDrawOpacity();
    const XpColor text =
        object->IsSelected() ? Fade(GetScreen()->GetSelectionTextColor(), o) : Fade(kBlack, o);
    // x is the left edge of the current column. With inner.left 1 and widths 100 and 60, the cells
    // span 3 to 99 and 103 to 159, and the separators take pixels 98 and 158, the last one inside
    // each cell.
    int32_t x = inner.left;
    for (const BbUIDetailColumn& column : columns_) {
        const int32_t width = column.second;
        const XpRect cell(x + 2, inner.top, x + width - 2, inner.bottom);
        // The clip test skips only the cell's content. The separator and the step of x below must
        // still run, or the columns to the right would shift.
        if (XpRect::Intersects(cell, GetClipRect())) {
            switch (column.first) {
                case BbUIArrangerDetail::kThumbnailColumn: {
                    XpRect picture = cell;
                    // Ends the picture 5 pixels before the cell's edge, which keeps it clear of
                    // the separator.
                    picture.right -= 5;
                    DrawContentsDefault(*object, picture);
                    break;
                }
                case kBbUIInfoRanking:
                    DrawRanking(*object, cell);
                    break;
                case kBbUIInfoComment: {
                    XpRect line = cell;
                    line.top += (cell.GetHeight() - 14) / 2;
                    line.bottom = line.top + 14;
                    DrawComment(*object, line, kFontSize, kColumnFlags, text);
                    break;
                }
                default:
                    DrawTextInRect(BbContentsPropertyHelper::GetPropertyText(object->GetContents(),
                                                                             column.first),
                                   cell, kFontSize, kColumnFlags, text);
                    break;
            }
        }
        const int32_t top = cell.top + (cell.GetHeight() - 15) / 2;
        FillRect(XpRect(x + width - 3, top, x + width - 2, top + 15), kSeparator);
        x += width;
    }
}

void BbUIDrawVisitorDetail::VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) {
    if (object == nullptr) {
        return;
    }
    if (!sceneBrowsing_) {
        VisitContents(object);
        return;
    }
    if (GetPass() == 0) {
        const XpRect& current = object->GetDrawRect();
        const XpPoint size = object->GetExtendedSize();
        // One fill covers the movie and its scene row, measured from where the movie is drawn now.
        // The band itself is tested against the clip, since it can reach into the clip when the
        // movie's own row does not.
        const XpRect band = Shrunk(
            XpRect(current.left, current.top, current.left + size.x, current.top + size.y), 1);
        if (object->GetDrawOpacity() > 0 && XpRect::Intersects(band, GetClipRect())) {
            FillRect(band, object->IsSelected() ? GetScreen()->GetSelectionColor() : kRowFill);
        }
    } else {
        VisitContents(object);
    }
}

void BbUIDrawVisitorDetail::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const int32_t o = object->GetDrawOpacity();
    const XpRect full = object->GetDrawRect();
    if (GetPass() == 0) {
        // An unselected scene gets its bar here, a selected one in pass 1, so exactly one of the
        // two styles is drawn.
        if (!object->IsSelected()) {
            DrawHeaderBarStyled(full, o, false, 0);
        }
        return;
    }
    if (GetPass() != 1 || object->GetContentsPointer() == nullptr) {
        return;
    }
    XpRect inner = Shrunk(full, 1);
    // Takes the caption's height off the picture; an offset of 0 leaves no room, and then no time
    // code is drawn below.
    inner.bottom -= object->GetCaptionOffset();
    // Has to come before the frame and the thumbnail, which it would otherwise paint over.
    if (object->IsSelected()) {
        DrawHeaderBarStyled(full, o, true, 0);
    }
    if (IsHotOrFocused(*object)) {
        FrameRect(full, GetScreen()->GetFrameColor());
    }
    inner.Inflate(-3, -3);
    DrawSceneThumbnail(*object, inner, XpSharedPtr<XpPixmapBase>(), false);
    if (object->GetOpacity() > 0 && object->GetCaptionOffset() > 0) {
        DrawTextInRect(BbUIDrawVisitorTile::FormatSceneTime(object->GetRepresentativeTime()),
                       XpRect(full.left + 4, inner.bottom - 3, full.right, full.bottom), kFontSize,
                       0, Fade(kWhite, o));
    }
}
