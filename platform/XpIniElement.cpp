/*
 * Builds typed values by kind and resolves "/" paths through nested containers. A path call peels
 * off the first step, looks it up among its own items and hands the rest to that child through the
 * same virtual method, so each level of the tree handles one step. A path that runs into a scalar
 * ends in the base class's default answers. New values come from one factory and enter their
 * container only after the checks have passed, so a failed addition leaves the tree as it was.
 */
#include "platform/XpIniElement.h"

#include <climits>
#include <new>
#include <utility>

#include "platform/XpAbstractFile.h"
#include "platform/XpIniDict.h"
#include "platform/XpTextToNumber.h"

namespace {

// Splits a path at its first "/": the step for this container and, when there is a "/", the
// rest for the child the step names.
bool SplitPath(const XpStringT& path, XpStringT* step, XpStringT* rest) {
    // "a/b/c" gives the step "a" and the rest "b/c"; "/x" gives an empty step, which a dictionary
    // looks up as the empty key.
    const int32_t slash = path.FindChar(u'/');
    if (slash < 0) {
        *step = path;
        // The rest is left unwritten here, so callers may use it only after a true answer.
        return false;
    }
    *step = path.Left(slash);
    *rest = path.Mid(slash + 1, path.GetLength());
    return true;
}

}  // namespace

XpIniElement::~XpIniElement() = default;

XpResult XpIniElement::Create(int32_t kind, const XpIniInitialValue& initial,
                              std::unique_ptr<XpIniElement>* element) {
    // Resetting before the switch is what leaves the caller with null on each failing return.
    element->reset();
    try {
        switch (kind) {
            case kXpIniBool:
                *element = std::make_unique<XpIniBool>(initial.number != 0);
                break;
            case kXpIniInt:
                *element = std::make_unique<XpIniInt>(initial.number);
                break;
            case kXpIniReal:
                *element = std::make_unique<XpIniReal>();
                break;
            case kXpIniString:
                *element = std::make_unique<XpIniString>(initial.text);
                break;
            case kXpIniMemChunk:
                *element = std::make_unique<XpIniMemChunk>();
                break;
            case kXpIniDate:
                *element = std::make_unique<XpIniDate>();
                break;
            case kXpIniArray:
                *element = std::make_unique<XpIniArray>();
                break;
            case kXpIniDict:
                *element = std::make_unique<XpIniDict>();
                break;
            default:
                return kXpErrIniUnknownKind;
        }
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}

// From here on come the defaults for operations a kind does not support. With an integer stored
// under "a", looking up "a/b" in a dictionary calls GetElement("b") on the integer and gets null,
// while adding or removing at that path gets kXpErrIniWrongKind rather than kXpErrIniNoElement.
int32_t XpIniElement::GetCount() const {
    return 0;
}
XpIniElement* XpIniElement::GetElement(const XpStringT&) const {
    return nullptr;
}
XpIniElement* XpIniElement::GetAt(int32_t) const {
    return nullptr;
}
XpResult XpIniElement::RemoveElement(const XpStringT&) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::RemoveAt(int32_t) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::LoadFile(const XpStringT&) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SaveFile(const XpStringT&) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::AddElement(const XpStringT&, int32_t, const XpIniInitialValue&) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::InsertAt(int32_t, int32_t, const XpIniInitialValue&) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetMemChunk(XpAbstractFile&) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetDate(XpDateTime*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetString(XpStringT*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetReal(double*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetInt64(int64_t*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetInt(int32_t*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::GetBool(bool*) const {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SetMemChunk(XpAbstractFile&, int64_t, int64_t) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SetDate(const XpDateTime&) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SetString(const char16_t*) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SetReal(double) {
    return kXpErrIniWrongKind;
}
XpResult XpIniElement::SetInt(int64_t) {
    return kXpErrIniWrongKind;
}

// Scalars.

XpResult XpIniBool::GetBool(bool* value) const {
    *value = value_;
    return kXpOk;
}
// The base class has no such setter, so a caller needs the XpIniBool itself and not just an
// XpIniElement pointer.
XpResult XpIniBool::SetBool(int flag) {
    value_ = flag != 0;
    return kXpOk;
}

XpResult XpIniInt::GetInt64(int64_t* value) const {
    *value = value_;
    return kXpOk;
}
// The output is written even when the answer is an error: 4294967297 (2^32 + 1) writes 1 and gives
// kXpErrIniRange, while -1 passes through the unsigned cast and comes back as -1 with kXpOk.
XpResult XpIniInt::GetInt(int32_t* value) const {
    *value = static_cast<int32_t>(static_cast<uint32_t>(value_));
    return value_ >= INT32_MIN && value_ <= INT32_MAX ? kXpOk : kXpErrIniRange;
}
XpResult XpIniInt::SetInt(int64_t value) {
    value_ = value;
    return kXpOk;
}

XpResult XpIniReal::GetReal(double* value) const {
    *value = value_;
    return kXpOk;
}
XpResult XpIniReal::SetReal(double value) {
    value_ = value;
    return kXpOk;
}

XpResult XpIniString::GetString(XpStringT* value) const {
    *value = value_;
    return kXpOk;
}
XpResult XpIniString::SetString(const char16_t* value) {
    value_ = value;
    return kXpOk;
}

XpResult XpIniDate::GetDate(XpDateTime* value) const {
    *value = value_;
    return kXpOk;
}
XpResult XpIniDate::SetDate(const XpDateTime& value) {
    value_ = value;
    return kXpOk;
}

XpResult XpIniMemChunk::GetMemChunk(XpAbstractFile& target) const {
    // A stream without a buffer yet refuses the resize; the write then starts it.
    (void)target.SetSize(0);
    if (bytes_.empty()) {
        return kXpOk;
    }
    return target.Write(bytes_.data(), static_cast<int64_t>(bytes_.size()), nullptr);
}

XpResult XpIniMemChunk::SetMemChunk(XpAbstractFile& source, int64_t offset, int64_t size) {
    const XpResult sought = source.Seek(offset, kXpSeekBegin);
    if (sought != kXpOk) {
        return sought;
    }
    // The seek has to come first, because the rest is measured from the position it set: offset 30
    // in a stream of 100 bytes leaves 70.
    if (size == -1) {
        size = source.GetSize() - source.Tell();
    }
    // Catches negative sizes from the caller as well as a position beyond the stream's end; cast
    // to size_t, either would become a huge length.
    if (size < 0) {
        return kXpErrFileInvalidArg;
    }
    try {
        // Reading goes into a local buffer that replaces the chunk's bytes only once it is full,
        // which is how a failed read keeps the old ones.
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size > 0) {
            int64_t got = 0;
            const XpResult read = source.Read(bytes.data(), size, &got);
            if (read != kXpOk) {
                return read;
            }
            if (got != size) {  // streams that report a short read as success
                return kXpErrFileEof;
            }
        }
        bytes_ = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    } catch (const std::length_error&) {
        // A vector throws length_error, not bad_alloc, for a size above its maximum.
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}

// Arrays.

XpIniArray::~XpIniArray() {
    // The language standard does not fix the order in which a vector destroys its items, so they
    // are released one by one here.
    for (std::unique_ptr<XpIniElement>& item : items_) {
        item.reset();
    }
}

int32_t XpIniArray::GetCount() const {
    return static_cast<int32_t>(items_.size());
}

XpIniElement* XpIniArray::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return items_[static_cast<size_t>(index)].get();
}

XpIniElement* XpIniArray::GetElement(const XpStringT& path) const {
    XpStringT step, rest;
    const bool deeper = SplitPath(path, &step, &rest);
    // For "2/name" the item at index 2 is asked for "name". GetAt checks the range, so a number
    // outside the array ends as null.
    XpIniElement* item = GetAt(XpTextToInt32(step));
    if (item == nullptr || !deeper) {
        return item;
    }
    return item->GetElement(rest);
}

XpResult XpIniArray::RemoveAt(int32_t index) {
    if (index < 0 || index >= GetCount()) {
        return kXpErrIniNoElement;
    }
    // Later items move down by one: after index 1 of three is removed, the old index 2 is found at
    // 1. Code that removes while walking by index must allow for this.
    items_.erase(items_.begin() + index);
    return kXpOk;
}

XpResult XpIniArray::RemoveElement(const XpStringT& path) {
    XpStringT step, rest;
    if (!SplitPath(path, &step, &rest)) {
        return RemoveAt(XpTextToInt32(step));
    }
    XpIniElement* item = GetAt(XpTextToInt32(step));
    if (item == nullptr) {
        return kXpErrIniNoElement;
    }
    return item->RemoveElement(rest);
}

XpResult XpIniArray::InsertAt(int32_t index, int32_t kind, const XpIniInitialValue& initial) {
    // -1 means the end only for insertion; GetAt and RemoveAt treat it as out of range.
    if (index == -1) {
        index = GetCount();
    }
    if (index < 0 || index > GetCount()) {
        return kXpErrIniNoElement;
    }
    std::unique_ptr<XpIniElement> element;
    const XpResult made = Create(kind, initial, &element);
    if (made != kXpOk) {
        return made;
    }
    try {
        // Only the owning pointers move when the vector shifts or grows, so borrowed pointers to
        // the other items stay valid, though their indexes may change.
        items_.insert(items_.begin() + index, std::move(element));
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}

XpResult XpIniArray::AddElement(const XpStringT& path, int32_t kind,
                                const XpIniInitialValue& initial) {
    XpStringT step, rest;
    if (!SplitPath(path, &step, &rest)) {
        // An occupied index is no duplicate here: the new value takes that place and the items
        // from there on move up by one.
        return InsertAt(XpTextToInt32(step), kind, initial);
    }
    XpIniElement* item = GetAt(XpTextToInt32(step));
    if (item == nullptr) {
        return kXpErrIniNoElement;
    }
    return item->AddElement(rest, kind, initial);
}

// Dictionaries (their documents are in XpIniDict.cpp).

XpIniDict::~XpIniDict() {
    RemoveAll();
}

XpIniDict* XpIniDict::Create() {
    XpIniDict* dictionary = new (std::nothrow) XpIniDict();
    if (dictionary != nullptr) {
        // The only place that sets the flag. Dictionaries made by the factory as children of a
        // tree keep it false, so Destroy refuses them and their container remains the sole owner.
        dictionary->heapOwned_ = true;
    }
    return dictionary;
}

bool XpIniDict::Destroy(XpIniDict* dictionary) {
    if (dictionary == nullptr || !dictionary->heapOwned_) {
        return false;
    }
    delete dictionary;
    return true;
}

void XpIniDict::RemoveAll() {
    // Erasing from the front gives the destructor its key order, since a map's own teardown order
    // is not specified.
    while (!items_.empty()) {
        items_.erase(items_.begin());
    }
}

int32_t XpIniDict::GetCount() const {
    return static_cast<int32_t>(items_.size());
}

XpIniElement* XpIniDict::GetElement(const XpStringT& path) const {
    XpStringT step, rest;
    const bool deeper = SplitPath(path, &step, &rest);
    // A step never contains "/", so a key that does cannot be reached through a path.
    const auto found = items_.find(step);
    if (found == items_.end()) {
        return nullptr;
    }
    return deeper ? found->second->GetElement(rest) : found->second.get();
}

XpResult XpIniDict::RemoveElement(const XpStringT& path) {
    XpStringT step, rest;
    const bool deeper = SplitPath(path, &step, &rest);
    const auto found = items_.find(step);
    if (found == items_.end()) {
        return kXpErrIniNoElement;
    }
    if (deeper) {
        return found->second->RemoveElement(rest);
    }
    // Destroys the value with everything below it.
    items_.erase(found);
    return kXpOk;
}

XpResult XpIniDict::AddElement(const XpStringT& path, int32_t kind,
                               const XpIniInitialValue& initial) {
    XpStringT step, rest;
    if (SplitPath(path, &step, &rest)) {
        const auto found = items_.find(step);
        // Missing containers are not created on the way: adding "a/b" to an empty dictionary fails
        // until "a" has been added.
        if (found == items_.end()) {
            return kXpErrIniNoElement;
        }
        return found->second->AddElement(rest, kind, initial);
    }
    // Must precede the insertion, because emplace leaves an existing key's value in place and
    // would drop the new one without an error. It also comes before the kind is looked at, so a
    // present key with an unknown kind answers kXpErrIniDuplicate.
    if (items_.find(step) != items_.end()) {
        return kXpErrIniDuplicate;
    }
    std::unique_ptr<XpIniElement> element;
    // The qualification is needed: this class's own Create, which takes no arguments, hides the
    // factory of the base.
    const XpResult made = XpIniElement::Create(kind, initial, &element);
    if (made != kXpOk) {
        return made;
    }
    try {
        items_.emplace(step, std::move(element));
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}
