/*
 * Turns a tool bar's tip request into text through the caller's callback, and offers the bounded
 * resource lookup as a separate function that a callback can use.
 */
#include "viewer/ui/ViewerToolTip.h"

#include "host/ui/HostApplication.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostResourceLibrary.h"

std::u16string ViewerToolTip(uint32_t stringId, size_t maxChars) {
    HostApplication* application = HostApplication::Instance();
    std::u16string text =
        application != nullptr ? application->Resources().String(stringId) : std::u16string();
    if (text.size() > maxChars) {
        text.resize(maxChars);
    }
    return text;
}

bool ViewerAnswerToolTip(HostNotification& notification, intptr_t& result,
                         const std::function<std::u16string(uint32_t)>& tipOf) {
    if (notification.code != HostToolBarNotification::kGetInfoTip) {
        return false;
    }
    // The code test above is what makes this downcast valid, so it must stay first.
    auto& tip = static_cast<HostToolBarNotification&>(notification);
    tip.text = tipOf(tip.command);
    result = 0;
    return true;
}
