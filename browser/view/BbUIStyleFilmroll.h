// The film-roll style (style type 5): the scenes of one movie as scene objects along a time axis
// with a ruler and a time cursor (arrangement type 9) or side by side (type 10). The window tells
// it the movie's duration and the player's time; while the user drags the cursor or double-clicks
// the strip, the time under the mouse is posted as notification 31013 (negative for the final
// seek). The zoom is the scale: pixels per second by time, the cell factor by scene.
//
//
// Layer 1 is a BbUIRowTable with one row per scene (the movie its contents, the scene the row's
// index into the movie's video thumbnails); only the rows in the view and a few views to either
// side (and the first and last shown) have scene objects, so a movie of a hundred thousand frames
// costs a row each and objects for what can be seen, reached by the keys or drawn. Layer 4
// offers the scene objects in row order, layer 3 those in the view.
//
// Threads: as BbUIStyle. BuildTree, Reset, SetArrangeType, Tick, ApplyFilter and UpdateVisible
// take the style's lock; the duration, current time and drag state are atomics that the window
// and the view set without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "browser/view/BbUIArrangerFilmroll.h"
#include "browser/view/BbUIStyle.h"

// The notification that carries the time to seek to (negative when final).
inline constexpr int32_t kBbUIFilmrollSeek = 31013;

class BbUIRowTable;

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
    // The filter pass over the scene objects, and over the rows without one as the scenes they
    // stand for.
    bool ApplyFilter() override;
    // The scene objects of the rows near the view made, those far from it dropped; layer 3 the
    // objects in the view, and the reads for them.
    void UpdateVisible() override;
    // A scene object made by GetRowObject: marked when under the displayed time, offered by
    // layer 4.
    void OnRowObjectMade(uint32_t index, const XpSharedPtr<BbUIObject>& object) override;

    // ---- called with the lock held ----
    // Layer 1 as its row table; null before a tree is built.
    BbUIRowTable* Table() const;
    // The movie's scenes now (row i is scene i), or null.
    XpSharedPtr<BbContentsVideoThumbnailVector> GetScenes() const;
    // The rows in the order of their places on the axis: by representative time in the time
    // arrangement, by index in the scene arrangement. Empty when that is the row order.
    const std::vector<uint32_t>& GetAxisOrder() const;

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
    // The rows whose target meets the span [left, right) of the axis (with the view at the
    // left), in index order.
    std::vector<uint32_t> RowsIn(const BbUIRowTable& table, int32_t left, int32_t right) const;
    // Objects for the rows of the view and kObjectScreens views to either side and for the
    // first and last shown rows; the others are dropped unless something else holds them.
    void UpdateObjects(BbUIRowTable& table);
    // Layer 4 becomes the scene objects in row order.
    void RefreshTargets(BbUIRowTable& table);

    static constexpr int32_t kObjectScreens = 3;

    XpSharedPtr<BbContents> movie_;
    // The rows by representative time, when that is not their order.
    std::vector<uint32_t> byTime_;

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
