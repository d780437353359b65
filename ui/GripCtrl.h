// The size grip in the bottom-right corner of the resizable dialogs: the window layer's grip,
// which takes no focus (dialog navigation passes over it) and sets the diagonal sizing cursor
// itself. UI thread only.
#pragma once

#include "host/ui/HostControls.h"

class GripCtrl : public HostSizeGrip {};
