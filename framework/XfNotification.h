// The notifications of the bus: reports (progress, information, warnings, errors), questions to
// the user that the posting thread may wait on, and internal events with an id and a payload.
// A notification is shared, never copied: poster, queue and observers see the same object. The
// flags and the answer may be read and set from any thread. The texts and the style of a prompt
// are set by the poster before it posts and only read afterwards (the check-flag calls read or
// write the program's registry key on the calling thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/XfObject.h"
#include "platform/XpResult.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// Kinds (XfNotification::GetKind). Kind 5 belongs to no class.
constexpr int32_t kXfKindInternal = 0;
constexpr int32_t kXfKindInformation = 1;
constexpr int32_t kXfKindProgress = 2;
constexpr int32_t kXfKindWarning = 3;
constexpr int32_t kXfKindError = 4;
constexpr int32_t kXfKindConfirmAnalysis = 6;

// The style word of a prompt: bits 0-11 the buttons, bits 12-15 the icon. An answer is one
// button value.
constexpr int32_t kXfButtonOk = 0x01;
constexpr int32_t kXfButtonCancel = 0x02;
constexpr int32_t kXfButtonYes = 0x04;
constexpr int32_t kXfButtonNo = 0x08;
constexpr int32_t kXfButtonExtra1 = 0x10;
constexpr int32_t kXfButtonExtra2 = 0x20;
constexpr int32_t kXfButtonExtra3 = 0x40;
constexpr int32_t kXfButtonMask = 0x0FFF;
constexpr int32_t kXfIconMask = 0xF000;
constexpr int32_t kXfIconInformation = 0x1000;
constexpr int32_t kXfIconWarning = 0x2000;
constexpr int32_t kXfIconError = 0x3000;

class XfNotification : public XfObject {
  public:
    // Copies the three shared pointers. A waitable notification owns its answer semaphore.
    XfNotification(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender, int32_t id,
                   XpSharedPtr<XfObject> data, bool waitable, bool broadcast);
    ~XfNotification() override;

    virtual int32_t GetKind() const = 0;

    int32_t GetId() const { return id_; }
    // An empty document means: for every view.
    XpSharedPtr<XfDocument> GetDocument() const { return document_; }
    XpSharedPtr<XfObject> GetSender() const { return sender_; }
    XpSharedPtr<XfObject> GetData() const { return data_; }
    bool IsWaitable() const { return waitable_; }
    // A broadcast notification goes on to every observer even after one has handled it.
    bool IsBroadcast() const { return broadcast_; }

    // An observer that consumed the notification marks it handled; always 0.
    int32_t SetHandled(bool handled);
    bool IsHandled() const { return handled_.load(std::memory_order_acquire); }
    // An observer that takes the notification over keeps the application from showing it.
    int32_t Suppress();
    bool IsSuppressed() const { return suppressed_.load(std::memory_order_acquire); }

    // Stores the answer and wakes the waiter (one unit of the answer semaphore); always 0.
    int32_t SetAnswer(int32_t answer);
    bool IsAnswered() const { return answered_.load(std::memory_order_acquire); }
    int32_t GetAnswer() const { return answer_.load(std::memory_order_acquire); }

    // Waits for the answer: kXpErrFile (0x8100) at once when not waitable; with a time-out in
    // seconds 0 or kXpErrTimeout, without pumping; with -1 until answered, pumping one private
    // message of the calling thread between tries (so the UI thread may wait on its own
    // question). An answer given before the wait is taken at once.
    [[nodiscard]] XpResult WaitForAnswer(int timeoutSeconds);

    // A question is taken when a window's callback accepted it (XfUIPlug::SendToUI) or an
    // observer keeps it to answer later. A waitable notification that no observer answered and
    // nobody took by the end of its delivery is answered at once with its default answer, so
    // that its poster never waits for an answer nobody will give.
    void SetTaken();
    bool IsTaken() const { return taken_.load(std::memory_order_acquire); }
    // Cancel; a prompt's own rule is in XfNotificationWithPrompt::GetDefaultAnswer.
    virtual int32_t GetDefaultAnswer() const;

  private:
    XpSharedPtr<XfDocument> document_;
    XpSharedPtr<XfObject> sender_;
    int32_t id_;
    XpSharedPtr<XfObject> data_;
    bool waitable_;
    bool broadcast_;
    std::atomic<bool> handled_{false};
    std::atomic<bool> suppressed_{false};
    std::atomic<bool> answered_{false};
    std::atomic<bool> taken_{false};
    std::atomic<int32_t> answer_{0};
    std::unique_ptr<XpSemaphore> answerSemaphore_;
};

class XfNotificationInternal : public XfNotification {
  public:
    XfNotificationInternal(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                           int32_t id, XpSharedPtr<XfObject> data, bool waitable, bool broadcast);
    int32_t GetKind() const override { return kXfKindInternal; }
};

// A progress report: broadcast, not waitable.
class XfNotificationProgress : public XfNotification {
  public:
    XfNotificationProgress(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                           int32_t id, XpSharedPtr<XfObject> data);
    int32_t GetKind() const override { return kXfKindProgress; }

    int32_t GetPercent() const { return percent_.load(std::memory_order_relaxed); }
    void SetPercent(int32_t percent) { percent_.store(percent, std::memory_order_relaxed); }
    // Seconds since construction.
    int64_t GetElapsedSeconds() const;
    // -1 while the percent is 0, else (100 - percent) x elapsed / percent, truncated.
    int64_t GetRemainingSeconds() const;

    void SetStartTimeForTesting(int64_t secondsSince1970) { startTime_ = secondsSince1970; }

  private:
    std::atomic<int32_t> percent_{0};
    int64_t startTime_;
};

// A question to the user: waitable, not broadcast. The title starts as the application's name.
class XfNotificationWithPrompt : public XfNotification {
  public:
    XfNotificationWithPrompt(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                             int32_t id, XpSharedPtr<XfObject> data);

    int32_t GetStyle() const { return style_; }
    const XpStringT& GetTitle() const { return title_; }
    const XpStringT& GetMessage() const { return message_; }
    // The caption of a check box that silences this question; empty for none.
    const XpStringT& GetCheckText() const { return checkText_; }
    // The registry value under "CheckFlags" that remembers the check box; empty for none.
    const XpStringT& GetCheckFlagName() const { return checkFlagName_; }
    void SetTitle(const XpStringT& title) { title_ = title; }
    void SetMessage(const XpStringT& message) { message_ = message; }
    void SetCheckText(const XpStringT& text) { checkText_ = text; }
    void SetCheckFlagName(const XpStringT& name) { checkFlagName_ = name; }
    // The style becomes `value` except for the icon bits 12-15, which stay.
    void SetButtons(int32_t value);

    // Whether the user silenced this question: false without a check-flag name or when the
    // program's "CheckFlags" key cannot be opened.
    bool IsCheckFlagSet() const;
    // Remembers the choice (DWORD 0 or 1); nothing without a check-flag name or key.
    void SetCheckFlag(bool set);
    // The stored value itself: 0 when none is stored (or no name or key), 1 for a plain "set",
    // else the button value the user answered with when ticking the box.
    uint32_t GetCheckFlagValue() const;
    // Stores `value` (0 clears the silence); nothing without a check-flag name or key.
    void SetCheckFlagValue(uint32_t value);

    // The answer given when nobody can be asked: Cancel or No when the style has it, else the
    // first of OK, Yes and the additional buttons, and Cancel for a style without buttons.
    int32_t GetDefaultAnswer() const override;

  protected:
    void AddIcon(int32_t iconBits) { style_ |= iconBits; }

  private:
    int32_t style_ = kXfButtonOk;
    XpStringT title_;
    XpStringT message_;
    XpStringT checkText_;
    XpStringT checkFlagName_;
};

class XfNotificationInformation : public XfNotificationWithPrompt {
  public:
    XfNotificationInformation(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                              int32_t id, XpSharedPtr<XfObject> data);
    int32_t GetKind() const override { return kXfKindInformation; }
};

class XfNotificationWarning : public XfNotificationWithPrompt {
  public:
    XfNotificationWarning(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                          int32_t id, XpSharedPtr<XfObject> data);
    int32_t GetKind() const override { return kXfKindWarning; }
};

class XfNotificationError : public XfNotificationWithPrompt {
  public:
    XfNotificationError(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender, int32_t id,
                        XpSharedPtr<XfObject> data);
    int32_t GetKind() const override { return kXfKindError; }
};

// The question whether to start the content analysis; no icon.
class XfNotificationConfirmAnalysis : public XfNotificationWithPrompt {
  public:
    XfNotificationConfirmAnalysis(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                                  int32_t id, XpSharedPtr<XfObject> data);
    int32_t GetKind() const override { return kXfKindConfirmAnalysis; }
};

// Posts on the application's bus; nothing happens when there is no application.
void XfPostNotification(XpSharedPtr<XfNotification> notification);
