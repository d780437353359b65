// The controller of the date and time change dialog: a view on the bus that takes no action on
// any notification; its plug reaches the dialog's adapter as the preview browser's does. The
// dialog owns it. Threads: OnNotify on the bus's dispatcher threads.
#pragma once

#include "framework/XfView.h"

class FfViewModifyDateTime final : public XfView {
  public:
    FfViewModifyDateTime();
    ~FfViewModifyDateTime() override;

    // Nothing is handed on: the dialog learns of its preview's changes from the preview's
    // browser.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
};
