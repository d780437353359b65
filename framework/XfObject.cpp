/*
 * Defines the destructors of the object classes; XfPointer's frees the storage it owns.
 */
#include "framework/XfObject.h"

#include <new>

XfObject::~XfObject() = default;

XfDocument::~XfDocument() = default;

XfPointer::~XfPointer() {
    if (owned_) {
        ::operator delete(pointee_);
    }
}
