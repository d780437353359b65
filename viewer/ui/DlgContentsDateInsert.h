// The contents viewer's date insert tool (template 147, the date stamp's settings): the content's
// shooting date stamped into the picture in a chosen form, corner and colour. It edits the
// viewer's shared settings record through the date stamp's settings controller, and every change
// previews the stamp through the viewer's controller at once. OK keeps the stamp as the edit and
// saves the changed record ("DatePrint"), which the next date insert and the date print start
// from; Cancel drops the stamp and puts the record back as it was, saving nothing. A floating
// tool whose place is its own: "DateInsert_Left" and "DateInsert_Top" of "ContentsViewer", else
// centred on the viewer. UI thread only.
#pragma once

#include <cstdint>

#include "output/FfDatePrintSettings.h"
#include "output/FfViewDatePrintSettings.h"
#include "output/gui/DatePrintControls.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "viewer/ui/DlgContentsFloatingEditTool.h"

class DlgContentsDateInsert : public DlgContentsFloatingEditTool {
  public:
    static constexpr uint32_t kTemplateId = 147;
    static constexpr uint32_t kIdFormat = DatePrintControls::kIdDateForm;
    static constexpr uint32_t kIdPosition = DatePrintControls::kIdCorner;
    static constexpr uint32_t kIdFirstColorRadio = DatePrintControls::kIdFirstRadio;
    static constexpr uint32_t kIdFirstColorSwatch = DatePrintControls::kIdFirstSwatch;

    // Edits the shared record with the texts of `date`, the date it stamps.
    DlgContentsDateInsert(XpSharedPtr<FfDatePrintSettings> settings, const XpDateTime& date,
                          FfContentsViewerController* controller, HostWindow* parent);
    ~DlgContentsDateInsert() override;

    // Queues the stamp with a copy of the record and the date, and repaints the viewer.
    virtual void ApplyPreview();
    // At the saved left and top with the window's size, else centred on the viewer.
    HostRect GetInitialRect() override;
    // Keeps the window's left and top.
    void SavePosition() override;

    // The palette entry the radio buttons chose.
    int32_t GetColorIndex() const { return colorIndex_; }
    const XpSharedPtr<FfDatePrintSettings>& GetSettings() const { return settings_; }

  protected:
    // The base's opening, a tool window of the same client size with its title, the lists and
    // the radio buttons filled from the record, and the first preview.
    bool OnInitDialog() override;
    // The record saved, then the stamp kept.
    void OnOK() override;
    // The record put back and previewed once more, then the stamp dropped.
    void OnCancel() override;
    // The place saved, then the settings controller released.
    void OnDestroy() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    // A key or a left press repaints the dialog first, so that the swatch ring follows the
    // focus.
    bool PreTranslateInput(HostInput& input) override;

  private:
    void OnFormatChange();
    void OnPositionChange();
    void OnColorRadio();

    XpSharedPtr<FfDatePrintSettings> settings_;
    XpDateTime date_;
    FfDatePrintSettings savedSettings_;
    XpSharedPtr<FfViewDatePrintSettings> settingsController_;  // released with XfReleaseView
    int32_t colorIndex_ = 0;
    DatePrintControls controls_;
};
