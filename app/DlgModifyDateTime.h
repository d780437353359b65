// The date and time change dialog (template 219): changes the date taken of a set of contents by
// one common offset. In the set mode the user gives the selected content of the preview (the
// reference, the first content at start) a new date and time and every other content moves by
// the same amount; in the shift mode the user enters a difference of up to 23:59:59, later or
// earlier. The pickers' range and the limited fields keep every date within 1900-01-01 00:00:00
// .. 2100-12-31 23:59:59. The preview shows every content with its new date; nothing is written
// until Apply, which hands the changed contents (in the order of their ids) to the browser core
// under a progress dialog without a cancel button and closes with OK. Enter closes nothing;
// Cancel closes without a change. The wheel scrolls the control under the pointer, which takes
// the focus. The caller runs it modally and destroys it.
//
// Threads: OnControllerNotify on the bus's dispatcher threads (it only posts to the dialog);
// everything else on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/ModifyDateTimeModel.h"
#include "browser/core/BbContents.h"
#include "host/ui/HostDialog.h"
#include "platform/XpSharedPtr.h"
#include "ui/UIAdapterForWin.h"

class BbBrowser;
class BbUIView;
class FfViewModifyDateTime;
class HostButton;
class HostDateTimeCtrl;
class HostSpinCtrl;
class ModifyDateTimeThumbnailView;
class NumericEdit;
struct HostSystemTime;

class DlgModifyDateTime : public HostDialog, public UIAdapterForWin<DlgModifyDateTime> {
  public:
    static constexpr uint32_t kTemplateId = 219;
    static constexpr uint32_t kIdSetMode = 1166;
    static constexpr uint32_t kIdShiftMode = 1167;
    static constexpr uint32_t kIdDatePicker = 1170;
    static constexpr uint32_t kIdTimePicker = 1171;
    static constexpr uint32_t kIdLater = 1214;
    static constexpr uint32_t kIdEarlier = 1215;
    static constexpr uint32_t kIdHours = 1220;
    static constexpr uint32_t kIdHoursSpin = 1221;
    static constexpr uint32_t kIdMinutes = 1222;
    static constexpr uint32_t kIdMinutesSpin = 1224;
    static constexpr uint32_t kIdSeconds = 1290;
    static constexpr uint32_t kIdSecondsSpin = 1291;
    static constexpr uint32_t kIdRestore = 1029;
    static constexpr uint32_t kIdApply = 1254;
    static constexpr uint32_t kIdPlaceholder = 1005;
    static constexpr uint32_t kIdPreview = 1010;
    static constexpr int kDividerWidth = 10;
    // The room the time picker's text wants beside "23:59:59" and its arrows.
    static constexpr int kTimeTextMargin = 16;
    // The date the core writes: the date taken.
    static constexpr int32_t kPropertyDateTaken = 0x9003;
    // The preview's selection changed (30016 of its browser). The preview is repainted with its
    // layout request (BaseView::kMsgLayoutRequest); the browser's other notices, 31001 among
    // them, are left alone.
    static constexpr uint32_t kMsgSelectionChanged = HostMsg::App(203);
    static constexpr int32_t kNotifySelectionChanged = 30016;

    explicit DlgModifyDateTime(const BbContentsVector& contents);
    ~DlgModifyDateTime() override;
    DlgModifyDateTime(const DlgModifyDateTime&) = delete;
    DlgModifyDateTime& operator=(const DlgModifyDateTime&) = delete;

    ModifyDateTimeModel& Model() { return *model_; }
    // Null outside the window's life.
    ModifyDateTimeThumbnailView* Preview() const { return preview_.get(); }
    const XpSharedPtr<BbBrowser>& PreviewBrowser() const { return browser_; }
    // The id of the reference copy; -1 until the preview had a selection.
    int32_t GetReferenceId() const { return referenceId_; }
    HostRect GetDividerRect() const { return divider_; }

    // UIAdapterForWin.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override {}

  protected:
    bool OnInitDialog() override;
    // Enter lands here: nothing happens.
    void OnOK() override;
    void OnDestroy() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    bool PreTranslateInput(HostInput& input) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnPaint(HostCanvas& canvas) override;

  private:
    bool IsChecked(uint32_t id) const;
    void Check(uint32_t id, bool check);
    void EnableItem(uint32_t id, bool enable);
    // Fits the time picker to "23:59:59" in the dialog's font; the date picker gives the room.
    void FitTimePicker();
    // Enables the controls of the mode; the reference and the pickers' range and value.
    void UpdateMode();
    // A picker's new value goes to the other one and the offset from the reference's old date
    // is applied.
    void PickerChanged(HostDateTimeCtrl& changed, const HostSystemTime& value);
    // The fields limited to the span every date may still move, then their offset applied.
    void Recompute();
    void ApplyOffset(int64_t offset);
    // The fields zeroed and every copy's old date back.
    void Restore();
    void ZeroFields();
    void Apply();
    void DrawDivider(HostCanvas& canvas) const;

    std::unique_ptr<ModifyDateTimeModel> model_;
    XpSharedPtr<FfViewModifyDateTime> controller_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIView> previewView_;
    std::unique_ptr<ModifyDateTimeThumbnailView> preview_;
    HostRect divider_;
    int32_t referenceId_ = -1;
    NumericEdit* hours_ = nullptr;
    NumericEdit* minutes_ = nullptr;
    NumericEdit* seconds_ = nullptr;
    // Set while the dialog writes the fields itself: their change notices recompute nothing.
    bool writingFields_ = false;
};
