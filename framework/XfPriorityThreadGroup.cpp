/*
 * Switches whole groups of threads between their set priority and one step lower. The manager
 * walks its registered groups under its lock and calls SetActive on each, which passes the change
 * on to the group's threads.
 */
#include "framework/XfPriorityThreadGroup.h"

#include <algorithm>

#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

XfPriorityThreadGroup::~XfPriorityThreadGroup() = default;

XpResult XfPriorityThreadGroup::SetActive(bool active) {
    // LowerPriority takes one step per call, so a repeated deactivation must stop here or the
    // threads would sink further.
    if (active == active_) {
        return kXpOk;
    }
    active_ = active;
    for (XpThread* thread : threads_) {
        const XpResult result = active ? thread->SetPriority(priority_) : thread->LowerPriority();
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XfPriorityThreadGroupManager::~XfPriorityThreadGroupManager() = default;

void XfPriorityThreadGroupManager::Register(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&lock_);
    groups_.push_back(group);
}

void XfPriorityThreadGroupManager::Unregister(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&lock_);
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it != groups_.end()) {
        groups_.erase(it);
    }
}

// A group that is not registered matches no entry, so every registered group is deactivated.
void XfPriorityThreadGroupManager::Activate(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&lock_);
    for (XfPriorityThreadGroup* each : groups_) {
        (void)each->SetActive(each == group);
    }
}

void XfPriorityThreadGroupManager::ActivateType(int32_t type) {
    XpSingleLock lock(&lock_);
    for (XfPriorityThreadGroup* each : groups_) {
        (void)each->SetActive(each->GetType() == type);
    }
}
