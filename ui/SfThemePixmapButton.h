// A push button drawn with the "BUTTON" theme while one is open and in the classic look
// otherwise, with an image and an optional text beside, above or below it: the image centred
// in the box inside the margins and then put at its left (alignment 0), right (1), top (3) or
// bottom (4) (2 keeps it centred and shows no text); the text broken between words in the rest
// of the box, placed by its own horizontal and vertical alignments; both moved by the pressed
// offset while pressed; a disabled image drawn at the disabled opacity and the text greyed; the
// focus rectangle 3 pixels inside the edge. Each paint draws into a 24-bit picture of the
// button and copies it once. The pulsing look of a focused default button needs buffered
// animation, which does not exist here: the default look stays still. A double click counts as
// a second click. The whole button is one tooltip tool with the string of the tooltip id (the
// control id when 0). The owner hears clicks as kClicked. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/ui/HostControls.h"
#include "imaging/XpPixmap.h"
#include "ui/SfButtonToolTip.h"
#include "ui/SfUxTheme.h"

class SfThemePixmapButton : public HostButton {
  public:
    // Image alignments.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignRight = 1;
    static constexpr int kAlignCenter = 2;
    static constexpr int kAlignTop = 3;
    static constexpr int kAlignBottom = 4;

    SfThemePixmapButton();
    // A button whose visual-styles wrapper is unloaded: always the classic look.
    explicit SfThemePixmapButton(SfUxTheme::UnloadedTag unloaded);
    ~SfThemePixmapButton() override;

    // An owned image (replacing the one held).
    void SetPixmap(std::unique_ptr<XpPixmapBase> pixmap);
    // The caller's image, which must outlive its use here.
    void SetPixmap(const XpPixmapBase* pixmap);
    // False, changing nothing, when the resource does not load.
    bool LoadPixmap(uint32_t id);
    void SetImageOffset(int dx, int dy);
    void SetImageOffset(HostPoint offset) { SetImageOffset(offset.x, offset.y); }
    void SetImageAlignment(int alignment);
    void SetMargins(int all) { SetMargins(all, all, all, all); }
    void SetMargins(int horizontal, int vertical) {
        SetMargins(horizontal, vertical, horizontal, vertical);
    }
    void SetMargins(int left, int top, int right, int bottom);
    void SetTextGap(int gap);
    // The text's alignments: horizontal 0 left, 1 right, 2 centre; vertical 2 centre, 4
    // bottom, others top.
    void SetTextAlignment(int horizontal, int vertical);
    void SetDisabledOpacity(int opacity) { disabledOpacity_ = opacity; }
    virtual void SetToolTipId(uint32_t id) { toolTip_.SetId(id); }
    // The tooltip's text as it would show.
    std::u16string GetToolTipText() const { return toolTip_.Text(*this); }
    bool IsThemed() const { return theme_.IsOpen(); }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnSettingChange() override;

    // The whole button into a 24-bit picture of the rectangle, copied once to the canvas.
    virtual void DrawButton(HostCanvas& canvas, const XpRect& rect, uint32_t itemState, bool hover,
                            bool pulse);
    // The image into the picture; its rectangle.
    virtual void DrawImage(HostCanvas& canvas, XpPixmapBase& target, const XpRect& rect,
                           bool pressed, bool disabled, XpRect* imageRect);
    virtual void DrawLabel(HostCanvas& canvas, const XpRect& rect, const XpRect& imageRect,
                           bool pressed, bool disabled);

  private:
    void Redraw();

    SfUxTheme theme_;
    std::unique_ptr<XpPixmapBase> owned_;
    const XpPixmapBase* image_ = nullptr;
    int offsetX_ = 1;
    int offsetY_ = 1;
    int alignment_ = kAlignCenter;
    int marginLeft_ = 10;
    int marginTop_ = 10;
    int marginRight_ = 10;
    int marginBottom_ = 10;
    int gap_ = 10;
    int textVertical_ = 2;
    int textHorizontal_ = 0;
    int disabledOpacity_ = 128;
    SfButtonToolTip toolTip_;
    int textState_ = 1;  // the theme's text state of the paint under way
};
