// The program's own message box for the questions of the notification bus: the kind's icon, the
// message measured and wrapped to size the dialog (dialog template 172), up to seven answer
// buttons chosen by the prompt's style word and a do-not-show-again box whose answer is kept in
// the registry under the prompt's check-flag name. Once the box was ticked, later prompts of
// the same name are answered without a window with the button pressed then. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/XfNotification.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostDialog.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class DlgMessage : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 172;
    static constexpr uint32_t kIdIcon = 1135;
    static constexpr uint32_t kIdMessage = 4078;
    static constexpr uint32_t kIdCheck = 1136;
    static constexpr uint32_t kIdExtra1 = 1140;
    static constexpr uint32_t kIdExtra2 = 1246;
    // The widest message line before it is wrapped, and the narrowest message area.
    static constexpr int32_t kMaxTextWidth = 700;
    static constexpr int32_t kMinTextWidth = 200;

    // `parent` may be null: the dialog then carries the program's icon.
    explicit DlgMessage(HostWindow* parent = nullptr);

    void SetNotification(XpSharedPtr<XfNotificationWithPrompt> notification);
    // The value of the pressed button (1, 2, 4, 8, 16, 32 or 64); the stored answer without a
    // window when the question was silenced.
    int32_t DoModal();

    // Each line of the text ("\n" ends one) wrapped to `maxWidth` by WrapLine.
    static XpStringT WrapText(const XpStringT& text, int32_t maxWidth,
                              const HostTextMeasure& measure);
    // A line wider than `maxWidth` is cut after the last space or "/" whose prefix is wider than
    // half the maximum and narrower than the maximum, else at the first length whose prefix is
    // wider than the maximum; the rest is wrapped the same way.
    static XpStringT WrapLine(std::u16string_view text, int32_t maxWidth,
                              const HostTextMeasure& measure);

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    int32_t Buttons() const;
    // Remembers the answer when the box is ticked, then ends the dialog with it.
    void Finish(int32_t answer);

    HostWindow* parent_;
    XpSharedPtr<XfNotificationWithPrompt> notification_;
};
