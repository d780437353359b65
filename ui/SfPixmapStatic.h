// A picture control: one frame of a bitmap, centred on a background colour (the system face
// colour unless one is set), the bitmap holding a grid of frames (columns x rows, frame k at
// column k mod columns, row k div columns). The frame is flattened once into a 24-bit display
// picture on the background (blended by its alpha for a 32-bit source) whenever the source,
// frame or colour changes, and each paint copies it and fills the rest around it. A source
// given by the caller stays the caller's; a loaded or copied one is owned. A picture that does
// not load or cannot be made leaves what was shown. Bound over a template's bitmap control
// whose text is a bitmap's resource id, it shows that bitmap without any call. PrintClient
// paints the same into another canvas (a parent composing its children). UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostWindow.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"

class SfPixmapStatic : public HostWindow {
  public:
    static constexpr XpColorRef kSystemColor = 0xFFFFFFFFu;

    SfPixmapStatic();
    ~SfPixmapStatic() override;

    // The caller's pixmap (it must outlive its use here); null or a count below 1 shows nothing.
    void SetPixmap(const XpPixmapBase* pixmap, int rows, int columns);
    // False, changing nothing, when the resource does not load.
    bool LoadBitmap(uint32_t id, int rows, int columns);
    // A copy of the bitmap, owned; false, changing nothing, when it cannot be copied.
    bool SetBitmapHandle(const XpPixmapBase& bitmap, int rows, int columns);
    // An index at or past the frame count, or the current one, changes nothing.
    void SetFrame(int index);
    int GetFrame() const { return frame_; }
    void SetBackgroundColor(XpColorRef color);
    // The window takes the display picture's size (as soon as it exists).
    void SizeToImage();
    int GetFrameCount() const { return columns_ * rows_; }
    const XpPixmapBgr24* GetDisplayImage() const { return display_.get(); }
    void PrintClient(HostCanvas& canvas);

  protected:
    int OnCreate() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSettingChange() override;

  private:
    void SetSource(const XpPixmapBase* source, std::unique_ptr<XpPixmapBase> owned, int rows,
                   int columns);
    void Rebuild();
    XpColorRef BackgroundColor() const;

    const XpPixmapBase* source_ = nullptr;
    std::unique_ptr<XpPixmapBase> owned_;
    int columns_ = 1;
    int rows_ = 1;
    int frame_ = 0;
    XpColorRef background_ = kSystemColor;
    std::unique_ptr<XpPixmapBgr24> display_;
    bool sizePending_ = false;
};
