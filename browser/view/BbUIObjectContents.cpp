/*
 * Implements the objects for one contents node, for one scene of a movie and for a movie with its
 * scenes. Accept calls the slot of the object's own class, and the movie object then passes the
 * visitor on to its scenes. A scene copies its type and its start and representative times once in
 * Init, but reads its end time through the weak pointer on each call. The extended size is a
 * stored result, so it has to be updated again after the rectangle or the metas change.
 */
#include "browser/view/BbUIObjectContents.h"

#include "browser/view/BbUIObjectVisitor.h"

BbUIObjectContents::BbUIObjectContents(const XpSharedPtr<BbContents>& contents)
    : contents_(contents) {}

BbUIObjectContents::~BbUIObjectContents() = default;

void BbUIObjectContents::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitContents(this);
}

XpStringT BbUIObjectContents::GetLocation() const {
    return contents_ ? contents_->GetLocation() : XpStringT();
}

BbUIObjectContentsMeta::BbUIObjectContentsMeta(const XpSharedPtr<BbContents>& movie,
                                               const XpSharedPtr<BbContentsVideoThumbnail>& scene)
    : BbUIObjectContents(movie) {
    Init(scene);
}

BbUIObjectContentsMeta::BbUIObjectContentsMeta(const XpSharedPtr<BbContents>& movie, int32_t index)
    : BbUIObjectContents(movie) {
    // With 3 scenes, index 2 gives the last one; index 3, a negative index or an empty movie
    // leaves `scene` empty, and Init then keeps the member defaults.
    XpSharedPtr<BbContentsVideoThumbnail> scene;
    if (movie && index >= 0) {
        const XpSharedPtr<BbContentsVideoThumbnailVector> scenes = movie->GetVideoThumbnails();
        if (scenes && static_cast<size_t>(index) < scenes->size()) {
            scene = (*scenes)[static_cast<size_t>(index)];
        }
    }
    Init(scene);
}

BbUIObjectContentsMeta::~BbUIObjectContentsMeta() = default;

void BbUIObjectContentsMeta::Init(const XpSharedPtr<BbContentsVideoThumbnail>& scene) {
    scene_ = scene;
    if (scene) {
        sceneType_ = static_cast<int32_t>(scene->GetSceneType());
        startTime_ = scene->GetInTime();
        representativeTime_ = scene->GetRepresentativeTime();
        // Tests the representative time, not the start time: a scene that starts at 0.0 with a
        // representative time of 2.5 is not at the start.
        atStart_ = representativeTime_ == 0.0;
    }
}

void BbUIObjectContentsMeta::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitContentsMeta(this);
}

double BbUIObjectContentsMeta::GetEndTime() const {
    const XpSharedPtr<BbContentsVideoThumbnail> scene = scene_.Lock();
    return scene ? scene->GetOutTime() : 0.0;
}

double BbUIObjectContentsMeta::GetDuration() const {
    // The locked pointer keeps the scene alive across both reads below.
    const XpSharedPtr<BbContentsVideoThumbnail> scene = scene_.Lock();
    return scene ? scene->GetOutTime() - scene->GetInTime() : 0.0;
}

BbUIObjectContentsWithMetas::BbUIObjectContentsWithMetas(const XpSharedPtr<BbContents>& contents)
    : BbUIObjectContents(contents) {}

BbUIObjectContentsWithMetas::~BbUIObjectContentsWithMetas() = default;

void BbUIObjectContentsWithMetas::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitContentsWithMetas(this);
    for (size_t i = 0; i < metas_.size(); ++i) {
        // The copy keeps the meta alive through its Accept even if the visitor clears the list,
        // and the index is checked against the current size on each pass.
        const XpSharedPtr<BbUIObjectContentsMeta> meta = metas_[i];
        if (meta) {
            meta->Accept(visitor);
        }
    }
}

XpSharedPtr<BbUIObjectContentsMeta> BbUIObjectContentsWithMetas::GetMeta(uint32_t index) const {
    return index < metas_.size() ? metas_[index] : XpSharedPtr<BbUIObjectContentsMeta>();
}

BbUIObjectContentsMeta* BbUIObjectContentsWithMetas::GetMetaPtr(uint32_t index) const {
    return index < metas_.size() ? metas_[index].get() : nullptr;
}

bool BbUIObjectContentsWithMetas::HasSelectedMeta() const {
    for (const XpSharedPtr<BbUIObjectContentsMeta>& meta : metas_) {
        if (meta && meta->IsSelected()) {
            return true;
        }
    }
    return false;
}

bool BbUIObjectContentsWithMetas::UpdateMetaSelection() {
    for (const XpSharedPtr<BbUIObjectContentsMeta>& meta : metas_) {
        if (meta && meta->IsSelected()) {
            ModifyFlags(BbUIFlag::kMetaSelected, 0, 0);
            return true;
        }
    }
    ModifyFlags(0, BbUIFlag::kMetaSelected, 0);
    return false;
}

void BbUIObjectContentsWithMetas::ResetExtendedSize() {
    extendedSize_ = GetRect().GetSize();
}

void BbUIObjectContentsWithMetas::UpdateExtendedSize() {
    // Starting from the plain size leaves no old height behind when this object is hidden or has
    // no visible meta.
    ResetExtendedSize();
    if (!IsVisible()) {
        return;
    }
    // Takes the last visible meta in list order, without comparing bottoms. With this top at 100
    // and that meta's bottom at 340, the height becomes 240; the width stays the object's own.
    for (auto it = metas_.rbegin(); it != metas_.rend(); ++it) {
        if (*it && (*it)->IsVisible()) {
            extendedSize_.y = (*it)->GetRect().bottom - GetRect().top;
            return;
        }
    }
}

XpRect BbUIObjectContentsWithMetas::GetExtendedRect() const {
    const XpRect& r = GetRect();
    return XpRect(r.left, r.top, r.left + extendedSize_.x, r.top + extendedSize_.y);
}
