/*
 * Tells the user how a conversion went, by prompts that hold the caller until they are answered.
 * The skipped-files and write-error functions build their text and pass it to FfTellConversion,
 * which posts a warning or an error with an OK button.
 */
#include "output/gui/FfConversionPrompt.h"

#include <algorithm>

#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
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
    // prompt is kept after posting because the answer is awaited on the same object.
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
}

void FfTellConversionSkipped(const std::vector<XpStringT>& skipped) {
    if (skipped.empty()) {
        return;
    }
    XpStringT names;
    for (const XpStringT& source : skipped) {
        // The line break comes before each name, so the list starts on a line of its own.
        names += XpStringT(u"\n") + source;
    }
    FfTellConversion(true, XfFormatString(u"Warnings/FileConversion/Skipped", names));
}

void FfTellConversionWriteError(int32_t error, const std::vector<XpStringT>& targets,
                                const std::vector<XpStringT>& produced) {
    XpStringT target;
    for (const XpStringT& path : targets) {
        // The first target that was not produced is taken as the failed one: with targets a, b, c
        // and only a produced, b is named. If none is missing, the path stays empty.
        if (std::find(produced.begin(), produced.end(), path) == produced.end()) {
            target = path;
            break;
        }
    }
    FfTellConversion(false, XfGetErrorStringWithPath(error, target));
}
