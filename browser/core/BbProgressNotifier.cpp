#include "browser/core/BbProgressNotifier.h"

#include <memory>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"

BbProgressNotifier::BbProgressNotifier(BbContentsNotificationSender* sender, int32_t total)
    : m_sender(sender), m_total(total) {}

BbProgressNotifier::~BbProgressNotifier() = default;

void BbProgressNotifier::Post(int32_t code, int32_t param) {
    if (m_sender != nullptr) {
        m_sender->Post(std::make_unique<BbContentsNotification>(
            kBbNotifyProgress, code, XpSharedPtr<BbContents>(), XpSharedPtr<BbContentsVector>(),
            param, XpStringT()));
    }
}

void BbProgressNotifier::Begin() {
    XP_DCHECK_ON_THREAD(m_threadChecker);
    Post(kBbCodeBegin, 0);
}

void BbProgressNotifier::Step(int32_t index) {
    XP_DCHECK_ON_THREAD(m_threadChecker);
    m_current = index;
    if (m_total != 0) {
        Post(kBbCodeProgress, static_cast<int32_t>(int64_t{m_current} * 100 / m_total));
    }
}

void BbProgressNotifier::Cancelled() {
    XP_DCHECK_ON_THREAD(m_threadChecker);
    Post(kBbCodeCancelled, 0);
}

void BbProgressNotifier::End() {
    XP_DCHECK_ON_THREAD(m_threadChecker);
    Post(kBbCodeEnd, 0);
}
