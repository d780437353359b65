/*
 * Puts clickable rating stars and comment badges on top of the base view's ordinary selection
 * handling. A pointer event first asks the stocker for a record under the pointer; if none
 * applies, the base class gets the event. A press on the stars of a selected object is remembered
 * in a weak reference, which later moves turn into a preview and the release into a posted
 * notification. Results leave the view as notifications, and OnNotify passes comment presses to
 * the UI and turns date changes and folder commands into browser locations.
 */
#include "browser/view/BbUIViewContents.h"

#include <memory>

#include "browser/core/BbUrl.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

namespace {

// Both kinds in one mask let a single hit test find either record, and let a move off the badges
// drop both with one RemoveItems call.
constexpr int32_t kBadgeKinds = BbHitTestKind::kRanking | BbHitTestKind::kComment;

}  // namespace

// Divides the offset from the left edge by the star width and adds one. With left 100, right 160
// and starWidth 12, x = 125 gives 25 / 12 + 1 = 3. The quotient is not clamped, so the count stays
// within 5 as long as the rectangle is no wider than five stars.
int32_t BbRankingStarCount(const BbRankingData& ranking, int32_t x) {
    if (x < ranking.rect.left) {
        // Zero is a real result, not an error: releasing left of the stars posts a ranking of 0 if
        // the contents had another one.
        return 0;
    }
    // The width test also prevents a division by zero; with a zero width, an x at or right of the
    // left edge counts as 5.
    if (x < ranking.rect.right && ranking.starWidth > 0) {
        return (x - ranking.rect.left) / ranking.starWidth + 1;
    }
    return 5;
}

BbUIViewContents::BbUIViewContents(const XpSharedPtr<IBbUIFilter>& filter) {
    SetViewKind(BbUIViewKind::kContentsPane);
    AddStyle(std::make_unique<BbUIStyleCalendar>(), true, filter);
    AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kGrid), false, filter);
    GetScreen().SetBackgroundColor(XpColor(247, 247, 238, 255));
}

BbUIViewContents::~BbUIViewContents() = default;

// A stocker set by hand wins; otherwise the application is asked on each call. The result is null
// when there is no application, so callers test it before use.
BbHitTestStocker* BbUIViewContents::Stocker() const {
    if (stocker_ != nullptr) {
        return stocker_;
    }
    const FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetHitTestStocker() : nullptr;
}

// Looks among the current style's records, after converting the window point to the style
// coordinates in which their rectangles are kept.
XpSharedPtr<BbHitTestData> BbUIViewContents::HitTestBadges(const XpPoint& point,
                                                           int32_t& kind) const {
    // Cleared before the early return, so the caller reads 0 when there is no stocker.
    kind = 0;
    BbHitTestStocker* stocker = Stocker();
    if (stocker == nullptr) {
        return XpSharedPtr<BbHitTestData>();
    }
    return stocker->HitTestAny(GetStyleType(), kBadgeKinds, ToStyleCoordinates(point), &kind);
}

// Shift and Ctrl count only in a view with multiple selection. There they make a press on a badge
// go to the base class as a selection click; elsewhere they are ignored and the badge still
// answers.
bool BbUIViewContents::ModifierHeld(uint32_t flags) const {
    return TestViewKind(BbUIViewKind::kMultiSelect) != 0 &&
           (flags & (BbUIInputFlag::kShift | BbUIInputFlag::kCtrl)) != 0;
}

void BbUIViewContents::PostComment(const BbCommentData& comment) {
    Post(kBbUICommentPressed, XpSharedPtr<XfObject>(XpMakeShared<XfData<BbCommentData>>(comment)));
}

// The base class runs first and its result is returned on every path, whatever is done here
// afterwards.
int32_t BbUIViewContents::OnNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t result = BbUIView::OnNotify(notification);
    const XpSharedPtr<IBbUIBrowser> browser = GetBrowser();
    // The browser is cast to its document side before comparing, because pointers to two bases of
    // one object can differ. Notifications of another document stop here.
    if (!notification || !browser || CurrentStyle() == nullptr ||
        notification->GetDocument().get() != dynamic_cast<const XfDocument*>(browser.get())) {
        return result;
    }
    const int32_t id = notification->GetId();
    if (id == kBbUICalendarDateChanged) {
        // Only a calendar location moves with the date: a calendar whose contents arrive after
        // the browser went to another location does not bring it back.
        const auto date = XpDynamicPointerCast<XfData<int32_t>>(notification->GetData());
        // The query is cut off before comparing, so a calendar location that already carries
        // viewdata from an earlier date change still matches.
        if (!date ||
            BbUrlRemoveQuery(browser->GetLocation()).CompareNoCase(u"hxdb:///Calendar/") != 0) {
            return result;
        }
        // The date is packed with the year above bit 16, the month in bits 8 to 15 and the day in
        // the low byte. 0x07E80500 is year 2024, month 5, day 0, so the level is the month and the
        // text ends in 2024/5/0/0/0/0. A zero month is tested first and gives the year level
        // whatever the day.
        const int32_t d = date->value;
        const int32_t level = (d & 0xFF00) == 0 ? BbUIArrangeType::kCalendarYear
                              : (d & 0xFF) == 0 ? BbUIArrangeType::kCalendarMonth
                                                : BbUIArrangeType::kCalendarDay;
        XpStringT viewData;
        viewData.Format(u"%d/%d/%d/%d/%d/%d/%d/%d", BbUIStyleType::kCalendar, level, d >> 16,
                        (d >> 8) & 0xFF, d & 0xFF, 0, 0, 0);
        XpStringT location(u"hxdb:///Calendar/");
        BbUrlSetQueryValue(location, XpStringT(u"viewdata"), viewData);
        browser->SetLocation(location);
    } else if (id == kBbUICommentPressed) {
        (void)SendToUI(notification);
        notification->SetHandled(true);
    } else if (id == kBbUICommandFolder || id == kBbUICommandYear || id == kBbUICommandMonth) {
        // Declared outside the locked scope so that Navigate runs after this scope has released
        // the view lock.
        XpStringT location;
        {
            XpSingleLock lock(&GetLock());
            // The style is tested again because the test above was made without the lock.
            if (CurrentStyle() == nullptr || TestViewKind(BbUIViewKind::kRecordsHistory) == 0) {
                return result;
            }
            // The sender names the folder pane's button; its location is read from the pane's
            // styles, never through the raw pointer, since the row may be gone by now.
            const auto pointer = XpDynamicPointerCast<XfPointer>(notification->GetSender());
            const void* address = pointer ? pointer->GetPointer() : nullptr;
            const XpSharedPtr<BbUIView> folders = browser->GetSecondView();
            for (int32_t type : {BbUIStyleType::kRegisteredFolder, BbUIStyleType::kTimeNavigator}) {
                BbUIStyle* style = folders ? folders->FindStyle(type) : nullptr;
                const XpSharedPtr<BbUIObjectComposite> layer4 =
                    style != nullptr ? style->GetLayer4() : XpSharedPtr<BbUIObjectComposite>();
                if (!layer4) {
                    continue;
                }
                // The style's lock is taken inside the view lock and held while its children are
                // walked; other code that needs both must keep this order.
                XpSingleLock styleLock(&style->GetLock());
                for (const XpSharedPtr<BbUIObject>& object : layer4->GetChildVector()) {
                    if (static_cast<const void*>(object.get()) == address) {
                        if (const auto* button =
                                dynamic_cast<const BbUIObjectButton*>(object.get())) {
                            location = button->GetLocation();
                        }
                    }
                }
            }
            // Still empty when no button of either style has the sender's address, in which case
            // the browser stays where it is.
            if (location.IsEmpty()) {
                return result;
            }
            // History is recorded before Navigate, while the browser still reports the old
            // location. A click on the row of the current location navigates again but adds no
            // entry.
            if (location.CompareNoCase(browser->GetLocation().GetCStr()) != 0) {
                RecordHistory(false);
            }
        }
        (void)browser->Navigate(location, true);
    }
    return result;
}

// Takes a press on a badge whose contents still has an object in this view. The first press on an
// unselected object just selects it; once it is selected, a press acts on the stars or the
// comment. Everything else goes to the base class.
BbUIInputResult BbUIViewContents::OnLButtonDown(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    ForgetPress();
    BbUIStyle* style = ReadyStyle();
    int32_t kind = 0;
    const XpSharedPtr<BbHitTestData> hit = style != nullptr && !ModifierHeld(flags)
                                               ? HitTestBadges(point, kind)
                                               : XpSharedPtr<BbHitTestData>();
    const auto ranking = XpDynamicPointerCast<BbRankingData>(hit);
    const auto comment = XpDynamicPointerCast<BbCommentData>(hit);
    // The record holds its contents weakly. If the contents is gone, no object is found and the
    // press is treated as an ordinary one.
    const XpSharedPtr<BbContents> contents =
        ranking ? ranking->contents.Lock()
                : (comment ? comment->contents.Lock() : XpSharedPtr<BbContents>());
    const XpSharedPtr<BbUIObject> object =
        contents ? FindContentsObject(contents) : XpSharedPtr<BbUIObject>();
    if (!object) {
        return BbUIView::OnLButtonDown(flags, point);
    }
    const XpPoint p = ToStyleCoordinates(point);
    if (object->IsSelected()) {
        if (ranking) {
            // The preview is written to the record and stored again, with a repaint, only when the
            // count changes. The ranking itself is left alone until the release.
            const int32_t n = BbRankingStarCount(*ranking, p.x);
            if (n != ranking->hoverCount) {
                ranking->hoverCount = n;
                if (BbHitTestStocker* stocker = Stocker()) {
                    stocker->SetItem(style->GetStyleType(), BbHitTestKind::kRanking, ranking);
                }
                Invalidate(true);
            }
            pressedRanking_ = ranking;
        } else {
            PostComment(*comment);
        }
    } else {
        // The selection state is saved before anything changes, and the old selection is cleared
        // before this object is selected, or the clearing would undo it.
        SaveSelectionState();
        (void)style->SetFocusObject(object, false);
        const XpRect& r = object->GetRect();
        // The focus point is relative to the object's corner: a press at (130, 90) on an object at
        // (100, 80) stores (30, 10).
        style->SetFocusPoint(XpPoint(p.x - r.left, p.y - r.top));
        (void)style->SetSelectionBase(object);
        (void)SetAllSelected(false);
        object->SetSelected(true);
        SetSelectionDirty(true);
        NotifySelectionChanged();
        Invalidate(true);
    }
    BbUIInputResult result;
    result.action = BbUIInputResult::kConsumed;
    return result;
}

// A double click on the comment badge of a selected object posts the comment. A star record fails
// the cast, so a double click there goes to the base class.
BbUIInputResult BbUIViewContents::OnLButtonDblClk(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    int32_t kind = 0;
    const auto comment = XpDynamicPointerCast<BbCommentData>(
        ReadyStyle() != nullptr && !ModifierHeld(flags) ? HitTestBadges(point, kind)
                                                        : XpSharedPtr<BbHitTestData>());
    const XpSharedPtr<BbContents> contents =
        comment ? comment->contents.Lock() : XpSharedPtr<BbContents>();
    const XpSharedPtr<BbUIObject> object =
        contents ? FindContentsObject(contents) : XpSharedPtr<BbUIObject>();
    if (object && object->IsSelected()) {
        PostComment(*comment);
        BbUIInputResult result;
        result.action = BbUIInputResult::kConsumed;
        return result;
    }
    return BbUIView::OnLButtonDblClk(flags, point);
}

BbUIInputResult BbUIViewContents::OnLButtonUp(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    // Locks only while the record is still alive. The release may be anywhere, since the count is
    // worked out from x alone.
    if (const XpSharedPtr<BbRankingData> ranking = pressedRanking_.Lock()) {
        if (const XpSharedPtr<BbContents> contents = ranking->contents.Lock()) {
            const int32_t n = BbRankingStarCount(*ranking, ToStyleCoordinates(point).x);
            // Releasing on the star that equals the present ranking posts nothing: with ranking 3,
            // letting go on the third star changes nothing.
            if (n != contents->GetRanking()) {
                Post(kBbUIRankingReleased,
                     XpSharedPtr<XfObject>(XpMakeShared<XfData<BbRanking>>(n)));
            }
        }
        // The press ends even if the contents has gone, and the records are removed so that the
        // preview does not outlast it.
        pressedRanking_ = XpWeakPtr<BbRankingData>();
        if (BbHitTestStocker* stocker = Stocker()) {
            (void)stocker->RemoveItems(GetStyleType(), BbHitTestKind::kRanking);
        }
    }
    return BbUIView::OnLButtonUp(flags, point);
}

BbUIInputResult BbUIViewContents::OnMouseMove(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    BbHitTestStocker* stocker = Stocker();
    // Badges do not react while an object may be dragged or a rubber band is drawn; those moves go
    // straight to the base class.
    if (ReadyStyle() != nullptr && !HasDragCandidate() && !IsRubberBandActive() &&
        stocker != nullptr) {
        const int32_t type = GetStyleType();
        int32_t kind = 0;
        const XpSharedPtr<BbHitTestData> hit = HitTestBadges(point, kind);
        // A pressed record takes precedence over whatever is under the pointer, so the preview
        // keeps following outside the stars, down to 0 on the left and up to 5 on the right.
        XpSharedPtr<BbRankingData> ranking = pressedRanking_.Lock();
        if (!ranking) {
            const auto hovered = XpDynamicPointerCast<BbRankingData>(hit);
            if (hovered && hovered->selected) {
                ranking = hovered;
            }
        }
        if (ranking) {
            const int32_t n = BbRankingStarCount(*ranking, ToStyleCoordinates(point).x);
            if (n != ranking->hoverCount) {
                ranking->hoverCount = n;
                stocker->SetItem(type, BbHitTestKind::kRanking, ranking);
                Invalidate(true);
            }
            BbUIInputResult result;
            result.action = BbUIInputResult::kConsumed;
            return result;
        }
        const auto comment = XpDynamicPointerCast<BbCommentData>(hit);
        if (comment && comment->selected) {
            // The flag limits the repaint to the first move onto the badge.
            if (!comment->hot) {
                comment->hot = true;
                stocker->SetItem(type, BbHitTestKind::kComment, comment);
                Invalidate(true);
            }
        } else if (stocker->RemoveItems(type, kBadgeKinds)) {
            // Reached off the badges or over one not marked selected; repaints only if RemoveItems
            // reports true, so ordinary moves cost no redraw.
            Invalidate(true);
        }
    }
    return BbUIView::OnMouseMove(flags, point);
}

BbUIInputResult BbUIViewContents::OnRButtonDown(uint32_t& flags, const XpPoint& point) {
    XpSingleLock lock(&GetLock());
    // With the press forgotten, the left release that follows posts no ranking.
    pressedRanking_ = XpWeakPtr<BbRankingData>();
    return BbUIView::OnRButtonDown(flags, point);
}

bool BbUIViewContents::OnKeyDown(const uint32_t& flags, int32_t key) {
    XpSingleLock lock(&GetLock());
    if (key == BbUIKey::kEscape) {
        // Escape drops the press first, then the stars' record if there is one, and asks for a new
        // layout. The key still reaches the base class.
        pressedRanking_ = XpWeakPtr<BbRankingData>();
        BbHitTestStocker* stocker = Stocker();
        if (stocker != nullptr && stocker->GetItem(GetStyleType(), BbHitTestKind::kRanking)) {
            (void)stocker->RemoveItems(GetStyleType(), BbHitTestKind::kRanking);
            SetNeedsLayout(true);
        }
    }
    return BbUIView::OnKeyDown(flags, key);
}
