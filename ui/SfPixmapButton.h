// A button that shows one of four pictures, normal, pressed, disabled and hover, taken from
// bitmap resources: one strip of the four stacked from top to bottom (each a quarter of its
// height, rows left over ignored) or four bitmaps of their own. A 32-bit source is flattened
// once over the background colour (the system face colour unless one is set); the pictures are
// loaded at the first paint after a change, never at every paint, and a system colour change
// reloads them only for a button on the system colour. The whole button is one tooltip tool
// with the string of the tooltip id (the control id when 0), or the tooltip text when one is
// set. The owner hears clicks as kClicked. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ui/HostControls.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "ui/SfButtonToolTip.h"

class SfPixmapButton : public HostButton {
  public:
    // Picture states.
    static constexpr int kImageNormal = 0;
    static constexpr int kImagePressed = 1;
    static constexpr int kImageDisabled = 2;
    static constexpr int kImageHover = 3;
    static constexpr int kImageCount = 4;
    // The background colour that follows the system face colour.
    static constexpr XpColorRef kSystemColor = 0xFFFFFFFFu;

    SfPixmapButton();
    ~SfPixmapButton() override;

    // One strip of the pictures; forgets the four single bitmaps.
    virtual void SetBitmapStrip(uint32_t id);
    // One bitmap per picture; forgets the strip.
    virtual void SetBitmaps(uint32_t normal, uint32_t pressed, uint32_t disabled, uint32_t hover);
    // Loads the pictures and sizes the button to the normal one; before the button exists it
    // does so when the button is created.
    virtual void UpdateImages();
    virtual void SetToolTipId(uint32_t id);
    virtual void SetToolTipText(std::u16string_view text);
    void SetBackgroundColor(XpColorRef color);
    // The check value: a value other than the last one seen repaints the button.
    virtual void SetCheck(int check);

    // The picture of the state set and picture state; null outside or before it loaded.
    const XpPixmapBgr24* GetImage(int state, int image) const;
    // The tooltip's text as it would show.
    std::u16string GetToolTipText() const;
    // How many times the pictures were loaded (a strip or bitmap read).
    int GetLoadCount() const { return loadCount_; }

  protected:
    // The picture sets a strip holds (1 here; the multi-state button's state count).
    explicit SfPixmapButton(int stateCount);

    int OnCreate() override;
    void OnDestroy() override;
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override;
    void OnSettingChange() override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

    // Paints the picture of the current set for the drawn state over the background.
    virtual void Paint(HostCanvas& canvas, const HostButtonDrawItem& item);
    // Loads the pictures when a change asked for it; true when it did.
    virtual bool LoadImages();

    XpColorRef BackgroundColor() const;
    int StateCount() const { return stateCount_; }
    // The picture set shown (the multi-state button's state).
    int current_ = 0;

  private:
    const int stateCount_;
    // Picture set s, state k at s x 4 + k.
    std::vector<std::unique_ptr<XpPixmapBgr24>> images_;
    uint32_t stripId_ = 0;
    uint32_t ids_[kImageCount] = {};
    XpColorRef background_ = kSystemColor;
    bool reload_ = true;
    bool deferred_ = false;
    int lastCheck_ = -1;
    int loadCount_ = 0;
    SfButtonToolTip toolTip_;
};
