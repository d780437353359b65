// The plain message box: a text, an icon and one of the standard button sets, run as a modal
// dialog of this layer (the owner, or else the main window when there is one, is disabled while
// it shows). It needs only the HostApplication, so it works before any window or the program's
// application object exists. The Esc key and the close button answer Cancel, or OK when OK is
// the only button; with Yes and No but no Cancel they do nothing. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

class HostWindow;

struct HostMessageBoxStyle {
    // Button sets.
    static constexpr uint32_t kOk = 0x0;
    static constexpr uint32_t kOkCancel = 0x1;
    static constexpr uint32_t kAbortRetryIgnore = 0x2;
    static constexpr uint32_t kYesNoCancel = 0x3;
    static constexpr uint32_t kYesNo = 0x4;
    static constexpr uint32_t kRetryCancel = 0x5;
    // Icons.
    static constexpr uint32_t kIconError = 0x10;
    static constexpr uint32_t kIconQuestion = 0x20;
    static constexpr uint32_t kIconWarning = 0x30;
    static constexpr uint32_t kIconInformation = 0x40;
    // The template id under which message boxes run (the test driver's WhenModal).
    static constexpr uint32_t kTemplateId = 0;
    // The control id of the text.
    static constexpr uint32_t kTextId = 0xFFFF;
};

// The id of the pressed button (HostDialogId: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No); 0 when nothing could be shown. An empty caption shows the program's name
// (string 128 of the resources).
int HostMessageBox(std::u16string_view text, std::u16string_view caption = {},
                   uint32_t style = HostMessageBoxStyle::kOk, HostWindow* owner = nullptr);

// The sound of a message: the window system's bell (nothing where it has none).
void HostMessageBeep();
