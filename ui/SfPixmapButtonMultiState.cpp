/*
 * Keeps a ring of next states (3 states give 1, 2, 0) and sends both clicks and check values
 * through SetState, which checks the index and repaints only on a change.
 */
#include "ui/SfPixmapButtonMultiState.h"

#include <algorithm>

SfPixmapButtonMultiState::SfPixmapButtonMultiState(int stateCount)
    : SfPixmapButton(std::max(1, stateCount)) {
    // The base has already raised a count below 1 to 1, so the modulo never divides by zero.
    const int count = StateCount();
    next_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        next_[static_cast<size_t>(i)] = (i + 1) % count;
    }
}

void SfPixmapButtonMultiState::SetBitmaps(uint32_t, uint32_t, uint32_t, uint32_t) {}

void SfPixmapButtonMultiState::SetCheck(int check) {
    SetState(check);
}

void SfPixmapButtonMultiState::SetState(int state) {
    if (state < 0 || state >= StateCount() || state == current_) {
        return;
    }
    current_ = state;
    if (IsCreated()) {
        Invalidate();
    }
}

void SfPixmapButtonMultiState::OnClick() {
    SetState(next_[static_cast<size_t>(current_)]);
    SfPixmapButton::OnClick();
}
