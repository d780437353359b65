// The base of every scrolling panel: a scroll model (content size, page and line steps per axis)
// on the window's own scroll bars, which appear only when the content is larger than the view.
// Bar clicks, thumb dragging, the wheel (one step per notch of 120: fine deltas are summed by the
// window layer) and middle-button panning all end in the one virtual ScrollBy. It owns the
// auto-scroller that scrolls while a drag lies beyond its edge. The positions live in the bars.
// UI thread only.
#pragma once

#include <memory>

#include "app/AutoScroll.h"
#include "host/ui/HostWindow.h"
#include "ui/IMouseAnchorOwner.h"

class MouseAnchorWnd;

class VScrollWnd : public HostWindow, public IMouseAnchorOwner {
  public:
    explicit VScrollWnd(bool scrollsContents);
    ~VScrollWnd() override;

    int GetHorzScrollPos() const;
    int GetVertScrollPos() const;
    HostPoint GetScrollPosition() const;
    // Neither scrolls the contents nor calls ScrollBy; the position as the bar then reports it.
    int SetHorzScrollPos(int pos, bool redraw = true);
    int SetVertScrollPos(int pos, bool redraw = true);
    void SetScrollPosition(HostPoint pos);

    // The client area as it is without scroll bars, and the same less both bars' extents.
    HostRect GetViewRect() const;
    HostRect GetViewRectWithoutScrollBars() const;

    void UpdateScrollBars(HostSize content, HostSize pageStep, HostSize lineStep);

    // Relative scroll, clamped to [minimum, maximum - page + 1].
    void ScrollBy(int dx, int dy) override;

    HostSize ContentSize() const { return content_; }
    HostSize PageStep() const { return pageStep_; }
    HostSize LineStep() const { return lineStep_; }
    AutoScrollT& GetAutoScroll() { return autoScroll_; }
    MouseAnchorWnd* GetAnchor() const { return anchor_.get(); }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    // A running anchor sees the input first.
    bool PreTranslateInput(HostInput& input) override;

    // IMouseAnchorOwner.
    HostWindow& AnchorOwnerWindow() override { return *this; }
    void ReleaseAnchor(MouseAnchorWnd& anchor) override;

  private:
    int NewPosition(HostBar bar, HostScrollCode code, int trackPos) const;
    void EndAnchor();

    bool scrollsContents_;
    HostSize content_;
    HostSize pageStep_;
    HostSize lineStep_;
    AutoScrollT autoScroll_;
    std::unique_ptr<MouseAnchorWnd> anchor_;
};
