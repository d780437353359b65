/*
 * Packs a slider's scroll code and position into one message and posts it to the parent's queue.
 */
#include "ui/SfSliderNotify.h"

#include <cstdint>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"

void SfPostSliderScroll(HostWindow& slider, bool vertical, HostScrollCode code, int pos) {
    HostWindow* parent = slider.GetParent();
    if (parent == nullptr) {
        return;
    }
    // The position keeps its low 16 bits: 300 gives 0x012C0000 before the code is merged in.
    const uintptr_t wParam =
        (static_cast<uintptr_t>(static_cast<uint16_t>(pos)) << 16) | static_cast<uint16_t>(code);
    (void)HostMessageQueue::Instance().Post(parent->Handle(),
                                            vertical ? HostMsg::kVScroll : HostMsg::kHScroll,
                                            wParam, static_cast<intptr_t>(slider.Handle().Value()));
}
