// The layout engine's windows and batches over the window layer: a leaf's window is a
// HostWindow reached through its handle, so a window that is destroyed before the tree is seen
// as gone; a batch is one HostDeferredPositions. UI thread only.
#pragma once

#include <vector>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostWindowHandle.h"
#include "ui/layout/ISfDLWindow.h"

class HostWindow;

class SfDLHostWindow final : public ISfDLWindow {
  public:
    explicit SfDLHostWindow(const HostWindow& window);

    // The window while it exists, else null.
    HostWindow* Window() const;
    HostWindowHandle Handle() const { return handle_; }

    bool Exists() const override;
    XpRect GetOuterRect() const override;
    XpRect GetClientRect() const override;
    bool HasParent() const override;
    bool IsVisible() const override;
    void Show(bool show) override;
    void Move(const XpRect& rect) override;
    void InvalidateParent(const XpRect& rect) override;
    void InvalidateAndUpdate() override;

  private:
    HostWindowHandle handle_;
};

// The moves of one layout pass, set together in one HostDeferredPositions when committed.
// Adding a window of the window layer never fails; any other window cannot be added.
class SfDLHostDeferBatch final : public ISfDLDeferBatch {
  public:
    explicit SfDLHostDeferBatch(int32_t count);

    [[nodiscard]] bool Add(ISfDLWindow& window, const XpRect& rect) override;
    void Commit() override;

  private:
    struct Move {
        HostWindowHandle window;
        HostRect rect;
    };
    std::vector<Move> moves_;
};

// The batch maker of SfDLRoot for trees of SfDLHostWindow leaves.
SfDLBeginDefer SfDLHostBeginDefer();
