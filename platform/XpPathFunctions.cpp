/*
 * Volume roots come from a fresh read of the mount table, canonical paths from the text alone, and
 * the order of names from one ICU collator. LogicalCollator makes that collator at first use, and
 * both comparisons and the sort keys share it, which keeps their orders in agreement. Without a
 * collator the comparisons fall back to CompareNoCase and XpStrLogicalSortKey returns false.
 */
#include "platform/XpPathFunctions.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/XpMountTable.h"

namespace {

using View = std::u16string_view;

// The collator of the user's locale with numeric ordering, shared by every caller: comparing
// with one collator from several threads at once is safe. The C locale (ICU's en_US_POSIX,
// which orders by code point) gets the root collation.
UCollator* LogicalCollator() {
    // The initializer runs once, even when several threads arrive together. Its result is kept for
    // the process, a null one too, so a failed opening is not retried and a later change of the
    // default locale has no effect.
    static UCollator* collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        const std::string locale = uloc_getDefault();
        UCollator* made = ucol_open(locale == "en_US_POSIX" ? "" : locale.c_str(), &status);
        if (U_FAILURE(status)) {
            // ICU calls return at once when handed a failed status, so it must be reset before the
            // second try.
            status = U_ZERO_ERROR;
            made = ucol_open("", &status);
        }
        if (U_FAILURE(status)) {
            return static_cast<UCollator*>(nullptr);
        }
        // Secondary strength ignores case but still tells accented letters from plain ones.
        // Numeric collation then puts "file2" before "file10".
        ucol_setStrength(made, UCOL_SECONDARY);
        ucol_setAttribute(made, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        return made;
    }();
    return collator;
}

}  // namespace

XpStringT XpPathGetRoot(const XpStringT& path) {
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return XpStringT();
    }
    const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
    if (mount == nullptr) {
        return XpStringT();
    }
    XpStringT root = XpFromUtf8(mount->mountPoint);
    // The root mount point already ends with the separator; a second one would give "//".
    if (root != u"/") {
        root += u"/";
    }
    return root;
}

XpStringT XpPathCanonicalize(const XpStringT& path) {
    const View text = path.GetView();
    if (text.empty()) {
        return XpStringT();
    }
    const bool absolute = text[0] == u'/';
    std::vector<View> parts;
    size_t start = 0;
    // The limit includes text.size() so that a trailing separator yields one last empty part,
    // which is skipped; after the final part start is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == View::npos) {
            end = text.size();
        }
        const View part = text.substr(start, end - start);
        if (part == u"..") {
            // A ".." removes the part before it, so "/a/./b/../c" becomes "/a/c". With nothing
            // left to remove, an absolute path drops it ("/../a" gives "/a"), while a relative one
            // keeps it, and a kept ".." is not removed by the next: "../../a" stays as it is.
            if (!parts.empty() && parts.back() != u"..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string out = absolute ? u"/" : u"";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += u'/';
        }
        out += parts[i];
    }
    return XpStringT(View(out));
}

int XpStrCmpLogical(const XpStringT& a, const XpStringT& b) {
    UCollator* collator = LogicalCollator();
    if (collator == nullptr) {
        return a.CompareNoCase(b.GetCStr());
    }
    const UCollationResult result =
        ucol_strcoll(collator, a.GetCStr(), a.GetLength(), b.GetCStr(), b.GetLength());
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

int XpStrCmpLogicalUtf8(std::string_view a, std::string_view b) {
    UCollator* collator = LogicalCollator();
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator == nullptr ? UCOL_EQUAL
                            : ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()),
                                               b.data(), static_cast<int32_t>(b.size()), &status);
    // The null test is needed beside the status, which still reads as success when no comparison
    // was made.
    if (collator == nullptr || U_FAILURE(status)) {
        return XpStrCmpLogical(XpFromUtf8(a), XpFromUtf8(b));
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool XpStrLogicalSortKey(const XpStringT& text, std::string* key) {
    key->clear();
    const UCollator* collator = LogicalCollator();
    if (collator == nullptr) {
        return false;
    }
    // Most names fit the first guess; a longer key is asked for again at its full size. ICU
    // counts the terminating zero, which std::string does not keep.
    key->resize(static_cast<size_t>(text.GetLength()) * 4 + 16);
    for (;;) {
        const int32_t length = ucol_getSortKey(collator, text.GetCStr(), text.GetLength(),
                                               reinterpret_cast<uint8_t*>(key->data()),
                                               static_cast<int32_t>(key->size()));
        if (length <= 0) {
            key->clear();
            return false;
        }
        // ICU returns the full length needed even when the buffer is too small, and the bytes
        // written are then unusable. A name of 10 units starts with 56 bytes; if its key needs 60,
        // the second pass has room for all 60 and the string is cut to 59.
        if (static_cast<size_t>(length) <= key->size()) {
            key->resize(static_cast<size_t>(length) - 1);
            return true;
        }
        key->resize(static_cast<size_t>(length));
    }
}
