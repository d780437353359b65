// The content views' tooltips: one tool over the whole client area of the view window, whose
// text is asked for when the tip is about to show and built from what lies under the pointer in
// the view's model. The calendar, contents and folder kinds show their two-column text in their
// own ToolTipPanel (the standard tip is shrunk to nothing); the in-place kind shows the standard
// tip exactly over a label that was drawn shortened. The owner view creates and attaches its
// tips, relays its mouse input to them, re-arms them when the pointer leaves the object a tip
// describes and answers their text requests through GetTipText. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostToolTipCtrl.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIObject;
class BbUIView;
class ToolTipPanel;

class ToolTipCtrlBase : public HostToolTipCtrl {
  public:
    static constexpr int kPanelInitialDelayMs = 800;
    static constexpr int kInplaceInitialDelayMs = 100;
    static constexpr int kPanelAutoPopMs = 32767;
    static constexpr int kMaxTipWidth = 32767;

    ~ToolTipCtrlBase() override;
    ToolTipCtrlBase(const ToolTipCtrlBase&) = delete;
    ToolTipCtrlBase& operator=(const ToolTipCtrlBase&) = delete;

    // Creates the control as a tip of the view window: shown also while the window is
    // inactive, "&" shown as it is, never animated.
    bool CreateTip(HostWindow* owner);
    // The tool over the owner's client area with its text by callback and this object as its
    // id; line feeds break lines; the kind's initial delay. The panel kinds also pop after
    // 32767 ms and create their panel.
    virtual void Attach(HostWindow* owner, const XpSharedPtr<BbUIView>& view);
    // The owner's answer to the text request: `offset` is taken from the cursor's client point
    // before the hit test and added to the hit rectangle. Fills the tip rectangle and the text
    // (the request's text too) and tells whether there is a tip.
    virtual bool GetTipText(HostPoint offset, HostToolTipNotification& request) = 0;

    // The screen rectangle of the object whose tip is prepared; empty when there is none.
    const HostRect& GetTipRect() const { return tipRect_; }
    // From the show of a tip with a rectangle to its pop.
    bool IsTipShown() const { return shown_; }
    const XpStringT& GetTipTextValue() const { return text_; }
    int GetInitialDelay() const { return initialDelay_; }
    HostWindow* GetOwner() const { return owner_; }
    // The kind's panel; null for the in-place kind.
    virtual ToolTipPanel* GetPanel() { return nullptr; }

    // A stored path on a volume that is not present ("<...>rest") as the not-connected text
    // and the rest; any other path with the user's folders named by their display names.
    static XpStringT GetDisplayPath(const XpStringT& stored);

  protected:
    explicit ToolTipCtrlBase(int initialDelay);

    // The panel show of the panel kinds: the panel takes the text and is placed where the tip
    // would stand, moved left into the nearest monitor; the standard tip shrinks to nothing.
    bool OnShowTip(const HostToolInfo& tool) override;
    void OnPopTip(const HostToolInfo& tool) override;
    void OnDestroy() override;

    // The cursor's point in the owner's client coordinates less the offset.
    HostPoint CursorPoint(HostPoint offset) const;
    // The top-most object of the style's layer (2 to 4) under the point that passes the
    // flags; call with the view's model locked.
    static BbUIObject* HitTestLayer(BbUIView& view, HostPoint point, uint32_t flags, int layer);
    // The tip rectangle from a client rectangle of the hit, moved by the offset.
    void SetTipRectFromClient(const XpRect& rect, HostPoint offset);
    // No tip: empty rectangle and text.
    bool NoTip(HostToolTipNotification& request);
    // The text given to the request; true.
    bool GiveText(HostToolTipNotification& request);

    XpWeakPtr<BbUIView> view_;
    HostWindow* owner_ = nullptr;
    XpStringT text_;
    HostRect tipRect_;
    bool shown_ = false;

  private:
    const int initialDelay_;
};
