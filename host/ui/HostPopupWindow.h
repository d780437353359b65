// A popup window: top level, frameless, above other windows, never activated and never given
// the focus, and transparent for the mouse, which reaches whatever lies beneath (tips and
// panels shown over the views). A translucent popup paints with per-pixel alpha (its OnPaint
// starts from transparent pixels); any popup can be faded through the window opacity. Whether
// translucency shows depends on a compositing manager: IsCompositing tells whether one owns the
// screen now (never on the offscreen platform). UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostWindow.h"

enum class HostPopupLook { Opaque, Translucent };

class HostPopupWindow : public HostWindow {
  public:
    // Creates the popup hidden at `rect` (screen coordinates), owned by `owner` (may be null).
    bool CreatePopup(HostWindow* owner, const HostRect& rect,
                     HostPopupLook look = HostPopupLook::Opaque);

    // Shows at the top without taking the activation; hides.
    void ShowPopup();
    void HidePopup();
    // The window opacity (255 opaque), as SetOpacity set it.
    uint8_t GetOpacity() const;
    bool IsTranslucent() const;

    // True while a compositing manager owns the screen's _NET_WM_CM_S<n> selection; false off
    // X11 and offscreen, unless a test says otherwise.
    static bool IsCompositing();
    static void OverrideCompositingForTesting(bool compositing);
    static void ClearCompositingOverride();

  protected:
    // A translucent popup's default erase leaves the pixels transparent.
    bool OnEraseBackground(HostCanvas& canvas) override;
};
