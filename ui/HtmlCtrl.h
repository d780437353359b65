// The HTML view a dialog places in its client area: the window layer's view (no scripts, no
// network, no menu of its own: a right-button release reaches the parent as its context-menu
// message), made as a bordered visible child. LoadHtml replaces the page by HTML text once a
// document is loaded (for example "about:blank"); an empty text gives an empty page. UI thread
// only.
#pragma once

#include <cstdint>

#include "host/ui/HostHtmlView.h"

class HtmlCtrl : public HostHtmlView {
  public:
    HtmlCtrl() = default;

    // A bordered visible child of the parent at the rectangle.
    bool Create(HostWindow* parent, const HostRect& rect, uint32_t controlId);
};
