/*
 * Supplies the filters' shared parameter text: the base form builds it from the id on demand,
 * parsing only skips to the next command, and the object owns the stored copy.
 */
#include "plugins/filters/FxBase.h"

#include <cstring>
#include <new>

#include "plugins/filters/FxParameterText.h"

FxBase::FxBase() = default;

FxBase::~FxBase() = default;

const char* FxBase::GetParameterText() {
    if (parameterText_ == nullptr) {
        const uint32_t id = GetId();
        // Lowest byte first, so 0x4F545541 gives "AUTO;". The array has no terminator;
        // KeepParameterText adds it.
        const char text[5] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                              static_cast<char>((id >> 16) & 0xFF),
                              static_cast<char>((id >> 24) & 0xFF), ';'};
        KeepParameterText(text, sizeof text);
    }
    return parameterText_.get();
}

const char* FxBase::ParseParameterText(const char* text) {
    return FxNextCommand(FxFindCommandEnd(text));
}

const char* FxBase::KeepParameterText(const char* text, size_t length) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy == nullptr) {
        return nullptr;
    }
    // The old text is released only after this copy, so text may point into it.
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    parameterText_ = std::move(copy);
    return parameterText_.get();
}
