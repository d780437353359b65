/*
 * Paints the calendar's day view: a row for each hour with its label, tabs with the date at the
 * start and end of a block, and pictures with captions. Rows, tabs and film bands belong to pass
 * 0, pictures and scenes to pass 1, hour labels and dates to pass 2. Row heights are worked out
 * anew in passes 0 and 2 from the day object, so the labels line up with their rows even while the
 * day changes its height. A movie with scenes is laid on a band that follows its items from row to
 * row, unless the visitor was built without scenes.
 */
#include "browser/view/BbUIDrawVisitorDay.h"

#include <algorithm>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"

namespace {

constexpr int32_t kCommentProperty = 0x30007;
constexpr int32_t kRankingProperty = 0x30006;
constexpr int32_t kCaptionFlags =
    BbTextFlag::kCenter | BbTextFlag::kVCenter | BbTextFlag::kEndEllipsis;
const XpColor kHourRow(235, 235, 235, 255);

// Without an application or a configuration the answer is false, so empty hours count as shown.
bool HidesEmptyHours() {
    const FfApplication* app = FfGetApplication();
    const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    return configuration != nullptr && configuration->IsHideTimeSpanWithoutImages();
}

XpRect Shrunk(const XpRect& rect, int32_t n) {
    XpRect r = rect;
    r.Inflate(-n, -n);
    return r;
}

XpDateTime MidnightOf(const BbUIObjectDay& day) {
    return XpDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0);
}

}  // namespace

// Indexed by the hour, 0 to 23, and used for the label cell at the left of each row. Hour 0 and
// hours 21 to 23 share one grey, so the colours meet again at midnight.
const std::array<XpColor, 24> BbUIDrawVisitorDay::kHourColors = {
    XpColor(217, 217, 217, 255), XpColor(214, 216, 221, 255), XpColor(211, 216, 225, 255),
    XpColor(208, 215, 229, 255), XpColor(211, 211, 227, 255), XpColor(215, 206, 224, 255),
    XpColor(218, 202, 222, 255), XpColor(228, 209, 218, 255), XpColor(237, 216, 214, 255),
    XpColor(247, 223, 210, 255), XpColor(248, 231, 207, 255), XpColor(249, 240, 205, 255),
    XpColor(250, 248, 202, 255), XpColor(250, 245, 202, 255), XpColor(250, 241, 202, 255),
    XpColor(250, 238, 202, 255), XpColor(245, 231, 203, 255), XpColor(240, 224, 205, 255),
    XpColor(235, 217, 206, 255), XpColor(229, 217, 210, 255), XpColor(223, 217, 213, 255),
    XpColor(217, 217, 217, 255), XpColor(217, 217, 217, 255), XpColor(217, 217, 217, 255)};

// The caption setting is read once here, so a later change of it reaches only visitors built
// afterwards. The converter must be created after the property is known, and DrawCaption is
// prepared for an empty one.
BbUIDrawVisitorDay::BbUIDrawVisitorDay(bool scenes) : scenes_(scenes) {
    const FfApplication* app = FfGetApplication();
    if (const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr) {
        captionProperty_ = configuration->GetThumbnailInfoForCalendarView();
    }
    converter_ = BbContentsToString::CreateConverter(captionProperty_, true);
}

BbUIDrawVisitorDay::~BbUIDrawVisitorDay() = default;

// Shares the drawn height among the hours, where the day's own rectangle gives the height they are
// laid out for. A day at rest uses the extents as they are. Otherwise the extents are scaled, with
// small rows kept whole as long as there is room.
std::array<int32_t, 24> BbUIDrawVisitorDay::ComputeHourHeights(const BbUIObjectDay& day) {
    std::array<int32_t, 24> heights{};
    // Held in 64 bits so that the products of height and extent below can't overflow.
    int64_t D = day.GetDrawRect().GetHeight();
    int64_t T = day.GetRect().GetHeight();
    // 432 is 24 rows of 18. Below that the small rows can't all keep their height, so every hour
    // is scaled alike: a drawn height of 216 for a layout of 480 turns an extent of 40 into 18. A
    // layout height of 0 leaves all rows at 0 and avoids the division.
    if (!HidesEmptyHours() && D < 432) {
        if (T > 0) {
            for (int32_t i = 0; i < 24; ++i) {
                heights[static_cast<size_t>(i)] =
                    static_cast<int32_t>(D * day.GetHourExtent(i) / T);
            }
        }
        return heights;
    }
    if (D == T) {
        for (int32_t i = 0; i < 24; ++i) {
            heights[static_cast<size_t>(i)] = day.GetHourExtent(i);
        }
        return heights;
    }
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t e = day.GetHourExtent(i);
        // Rows up to 18 keep their extent and are taken out of both totals, which leaves D and T
        // describing only the taller rows that must share the change.
        if (e <= 18) {
            heights[static_cast<size_t>(i)] = e;
            D -= e;
            T -= e;
        }
    }
    // No taller rows remain to share the height, and the division below needs a positive T.
    if (T <= 0) {
        return heights;
    }
    int64_t remainder = D;
    for (int32_t i = 0; i < 24; ++i) {
        const int64_t e = day.GetHourExtent(i);
        if (e <= 18) {
            continue;
        }
        // Rounds up and then caps at what is left, so the later rows absorb the rounding. With D =
        // 151 and T = 200, two rows of 100 get 76 and 75, which add up to 151 again.
        int64_t f = (D * e + T - 1) / T;
        f = std::min(f, remainder);
        heights[static_cast<size_t>(i)] = static_cast<int32_t>(f);
        remainder -= f;
    }
    return heights;
}

void BbUIDrawVisitorDay::VisitDay(BbUIObjectDay* object) {
    if (object == nullptr || (GetPass() != 0 && GetPass() != 2) || !IsVisible(*object)) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    const int32_t o = object->GetDrawOpacity();
    const std::array<int32_t, 24> heights = ComputeHourHeights(*object);
    // The width of the end tab: a third of the day, at most 230. A day 600 wide gives 200, one 900
    // wide gives 230. The header tab stops 13 short of that zone, so the two kinds of tab stay
    // apart where blocks meet.
    const int32_t g = std::min(R.GetWidth() / 3, 230);
    // A holiday is folded into weekday 0 here, so both the fill and the tab picture follow it, and
    // DayBoxFill can be given false.
    const int32_t weekday = object->IsHoliday() ? 0 : object->GetWeekday();
    const bool header = object->TestFlags(BbUIStyleCalendar::kDayHeaderFlag);
    const bool blockEnd = object->TestFlags(BbUIStyleCalendar::kDayBlockEndFlag);
    BbBadgeManager* badges = GetResources().badges;
    if (GetPass() == 0) {
        int32_t above = 0;
        for (int32_t i = 0; i < 24; ++i) {
            const int32_t h = heights[static_cast<size_t>(i)];
            // Hours without height take no space and get no row. The label loop in pass 2 skips
            // the same hours, which keeps its running offset equal to this one.
            if (h <= 0) {
                continue;
            }
            // Leaves one pixel free above and below each row: a first row of height 40 is painted
            // from 1 to 39, with a gap of 2 to the next.
            const int32_t top = R.top + above + 1;
            const int32_t bottom = R.top + above + h - 1;
            const XpColor row = Fade(kHourRow, o);
            FillRoundedRect(XpRect(R.left + 1, top, R.right - 1, bottom), row, row);
            FillRoundedRect(XpRect(R.left + 1, top, R.left + 47, bottom),
                            Fade(kHourColors[static_cast<size_t>(i)], o), kBoxFrame);
            above += h;
        }
        const XpColor fill = DayBoxFill(weekday, false);
        if (header) {
            // The header tab stands above the day's own rectangle, from 28 over its top to 2
            // inside, where the line below joins it to the rows.
            const XpRect tab(R.left + 1, R.top - 28, R.right - g - 13, R.top + 2);
            FillFramedRect(tab, fill, kBoxFrame);
            FillRect(XpRect(R.left + 1, R.top + 1, R.right - 1, R.top + 2), kBoxFrame);
            if (const XpSharedPtr<XpPixmapBase> end =
                    badges != nullptr ? badges->GetDayTab(weekday, true) : nullptr) {
                // Starts one pixel inside the tab so that the picture covers the tab's right frame
                // line and the two look like one piece.
                DrawPixmap(end, tab.right - 1, tab.top, end->GetWidth(), end->GetHeight(), 255);
            }
        }
        if (blockEnd) {
            // Hangs 23 below the day's rectangle at the right. Its end picture goes on the left
            // side, again overlapping by one pixel.
            const XpRect tab(R.right - g - 1, R.bottom - 2, R.right - 1, R.bottom + 23);
            FillFramedRect(tab, fill, kBoxFrame);
            FillRect(XpRect(R.left + 1, R.bottom - 2, R.right - 1, R.bottom - 1), kBoxFrame);
            if (const XpSharedPtr<XpPixmapBase> end =
                    badges != nullptr ? badges->GetDayTab(weekday, false) : nullptr) {
                DrawPixmap(end, tab.left - end->GetWidth() + 1, tab.top, end->GetWidth(),
                           end->GetHeight(), 255);
            }
        }
        return;
    }
    int32_t above = 0;
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t h = heights[static_cast<size_t>(i)];
        if (h <= 0) {
            continue;
        }
        XpStringT label;
        label.Format(u"%2d:00", i);
        // Right-aligned at 41, within the coloured cell that ends at 47, so hours with one and two
        // digits end at the same place.
        DrawTextAt(label, R.left + 41, R.top + above + 2, 12, BbTextFlag::kRight, kBlack);
        above += h;
    }
    if (!header && !blockEnd) {
        return;
    }
    const XpDateTime date = MidnightOf(*object);
    const XpStringT longDate = date.FormatDate(1);
    if (header) {
        const XpRect rect(R.left + 47, R.top - 27, R.right - g - 13, R.top + 2);
        // The long date is measured at the size it is drawn in, and form 0 takes its place when it
        // is too wide. The end tab below makes the same choice at size 12.
        const XpStringT& text =
            rect.GetWidth() < TextWidth(longDate, 20) ? date.FormatDate(0) : longDate;
        DrawTextInRect(text, rect, 20, BbTextFlag::kEndEllipsis | BbTextFlag::kVCenter, kBlack);
    }
    if (blockEnd) {
        const XpRect rect(R.right - g - 1, R.bottom - 2, R.right - 7, R.bottom + 23);
        const XpStringT text =
            TextWidth(longDate, 12) < rect.GetWidth() ? longDate : date.FormatDate(0);
        DrawTextInRect(text, rect, 12,
                       BbTextFlag::kEndEllipsis | BbTextFlag::kVCenter | BbTextFlag::kRight,
                       kBlack);
    }
}

// The caption line is 14 high and starts below the picture by the object's offset. A converter
// supplies the text, except that comments go through DrawComment. Without a converter only the
// ranking property draws something, and for other properties the line stays empty.
void BbUIDrawVisitorDay::DrawCaption(BbUIObjectContents& object, const XpRect& R) {
    const int32_t offset = object.GetCaptionOffset();
    const XpRect C(R.left, R.bottom + offset, R.right, R.bottom + offset + 14);
    if (converter_) {
        if (captionProperty_ == kCommentProperty) {
            DrawComment(object, C, 12, kCaptionFlags, kBlack);
        } else {
            DrawTextInRect(converter_->Convert(object.GetContentsPointer()), C, 12, kCaptionFlags,
                           Fade(kBlack, object.GetDrawOpacity()));
        }
    } else if (captionProperty_ == kRankingProperty) {
        DrawRanking(object, C);
    }
}

void BbUIDrawVisitorDay::VisitContents(BbUIObjectContents* object) {
    if (object == nullptr || GetPass() != 1 || !IsVisible(*object) ||
        object->GetContentsPointer() == nullptr) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    if (object->IsSelected()) {
        // Filled before the picture, which is inset by 4, so the selection colour stays visible as
        // a border around it.
        FillRect(Shrunk(R, 1), GetScreenSelectionColor());
    }
    if (object->TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
        FrameRect(R, GetScreenFrameColor());
    }
    DrawContentsDefault(*object, Shrunk(R, 4));
    DrawCaption(*object, R);
}

// Negative times count as 0 and fractions are cut off: 3725.9 gives 01:02:05.
XpStringT BbUIDrawVisitorDay::TimeCode(double seconds) {
    const int32_t t = static_cast<int32_t>(std::max(0.0, seconds));
    XpStringT text;
    text.Format(u"%02d:%02d:%02d", t / 3600, (t / 60) % 60, t % 60);
    return text;
}

// Walks the movie and its scenes in order and draws one band for each row they occupy. B is the
// drawn extent of the row being collected, T the layout rectangle of that row's first item. Rows
// are told apart by layout position, since drawn positions may still be moving.
void BbUIDrawVisitorDay::DrawFilmBand(BbUIObjectContentsWithMetas& movie) {
    const XpRect& clip = GetClipRect();
    const int32_t o = movie.GetDrawOpacity();
    XpRect B = movie.GetDrawRect();
    XpRect T = movie.GetRect();
    for (uint32_t k = 0; k <= movie.GetMetaCount(); ++k) {
        // Item 0 is the movie itself, which leads the band, so scene k is found at index k - 1.
        // Missing items and those with no opacity neither extend the band nor start a row.
        const BbUIObject* item =
            k == 0 ? static_cast<BbUIObject*>(&movie) : movie.GetMetaPtr(k - 1);
        if (item == nullptr || item->GetOpacity() <= 0) {
            continue;
        }
        const XpRect& target = item->GetRect();
        const XpRect& current = item->GetDrawRect();
        // Same row: the band grows to this item's right edge. Its top and bottom are taken over
        // only from an item that has already reached its place on that side.
        if (target.top == T.top) {
            B.right = current.right;
            if (target.top == current.top) {
                B.top = current.top;
            }
            if (target.bottom == current.bottom) {
                B.bottom = current.bottom;
            }
            continue;
        }
        // The item belongs to another row, so the collected one is finished: it runs to 44 before
        // the right of the clip, and the next begins 46 from its left, beside the hour cells. The
        // 11 added below makes room for the time codes.
        B.right = clip.right - 44;
        if (XpRect::Intersects(B, clip)) {
            B.bottom += 11;
            DrawHeaderBarStyled(B, o, false, 0);
        }
        T = target;
        B = current;
        B.left = clip.left + 46;
    }
    // The last row is still pending after the loop. If it lies outside the clip, neither it nor
    // the film's end is drawn.
    if (!XpRect::Intersects(B, clip)) {
        return;
    }
    B.bottom += 11;
    // The extra 50 carries the band past its last item and gives the end pictures their place,
    // which start 34 before the new right edge.
    B.right += 50;
    DrawHeaderBarStyled(B, o, false, 0);
    BbBadgeManager* badges = GetResources().badges;
    if (badges == nullptr) {
        return;
    }
    const XpSharedPtr<XpPixmapBase> upper = badges->GetBadge(BbBadgeManager::kFilmEndUpper);
    const XpSharedPtr<XpPixmapBase> middle = badges->GetBadge(BbBadgeManager::kFilmEndMiddle);
    const XpSharedPtr<XpPixmapBase> lower = badges->GetBadge(BbBadgeManager::kFilmEndLower);
    if (!upper || !middle || !lower) {
        return;
    }
    const int32_t x = B.right - 34;
    DrawPixmap(upper, x, B.top - 10, upper->GetWidth(), upper->GetHeight(), o);
    const int32_t lowerTop = B.bottom - lower->GetHeight();
    DrawPixmap(lower, x, lowerTop, lower->GetWidth(), lower->GetHeight(), o);
    const int32_t step = middle->GetHeight();
    // Tiles the middle picture between the upper and lower ends and cuts the last piece: a gap of
    // 50 with a step of 20 takes 20, 20 and 10. The test for a positive step keeps a picture of no
    // height from looping forever.
    for (int32_t y = B.top - 10 + upper->GetHeight(); step > 0 && y < lowerTop; y += step) {
        const int32_t h = std::min(step, lowerTop - y);
        DrawPixmapRect(middle, x, y, middle->GetWidth(), h, 0, 0, middle->GetWidth(), h, o);
    }
}

void BbUIDrawVisitorDay::VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) {
    if (object == nullptr) {
        return;
    }
    if (!scenes_) {
        VisitContents(object);
        return;
    }
    const uint32_t n = object->GetMetaCount();
    if (GetPass() == 0) {
        // Tests the extended rectangle instead of the movie's own, because scenes on later rows
        // can be in view after the movie's picture has left the clip.
        if (n >= 1 && object->IsVisible() &&
            XpRect::Intersects(object->GetExtendedRect(), GetClipRect())) {
            DrawFilmBand(*object);
        }
        return;
    }
    if (GetPass() != 1 || !IsVisible(*object) || object->GetContentsPointer() == nullptr) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    const int32_t o = object->GetDrawOpacity();
    XpRect E = R;
    // With scenes, selection and frame also take in the 11 rows of the time code. A movie without
    // scenes keeps its plain rectangle and is marked like a picture.
    if (n >= 1) {
        E.bottom += 11;
    }
    const bool selected = object->IsSelected();
    if (selected) {
        if (n == 0) {
            FillRect(Shrunk(R, 1), GetScreenSelectionColor());
        } else {
            DrawHeaderBarStyled(E, o, true, 0);
        }
    }
    if (object->TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
        FrameRect(E, GetScreenFrameColor());
    }
    DrawContents(*object, Shrunk(R, 4), n == 0 && !selected);
    if (object->GetOpacity() > 0) {
        DrawCaption(*object, R);
        if (n >= 1) {
            // The movie's own picture stands at the start of the band, so its time code is fixed
            // at zero. Scenes show their representative time in the same place.
            DrawTextInRect(u"00:00:00", XpRect(E.left + 4, R.bottom - 7, E.right, E.bottom), 12, 0,
                           Fade(kWhite, o));
        }
    }
}

void BbUIDrawVisitorDay::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (object == nullptr || GetPass() != 1 || !IsVisible(*object) ||
        object->GetContentsPointer() == nullptr) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    const int32_t o = object->GetDrawOpacity();
    XpRect E = R;
    E.bottom += 11;
    if (object->IsSelected()) {
        DrawHeaderBarStyled(E, o, true, 0);
    }
    if (object->TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
        FrameRect(E, GetScreenFrameColor());
    }
    DrawSceneThumbnail(*object, Shrunk(R, 4), XpSharedPtr<XpPixmapBase>(), false);
    if (object->GetOpacity() > 0) {
        DrawTextInRect(TimeCode(object->GetRepresentativeTime()),
                       XpRect(E.left + 4, R.bottom - 7, E.right, E.bottom), 12, 0, Fade(kWhite, o));
    }
}

// Draws nothing if the date can't be split into parts. Otherwise it uses 55 rows from the top,
// whatever the rectangle's bottom is: year, month and, larger, the day. Year and month rows
// overlap by 6, which draws the two small lines closer together.
void BbUIDrawVisitorDay::DrawDateLabel(const XpDateTime& date, const XpRect& R) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!date.GetParts(&year, &month, &day, nullptr, nullptr, nullptr)) {
        return;
    }
    const int32_t flags = BbTextFlag::kCenter | BbTextFlag::kVCenter;
    DrawTextInRect(Number(year), XpRect(R.left, R.top, R.right, R.top + 20), 12, flags, kBlack);
    DrawTextInRect(Number(month), XpRect(R.left, R.top + 14, R.right, R.top + 34), 12, flags,
                   kBlack);
    DrawTextInRect(Number(day), XpRect(R.left, R.top + 35, R.right, R.top + 55), 24, flags, kBlack);
}

// No range test is needed here, as DrawDateLabel skips a date without valid parts. The current
// date starts 20 above the middle line, and its neighbours keep 28 from the strip's ends.
void BbUIDrawVisitorDay::DrawStripLabels(const BbUINavigatorData& data, const XpRect& R,
                                         int32_t m) {
    DrawDateLabel(data.date, XpRect(R.left, m - 20, R.right, m));
    DrawDateLabel(data.previousDate, XpRect(R.left, R.top + 28, R.right, R.top + 83));
    DrawDateLabel(data.nextDate, XpRect(R.left, R.bottom - 83, R.right, R.bottom - 28));
}

XpStringT BbUIDrawVisitorDay::DateBoxText(const BbUINavigatorData& data,
                                          const BbUIObjectWidget& box) {
    const XpStringT longDate = data.date.FormatDate(1);
    const int32_t width = box.GetImage() ? box.GetImage()->GetWidth() : box.GetRect().GetWidth();
    // The text is right-aligned and not clipped, so it may run out of the box to the left as far
    // as x = 0. A box at 200 with an image 300 wide therefore has room for 496, and only a longer
    // date falls back to form 0.
    if (TextWidth(longDate, 40) > box.GetRect().left + width - 4) {
        return data.date.FormatDate(0);
    }
    return longDate;
}

int32_t BbUIDrawVisitorDay::DateBoxCount(const BbUINavigatorData& data) const {
    return data.dayCount;
}
