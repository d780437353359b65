/*
 * Binds a progress view to the content document and turns its callbacks into a finished flag and
 * calls of `changed_`. The constructor binds, Start begins the following, and the destructor
 * unbinds before the view is released.
 */
#include "app/FirstRegistrationProgress.h"

#include <utility>

#include "contentdb/HxContentNotifications.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFormat.h"

namespace {

constexpr XfProgressStep kRegistrationStep = {kHxIdProgressPercent, kHxIdProgressEnd, 1.0};

}  // namespace

void FirstRegistrationProgress::ViewRelease::operator()(XfViewProgress* view) const {
    XfReleaseView(view);
}

FirstRegistrationProgress::FirstRegistrationProgress(std::function<void()> changed)
    : view_(new XfViewProgress), changed_(std::move(changed)) {
    view_->SetDocument(HxGetContentDocument());
    view_->SetSteps(&kRegistrationStep, 1);
    // The callbacks get this object's address as their context, so it must stay in place while
    // they are bound.
    view_->SetCallbacks(&FirstRegistrationProgress::NotifyCallback,
                        &FirstRegistrationProgress::RedrawCallback, this);
}

FirstRegistrationProgress::~FirstRegistrationProgress() {
    // Members die in reverse order, `changed_` before `view_`, so the callbacks must be unbound
    // here, before either goes.
    view_->SetCallbacks(nullptr, nullptr, nullptr);
    view_->StopRunning();
}

void FirstRegistrationProgress::Start() {
    view_->Start(false);
}

XpStringT FirstRegistrationProgress::GetText() const {
    // The percent is rounded to a whole number: 42.4 becomes "42%".
    return XfFormatString(u"Messages/ContentRegister/Progress/Figure",
                          XpFormat(u"%.0lf%%", GetPercent()));
}

bool FirstRegistrationProgress::NotifyCallback(XpSharedPtr<XfNotification> notification,
                                               void* self) {
    auto* progress = static_cast<FirstRegistrationProgress*>(self);
    switch (notification->GetId()) {
        case kXfIdJobFinished:
        case kXfIdProgressMessage:
        case kXfIdJobError:
        case kXfIdJobStopped:
            // The flag is set before the call, so that whoever `changed_` wakes already finds
            // IsFinished true.
            progress->finished_.store(true);
            progress->changed_();
            break;
        default:
            break;
    }
    return true;
}

int32_t FirstRegistrationProgress::RedrawCallback(void* self) {
    static_cast<FirstRegistrationProgress*>(self)->changed_();
    return 0;
}
