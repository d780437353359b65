/*
 * Turns changes of a tool's value controls into queued edits. A derived constructor registers its
 * values with AddValue, OnInitDialog links and zeroes them, and each later change goes through
 * OnValueChanged to the derived QueueEdit.
 */
#include "viewer/ui/DlgContentsSliderTool.h"

#include <string>

#include "ui/LinkSliderCtrl.h"

DlgContentsSliderTool::DlgContentsSliderTool(uint32_t templateId, uint32_t resetId,
                                             FfContentsViewerController* controller,
                                             HostWindow* parent)
    : DlgContentsFloatingEditTool(templateId, controller, parent), resetId_(resetId) {}

DlgContentsSliderTool::~DlgContentsSliderTool() {
    Destroy();
}

void DlgContentsSliderTool::AddValue(uint32_t sliderId, uint32_t editId, uint32_t spinId,
                                     int minimum, int maximum, std::u16string_view tipKey) {
    // The three vectors run in parallel, so each call must add to all of them; the position is the
    // index of the value.
    values_.push_back(std::make_unique<ContentsEditValueControls>(*this, sliderId, editId, spinId));
    ranges_.push_back({minimum, maximum});
    tipKeys_.emplace_back(tipKey);
}

// Blocks edits while code sets the controls, after OK or Cancel, and without a controller.
bool DlgContentsSliderTool::CanQueue() const {
    return updating_ == 0 && !IsClosed() && controller_ != nullptr;
}

bool DlgContentsSliderTool::OnInitDialog() {
    (void)DlgContentsFloatingEditTool::OnInitDialog();
    AddToolTip(resetId_, u"Reset");
    // Linking shows the spin buttons' positions in the edits: no change of the user's either.
    ContentsEditUpdatingScope updating(updating_);
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i]->Init(ranges_[i].minimum, ranges_[i].maximum);
        // A value without a slider gets no tooltip but is still set to 0.
        if (values_[i]->Slider() != nullptr) {
            AddToolTip(values_[i]->Slider()->GetControlId(), tipKeys_[i]);
        }
        values_[i]->SetValue(0);
    }
    return true;
}

void DlgContentsSliderTool::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // Only edit fields are matched here, so a value counts as changed when its edit's text does.
    if (code == HostNotify::kChange) {
        for (const std::unique_ptr<ContentsEditValueControls>& value : values_) {
            if (value->EditId() == id) {
                OnValueChanged();
                return;
            }
        }
    }
    if (id == resetId_ && code == HostNotify::kClicked) {
        OnReset();
        return;
    }
    DlgContentsFloatingEditTool::OnCommand(id, code, from);
}

void DlgContentsSliderTool::OnValueChanged() {
    if (CanQueue()) {
        QueueEdit();
    }
}

void DlgContentsSliderTool::OnReset() {
    {
        // The scope ends before OnValueChanged, so resetting several values queues one edit, not
        // one for each.
        ContentsEditUpdatingScope updating(updating_);
        for (const std::unique_ptr<ContentsEditValueControls>& value : values_) {
            value->SetValue(0);
        }
    }
    OnValueChanged();
}
