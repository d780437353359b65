/*
 * Connects a layout tree to its window: GetMinimumSize turns the tree's preferred size into an
 * outer window size, and Layout measures the tree and then places it, in one batch if wanted.
 */
#include "ui/layout/SfDLRoot.h"

namespace {

bool IsAllZero(const XpRect& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

SfDLRoot::SfDLRoot(XpSharedPtr<SfDLItem> top, SfDLBeginDefer beginDefer)
    : top_(std::move(top)), beginDefer_(std::move(beginDefer)) {}

SfDLSize SfDLRoot::GetMinimumSize(const ISfDLWindow& window) {
    if (!window.Exists()) {
        return {0, 0};
    }
    const XpRect outer = window.GetOuterRect();
    const XpRect client = window.GetClientRect();
    if (IsAllZero(outer) || IsAllZero(client)) {
        return {0, 0};
    }
    const SfDLSize m = SfDLPreferredSize(top_.get());
    // Outer minus client is the frame: 216 by 139 around 200 by 100 adds 16 and 39.
    return {outer.GetWidth() - client.GetWidth() + m.x,
            outer.GetHeight() - client.GetHeight() + m.y};
}

void SfDLRoot::Layout(int32_t width, int32_t height, bool defer) {
    if (!top_) {
        return;
    }
    const SfDLSize s = top_->CalcSize(SfDLSize(width, height));
    const XpRect rect(0, 0, s.x, s.y);
    std::unique_ptr<ISfDLDeferBatch> batch;
    if (defer && beginDefer_) {
        batch = beginDefer_(top_->CountWindows());
    }
    // The batch stays owned here; the tree gets a pointer it can set to null, and then nothing is
    // committed.
    SfDLDeferHandle handle = batch.get();
    top_->SetRect(rect, &handle);
    if (handle != nullptr) {
        handle->Commit();
    }
}
