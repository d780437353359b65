// What the layout engine needs of a window and of a batch of window moves. The engine itself is
// plain C++ on these two interfaces; SfDLHostWindow implements them over the window layer, the
// tests over fake windows. UI thread only, as the windows are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/XpRectTemplate.h"

// A window that a leaf of the tree places.
class ISfDLWindow {
  public:
    virtual ~ISfDLWindow() = default;

    // False once the window is gone; a gone window answers nothing else.
    virtual bool Exists() const = 0;
    // The outer rectangle (frame included): in the parent's client coordinates for a child,
    // on the screen for a top-level window.
    virtual XpRect GetOuterRect() const = 0;
    // (0, 0, client width, client height).
    virtual XpRect GetClientRect() const = 0;
    virtual bool HasParent() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show(bool show) = 0;
    // Moves and sizes the window at once (the parent's client coordinates), keeping its place in
    // the stacking order.
    virtual void Move(const XpRect& rect) = 0;
    // Invalidates a rectangle of the parent's client area without erasing it.
    virtual void InvalidateParent(const XpRect& rect) = 0;
    // Invalidates the whole window without erasing it and repaints it at once.
    virtual void InvalidateAndUpdate() = 0;
};

// One batch of window moves, applied together by Commit. A batch that is destroyed without
// Commit applies nothing.
class ISfDLDeferBatch {
  public:
    virtual ~ISfDLDeferBatch() = default;

    // Adds the move of a window; false when it could not be added, which ends the batch: the
    // caller moves that window and every later one at once and does not commit.
    [[nodiscard]] virtual bool Add(ISfDLWindow& window, const XpRect& rect) = 0;
    virtual void Commit() = 0;
};

// The batch a deferred move passes from node to node: null moves the windows at once. A node
// whose add fails sets it to null.
using SfDLDeferHandle = ISfDLDeferBatch*;

// Begins a batch for the given number of windows; null when none can be had (the windows then
// move at once).
using SfDLBeginDefer = std::function<std::unique_ptr<ISfDLDeferBatch>(int32_t count)>;
