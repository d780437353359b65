// The instance channel. States of the serving side:
//   unmarked --SfSetInstanceWindowProperty--> serving (listening socket, channel thread)
//   serving --a client connects--> handing over (one request read within 5 s, the window told,
//            one reply byte written) --> serving
//   serving --the state set again--> serving (the next request is answered with the new state)
//   serving --SfRemoveInstanceWindowProperty--> unmarked (thread woken and joined, socket removed)
// A failure while making the socket leaves the state unmarked; a failed hand-over only closes
// that connection.
//
// A request is "ORV1", a 32-bit flag word (bit 0: data follows; bit 1: do not bring the window
// forward; bit 2: notify the window), and with data a 64-bit number, a 32-bit size and that many
// bytes, all little-endian as the machine writes them; the reply is one byte, the instance's
// state (1 or 2), written once the window was told. A connection from another user, a wrong
// magic, a flag outside these, a size over the limit or a request cut short is closed without
// a reply and without telling the window anything.
#include "framework/SfRunningInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/XpLockFile.h"
#include "platform/XpProcess.h"
#include "platform/XpThread.h"
#include "platform/XpThreadHandle.h"
#include "platform/XpUniqueFd.h"

namespace {

constexpr char kMagic[4] = {'O', 'R', 'V', '1'};
constexpr uint32_t kFlagData = 0x1;
constexpr uint32_t kFlagNoBringForward = 0x2;
constexpr uint32_t kFlagNotify = 0x4;
constexpr uint32_t kKnownFlags = kFlagData | kFlagNoBringForward | kFlagNotify;
constexpr int kIoTimeoutMs = 5000;
constexpr int kDefaultTries = 300;

using Clock = std::chrono::steady_clock;

// Waits for the descriptor to be ready before the deadline.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Reads exactly the size; the end of input before that is a failure.
bool ReadExact(int fd, void* buffer, size_t size, Clock::time_point deadline) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitReady(fd, POLLIN, deadline)) {
            return false;
        }
        const ssize_t n = ::read(fd, out, size);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return false;
        }
        if (n > 0) {
            out += n;
            size -= static_cast<size_t>(n);
        }
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size, Clock::time_point deadline) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitReady(fd, POLLOUT, deadline)) {
            return false;
        }
        const ssize_t n = ::send(fd, in, size, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (n > 0) {
            in += n;
            size -= static_cast<size_t>(n);
        }
    }
    return true;
}

// Whether the other end of a connected socket runs as this user; its process id in `pid`.
bool PeerIsThisUser(int fd, pid_t* pid = nullptr) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        return false;
    }
    if (pid != nullptr) {
        *pid = peer.pid;
    }
    return true;
}

bool IsState(int state) {
    return state == kSfInstanceStateRunning || state == kSfInstanceStateWaiting;
}

// The program's instance mutex name (the session form, per user).
XpStringT InstanceName() {
    const XpSingleInstanceMutex mutex(false);
    return mutex.GetName();
}

// A socket's address for bind and connect. A path longer than an address holds (a deep
// XDG_RUNTIME_DIR) is reached through a descriptor of its folder, "/proc/self/fd/N/<file>",
// which the kernel resolves as the whole path; the descriptor lives as long as the address.
class SocketAddress {
  public:
    bool Make(const std::string& path) {
        address_ = sockaddr_un{};
        address_.sun_family = AF_UNIX;
        folder_.Reset();
        std::string reach = path;
        if (path.size() >= sizeof address_.sun_path) {
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0) {
                return false;
            }
            folder_.Reset(::open(path.substr(0, slash).c_str(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder_.Get() < 0) {
                return false;
            }
            reach = "/proc/self/fd/" + std::to_string(folder_.Get()) + path.substr(slash);
        }
        if (path.empty() || reach.size() >= sizeof address_.sun_path) {
            return false;
        }
        std::memcpy(address_.sun_path, reach.c_str(), reach.size() + 1);
        return true;
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Size() const { return sizeof address_; }

  private:
    sockaddr_un address_{};
    XpUniqueFd folder_;
};

struct Channel;
void StopLocked(Channel& channel);

// The serving side; one per process.
struct Channel {
    // A window still marked when the process ends: the thread is woken before it is waited for.
    ~Channel() {
        std::lock_guard<std::mutex> lock(mutex);
        StopLocked(*this);
    }

    std::mutex mutex;  // guards the fields between the UI thread's calls
    ISfInstanceWindow* window = nullptr;
    XpLockFile serving;  // owned while this process serves the name
    XpUniqueFd listener;
    XpUniqueFd wake;
    std::string path;
    std::atomic<int> state{kSfInstanceStateRunning};  // read by the channel's thread
    XpThreadHandle thread;
};

Channel& TheChannel() {
    static Channel channel;
    return channel;
}

// One hand-over on an accepted connection.
void Serve(int fd, ISfInstanceWindow* window, const std::atomic<int>& state) {
    pid_t peer = 0;
    if (!PeerIsThisUser(fd, &peer)) {
        return;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
    char magic[4];
    uint32_t flags = 0;
    if (!ReadExact(fd, magic, sizeof magic, deadline) ||
        std::memcmp(magic, kMagic, sizeof magic) != 0 ||
        !ReadExact(fd, &flags, sizeof flags, deadline) || (flags & ~kKnownFlags) != 0) {
        return;
    }
    SfInstanceData data;
    const bool withData = (flags & kFlagData) != 0;
    if (withData) {
        uint64_t number = 0;
        uint32_t size = 0;
        if (!ReadExact(fd, &number, sizeof number, deadline) ||
            !ReadExact(fd, &size, sizeof size, deadline) || size > kSfInstanceDataLimit) {
            return;
        }
        data.number = static_cast<uintptr_t>(number);
        data.bytes.resize(size);
        if (!ReadExact(fd, data.bytes.data(), size, deadline)) {
            return;
        }
    }
    // The state as it is now answers this request, also when it changes meanwhile.
    const auto reply = static_cast<uint8_t>(state.load());
    if (reply == kSfInstanceStateRunning && (flags & kFlagNoBringForward) == 0) {
        window->ActivateFromInstance();
    }
    if (withData) {
        window->ReceiveInstanceData(data);
    }
    if ((flags & kFlagNotify) != 0) {
        window->NotifyFromInstance(peer);
    }
    (void)WriteAll(fd, &reply, 1, deadline);
}

uint32_t RunChannel(int listener, int wake, ISfInstanceWindow* window,
                    const std::atomic<int>* state) {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (fds[1].revents != 0) {
            return 0;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            XpUniqueFd connection(
                ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (connection.Get() >= 0) {
                Serve(connection.Get(), window, *state);
            }
        }
    }
}

// Stops serving; the channel's mutex is held.
void StopLocked(Channel& channel) {
    if (channel.thread) {
        const uint64_t one = 1;
        (void)!::write(channel.wake.Get(), &one, sizeof one);
        (void)channel.thread.Join();
    }
    if (channel.listener.Get() >= 0) {
        ::unlink(channel.path.c_str());
    }
    channel.listener.Reset();
    channel.wake.Reset();
    channel.serving.Close();
    channel.window = nullptr;
    channel.path.clear();
}

}  // namespace

std::string SfInstanceSocketPath() {
    const XpStringT name = InstanceName();
    const std::string lockPath = XpLockFile::PathForName(name);
    const size_t slash = lockPath.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // FNV-1a of the name's bytes: short enough for a socket address whatever the program path.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : XpToUtf8(name)) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char file[64];
    std::snprintf(file, sizeof file, "/instance-%016" PRIx64 ".sock", hash);
    return lockPath.substr(0, slash) + file;
}

bool SfSetInstanceWindowProperty(ISfInstanceWindow* window, int state) {
    if (window == nullptr || !IsState(state)) {
        return false;
    }
    Channel& channel = TheChannel();
    std::lock_guard<std::mutex> lock(channel.mutex);
    if (channel.window == window) {
        channel.state.store(state);
        return true;
    }
    StopLocked(channel);

    // The serving lock makes the private folder (or refuses a foreign one) and keeps a second
    // process of this user from serving the same name.
    if (channel.serving.Open(InstanceName() + u".channel") != kXpOk ||
        channel.serving.LockOwner(XpLockFileWait::kTryOnly) != kXpOk) {
        channel.serving.Close();
        return false;
    }
    const std::string path = SfInstanceSocketPath();
    SocketAddress address;
    XpUniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    XpUniqueFd wake(::eventfd(0, EFD_CLOEXEC));
    if (!address.Make(path) || listener.Get() < 0 || wake.Get() < 0) {
        channel.serving.Close();
        return false;
    }
    // A socket left by an instance that died; nobody serves it, since we hold the lock.
    ::unlink(path.c_str());
    if (::bind(listener.Get(), address.Get(), address.Size()) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener.Get(), 8) != 0) {
        ::unlink(path.c_str());
        channel.serving.Close();
        return false;
    }
    const int listenFd = listener.Get();
    const int wakeFd = wake.Get();
    channel.state.store(state);
    const std::atomic<int>* shared = &channel.state;
    channel.thread = XpThreadHandle::Start([listenFd, wakeFd, window, shared] {
        return RunChannel(listenFd, wakeFd, window, shared);
    });
    if (!channel.thread) {
        ::unlink(path.c_str());
        channel.serving.Close();
        return false;
    }
    channel.listener.Reset(listener.Release());
    channel.wake.Reset(wake.Release());
    channel.path = path;
    channel.window = window;
    return true;
}

void SfRemoveInstanceWindowProperty(ISfInstanceWindow* window) {
    Channel& channel = TheChannel();
    std::lock_guard<std::mutex> lock(channel.mutex);
    if (window != nullptr && channel.window == window) {
        StopLocked(channel);
    }
}

namespace {

// Finds the running instance within `tries` tries 100 ms apart and hands it the request; its
// state, or 0.
int HandOver(const SfInstanceRequest& r, int tries) {
    const SfInstanceData* data = r.data;
    if (data != nullptr && data->bytes.size() > kSfInstanceDataLimit) {
        return 0;
    }
    const std::string path = SfInstanceSocketPath();
    SocketAddress address;
    if (!address.Make(path)) {
        return 0;
    }
    std::vector<uint8_t> request(kMagic, kMagic + sizeof kMagic);
    auto append = [&request](const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        request.insert(request.end(), p, p + size);
    };
    const uint32_t flags = (data != nullptr ? kFlagData : 0) |
                           (r.bringForward ? 0 : kFlagNoBringForward) |
                           (r.notify ? kFlagNotify : 0);
    append(&flags, sizeof flags);
    if (data != nullptr) {
        const uint64_t number = data->number;
        const auto size = static_cast<uint32_t>(data->bytes.size());
        append(&number, sizeof number);
        append(&size, sizeof size);
        append(data->bytes.data(), data->bytes.size());
    }
    for (int i = 0; i < tries; ++i) {
        XpSleep(100);
        XpUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0 || ::connect(fd.Get(), address.Get(), address.Size()) != 0 ||
            !PeerIsThisUser(fd.Get())) {
            continue;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(2 * kIoTimeoutMs);
        uint8_t reply = 0;
        if (WriteAll(fd.Get(), request.data(), request.size(), deadline) &&
            ReadExact(fd.Get(), &reply, 1, deadline) && IsState(reply)) {
            return reply;
        }
    }
    return 0;
}

}  // namespace

int SfHandOverToRunningInstance(const SfInstanceRequest& request) {
    return HandOver(request, kDefaultTries);
}

int SfHandOverToRunningInstanceForTesting(const SfInstanceRequest& request, int tries) {
    return HandOver(request, tries);
}

bool SfActivateRunningInstance(const SfInstanceData* data) {
    SfInstanceRequest request;
    request.data = data;
    return HandOver(request, kDefaultTries) != 0;
}

bool SfActivateRunningInstanceForTesting(const SfInstanceData* data, int tries) {
    SfInstanceRequest request;
    request.data = data;
    return HandOver(request, tries) != 0;
}
