/*
 * Holds the data offered to other programs and turns it into bytes on request. Files are kept as a
 * path list with its two text forms built in advance, while other formats are entries keyed by
 * MIME type, with either stored bytes or a renderer. A receiver's request goes through the same
 * availability check that decides what a target may see, then to the file texts and last to the
 * entries.
 */
#include "host/ui/HostDataSource.h"

#include <exception>
#include <utility>

#include "host/uicore/HostRegisteredNames.h"

namespace {

bool IsUnreservedInPath(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

std::vector<uint8_t> BytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

std::string HostDataSource::FileUri(const XpStringT& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : XpToUtf8(path)) {
        if (IsUnreservedInPath(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::string HostDataSource::UriList(const std::vector<XpStringT>& paths) {
    std::string list;
    for (const XpStringT& path : paths) {
        list += FileUri(path);
        list += "\r\n";
    }
    return list;
}

std::string HostDataSource::CopiedFiles(const std::vector<XpStringT>& paths) {
    std::string text = "copy";
    for (const XpStringT& path : paths) {
        text += '\n';
        text += FileUri(path);
    }
    return text;
}

// Replaces the earlier list and rebuilds both texts at once, so they always match files_. With no
// path accepted, copiedFiles_ is still "copy", but it is not offered because the other methods
// test files_ first.
size_t HostDataSource::SetFileList(const std::vector<XpStringT>& paths) {
    files_.clear();
    for (const XpStringT& path : paths) {
        const std::u16string_view view = path.GetView();
        if (!view.empty() && view.front() == u'/') {
            files_.push_back(path);
        }
    }
    uriList_ = UriList(files_);
    copiedFiles_ = CopiedFiles(files_);
    return files_.size();
}

bool HostDataSource::SetCached(uint32_t format, std::vector<uint8_t> bytes) {
    return Set(format, std::move(bytes), Renderer());
}

// The renderer is tested first, so an empty one leaves the format's present content as it was.
bool HostDataSource::SetDelayed(uint32_t format, Renderer renderer) {
    return renderer && Set(format, {}, std::move(renderer));
}

// Both fields are overwritten, so a format changes cleanly between cached and delayed. Formats
// that share a MIME type share one entry, and setting it again keeps its place in the offered
// order.
bool HostDataSource::Set(uint32_t format, std::vector<uint8_t> bytes, Renderer renderer) {
    std::string type = HostRegisteredNames::GetMimeType(format);
    if (type.empty()) {
        return false;
    }
    Entry* entry = Find(type);
    if (entry == nullptr) {
        entries_.push_back(Entry{std::move(type), {}, {}});
        entry = &entries_.back();
    }
    entry->bytes = std::move(bytes);
    entry->renderer = std::move(renderer);
    return true;
}

HostDataSource::Entry* HostDataSource::Find(std::string_view type) {
    for (Entry& entry : entries_) {
        if (entry.type == type) {
            return &entry;
        }
    }
    return nullptr;
}

const HostDataSource::Entry* HostDataSource::Find(std::string_view type) const {
    // The cast only reuses the search loop, which changes nothing; the result is const again for
    // the caller.
    return const_cast<HostDataSource*>(this)->Find(type);
}

std::vector<std::string> HostDataSource::MimeTypes(Target target) const {
    std::vector<std::string> types;
    if (!files_.empty()) {
        types.emplace_back(kUriListType);
        if (target == Target::Clipboard) {
            types.emplace_back(kCopiedFilesType);
        }
    }
    for (const Entry& entry : entries_) {
        types.push_back(entry.type);
    }
    return types;
}

bool HostDataSource::HasMimeType(std::string_view type, Target target) const {
    if (!files_.empty() &&
        (type == kUriListType || (type == kCopiedFilesType && target == Target::Clipboard))) {
        return true;
    }
    return Find(type) != nullptr;
}

bool HostDataSource::Render(std::string_view type, Target target,
                            std::vector<uint8_t>* bytes) const {
    if (!HasMimeType(type, target)) {
        return false;
    }
    if (!files_.empty() && type == kUriListType) {
        *bytes = BytesOf(uriList_);
        return true;
    }
    if (!files_.empty() && type == kCopiedFilesType) {
        *bytes = BytesOf(copiedFiles_);
        return true;
    }
    // Cannot be null here: the check at the top passed and the file types have been dealt with, so
    // the type must have come from an entry.
    const Entry* entry = Find(type);
    if (!entry->renderer) {
        *bytes = entry->bytes;
        return true;
    }
    // Receivers ask from inside the toolkit's event handling, where nothing may be thrown.
    try {
        // Rendering goes into a local vector, so a renderer that fails or throws halfway leaves
        // the caller's bytes untouched.
        std::vector<uint8_t> rendered;
        if (!entry->renderer(&rendered)) {
            return false;
        }
        *bytes = std::move(rendered);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
