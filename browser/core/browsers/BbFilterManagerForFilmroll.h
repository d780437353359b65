// The film-roll filter manager: which scenes of the film roll's movie are shown (by scene type,
// every n seconds or at n points), with a pending mode that the film-roll window edits and a
// committed one in force, and the film-roll browser it tells about a change. The application
// object makes one and loads and saves its mode with the contents filter's settings; it is not
// an observer on the bus. The view engine's types are named here by declaration only.
//
// Safe from any thread: the mode, the expressions and the target browser are guarded by the
// manager's recursive lock, which a filter pass holds throughout.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "platform/XpSharedPtr.h"

class BbBrowser;

class BbFilterManagerForFilmroll : public BbFilterManager {
  public:
    BbFilterManagerForFilmroll();
    ~BbFilterManagerForFilmroll() override;

    // Reads "Configuration_filmrollMetaBrowseMode" into the committed mode (missing: kept) and
    // copies the committed mode and scene types into the pending ones. 0, also without the key.
    int32_t LoadSettings() override;
    // Writes the committed mode; the scene types are never stored. 0.
    int32_t SaveSettings() override;

    // The committed mode (the encoding of the contents filter's meta-browse mode; 0 shows every
    // frame) and scene types; the pending ones that the film-roll window edits.
    int32_t GetMode() const;
    void SetPendingMode(int32_t mode);
    SfSceneType GetSceneTypes() const;
    void SetPendingSceneTypes(SfSceneType types);
    // The film-roll browser that Commit tells, held weakly.
    void SetTargetContents(const XpSharedPtr<BbBrowser>& browser);

    // Makes the pending mode and scene types the committed ones; dirty when either differed.
    // Only when dirty, `notify` and the target browser still lives, posts 30007 to every
    // observer with the manager as sender.
    void Commit(bool notify);

    // Every frame is shown.
    void ClearFilter(BbUIObject* object) override;
    // Without a scene expression as ClearFilter; otherwise each judged scene is shown when the
    // scene expression passes it, else filtered out. Objects that are not scenes stay as they are.
    void ApplyExpression(BbUIObject* object) override;
    // The root is constant true from the first build on; the scene expression is the committed
    // mode's (none for mode 0).
    void BuildExpression() override;

  private:
    int32_t committedMode_ = kBbMetaBrowseBySceneType;
    SfSceneType committedSceneTypes_ = 0xF000A;
    int32_t pendingMode_ = kBbMetaBrowseBySceneType;
    SfSceneType pendingSceneTypes_ = 0xF000A;
    XpWeakPtr<BbBrowser> targetBrowser_;
    // Owned; null for mode 0 and until built.
    std::unique_ptr<BbUISceneFilter> sceneExpression_;
};
