// The painters of the content view window: where the current content lies in the window and how
// it is drawn. The window owns one painter and exchanges it when the kind of content changes:
// a still picture (fitted or zoomed and scrolled), a burst photo's 4 x 4 frames, the rectangle of
// a movie's video, a placeholder icon in a white 4:3 box, and nothing (black). Every integer
// division truncates toward zero and every real converted to an integer is truncated, as the
// layouts were designed. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"

class ContentViewWindow;
class HostCanvas;

// Display modes of every painter.
constexpr int kModeAuto = 0;  // fitted when larger than the window, else own size, centred
constexpr int kModeFit = 1;   // always fitted, aspect ratio kept
constexpr int kModeZoom = 2;  // the painter's zoom (Still); own size where it fits (Multi, Movie)

constexpr double kContentMaxZoom = 8.0;
constexpr double kContentMinZoom = 0.05;

class ContentViewWindowPainter {
  public:
    explicit ContentViewWindowPainter(ContentViewWindow& window) : window_(&window) {}
    ContentViewWindowPainter(const ContentViewWindowPainter&) = delete;
    ContentViewWindowPainter& operator=(const ContentViewWindowPainter&) = delete;
    virtual ~ContentViewWindowPainter() = default;

    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ShowActualSize();
    virtual bool IsAtMaxZoom() const { return true; }
    virtual bool IsAtMinZoom() const { return true; }
    virtual double GetZoom() const { return 1.0; }
    virtual void SetZoom(double /*zoom*/) {}
    virtual bool CanDrag() const { return false; }
    virtual void OnScrolled(int /*x*/, int /*y*/) {}
    // 0: mode auto, 1: mode fit, other values keep the mode; then relayout.
    virtual void SetFitToWindow(int value);
    virtual void SetSourceRect(int left, int top, int right, int bottom) = 0;
    virtual void SetVisibleRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual XpRect GetVisibleRect() const { return {}; }
    virtual void Layout() = 0;
    virtual int GetDisplayMode() const { return displayMode_; }
    virtual void SetDisplayMode(int mode) { displayMode_ = mode; }
    virtual XpRect GetDisplayRect() const { return displayRect_; }
    virtual XpPoint GetVisibleCenter() const { return {}; }
    virtual void SelectFrame(int /*index*/) {}
    virtual void SelectAllFrames() {}
    virtual void Paint(HostCanvas& canvas, int32_t state) = 0;

  protected:
    // The window's client rectangle, its view rectangle and Relayout (true).
    XpRect ClientRect() const;
    XpRect ViewRect() const;
    void Relayout();
    // Draws the source rectangle of the pixmap stretched onto the destination rectangle.
    static void DrawPixmap(HostCanvas& canvas, const XpRect& dest,
                           const XpSharedPtr<XpPixmapBase>& pixmap, const XpRect& source);

    ContentViewWindow* window_;
    int displayMode_ = kModeFit;
    XpRect displayRect_;
};

// A decoded picture, fitted to the window or zoomed and scrolled.
class ContentViewWindowPainterStill : public ContentViewWindowPainter {
  public:
    ContentViewWindowPainterStill(ContentViewWindow& window, XpSharedPtr<XpPixmapBase> pixmap,
                                  bool reduced, int imageWidth, int imageHeight);
    ~ContentViewWindowPainterStill() override;

    void ZoomIn() override;
    void ZoomOut() override;
    void ShowActualSize() override;
    bool IsAtMaxZoom() const override { return zoom_ >= kContentMaxZoom; }
    bool IsAtMinZoom() const override { return zoom_ <= kContentMinZoom; }
    double GetZoom() const override { return zoom_; }
    void SetZoom(double zoom) override { zoom_ = zoom; }
    bool CanDrag() const override { return !fitted_; }
    void OnScrolled(int x, int y) override;
    void SetSourceRect(int left, int top, int right, int bottom) override;
    void SetVisibleRect(int left, int top, int right, int bottom) override;
    XpRect GetVisibleRect() const override { return visibleRect_; }
    void Layout() override;
    XpPoint GetVisibleCenter() const override;
    void Paint(HostCanvas& canvas, int32_t state) override;

    bool IsFitted() const { return fitted_; }
    XpRect GetSourceRect() const { return sourceRect_; }
    // How many times the picture was resampled for painting (the rest came from the kept one).
    int ResampleCount() const { return resampleCount_; }

  protected:
    void FittedLayout();

    XpSharedPtr<XpPixmapBase> pixmap_;
    int imageWidth_;
    int imageHeight_;
    double zoom_ = 1.0;
    XpRect visibleRect_;
    XpRect sourceRect_;
    bool reduced_;
    bool fitted_ = true;

  private:
    void ZoomedLayout();
    // The part of the pixmap that visibleRect covers, in pixmap pixels.
    XpRect PixmapSourceRect() const;

    // The last resampled picture and what it was made from: the same pixmap, source and
    // display rectangles give the same pixels, so it is drawn again 1:1.
    std::unique_ptr<XpPixmapBase> resampled_;
    const XpPixmapBase* resampledFrom_ = nullptr;
    XpRect resampledSource_;
    XpRect resampledDisplay_;
    int resampleCount_ = 0;
};

// A burst photo of 16 frames in a 4 x 4 grid, the whole picture or one frame, fitted or at its
// own size; it never zooms or scrolls.
class ContentViewWindowPainterMulti final : public ContentViewWindowPainterStill {
  public:
    using ContentViewWindowPainterStill::ContentViewWindowPainterStill;

    void ZoomIn() override {}
    void ZoomOut() override {}
    bool IsAtMaxZoom() const override { return true; }
    bool IsAtMinZoom() const override { return true; }
    double GetZoom() const override { return 1.0; }
    bool CanDrag() const override { return false; }
    void OnScrolled(int /*x*/, int /*y*/) override {}
    void Layout() override;
    void SelectFrame(int index) override;
    void SelectAllFrames() override;
};

// The rectangle the movie's video window covers; the painter keeps the rest black.
class ContentViewWindowPainterMovie final : public ContentViewWindowPainter {
  public:
    ContentViewWindowPainterMovie(ContentViewWindow& window, int videoWidth, int videoHeight,
                                  int aspectX, int aspectY);

    void SetSourceRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) override {}
    void Layout() override;
    void Paint(HostCanvas& canvas, int32_t state) override;

  private:
    bool NativeLayout();
    void FittedLayout();

    int videoWidth_;  // kept, not used for the layout
    int videoHeight_;
    int aspectX_;
    int aspectY_;
};

// A placeholder icon at its own size, centred in the largest white 4:3 box of the window.
class ContentViewWindowPainterError final : public ContentViewWindowPainter {
  public:
    ContentViewWindowPainterError(ContentViewWindow& window, XpSharedPtr<XpPixmapBase> icon);
    ~ContentViewWindowPainterError() override;

    void SetSourceRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) override {}
    void Layout() override;
    void Paint(HostCanvas& canvas, int32_t state) override;

  private:
    XpSharedPtr<XpPixmapBase> icon_;
};

// Nothing to show: black.
class ContentViewWindowPainterNull final : public ContentViewWindowPainter {
  public:
    explicit ContentViewWindowPainterNull(ContentViewWindow& window)
        : ContentViewWindowPainter(window) {}

    void SetSourceRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) override {}
    void Layout() override {}
    void Paint(HostCanvas& canvas, int32_t state) override;
};
