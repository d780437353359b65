// The information panel's bar: a floating tool window of the main frame that holds the panel's
// body (PropertyWnd) over the placeholder of its template and owns the panel's controller
// (FfViewProperty). It decides when the controller reads: a burst of selection changes gives one
// read 300 ms after the last, a hidden bar reads nothing and catches up 300 ms after it is shown
// again. It keeps its floating size under "WindowPlacement" across runs, ignores a side dragged
// to 100 pixels or less, and floats to its content when a group opens or closes, inside the work
// area of its monitor. The frame saves the bar's state when it closes (whether it shows, and
// where it floats once it floated) and restores it when it opens again.
//
// Threads: OnControllerNotify on a dispatcher thread; it only marks a change as asked for and
// posts to the window, whose UI-thread handlers test the visibility and start the timer.
// Everything else on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/FfViewProperty.h"
#include "app/PropertyWnd.h"
#include "host/ui/HostDialog.h"
#include "host/uicore/HostMessage.h"
#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"

class SfMonitorManager;

class DlgProperty final : public HostDialog,
                          public UIAdapterForWin<DlgProperty>,
                          public IPropertyWndHost {
  public:
    static constexpr uint32_t kTemplateId = 103;
    static constexpr uint32_t kPlaceholderId = PropertyWnd::kControlId;
    static constexpr uint32_t kCaptionString = 10010;
    static constexpr uint32_t kTimerRefresh = 1059;
    static constexpr uint32_t kRefreshDelayMs = 300;
    static constexpr uint32_t kMsgControllerChanged = HostMsg::kUpdateControls;
    // A dragged side must stay longer than this to become the stored size.
    static constexpr int kMinLength = 100;
    static constexpr const char16_t* kPlacementKey = u"WindowPlacement";
    static constexpr const char16_t* kWidthValue = u"Property_Width";
    static constexpr const char16_t* kHeightValue = u"Property_Height";
    // The bar's state: shown (1) or hidden (0), and its floating rectangle in screen coordinates.
    static constexpr const char16_t* kVisibleValue = u"Property_Visible";
    static constexpr const char16_t* kLeftValue = u"Property_Left";
    static constexpr const char16_t* kTopValue = u"Property_Top";
    static constexpr const char16_t* kRightValue = u"Property_Right";
    static constexpr const char16_t* kBottomValue = u"Property_Bottom";

    // Creates the controller and binds its plug to the bar.
    DlgProperty();
    ~DlgProperty() override;
    DlgProperty(const DlgProperty&) = delete;
    DlgProperty& operator=(const DlgProperty&) = delete;

    // The bar owned by the frame, hidden; the monitors clip its floating rectangle (null: none).
    bool CreateBar(HostWindow& frame, uint32_t id, SfMonitorManager* monitors);

    void RegisterContentsObserver();
    void UnregisterContentsObserver();
    // Shows the bar; a read skipped while it was hidden follows after the delay.
    void ShowBar();
    // Whether the bar was floated at a place of its own (by the frame or a group toggle).
    bool HasFloated() const { return floated_; }
    void SetFloated() { floated_ = true; }
    // Writes whether the bar shows and, once it floated, its window rectangle.
    void SaveBarState() const;
    // The saved state back: a saved rectangle places the bar as floated (fitted into the primary
    // work area when less than a tenth of it lies on the monitors), a saved visible bar shows.
    void LoadBarState();

    // IPropertyWndHost: the bar's client area takes the panel's rectangle, grown by 4 at the right
    // and bottom, inside the monitor's work area.
    void FloatInRect(const HostRect& clientRect) override;

    FfViewProperty& GetController() { return *controller_; }
    PropertyWnd* GetPanel() const { return panel_.get(); }
    int GetStoredWidth() const { return width_; }
    int GetStoredHeight() const { return height_; }
    bool IsRefreshPending() const { return refreshPending_; }
    bool IsRefreshTimerRunning() const { return timerRunning_; }

    // UIAdapterForWin.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnClose() override;
    void OnCancel() override;
    void OnTimer(uint32_t id) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnSizing(uint32_t edges, HostRect& rect) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    // On the UI thread after a 30017: an immediate read, the timer (re)started, or the read
    // marked as skipped while hidden.
    void SelectionChanged();
    bool PanelVisible() const;
    void StartTimer();

    XpSharedPtr<FfViewProperty> controller_;
    std::unique_ptr<PropertyWnd> panel_;
    HostWindow* frame_ = nullptr;
    SfMonitorManager* monitors_ = nullptr;
    uint32_t barId_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool timerRunning_ = false;
    bool refreshPending_ = false;
    bool floated_ = false;
    // A call to SelectionChanged is queued; later notifications add none until it ran.
    std::atomic<bool> changePosted_{false};
};
