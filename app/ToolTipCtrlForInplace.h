// The tip over a label that was drawn shortened: the whole label in the label's own font, the
// tip's text exactly over the cut one, after the pointer rested 100 ms. UI thread only.
#pragma once

#include "app/ToolTipCtrlBase.h"

class ToolTipCtrlForInplace final : public ToolTipCtrlBase {
  public:
    ToolTipCtrlForInplace();
    ~ToolTipCtrlForInplace() override;

    bool GetTipText(HostPoint offset, HostToolTipNotification& request) override;

  protected:
    // The tip moved so that its text covers the label.
    bool OnShowTip(const HostToolInfo& tool) override;
};
