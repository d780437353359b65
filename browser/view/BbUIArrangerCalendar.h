// What the three calendar arrangers share: the reset of the calendar objects before an
// arrangement, the navigation strip at the right edge of the view (44 pixels wide) with the
// calendar's widgets, the content width and the draw passes. Called with the style's lock held
// (see BbUIArranger).
#pragma once

#include <cstdint>

#include "browser/view/BbUIArranger.h"

class BbUIDrawVisitor;
class BbUIObject;
class BbUIObjectComposite;
class BbUIObjectDay;
class BbUIObjectMonth;
class BbUIStyleCalendar;
template <typename T>
class XpSharedPtr;

class BbUIArrangerCalendar : public BbUIArranger {
  public:
    // The width of the navigation strip and the height of the month view's header row.
    static constexpr int32_t kStripWidth = 44;
    static constexpr int32_t kHeaderHeight = 32;

    explicit BbUIArrangerCalendar(BbUIStyleCalendar* style);
    ~BbUIArrangerCalendar() override;

    // The view kind without multiple selection (year and month views).
    static int32_t WithoutMultipleSelection(int32_t mode) { return mode & ~0x2; }
    // The first weekday of the settings (0 Sunday), 0 without an application.
    static int32_t FirstWeekday();

    // ---- the rows of the year and month views, placed near the view only ----
    // An arrangement gives every day its cell and opacity; a day's rows take them (as
    // PlaceDayContents gives them) when the day first comes near the view after it, so that an
    // arrangement costs the days and the rows near the view, not every row. Nothing in an
    // arranger that places its rows itself.
    void PlaceDayRows(BbUIObjectDay& day);
    // The rows of every day at once, as an arrangement placed them all before (for a test that
    // compares the placement near the view with that one).
    void PlaceEveryDayRowsForTesting();

  protected:
    BbUIStyleCalendar& Calendar() const { return *calendar_; }
    // Resets every year, month and day and every row (its object and scenes when it has one)
    // filed under a day, and empties layer 4.
    void ResetCalendarObjects();
    // The start of every Prepare: the objects reset, then every month of every year handed to
    // `prepare` (as the month and its shared object) with layer 4. False, with nothing handed,
    // without years or layer 4.
    using MonthPreparer = void (*)(BbUIObjectMonth& month, const XpSharedPtr<BbUIObject>& object,
                                   BbUIObjectComposite& layer4);
    bool PrepareMonths(MonthPreparer prepare);
    // Places widgets 1 to 8 (and clears widget 9's gesture command with `clearEmptyArea`) for a
    // content width W, view height H and layout width F.
    void PlaceNavigationStrip(int32_t W, int32_t H, int32_t F, bool clearEmptyArea);
    // Gives the day's rows the rectangle (view coordinates); the shown one (the shown index when
    // visible, else the first visible row) gets `opacity`, the others and every scene 0; the
    // scenes also take the rectangle with `scenesTakeRect`.
    void PlaceDayContents(BbUIObjectDay& day, const XpRect& rect, int32_t opacity,
                          bool scenesTakeRect);
    // A new pass of row placement: from now on PlaceDayRows gives a day's rows its cell (the
    // scenes too with `scenesTakeRect`) and its opacity, once; then the days near the view (a
    // screen beyond each edge, as the style makes objects there) are placed.
    void BeginDayRows(bool scenesTakeRect);
    void PlaceRowsNearView();
    // The visitor's set-up and the three passes. Passes 0 and 2 clip to `clip` grown by `grow`
    // above and below, pass 1 by a quarter of its height; `dayOrder` adds layer 3 to pass 0.
    void RunPasses(BbUIDrawVisitor& visitor, BbUIScreen* target, const XpRect& clip, bool final,
                   int32_t grow, bool dayOrder);

  private:
    BbUIStyleCalendar* calendar_;  // not owned: the owner
    // The pass of row placement, while `placesRows_`, and whether the scenes take the cell.
    uint32_t rowPass_ = 0;
    bool placesRows_ = false;
    bool scenesTakeRect_ = false;
};
