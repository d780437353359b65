// The tip of a registered folder's button: its path and its created and updated dates, shown in its
// panel after the pointer rested 800 ms. UI thread only.
#pragma once

#include "app/ToolTipCtrlBase.h"
#include "app/ToolTipPanel.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

class ToolTipCtrlForFolder final : public ToolTipCtrlBase {
  public:
    static constexpr uint32_t kHitFlags = 0x1000100;
    static constexpr int kLayer = 4;

    ToolTipCtrlForFolder();
    ~ToolTipCtrlForFolder() override;

    bool GetTipText(HostPoint offset, HostToolTipNotification& request) override;
    ToolTipPanel* GetPanel() override { return &panel_; }

    // The lines of a registered folder: the folder of the path, and the created and updated
    // dates when valid ("Messages/Unknwon" for a default date).
    static XpStringT FolderText(const XpStringT& path, const XpDateTime& created,
                                const XpDateTime& updated);

  private:
    ToolTipPanel panel_{1.0};
};
