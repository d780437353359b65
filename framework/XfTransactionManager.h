// The application's transaction manager and its transaction record. Nothing in the system opens
// a transaction; the manager exists as a member of the application and is built and destroyed
// with it. Safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/XfObject.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class XfTransaction : public XfObject {
  public:
    explicit XfTransaction(int32_t id) : id_(id) {}
    ~XfTransaction() override;

    int32_t GetId() const { return id_; }

  private:
    int32_t id_;
    std::vector<XpSharedPtr<XfObject>> objects_;
};

class XfTransactionManager {
  public:
    XfTransactionManager() = default;
    virtual ~XfTransactionManager();

    XfTransactionManager(const XfTransactionManager&) = delete;
    XfTransactionManager& operator=(const XfTransactionManager&) = delete;

  private:
    XpCriticalSection lock_;
    std::vector<XpSharedPtr<XfTransaction>> transactions_;
};
