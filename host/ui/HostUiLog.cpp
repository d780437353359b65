/*
 * Hands each log line to the installed sink or else to the standard error, holding one mutex
 * across both the choice and the output.
 */
#include "host/ui/HostUiLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Sink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void HostUiLog::Write(std::string_view line) {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (Sink()) {
        // The sink runs under a non-recursive mutex, so it must not call Write itself.
        Sink()(std::string(line));
        return;
    }
    std::fprintf(stderr, "host/ui: %.*s\n", static_cast<int>(line.size()), line.data());
}

void HostUiLog::SetSinkForTesting(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(LogMutex());
    Sink() = std::move(sink);
}
