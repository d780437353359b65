// The date stamp's settings dialog (template 147), opened modally by the print preview over the
// print manager's record with the shooting date of the content it shows: the date form (the
// five texts of that date), the corner and the text colour (four radio buttons with their
// swatches). Every change goes through the settings controller at once and invalidates the
// owner, so the preview shows it while the dialog is open; Cancel stores the record as it was
// when the dialog was made, OK keeps the changes. Saving the record is the caller's task. The
// dialog stands 240 pixels right of the owner's left edge with its bottom 10 pixels above the
// owner's. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"
#include "output/FfDatePrintSettings.h"
#include "output/FfViewDatePrintSettings.h"
#include "output/gui/DatePrintControls.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"

class DlgDatePrintSettings : public HostDialog, public UIAdapterForWin<DlgDatePrintSettings> {
  public:
    static constexpr uint32_t kTemplateId = 147;
    static constexpr uint32_t kIdDateForm = DatePrintControls::kIdDateForm;
    static constexpr uint32_t kIdCorner = DatePrintControls::kIdCorner;
    static constexpr uint32_t kIdFirstColorRadio = DatePrintControls::kIdFirstRadio;
    static constexpr uint32_t kIdFirstColorSwatch = DatePrintControls::kIdFirstSwatch;
    // Where the dialog stands against its owner.
    static constexpr int32_t kOwnerLeftOffset = 240;
    static constexpr int32_t kOwnerBottomOffset = 10;

    // Edits `settings` (not owned; it outlives the dialog) with the texts of `date`.
    DlgDatePrintSettings(FfDatePrintSettings& settings, const XpDateTime& date,
                         HostWindow* parent = nullptr);
    // Releases the controller.
    ~DlgDatePrintSettings() override;

    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

    // The palette entry the radio buttons choose.
    int32_t GetColorIndex() const { return colorIndex_; }

    // The controller's callbacks: notifications are ignored, a redraw invalidates the dialog.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

  protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool PreTranslateInput(HostInput& input) override;
    // Once the window manager's frame is known, the dialog is placed again by its frame.
    void OnMove(int x, int y) override;

  private:
    void OnDateFormChange();
    void OnCornerChange();
    void OnColorRadio(int32_t index);
    void OnColorSwatch(int32_t index);
    void InvalidateOwner();
    // Moves the dialog against the owner by its frame as known now.
    void PlaceAgainstOwner();
    // The frame around the client area as known now (left, top, right, bottom).
    HostRect FrameMargins() const;

    HostWindow* parent_;
    FfDatePrintSettings undo_;
    XpSharedPtr<FfViewDatePrintSettings> controller_;
    int32_t colorIndex_ = 0;
    DatePrintControls controls_;
    bool placing_ = false;  // placed in OnInitDialog, placed again while the frame changes
    HostRect placedMargins_;
};
