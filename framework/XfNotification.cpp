/*
 * Implements the shared state that links a notification's poster, the dispatchers and whoever
 * answers. XfPostNotification hands the object to the bus; observers mark it through atomic flags,
 * and SetAnswer releases one unit of a semaphore that WaitForAnswer blocks on. A poster that waits
 * posts first, then waits, then reads GetAnswer, since the wait's result only says whether an
 * answer came. Prompts add a style word and a remembered choice in the registry, and supply the
 * default answer used when nobody replies.
 */
#include "framework/XfNotification.h"

#include <chrono>
#include <utility>

#include "framework/XfApplication.h"
#include "framework/XfMessagePump.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "platform/XpProcess.h"
#include "platform/XpRegistry.h"

namespace {

// How long an answer wait without time-out sleeps between two pumps.
constexpr std::chrono::milliseconds kAnswerPollInterval(10);

// Seconds since 1970, the unit SetStartTimeForTesting also takes.
int64_t Now() {
    return XpGetTime64();
}

}  // namespace

XfNotification::XfNotification(XpSharedPtr<XfDocument> document, XpSharedPtr<XfObject> sender,
                               int32_t id, XpSharedPtr<XfObject> data, bool waitable,
                               bool broadcast)
    : document_(std::move(document)),
      sender_(std::move(sender)),
      id_(id),
      data_(std::move(data)),
      waitable_(waitable),
      broadcast_(broadcast) {
    // Starts at zero, so a wait blocks until SetAnswer adds a unit. Without waitable the pointer
    // stays null, which SetAnswer and WaitForAnswer check for.
    if (waitable) {
        answerSemaphore_ = std::make_unique<XpSemaphore>(0, XpSemaphore::kNoMaximum);
    }
}

XfNotification::~XfNotification() = default;

// The ordinary dispatcher reads this flag after each observer returns, so it must be set before
// OnNotify ends to stop the pass.
int32_t XfNotification::SetHandled(bool handled) {
    handled_.store(handled, std::memory_order_release);
    return 0;
}

// Does not shorten the delivery: the dispatchers never look at this flag, so later observers still
// receive the notification.
int32_t XfNotification::Suppress() {
    suppressed_.store(true, std::memory_order_release);
    return 0;
}

// The value is stored before the flag, so a thread that sees IsAnswered true also reads this
// answer. The semaphore comes last, for the same reason. A second call replaces the value and adds
// another unit.
int32_t XfNotification::SetAnswer(int32_t answer) {
    answer_.store(answer, std::memory_order_release);
    answered_.store(true, std::memory_order_release);
    if (answerSemaphore_) {
        (void)answerSemaphore_->Unlock();
    }
    return 0;
}

XpResult XfNotification::WaitForAnswer(int timeoutSeconds) {
    // Also guards the dereferences below, as only a waitable notification has a semaphore.
    if (!waitable_) {
        return kXpErrFile;
    }
    if (timeoutSeconds != -1) {
        return answerSemaphore_->LockWithTimeout(timeoutSeconds);
    }
    // Between tries the calling thread serves its prompt messages: the UI thread may be waiting
    // for the answer to a question that it has to show itself.
    for (;;) {
        // A try without waiting picks up an answer that is already there, or that arrived while a
        // message was being pumped.
        XpResult result = answerSemaphore_->LockWithTimeout(0);
        if (result != kXpErrTimeout) {
            return result;
        }
        // After a pumped message the loop retries at once, since more may be pending. Otherwise it
        // blocks on the semaphore for up to 10 ms, so an answer still wakes it immediately.
        if (!XfPumpPrivateMessages()) {
            result =
                answerSemaphore_->LockUntil(std::chrono::steady_clock::now() + kAnswerPollInterval);
            // Any result but a time-out ends the wait, errors included, so a failing semaphore
            // cannot keep the loop spinning.
            if (result != kXpErrTimeout) {
                return result;
            }
        }
    }
}

// Must be called before the delivery ends, or the dispatcher gives the default answer. Whoever
// takes the question then owes it a SetAnswer, since a wait with -1 has no other end.
void XfNotification::SetTaken() {
    taken_.store(true, std::memory_order_release);
}

int32_t XfNotification::GetDefaultAnswer() const {
    return kXfButtonCancel;
}

XfNotificationInternal::XfNotificationInternal(XpSharedPtr<XfDocument> document,
                                               XpSharedPtr<XfObject> sender, int32_t id,
                                               XpSharedPtr<XfObject> data, bool waitable,
                                               bool broadcast)
    : XfNotification(std::move(document), std::move(sender), id, std::move(data), waitable,
                     broadcast) {}

// The clock starts here, so time spent in the queue counts as elapsed.
XfNotificationProgress::XfNotificationProgress(XpSharedPtr<XfDocument> document,
                                               XpSharedPtr<XfObject> sender, int32_t id,
                                               XpSharedPtr<XfObject> data)
    : XfNotification(std::move(document), std::move(sender), id, std::move(data), false, true),
      startTime_(Now()) {}

int64_t XfNotificationProgress::GetElapsedSeconds() const {
    return Now() - startTime_;
}

int64_t XfNotificationProgress::GetRemainingSeconds() const {
    // Read once, so the zero check and the division use the same value even if a worker updates
    // the percent meanwhile.
    const int64_t percent = GetPercent();
    if (percent == 0) {
        return -1;
    }
    // Multiplying first keeps precision: at 40 percent after 7 seconds, 60 * 7 / 40 gives 10.
    return (100 - percent) * GetElapsedSeconds() / percent;
}

// Being waitable, a prompt goes through the waitable dispatcher and reaches every observer
// although it is not a broadcast.
XfNotificationWithPrompt::XfNotificationWithPrompt(XpSharedPtr<XfDocument> document,
                                                   XpSharedPtr<XfObject> sender, int32_t id,
                                                   XpSharedPtr<XfObject> data)
    : XfNotification(std::move(document), std::move(sender), id, std::move(data), true, false),
      title_(XfGetString(u"Strings/ApplicationName")) {}

void XfNotificationWithPrompt::SetButtons(int32_t value) {
    // Icon bits in the argument are dropped: a warning with style 0x2001 given 0x300C becomes
    // 0x200C, Yes and No with the warning icon.
    style_ = (value & ~kXfIconMask) | (style_ & kXfIconMask);
}

bool XfNotificationWithPrompt::IsCheckFlagSet() const {
    if (checkFlagName_.IsEmpty()) {
        return false;
    }
    XpRegistry* key = XfOpenRegistryKeyForRead(u"CheckFlags");
    if (key == nullptr) {
        return false;
    }
    const bool set = key->GetBool(checkFlagName_, false);
    XpRegistry::Close(key);
    return set;
}

// A plain set stores 1, the same number as kXfButtonOk.
void XfNotificationWithPrompt::SetCheckFlag(bool set) {
    SetCheckFlagValue(set ? 1 : 0);
}

uint32_t XfNotificationWithPrompt::GetCheckFlagValue() const {
    if (checkFlagName_.IsEmpty()) {
        return 0;
    }
    XpRegistry* key = XfOpenRegistryKeyForRead(u"CheckFlags");
    if (key == nullptr) {
        return 0;
    }
    const uint32_t value = key->GetDword(checkFlagName_, 0);
    XpRegistry::Close(key);
    return value;
}

// A failed write is ignored, so the question is simply asked again next time.
void XfNotificationWithPrompt::SetCheckFlagValue(uint32_t value) {
    if (checkFlagName_.IsEmpty()) {
        return;
    }
    XpRegistry* key = XfOpenRegistryKeyForWrite(u"CheckFlags");
    if (key == nullptr) {
        return;
    }
    (void)key->SetDword(checkFlagName_, value);
    XpRegistry::Close(key);
}

int32_t XfNotificationWithPrompt::GetDefaultAnswer() const {
    const int32_t buttons = style_ & kXfButtonMask;
    // The order decides, refusals first: Yes with No (0x0C) gives No (0x08), while OK with Extra1
    // (0x11) gives OK.
    for (int32_t button : {kXfButtonCancel, kXfButtonNo, kXfButtonOk, kXfButtonYes, kXfButtonExtra1,
                           kXfButtonExtra2, kXfButtonExtra3}) {
        if ((buttons & button) != 0) {
            return button;
        }
    }
    return kXfButtonCancel;
}

XfNotificationInformation::XfNotificationInformation(XpSharedPtr<XfDocument> document,
                                                     XpSharedPtr<XfObject> sender, int32_t id,
                                                     XpSharedPtr<XfObject> data)
    : XfNotificationWithPrompt(std::move(document), std::move(sender), id, std::move(data)) {
    AddIcon(kXfIconInformation);
}

XfNotificationWarning::XfNotificationWarning(XpSharedPtr<XfDocument> document,
                                             XpSharedPtr<XfObject> sender, int32_t id,
                                             XpSharedPtr<XfObject> data)
    : XfNotificationWithPrompt(std::move(document), std::move(sender), id, std::move(data)) {
    AddIcon(kXfIconWarning);
}

XfNotificationError::XfNotificationError(XpSharedPtr<XfDocument> document,
                                         XpSharedPtr<XfObject> sender, int32_t id,
                                         XpSharedPtr<XfObject> data)
    : XfNotificationWithPrompt(std::move(document), std::move(sender), id, std::move(data)) {
    // The error icon is 0x3000, the information and warning bits together, so icons must be
    // compared under kXfIconMask, not tested bit by bit.
    AddIcon(kXfIconError);
}

XfNotificationConfirmAnalysis::XfNotificationConfirmAnalysis(XpSharedPtr<XfDocument> document,
                                                             XpSharedPtr<XfObject> sender,
                                                             int32_t id, XpSharedPtr<XfObject> data)
    : XfNotificationWithPrompt(std::move(document), std::move(sender), id, std::move(data)) {}

void XfPostNotification(XpSharedPtr<XfNotification> notification) {
    XfNotificationManager* manager = XfGetNotificationManager();
    if (manager != nullptr) {
        manager->Post(std::move(notification));
    } else if (notification && notification->IsWaitable() && !notification->IsAnswered()) {
        // Without a bus no observer can reply, so the poster's later wait is satisfied here.
        notification->SetAnswer(notification->GetDefaultAnswer());
    }
}
