// Objects stored as a dictionary of a property-list document derive from XpSerialize, which gives
// them a read and a write over a dictionary, and the field operations that store or fetch one
// typed value under one key (a path of the value tree, so "a/b" reaches into a child dictionary
// that exists). Every field operation answers true on success and false otherwise; a write never
// overwrites a value that is present and a read leaves its output untouched unless it answers
// true (but for ReadInt, below). The operations use no state of their own and may be called on
// any thread that owns the tree.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpIniElement.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpSerialize {
  public:
    virtual ~XpSerialize();

    // Fills the object from the dictionary.
    [[nodiscard]] virtual XpResult Read(XpIniElement& dictionary) = 0;
    // Stores the object into the dictionary.
    [[nodiscard]] virtual XpResult Write(XpIniElement& dictionary) = 0;

    // A new value under the key: false when the key is present, a parent is missing or memory
    // runs out.
    [[nodiscard]] static bool WriteReal(XpIniElement& dictionary, const XpStringT& key,
                                        double value);
    // Stored as a 64-bit integer with its sign.
    [[nodiscard]] static bool WriteInt(XpIniElement& dictionary, const XpStringT& key,
                                       int32_t value);
    static bool WriteString(XpIniElement& dictionary, const XpStringT& key, const XpStringT& value);
    [[nodiscard]] static bool WriteDate(XpIniElement& dictionary, const XpStringT& key,
                                        const XpDateTime& value);

    // The value under the key when it has the kind asked for; no conversion between kinds.
    [[nodiscard]] static bool ReadReal(const XpIniElement& dictionary, const XpStringT& key,
                                       double* value);
    // The stored real narrowed to a float.
    static bool ReadFloat(const XpIniElement& dictionary, const XpStringT& key, float* value);
    // False for a stored integer outside the 32-bit range; the output then holds its low
    // 32 bits.
    [[nodiscard]] static bool ReadInt(const XpIniElement& dictionary, const XpStringT& key,
                                      int32_t* value);
    static bool ReadString(const XpIniElement& dictionary, const XpStringT& key, XpStringT* value);
    [[nodiscard]] static bool ReadDate(const XpIniElement& dictionary, const XpStringT& key,
                                       XpDateTime* value);
};
