/*
 * Reports the stages of a long edit as notifications: each public method checks its thread first
 * and reaches the sender only through Post, which drops the report when the sender is null.
 */
#include "browser/core/BbProgressNotifier.h"

#include <memory>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"

BbProgressNotifier::BbProgressNotifier(BbContentsNotificationSender* sender, int32_t total)
    : sender_(sender), total_(total) {}

BbProgressNotifier::~BbProgressNotifier() = default;

void BbProgressNotifier::Post(int32_t code, int32_t param) {
    if (sender_ != nullptr) {
        sender_->Post(std::make_unique<BbContentsNotification>(
            kBbNotifyProgress, code, XpSharedPtr<BbContents>(), XpSharedPtr<BbContentsVector>(),
            param, XpStringT()));
    }
}

void BbProgressNotifier::Begin() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Post(kBbCodeBegin, 0);
}

void BbProgressNotifier::Step(int32_t index) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    current_ = index;
    if (total_ != 0) {
        // Widened to 64 bits before multiplying, since an index above 21474836 times 100 would
        // overflow int32_t. The division truncates: step 3 of 8 posts 300 / 8 = 37.
        Post(kBbCodeProgress, static_cast<int32_t>(int64_t{current_} * 100 / total_));
    }
}

void BbProgressNotifier::Cancelled() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Post(kBbCodeCancelled, 0);
}

void BbProgressNotifier::End() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    Post(kBbCodeEnd, 0);
}
