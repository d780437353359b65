// Real windows for the layout engine's tests: flat-coloured children, and a top-level host that
// places them with a layout tree built on its children, the way a dialog does: the tree's minimum
// on every size change, one deferred layout pass. UI thread only.
#pragma once

#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostWindow.h"
#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLHostWindow.h"
#include "ui/layout/SfDLRoot.h"
#include "ui/layout/SfDLWindowItem.h"

// A child that paints its client area in one colour (0x00BBGGRR).
class SfDLFlatWindow final : public HostWindow {
  public:
    explicit SfDLFlatWindow(XpColorRef color) : color_(color) {}

    bool CreateChild(HostWindow& parent, const HostRect& rect) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.style = HostStyle::kChild | HostStyle::kVisible;
        return Create(p);
    }
    // The leaf over this window: its minimum is the window's size now.
    XpSharedPtr<SfDLWindowItem> Leaf(bool invalidateParent = true) {
        return XpMakeShared<SfDLWindowItem>(
            XpSharedPtr<ISfDLWindow>(XpMakeShared<SfDLHostWindow>(*this)), invalidateParent, false);
    }

  protected:
    void OnPaint(HostCanvas& canvas) override {
        const HostRect c = GetClientRect();
        canvas.FillRect(XpRect(c.left, c.top, c.right, c.bottom), color_);
    }
    bool OnEraseBackground(HostCanvas&) override { return true; }

  private:
    XpColorRef color_;
};

// A top-level window whose children a layout tree places on every size change.
class SfDLLayoutHost final : public HostWindow {
  public:
    static constexpr XpColorRef kBackground = 0x00404040;

    bool CreateTop(const HostRect& rect, const char16_t* name) {
        HostCreateParams p;
        p.rect = rect;
        p.style = HostStyle::kOverlapped;
        p.text = name;
        return Create(p);
    }
    void SetTree(XpSharedPtr<SfDLItem> top) {
        root_ = std::make_unique<SfDLRoot>(std::move(top), SfDLHostBeginDefer());
        const HostRect c = GetClientRect();
        root_->Layout(c.Width(), c.Height(), true);
    }
    SfDLRoot* Root() const { return root_.get(); }
    int Layouts() const { return layouts_; }

  protected:
    void OnSize(HostSizeKind kind, int cx, int cy) override {
        HostWindow::OnSize(kind, cx, cy);
        if (root_ && kind != HostSizeKind::Minimized) {
            root_->Layout(cx, cy, true);
            ++layouts_;
        }
    }
    void OnPaint(HostCanvas& canvas) override {
        const HostRect c = GetClientRect();
        canvas.FillRect(XpRect(c.left, c.top, c.right, c.bottom), kBackground);
    }
    bool OnEraseBackground(HostCanvas&) override { return true; }

  private:
    std::unique_ptr<SfDLRoot> root_;
    int layouts_ = 0;
};
