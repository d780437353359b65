// The film-roll filter manager: which scenes of the film roll's movie are shown (by scene type,
// every n seconds or at n points), with a pending mode that the film-roll window edits and a
// committed one in force. The application object makes one and loads and saves its mode with
// the contents filter's settings; it is not an observer on the bus. Safe from any thread: the
// mode is guarded by the manager's lock.
#pragma once

#include <cstdint>

#include "browser/core/BbFilterManagerForContents.h"

class BbFilterManagerForFilmroll : public BbFilterManager {
  public:
    BbFilterManagerForFilmroll();
    ~BbFilterManagerForFilmroll() override;

    // Reads "Configuration_filmrollMetaBrowseMode" into the committed mode (missing: kept) and
    // copies the committed mode and scene types into the pending ones. 0, also without the key.
    int32_t LoadSettings() override;
    // Writes the committed mode; the scene types are never stored. 0.
    int32_t SaveSettings() override;

    int32_t GetMode() const;
    int32_t GetSceneTypes() const;

  private:
    int32_t committedMode_ = 0x10000;
    int32_t committedSceneTypes_ = 0xF000A;
    int32_t pendingMode_ = 0x10000;
    int32_t pendingSceneTypes_ = 0xF000A;
};
