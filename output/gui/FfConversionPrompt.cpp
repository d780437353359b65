#include "output/gui/FfConversionPrompt.h"

#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "output/FfViewFileConversion.h"

void FfTellConversion(bool warning, const XpStringT& text) {
    XpSharedPtr<XfNotificationWithPrompt> prompt;
    if (warning) {
        prompt = XpMakeShared<XfNotificationWarning>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kFfNotifyConversionMessage,
            XpSharedPtr<XfObject>());
    } else {
        prompt =
            XpMakeShared<XfNotificationError>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                              kFfNotifyConversionMessage, XpSharedPtr<XfObject>());
    }
    prompt->SetButtons(kXfButtonOk);
    prompt->SetMessage(text);
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
}
