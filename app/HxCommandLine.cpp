/*
 * Turns the argument list into the fields of HxCommandLine. HxParseCommandLine decides what is a
 * switch and strips its lead, and ParseParam acts on it. Order matters: a plain parameter counts
 * only after i or w.
 */
#include "app/HxCommandLine.h"

namespace {

bool IsSwitchLetter(const XpStringT& text, char16_t lower) {
    // In ASCII a capital lies 32 below its small letter: 'i' is 105, 'I' is 73.
    return text.GetLength() == 1 &&
           (text.GetCStr()[0] == lower || text.GetCStr()[0] == static_cast<char16_t>(lower - 32));
}

}  // namespace

void HxCommandLine::ParseParam(const XpStringT& text, bool isSwitch, bool /*isLast*/) {
    if (isSwitch) {
        if (IsSwitchLetter(text, u'i')) {
            importFile = true;
        } else if (IsSwitchLetter(text, u'w')) {
            importOnly = true;
        } else if (IsSwitchLetter(text, u'c')) {
            collectRequested = true;
        } else if (IsSwitchLetter(text, u'f')) {
            bringToFront = true;
        } else if (IsSwitchLetter(text, u'b')) {
            bringToFront = false;
        }
        return;
    }
    // Only the first such parameter is kept: "/i a b" gives the path "a", and "a /i" gives none.
    if (path.IsEmpty() && (importFile || importOnly)) {
        path = text;
    }
}

void HxParseCommandLine(const std::vector<std::string>& arguments, HxCommandLine& commandLine) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const XpStringT argument = XpFromUtf8(arguments[i]);
        const char16_t* chars = argument.GetCStr();
        // Every absolute path begins with "/": only a single character after it makes a switch.
        const bool isSwitch = argument.GetLength() == 2 && (chars[0] == u'/' || chars[0] == u'-');
        commandLine.ParseParam(isSwitch ? XpStringT(chars + 1) : argument, isSwitch,
                               i + 1 == arguments.size());
    }
}
