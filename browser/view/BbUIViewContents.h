// The contents pane of the main window (view kind 0xFE): the calendar (style 2, current after
// construction) and the thumbnail grid (style 1), both filtered by the contents filter manager
// it is given, on a (247, 247, 238) background. The ranking stars of a selected contents react
// to the pointer (a press previews, the release posts 30020 with the star count, a right press
// or Escape abandons it) and its comment badge posts 30021; a click in the folder pane (31008 to
// 31010) sends the browser to the row's location, and a calendar date (30015) becomes the
// browser's location.
//
// Threads: as BbUIView. The pointer and key slots take the view lock; OnNotify runs on the
// dispatcher and takes it for the navigation.
#pragma once

#include "browser/view/BbHitTestData.h"
#include "browser/view/BbUIView.h"

class BbHitTestStocker;

// The notifications of the ranking stars and the comment badge.
inline constexpr int32_t kBbUIRankingReleased = 30020;
inline constexpr int32_t kBbUICommentPressed = 30021;

// The star count at x: 0 left of the stars, 5 right of them, else the star under x (1 to 5).
int32_t BbRankingStarCount(const BbRankingData& ranking, int32_t x);

class BbUIViewContents : public BbUIView {
  public:
    explicit BbUIViewContents(const XpSharedPtr<IBbUIFilter>& filter);
    ~BbUIViewContents() override;

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    BbUIInputResult OnLButtonDown(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnLButtonDblClk(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnLButtonUp(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnRButtonDown(uint32_t& flags, const XpPoint& point) override;
    BbUIInputResult OnMouseMove(uint32_t& flags, const XpPoint& point) override;
    bool OnKeyDown(const uint32_t& flags, int32_t key) override;

    // The stocker the stars and badges are found in (the application's unless a test gives one).
    void SetHitTestStocker(BbHitTestStocker* stocker) { stocker_ = stocker; }

  private:
    BbHitTestStocker* Stocker() const;
    // The ranking or comment record under the window point, with its kind; empty when none.
    XpSharedPtr<BbHitTestData> HitTestBadges(const XpPoint& point, int32_t& kind) const;
    bool ModifierHeld(uint32_t flags) const;
    void PostComment(const BbCommentData& comment);

    XpWeakPtr<BbRankingData> pressedRanking_;  // guarded by the view lock
    BbHitTestStocker* stocker_ = nullptr;
};
