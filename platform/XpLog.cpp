/*
 * Sends each message as one line through Emit, which hands it to the newest live capture or,
 * without one, to standard error. Captures chain through previous_, so they must end in reverse
 * order of creation.
 */
#include "platform/XpLog.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>

namespace {

std::mutex g_lock;  // guards g_capture and the writing of a line
XpLogCaptureForTesting* g_capture = nullptr;

void Emit(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Add takes the capture's own lock while g_lock is held; Lines takes only the former, so the
    // two cannot deadlock.
    if (g_capture != nullptr) {
        g_capture->Add(line);
        return;
    }
    std::fprintf(stderr, "ORV: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

void XpLogError(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Emit(text);
}

void XpLogCaughtException(const std::string& context) {
    std::string what = "an unknown exception";
    try {
        // Rethrows the exception being handled to learn its type; with none, this would end the
        // program.
        throw;
    } catch (const std::exception& exception) {
        what = exception.what();
    } catch (...) {
    }
    Emit(context + ": " + what);
}

XpLogCaptureForTesting::XpLogCaptureForTesting() {
    std::lock_guard<std::mutex> lock(g_lock);
    previous_ = g_capture;
    g_capture = this;
}

XpLogCaptureForTesting::~XpLogCaptureForTesting() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_capture = previous_;
}

std::vector<std::string> XpLogCaptureForTesting::Lines() const {
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
}

void XpLogCaptureForTesting::Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(lock_);
    lines_.push_back(line);
}
