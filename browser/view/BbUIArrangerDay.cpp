/*
 * Lays the days out as one vertical run of bands, each split into 24 hour extents with pictures
 * flowing in rows inside their hour. An arrangement works as if the scroll position were zero,
 * derives the wanted position from the current date and the stored scroll within that day, and
 * shifts everything there at the end. Scrolling runs the other way: the day that dominates the
 * view becomes the current date, and its offset is stored in the form the next arrangement reads.
 * The two conversions must therefore stay inverse to each other. Flags and commands are set
 * beforehand in the prepare step.
 */
#include "browser/view/BbUIArrangerDay.h"

#include <algorithm>
#include <array>
#include <vector>

#include "browser/view/BbUIDrawVisitorDay.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpFileTypeCodes.h"

namespace {

// A file type sharing a bit with this mask is laid out at 4 to 3 without asking for its image
// size.
constexpr XpFileType kAlwaysFourByThree = kXpFileTypeFamilyMovie;

// The values here apply when there is no application or configuration. `hide` drops the height of
// hours without pictures and gives each shown day its own header, `align` puts pictures into slots
// of equal width, and `info` adds room below each row.
struct DaySettings {
    bool hide = false;
    bool align = true;
    bool info = false;
};

DaySettings ReadSettings() {
    DaySettings settings;
    const FfApplication* app = FfGetApplication();
    if (const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr) {
        settings.hide = configuration->IsHideTimeSpanWithoutImages();
        settings.align = configuration->IsAlignPhotoToGrid();
        settings.info = configuration->GetThumbnailInfoForCalendarView() != 0;
    }
    return settings;
}

// The day's visible area within the view.
int64_t VisibleArea(const XpRect& rect, const XpRect& view) {
    XpRect common;
    // One factor is widened first, so the product is computed in 64 bits.
    return common.Intersect(rect, view) ? int64_t{common.GetWidth()} * common.GetHeight() : 0;
}

// Reads the flags from the table, not from the objects, so it also works for rows that have no
// object. The range is cut to the table's size, and a day without a table holds no focus.
bool HoldsFocus(const BbUIObjectDay& day) {
    const BbUIRowTable* table = day.GetRowTable();
    if (table == nullptr) {
        return false;
    }
    const uint32_t end = std::min(day.GetFirstRow() + day.GetContentsCount(), table->GetRowCount());
    for (uint32_t row = day.GetFirstRow(); row < end; ++row) {
        if ((table->GetFlags(row) & BbUIFlag::kFocused) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

BbUIArrangerDay::~BbUIArrangerDay() = default;

bool BbUIArrangerDay::IsSceneBrowsing(const BbUIStyleCalendar& style) {
    const XpSharedPtr<IBbUIFilter> manager = style.GetFilterManager();
    return manager && manager->IsSceneBrowsing();
}

// PrepareMonths has reset everything before the callback runs, so the flag words can be set whole.
// The refresh of the contents targets comes last, after each row has its new flags, and is skipped
// when there was nothing to prepare.
void BbUIArrangerDay::Prepare(bool) {
    AssertStyleLocked();
    const bool prepared = PrepareMonths(
        [](BbUIObjectMonth& month, const XpSharedPtr<BbUIObject>&, BbUIObjectComposite&) {
            const auto asTarget = [](BbUIObject& object) {
                object.SetFlagsWord(BbUIFlag::kMouseTarget);
                object.SetCommand(kBbUICommandContentsClicked, 0);
            };
            for (const XpSharedPtr<BbUIObject>& dayObject : month.GetChildVector()) {
                auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
                day->SetFlagsWord(BbUIFlag::kRightPressCommand);
                // The command carries the day's own date, so a right press on a band leads to the
                // month view for that day.
                day->SetGestureCommand(
                    kBbUIGestureRightPress, BbUICalendarCommand::kMonthView,
                    BbUIStyleCalendar::PackDate(month.GetYear(), month.GetMonth(), day->GetDay()));
                BbUIRowTable* table = day->GetRowTable();
                const uint32_t rows = table != nullptr ? table->GetRowCount() : 0;
                const uint32_t end = std::min(day->GetFirstRow() + day->GetContentsCount(), rows);
                for (uint32_t row = day->GetFirstRow(); row < end; ++row) {
                    BbUIObject* object = table->GetObjectAt(row);
                    if (object == nullptr) {
                        // Its object is made a target when it is made.
                        table->GetRowMutable(row).flags = BbUIFlag::kMouseTarget;
                        continue;
                    }
                    asTarget(*object);
                    if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(object)) {
                        for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
                            // Scenes are targets in their own right, with the same command as the
                            // row they belong to.
                            asTarget(*movie->GetMetaPtr(i));
                        }
                    }
                }
            }
        });
    if (!prepared) {
        return;
    }
    Calendar().RefreshContentsTargets();
}

// Runs in two sweeps: the first places rows, scenes and days from top to bottom, the second
// derives the month and year rectangles from the days. The scroll position follows, then the
// widgets. The closing move calls the base SetViewRect on purpose: the override would choose a
// current day anew and overwrite the date and day scroll this layout was made from.
int32_t BbUIArrangerDay::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                 XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleCalendar& style = Calendar();
    const DaySettings settings = ReadSettings();
    const bool scenes = IsSceneBrowsing(style);
    const double zoom = style.GetZoom();
    const int32_t W = layout.GetWidth() - kStripWidth;
    const int32_t H = view.GetHeight();
    // The window goes back to the origin so that rectangles can be written as if unscrolled. The
    // final SetViewRect then sees the whole scroll as its difference and shifts layer 0 by exactly
    // that.
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = XpRect(0, 0, W, H);
    // S is the side of the square a picture is fitted into, limited to W - 60 but at least 1. At
    // zoom 1 and layout width 800, W is 756 and S is 112.
    const int32_t S = std::min(static_cast<int32_t>(zoom * 112), std::max(1, W - 60));
    SetItemSize(XpPoint(S, S));
    const int32_t I = settings.info ? 17 : 0;
    const int32_t extra = settings.info && scenes ? 5 : 0;
    // B is the caption line measured from the top of a picture row, P the distance from one row to
    // the next, Z the height of an hour without pictures and A the width of an aligned slot. With
    // S 112, no info and no scenes they are 119, 128, 18 (0 when hiding) and 120.
    const int32_t B = S + 7 + extra;
    const int32_t P = S + 16 + I + extra;
    const int32_t Z = settings.hide ? 0 : 18;
    const int32_t A = S + 8;

    int32_t y = 0;
    // True at the start, so the first day with visible contents gets a header.
    bool afterGap = true;
    BbUIObjectDay* lastBand = nullptr;
    // The pieces of the picture row being filled: a contents row (with its object when it has
    // one) or a scene.
    struct Piece {
        int64_t row = -1;
        BbUIObject* scene = nullptr;
    };
    std::vector<Piece> row;
    BbUIRowTable* table = style.Table();
    const uint32_t rowCount = table != nullptr ? table->GetRowCount() : 0;
    // A row's rectangle is kept in the table and, when it has an object, there as well; both must
    // move together. A scene has only its own.
    const auto offsetPiece = [&](const Piece& piece, int32_t dx) {
        if (piece.scene != nullptr) {
            piece.scene->GetRect().Offset(dx, 0);
            return;
        }
        const auto at = static_cast<uint32_t>(piece.row);
        table->GetRowMutable(at).rect.Offset(dx, 0);
        if (BbUIObject* object = table->GetObjectAt(at)) {
            object->GetRect().Offset(dx, 0);
        }
    };
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    const BbUIObjectVector none;
    const BbUIObjectVector& yearList = years ? years->GetChildVector() : none;
    for (const XpSharedPtr<BbUIObject>& yearObject : yearList) {
        for (const XpSharedPtr<BbUIObject>& monthObject :
             static_cast<BbUIObjectYear*>(yearObject.get())->GetChildVector()) {
            for (const XpSharedPtr<BbUIObject>& dayObject :
                 static_cast<BbUIObjectMonth*>(monthObject.get())->GetChildVector()) {
                auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
                // Removes what an earlier arrangement set, since a day may now stand elsewhere in
                // its block.
                day->ModifyFlags(
                    0, BbUIStyleCalendar::kDayHeaderFlag | BbUIStyleCalendar::kDayBlockEndFlag, 0);
                // A day with nothing visible ends the block before it and collapses to zero height
                // at the current y. Its rows are only made transparent. The next day with contents
                // then gets a header of its own.
                if (day->CountVisibleContents() == 0) {
                    if (lastBand != nullptr) {
                        lastBand->ModifyFlags(BbUIStyleCalendar::kDayBlockEndFlag, 0, 0);
                        lastBand = nullptr;
                    }
                    for (int32_t hour = 0; hour < 24; ++hour) {
                        day->SetHourExtent(hour, 0);
                    }
                    const uint32_t end =
                        std::min(day->GetFirstRow() + day->GetContentsCount(), rowCount);
                    for (uint32_t at = day->GetFirstRow(); at < end; ++at) {
                        style.SetRowOpacity(at, 0);
                    }
                    day->SetRect(XpRect(0, y, W, y));
                    day->SetOpacity(0);
                    afterGap = true;
                    continue;
                }
                std::array<int32_t, 24> e{};
                // Consecutive shown days share the header of the first one. When hiding is on,
                // each day is a block by itself, with both flags.
                if (afterGap || settings.hide) {
                    day->ModifyFlags(BbUIStyleCalendar::kDayHeaderFlag |
                                         (settings.hide ? BbUIStyleCalendar::kDayBlockEndFlag : 0),
                                     0, 0);
                    y += kHeaderHeight;
                }
                // `y0` is the top of the current picture row and `h` the open hour, -1 before the
                // first shown picture. `e` collects the hour heights, and every step down of `y0`
                // below is matched by the same amount in `e`.
                int32_t y0 = y;
                int32_t h = -1;
                int32_t x = kLabelWidth;
                row.clear();
                const uint32_t end =
                    std::min(day->GetFirstRow() + day->GetContentsCount(), rowCount);
                for (uint32_t at = day->GetFirstRow(); at < end; ++at) {
                    BbUIObject* object = table->GetObjectAt(at);
                    const BbContents* contents = table->GetContentsPointer(at);
                    const bool rowShown = table->IsRowVisible(at);
                    const int32_t timeKey = style.GetRowTimeKey(at);
                    // This 4 by 3 stays when there are no contents, the type is in the mask above,
                    // or the image size is unavailable or not positive.
                    XpPoint size(4, 3);
                    if (contents != nullptr &&
                        (contents->GetFileType() & kAlwaysFourByThree) == 0) {
                        XpPoint picture;
                        if (contents->GetImageSize(&picture) && picture.x > 0 && picture.y > 0) {
                            size = picture;
                        }
                    }
                    int32_t cw = 0;
                    int32_t ch = 0;
                    XpFitSizeInside(size.x, size.y, S, S, cw, ch);
                    // Eight pixels are added to the fitted size for a border. A picture fitted to
                    // 112 by 84 takes 120 by 92.
                    cw += 8;
                    ch += 8;
                    const int32_t a = settings.align ? A : cw;
                    auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(object);
                    const uint32_t metas = movie != nullptr ? movie->GetMetaCount() : 0;
                    // Step 0 is the row itself and the later steps are its scenes. `movie` is used
                    // only from step 1 on, which a row without scenes does not reach.
                    for (uint32_t k = 0; k <= metas; ++k) {
                        BbUIObjectContentsMeta* scene = k == 0 ? nullptr : movie->GetMetaPtr(k - 1);
                        // A hidden row hides its scenes too, and a scene at the start is left out.
                        const bool shown =
                            rowShown &&
                            (scene == nullptr || (scene->IsVisible() && !scene->IsAtStart()));
                        if (shown) {
                            // The hour sits in bits 16 to 23 of the key: 0x0E1E00 gives 14.
                            const int32_t hr = (timeKey >> 16) & 0xFF;
                            if (hr != h) {
                                // Closes the open hour with its last row, which needs no 8 pixel
                                // gap below, then gives the skipped hours their empty height. With
                                // S 112 and no info, pictures at 9 and 11 give hours 0 to 8 18
                                // each, hour 9 120 and hour 10 18, so hour 11 starts 300 below the
                                // day's top. This relies on hours rising along the rows.
                                if (h >= 0 && h < 24) {
                                    y0 += P - 8;
                                    e[static_cast<size_t>(h)] += P - 8;
                                }
                                for (int32_t hour = h + 1; hour < std::min(hr, 24); ++hour) {
                                    e[static_cast<size_t>(hour)] = Z;
                                    y0 += Z;
                                }
                                x = kLabelWidth;
                                row.clear();
                                h = hr;
                            }
                            if (x + a > W - 3) {
                                const int32_t n = static_cast<int32_t>(row.size()) - 1;
                                // Unaligned rows are stretched to the right edge when they wrap.
                                // With W 756, x 700 and five pieces, the spread is 48 / 4 = 12, so
                                // they move by 0, 12, 24, 36 and 48. An hour's last row is not
                                // stretched, because it ends without wrapping.
                                if (!settings.align && n > 0 && (W - x - 8) / n > 0) {
                                    const int32_t spread = (W - x - 8) / n;
                                    for (size_t r = 0; r < row.size(); ++r) {
                                        offsetPiece(row[r], static_cast<int32_t>(r) * spread);
                                    }
                                }
                                y0 += P;
                                if (h >= 0 && h < 24) {
                                    e[static_cast<size_t>(h)] += P;
                                }
                                x = kLabelWidth;
                                row.clear();
                            }
                        }
                        // Centres the picture in its slot, across and down.
                        const int32_t left = x + (a - cw) / 2;
                        const int32_t top = y0 + (S + 8 - ch) / 2;
                        XpRect rect(left, top, left + cw, top + ch);
                        // The distance from the picture's bottom to the common caption line, so
                        // captions in a row line up. A picture 92 high starts 14 below the row's
                        // top and ends at 106, which gives 119 - 106 = 13.
                        const int32_t caption = y0 + B - rect.bottom;
                        // A hidden piece stays at the next free spot with no width and does not
                        // advance `x`, so it leaves no hole.
                        if (!shown) {
                            rect.right = rect.left;
                        }
                        if (scene != nullptr) {
                            scene->SetCaptionOffset(caption);
                            scene->SetRect(rect);
                            scene->SetOpacity(shown ? 255 : 0);
                        } else {
                            // Stored in the table as well as in the object, so a row without an
                            // object has it too.
                            table->GetRowMutable(at).captionOffset = static_cast<int16_t>(caption);
                            if (object != nullptr) {
                                static_cast<BbUIObjectContents*>(object)->SetCaptionOffset(caption);
                            }
                            style.PlaceRow(at, rect, shown ? 255 : 0);
                        }
                        if (shown) {
                            x += a + 8;
                            row.push_back(Piece{scene == nullptr ? int64_t{at} : -1, scene});
                        }
                    }
                    // Called after the loop, when all of the movie's scenes have their rectangles
                    // and opacities.
                    if (movie != nullptr) {
                        movie->UpdateExtendedSize();
                    }
                    // While scenes are browsed, a wider gap separates a movie and its scenes from
                    // the next row.
                    if (scenes && metas > 0) {
                        x += 8 + (settings.align ? A : 50);
                    }
                }
                // The last hour has no following hour to close it, so its final row is added here.
                // An `x` away from the label means a piece was placed in that row.
                if (x != kLabelWidth && h >= 0 && h < 24) {
                    e[static_cast<size_t>(h)] += P - 8;
                }
                int32_t band = 0;
                for (int32_t hour = 0; hour < 24; ++hour) {
                    // Gives the hours after the last picture their empty height. A day with one
                    // picture row at hour 9 and S 112 comes to 23 * 18 + 120 = 534.
                    const int32_t extent = std::max(e[static_cast<size_t>(hour)], Z);
                    day->SetHourExtent(hour, extent);
                    band += extent;
                }
                day->SetRect(XpRect(0, y, W, y + band));
                day->SetOpacity(255);
                y += band;
                lastBand = day;
                afterGap = false;
            }
        }
    }
    // Leaves a strip one header high free below the last day.
    y += kHeaderHeight;
    for (const XpSharedPtr<BbUIObject>& yearObject : yearList) {
        auto* year = static_cast<BbUIObjectYear*>(yearObject.get());
        for (const XpSharedPtr<BbUIObject>& monthObject : year->GetChildVector()) {
            const BbUIObjectVector& days =
                static_cast<BbUIObjectMonth*>(monthObject.get())->GetChildVector();
            if (!days.empty()) {
                // Spans from the first day to the last. SetViewRect skips months and years that
                // miss the view by these rectangles, so they must enclose their days. The opacity
                // 0 leaves only the days showing.
                monthObject->SetRect(
                    XpRect(0, days.front()->GetRect().top, W, days.back()->GetRect().bottom));
            }
            monthObject->SetOpacity(0);
        }
        const BbUIObjectVector& months = year->GetChildVector();
        if (!months.empty()) {
            year->SetRect(
                XpRect(0, months.front()->GetRect().top, W, months.back()->GetRect().bottom));
        }
        year->SetOpacity(0);
    }
    // The rectangles are still unscrolled here, so the day's top is a position in the whole
    // layout. If the date has no day, the scroll stays at the origin.
    if (const BbUIObjectDay* current = style.FindDayOfDate(style.GetCurrentDate())) {
        int32_t t = current->GetRect().top -
                    (current->TestFlags(BbUIStyleCalendar::kDayHeaderFlag) ? kHeaderHeight : 0);
        const int32_t v = style.GetDayScroll();
        // A positive value is a fraction of the day's height in 65536ths, which survives a change
        // of zoom; zero or less is a distance in pixels. For a day 534 high, 32768 gives 267. A
        // value of -20 puts the day's start 20 below the window's top.
        if (v > 0) {
            t += static_cast<int32_t>((int64_t{current->GetRect().GetHeight()} * v + 32768) >> 16);
        } else {
            t += v;
        }
        scroll.Offset(current->GetRect().left, t);
    }
    content = XpRect(0, 0, W, y);
    PlaceNavigationStrip(W, H, layout.GetWidth(), false);
    if (const XpSharedPtr<BbUIObjectComposite> widgets = style.GetWidgets()) {
        if (const XpSharedPtr<BbUIObject> empty =
                widgets->GetChild(BbUIStyleCalendar::Widget::kEmptyArea)) {
            const XpSharedPtr<BbUIObjectComposite> layer1 = style.GetLayer1();
            // The empty-area widget takes the right press only when layer 1 has no children. It
            // then covers the content and leads to the month view of the current date.
            if (layer1 && layer1->GetChildCount() > 0) {
                empty->SetGestureCommand(kBbUIGestureRightPress, 0, 0);
            } else {
                const XpDateTime& date = style.GetCurrentDate();
                empty->SetRect(XpRect(0, 0, W, H));
                empty->SetDrawRect(XpRect(0, 0, W, H));
                empty->SetOpacity(255);
                empty->SetGestureCommand(
                    kBbUIGestureRightPress, BbUICalendarCommand::kMonthView,
                    BbUIStyleCalendar::PackDate(date.GetYear(), date.GetMonth(), date.GetDay()));
            }
        }
    }
    (void)BbUIArranger::SetViewRect(scroll);
    return 0;
}

// Makes the day that dominates the view the current one. A visible day holding the focus, or the
// current day when wholly visible, is taken as soon as it is met; otherwise the largest visible
// area wins, the earlier day on a tie. The result is the base's, so a change of date alone does
// not make it true.
bool BbUIArrangerDay::SetViewRect(const XpRect& rect) {
    // Must come first: it moves the rectangles that are compared with the view below.
    const bool moved = BbUIArranger::SetViewRect(rect);
    BbUIStyleCalendar& style = Calendar();
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    if (!years) {
        return moved;
    }
    const XpRect viewArea(0, 0, rect.GetWidth(), rect.GetHeight());
    const BbUIObjectDay* current = style.FindDayOfDate(style.GetCurrentDate());
    const BbUIObjectDay* chosen = nullptr;
    int64_t best = 0;
    for (const XpSharedPtr<BbUIObject>& yearObject : years->GetChildVector()) {
        // The value -1 marks a day taken at once and ends the outer loops, since `break` leaves
        // only the innermost one.
        if (chosen != nullptr && best < 0) {
            break;
        }
        if (!XpRect::Intersects(yearObject->GetRect(), viewArea)) {
            continue;
        }
        for (const XpSharedPtr<BbUIObject>& monthObject :
             static_cast<BbUIObjectYear*>(yearObject.get())->GetChildVector()) {
            if (best < 0) {
                break;
            }
            if (!XpRect::Intersects(monthObject->GetRect(), viewArea)) {
                continue;
            }
            for (const XpSharedPtr<BbUIObject>& dayObject :
                 static_cast<BbUIObjectMonth*>(monthObject.get())->GetChildVector()) {
                const auto* day = static_cast<const BbUIObjectDay*>(dayObject.get());
                const int64_t area = VisibleArea(day->GetRect(), viewArea);
                // A day outside the view cannot be chosen, even if it holds the focus.
                if (area == 0) {
                    continue;
                }
                XpRect inside;
                const bool whole = day == current && inside.Intersect(day->GetRect(), viewArea) &&
                                   inside == day->GetRect();
                if (HoldsFocus(*day) || whole) {
                    chosen = day;
                    best = -1;  // taken at once
                    break;
                }
                if (area > best) {
                    best = area;
                    chosen = day;
                }
            }
        }
    }
    // With no day in view, the date and the day scroll keep their values.
    if (chosen == nullptr) {
        return moved;
    }
    const XpDateTime& date = style.GetCurrentDate();
    if (chosen->GetYear() != date.GetYear() || chosen->GetMonth() != date.GetMonth() ||
        chosen->GetDay() != date.GetDay()) {
        // Only the day changes; the time of day is carried over.
        style.SetCurrentDateParts(chosen->GetYear(), chosen->GetMonth(), chosen->GetDay(),
                                  date.GetHour(), date.GetMinute(), date.GetSecond(), true);
    }
    // Measured from the header when the day has one, just as Arrange does. These lines are the
    // inverse of its calculation and must change together with it.
    const int32_t t = chosen->GetRect().top -
                      (chosen->TestFlags(BbUIStyleCalendar::kDayHeaderFlag) ? kHeaderHeight : 0);
    const int32_t height = chosen->GetRect().GetHeight();
    // With the day's start 267 above the view's top and a height of 534, the stored value is 267 *
    // 65536 / 534 = 32768, half the day. A start 40 below the top is stored as -40. The height
    // test also keeps the division from dividing by zero.
    if (t < 0 && height > 0) {
        style.SetDayScroll(static_cast<int32_t>((-int64_t{t} * 65536) / height));
    } else {
        style.SetDayScroll(-t);
    }
    return moved;
}

// Without a screen or pixmap nothing is drawn. The clip for passes 0 and 2 grows by one header
// height, the room a day's header takes above its rectangle, and layer 3 also takes part in pass
// 0.
void BbUIArrangerDay::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorDay visitor(IsSceneBrowsing(Calendar()));
    RunPasses(visitor, target, clip, final, kHeaderHeight, true);
}
