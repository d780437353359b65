/*
 * Sits on the bus as a view and answers each notification with 0.
 */
#include "app/FfViewModifyDateTime.h"

FfViewModifyDateTime::FfViewModifyDateTime() : XfView(Registration::kByMaker) {}

FfViewModifyDateTime::~FfViewModifyDateTime() = default;

int32_t FfViewModifyDateTime::OnNotify(XpSharedPtr<XfNotification> /*notification*/) {
    return 0;
}
