// The contents viewer's floating tone-curve tool (template 276): the channel chosen in the combo
// box (RGB, R, G or B) and its curve, shaped in the curve editor over the picture's histograms.
// After each change of a curve the four curves are queued as one "TONE" text (R, G, B, RGB)
// through the viewer's controller, which previews them; the reset buttons restore the current
// channel's curve or all four and queue them again. The tool owns its controller, which hears the
// viewer's picture updates on the bus and recounts the histograms; the redraw it asks for
// reaches the editor as an invalidation. OK and Cancel are the floating tool's. UI thread only,
// but RequestRedraw, which any thread may call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"
#include "viewer/ui/DlgContentsFloatingEditTool.h"

class FfViewEditToneCurve;
class HostComboBox;
class ToneCurveEditWnd;

class DlgContentsToneCurve : public DlgContentsFloatingEditTool,
                             public UIAdapterForWin<DlgContentsToneCurve> {
  public:
    static constexpr uint32_t kTemplateId = 276;
    static constexpr uint32_t kIdEditorPlaceholder = 1005;
    static constexpr uint32_t kIdEditor = 100;
    static constexpr uint32_t kIdChannel = 1255;
    static constexpr uint32_t kIdResetChannel = 4076;
    static constexpr uint32_t kIdResetAll = 1226;

    DlgContentsToneCurve(HostWindow* parent, FfContentsViewerController* controller);
    ~DlgContentsToneCurve() override;

    FfViewEditToneCurve* GetToneCurveController() const { return toneCurve_.get(); }
    ToneCurveEditWnd* Editor() const { return editor_.get(); }
    HostComboBox* ChannelCombo() const { return channel_; }

    // Queues the curves of the channels 0, 1, 2 and 4, in that order, through the viewer's
    // controller.
    void ApplyCurves();

    // UIAdapterForWin: nothing is handed on; the redraw invalidates the editor.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    void OnChannelChange();
    void OnResetChannel();
    void OnResetAll();
    // The channel key of the selected item; false when none is selected.
    bool SelectedChannel(int* key) const;

    XpSharedPtr<FfViewEditToneCurve> toneCurve_;
    std::unique_ptr<ToneCurveEditWnd> editor_;
    // The editor's handle, read by RequestRedraw on the bus's threads.
    std::atomic<uint64_t> editorHandle_{0};
    HostComboBox* channel_ = nullptr;
};
