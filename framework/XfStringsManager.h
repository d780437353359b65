// String tables and text lookup. No user-visible text is built into the program: captions,
// messages, format texts and error texts are looked up by slash-separated key paths in
// property-list tables installed beside the program. A table value may link to another key
// ("::/A/B", absolute) or to an entry of its own folder ("::Name", falling back to the folder's
// "Other"). The free functions search the application's tables in order and give the first
// non-empty text. Tables are loaded at start-up and only read afterwards: every lookup is safe
// from any thread and takes no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/XpFormat.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpIniDict;

// Formatted texts are cut to this many characters, terminator included.
constexpr int32_t kXfFormatBufferLength = 1024;

class XfStringsManager {
  public:
    // An empty table.
    XfStringsManager();
    virtual ~XfStringsManager();

    XfStringsManager(const XfStringsManager&) = delete;
    XfStringsManager& operator=(const XfStringsManager&) = delete;

    // Loads the whole table from a property-list file: 0 or the document's failure code. Only
    // before the table is shared with other threads.
    [[nodiscard]] XpResult Load(const XpStringT& path);

    // Whether the key names an element of any kind.
    [[nodiscard]] bool Contains(const XpStringT& key) const;
    // The text of a key in this table, links followed; empty when there is none.
    XpStringT GetString(const XpStringT& key) const;
    // The text of the entry `name` of `folder`, else of the folder's "Other" entry.
    XpStringT GetStringOrOther(const XpStringT& folder, const XpStringT& name) const;

    // The text of the key in any table (XfGetString) used as a format for the arguments. The
    // result is empty when the key has no text or the format does not fit the arguments, and is
    // cut to kXfFormatBufferLength - 1 characters.
    XpStringT FormatV(const XpStringT& key, const XpFormatArg* args, int32_t count) const;
    template <typename... A>
    XpStringT Format(const XpStringT& key, const A&... args) const {
        const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
        return FormatV(key, packed.data(), static_cast<int32_t>(sizeof...(A)));
    }

    // The text of a result code: "Errors/<category>/<code & 0x3f>", else the category's
    // "Other", formatted with the arguments; for a code without a category name the
    // unformatted "Errors/Generic/Other".
    XpStringT GetErrorStringV(XpResult code, const XpFormatArg* args, int32_t count) const;

  private:
    // The text of the element at `key`: a string, or a dictionary's "Name" string.
    XpStringT GetRawText(const XpStringT& key) const;
    XpStringT GetString(const XpStringT& key, int depth) const;
    XpStringT GetStringOrOther(const XpStringT& folder, const XpStringT& name, int depth) const;

    std::unique_ptr<XpIniDict> tree_;
};

// The category folder of a result code under "Errors/", empty for a code without one.
XpStringT XfGetErrorCategoryName(XpResult code);

// Lookups over the application's tables, in order: the first non-empty result, empty when every
// table gives empty (or there is no application).
XpStringT XfGetString(const XpStringT& key);
XpStringT XfGetStringOrOther(const XpStringT& folder, const XpStringT& name);
XpStringT XfFormatStringV(const XpStringT& key, const XpFormatArg* args, int32_t count);
template <typename... A>
XpStringT XfFormatString(const XpStringT& key, const A&... args) {
    const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
    return XfFormatStringV(key, packed.data(), static_cast<int32_t>(sizeof...(A)));
}
XpStringT XfGetErrorStringV(XpResult code, const XpFormatArg* args, int32_t count);
template <typename... A>
XpStringT XfGetErrorString(XpResult code, const A&... args) {
    const std::array<XpFormatArg, sizeof...(A)> packed{XpFormatArg(args)...};
    return XfGetErrorStringV(code, packed.data(), static_cast<int32_t>(sizeof...(A)));
}
// The text of the result code about `path`: the path in its place, or on a line of its own after
// a text that has no place for it.
XpStringT XfGetErrorStringWithPath(XpResult code, const XpStringT& path);
// The lens name of "LensTable": the entry of the id itself when it is below 256 (taken as
// unsigned), else of the id / 10, falling back to "Other".
XpStringT XfGetLensName(int32_t lensId);
