/*
 * Wraps one key of the settings store and turns its raw bytes into booleans, numbers, texts, byte
 * blocks and lists. OpenKey fills key_; the typed getters then go through Read and the setters
 * through Write, which check the open state and the access bits before the store is reached. The
 * helpers in the unnamed namespace fix the byte layout that both directions share. The two static
 * deletes need no open object and go straight to the store.
 */
#include "platform/XpRegistry.h"

#include <cstring>
#include <memory>

namespace {

XpRegistryHive HiveOf(int32_t root) {
    return root == kXpRegistryRootMachine ? XpRegistryHive::kMachine : XpRegistryHive::kUser;
}

std::u16string_view ViewOf(const XpStringT& text) {
    return text.GetView();
}

XpStringT FromView(std::u16string_view text) {
    return XpStringT(text);
}

// A text as the store keeps a string value: UTF-16LE with its terminator.
std::vector<uint8_t> StringBytes(const XpStringT& text) {
    std::vector<uint8_t> bytes;
    // One code unit more than the text for the terminator, two bytes each: "AB" reserves 6 and
    // gives 41 00 42 00 00 00.
    bytes.reserve((static_cast<size_t>(text.GetLength()) + 1) * 2);
    for (char16_t c : text.GetView()) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The text of a string value: up to its first terminator, and to its end when it has none
// (an odd last byte is the low half of a last code unit).
XpStringT StringOf(const std::vector<uint8_t>& data) {
    std::u16string text;
    for (size_t i = 0; i < data.size(); i += 2) {
        const char16_t c =
            static_cast<char16_t>(data[i] | (i + 1 < data.size() ? data[i + 1] << 8 : 0));
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return FromView(text);
}

// Shifts fix the little-endian order whatever the machine's own: 0x12345678 becomes 78 56 34 12.
std::vector<uint8_t> DwordBytes(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// A 32-bit value of one to four bytes, little-endian; false for none or more than four.
bool DwordOf(const XpRegistryValue& value, uint32_t* out) {
    if (value.type != kXpRegDword || value.data.empty() || value.data.size() > 4) {
        return false;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < value.data.size(); ++i) {
        // Bytes 34 12 give 0x34 | 0x1200 = 0x1234. The cast comes before the shift so that a
        // fourth byte of 0x80 or more does not reach the sign bit of an int.
        v |= static_cast<uint32_t>(value.data[i]) << (8 * i);
    }
    *out = v;
    return true;
}

XpStringT ItemName(const XpStringT& name, size_t index) {
    XpStringT item;
    item.Format(u"%s%d", name, static_cast<int32_t>(index));
    return item;
}

std::vector<XpStringT> ToStrings(const std::vector<std::u16string>& names) {
    std::vector<XpStringT> out;
    out.reserve(names.size());
    for (const auto& n : names) {
        out.push_back(FromView(n));
    }
    return out;
}

}  // namespace

XpRegistry::XpRegistry() = default;

XpRegistry::~XpRegistry() = default;

XpRegistry* XpRegistry::Open(const XpStringT& path, int32_t root, int32_t access) {
    auto registry = std::make_unique<XpRegistry>();
    if (registry->OpenKey(path, root, access) != kXpOk) {
        return nullptr;
    }
    return registry.release();
}

XpRegistry* XpRegistry::OpenSubKey(const XpRegistry* parent, const XpStringT& subPath,
                                   int32_t access) {
    if (parent == nullptr || !parent->IsOpen()) {
        return nullptr;
    }
    // An access of 0 or 4, say, has neither bit, so the parent's is taken; under a writing parent
    // a missing subkey is then created.
    if ((access & kXpRegistryReadWrite) == 0) {
        access = parent->GetAccess();
    }
    return Open(parent->GetPath() + u"/" + subPath, parent->GetRoot(), access);
}

void XpRegistry::Close(XpRegistry* registry) {
    if (registry != nullptr) {
        (void)registry->CloseKey();
        delete registry;
    }
}

XpResult XpRegistry::OpenKey(const XpStringT& path, int32_t root, int32_t access) {
    // The old key goes before the new one is tried, so a failed open leaves the object closed
    // while path_, root_ and access_ keep their earlier values.
    if (IsOpen()) {
        (void)CloseKey();
    }
    if ((access & kXpRegistryReadWrite) == 0) {
        return kXpErrGeneral;
    }
    IXpRegistryStore* store = XpGetRegistryStore();
    if (store == nullptr) {
        return kXpErrGeneral;
    }
    const XpStringT native = ToNativePath(path);
    // The write bit decides: access 2 or 3 creates the key if needed, access 1 just opens it, so a
    // plain reader gets a failure for a missing key.
    std::unique_ptr<IXpRegistryKey> key =
        (access & kXpRegistryWrite) != 0
            ? store->CreateKey(HiveOf(root), ViewOf(native))
            : store->OpenKey(HiveOf(root), ViewOf(native), XpRegistryKeyAccess::kRead);
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    key_ = std::move(key);
    path_ = path;
    root_ = root;
    access_ = access;
    return kXpOk;
}

XpResult XpRegistry::CloseKey() {
    if (!IsOpen()) {
        return kXpErrGeneral;
    }
    // Path, root and access stay as they were, which is why the access checks must test IsOpen as
    // well.
    key_.reset();
    return kXpOk;
}

bool XpRegistry::CanRead() const {
    return IsOpen() && (access_ & kXpRegistryRead) != 0;
}

bool XpRegistry::Read(const XpStringT& name, XpRegistryValue* value) const {
    // The converted name is a temporary that lives until the end of the whole expression, so the
    // view into it stays valid during the store call.
    return CanRead() && key_->GetValue(ViewOf(ToNativePath(name)), value);
}

XpResult XpRegistry::Write(const XpStringT& name, uint32_t type, const std::vector<uint8_t>& data) {
    if (!IsOpen() || (access_ & kXpRegistryWrite) == 0) {
        return kXpErrGeneral;
    }
    return key_->SetValue(ViewOf(ToNativePath(name)), type, data) ? kXpOk : kXpErrGeneral;
}

bool XpRegistry::HasValue(const XpStringT& name) const {
    XpRegistryValue value;
    // The type is not looked at. A stored empty text counts as present, since its terminator gives
    // it two bytes; a value without data does not.
    return Read(name, &value) && !value.data.empty();
}

bool XpRegistry::GetBool(const XpStringT& name, bool defaultValue) const {
    XpRegistryValue value;
    uint32_t v = 0;
    return Read(name, &value) && DwordOf(value, &v) ? v != 0 : defaultValue;
}

uint32_t XpRegistry::GetDword(const XpStringT& name, uint32_t defaultValue) const {
    XpRegistryValue value;
    uint32_t v = 0;
    return Read(name, &value) && DwordOf(value, &v) ? v : defaultValue;
}

XpStringT XpRegistry::GetString(const XpStringT& name, const XpStringT& defaultValue) const {
    XpRegistryValue value;
    if (!Read(name, &value) || value.type != kXpRegSz) {
        return defaultValue;
    }
    return StringOf(value.data);
}

bool XpRegistry::GetBinary(const XpStringT& name, void* buffer, uint32_t* size) const {
    XpRegistryValue value;
    // A buffer that is too small gives false and leaves *size unchanged. A null buffer passes only
    // for empty data, and the copy below is then skipped because memcpy needs valid pointers even
    // for zero bytes.
    if (size == nullptr || !Read(name, &value) || value.type != kXpRegBinary ||
        value.data.size() > *size || (buffer == nullptr && !value.data.empty())) {
        return false;
    }
    if (!value.data.empty()) {
        std::memcpy(buffer, value.data.data(), value.data.size());
    }
    *size = static_cast<uint32_t>(value.data.size());
    return true;
}

XpResult XpRegistry::SetBool(const XpStringT& name, bool value) {
    return Write(name, kXpRegDword, DwordBytes(value ? 1 : 0));
}

XpResult XpRegistry::SetDword(const XpStringT& name, uint32_t value) {
    return Write(name, kXpRegDword, DwordBytes(value));
}

XpResult XpRegistry::SetString(const XpStringT& name, const XpStringT& text) {
    return Write(name, kXpRegSz, StringBytes(text));
}

XpResult XpRegistry::SetStringList(const XpStringT& name, const std::vector<XpStringT>& items) {
    // The count goes first, and the loop stops at the first item that fails. An empty list stores
    // a count of 0, which GetStringList reads back as an empty list, not as the defaults.
    XpResult result = SetDword(name + u"Count", static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size() && result == kXpOk; ++i) {
        result = SetString(ItemName(name, i), items[i]);
    }
    return result;
}

std::vector<XpStringT> XpRegistry::GetStringList(const XpStringT& name,
                                                 const std::vector<XpStringT>& defaults) const {
    const XpStringT countName = name + u"Count";
    if (!HasValue(countName)) {
        return defaults;
    }
    std::vector<XpStringT> result;
    const uint32_t count = GetDword(countName, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // A missing item falls back on the default at its own index, or on an empty text past
        // their end: with a count of 3 and two defaults, item 1 can become defaults[1] and item 2
        // an empty text.
        result.push_back(
            GetString(ItemName(name, i), i < defaults.size() ? defaults[i] : XpStringT()));
    }
    return result;
}

std::vector<XpStringT> XpRegistry::EnumSubKeys() const {
    std::vector<std::u16string> names;
    if (!CanRead() || !key_->EnumSubKeys(&names)) {
        return {};
    }
    return ToStrings(names);
}

std::vector<XpStringT> XpRegistry::EnumValues() const {
    std::vector<std::u16string> names;
    if (!CanRead() || !key_->EnumValues(&names)) {
        return {};
    }
    return ToStrings(names);
}

XpResult XpRegistry::DeleteKey(const XpStringT& path, int32_t root) {
    IXpRegistryStore* store = XpGetRegistryStore();
    if (store == nullptr) {
        return kXpErrGeneral;
    }
    return store->DeleteKeyTree(HiveOf(root), ViewOf(path)) ? kXpOk : kXpErrGeneral;
}

XpResult XpRegistry::DeleteValue(const XpStringT& path, int32_t root) {
    const int32_t split = path.ReverseFindChar(u'\\');
    const std::u16string_view whole = ViewOf(path);
    // For "A\B\C" the split is 3: key path "A\B", value name "C". Without a separator it is -1,
    // the key path is empty and the whole text names the value. Both views point into path, which
    // outlives the store calls.
    const std::u16string_view keyPath = split < 0 ? std::u16string_view() : whole.substr(0, split);
    const std::u16string_view valueName = split < 0 ? whole : whole.substr(split + 1);

    IXpRegistryStore* store = XpGetRegistryStore();
    std::unique_ptr<IXpRegistryKey> key =
        store != nullptr ? store->OpenKey(HiveOf(root), keyPath, XpRegistryKeyAccess::kReadWrite)
                         : nullptr;
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    return key->DeleteValue(valueName) ? kXpOk : kXpErrGeneral;
}

XpStringT XpRegistry::ToNativePath(const XpStringT& text) {
    XpStringT native = text;
    native.Replace(u"/", u"\\");
    return native;
}
