// The title band of a settings page: its text in white in the GUI font on a dark grey band,
// 4 pixels from the left and centred vertically, cut at the right edge. The band paints every
// pixel itself, so nothing is erased first. UI thread only.
#pragma once

#include "host/ui/HostWindow.h"
#include "imaging/XpColor.h"

class SettingsPageTitle : public HostWindow {
  public:
    static constexpr XpColorRef kBandColor = 0x646464;  // RGB(100, 100, 100)
    static constexpr XpColorRef kTextColor = 0xFFFFFF;
    static constexpr int kTextLeft = 4;

    SettingsPageTitle();
    ~SettingsPageTitle() override;

  protected:
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnPaint(HostCanvas& canvas) override;
};
