// Groups of threads whose priority is raised while the group is active and lowered by one step
// while it is not, and the manager that activates one group or one type of group. The browser
// core's command scheduler is such a group. The manager is safe from any thread; a group is
// changed by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"

class XpThread;

class XfPriorityThreadGroup {
  public:
    XfPriorityThreadGroup() = default;
    virtual ~XfPriorityThreadGroup();

    XfPriorityThreadGroup(const XfPriorityThreadGroup&) = delete;
    XfPriorityThreadGroup& operator=(const XfPriorityThreadGroup&) = delete;

    virtual int32_t GetType() const = 0;

    bool IsActive() const { return active_; }
    int32_t GetPriority() const { return priority_; }
    void SetPriority(int32_t priority) { priority_ = priority; }
    void AddThread(XpThread* thread) { threads_.push_back(thread); }

    // On a change, gives each thread the group's priority (active) or lowers it one step
    // (inactive), in order until one fails: 0 or the first failure.
    [[nodiscard]] XpResult SetActive(bool active);

  private:
    std::vector<XpThread*> threads_;  // not owned
    bool active_ = true;
    int32_t priority_ = 0;
};

class XfPriorityThreadGroupManager {
  public:
    XfPriorityThreadGroupManager() = default;
    virtual ~XfPriorityThreadGroupManager();

    XfPriorityThreadGroupManager(const XfPriorityThreadGroupManager&) = delete;
    XfPriorityThreadGroupManager& operator=(const XfPriorityThreadGroupManager&) = delete;

    void Register(XfPriorityThreadGroup* group);
    // Removes the first registration of the group.
    void Unregister(XfPriorityThreadGroup* group);
    // Activates that group and deactivates every other.
    void Activate(XfPriorityThreadGroup* group);
    // Activates the groups of that type and deactivates the others.
    void ActivateType(int32_t type);

  private:
    XpCriticalSection lock_;
    std::vector<XfPriorityThreadGroup*> groups_;  // not owned
};
