// The modal dialog that follows one long job (dialog template 145): a weighted list of steps
// watched through its own progress view, a bar and a percent text, a remaining-time estimate,
// an optional tree of detail lines, Cancel (or Stop) while the job runs and, on request, Close
// at its end. The caller starts the job, which reports through the bus; DoModal returns 1 when
// the job ended normally and 2 when it was cancelled or failed, without showing anything when
// the job ended during the short wait before the dialog (the pre-wait).
//
// Threads: the setters and DoModal belong to the UI thread. The view's callbacks run on the
// bus's dispatcher threads and touch no control: they post the work to the dialog's window
// (texts, bar, finish, detail lines), which does nothing once the window is gone, and read only
// the flags the UI thread set before DoModal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/XfObject.h"
#include "framework/XfViewProgress.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostTreeCtrl.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class SfProgressCtrl;

class DlgProgress : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 145;
    static constexpr uint32_t kIdBar = 1035;
    static constexpr uint32_t kIdStepText = 1038;
    static constexpr uint32_t kIdTimeText = 1061;
    static constexpr uint32_t kIdPercentText = 1110;
    static constexpr uint32_t kIdDetails = 1133;
    static constexpr uint32_t kIdCancel = 1037;
    static constexpr uint32_t kIdStop = 4071;
    static constexpr uint32_t kIdClose = 4070;
    static constexpr uint32_t kMsgJobFinished = HostMsg::App(102);
    static constexpr uint32_t kMsgDetailLine = HostMsg::App(106);
    static constexpr uint32_t kTimerEstimate = 1015;
    // The id of the cancel confirmation's question.
    static constexpr int32_t kIdCancelQuestion = 40027;

    explicit DlgProgress(HostWindow* parent = nullptr);
    ~DlgProgress() override;

    // The string-table prefix of the job ("Messages/FileConversion"); its "/Progress/Title" is
    // the caption and "/Progress/0" the step text.
    void SetTitleKey(const XpStringT& prefix);
    void SetDocument(XpSharedPtr<XfDocument> document);
    void SetSteps(const XfProgressStep* steps, int32_t count);
    void SetCycleCount(int32_t count);
    void SetWaitForCloseAtEnd(bool wait);
    void SetShowDetails(bool show);
    // The localized question asked before a cancel; empty asks nothing.
    void SetCancelConfirmKey(const XpStringT& text);
    void SetNoCancel(bool noCancel);
    void UseStopButton();
    void SetJobId(int32_t jobId);
    // The estimate starts over from now.
    void RestartEstimate();
    // Stops the estimate and empties its text.
    void StopEstimate();

    int32_t DoModal();

    XfViewProgress& View() { return *view_; }
    // How often the estimate's texts were looked up in this process, and how often the dialog
    // changed a text (tests).
    static int EstimateLookupsForTesting();
    int TextChangesForTesting() const { return textChanges_; }

  protected:
    // The dialog waits briefly for the job before it shows itself.
    void SetPreWait(bool preWait) { preWait_ = preWait; }

    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    struct ViewRelease {
        void operator()(XfViewProgress* view) const;
    };

    static bool NotifyCallback(XpSharedPtr<XfNotification> notification, void* self);
    static int32_t RedrawCallback(void* self);
    // On the dispatcher threads.
    bool OnControllerNotify(const XpSharedPtr<XfNotification>& notification);
    int32_t RequestRedraw();
    void Unbind();

    // On the UI thread.
    void UpdateTexts();
    void Redraw();
    void OnJobFinished();
    void OnDetailLine(const XpStringT& text, bool topLevel);
    void OnCancelOrStop(uint32_t id);
    // True when the user confirms the cancel (or nothing is to be asked).
    bool ConfirmCancel();
    void Close(int32_t result);
    void UpdateEstimate();
    void StartEstimateClock();
    void SetTextIfChanged(uint32_t id, const XpStringT& text);
    // A control's rectangle in the client area, and moving it by dy.
    HostRect ItemRect(uint32_t id) const;
    void MoveItemBy(uint32_t id, int32_t dy);
    void ShrinkClientBy(int32_t dy);
    bool Stopped() const;

    HostWindow* parent_;
    std::unique_ptr<XfViewProgress, ViewRelease> view_;
    SfProgressCtrl* bar_ = nullptr;  // owned by the dialog's controls
    XpStringT titlePrefix_;
    XpStringT cancelQuestion_;
    bool waitForClose_ = false;
    bool showDetails_ = false;
    bool useStop_ = false;
    bool noCancel_ = false;
    bool preWait_ = false;
    bool compacted_ = false;
    bool handled_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<bool> redrawPending_{false};
    HostTreeItem detailParent_ = HostTreeCtrl::kRoot;

    uint32_t estimateTimer_ = 0;
    int64_t estimateStart_ = 0;
    int32_t lastEstimate_ = 0x7FFFFFFF;
    int32_t holdCount_ = 0;
    int textChanges_ = 0;
};
