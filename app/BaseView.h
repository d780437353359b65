// The window of one view-engine view (BbUIView): a tick thread posts a private message every
// 33 ms (at most 5 waiting); each tick lets the view advance and, when something changed, draw
// a frame into its back buffer; painting only copies that buffer. The engine's notifications,
// which arrive on the bus's dispatcher threads, become posted messages; layout runs on the UI
// thread and bursts of requests collapse into one. Mouse and key input go to the view in its
// coordinates and flags. Subclasses make the back buffer (BbUIScreen::Create) on creation.
//
// Threads: OnControllerNotify on dispatcher threads, RequestRedraw on any thread, the tick
// thread only reads the handle and the stop flag and posts; everything else on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/VScrollWnd.h"
#include "imaging/XpPixmap.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"
#include "ui/SfDropTargetHelper.h"
#include "ui/UIAdapterForWin.h"

class BbContentsVector;
class BbUIExtraInfo;
class BbUIObject;
class BbUIView;
class DropSourceForDelayRendering;
class ToolTipCtrlBase;
struct HostDragImage;
struct HostToolTipNotification;

class BaseView : public VScrollWnd, public UIAdapterForWin<BaseView> {
  public:
    static constexpr uint32_t kMsgTick = HostMsg::App(200);
    static constexpr uint32_t kMsgLayoutRequest = HostMsg::App(201);
    static constexpr uint32_t kMsgArrangerUpdate = HostMsg::App(202);
    static constexpr uint32_t kMsgScrollRequest = HostMsg::App(204);
    static constexpr uint32_t kMsgSelectRequest = HostMsg::App(207);
    static constexpr int kMaxPendingTicks = 5;
    static constexpr uint32_t kTickMs = 33;
    static constexpr uint32_t kHandleWaitMs = 200;

    explicit BaseView(XpSharedPtr<BbUIView> view);
    // Joins the tick thread when WM_DESTROY never ran.
    ~BaseView() override;

    // A visible child with clipped children that paints opaque; in a right-to-left layout its
    // vertical bar stands at the left.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id);

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

    virtual void UpdateLayout();
    // The keyboard focus, and the view made the browser's active one.
    void Activate();
    void ScrollBy(int dx, int dy) override;

    BbUIView& View() const { return *view_; }
    int PendingTicks() const { return pendingTicks_.load(); }
    bool IsTickThreadRunning() const { return static_cast<bool>(tickThread_); }
    // The system's id of the tick thread; 0 once it is joined.
    int TickThreadId() const;
    // The tooltips over truncated labels (in place) and over contents that the subclass's
    // constructor asked for.
    bool WantsInplaceToolTip() const { return inplaceToolTip_; }
    bool WantsContentsToolTip() const { return contentsToolTip_; }
    // The shared pointer of the object at `address` in the view's current style, searched under
    // the view's lock; empty when the object is no longer in the tree.
    XpSharedPtr<BbUIObject> FindViewObject(const void* address) const;

    // Puts the files of the contents into the source for a drag or a copy: every file entry
    // but folders that answers within a second, each content's files under the main file's
    // title with their own extensions, a title that repeats an earlier content's name (case
    // ignored) numbered " (1)", " (2)"... with the first free number; the name maps only when a
    // name changed; the contents-info document on request. True when a file went in.
    bool FillDataSource(const BbContentsVector& contents, DropSourceForDelayRendering& source);
    // The drag image: 512 x 512 of the back buffer with the last press at (256, 256), the
    // checked objects' pixels opaque and every other pixel transparent.
    bool MakeDragImage(XpPixmapBgra32& image);
    XpFileAvailableChecker& FileAvailableChecker() { return fileAvailableChecker_; }
    // The tooltips in the order they were added (subclass kinds first, then in place and
    // contents).
    const std::vector<std::unique_ptr<ToolTipCtrlBase>>& ToolTips() const { return toolTips_; }
    HostPoint LastClickPosition() const { return lastClickPos_; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseLeave() override;
    bool OnKeyDown(HostKey key, HostModifiers modifiers) override;
    uint32_t WantedKeys() const override;
    void OnDisplayChange() override;
    intptr_t OnMessage(HostMessage& message) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    // Mouse input goes to the tooltips too; a tooltip whose object the pointer left is re-armed
    // so that the next object gets its own tip.
    bool PreTranslateInput(HostInput& input) override;

    // The start of a drag from the hit the view reported: the selection's files with the drag
    // image, copy the one effect; true when a drag ran.
    virtual bool BeginDrag(const HostMouse& mouse);
    // The text request of one of the tooltips, answered by it with the offset (0, 0).
    virtual bool OnToolTipNeedText(HostPoint offset, HostToolTipNotification& request);
    // A subclass's tooltip, appended before the window is created.
    void AddToolTip(std::unique_ptr<ToolTipCtrlBase> toolTip);

    void OnTick();
    // Subclass constructors, before the window is created.
    void SetToolTipsWanted(bool inplace, bool contents) {
        inplaceToolTip_ = inplace;
        contentsToolTip_ = contents;
    }
    // Stops and joins the tick thread (WM_DESTROY does it too).
    void StopTickThread();
    // The extra arrange information handed to the layout (a subclass's; null here).
    BbUIExtraInfo* extraArrangeInfo_ = nullptr;

  private:
    uint32_t TickLoop();
    XpPoint ViewPoint(HostPoint client) const;
    void OnLButtonDblClk(uint32_t flags, HostPoint point);
    // Creation steps of the tooltips: the wanted in-place and contents tips appended, each
    // created and attached.
    void CreateToolTips();
    void DestroyToolTips();
    void ResetToolTipRects();
    void RearmToolTips();

    XpSharedPtr<BbUIView> view_;
    bool bound_ = true;  // the view's plug reaches this window
    bool inplaceToolTip_ = false;
    bool contentsToolTip_ = false;
    HostRect lastViewRect_;
    std::atomic<int> layoutDepth_{0};
    XpThreadHandle tickThread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> tickFinished_{false};
    std::atomic<int> pendingTicks_{0};
    uint32_t lastClickTime_ = 0;
    HostPoint lastClickPos_{-1000, -1000};
    SfDropTargetHelper dropTarget_;
    std::vector<std::unique_ptr<ToolTipCtrlBase>> toolTips_;
    XpFileAvailableChecker fileAvailableChecker_{true};
};

// The engine's input flags of mouse-key flags.
uint32_t BaseViewInputFlags(uint32_t mouseKeys);
