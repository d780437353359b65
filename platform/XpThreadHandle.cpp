#include "platform/XpThreadHandle.h"

#include <utility>

#include "platform/XpResult.h"

XpThreadHandle XpThreadHandle::Start(std::function<uint32_t()> procedure) {
    return XpThreadHandle(XpThread::Create(std::move(procedure)));
}

XpThreadHandle XpThreadHandle::Start(XpThread::Procedure procedure, void* argument) {
    return XpThreadHandle(XpThread::Create(procedure, argument));
}

XpThreadHandle& XpThreadHandle::operator=(XpThreadHandle&& other) noexcept {
    if (this != &other) {
        (void)Join();  // an empty handle answers kXpErrInvalidHandle; nothing to wait for
        thread_ = std::exchange(other.thread_, nullptr);
    }
    return *this;
}

XpThreadHandle::~XpThreadHandle() {
    if (thread_ == nullptr) {
        return;
    }
    if (thread_->IsCurrentThread()) {
        Detach();  // the thread ends its own owner: it runs on
        return;
    }
    (void)XpThread::Join(thread_);  // the result of a thread nobody asked about
}

uint32_t XpThreadHandle::Join() {
    if (thread_ == nullptr) {
        return static_cast<uint32_t>(kXpErrInvalidHandle);
    }
    if (thread_->IsCurrentThread()) {
        return static_cast<uint32_t>(kXpErrJoinSelf);
    }
    return XpThread::Join(std::exchange(thread_, nullptr));
}

void XpThreadHandle::Detach() {
    delete std::exchange(thread_, nullptr);  // deleting an unjoined thread detaches it
}
