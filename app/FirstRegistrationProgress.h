// The first start's registration while it runs beside the window: it follows the content tasks'
// progress document over the one step {40009, 40010, 1.0}, as the progress dialog of a blocking
// registration does, and gives the figure the main frame shows in its status bar ("Adding your
// pictures to the library: 42%"). It ends with the task's progress end, also when the task was
// stopped or failed; the folders stay registered, so a start after a stopped registration
// finishes it with its start-up check.
//
// Threads: made, read and dropped on the UI thread; the view's callbacks run on the bus's
// dispatcher threads, where they only record the end and call `changed`, which posts.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "framework/XfViewProgress.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XfNotification;

class FirstRegistrationProgress {
  public:
    // `changed` is called on a dispatcher thread when the percent moves or the task ends.
    explicit FirstRegistrationProgress(std::function<void()> changed);
    // Unbinds the view before it is released, so that no callback reaches a dropped object.
    ~FirstRegistrationProgress();
    FirstRegistrationProgress(const FirstRegistrationProgress&) = delete;
    FirstRegistrationProgress& operator=(const FirstRegistrationProgress&) = delete;

    // Starts following, before the registration is posted, so that its start is seen.
    void Start();
    bool IsFinished() const { return finished_.load(); }
    double GetPercent() const { return view_->GetPercent(); }
    // The status bar's figure: the title of the registration and the percent done.
    XpStringT GetText() const;

  private:
    struct ViewRelease {
        void operator()(XfViewProgress* view) const;
    };

    static bool NotifyCallback(XpSharedPtr<XfNotification> notification, void* self);
    static int32_t RedrawCallback(void* self);

    std::unique_ptr<XfViewProgress, ViewRelease> view_;
    std::function<void()> changed_;
    std::atomic<bool> finished_{false};
};
