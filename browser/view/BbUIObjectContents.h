// The UI objects that show one contents node: BbUIObjectContents (a picture or movie with the
// offset of its caption line below the picture), BbUIObjectContentsWithMetas (a movie whose scenes
// are shown under its thumbnail, with the size that spans them) and BbUIObjectContentsMeta (one
// scene of a movie). The contents node is fixed at construction. Used under the owning style's
// lock or on the view's thread; the contents getters take the node's own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/view/BbUIObject.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIObjectContents : public BbUIObject {
  public:
    explicit BbUIObjectContents(const XpSharedPtr<BbContents>& contents);
    ~BbUIObjectContents() override;

    void Accept(BbUIObjectVisitor& visitor) override;
    const BbUIObjectContents* AsContents() const override { return this; }

    XpSharedPtr<BbContents> GetContents() const { return contents_; }
    // The same without taking a reference: the object keeps its contents for its life (the
    // sorters read a hundred thousand of them at a time).
    BbContents* GetContentsPointer() const { return contents_.get(); }
    // The object's own pointer, for a walk that copies only what it keeps.
    const XpSharedPtr<BbContents>& GetContentsRef() const { return contents_; }
    // Whether a scene of it is selected now; only a movie with scenes has any.
    virtual bool HasSelectedMeta() const { return false; }
    // The contents' location, empty without contents.
    XpStringT GetLocation() const;
    // Pixels below the current rectangle's bottom at which the caption line is drawn.
    void SetCaptionOffset(int32_t offset) { captionOffset_ = offset; }
    int32_t GetCaptionOffset() const { return captionOffset_; }

  private:
    const XpSharedPtr<BbContents> contents_;
    int32_t captionOffset_ = 0;
};

// One scene of a movie: the video thumbnail (held weakly, the movie owns its scenes) and its
// scene type, start and representative times read at construction.
class BbUIObjectContentsMeta : public BbUIObjectContents {
  public:
    // With an empty video thumbnail the values stay 0 and the scene is at the start.
    BbUIObjectContentsMeta(const XpSharedPtr<BbContents>& movie,
                           const XpSharedPtr<BbContentsVideoThumbnail>& scene);
    // The scene of that index of the movie's video thumbnails, when there is one.
    BbUIObjectContentsMeta(const XpSharedPtr<BbContents>& movie, int32_t index);
    ~BbUIObjectContentsMeta() override;

    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetSceneType() const { return sceneType_; }
    double GetStartTime() const { return startTime_; }
    double GetRepresentativeTime() const { return representativeTime_; }
    bool IsAtStart() const { return atStart_; }
    // Empty once the scene no longer exists.
    XpSharedPtr<BbContentsVideoThumbnail> GetVideoThumbnail() const { return scene_.Lock(); }
    // Read from the scene now; 0 once it no longer exists.
    double GetEndTime() const;
    double GetDuration() const;

  private:
    void Init(const XpSharedPtr<BbContentsVideoThumbnail>& scene);

    XpWeakPtr<BbContentsVideoThumbnail> scene_;
    int32_t sceneType_ = 0;
    double startTime_ = 0.0;
    double representativeTime_ = 0.0;
    bool atStart_ = true;
};

class BbUIObjectContentsWithMetas : public BbUIObjectContents {
  public:
    explicit BbUIObjectContentsWithMetas(const XpSharedPtr<BbContents>& contents);
    ~BbUIObjectContentsWithMetas() override;

    // VisitContentsWithMetas, then each meta's Accept in order.
    void Accept(BbUIObjectVisitor& visitor) override;

    uint32_t GetMetaCount() const { return static_cast<uint32_t>(metas_.size()); }
    // A shared copy, or an empty pointer out of range.
    XpSharedPtr<BbUIObjectContentsMeta> GetMeta(uint32_t index) const;
    // The meta itself, or null out of range.
    BbUIObjectContentsMeta* GetMetaPtr(uint32_t index) const;
    void AddMeta(const XpSharedPtr<BbUIObjectContentsMeta>& meta) { metas_.push_back(meta); }
    void ReserveMetas(uint32_t n) { metas_.reserve(n); }
    void ClearMetas() { metas_.clear(); }
    // Sets the meta-selected flag when any meta is selected, else clears it; true when set.
    bool UpdateMetaSelection();
    bool IsMetaSelected() const { return TestFlags(BbUIFlag::kMetaSelected); }
    // True when any meta is selected now (without looking at or changing the flag).
    bool HasSelectedMeta() const override;
    // The extended size becomes the target rectangle's size.
    void ResetExtendedSize();
    // The same; then, when this object is visible, the height reaches down to the bottom of the
    // last visible meta.
    void UpdateExtendedSize();
    // The rectangle at the target rectangle's top-left with the extended size.
    XpRect GetExtendedRect() const;
    XpPoint GetExtendedSize() const { return extendedSize_; }

  private:
    std::vector<XpSharedPtr<BbUIObjectContentsMeta>> metas_;
    XpPoint extendedSize_;
};
