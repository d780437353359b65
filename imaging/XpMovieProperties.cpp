/*
 * Keeps each movie property as a heap object under its (stream, id) key. A setter wraps the value
 * in one XpAnyTypeValue class and the matching getter names that same class, so the shared Get
 * template can compare type codes before it casts. Nothing is converted between types.
 */
#include "imaging/XpMovieProperties.h"

template <typename Value, typename T>
XpResult XpMovieProperties::Get(int32_t stream, int32_t id, T* value) const {
    if (value == nullptr) {
        return kXpErrNoOutput;
    }
    const auto found = values_.find({stream, id});
    if (found == values_.end()) {
        return kXpErrNoSuchProperty;
    }
    // The cast below depends on this check, since the code identifies the concrete class. An
    // unsigned value (code 2) asked for through GetInt32 (code 1) ends here instead of being
    // reinterpreted.
    if (found->second->GetType() != Value::kTypeCode) {
        return kXpErrPropertyType;
    }
    *value = static_cast<const Value&>(*found->second).Get();
    return kXpOk;
}

XpResult XpMovieProperties::GetInt32(int32_t stream, int32_t id, int32_t* value) const {
    return Get<XpAnyTypeValueInt32>(stream, id, value);
}

XpResult XpMovieProperties::GetUInt32(int32_t stream, int32_t id, uint32_t* value) const {
    return Get<XpAnyTypeValueUInt32>(stream, id, value);
}

XpResult XpMovieProperties::GetUInt64(int32_t stream, int32_t id, uint64_t* value) const {
    return Get<XpAnyTypeValueUInt64>(stream, id, value);
}

XpResult XpMovieProperties::GetString(int32_t stream, int32_t id, XpStringT* value) const {
    return Get<XpAnyTypeValueString>(stream, id, value);
}

XpResult XpMovieProperties::GetDouble(int32_t stream, int32_t id, double* value) const {
    return Get<XpAnyTypeValueDouble>(stream, id, value);
}

void XpMovieProperties::SetInt32(int32_t stream, int32_t id, int32_t value) {
    // try_emplace compares keys only, not types: after SetInt32(0, 7, 1), a SetUInt32(0, 7, 2)
    // changes nothing and GetUInt32 reports a type error.
    values_.try_emplace({stream, id}, std::make_unique<XpAnyTypeValueInt32>(value));
}

void XpMovieProperties::SetUInt32(int32_t stream, int32_t id, uint32_t value) {
    values_.try_emplace({stream, id}, std::make_unique<XpAnyTypeValueUInt32>(value));
}

void XpMovieProperties::SetUInt64(int32_t stream, int32_t id, uint64_t value) {
    values_.try_emplace({stream, id}, std::make_unique<XpAnyTypeValueUInt64>(value));
}

void XpMovieProperties::SetString(int32_t stream, int32_t id, const XpStringT& value) {
    values_.try_emplace({stream, id}, std::make_unique<XpAnyTypeValueString>(value));
}

void XpMovieProperties::SetDouble(int32_t stream, int32_t id, double value) {
    values_.try_emplace({stream, id}, std::make_unique<XpAnyTypeValueDouble>(value));
}
