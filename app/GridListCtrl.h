// The About dialog's module list: a report list with full-row selection and grid lines. UI
// thread only.
#pragma once

#include "host/ui/HostListCtrl.h"

class GridListCtrl : public HostListCtrl {
  public:
    GridListCtrl() = default;

  protected:
    // Adds full-row selection and grid lines to the extended styles before the list is made.
    void PreSubclassWindow();
    int OnCreate() override;
};
