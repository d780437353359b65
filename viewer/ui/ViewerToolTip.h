// The tool tips of the viewer's tool bars and of its slide-show bar: a string resource of the
// program cut to the bar's length, and a bar's request for the tip of a button answered. UI
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct HostNotification;

// The string resource, at most `maxChars` characters; empty without the application.
std::u16string ViewerToolTip(uint32_t stringId, size_t maxChars);
// A tool bar's request for a button's tip answered with `tipOf` (the button's command): true
// and result 0; false for any other notification.
bool ViewerAnswerToolTip(HostNotification& notification, intptr_t& result,
                         const std::function<std::u16string(uint32_t)>& tipOf);
