// The sorters the view engine orders and groups its composites with: the contents sorter (the
// thumbnail styles' list, the calendar's layer, a plain composite's SortChildren) and the
// registered-folder sorter (the folder pane's list). They are made in browser/core/browsers,
// above this library, which installs one instance of each with BbInstallUIObjectSorters
// (browser/core/browsers/BbUIObjectSorter.h): the program's application object does before it
// builds a view, as does every test program whose views sort. Sorting without them is a failed
// check in a debug build (and no sorting in a release one).
//
// Threads: installed before the first view is built; the makers are safe from any thread. The
// installed instances outlive every view.
#pragma once

#include <memory>

#include "browser/core/IBbUIObjectSorter.h"

class BbUIObjectSorters {
  public:
    // The sorters the makers clone from now on (null removes one).
    static void Install(const IBbUIObjectSorter* contents, const IBbUIObjectSorter* folders);
    // A new sorter of the installed kind; null when none is installed.
    static std::unique_ptr<IBbUIObjectSorter> MakeContentsSorter();
    static std::unique_ptr<IBbUIObjectSorter> MakeRegisteredFolderSorter();
};
