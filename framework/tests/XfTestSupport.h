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

namespace xftest {

constexpr int kWaitSeconds = 20;

// A temporary folder of the test, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/xftest-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempFolder() {
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path);
        }
    }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// A flag that one thread raises and another waits for, with the test's bound.
class Signal {
  public:
    void Raise() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(kWaitSeconds),
                                  [this] { return m_raised; });
    }
    bool IsRaised() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_raised;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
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
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({observer, id});
        m_changed.notify_all();
    }
    // Waits until `observer` has seen `id`.
    bool WaitFor(const std::string& observer, int32_t id) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(kWaitSeconds), [&] {
            for (const Entry& e : m_entries) {
                if (e.observer == observer && e.id == id) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<Entry> Entries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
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
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
};

// An observer that records each notification and then runs its optional action; with
// `handles` it marks every notification handled.
class Recorder : public IXfNotificationObserver {
  public:
    Recorder(std::string name, Journal* journal, bool handles = false)
        : m_name(std::move(name)), m_journal(journal), m_handles(handles) {}

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        m_journal->Add(m_name, notification->GetId());
        if (m_handles) {
            notification->SetHandled(true);
        }
        if (action) {
            action(notification);
        }
        return 0;
    }

    std::function<void(const XpSharedPtr<XfNotification>&)> action;

  private:
    std::string m_name;
    Journal* m_journal;
    bool m_handles;
};

inline XpSharedPtr<XfNotification> Internal(int32_t id, bool waitable, bool broadcast,
                                            XpSharedPtr<XfDocument> document = {}) {
    return XpSharedPtr<XfNotification>(
        new XfNotificationInternal(std::move(document), XpSharedPtr<XfObject>(), id,
                                   XpSharedPtr<XfObject>(), waitable, broadcast));
}

// An application made the way the program makes it, with its registry in a folder of the test.
class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_registryFolder.Path().empty());
        // Put back when the test ends, so that later tests of the program see the test main's.
        m_registryDir =
            std::make_unique<ScopedEnv>("ORV_REGISTRY_DIR", m_registryFolder.Path().c_str());
        m_machineRegistry = std::make_unique<ScopedEnv>("ORV_MACHINE_REGISTRY", nullptr);
        m_application = new XfApplication();
        XfSetApplication(m_application);
    }
    void TearDown() override {
        XfSetApplication(nullptr);
        delete m_application;
    }

    XfApplication* App() { return m_application; }
    XfNotificationManager* Bus() { return m_application->GetNotificationManager(); }
    const std::string& RegistryFolder() const { return m_registryFolder.Path(); }

  private:
    TempFolder m_registryFolder;
    std::unique_ptr<ScopedEnv> m_registryDir;
    std::unique_ptr<ScopedEnv> m_machineRegistry;
    XfApplication* m_application = nullptr;
};

}  // namespace xftest
