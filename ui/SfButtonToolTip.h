// The tooltip of the program's picture buttons: the whole button is one tool whose text is the
// tooltip text when one is set, else the string resource of the tooltip id (the control id when
// 0), asked for each time the tip shows. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HostToolTipCtrl;
class HostWindow;
struct HostNotification;

class SfButtonToolTip {
  public:
    SfButtonToolTip();
    ~SfButtonToolTip();
    SfButtonToolTip(const SfButtonToolTip&) = delete;
    SfButtonToolTip& operator=(const SfButtonToolTip&) = delete;

    // Makes the tip with the button as its tool (when the button exists).
    void Attach(HostWindow& button);
    void Detach();
    void SetId(uint32_t id) { id_ = id; }
    void SetText(std::u16string_view text) { text_.assign(text); }
    std::u16string Text(const HostWindow& button) const;
    // True when the notification was the tip asking for its text, which it then got.
    bool Answer(const HostWindow& button, HostNotification& notification) const;

  private:
    uint32_t id_ = 0;
    std::u16string text_;
    std::unique_ptr<HostToolTipCtrl> tip_;
};
