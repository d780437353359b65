// The running instance's socket: a window marked as the running instance serves the instance
// socket, and each input is one connection's request bytes (the hand-over's magic, flags, data
// number, size and block), written and the write side closed, then the one-byte reply read.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/SfRunningInstance.h"
#include "fuzz/support/OrvFuzz.h"

namespace {

class FuzzWindow : public ISfInstanceWindow {
  public:
    void ActivateFromInstance() override { ++calls; }
    void ReceiveInstanceData(const SfInstanceData& data) override {
        calls += data.bytes.size() & 1;
    }
    void NotifyFromInstance(pid_t) override { ++calls; }
    std::atomic<int> calls{0};
};

FuzzWindow g_window;

// Connects to the socket, at its folder's descriptor when the path is longer than an address
// holds; -1 when it cannot.
int Connect() {
    const std::string path = SfInstanceSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Uint32(uint32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}
std::string Uint64(uint64_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 8);
}

}  // namespace

void OrvFuzzSetUp() {
    if (!SfSetInstanceWindowProperty(&g_window)) {
        std::fprintf(stderr, "the instance socket could not be served\n");
        std::abort();
    }
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const int fd = Connect();
    if (fd < 0) {
        std::fprintf(stderr, "the instance socket does not take a connection\n");
        std::abort();
    }
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(fd, data + written, size - written, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // The reply, or the end once the instance dropped the request.
    pollfd ready{fd, POLLIN, 0};
    char reply[8];
    while (::poll(&ready, 1, 5000) == 1 && ::read(fd, reply, sizeof reply) > 0) {
    }
    ::close(fd);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The requests a second start sends, as the hand-over writes them: bring forward, notify
    // without bringing forward, data of a few bytes, and a flag this side does not know.
    seeds.Add("forward", "ORV1" + Uint32(0));
    seeds.Add("notify", "ORV1" + Uint32(0x2 | 0x4));
    seeds.Add("data", "ORV1" + Uint32(0x1) + Uint64(7) + Uint32(5) + "hello");
    seeds.Add("unknown", "ORV1" + Uint32(0x80));
    seeds.Add("long", "ORV1" + Uint32(0x1) + Uint64(1) + Uint32(1u << 21));
}
