// Image-list cells as Qt pictures, for the Qt-backed controls of host/ui (tree and list items,
// combo rows). Shows Qt types: for the sources of host/ui only. UI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "host/ui/HostImageList.h"

// The cell with its overlay (0: none) drawn over it; a null pixmap outside.
QPixmap HostImageListPixmap(const HostImageList& list, int index, int overlay = 0);
// The cell, and another one (-1: the same) for the selected look; a null icon outside.
QIcon HostImageListIcon(const HostImageList& list, int index, int selectedIndex, int overlay = 0);
