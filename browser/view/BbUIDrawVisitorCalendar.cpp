/*
 * Paints the year and month views of the calendar in passes told apart by GetPass(): boxes,
 * buttons and the strip in pass 0, pictures in pass 1, frames and texts in pass 2. The base class
 * handles the controls and asks the derived view for strip labels, the date box's text and its
 * count, and hands over widgets it doesn't know. The navigator data attached to a widget is the
 * source of these labels, and without it they are left out. The year view chooses month names by
 * measured width, while the month view gets its day numbers as pictures from the application.
 */
#include "browser/view/BbUIDrawVisitorCalendar.h"

#include <array>

#include "browser/view/BbEdgedNumber.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIArrangerCalendar.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "framework/FfApplication.h"
#include "framework/XfStringsManager.h"

namespace {

constexpr uint32_t kDisabledFlag = 0x2;

// The count and year formats, looked up once for the program's run.
const XpStringT& ContentsCountFormat() {
    static const XpStringT text = XfGetString(u"Strings/ContentsCount");
    return text;
}

const XpStringT& YearFormat() {
    static const XpStringT text = XfGetString(u"Strings/YearString");
    return text;
}

// Built on the first call and kept for the program's run. The index is the weekday number that
// WeekdayTextColor also takes, so a caller can use one value for the name and its colour.
const std::array<XpStringT, 7>& AbbreviatedWeekdays() {
    static const std::array<XpStringT, 7> names = [] {
        std::array<XpStringT, 7> n;
        for (int i = 0; i < 7; ++i) {
            n[static_cast<size_t>(i)] = XpDateTime::GetWeekdayName(i, true);
        }
        return n;
    }();
    return names;
}

// The format must take a single 32-bit integer. An empty format gives an empty text instead of
// being passed to Format.
XpStringT FormatWith(const XpStringT& format, int32_t value) {
    XpStringT text;
    if (!format.IsEmpty()) {
        text.Format(format.GetCStr(), value);
    }
    return text;
}

// Works on a copy and moves each side in by n, so a cell 100 wide shrunk by 4 leaves 92 for its
// picture.
XpRect Shrunk(const XpRect& rect, int32_t n) {
    XpRect r = rect;
    r.Inflate(-n, -n);
    return r;
}

// Pass 1 of the year and month views: the one picture of a day cell, or a scene's frame.
bool HasContents(const BbUIObjectContents& object) {
    return object.GetContentsPointer() != nullptr;
}

}  // namespace

const XpColor BbUIDrawVisitorCalendar::kBoxFrame(191, 191, 191, 255);
const XpColor BbUIDrawVisitorCalendar::kOtherMonth(247, 247, 238, 255);
const XpColor BbUIDrawVisitorCalendar::kStripColor(222, 219, 203, 255);
const XpColor BbUIDrawVisitorCalendar::kDateBarColor(102, 76, 58, 255);
const XpColor BbUIDrawVisitorCalendar::kMonthNumber(51, 51, 51, 255);

// The holiday test comes first, so a holiday that falls on Saturday, weekday 6, gets (250, 230,
// 230) and not the blue fill.
XpColor BbUIDrawVisitorCalendar::DayBoxFill(int32_t weekday, bool holiday) {
    if (holiday || weekday == 0) {
        return XpColor(250, 230, 230, 255);
    }
    return weekday == 6 ? XpColor(206, 219, 242, 255) : XpColor(255, 255, 255, 255);
}

// Tests in the same order as DayBoxFill, so fill and text agree on a Saturday holiday.
XpColor BbUIDrawVisitorCalendar::WeekdayTextColor(int32_t weekday, bool holiday) {
    if (holiday || weekday == 0) {
        return XpColor(255, 41, 105, 255);
    }
    return weekday == 6 ? XpColor(0, 109, 255, 255) : XpColor(51, 51, 51, 255);
}

BbUIDrawVisitorCalendar::BbUIDrawVisitorCalendar() = default;
BbUIDrawVisitorCalendar::~BbUIDrawVisitorCalendar() = default;

// The 0 returned without a manager makes width tests pass: MonthLabel then keeps the full name for
// a box at least 8 wide.
int32_t BbUIDrawVisitorCalendar::TextWidth(const XpStringT& text, int32_t size) const {
    BbTextManager* manager = GetResources().text;
    return manager != nullptr ? manager->GetTextSize(text, size).x : 0;
}

XpStringT BbUIDrawVisitorCalendar::Number(int32_t value) {
    XpStringT text;
    text.Format(u"%d", value);
    return text;
}

XpColor BbUIDrawVisitorCalendar::GetScreenFrameColor() const {
    return GetScreen() != nullptr ? GetScreen()->GetFrameColor() : kBlack;
}

XpColor BbUIDrawVisitorCalendar::GetScreenSelectionColor() const {
    return GetScreen() != nullptr ? GetScreen()->GetSelectionColor() : kBlack;
}

void BbUIDrawVisitorCalendar::VisitButton(BbUIObjectButton* object) {
    if (object == nullptr || GetPass() != 0 || !IsVisible(*object)) {
        return;
    }
    const XpSharedPtr<XpPixmapBase> image = object->GetImage();
    if (!image) {
        return;
    }
    // The first match wins, so a disabled button shows state 3 even while it is selected or hot.
    // The number is the row of the image to show, counted from the top.
    const int32_t state = object->TestFlags(kDisabledFlag)    ? 3
                          : object->IsSelected()              ? 2
                          : object->TestFlags(BbUIFlag::kHot) ? 1
                                                              : 0;
    const XpRect& R = object->GetDrawRect();
    const int32_t h = image->GetHeight();
    // The state picks a quarter of the image: with a height of 80, state 2 reads 20 rows from row
    // 40. Multiplying before dividing keeps the offset closest when the height isn't a multiple of
    // 4.
    DrawPixmapRect(image, R.left, R.top, R.GetWidth(), R.GetHeight(), 0, state * h / 4,
                   image->GetWidth(), h / 4, object->GetDrawOpacity());
}

// Splits the work by widget id: strip 2 and tile 3 paint their ground in pass 0, bar 5, box 4 and
// the labels of strip 2 follow in pass 2. Ids not named in pass 2 go to DrawOwnWidget, whose base
// version does nothing.
void BbUIDrawVisitorCalendar::VisitWidget(BbUIObjectWidget* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    const int32_t o = object->GetDrawOpacity();
    const int32_t id = object->GetWidgetId();
    if (GetPass() == 0) {
        if (id == 2) {
            XpRect narrowed = R;
            // Pass 2 narrows the strip by the same 4, which keeps the labels centred on the band
            // filled here. Change both together.
            narrowed.Inflate(-4, 0);
            FillRect(narrowed, kStripColor);
        } else if (id == 3 && object->GetImage()) {
            DrawPixmapInRect(object->GetImage(), R, 255, false);
        }
        return;
    }
    if (GetPass() != 2) {
        return;
    }
    if (id == 5) {
        FillRect(R, kDateBarColor);
    } else if (id == 4) {
        const XpSharedPtr<XpPixmapBase>& image = object->GetImage();
        if (image) {
            DrawPixmapInRect(image, R, o, false);
        }
        const auto data = BbUIStyleCalendar::GetNavigatorData(object->GetData());
        // The texts wait until the opacity is above 64, so a box that is fading shows only its
        // image at the faint end. Without navigator data the image stands alone.
        if (o > 64 && data) {
            // The texts align to the image's width, not the widget's, when there is an image: at
            // left 10 with an image 300 wide they end at 306.
            const int32_t width = image ? image->GetWidth() : R.GetWidth();
            const XpColor color = Fade(kWhite, o);
            const XpStringT main = DateBoxText(data->value, *object);
            if (!main.IsEmpty()) {
                DrawTextInRect(main, XpRect(R.left, R.top + 4, R.left + width - 4, R.bottom), 40,
                               BbTextFlag::kRight | BbTextFlag::kNoClip, color);
            }
            // Drawn even when the main text is empty, and aligned to the bottom of the same right
            // edge so that the two texts stay apart.
            DrawTextInRect(FormatWith(ContentsCountFormat(), DateBoxCount(data->value)),
                           XpRect(R.left, R.top, R.left + width - 4, R.bottom - 4), 30,
                           BbTextFlag::kRight | BbTextFlag::kBottom | BbTextFlag::kNoClip, color);
        }
    } else if (id == 2) {
        const auto data = BbUIStyleCalendar::GetNavigatorData(object->GetData());
        if (data) {
            XpRect narrowed = R;
            narrowed.Inflate(-4, 0);
            // The middle line is taken from the narrowed rectangle, whose top and bottom are
            // unchanged. Each view places its current date around this line.
            DrawStripLabels(data->value, narrowed, (narrowed.top + narrowed.bottom) / 2);
        }
    } else {
        DrawOwnWidget(*object);
    }
}

// ---- year view ----

BbUIDrawVisitorYear::BbUIDrawVisitorYear() = default;
BbUIDrawVisitorYear::~BbUIDrawVisitorYear() = default;

// Tries the longest form first. A box 100 wide leaves 92 for the name, which VisitMonth starts 6
// in from the left. The number is the last resort and isn't measured.
XpStringT BbUIDrawVisitorYear::MonthLabel(int32_t month, int32_t width) const {
    const XpStringT full = XpDateTime::GetMonthName(month, false);
    if (TextWidth(full, 24) <= width - 8) {
        return full;
    }
    const XpStringT abbreviated = XpDateTime::GetMonthName(month, true);
    if (TextWidth(abbreviated, 24) <= width - 8) {
        return abbreviated;
    }
    return Number(month);
}

// The box goes down in pass 0 and the name in pass 2, so day boxes and pictures painted between
// them can't cover the name.
void BbUIDrawVisitorYear::VisitMonth(BbUIObjectMonth* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    if (GetPass() == 0) {
        FillRoundedRect(Shrunk(R, 1), kWhite, kBoxFrame);
    } else if (GetPass() == 2) {
        if (object->TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
            FrameRect(R, GetScreenFrameColor());
        }
        DrawTextAt(MonthLabel(object->GetMonth(), R.GetWidth()), R.left + 6, R.top + 1, 24, 0,
                   kBlack);
    }
}

void BbUIDrawVisitorYear::VisitDay(BbUIObjectDay* object) {
    if (object == nullptr || GetPass() != 0 || !IsVisible(*object)) {
        return;
    }
    FillFramedRect(Shrunk(object->GetDrawRect(), 1),
                   DayBoxFill(object->GetWeekday(), object->IsHoliday()), kBoxFrame);
}

void BbUIDrawVisitorYear::VisitContents(BbUIObjectContents* object) {
    if (object != nullptr && GetPass() == 1 && IsVisible(*object) && HasContents(*object)) {
        DrawContentsDefault(*object, Shrunk(object->GetDrawRect(), 3));
    }
}

// A scene gets only a frame here, in the same inset a picture would fill, and no image is drawn
// for it.
void BbUIDrawVisitorYear::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (object != nullptr && GetPass() == 1 && IsVisible(*object) && HasContents(*object)) {
        FrameRect(Shrunk(object->GetDrawRect(), 3), kPendingFrame);
    }
}

void BbUIDrawVisitorYear::DrawStripLabels(const BbUINavigatorData& data, const XpRect& R,
                                          int32_t m) {
    const int32_t year = data.date.GetYear();
    if (!data.date.IsValid()) {
        return;
    }
    DrawTextInRect(Number(year), XpRect(R.left, m - 20, R.right, m), 12,
                   BbTextFlag::kCenter | BbTextFlag::kVCenter, kBlack);
    // Keeps 28 clear at both ends of the strip. The previous year uses the top of this band and
    // the next year its bottom, while the current one sits just above the middle line.
    const XpRect band(R.left, R.top + 28, R.right, R.bottom - 28);
    // A neighbouring year is shown only inside the data's range: with a range from 2010 to 2015
    // and a date in 2010, there is no label for 2009 but one for 2011.
    if (year - 1 >= data.rangeBegin.GetYear()) {
        DrawTextInRect(Number(year - 1), band, 12, BbTextFlag::kCenter, kBlack);
    }
    if (year + 1 <= data.rangeEnd.GetYear()) {
        DrawTextInRect(Number(year + 1), band, 12, BbTextFlag::kCenter | BbTextFlag::kBottom,
                       kBlack);
    }
}

// An invalid date gives an empty text, which VisitWidget takes as a sign to draw only the count.
XpStringT BbUIDrawVisitorYear::DateBoxText(const BbUINavigatorData& data, const BbUIObjectWidget&) {
    return data.date.IsValid() ? FormatWith(YearFormat(), data.date.GetYear()) : XpStringT();
}

int32_t BbUIDrawVisitorYear::DateBoxCount(const BbUINavigatorData& data) const {
    return data.yearCount;
}

// ---- month view ----

BbUIDrawVisitorMonth::BbUIDrawVisitorMonth() {
    (void)AbbreviatedWeekdays();
}

BbUIDrawVisitorMonth::~BbUIDrawVisitorMonth() = default;

void BbUIDrawVisitorMonth::VisitDay(BbUIObjectDay* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const XpRect& R = object->GetDrawRect();
    // A cell with its own opacity at 255 counts as current. One below that gets the kOtherMonth
    // fill and the smaller number. This is not the draw opacity, which only fades the number
    // pictures.
    const bool current = object->GetOpacity() == 255;
    const int32_t weekday = object->GetWeekday();
    if (GetPass() == 0) {
        // Outside the current month the fill ignores weekday and holiday, though the number drawn
        // in pass 2 still takes its weekday colour.
        FillFramedRect(Shrunk(R, 1),
                       current ? DayBoxFill(weekday, object->IsHoliday()) : kOtherMonth, kBoxFrame);
        return;
    }
    if (GetPass() != 2) {
        return;
    }
    if (object->TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused)) {
        FrameRect(R, GetScreenFrameColor());
    }
    // Looked up after the frame is drawn, so a missing application or number source costs the cell
    // its numbers but not its frame.
    BbEdgedNumber* numbers =
        FfGetApplication() != nullptr ? FfGetApplication()->GetEdgedNumber() : nullptr;
    if (numbers == nullptr) {
        return;
    }
    const int32_t o = object->GetDrawOpacity();
    const XpSharedPtr<XpPixmapBase> number =
        numbers->GetPixmap(object->GetDay(), current ? 24 : 18,
                           WeekdayTextColor(weekday, object->IsHoliday()), kWhite);
    // Anchored to the lower right corner by the picture's own size: with the right edge at 200 and
    // a number 30 wide, it starts at 166.
    if (number && number->GetWidth() > 0) {
        DrawPixmap(number, R.right - number->GetWidth() - 4, R.bottom - number->GetHeight() - 2,
                   number->GetWidth(), number->GetHeight(), o);
    }
    // The first day of a month also carries the month's number in its upper left corner, which
    // marks where one month passes into the next.
    if (object->GetDay() == 1) {
        const XpSharedPtr<XpPixmapBase> month =
            numbers->GetPixmap(object->GetMonth(), 35, kMonthNumber, kWhite);
        if (month && month->GetWidth() > 0) {
            DrawPixmap(month, R.left + 4, R.top, month->GetWidth(), month->GetHeight(), o);
        }
    }
}

void BbUIDrawVisitorMonth::VisitContents(BbUIObjectContents* object) {
    if (object != nullptr && GetPass() == 1 && IsVisible(*object) && HasContents(*object)) {
        DrawContentsDefault(*object, Shrunk(object->GetDrawRect(), 4));
    }
}

void BbUIDrawVisitorMonth::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (object != nullptr && GetPass() == 1 && IsVisible(*object) && HasContents(*object)) {
        FrameRect(Shrunk(object->GetDrawRect(), 4), kPendingFrame);
    }
}

// Reads only the left, right and top of the rectangle and takes 40 rows below the top whatever its
// bottom says. That is why DrawStripLabels can pass m - 20 to m: the year lands above the middle
// line and the month below it.
void BbUIDrawVisitorMonth::DrawYearMonthLabel(int32_t year, int32_t month, const XpRect& R) {
    const int32_t flags = BbTextFlag::kCenter | BbTextFlag::kVCenter;
    DrawTextInRect(Number(year), XpRect(R.left, R.top, R.right, R.top + 20), 12, flags, kBlack);
    DrawTextInRect(Number(month), XpRect(R.left, R.top + 20, R.right, R.top + 40), 24, flags,
                   kBlack);
}

void BbUIDrawVisitorMonth::DrawStripLabels(const BbUINavigatorData& data, const XpRect& R,
                                           int32_t m) {
    if (!data.date.IsValid()) {
        return;
    }
    const int32_t year = data.date.GetYear();
    const int32_t month = data.date.GetMonth();
    DrawYearMonthLabel(year, month, XpRect(R.left, m - 20, R.right, m));
    // January steps back into December of the year before: 1/2015 gives 12/2014. The range test
    // compares years only, not months.
    const int32_t previousYear = month == 1 ? year - 1 : year;
    if (previousYear >= data.rangeBegin.GetYear()) {
        DrawYearMonthLabel(previousYear, month == 1 ? 12 : month - 1,
                           XpRect(R.left, R.top + 28, R.right, R.top + 68));
    }
    // The mirror case: 12/2015 leads to 1/2016. The label takes the 40 rows that end 28 above the
    // strip's bottom.
    const int32_t nextYear = month == 12 ? year + 1 : year;
    if (nextYear <= data.rangeEnd.GetYear()) {
        DrawYearMonthLabel(nextYear, month == 12 ? 1 : month + 1,
                           XpRect(R.left, R.bottom - 68, R.right, R.bottom - 28));
    }
}

XpStringT BbUIDrawVisitorMonth::DateBoxText(const BbUINavigatorData& data,
                                            const BbUIObjectWidget&) {
    return data.date.IsValid() ? data.date.FormatDate(2) : XpStringT();
}

int32_t BbUIDrawVisitorMonth::DateBoxCount(const BbUINavigatorData& data) const {
    return data.monthCount;
}

// Handles the header band, id 1, and ignores other ids. It runs in pass 2, so its background fill
// covers day cells and pictures painted under the band in earlier passes.
void BbUIDrawVisitorMonth::DrawOwnWidget(BbUIObjectWidget& widget) {
    if (widget.GetWidgetId() != 1) {
        return;
    }
    const XpRect& R = widget.GetDrawRect();
    FillRect(R, GetBackgroundColor());
    const int32_t f = BbUIArrangerCalendar::FirstWeekday();
    const int32_t width = R.GetWidth();
    for (int32_t i = 0; i < 7; ++i) {
        // Each edge comes from the whole width, so rounding spreads over the cells and neighbours
        // share an edge. A width of 100 gives the edges 0, 14, 28, 42, 57, 71, 85 and 100, where
        // seven cells of 14 would leave 2 uncovered.
        const XpRect cell = Shrunk(XpRect(i * width / 7, R.top, (i + 1) * width / 7, R.bottom), 1);
        FillRect(cell, kStripColor);
        // Turns the column into a weekday: with a first weekday of 1, column 0 is Monday and
        // column 6 gives 7 % 7 = 0, Sunday.
        const int32_t weekday = (f + i) % 7;
        DrawTextInRect(AbbreviatedWeekdays()[static_cast<size_t>(weekday)], cell, 20,
                       BbTextFlag::kCenter | BbTextFlag::kVCenter,
                       WeekdayTextColor(weekday, false));
    }
}
