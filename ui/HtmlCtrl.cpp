/*
 * Sets up a visible, edged child window and returns the result of the base view's own creation.
 */
#include "ui/HtmlCtrl.h"

bool HtmlCtrl::Create(HostWindow* parent, const HostRect& rect, uint32_t controlId) {
    HostCreateParams params;
    params.parent = parent;
    params.rect = rect;
    params.controlId = controlId;
    params.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kClientEdge;
    return HostHtmlView::Create(params);
}
