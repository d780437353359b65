/*
 * Places video scenes in a horizontal strip, along a time axis or side by side, and keeps a time
 * cursor and the current-scene flags in line with the displayed time. Both Arrange methods take
 * the same path: reset the view rectangle, place the rows through PlaceRow, fit the ruler, let
 * Tick place the cursor, mark the current scenes and finish in SetViewRect. Zoom, displayed time
 * and scroll origin live in the style, not in the arrangers.
 */
#include "browser/view/BbUIArrangerFilmroll.h"

#include <algorithm>

#include "browser/view/BbUIDrawVisitorFilmroll.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleFilmroll.h"

namespace {

// The cell of a scene at 112 pixels with its 4-pixel border: 4:3 fitted, plus 8.
constexpr int32_t kCellEdge = 112;
constexpr int32_t kBandBelow = 11;
constexpr int32_t kCaptionLine = 17;

// An edge of 112 gives a picture of 112 x 84 and a cell of 120 x 92; an edge of 56 gives a cell of
// 64 x 50.
XpPoint SceneCell(int32_t edge) {
    int32_t w = 0;
    int32_t h = 0;
    XpFitSizeInside(4, 3, edge, edge, w, h);
    return XpPoint(w + 8, h + 8);
}

// The row's target (shown with its own rectangle, or collapsed to its left edge and transparent)
// and caption line, and its object's when it has one.
void PlaceRow(BbUIRowTable& table, uint32_t index, const XpRect& rect, bool visible,
              int32_t captionOffset) {
    const XpRect target = visible ? rect : XpRect(rect.left, rect.top, rect.left, rect.bottom);
    const uint8_t opacity = visible ? 255 : 0;
    BbUIRow& row = table.GetRowMutable(index);
    row.rect = target;
    row.opacity = opacity;
    row.captionOffset = static_cast<int16_t>(captionOffset);
    if (BbUIObject* object = table.GetObjectAt(index)) {
        object->SetRect(target);
        object->SetOpacity(opacity);
        if (auto* scene = dynamic_cast<BbUIObjectContents*>(object)) {
            scene->SetCaptionOffset(captionOffset);
        }
    }
}

}  // namespace

BbUIArrangerFilmroll::BbUIArrangerFilmroll(BbUIStyleFilmroll* style)
    : BbUIArranger(style), filmroll_(style) {}

BbUIArrangerFilmroll::~BbUIArrangerFilmroll() = default;

BbUIObject* BbUIArrangerFilmroll::Ruler() const {
    // The child order of the widget layer matters: the ruler is child 0, the cursor child 1. The
    // caller gets a plain pointer that it does not own.
    const XpSharedPtr<BbUIObjectComposite> widgets = Filmroll().GetWidgetLayer();
    return widgets && widgets->GetChildCount() > 0 ? widgets->GetChildVector()[0].get() : nullptr;
}

BbUIObject* BbUIArrangerFilmroll::Cursor() const {
    const XpSharedPtr<BbUIObjectComposite> widgets = Filmroll().GetWidgetLayer();
    return widgets && widgets->GetChildCount() > 1 ? widgets->GetChildVector()[1].get() : nullptr;
}

void BbUIArrangerFilmroll::Prepare(bool resetAllFlags) {
    AssertStyleLocked();
    BbUIRowTable* table = Filmroll().Table();
    if (table == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
        const uint32_t kept = resetAllFlags ? 0 : table->GetFlags(i) & BbUIFlag::kSelected;
        // Setting the word and clearing its complement leaves exactly these bits. The selection
        // therefore has to be read into the word first.
        const uint32_t word = kept | BbUIFlag::kMouseTarget;
        (void)table->ModifyFlags(i, word, ~word, 0);
        if (BbUIObject* scene = table->GetObjectAt(i)) {
            scene->SetCommand(kBbUICommandContentsClicked, 0);
        }
    }
}

bool BbUIArrangerFilmroll::SetViewRect(const XpRect& rect) {
    // BbUIArrangerFilmrollScene::Arrange starts from this stored origin, so a scroll position set
    // without this method is not kept there.
    Filmroll().SetScrollOrigin(rect.GetTopLeft());
    return BbUIArranger::SetViewRect(rect);
}

bool BbUIArrangerFilmroll::Tick(int32_t) {
    BbUIObject* cursor = Cursor();
    if (cursor == nullptr) {
        return false;
    }
    const XpRect& view = GetViewRectRef();
    // At zoom 10 and 5 seconds x is 50. With the view scrolled to 20 the cursor spans 33 to 44,
    // because its rectangle is relative to the view.
    const int32_t x = static_cast<int32_t>(Filmroll().GetZoom() * Filmroll().GetDisplayedTime());
    XpRect rect(x + 3, 0, x + 14, view.GetHeight() - 15);
    rect.Offset(-view.left, -view.top);
    // An unchanged rectangle ends the call before the scene flags are refreshed, which is why both
    // Arrange methods also call UpdateCurrentScene themselves.
    if (rect == cursor->GetRect()) {
        return false;
    }
    cursor->SetRect(rect);
    UpdateCurrentScene();
    return true;
}

void BbUIArrangerFilmroll::MarkCurrentScene(BbUIObject& object, double time) {
    const auto* scene = dynamic_cast<const BbUIObjectContentsMeta*>(&object);
    if (scene == nullptr) {
        return;
    }
    // The span is half open: at time 10 a scene from 5 to 10 is no longer current, while one from
    // 10 to 15 is.
    const bool current = scene->GetStartTime() <= time && scene->GetEndTime() > time;
    object.ModifyFlags(current ? kCurrentSceneFlag : 0, current ? 0 : kCurrentSceneFlag, 0);
}

void BbUIArrangerFilmroll::UpdateCurrentScene() {
    BbUIRowTable* table = Filmroll().Table();
    if (table == nullptr) {
        return;
    }
    const double t = Filmroll().GetDisplayedTime();
    for (const uint32_t i : table->GetObjectIndexes()) {
        if (BbUIObject* scene = table->GetObjectAt(i)) {
            MarkCurrentScene(*scene, t);
        }
    }
}

XpPoint BbUIArrangerFilmroll::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    out = XpPoint(0, 0);
    if (object == nullptr) {
        return out;
    }
    XpRect v;
    (void)GetClientArea(v);
    const XpRect& o = object->GetRect();
    // A scene at 750 to 870 in a view of 0 to 800 gives 70. An object that sticks out on both
    // sides is aligned by its left or top edge, which is tested first.
    out.x = o.left < v.left ? o.left - v.left : o.right > v.right ? o.right - v.right : 0;
    out.y = o.top < v.top ? o.top - v.top : o.bottom > v.bottom ? o.bottom - v.bottom : 0;
    return out;
}

void BbUIArrangerFilmroll::Draw(BbUIScreen* target, const XpRect& clip, bool) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIStyleFilmroll& style = Filmroll();
    BbUIDrawVisitorFilmroll visitor(style.GetZoom());
    PrepareDrawVisitor(visitor, target, clip, false);
    const XpSharedPtr<BbUIObjectComposite> widgets = style.GetWidgetLayer();
    const XpSharedPtr<BbUIObjectComposite> layer3 = style.GetLayer3();
    const auto accept = [&](const XpSharedPtr<BbUIObjectComposite>& layer) {
        if (layer) {
            layer->Accept(visitor);
        }
    };
    // Widgets are visited before the scenes in passes 0 and 1 but after them in pass 2, so what
    // they draw last ends up on top.
    for (int32_t pass = 0; pass < 3; ++pass) {
        visitor.SetPass(pass);
        if (pass < 2) {
            accept(widgets);
            accept(layer3);
        } else {
            accept(layer3);
            accept(widgets);
        }
    }
}

BbUIArrangerFilmrollTime::~BbUIArrangerFilmrollTime() = default;

int32_t BbUIArrangerFilmrollTime::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                          XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleFilmroll& style = Filmroll();
    const double s = style.GetZoom();
    const int32_t W = view.GetWidth();
    const int32_t H = layout.GetHeight();
    content = XpRect(0, 0, static_cast<int32_t>(s * style.GetDuration()) + 16, H);
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = XpRect(0, 0, W, H);
    SetItemSize(XpPoint(kCellEdge, kCellEdge));
    const XpPoint cell = SceneCell(kCellEdge);
    // With H 200 the cell starts at (200 - 92 - 11) / 2 = 48. The caption offset is then 200 - 17
    // - 48 = 135, counted from the cell's top.
    const int32_t top = (H - cell.y - kBandBelow) / 2;
    int32_t lastVisibleRight = -1;
    BbUIRowTable* table = style.Table();
    const XpSharedPtr<BbContentsVideoThumbnailVector> scenes = style.GetScenes();
    if (table != nullptr && scenes) {
        // The table and the scene vector may differ in length; the smaller count keeps both
        // indexes in range. A null scene is placed at time 0.
        const uint32_t n = std::min<uint32_t>(table->GetRowCount(), scenes->size());
        for (uint32_t i = 0; i < n; ++i) {
            const XpSharedPtr<BbContentsVideoThumbnail>& scene = (*scenes)[i];
            const double time = scene ? scene->GetRepresentativeTime() : 0.0;
            const int32_t x = static_cast<int32_t>(time * s) + BbUIStyleFilmroll::kAxisOrigin;
            const bool visible = table->IsRowVisible(i);
            PlaceRow(*table, i, XpRect(x, top, x + cell.x, top + cell.y), visible,
                     H - kCaptionLine - top);
            if (visible) {
                lastVisibleRight = x + cell.x;
            }
        }
    }
    if (lastVisibleRight >= 0) {
        // A late scene can reach past the axis: 60 seconds at zoom 10 give a width of 616, but a
        // cell from 600 to 720 needs 728.
        content.right = std::max(content.right, lastVisibleRight + 8);
    }
    if (BbUIObject* ruler = Ruler()) {
        ruler->SetRect(XpRect(8, 0, content.right - 8, H));
        ruler->SetOpacity(255);
    }
    (void)Tick(0);
    if (BbUIObject* cursor = Cursor()) {
        cursor->SetOpacity(255);
    }
    UpdateCurrentScene();
    // Centres the displayed time: 60 seconds at zoom 10 in a view 800 wide give a left edge of
    // 200. The earlier scroll origin is not used but replaced through SetViewRect.
    scroll.Offset(static_cast<int32_t>(style.GetDisplayedTime() * s) - W / 2, 0);
    (void)SetViewRect(scroll);
    return 0;
}

BbUIArrangerFilmrollScene::~BbUIArrangerFilmrollScene() = default;

int32_t BbUIArrangerFilmrollScene::Arrange(const XpRect& view, const XpRect& layout,
                                           XpRect& content, XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleFilmroll& style = Filmroll();
    const int32_t W = view.GetWidth();
    const int32_t H = layout.GetHeight();
    content = XpRect(0, 0, 0, H);
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = XpRect(0, 0, W, H);
    // The zoom scales the cell here, not a time axis: 0.5 gives an edge of 56 and a step of 72
    // between visible scenes.
    const int32_t edge = static_cast<int32_t>(style.GetZoom() * kCellEdge);
    SetItemSize(XpPoint(edge, edge));
    const XpPoint cell = SceneCell(edge);
    const int32_t top = (H - cell.y - kBandBelow) / 2;
    int32_t x = BbUIStyleFilmroll::kAxisOrigin;
    int32_t lastRight = -1;
    if (BbUIRowTable* table = style.Table()) {
        for (uint32_t i = 0; i < table->GetRowCount(); ++i) {
            const bool visible = table->IsRowVisible(i);
            // Being a reference, it shows the right edge that PlaceRow has just written, while the
            // caption offset passed in is the one the row already had.
            const BbUIRow& row = table->GetRow(i);
            PlaceRow(*table, i, XpRect(x, top, x + cell.x, top + cell.y), visible,
                     row.captionOffset);
            lastRight = row.rect.right;
            if (visible) {
                x += cell.x + 8;
            }
        }
    }
    if (lastRight >= 0) {
        content.right = std::max(content.right, lastRight + 8);
    }
    if (BbUIObject* ruler = Ruler()) {
        ruler->SetRect(XpRect(8, 0, content.right - 8, view.GetHeight()));
        ruler->SetOpacity(0);
    }
    (void)Tick(0);
    if (BbUIObject* cursor = Cursor()) {
        cursor->SetOpacity(0);
    }
    UpdateCurrentScene();
    // The view rectangle was reset directly and not through SetViewRect, so the style still holds
    // the origin from before this pass.
    scroll.Offset(style.GetScrollOrigin());
    (void)SetViewRect(scroll);
    return 0;
}
