/*
 * Hands out ids for names from one table shared by messages and clipboard formats. Register finds
 * or adds a name under the mutex; ids are positions in the vector plus kFirstId, so entries are
 * never removed or reordered. MIME types are not stored but computed from the name each time.
 */
#include "host/uicore/HostRegisteredNames.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string Folded(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        c = FoldAscii(c);
    }
    return folded;
}

struct Table {
    std::mutex mutex;
    std::map<std::u16string, uint32_t> ids;  // by folded name
    std::vector<std::u16string> names;       // index id - kFirstId: the name as first given
};

Table& TheTable() {
    static Table table;
    return table;
}

uint32_t Register(std::u16string_view name) {
    if (name.empty()) {
        return 0;
    }
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::u16string key = Folded(name);
    if (auto it = table.ids.find(key); it != table.ids.end()) {
        return it->second;
    }
    // The third new name gets 0xC000 + 2 = 0xC002; after 0x4000 names the next id would be
    // 0x10000, which is refused before the table changes.
    const uint32_t id = HostRegisteredNames::kFirstId + static_cast<uint32_t>(table.names.size());
    if (id > HostRegisteredNames::kLastId) {
        return 0;
    }
    table.ids.emplace(key, id);
    table.names.emplace_back(name);
    return id;
}

}  // namespace

uint32_t HostRegisteredNames::RegisterMessage(std::u16string_view name) {
    return Register(name);
}

HostRegisteredNames::ClipboardFormat HostRegisteredNames::RegisterClipboardFormat(
    std::u16string_view name) {
    ClipboardFormat format;
    format.id = Register(name);
    if (format.id != 0) {
        format.mimeType = MimeTypeFor(name);
    }
    return format;
}

std::u16string HostRegisteredNames::GetName(uint32_t id) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
    if (id < kFirstId || id - kFirstId >= table.names.size()) {
        return std::u16string();
    }
    return table.names[id - kFirstId];
}

std::string HostRegisteredNames::GetMimeType(uint32_t id) {
    const std::u16string name = GetName(id);
    return name.empty() ? std::string() : MimeTypeFor(name);
}

uint32_t HostRegisteredNames::FindByMimeType(std::string_view mimeType) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (size_t i = 0; i < table.names.size(); ++i) {
        // Different names can give one type, as "a b" and "a-b" do; the one registered first wins.
        if (MimeTypeFor(table.names[i]) == mimeType) {
            return kFirstId + static_cast<uint32_t>(i);
        }
    }
    return 0;
}

std::string HostRegisteredNames::MimeTypeFor(std::u16string_view name) {
    std::string type = "application/x-orv-";
    for (char16_t c : name) {
        c = FoldAscii(c);
        // "My Format" becomes "application/x-orv-my-format".
        const bool kept =
            (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'+';
        type.push_back(kept ? static_cast<char>(c) : '-');
    }
    return type;
}
