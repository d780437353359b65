// One scene of a movie in the contents model: its database ids, scene type and times, and the
// frame pixmap, held weakly (the pixmap keeper owns it under the movie's ContentID and the scene
// index). The plain fields are filled once by the scene-list builders and take no lock; the
// keeper, the pixmap and its state are guarded by the scene's own lock, so those accessors are
// safe from any thread.
#pragma once

#include <cstdint>

#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class BbPixmapKeeper;

// Scene-type bits of a scene; film-roll frames made every few seconds carry this one.
using SfSceneType = int32_t;
constexpr SfSceneType kSfSceneTypeFilmrollFrame = 0x100000;

class BbContentsVideoThumbnail {
  public:
    BbContentsVideoThumbnail();
    explicit BbContentsVideoThumbnail(int32_t thumbnailId);
    virtual ~BbContentsVideoThumbnail();
    BbContentsVideoThumbnail(const BbContentsVideoThumbnail&) = delete;
    BbContentsVideoThumbnail& operator=(const BbContentsVideoThumbnail&) = delete;

    int32_t GetThumbnailId() const { return thumbnailId_; }
    void SetThumbnailId(int32_t id) { thumbnailId_ = id; }
    int32_t GetContentId() const { return contentId_; }
    void SetContentId(int32_t id) { contentId_ = id; }
    int32_t GetIndex() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }
    SfSceneType GetSceneType() const { return sceneType_; }
    void SetSceneType(SfSceneType type) { sceneType_ = type; }
    double GetInTime() const { return inTime_; }
    void SetInTime(double seconds) { inTime_ = seconds; }
    double GetOutTime() const { return outTime_; }
    void SetOutTime(double seconds) { outTime_ = seconds; }
    double GetRepresentativeTime() const { return representativeTime_; }
    void SetRepresentativeTime(double seconds) { representativeTime_ = seconds; }
    int32_t GetFilmrollIndex() const { return filmrollIndex_; }
    void SetFilmrollIndex(int32_t index) { filmrollIndex_ = index; }

    void SetPixmapKeeper(const XpSharedPtr<BbPixmapKeeper>& keeper);
    // 0 no pixmap, 1 pixmap set; falls back to 0 once the keeper has dropped the pixmap.
    int32_t GetPixmapState();
    void SetPixmapState(int32_t state);
    // Registers the pixmap with the keeper under (ContentID, index), or drops the entry for an
    // empty one, and sets the state to 1 or 0.
    void SetPixmap(const XpSharedPtr<XpPixmapBase>& pixmap);
    // The pixmap while it lives (the keeper is told it was used), else empty.
    XpSharedPtr<XpPixmapBase> GetPixmap();

  private:
    int32_t thumbnailId_ = -1;
    int32_t contentId_ = -1;
    int32_t index_ = -1;
    SfSceneType sceneType_ = 0;
    double inTime_ = -1.0;
    double outTime_ = -1.0;
    double representativeTime_ = -1.0;
    int32_t filmrollIndex_ = -1;
    XpCriticalSection lock_;
    XpSharedPtr<BbPixmapKeeper> keeper_;
    XpWeakPtr<XpPixmapBase> pixmap_;
    int32_t pixmapState_ = 0;
};
