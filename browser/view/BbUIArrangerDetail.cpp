/*
 * Lays out contents as full-width list rows, with a strip of scene thumbnails under a row that has
 * visible ones, and paints them through a visitor. Arrange walks the groups of layer 1 with a
 * running y, writes each position to the table row and to the child object where these exist, and
 * then widens them all to one right edge. SetViewRect chooses the style's anchor, and Arrange
 * hands the new scroll rectangle to KeepAnchor on both ways out. Draw relies on the columns that
 * Arrange stored.
 */
#include "browser/view/BbUIArrangerDetail.h"

#include <algorithm>

#include "browser/view/BbUIArrangerTile.h"
#include "browser/view/BbUIDrawVisitorDetail.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleThumbnail.h"

BbUIArrangerDetail::BbUIArrangerDetail(BbUIStyleThumbnail* style)
    : BbUIArranger(style), thumbnailStyle_(style) {}

BbUIArrangerDetail::~BbUIArrangerDetail() = default;

void BbUIArrangerDetail::Prepare(bool resetAllFlags) {
    AssertStyleLocked();
    BbUIArrangerTile::PrepareObjects(*thumbnailStyle_, resetAllFlags);
    GetViewRectRef() = XpRect();
}

int32_t BbUIArrangerDetail::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                    XpRect& scroll, BbUIExtraInfo* extra) {
    AssertStyleLocked();
    BbUIStyleThumbnail& style = *thumbnailStyle_;
    int32_t bottomMargin = 0;
    // Null or extra data of another type leaves the previous columns in force, but the bottom
    // margin is not remembered and falls back to 0.
    if (const auto* info = dynamic_cast<const BbUIExtraInfoThumbnailDetail*>(extra)) {
        columns_ = info->columns;
        bottomMargin = info->bottomMargin;
    }
    int32_t C = 0;
    for (const BbUIDetailColumn& column : columns_) {
        C += column.second;
    }
    const int32_t W = layout.GetWidth();
    // With W 800 and columns adding up to 1000 the rows are 1000 wide; with columns of 600 they
    // still fill the 800.
    const int32_t X = std::max(W, C);
    const int32_t H = view.GetHeight();
    content = XpRect(0, 0, X, 0);
    // Read before the rectangle is overwritten. The direct assignment does not pass through
    // SetViewRect, so it chooses no new anchor in mid-pass.
    const int32_t oldLeft = GetViewRectRef().left;
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = GetViewRectRef();
    scroll.Offset(oldLeft, 0);

    // Plain truncations: the layout is defined by them, not by a rounding mode.
    const double zoom = style.GetZoom();
    // Zoom 1.0 gives R 40, T 53 and K 11; zoom 0.5 gives 20, 26 and 0.
    const int32_t R = static_cast<int32_t>(zoom * 40.0);
    const int32_t T = (4 * R) / 3;
    const int32_t K = zoom >= 1.0 ? 11 : 0;
    XpPoint itemSize(T, R - 2);
    for (const BbUIDetailColumn& column : columns_) {
        if (column.first == kThumbnailColumn) {
            itemSize.x = column.second - 9;
            break;
        }
    }
    SetItemSize(itemSize);

    auto* layer1 = dynamic_cast<BbUIObjectCompositeWithGroups*>(style.GetLayer1().get());
    if (layer1 == nullptr) {
        BbUIArrangerTile::KeepAnchor(style, *this, scroll);
        return 0;
    }
    const bool grouped = layer1->IsGrouped();
    const int32_t G = grouped ? 32 : 0;
    const int32_t headerOpacity = grouped ? 255 : 0;
    int32_t y = 4;
    int32_t shown = 0;
    int32_t M = X;
    BbUIRowTable* table = BbUIRowTable::Of(layer1);
    if (table != nullptr) {
        table->ClearGeometry();  // every row is placed below
    }
    const BbUIObjectVector& children = layer1->GetChildVector();
    const int64_t childCount = static_cast<int64_t>(children.size());

    for (int32_t g = 0; g < layer1->GetGroupCount(); ++g) {
        const XpSharedPtr<BbUIObjectGroup> group = layer1->GetGroup(g);
        if (!group) {
            continue;
        }
        const auto [first, end] =
            BbUIArrangerTile::OpenGroup(*group, childCount, X, G, headerOpacity, y);
        const int32_t before = shown;
        // S stays y + 1 within the group: each step that moves y must move S by the same amount,
        // or the scene strips drift away from their rows.
        int32_t S = y + 1;
        for (int64_t i = first; i < end; ++i) {
            BbUIObject* child = children[static_cast<size_t>(i)].get();
            BbUIRow* owned =
                table != nullptr ? &table->GetRowMutable(static_cast<uint32_t>(i)) : nullptr;
            // A table row can exist without an object, and then its own flags decide whether it is
            // visible. An index with neither takes no space.
            if (child == nullptr && owned == nullptr) {
                continue;
            }
            const XpRect row(0, y + 4, X, y + 4 + R);
            y += R + 8;
            S += R + 8;
            const bool visible = child != nullptr ? child->IsVisible()
                                                  : (owned->flags & BbUIFlag::kFilteredOut) == 0;
            // A hidden row becomes a zero-height rectangle, and its advance is taken back below,
            // so the next row starts at the same top.
            const XpRect placed = visible ? row : XpRect(row.left, row.top, row.right, row.top);
            if (child != nullptr) {
                child->SetRect(placed);
                child->SetOpacity(visible ? 255 : 0);
            }
            if (owned != nullptr) {
                owned->rect = placed;
                owned->opacity = visible ? 255 : 0;
            }
            if (visible) {
                ++shown;
            } else {
                y -= R + 8;
                S -= R + 8;
            }
            auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child);
            if (movie == nullptr || movie->GetMetaCount() == 0) {
                continue;
            }
            // With T 53 the strip starts at 23 and a scene is 59 wide: the first ends at 82 and
            // the second starts at 76.
            int32_t sx = T / 2 - 3;
            bool anyShown = false;
            for (uint32_t m = 0; m < movie->GetMetaCount(); ++m) {
                BbUIObjectContentsMeta* meta = movie->GetMetaPtr(m);
                if (meta == nullptr) {
                    continue;
                }
                const XpRect rect(sx, S, sx + T + 6, S + K + R + 6);
                meta->SetCaptionOffset(K);
                if (visible && meta->IsVisible()) {
                    meta->SetRect(rect);
                    meta->SetOpacity(255);
                    sx += T;  // neighbouring scenes overlap by 6 pixels
                    M = std::max(M, rect.right);
                    anyShown = true;
                } else {
                    meta->SetRect(XpRect(rect.left, rect.top, rect.left, rect.bottom));
                    meta->SetOpacity(0);
                }
            }
            if (anyShown) {
                y += K + R + 8;
                S += K + R + 8;
            }
        }
        BbUIArrangerTile::CloseGroup(*group, shown - before, G, y);
    }
    content = XpRect(0, 0, M, y + bottomMargin);
    BbUIArrangerTile::SetGroupsRight(*layer1, M);
    if (table != nullptr) {
        // M is final only after the last scene, so the right edges need a second run. Hidden rows
        // still cover no area, as their height is 0.
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            table->GetRowMutable(i).rect.right = M;
        }
    }
    for (const XpSharedPtr<BbUIObject>& child : children) {
        if (!child) {
            continue;
        }
        child->GetRect().right = M;
        if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child.get())) {
            movie->UpdateExtendedSize();
        }
    }
    BbUIArrangerTile::KeepAnchor(style, *this, scroll);
    return 0;
}

bool BbUIArrangerDetail::SetViewRect(const XpRect& rect) {
    const bool moved = BbUIArranger::SetViewRect(rect);
    BbUIArrangerTile::ChooseAnchor(*thumbnailStyle_, rect);
    return moved;
}

XpPoint BbUIArrangerDetail::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    out = XpPoint(0, 0);
    if (object == nullptr) {
        return out;
    }
    XpRect v;
    (void)GetClientArea(v);
    const XpRect& o = object->GetRect();
    // An object as wide as the view or wider asks for no sideways scroll, so going to a full-width
    // row keeps the horizontal position.
    if (o.GetWidth() < v.GetWidth()) {
        if (o.left <= v.left) {
            out.x = o.left - v.left;
        } else if (o.right > v.right) {
            out.x = o.right - v.right;
        }
    }
    // A row at 580 to 620 in a view of 0 to 600 gives 20, just enough to show its bottom. A top
    // edge above the view takes precedence.
    if (o.top < v.top) {
        out.y = o.top - v.top;
    } else if (o.bottom > v.bottom) {
        out.y = o.bottom - v.bottom;
    }
    return out;
}

void BbUIArrangerDetail::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIStyleThumbnail& style = *thumbnailStyle_;
    BbUIDrawVisitorDetail visitor(BbUIArrangerTile::IsSceneBrowsing(style));
    visitor.SetColumns(columns_);
    PrepareDrawVisitor(visitor, target, clip, final);
    const XpSharedPtr<BbUIObjectComposite> groups = style.GetVisibleGroupsLayer();
    const XpSharedPtr<BbUIObjectComposite> layer3 = style.GetLayer3();
    visitor.SetPass(0);
    if (groups) {
        groups->Accept(visitor);
    }
    if (layer3) {
        layer3->Accept(visitor);
    }
    // Layer 3 is visited again only after the whole first pass, so what pass 1 draws lies over the
    // groups and rows of pass 0.
    visitor.SetPass(1);
    if (layer3) {
        layer3->Accept(visitor);
    }
}
