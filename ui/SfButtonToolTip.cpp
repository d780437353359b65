/*
 * Answers a tooltip's request for its text from a button's own settings. Attach makes the tip, and
 * the button must then pass its notifications to Answer, which looks the text up through Text; a
 * later change of text or id therefore needs no call to the tip.
 */
#include "ui/SfButtonToolTip.h"

#include "host/ui/HostApplication.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/uicore/HostResourceLibrary.h"

SfButtonToolTip::SfButtonToolTip() = default;

SfButtonToolTip::~SfButtonToolTip() = default;

void SfButtonToolTip::Attach(HostWindow& button) {
    tip_ = std::make_unique<HostToolTipCtrl>();
    if (!tip_->CreateToolTip(&button)) {
        // A tip that cannot be created is dropped, so later Answer calls return false.
        tip_.reset();
        return;
    }
    HostToolInfo tool;
    tool.flags = HostToolFlags::kIdIsWindow | HostToolFlags::kSubclass;
    tool.window = &button;
    tool.id = reinterpret_cast<uintptr_t>(&button);
    tool.textCallback = true;
    tip_->AddTool(tool);
}

void SfButtonToolTip::Detach() {
    tip_.reset();
}

std::u16string SfButtonToolTip::Text(const HostWindow& button) const {
    if (!text_.empty()) {
        return text_;
    }
    const HostApplication* app = HostApplication::Instance();
    const uint32_t id = id_ != 0 ? id_ : button.GetControlId();
    return app != nullptr ? app->Resources().String(id) : std::u16string();
}

bool SfButtonToolTip::Answer(const HostWindow& button, HostNotification& notification) const {
    if (tip_ == nullptr || notification.from != tip_.get() ||
        notification.code != HostToolTipNotification::kGetDispInfo) {
        return false;
    }
    // The code test above makes this cast valid.
    static_cast<HostToolTipNotification&>(notification).text = Text(button);
    return true;
}
