// Ownership of one POSIX file descriptor: closed when the owner goes, handed on by Release.
// One owner is used by one thread at a time.
#pragma once

#include <unistd.h>

class XpUniqueFd {
  public:
    explicit XpUniqueFd(int fd = -1) : m_fd(fd) {}
    ~XpUniqueFd() { Reset(); }
    XpUniqueFd(const XpUniqueFd&) = delete;
    XpUniqueFd& operator=(const XpUniqueFd&) = delete;

    int Get() const { return m_fd; }
    // Gives up the descriptor without closing it.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held, then holds `fd`.
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

  private:
    int m_fd;
};
