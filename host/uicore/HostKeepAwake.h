// Keeping the display and the system awake while the user watches without touching anything (a
// slide show, a movie): Inhibit asks the desktop to hold off the screen saver, the blanking and
// idle sleep until the cookie it returns is released. Nothing of the user's own screen-saver
// setting changes, so releasing leaves it as it was. The window layer installs the desktop's
// implementation (one per process); without one nothing is inhibited. Installed
// implementations are safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>

class IHostKeepAwake {
  public:
    virtual ~IHostKeepAwake() = default;

    // Starts an inhibition that names `reason` to the desktop; its cookie, 0 when nothing could
    // be inhibited (no desktop service answered).
    virtual uint32_t Inhibit(std::u16string_view reason) = 0;
    // Ends the inhibition of `cookie`; an unknown cookie or 0 does nothing.
    virtual void Release(uint32_t cookie) = 0;

    // Installs the process's implementation (null: none) and returns the previous one.
    static IHostKeepAwake* Install(IHostKeepAwake* keepAwake);
    static IHostKeepAwake* Installed();
};
