#include "browser/core/BbUrl.h"

#include "platform/XpFileOperations.h"

namespace {

constexpr char16_t kSchemeEnd[] = u"://";
constexpr char16_t kFilePrefix[] = u"file://";

// The n code units from start; empty when start is at or past the end (unlike Mid, which then
// gives the whole text).
XpStringT Sub(const XpStringT& text, int32_t start, int32_t n) {
    if (start >= text.GetLength() || n <= 0) {
        return XpStringT();
    }
    return text.Mid(start, n);
}

// Everything from start on.
XpStringT From(const XpStringT& text, int32_t start) {
    return Sub(text, start, text.GetLength() - start);
}

bool StartsWith(const XpStringT& text, const XpStringT& prefix) {
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix;
}

}  // namespace

XpStringT BbUrlGetScheme(const XpStringT& location) {
    const int32_t end = location.Find(kSchemeEnd);
    return end < 0 ? XpStringT() : location.Left(end);
}

XpStringT BbUrlRemoveQuery(const XpStringT& location) {
    const int32_t q = location.FindChar(u'?');
    return q < 0 ? location : location.Left(q);
}

XpStringT BbUrlGetQueryValue(const XpStringT& location, const XpStringT& key) {
    const int32_t q = location.FindChar(u'?');
    if (q < 0 || key.IsEmpty()) {
        return XpStringT();
    }
    const int32_t k = location.Find(key.GetCStr());
    // A key that is not found gives -1, which this test catches too, since q is at least 0 here.
    if (k <= q) {
        return XpStringT();
    }
    const int32_t e = location.FindChar(u'=', k);
    if (e < 0) {
        return XpStringT();
    }
    int32_t a = location.FindChar(u'&', e);
    if (a < 0) {
        a = location.GetLength();
    }
    return Sub(location, e + 1, a - e - 1);
}

void BbUrlSetQueryValue(XpStringT& location, const XpStringT& key, const XpStringT& value) {
    const XpStringT pair = key + u"=" + value;
    const int32_t q = location.FindChar(u'?');
    if (q < 0) {
        location += u"?";
        location += pair;
        return;
    }
    // An empty key counts as absent, so its pair is appended and replaces nothing.
    const int32_t k = key.IsEmpty() ? -1 : location.Find(key.GetCStr(), q);
    if (k < 0) {
        location += u"&";
        location += pair;
        return;
    }
    const int32_t a = location.FindChar(u'&', k);
    if (a < 0) {
        location = location.Left(k) + pair;
    } else {
        location = location.Left(k) + pair + u"&" + From(location, a + 1);
    }
}

bool BbUrlIsRoot(const XpStringT& location) {
    return location.CompareNoCase(u"file://") == 0 || location.CompareNoCase(u"hxdb:///") == 0;
}

bool BbUrlEndsWithSlash(const XpStringT& location) {
    const int32_t n = location.GetLength();
    return n > 0 && location.GetCStr()[n - 1] == u'/';
}

void BbUrlAppendSlash(XpStringT& location) {
    location += u"/";
}

XpStringT BbUrlGetParent(const XpStringT& location) {
    if (location.IsEmpty() || BbUrlIsRoot(location)) {
        return XpStringT();
    }
    XpStringT rest = location;
    if (BbUrlEndsWithSlash(rest)) {
        rest = rest.Left(rest.GetLength() - 1);
    }
    const int32_t slash = rest.ReverseFindChar(u'/');
    return slash < 0 ? XpStringT() : rest.Left(slash + 1);
}

XpStringT BbUrlGetPath(const XpStringT& location) {
    const XpStringT base = BbUrlRemoveQuery(location);
    if (base.IsEmpty() || BbUrlIsRoot(base)) {
        return base;
    }
    const int32_t schemeEnd = base.Find(kSchemeEnd);
    const int32_t start = schemeEnd < 0 ? 0 : schemeEnd + 3;
    // The last non-empty piece between slashes.
    int32_t end = base.GetLength();
    while (end > start && base.GetCStr()[end - 1] == u'/') {
        --end;
    }
    int32_t begin = end;
    while (begin > start && base.GetCStr()[begin - 1] != u'/') {
        --begin;
    }
    XpStringT name = Sub(base, begin, end - begin);
    if (BbUrlEndsWithSlash(base)) {
        BbUrlAppendSlash(name);
    }
    return name;
}

XpStringT BbUrlToFilePath(const XpStringT& location) {
    const XpStringT prefix(kFilePrefix);
    if (!StartsWith(location, prefix) || location.GetLength() == prefix.GetLength() ||
        location.GetCStr()[prefix.GetLength()] != u'/') {
        return XpStringT();
    }
    XpStringT path = From(location, prefix.GetLength());
    // The length test saves the root folder: "/" stays, while "/home/u/" becomes "/home/u".
    if (BbUrlEndsWithSlash(path) && path.GetLength() >= 2) {
        path = path.Left(path.GetLength() - 1);
    }
    return path;
}

XpStringT BbFilePathToUrl(const XpStringT& path) {
    if (path.IsEmpty() || path.GetCStr()[0] != u'/') {
        return XpStringT();
    }
    XpStringT location = XpStringT(kFilePrefix) + path;
    // The disk is asked only when the path has no final "/". A folder that does not exist yet
    // therefore gets a location without one, like a file.
    if (!BbUrlEndsWithSlash(location) && XpDirectoryExists(path)) {
        BbUrlAppendSlash(location);
    }
    return location;
}

// A text that is no local file location is replaced by an empty one, so a caller that still needs
// it must keep a copy.
void BbUrlToFilePathInPlace(XpStringT& text) {
    text = BbUrlToFilePath(text);
}

void BbFilePathToUrlInPlace(XpStringT& text) {
    text = BbFilePathToUrl(text);
}
