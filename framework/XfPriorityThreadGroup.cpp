#include "framework/XfPriorityThreadGroup.h"

#include <algorithm>

#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

XfPriorityThreadGroup::~XfPriorityThreadGroup() = default;

XpResult XfPriorityThreadGroup::SetActive(bool active) {
    if (active == m_active) {
        return kXpOk;
    }
    m_active = active;
    for (XpThread* thread : m_threads) {
        const XpResult result = active ? thread->SetPriority(m_priority) : thread->LowerPriority();
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XfPriorityThreadGroupManager::~XfPriorityThreadGroupManager() = default;

void XfPriorityThreadGroupManager::Register(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&m_lock);
    m_groups.push_back(group);
}

void XfPriorityThreadGroupManager::Unregister(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&m_lock);
    auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it != m_groups.end()) {
        m_groups.erase(it);
    }
}

void XfPriorityThreadGroupManager::Activate(XfPriorityThreadGroup* group) {
    XpSingleLock lock(&m_lock);
    for (XfPriorityThreadGroup* each : m_groups) {
        (void)each->SetActive(each == group);
    }
}

void XfPriorityThreadGroupManager::ActivateType(int32_t type) {
    XpSingleLock lock(&m_lock);
    for (XfPriorityThreadGroup* each : m_groups) {
        (void)each->SetActive(each->GetType() == type);
    }
}
