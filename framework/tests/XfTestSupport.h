// Helpers of the framework tests: an application on its own registry folder, observers that
// record what they receive, and bounded waits (every wait fails the test after kWaitSeconds).
#pragma once

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpSharedPtr.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvTempFolder.h"

namespace xftest {

constexpr int kWaitSeconds = 20;

// A temporary folder of the test, removed with the object.
class TempFolder : public OrvTempFolder {
  public:
    TempFolder() : OrvTempFolder("xftest") {}
};

// A flag that one thread raises and another waits for, with the test's bound.
class Signal {
  public:
    void Raise() {
        std::lock_guard<std::mutex> lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(kWaitSeconds),
                                 [this] { return raised_; });
    }
    bool IsRaised() {
        std::lock_guard<std::mutex> lock(mutex_);
        return raised_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// What the observers of one test saw, in order: (observer name, notification id).
class Journal {
  public:
    struct Entry {
        std::string observer;
        int32_t id;
        bool operator==(const Entry&) const = default;
    };

    void Add(const std::string& observer, int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({observer, id});
        changed_.notify_all();
    }
    // Waits until `observer` has seen `id`.
    bool WaitFor(const std::string& observer, int32_t id) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(kWaitSeconds), [&] {
            for (const Entry& e : entries_) {
                if (e.observer == observer && e.id == id) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<Entry> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // The entries of one notification id, in order.
    std::vector<std::string> ObserversOf(int32_t id) {
        std::vector<std::string> names;
        for (const Entry& e : Entries()) {
            if (e.id == id) {
                names.push_back(e.observer);
            }
        }
        return names;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// An observer that records each notification and then runs its optional action; with
// `handles` it marks every notification handled.
class Recorder : public IXfNotificationObserver {
  public:
    Recorder(std::string name, Journal* journal, bool handles = false)
        : name_(std::move(name)), journal_(journal), handles_(handles) {}

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        journal_->Add(name_, notification->GetId());
        if (handles_) {
            notification->SetHandled(true);
        }
        if (action) {
            action(notification);
        }
        return 0;
    }

    std::function<void(const XpSharedPtr<XfNotification>&)> action;

  private:
    std::string name_;
    Journal* journal_;
    bool handles_;
};

inline XpSharedPtr<XfNotification> Internal(int32_t id, bool waitable, bool broadcast,
                                            XpSharedPtr<XfDocument> document = {}) {
    return XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationInternal>(std::move(document), XpSharedPtr<XfObject>(), id,
                                             XpSharedPtr<XfObject>(), waitable, broadcast));
}

// An application made the way the program makes it, with its registry in a folder of the test.
class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(registryFolder_.Path().empty());
        // Put back when the test ends, so that later tests of the program see the test main's.
        registryDir_ =
            std::make_unique<ScopedEnv>("ORV_REGISTRY_DIR", registryFolder_.Path().c_str());
        machineRegistry_ = std::make_unique<ScopedEnv>("ORV_MACHINE_REGISTRY", nullptr);
        application_ = new XfApplication();
        XfSetApplication(application_);
    }
    void TearDown() override {
        XfSetApplication(nullptr);
        delete application_;
    }

    XfApplication* App() { return application_; }
    XfNotificationManager* Bus() { return application_->GetNotificationManager(); }
    const std::string& RegistryFolder() const { return registryFolder_.Path(); }

  private:
    TempFolder registryFolder_;
    std::unique_ptr<ScopedEnv> registryDir_;
    std::unique_ptr<ScopedEnv> machineRegistry_;
    XfApplication* application_ = nullptr;
};

}  // namespace xftest
