/*
 * Stores and fetches single typed values in a dictionary passed in by the caller; nothing is kept
 * between calls. A write takes two steps: AddValue creates an element of the wanted kind, then
 * that element's setter fills it, so a key already present fails before its value is touched. A
 * read goes through FindValue, which checks the kind before a getter runs.
 */
#include "platform/XpSerialize.h"

namespace {

// Adds an empty value of the kind under the key and hands it out; null when the key is present,
// a parent is missing or memory runs out.
XpIniElement* AddValue(XpIniElement& dictionary, const XpStringT& key, int32_t kind) {
    // AddElement reports only a result, so the new element is fetched by a second lookup with the
    // same key.
    if (dictionary.AddElement(key, kind) != kXpOk) {
        return nullptr;
    }
    return dictionary.GetElement(key);
}

// The value under the key when it has the kind.
const XpIniElement* FindValue(const XpIniElement& dictionary, const XpStringT& key, int32_t kind) {
    const XpIniElement* value = dictionary.GetElement(key);
    // The null test must come before GetType. A value of another kind gives the same null as an
    // absent key, so callers cannot tell the two apart.
    return value != nullptr && value->GetType() == kind ? value : nullptr;
}

}  // namespace

XpSerialize::~XpSerialize() = default;

bool XpSerialize::WriteReal(XpIniElement& dictionary, const XpStringT& key, double value) {
    XpIniElement* element = AddValue(dictionary, key, kXpIniReal);
    // The null test short-circuits, so the setter runs only on an element that was just added.
    return element != nullptr && element->SetReal(value) == kXpOk;
}

bool XpSerialize::WriteInt(XpIniElement& dictionary, const XpStringT& key, int32_t value) {
    XpIniElement* element = AddValue(dictionary, key, kXpIniInt);
    return element != nullptr && element->SetInt(value) == kXpOk;
}

bool XpSerialize::WriteString(XpIniElement& dictionary, const XpStringT& key,
                              const XpStringT& value) {
    XpIniElement* element = AddValue(dictionary, key, kXpIniString);
    return element != nullptr && element->SetString(value.GetCStr()) == kXpOk;
}

bool XpSerialize::WriteDate(XpIniElement& dictionary, const XpStringT& key,
                            const XpDateTime& value) {
    XpIniElement* element = AddValue(dictionary, key, kXpIniDate);
    return element != nullptr && element->SetDate(value) == kXpOk;
}

bool XpSerialize::ReadReal(const XpIniElement& dictionary, const XpStringT& key, double* value) {
    const XpIniElement* element = FindValue(dictionary, key, kXpIniReal);
    return element != nullptr && element->GetReal(value) == kXpOk;
}

bool XpSerialize::ReadFloat(const XpIniElement& dictionary, const XpStringT& key, float* value) {
    // Reading into a local keeps a default the caller has put in the output intact when the read
    // fails.
    double real = 0.0;
    if (!ReadReal(dictionary, key, &real)) {
        return false;
    }
    *value = static_cast<float>(real);
    return true;
}

bool XpSerialize::ReadInt(const XpIniElement& dictionary, const XpStringT& key, int32_t* value) {
    const XpIniElement* element = FindValue(dictionary, key, kXpIniInt);
    // The kind check alone is not enough: an integer element may hold 5000000000, which does not
    // fit the output and makes GetInt fail.
    return element != nullptr && element->GetInt(value) == kXpOk;
}

bool XpSerialize::ReadString(const XpIniElement& dictionary, const XpStringT& key,
                             XpStringT* value) {
    const XpIniElement* element = FindValue(dictionary, key, kXpIniString);
    return element != nullptr && element->GetString(value) == kXpOk;
}

bool XpSerialize::ReadDate(const XpIniElement& dictionary, const XpStringT& key,
                           XpDateTime* value) {
    const XpIniElement* element = FindValue(dictionary, key, kXpIniDate);
    return element != nullptr && element->GetDate(value) == kXpOk;
}
