// The scroll notices the program's own sliders post to their parent as the conventional slider
// does: kHScroll (kVScroll for a vertical one) with the code in the low word, the position in
// the high word and the slider as the bar. UI thread only.
#pragma once

#include "host/ui/HostWindow.h"

// Posts the notice to the slider's parent; nothing without a parent.
void SfPostSliderScroll(HostWindow& slider, bool vertical, HostScrollCode code, int pos);
