// The film-roll style (style type 5): the scenes of one movie as scene objects along a time axis
// with a ruler and a time cursor (arrangement type 9) or side by side (type 10). The window tells
// it the movie's duration and the player's time; while the user drags the cursor or double-clicks
// the strip, the time under the mouse is posted as notification 31013 (negative for the final
// seek). The zoom is the scale: pixels per second by time, the cell factor by scene.
//
// Threads: as BbUIStyle. BuildTree, Reset, SetArrangeType and Tick take the style's lock; the
// duration, current time and drag state are atomics that the window and the view set without it.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/view/BbUIArrangerFilmroll.h"
#include "browser/view/BbUIStyle.h"

// The notification that carries the time to seek to (negative when final).
inline constexpr int32_t kBbUIFilmrollSeek = 31013;

class BbUIStyleFilmroll : public BbUIStyle {
  public:
    // The left margin of the axis: time 0 lies at x = 8.
    static constexpr int32_t kAxisOrigin = 8;
    // The widget ids of the ruler and the time cursor.
    static constexpr int32_t kRulerId = 7;
    static constexpr int32_t kCursorId = 8;

    BbUIStyleFilmroll();
    ~BbUIStyleFilmroll() override;

    int32_t GetStyleType() const override { return BbUIStyleType::kFilmroll; }
    // The scenes of the list's first contents; an empty list gives the ruler and cursor only.
    void BuildTree(const XpSharedPtr<BbContentsVector>& contents) override;
    void Reset() override;
    [[nodiscard]] bool SetArrangeType(int32_t type) override;
    // The arranger's cursor step, also before the tree is built.
    bool Tick(int32_t frame) override;
    bool OnNotification(int32_t id, XpSharedPtr<XfObject> object,
                        XpSharedPtr<XfObject> data) override;
    // The empty text: the film roll keeps no view state.
    XpStringT SaveViewState() override;
    [[nodiscard]] bool RestoreViewState(const XpStringT& state) override;

    void SetDuration(double seconds) { duration_.store(seconds); }
    double GetDuration() const { return duration_.load(); }
    void SetCurrentTime(double seconds) { currentTime_.store(seconds); }
    double GetCurrentTime() const { return currentTime_.load(); }
    // The time under the dragged cursor while it lies inside the movie, else the current time.
    double GetDisplayedTime() const;
    bool IsDraggingTimeCursor() const { return dragging_.load(); }
    // Points are content coordinates.
    void BeginTimeCursorDrag(const XpPoint& point);
    void DragTimeCursor(const XpPoint& point);
    void EndTimeCursorDrag(const XpPoint& point);
    // Posts 31013 with the time at the point (negated when final), when it lies strictly inside
    // the movie.
    void PostTimeAtPoint(const XpPoint& point, bool final);

    XpSharedPtr<BbUIObjectComposite> GetWidgetLayer() const;
    void SetScrollOrigin(const XpPoint& origin);
    XpPoint GetScrollOrigin() const;

    BbUIArrangerFilmrollTime& GetTimeArranger() { return time_; }
    BbUIArrangerFilmrollScene& GetSceneArranger() { return scene_; }

  private:
    void SetDragPoint(const XpPoint& point);

    BbUIArrangerFilmrollTime time_;
    BbUIArrangerFilmrollScene scene_;
    XpSharedPtr<BbUIObjectComposite> widgets_;
    std::atomic<int32_t> originX_{0};
    std::atomic<int32_t> originY_{0};
    std::atomic<double> duration_{0.0};
    std::atomic<double> currentTime_{0.0};
    std::atomic<bool> dragging_{false};
    std::atomic<int32_t> dragX_{0};
    std::atomic<int32_t> dragY_{0};
};
