#include "framework/XfObject.h"

#include <new>

XfObject::~XfObject() = default;

XfDocument::~XfDocument() = default;

XfPointer::~XfPointer() {
    if (m_owned) {
        ::operator delete(m_pointee);
    }
}
