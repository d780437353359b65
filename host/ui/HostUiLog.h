// The log of the window-system layer: one line per problem the layer meets and goes on after (a
// dialog template that does not resolve, a resource folder that does not open). Lines go to the
// standard error, or to the sink a test installs. Safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class HostUiLog {
  public:
    static void Write(std::string_view line);
    // Replaces the standard error as the destination (an empty function restores it).
    static void SetSinkForTesting(std::function<void(const std::string&)> sink);
};
