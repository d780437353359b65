// The program's diagnostic log: failures that have nowhere else to go (an exception caught at the
// edge of a task on a worker thread) are written as one line each to the standard error stream,
// "ORV: " and then the text. Safe from any thread; lines never interleave.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Writes one line made from the printf-style format.
void XpLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Only inside a catch block: writes "<context>: <what the exception says>" (its what() for a
// std::exception, "an unknown exception" for anything else).
void XpLogCaughtException(const std::string& context);

// While it lives, the lines of the log are kept by it instead of written.
class XpLogCaptureForTesting {
  public:
    XpLogCaptureForTesting();
    ~XpLogCaptureForTesting();
    XpLogCaptureForTesting(const XpLogCaptureForTesting&) = delete;
    XpLogCaptureForTesting& operator=(const XpLogCaptureForTesting&) = delete;

    std::vector<std::string> Lines() const;
    void Add(const std::string& line);

  private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    XpLogCaptureForTesting* previous_;
};
