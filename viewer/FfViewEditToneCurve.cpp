#include "viewer/FfViewEditToneCurve.h"

#include "imaging/XpPixmapBlit.h"
#include "platform/XpSingleLock.h"

FfViewEditToneCurve::FfViewEditToneCurve(FfContentsViewerController* viewerController)
    : viewerController_(viewerController) {
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kRgb, XpColor(0, 0, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kRed, XpColor(255, 0, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kGreen, XpColor(0, 255, 0, 255)));
    channels_.push_back(
        std::make_unique<ToneCurveChannel>(ToneCurveChannel::kBlue, XpColor(0, 0, 255, 255)));
}

FfViewEditToneCurve::~FfViewEditToneCurve() = default;

XpResult FfViewEditToneCurve::CreateCanvas(int width, int height) {
    XpSingleLock lock(&lock_);
    auto canvas = XpMakeShared<XpPixmapBgr24NoHandle>();
    const XpResult result = canvas->Create(width, height);
    if (result != kXpOk) {
        canvas_ = XpSharedPtr<XpPixmapBase>();
        return result;
    }
    // White until the histograms are drawn, never the memory's old contents.
    XpPixmapFillBgr(*canvas, 255, 255, 255);
    canvas_ = XpSharedPtr<XpPixmapBase>(canvas);
    return result;
}

XpSharedPtr<XpPixmapBase> FfViewEditToneCurve::GetCanvas() {
    XpSingleLock lock(&lock_);
    return canvas_;
}

int FfViewEditToneCurve::GetChannelCount() {
    XpSingleLock lock(&lock_);
    return static_cast<int>(channels_.size());
}

ToneCurveChannel* FfViewEditToneCurve::GetChannelAt(int position) {
    XpSingleLock lock(&lock_);
    const int count = static_cast<int>(channels_.size());
    if (position < 0) {
        position += count;
    }
    if (position < 0 || position >= count) {
        return nullptr;
    }
    return channels_[static_cast<size_t>(position)].get();
}

ToneCurveChannel* FfViewEditToneCurve::FindChannel(int key) {
    XpSingleLock lock(&lock_);
    for (const std::unique_ptr<ToneCurveChannel>& channel : channels_) {
        if (channel->key == key) {
            return channel.get();
        }
    }
    return nullptr;
}

bool FfViewEditToneCurve::GetChannelCurve(int key, XpToneCurve* curve) {
    XpSingleLock lock(&lock_);
    const ToneCurveChannel* channel = FindChannel(key);
    if (channel == nullptr || curve == nullptr) {
        return false;
    }
    curve->Assign(channel->curve);
    return true;
}

bool FfViewEditToneCurve::ResetChannel(int key) {
    XpSingleLock lock(&lock_);
    bool found = false;
    for (const std::unique_ptr<ToneCurveChannel>& channel : channels_) {
        if (channel->key == key) {
            channel->curve.Reset();
            found = true;
        }
    }
    return found;
}

ToneCurveChannel* FfViewEditToneCurve::GetCurrentCurve() {
    XpSingleLock lock(&lock_);
    return channels_.empty() ? nullptr : channels_.front().get();
}

void FfViewEditToneCurve::UpdateHistograms() {
    XpSingleLock lock(&lock_);
    (void)viewerController_;
}

void FfViewEditToneCurve::RemoveChannelForTesting(int key) {
    XpSingleLock lock(&lock_);
    std::erase_if(channels_, [key](const std::unique_ptr<ToneCurveChannel>& channel) {
        return channel->key == key;
    });
}
