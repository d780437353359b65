// The colour swatches of the date stamp's settings (and of the viewer's date insert): a button
// the program paints in one palette colour inside a one-pixel black frame, with the system's
// highlight ring inside the frame while the radio button of the same palette entry has the
// focus; and that radio button, which repaints its swatch whenever it gains or loses the focus.
// Both are bound over the template's controls (HostDialog::BindControl) and paired once the
// dialog exists. UI thread only.
#pragma once

#include "host/ui/HostControls.h"
#include "host/uicore/HostWindowHandle.h"
#include "imaging/XpColor.h"

class DatePrintColorSwatch : public HostButton {
  public:
    explicit DatePrintColorSwatch(const XpColor& color = XpColor(0, 0, 0, 255));

    void SetColor(const XpColor& color);
    const XpColor& GetColor() const { return color_; }
    // The radio button whose focus shows the ring (none: never).
    void SetFocusPartner(const HostWindow* radio);
    // Whether the ring shows now.
    bool ShowsRing() const;

  protected:
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override;

  private:
    XpColor color_;
    HostWindowHandle partner_{};
};

class DatePrintColorRadio : public HostButton {
  public:
    DatePrintColorRadio();

    // The swatch repainted on focus changes (none: nothing). Paired by handle, so a swatch
    // destroyed first is not reached.
    void SetSwatch(const DatePrintColorSwatch* swatch);

  protected:
    void OnSetFocus() override;
    void OnKillFocus() override;

  private:
    void InvalidateSwatch() const;

    HostWindowHandle swatch_{};
};
