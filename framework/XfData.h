// XfData<T>, the typed payload of notifications. Immutable after construction; may be read
// from any thread.
#pragma once

#include <utility>

#include "framework/XfObject.h"

// A typed payload: the receiver casts the notification's data to XpSharedPtr<XfData<T>> (an
// empty pointer when the payload is of another type) and reads `value`. The system's "long" is
// int32_t, its "unsigned long" uint32_t.
template <typename T>
class XfData : public XfObject {
  public:
    explicit XfData(T initial) : value(std::move(initial)) {}

    const T value;
};
