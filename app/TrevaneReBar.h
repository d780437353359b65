// The rebar of the main frame: bands with stable ids (the menu bar kCmdMenuBar, the main tool bar
// kCmdMainToolBar, the second tool bar kCmdSecondToolBar, the zoom bar kCmdZoomBar; command n of
// kCmdFirstBand .. kCmdLastBand concerns band n, the names of host/ui/HostResourceIds.h), a lock
// that takes the grippers away, bands hidden and shown one by one, and the order, widths and
// styles of the bands kept in a subkey of the program's settings: "BandOrder" (the ids, each
// followed by a blank), "Band_<id>_Width" and "Band_<id>_Style". A saved width is clamped
// between the band's minimum and the width of the largest monitor, so a damaged store cannot
// give a band a negative or absurd width. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostReBarCtrl.h"
#include "platform/XpStringT.h"

class TrevaneReBar : public HostReBarCtrl {
  public:
    // Adds the child (a child of the rebar) as a last band with the style and the first free id
    // from `wantedId` on; the child's size is the band's minimum. False when it cannot be added.
    bool AddBand(HostWindow& child, uint32_t style, uint32_t wantedId);
    // The first id from `start` (1 for 0) that no band has.
    uint32_t NextFreeBandId(uint32_t start) const;

    // The bands' order, widths and styles written to, or read back from, the program's subkey;
    // false only when the subkey cannot be opened.
    bool SaveState(const XpStringT& subkey);
    bool LoadState(const XpStringT& subkey);

    // Locked: the first band has no gripper. ToggleLock flips both gripper bits of every band.
    bool IsLocked() const;
    void ToggleLock();
    // False for an id no band has.
    bool IsBandVisible(uint32_t id) const;
    void ToggleBand(uint32_t id);
};
