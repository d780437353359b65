/*
 * Looks up texts by key path, follows links between entries and fills in format arguments. The
 * free functions ask the application's tables in turn and stop at the first non-empty text. Within
 * a table, GetString and GetStringOrOther call each other to follow links and share one depth
 * count. FormatV goes back out to XfGetString for its format, and error texts are built on
 * FormatV.
 */
#include "framework/XfStringsManager.h"

#include <vector>

#include "framework/XfApplication.h"
#include "platform/XpIniDict.h"

namespace {

// Links between keys are followed this deep at most, so that a table whose entries link to each
// other in a cycle gives an empty text instead of recursing without end.
constexpr int kMaxLinkDepth = 8;

bool StartsWith(const XpStringT& text, const char16_t* prefix) {
    return text.GetView().starts_with(prefix);
}

std::vector<XpSharedPtr<XfStringsManager>> Tables() {
    XfApplication* application = XfGetApplication();
    if (application == nullptr) {
        return {};
    }
    return application->GetStringTables();
}

// The text of a string element; empty for none or any other kind.
XpStringT TextOf(const XpIniElement* element) {
    XpStringT text;
    if (element != nullptr && element->GetType() == kXpIniString) {
        (void)element->GetString(&text);
    }
    return text;
}

}  // namespace

XfStringsManager::XfStringsManager() : tree_(std::make_unique<XpIniDict>()) {}

XfStringsManager::~XfStringsManager() = default;

XpResult XfStringsManager::Load(const XpStringT& path) {
    return tree_->LoadFile(path);
}

bool XfStringsManager::Contains(const XpStringT& key) const {
    return tree_->GetElement(key) != nullptr;
}

XpStringT XfStringsManager::GetRawText(const XpStringT& key) const {
    const XpIniElement* element = tree_->GetElement(key);
    // A key may name a folder; its text is then the folder's "Name" entry.
    if (element != nullptr && element->GetType() == kXpIniDict) {
        element = element->GetElement(u"Name");
    }
    return TextOf(element);
}

XpStringT XfStringsManager::GetString(const XpStringT& key) const {
    return GetString(key, 0);
}

XpStringT XfStringsManager::GetString(const XpStringT& key, int depth) const {
    const XpStringT text = GetRawText(key);
    // The absolute mark must be tested first, since "::/" also begins with "::". Cutting three
    // characters turns "::/A/B" into the key "A/B".
    if (StartsWith(text, u"::/")) {
        return depth < kMaxLinkDepth ? GetString(text.Right(text.GetLength() - 3), depth + 1)
                                     : XpStringT();
    }
    if (StartsWith(text, u"::")) {
        // A relative link is resolved beside the key: "A/B" with the text "::C" leads to entry "C"
        // of "A". A key without a slash has no folder, so its text is returned as it stands.
        const int32_t slash = key.ReverseFindChar(u'/');
        if (slash < 0) {
            return text;
        }
        return depth < kMaxLinkDepth
                   ? GetStringOrOther(key.Left(slash), text.Right(text.GetLength() - 2), depth + 1)
                   : XpStringT();
    }
    return text;
}

XpStringT XfStringsManager::GetStringOrOther(const XpStringT& folder, const XpStringT& name) const {
    return GetStringOrOther(folder, name, 0);
}

XpStringT XfStringsManager::GetStringOrOther(const XpStringT& folder, const XpStringT& name,
                                             int depth) const {
    const XpIniElement* dictionary = tree_->GetElement(folder);
    if (dictionary == nullptr || dictionary->GetType() != kXpIniDict) {
        return XpStringT();
    }
    const XpIniElement* entry = dictionary->GetElement(name);
    if (entry == nullptr || entry->GetType() != kXpIniString) {
        entry = dictionary->GetElement(u"Other");
    }
    const XpStringT text = TextOf(entry);
    if (StartsWith(text, u"::/")) {
        return depth < kMaxLinkDepth ? GetString(text.Right(text.GetLength() - 3), depth + 1)
                                     : XpStringT();
    }
    // The linked name is sought in the same folder. If "Other" links to a missing entry, the
    // lookup lands on "Other" again until the depth limit gives the empty text.
    if (StartsWith(text, u"::")) {
        return depth < kMaxLinkDepth
                   ? GetStringOrOther(folder, text.Right(text.GetLength() - 2), depth + 1)
                   : XpStringT();
    }
    return text;
}

XpStringT XfStringsManager::FormatV(const XpStringT& key, const XpFormatArg* args,
                                    int32_t count) const {
    // The format comes from all the application's tables, not just this one, with its links
    // already followed.
    const XpStringT format = XfGetString(key);
    if (format.IsEmpty()) {
        return format;
    }
    // A text may use fewer of the caller's arguments than it is given, as a C format may: the
    // arguments left over are ignored. Too few or mistyped arguments still give the empty text.
    char16_t buffer[kXfFormatBufferLength] = {};
    int32_t length = -1;
    // Tries all the arguments first and drops one from the end after each refusal: with two
    // arguments and a text that uses one, the second try succeeds.
    for (int32_t used = count; used >= 0 && length < 0; --used) {
        length = XpFormatToBuffer(buffer, kXfFormatBufferLength, format.GetCStr(), args, used);
    }
    if (length < 0) {
        return XpStringT();
    }
    // `length` can exceed the buffer: 1500 leaves 1023 characters, or 1022 when the last of them
    // is the first half of a pair.
    int32_t kept = length < kXfFormatBufferLength ? length : kXfFormatBufferLength - 1;
    // A cut must not leave half of a surrogate pair at the end.
    if (kept < length && kept > 0 && buffer[kept - 1] >= 0xD800 && buffer[kept - 1] <= 0xDBFF) {
        --kept;
    }
    return XpStringT(buffer, kept);
}

XpStringT XfStringsManager::GetErrorStringV(XpResult code, const XpFormatArg* args,
                                            int32_t count) const {
    const XpStringT name = XfGetErrorCategoryName(code);
    if (name.IsEmpty()) {
        return GetStringOrOther(u"Errors/Generic", u"Other");
    }
    const XpStringT folder = XpStringT(u"Errors/") + name + u"/";
    XpStringT key;
    // The low six bits choose the entry: 0x0145 is category 1, "File", and 0x45 & 0x3F is 5, so
    // the key is "Errors/File/5".
    key.Format(u"%s%d", folder, static_cast<int32_t>(code & 0x3F));
    if (!Contains(key)) {
        return FormatV(folder + u"Other", args, count);
    }
    XpStringT text = FormatV(key, args, count);
    // A text that still begins with a link mark after formatting is followed once more with the
    // same arguments; a relative name is sought in the error's own folder.
    if (StartsWith(text, u"::/")) {
        text = FormatV(text.Right(text.GetLength() - 3), args, count);
    } else if (StartsWith(text, u"::")) {
        text = FormatV(folder + text.Right(text.GetLength() - 2), args, count);
    }
    return text;
}

XpStringT XfGetErrorCategoryName(XpResult code) {
    // Takes bits 8 to 14, so 0x4005 gives 64, which shares its folder with 6.
    const int32_t category = (code >> 8) & 0x7F;
    switch (category) {
        case 0:
            return u"Generic";
        case 1:
            return u"File";
        case 2:
            return u"Thread";
        case 4:
            return u"Memory";
        case 5:
            return u"Ini";
        case 6:
        case 64:
            return u"DocumentRead";
        default:
            return XpStringT();
    }
}

XpStringT XfGetString(const XpStringT& key) {
    for (const auto& table : Tables()) {
        XpStringT text = table->GetString(key);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    return XpStringT();
}

// Each table applies its own "Other" fallback, so an earlier table's "Other" wins over the exact
// name in a later one.
XpStringT XfGetStringOrOther(const XpStringT& folder, const XpStringT& name) {
    for (const auto& table : Tables()) {
        XpStringT text = table->GetStringOrOther(folder, name);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    return XpStringT();
}

XpStringT XfFormatStringV(const XpStringT& key, const XpFormatArg* args, int32_t count) {
    for (const auto& table : Tables()) {
        XpStringT text = table->FormatV(key, args, count);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    return XpStringT();
}

XpStringT XfGetErrorStringV(XpResult code, const XpFormatArg* args, int32_t count) {
    for (const auto& table : Tables()) {
        XpStringT text = table->GetErrorStringV(code, args, count);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    return XpStringT();
}

XpStringT XfGetErrorStringWithPath(XpResult code, const XpStringT& path) {
    XpStringT text = XfGetErrorString(code, path);
    // Searches the finished text, not the format, so a path cut short by the buffer limit also
    // counts as missing and is added in full.
    if (!path.IsEmpty() && text.GetView().find(path.GetView()) == std::u16string_view::npos) {
        text += XpStringT(u"\n") + path;
    }
    return text;
}

XpStringT XfGetLensName(int32_t lensId) {
    // The unsigned comparison sends negative ids to the division too: 255 gives "255", 2561 gives
    // "256" and -1 gives "0".
    const int32_t entry = static_cast<uint32_t>(lensId) < 256 ? lensId : lensId / 10;
    XpStringT name;
    name.Format(u"%d", entry);
    return XfGetStringOrOther(u"LensTable", name);
}
