// Ownership of one POSIX file descriptor: closed when the owner goes, handed on by Release.
// One owner is used by one thread at a time.
#pragma once

#include <unistd.h>

class XpUniqueFd {
  public:
    explicit XpUniqueFd(int fd = -1) : fd_(fd) {}
    ~XpUniqueFd() { Reset(); }
    XpUniqueFd(const XpUniqueFd&) = delete;
    XpUniqueFd& operator=(const XpUniqueFd&) = delete;

    int Get() const { return fd_; }
    // Gives up the descriptor without closing it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, then holds `fd`.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};
