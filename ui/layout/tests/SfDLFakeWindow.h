// Fake windows and batches for the layout engine's tests: a window is a rectangle with a
// visible flag that records what the engine asked of it; a batch records its moves, applies
// them on Commit and can be told to fail one add. Test thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/XpSharedPtr.h"
#include "ui/layout/ISfDLWindow.h"
#include "ui/layout/SfDLWindowItem.h"

class SfDLFakeWindow final : public ISfDLWindow {
  public:
    explicit SfDLFakeWindow(const XpRect& rect, bool hasParent = true)
        : rect_(rect), hasParent_(hasParent) {}

    bool Exists() const override { return exists; }
    XpRect GetOuterRect() const override { return rect_; }
    XpRect GetClientRect() const override { return client; }
    bool HasParent() const override { return hasParent_; }
    bool IsVisible() const override { return visible; }
    void Show(bool show) override {
        visible = show;
        shows.push_back(show);
    }
    void Move(const XpRect& rect) override {
        rect_ = rect;
        ++moves;
    }
    void InvalidateParent(const XpRect& rect) override { invalidatedInParent.push_back(rect); }
    void InvalidateAndUpdate() override { ++updates; }

    const XpRect& Rect() const { return rect_; }

    bool exists = true;
    bool visible = true;
    XpRect client;
    int moves = 0;
    int updates = 0;
    std::vector<bool> shows;
    std::vector<XpRect> invalidatedInParent;

  private:
    XpRect rect_;
    bool hasParent_ = true;
};

// What the batches of one test did.
struct SfDLFakeBatchLog {
    int begun = 0;
    int32_t beginCount = -1;
    int added = 0;
    int commits = 0;
    int failAdd = -1;  // the index of the add that fails, -1 none
};

class SfDLFakeBatch final : public ISfDLDeferBatch {
  public:
    explicit SfDLFakeBatch(SfDLFakeBatchLog& log) : log_(log) {}

    bool Add(ISfDLWindow& window, const XpRect& rect) override {
        if (log_.added++ == log_.failAdd) {
            return false;
        }
        moves_.push_back({&window, rect});
        return true;
    }
    void Commit() override {
        ++log_.commits;
        for (const auto& [window, rect] : moves_) {
            window->Move(rect);
        }
    }

  private:
    SfDLFakeBatchLog& log_;
    std::vector<std::pair<ISfDLWindow*, XpRect>> moves_;
};

inline SfDLBeginDefer SfDLFakeBeginDefer(SfDLFakeBatchLog& log) {
    return [&log](int32_t count) {
        ++log.begun;
        log.beginCount = count;
        return std::make_unique<SfDLFakeBatch>(log);
    };
}

// A fake child window of the given size at (0, 0) and the leaf over it.
struct SfDLFakeLeaf {
    XpSharedPtr<SfDLFakeWindow> window;
    XpSharedPtr<SfDLWindowItem> item;
};

inline SfDLFakeLeaf SfDLMakeFakeLeaf(int32_t width, int32_t height, bool autoHide = false,
                                     bool invalidateParent = true) {
    SfDLFakeLeaf leaf;
    leaf.window = XpMakeShared<SfDLFakeWindow>(XpRect(0, 0, width, height));
    leaf.item = XpMakeShared<SfDLWindowItem>(XpSharedPtr<ISfDLWindow>(leaf.window),
                                             invalidateParent, autoHide);
    return leaf;
}
