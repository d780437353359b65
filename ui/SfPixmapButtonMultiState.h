// A picture button with several picture sets (states), all from one strip: state s's normal,
// pressed, disabled and hover pictures are bands s x 4 to s x 4 + 3 of count x 4 stacked from
// top to bottom. A check value in 0..count-1 selects that state; a click steps to the next
// state (the last to 0) before the owner hears kClicked, so the owner reads the new state.
// UI thread only.
#pragma once

#include <vector>

#include "ui/SfPixmapButton.h"

class SfPixmapButtonMultiState : public SfPixmapButton {
  public:
    explicit SfPixmapButtonMultiState(int stateCount);

    // Pictures come from a strip only: this does nothing.
    void SetBitmaps(uint32_t normal, uint32_t pressed, uint32_t disabled, uint32_t hover) override;
    // A state index: selects the state; others change nothing.
    void SetCheck(int check) override;
    // Selects the state and repaints when it changed; an index outside changes nothing.
    void SetState(int state);
    int GetCurrentState() const { return current_; }
    int GetStateCount() const { return StateCount(); }

  protected:
    void OnClick() override;

  private:
    std::vector<int> next_;
};
