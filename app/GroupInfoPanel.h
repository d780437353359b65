// The scroll tip of the browser view: a framed popup in the tooltip colours, beside the cursor
// while the vertical thumb is dragged, naming one group per line. Each line is shortened as a
// path to 600 pixels; the box is the text's size plus 4 pixels on every side, and a new size
// keeps the right edge and the top, so the box grows away from the cursor. The status font and
// the colours follow setting and palette changes. UI thread only.
#pragma once

#include <string>
#include <string_view>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostPopupWindow.h"
#include "imaging/XpColor.h"

class GroupInfoPanel : public HostPopupWindow {
  public:
    static constexpr int kMaxLineWidth = 600;
    static constexpr int kPadding = 4;

    GroupInfoPanel() = default;
    ~GroupInfoPanel() override;
    GroupInfoPanel(const GroupInfoPanel&) = delete;
    GroupInfoPanel& operator=(const GroupInfoPanel&) = delete;

    // Hidden, without a size, owned by `owner`.
    bool CreatePanel(HostWindow* owner);
    // Sets the lines ("\n" between them); an empty text hides the panel and forgets the old one.
    void SetText(std::u16string_view text);
    // Shown without activation with its right edge at `right` and its top at `top` (screen).
    void ShowAt(int right, int top);

    const std::u16string& GetPanelText() const { return text_; }
    const HostFont& GetFont() const { return font_; }
    XpColorRef GetTextColor() const { return textColor_; }
    XpColorRef GetBackColor() const { return backColor_; }

  protected:
    int OnCreate() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSettingChange() override;

  private:
    void UpdateMetrics();

    HostFont font_;
    XpColorRef backColor_ = 0xFFFFFF;
    XpColorRef textColor_ = 0x000000;
    std::u16string text_;
};
