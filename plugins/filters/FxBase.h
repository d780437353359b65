// The interface between the contents viewer and its image-filter plug-ins. Each plug-in library
// ("Fx*.so" in the program folder) exports one C function, CreateInstance, which makes the
// library's one filter object; the host drives it through FxBase with 8-bit parameter texts and
// deletes it through its virtual destructor, so that the memory goes back to the library that
// made it. A filter object is called from one thread at a time (the viewer's worker thread) and
// takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Marks the one function a plug-in library exports (the project builds with hidden visibility).
#define FX_PLUGIN_EXPORT __attribute__((visibility("default")))

class FxBase {
  public:
    FxBase();
    FxBase(const FxBase&) = delete;
    FxBase& operator=(const FxBase&) = delete;

    // The filter id: the four characters that open every parameter text of the filter, the first
    // character in the lowest byte.
    virtual uint32_t GetId() const = 0;

    // Filters a picture of width x height pixels from src into dst (BGR, rows padded to 4 bytes,
    // the top row first, see FxRowStride; the two buffers are distinct). src is only read. flags
    // is passed as 0x10000 by the host and read by no filter. Which pixels of dst are written and
    // what the result means is told by each filter.
    [[nodiscard]] virtual bool Apply(int32_t width, int32_t height, const uint8_t* src,
                                     uint8_t* dst, int32_t flags) = 0;

    // The text of the current settings, owned by the object: valid until the next call or the
    // object's deletion. This base form answers the four id characters and ";", built on the
    // first call and the same pointer on every later call.
    virtual const char* GetParameterText();

    // Takes the settings of the first command of text (up to its first ";") when the command is
    // well formed for the filter; a malformed command changes nothing. Returns the position of
    // that ";" when at least one more character follows it, else null (also for a null text or
    // one without ";"). This base form reads no settings.
    virtual const char* ParseParameterText(const char* text);

    virtual ~FxBase();

  protected:
    // Makes a copy of the length characters of text the object's parameter text, in place of
    // the previous one, and returns it; null when no memory is left (the old text is then kept
    // and not returned).
    const char* KeepParameterText(const char* text, size_t length);
    // The current parameter text; null before the first.
    const char* GetKeptParameterText() const { return parameterText_.get(); }

  private:
    std::unique_ptr<char[]> parameterText_;
};

// Bytes from one row of an Apply buffer to the next: 3 x width rounded up to a multiple of 4.
constexpr int64_t FxRowStride(int32_t width) {
    return (3 * static_cast<int64_t>(width) + 3) & ~int64_t{3};
}

// The flags argument the host passes to Apply.
constexpr int32_t kFxApplyFlags = 0x10000;

// The export of every plug-in library: a new filter object with default settings, or null when
// it cannot be made. The host binds it by kFxCreateInstanceName and deletes the object with
// delete (its virtual destructor).
extern "C" FX_PLUGIN_EXPORT FxBase* CreateInstance();
using FxCreateInstanceFunction = FxBase* (*)();
inline constexpr char kFxCreateInstanceName[] = "CreateInstance";
