// The tip of a picture or movie: file name, folder, dates, pixel size and, for movies, duration,
// codecs and the edited mark, shown in its panel after the pointer rested 800 ms. UI thread only.
#pragma once

#include "app/ToolTipCtrlBase.h"
#include "app/ToolTipPanel.h"
#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"

class ToolTipCtrlForContents final : public ToolTipCtrlBase {
  public:
    static constexpr uint32_t kHitFlags = 0x3000004;
    static constexpr int kLayer = 3;

    ToolTipCtrlForContents();
    ~ToolTipCtrlForContents() override;

    bool GetTipText(HostPoint offset, HostToolTipNotification& request) override;
    ToolTipPanel* GetPanel() override { return &panel_; }

    // The lines of the contents, each "label\tvalue\n": file name, folder, date taken and
    // modified when valid, pixel size when both sides are above 0 (read from the file when the
    // contents has none), and for movies the duration, the video and audio codecs and the
    // edited mark. Reads the file; any thread.
    static XpStringT ContentsText(const XpSharedPtr<BbContents>& contents);

  private:
    ToolTipPanel panel_{1.0};
};
