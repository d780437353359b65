/*
 * Holds the steps the calendar arrangers share, walking the tree of years, months and days down to
 * the row range each day refers to. Preparing resets that tree and hands its months to a callback.
 * Row placement is lazy: an arrangement sets the days' cells, opens a numbered pass, and each
 * day's rows take the cell once, when the day is asked for or lies near the view. The widgets at
 * the right edge are placed from the content and layout widths, and drawing sends one visitor
 * through the layers in three passes.
 */
#include "browser/view/BbUIArrangerCalendar.h"

#include <algorithm>
#include <atomic>

#include "browser/view/BbUIDrawVisitor.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"

BbUIArrangerCalendar::BbUIArrangerCalendar(BbUIStyleCalendar* style)
    : BbUIArranger(style), calendar_(style) {}

BbUIArrangerCalendar::~BbUIArrangerCalendar() = default;

int32_t BbUIArrangerCalendar::FirstWeekday() {
    const FfApplication* app = FfGetApplication();
    const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    // The double remainder brings any setting into 0 to 6, negative ones included: -1 gives 6 and
    // 8 gives 1.
    return configuration != nullptr ? ((configuration->GetFirstWeekday() % 7) + 7) % 7 : 0;
}

// Layer 4 is emptied even when there are no years. The rows are reached through the days, so a row
// outside every day's range keeps its state.
void BbUIArrangerCalendar::ResetCalendarObjects() {
    BbUIStyleCalendar& style = Calendar();
    if (const XpSharedPtr<BbUIObjectComposite> layer4 = style.GetLayer4()) {
        layer4->RemoveAll();
    }
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    if (!years) {
        return;
    }
    BbUIRowTable* table = style.Table();
    const uint32_t rows = table != nullptr ? table->GetRowCount() : 0;
    for (const XpSharedPtr<BbUIObject>& year : years->GetChildVector()) {
        (void)year->Reset();
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            (void)month->Reset();
            for (const XpSharedPtr<BbUIObject>& dayObject :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
                (void)day->Reset();
                // The range is cut to the table's size. Without a table `rows` is 0 and the loop
                // does not run, so `table` is not used when null.
                const uint32_t end = std::min(day->GetFirstRow() + day->GetContentsCount(), rows);
                for (uint32_t row = day->GetFirstRow(); row < end; ++row) {
                    BbUIObject* object = table->GetObjectAt(row);
                    if (object == nullptr) {
                        // A row without an object keeps its flags in the table alone, so they are
                        // cleared there.
                        table->GetRowMutable(row).flags = 0;
                        continue;
                    }
                    (void)object->Reset();
                    if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(object)) {
                        for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
                            (void)movie->GetMetaPtr(i)->Reset();
                        }
                    }
                }
            }
        }
    }
}

// The reset runs before the check, so the objects are reset even when the result is false. The
// callback is a plain function pointer, so a lambda passed here cannot capture anything.
bool BbUIArrangerCalendar::PrepareMonths(MonthPreparer prepare) {
    ResetCalendarObjects();
    BbUIStyleCalendar& style = Calendar();
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    const XpSharedPtr<BbUIObjectComposite> layer4 = style.GetLayer4();
    if (!years || !layer4) {
        return false;
    }
    for (const XpSharedPtr<BbUIObject>& year : years->GetChildVector()) {
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            prepare(*static_cast<BbUIObjectMonth*>(month.get()), month, *layer4);
        }
    }
    return true;
}

// Walks the day's rows once and picks the shown row on the way. When no row is visible, every row
// gets opacity 0 but still takes the rectangle.
void BbUIArrangerCalendar::PlaceDayContents(BbUIObjectDay& day, const XpRect& rect, int32_t opacity,
                                            bool scenesTakeRect) {
    BbUIStyleCalendar& style = Calendar();
    BbUIRowTable* table = style.Table();
    if (table == nullptr) {
        return;
    }
    const uint32_t first = day.GetFirstRow();
    // Both ends are cut to the table's size, so the difference cannot go below zero. With first
    // 10, 5 contents and 12 rows, n is 12 - 10 = 2; with first 20 it is 12 - 12 = 0.
    const uint32_t n = std::min(first + day.GetContentsCount(), table->GetRowCount()) -
                       std::min(first, table->GetRowCount());
    int32_t shown = -1;
    // A negative index becomes a very large unsigned number, fails the range test and so falls
    // back to the first visible row.
    const uint32_t wanted = static_cast<uint32_t>(day.GetShownIndex());
    if (wanted < n && table->IsRowVisible(first + wanted)) {
        shown = static_cast<int32_t>(wanted);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t row = first + i;
        // Runs only while nothing is chosen, so the first visible row wins. The rows passed before
        // it were invisible and rightly got opacity 0.
        if (shown < 0 && table->IsRowVisible(row)) {
            shown = static_cast<int32_t>(i);
        }
        style.PlaceRow(row, rect, static_cast<int32_t>(i) == shown ? opacity : 0);
        if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(table->GetObjectAt(row))) {
            movie->ResetExtendedSize();
            for (uint32_t k = 0; k < movie->GetMetaCount(); ++k) {
                BbUIObjectContentsMeta* meta = movie->GetMetaPtr(k);
                meta->SetOpacity(0);
                if (scenesTakeRect) {
                    meta->SetRect(rect);
                }
            }
        }
    }
}

namespace {

// The passes of every calendar's arrangers are numbered apart, so that a day placed by one never
// seems placed by another.
std::atomic<uint32_t> g_rowPasses{0};

}  // namespace

// Starting a pass makes every day count as unplaced, without touching the days. The counter is
// atomic because it is shared by all calendars, while the style's lock belongs to one style.
void BbUIArrangerCalendar::BeginDayRows(bool scenesTakeRect) {
    rowPass_ = ++g_rowPasses;
    // Zero is skipped when the counter wraps, so no pass is ever numbered 0.
    if (rowPass_ == 0) {
        rowPass_ = ++g_rowPasses;
    }
    placesRows_ = true;
    scenesTakeRect_ = scenesTakeRect;
}

// Repeated calls within a pass cost one comparison. The day's rectangle is read at the time of the
// call, so a day first reached after a scroll gives its rows the moved cell, not the one from the
// arrangement.
void BbUIArrangerCalendar::PlaceDayRows(BbUIObjectDay& day) {
    if (!placesRows_ || day.GetRowsPlacedIn() == rowPass_) {
        return;
    }
    day.SetRowsPlacedIn(rowPass_);
    PlaceDayContents(day, day.GetRect(), day.GetOpacity(), scenesTakeRect_);
}

void BbUIArrangerCalendar::PlaceRowsNearView() {
    const XpSharedPtr<BbUIObjectComposite> years = Calendar().GetYears();
    if (!years || !placesRows_) {
        return;
    }
    const XpRect& v = GetViewRectRef();
    const int32_t w = std::max(1, v.GetWidth());
    const int32_t h = std::max(1, v.GetHeight());
    // The view itself starts at (0, 0) in these coordinates. A view of 800 by 600 gives a window
    // from (-800, -600) to (1600, 1200), one screen beyond each edge.
    const XpRect window(-w, -h, 2 * w, 2 * h);
    for (const XpSharedPtr<BbUIObject>& year : years->GetChildVector()) {
        // Skipping a whole year or month is right only while its rectangle encloses its days, so
        // an arrangement must set those rectangles before the rows are placed.
        if (!XpRect::Intersects(year->GetRect(), window)) {
            continue;
        }
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            if (!XpRect::Intersects(month->GetRect(), window)) {
                continue;
            }
            for (const XpSharedPtr<BbUIObject>& day :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                if (XpRect::Intersects(day->GetRect(), window)) {
                    PlaceDayRows(*static_cast<BbUIObjectDay*>(day.get()));
                }
            }
        }
    }
}

void BbUIArrangerCalendar::PlaceEveryDayRowsForTesting() {
    const XpSharedPtr<BbUIObjectComposite> years = Calendar().GetYears();
    if (!years) {
        return;
    }
    for (const XpSharedPtr<BbUIObject>& year : years->GetChildVector()) {
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            for (const XpSharedPtr<BbUIObject>& day :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                PlaceDayRows(*static_cast<BbUIObjectDay*>(day.get()));
            }
        }
    }
}

// Does nothing with fewer than ten widgets, since index 9 is the highest used. With W 756, F 800
// and H 600, the strip spans 756 to 800, T is 252 and the date box covers 396 to 796 across and
// 252 to 348 down, reaching left over the content.
void BbUIArrangerCalendar::PlaceNavigationStrip(int32_t W, int32_t H, int32_t F,
                                                bool clearEmptyArea) {
    const XpSharedPtr<BbUIObjectComposite> widgets = Calendar().GetWidgets();
    if (!widgets || widgets->GetChildCount() < 10) {
        return;
    }
    using Widget = BbUIStyleCalendar::Widget;
    const BbUIObjectVector& w = widgets->GetChildVector();
    const auto place = [&](uint32_t index, const XpRect& rect) -> BbUIObject& {
        BbUIObject& object = *w[index];
        object.SetRect(rect);
        object.SetOpacity(255);
        return object;
    };
    const auto placeWithStart = [&](uint32_t index, const XpRect& rect, const XpRect& start) {
        static_cast<BbUIObjectWidget&>(place(index, rect)).SetStartRect(start);
    };
    place(Widget::kStrip, XpRect(W, 0, F, H));
    const XpRect upper(W + 4, 83, F - 4, 113);
    placeWithStart(Widget::kTileUpper, upper, upper);
    const XpRect lower(W + 4, H - 113, F - 4, H - 83);
    placeWithStart(Widget::kTileLower, lower, lower);
    const int32_t T = (H - 96) / 2;
    // The start rectangle is 20 pixels narrower on the left than the target. The date bar below
    // starts with no width at its right edge.
    placeWithStart(Widget::kDateBox, XpRect(F - 404, T, F - 4, T + 96),
                   XpRect(F - 384, T, F - 4, T + 96));
    placeWithStart(Widget::kDateBar, XpRect(F - 8, T, F - 4, T + 96),
                   XpRect(F - 4, T, F - 4, T + 96));
    const XpRect buttons[] = {XpRect(W + 10, 2, W + 34, 26), XpRect(W + 10, H - 26, W + 34, H - 2)};
    for (uint32_t i = 0; i < 2; ++i) {
        // The second button is addressed as the index after kPrevious, so the two must stay
        // neighbours in the widget order.
        BbUIObject& button = place(Widget::kPrevious + i, buttons[i]);
        // Only the left and right of the drawn rectangle jump to the target; its top and bottom
        // stay as they were.
        XpRect current = button.GetDrawRect();
        current.left = buttons[i].left;
        current.right = buttons[i].right;
        button.SetDrawRect(current);
    }
    if (clearEmptyArea) {
        w[Widget::kEmptyArea]->SetGestureCommand(kBbUIGestureRightPress, 0, 0);
    }
}

// The visitor keeps its state between the passes, so the clip and pass number must be set before
// each group of layers. A missing layer is skipped.
void BbUIArrangerCalendar::RunPasses(BbUIDrawVisitor& visitor, BbUIScreen* target,
                                     const XpRect& clip, bool final, int32_t grow, bool dayOrder) {
    BbUIStyleCalendar& style = Calendar();
    XpRect outer = clip;
    outer.Inflate(0, grow);
    PrepareDrawVisitor(visitor, target, outer, final);
    const XpSharedPtr<BbUIObjectComposite> cells = style.GetVisibleCells();
    const XpSharedPtr<BbUIObjectComposite> widgets = style.GetWidgets();
    const XpSharedPtr<BbUIObjectComposite> layer3 = style.GetLayer3();
    XpRect pictures = clip;
    // A clip 600 high is widened by 150 above and below for pass 1, whatever `grow` is.
    pictures.Inflate(0, clip.GetHeight() / 4);
    const auto accept = [&](const XpSharedPtr<BbUIObjectComposite>& layer) {
        if (layer) {
            layer->Accept(visitor);
        }
    };
    visitor.SetPass(0);
    accept(cells);
    accept(widgets);
    if (dayOrder) {
        accept(layer3);
    }
    visitor.SetClipRect(pictures);
    visitor.SetPass(1);
    accept(layer3);
    visitor.SetClipRect(outer);
    visitor.SetPass(2);
    accept(cells);
    accept(widgets);
}
