// The common part of the viewer's slider tools (brightness and contrast, colour, sharpness):
// their values, each a slider, a numeric edit and a spin button of the template starting at 0,
// and the updating counter. A change of an edit previews the tool's edit at once (QueueEdit),
// unless the tool is updating its own values or closed; the reset button sets every value to 0
// and queues the neutral edit once. Opening queues nothing. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "viewer/ui/ContentsEditValueControls.h"
#include "viewer/ui/DlgContentsFloatingEditTool.h"

class DlgContentsSliderTool : public DlgContentsFloatingEditTool {
  public:
    ~DlgContentsSliderTool() override;

    // The value's controls, in the order they were added.
    ContentsEditValueControls& GetValueControls(size_t index) { return *values_[index]; }

  protected:
    DlgContentsSliderTool(uint32_t templateId, uint32_t resetId,
                          FfContentsViewerController* controller, HostWindow* parent);

    // A value of the range whose slider's tooltip is the key's; from the constructor.
    void AddValue(uint32_t sliderId, uint32_t editId, uint32_t spinId, int minimum, int maximum,
                  std::u16string_view tipKey);
    int GetValue(size_t index) const { return values_[index]->GetValue(); }
    // True while a change may be queued: not updating, not closed, with a controller.
    bool CanQueue() const;
    // Queues the edit of the current values (or of all values at 0).
    virtual void QueueEdit() = 0;
    // Every value at 0, then the neutral edit queued once.
    virtual void OnReset();

    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

    int updating_ = 0;

  private:
    struct Range {
        int minimum;
        int maximum;
    };

    void OnValueChanged();

    uint32_t resetId_;
    std::vector<std::unique_ptr<ContentsEditValueControls>> values_;
    std::vector<Range> ranges_;
    std::vector<std::u16string> tipKeys_;
};
