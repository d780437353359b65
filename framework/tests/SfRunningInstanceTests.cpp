// The hand-over from a second start to the running instance, with the second start in a
// process of its own.
#include "framework/SfRunningInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "framework/tests/XfTestSupport.h"
#include "platform/XpUniqueFd.h"
#include "testing/OrvTempFolder.h"

namespace {

// The running instance's window: what the channel told it.
class RecordingWindow : public ISfInstanceWindow {
  public:
    void ActivateFromInstance() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++activations_;
        changed_.notify_all();
    }
    void ReceiveInstanceData(const SfInstanceData& data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        data_.push_back(data);
        changed_.notify_all();
    }
    void NotifyFromInstance(pid_t peer) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notified_.push_back(peer);
    }
    // Waits (bounded) until the window was activated that many times.
    bool WaitForActivations(int count) {
        return WaitForActivationsWithin(count, std::chrono::seconds(30));
    }
    bool WaitForActivationsWithin(int count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return activations_ >= count; });
    }
    std::vector<SfInstanceData> Data() {
        std::lock_guard<std::mutex> lock(mutex_);
        return data_;
    }
    int Activations() {
        std::lock_guard<std::mutex> lock(mutex_);
        return activations_;
    }
    std::vector<pid_t> Notified() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notified_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int activations_ = 0;
    std::vector<SfInstanceData> data_;
    std::vector<pid_t> notified_;
};

// Each test serves in a runtime folder of its own, so that test programs running side by side
// (all of them the same program file, so the same instance name) do not meet.
class SfRunningInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = getenv("XDG_RUNTIME_DIR");
        oldRuntime_ = old != nullptr ? old : "";
        ASSERT_FALSE(runtime_.Path().empty());
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1); }

  private:
    OrvTempFolder runtime_{"xftest", "/tmp"};  // holds the instance socket
    std::string oldRuntime_;
};

// Runs `body` in a child process and gives its exit status (-1 when it did not exit), and the
// child's process id in `pid`.
int InChild(const std::function<int()>& body, pid_t* pid = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    if (pid != nullptr) {
        *pid = child;
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Runs a second start in a child process: its exit status is 0 when the instance took it.
int SecondStart(const SfInstanceData* data) {
    return InChild([data] { return SfActivateRunningInstanceForTesting(data, 50) ? 0 : 1; });
}

TEST_F(SfRunningInstance, ASecondProcessHandsItsDataToTheMarkedWindow) {
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    const std::string path = SfInstanceSocketPath();
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SfInstanceData data;
    data.number = 0x4B495655;
    const std::string text = "/i \"/media/card/DCIM/100 KIVO/it's.jpg\"";
    data.bytes.assign(text.begin(), text.end());
    EXPECT_EQ(SecondStart(&data), 0);
    ASSERT_TRUE(window.WaitForActivations(1));
    EXPECT_EQ(window.Data(), std::vector<SfInstanceData>{data});

    // Without data the window only comes forward.
    EXPECT_EQ(SecondStart(nullptr), 0);
    ASSERT_TRUE(window.WaitForActivations(2));
    EXPECT_EQ(window.Data().size(), 1u);

    SfRemoveInstanceWindowProperty(&window);
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

TEST_F(SfRunningInstance, ARuntimeFolderDeeperThanASocketAddressStillServes) {
    // The socket's path passes the 107 bytes an address holds (a work folder deep in a build
    // tree); the hand-over works as with a short one.
    std::string deep = getenv("XDG_RUNTIME_DIR");
    while (deep.size() < 120) {
        deep += "/a-folder-of-the-runtime";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    const std::string path = SfInstanceSocketPath();
    ASSERT_GT(path.size(), sizeof(sockaddr_un::sun_path));
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    SfInstanceData data;
    data.number = 7;
    data.bytes = {'d', 'e', 'e', 'p'};
    EXPECT_EQ(SecondStart(&data), 0);
    ASSERT_TRUE(window.WaitForActivations(1));
    EXPECT_EQ(window.Data(), std::vector<SfInstanceData>{data});

    SfRemoveInstanceWindowProperty(&window);
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

TEST_F(SfRunningInstance, WithoutAMarkedWindowNothingTakesTheHandOver) {
    EXPECT_FALSE(SfActivateRunningInstanceForTesting(nullptr, 3));

    // A socket file left by an instance that died is replaced by the next one to serve.
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    SfRemoveInstanceWindowProperty(&window);
    const std::string path = SfInstanceSocketPath();
    ASSERT_EQ(mknod(path.c_str(), S_IFREG | 0600, 0), 0);
    EXPECT_FALSE(SfActivateRunningInstanceForTesting(nullptr, 3));
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    EXPECT_EQ(SecondStart(nullptr), 0);
    EXPECT_TRUE(window.WaitForActivations(1));
    SfRemoveInstanceWindowProperty(&window);
}

TEST_F(SfRunningInstance, OversizedDataIsRefusedBeforeAnythingIsSent) {
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    SfInstanceData data;
    data.bytes.resize(kSfInstanceDataLimit + 1);
    EXPECT_FALSE(SfActivateRunningInstanceForTesting(&data, 1));
    data.bytes.resize(kSfInstanceDataLimit);
    EXPECT_TRUE(SfActivateRunningInstanceForTesting(&data, 5));
    EXPECT_TRUE(window.WaitForActivations(1));
    SfRemoveInstanceWindowProperty(&window);
}

// Sends raw request bytes to the served socket and gives the reply byte, or -1 when the
// instance closed the connection without one (perhaps before all was sent); reads are bounded
// by a receive time-out. The socket's path is the served one unless given.
int RawRequest(const std::string& request, std::string path = std::string()) {
    XpUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty()) {
        path = SfInstanceSocketPath();
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const timeval timeout{10, 0};
    if (fd.Get() < 0 || setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) ||
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) ||
        connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return -2;
    }
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n =
            send(fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    unsigned char reply = 0;
    return recv(fd.Get(), &reply, 1, 0) == 1 ? reply : -1;
}

std::string Bytes(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

TEST_F(SfRunningInstance, MalformedOrOversizedRequestsAreDroppedUnserved) {
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    const uint32_t withData = 1;
    const uint32_t none = 0;
    const uint32_t unknown = 0x8;
    const uint32_t unknownWithNotify = 0x4 | 0x100;
    const uint64_t number = 7;
    const uint32_t tooLong = kSfInstanceDataLimit + 1;
    const std::string header = "ORV1" + Bytes(&withData, 4) + Bytes(&number, 8);
    struct Case {
        const char* what;
        std::string request;
    } const cases[] = {
        {"wrong magic", "ORV2" + Bytes(&none, 4)},
        {"an unknown flag", "ORV1" + Bytes(&unknown, 4)},
        {"an unknown flag beside known ones", "ORV1" + Bytes(&unknownWithNotify, 4)},
        {"a size over the limit", header + Bytes(&tooLong, 4) + std::string(tooLong, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RawRequest(c.request), -1);
    }
    EXPECT_TRUE(window.Data().empty());
    EXPECT_TRUE(window.Notified().empty());
    // A well-formed request after them is served, and is the only one the window saw.
    const uint32_t two = 2;
    EXPECT_EQ(RawRequest(header + Bytes(&two, 4) + "ab"), 1);
    ASSERT_TRUE(window.WaitForActivations(1));
    SfInstanceData expected;
    expected.number = number;
    expected.bytes = {'a', 'b'};
    EXPECT_EQ(window.Data(), std::vector<SfInstanceData>{expected});
    EXPECT_FALSE(window.WaitForActivationsWithin(2, std::chrono::milliseconds(0)));
    SfRemoveInstanceWindowProperty(&window);
}

TEST_F(SfRunningInstance, TheReplyIsTheStateAndTheFlagsSayWhatTheWindowIsTold) {
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    SfInstanceData data;
    data.number = 3;
    data.bytes = {'x'};
    struct Case {
        const char* what;
        int state;
        SfInstanceRequest request;
        bool activated;
        bool notified;
    } const cases[] = {
        {"a plain start", 1, {true, false, nullptr}, true, false},
        {"do not bring forward", 1, {false, false, nullptr}, false, false},
        {"notify", 1, {true, true, nullptr}, true, true},
        {"notify without bringing forward", 1, {false, true, &data}, false, true},
        {"waiting for a program", 2, {true, false, nullptr}, false, false},
        {"waiting, notify with data", 2, {true, true, &data}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the state of the marked window again keeps the channel serving.
        ASSERT_TRUE(SfSetInstanceWindowProperty(&window, c.state));
        const int activationsBefore = window.Activations();
        const size_t dataBefore = window.Data().size();
        const size_t notifiedBefore = window.Notified().size();
        pid_t child = 0;
        const SfInstanceRequest request = c.request;
        // The reply comes after the window was told, so everything is recorded once it is in.
        EXPECT_EQ(InChild([request] { return SfHandOverToRunningInstanceForTesting(request, 50); },
                          &child),
                  c.state);
        EXPECT_EQ(window.Activations() - activationsBefore, c.activated ? 1 : 0);
        const std::vector<SfInstanceData> received = window.Data();
        EXPECT_EQ(received.size() - dataBefore, c.request.data != nullptr ? 1u : 0u);
        if (c.request.data != nullptr && !received.empty()) {
            EXPECT_EQ(received.back(), data);
        }
        const std::vector<pid_t> notified = window.Notified();
        ASSERT_EQ(notified.size() - notifiedBefore, c.notified ? 1u : 0u);
        if (c.notified) {
            EXPECT_EQ(notified.back(), child);
        }
    }
    EXPECT_FALSE(SfSetInstanceWindowProperty(&window, 0));
    EXPECT_FALSE(SfSetInstanceWindowProperty(&window, 3));
    SfRemoveInstanceWindowProperty(&window);
}

TEST_F(SfRunningInstance, ARequestFromAnotherUserIsDroppedUnanswered) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    RecordingWindow window;
    ASSERT_TRUE(SfSetInstanceWindowProperty(&window));
    // Even when the file modes let another user reach the socket, the peer check refuses it.
    // The other user starts in the socket's folder, so the folders above stay closed.
    const std::string path = SfInstanceSocketPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    struct stat folderStat {};
    ASSERT_EQ(stat(folder.c_str(), &folderStat), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const uint32_t notify = 0x4;
    const std::string request = "ORV1" + Bytes(&notify, 4);
    const int reply = InChild([&] {
        if (chdir(folder.c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            return 100;
        }
        const int answer = RawRequest(request, name);
        return answer == -1 ? 0 : answer == -2 ? 101 : 102;
    });
    chmod(folder.c_str(), folderStat.st_mode & 07777);
    EXPECT_EQ(reply, 0) << "100: no user switch, 101: no connection, 102: answered";
    EXPECT_EQ(window.Activations(), 0);
    EXPECT_TRUE(window.Notified().empty());
    // The instance still serves its own user.
    EXPECT_EQ(SecondStart(nullptr), 0);
    SfRemoveInstanceWindowProperty(&window);
}

}  // namespace
