/*
 * The text functions look at the caller's string through a view, cut it at the last separator or
 * dot, and copy just the wanted piece into a new XpStringT. XpPathSplit holds the cutting rules,
 * and XpPathGetDirectory and XpPathGetTitle each ask it for one of its outputs.
 * XpPathIsNetworkPath alone keeps state: a mount table in function statics, guarded by a mutex and
 * read again when the kernel reports a change.
 */
#include "platform/XpPath.h"

#include <fcntl.h>
#include <poll.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XpMountTable.h"

namespace {

using View = std::u16string_view;
constexpr char16_t kSeparator = u'/';
constexpr View kInvalidNameChars = u"\\/:,;*?\"<>|";

XpStringT Text(View view) {
    return XpStringT(view);
}

bool EndsWithSeparator(View path) {
    return !path.empty() && path.back() == kSeparator;
}

}  // namespace

XpStringT XpPathGetExtension(const XpStringT& path) {
    const View p = path.GetView();
    const size_t dot = p.rfind(u'.');
    if (dot == View::npos) {
        return XpStringT();
    }
    const size_t separator = p.rfind(kSeparator);
    // A dot in a folder name starts no extension: in "/a.b/c" the dot is at 2 and the last
    // separator at 4, so the result is empty. A trailing separator is not dropped here, so "/a.b/"
    // gives nothing, while XpPathSplit gives ".b".
    if (separator != View::npos && dot < separator) {
        return XpStringT();
    }
    return Text(p.substr(dot));
}

XpStringT XpPathGetFileName(const XpStringT& path) {
    View p = path.GetView();
    // The root "/" becomes empty here and so has an empty file name.
    if (EndsWithSeparator(p)) {
        p.remove_suffix(1);
    }
    const size_t separator = p.rfind(kSeparator);
    return Text(separator == View::npos ? p : p.substr(separator + 1));
}

void XpPathSplit(const XpStringT& path, XpStringT* directory, XpStringT* title,
                 XpStringT* extension) {
    View s = path.GetView();
    // The size test keeps the root whole: "/" splits into the folder "/" and an empty title, while
    // "/a/b/" splits into "/a/" and "b".
    if (s.size() > 1 && EndsWithSeparator(s)) {
        s.remove_suffix(1);
    }
    const size_t separator = s.rfind(kSeparator);
    const size_t nameStart = separator == View::npos ? 0 : separator + 1;
    size_t dot = s.rfind(u'.');
    if (dot != View::npos && separator != View::npos && dot < separator) {
        dot = View::npos;
    }
    if (directory != nullptr) {
        *directory = separator == View::npos ? XpStringT() : Text(s.substr(0, separator + 1));
    }
    if (title != nullptr) {
        // A name that begins with its only dot is all extension: "/home/.profile" has nameStart
        // and dot both at 6, so the title is empty and the extension is ".profile".
        const size_t end = dot != View::npos ? dot : s.size();
        *title = Text(s.substr(nameStart, end - nameStart));
    }
    if (extension != nullptr) {
        *extension = dot == View::npos ? XpStringT() : Text(s.substr(dot));
    }
}

XpStringT XpPathGetDirectory(const XpStringT& path) {
    XpStringT directory;
    XpPathSplit(path, &directory, nullptr, nullptr);
    return directory;
}

XpStringT XpPathGetTitle(const XpStringT& path) {
    XpStringT title;
    XpPathSplit(path, nullptr, &title, nullptr);
    return title;
}

XpStringT XpPathCombine(const XpStringT& directory, const XpStringT& name) {
    std::u16string result(directory.GetView());
    // An empty folder gets no separator, which would turn a relative name into a path from the
    // root.
    if (!result.empty() && result.back() != kSeparator) {
        result += kSeparator;
    }
    View n = name.GetView();
    if (!n.empty() && n.front() == kSeparator) {
        n.remove_prefix(1);
    }
    result += n;
    return Text(result);
}

void XpPathAddTrailingSeparator(XpStringT& path) {
    if (!EndsWithSeparator(path.GetView())) {
        path += u"/";
    }
}

void XpPathRemoveTrailingSeparator(XpStringT& path) {
    const View p = path.GetView();
    if (p.size() > 1 && EndsWithSeparator(p)) {
        // Text copies the shortened view before the assignment replaces the string that the view
        // points into.
        path = Text(p.substr(0, p.size() - 1));
    }
}

int XpPathCompareHierarchy(const XpStringT& first, const XpStringT& second) {
    std::u16string a(first.GetView());
    std::u16string b(second.GetView());
    // With a separator at both ends a prefix match can end only at a whole component: "/a/b/" is
    // no prefix of "/a/bc/", though "/a/b" is one of "/a/bc".
    if (!EndsWithSeparator(a)) {
        a += kSeparator;
    }
    if (!EndsWithSeparator(b)) {
        b += kSeparator;
    }
    if (a.size() == b.size()) {
        return a == b ? kXpPathEqual : kXpPathUnrelated;
    }
    if (a.size() < b.size()) {
        return View(b).starts_with(a) ? kXpPathFirstContainsSecond : kXpPathUnrelated;
    }
    return View(a).starts_with(b) ? kXpPathSecondContainsFirst : kXpPathUnrelated;
}

XpStringT XpPathGetInvalidNameChars() {
    return Text(kInvalidNameChars);
}

bool XpPathIsValidFileName(const XpStringT& name) {
    const View n = name.GetView();
    if (n.empty() || n == u"." || n == u"..") {
        return false;
    }
    for (const char16_t c : n) {
        // NUL needs its own test because the view of the invalid characters ends before the
        // literal's terminating zero.
        if (c == u'\0' || kInvalidNameChars.find(c) != View::npos) {
            return false;
        }
    }
    return true;
}

bool XpPathIsNetworkPath(const XpStringT& path) {
    const char* override = getenv("ORV_MOUNTINFO");
    // With the variable set, the table is read on every call and the cached one below is not used.
    if (override != nullptr && *override != '\0') {
        std::vector<XpMountEntry> mounts;
        if (XpReadMountTable(&mounts) != kXpOk) {
            return false;
        }
        const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
        return mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType);
    }
    // The process's table is read again only after the kernel reported a change of it (poll
    // on an open mountinfo wakes with POLLPRI): a folder list asks this of a thousand folders.
    static std::mutex lock;
    static int watch = -1;
    static bool read = false;
    static std::vector<XpMountEntry> mounts;
    const std::lock_guard<std::mutex> guard(lock);
    // The watch is opened before the first read, so a mount change between the two is reported by
    // a later poll. It stays open for the process; after a failed open each call tries again and
    // rereads the table.
    if (watch < 0) {
        watch = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    }
    pollfd change{watch, POLLPRI, 0};
    const bool changed = watch < 0 || (poll(&change, 1, 0) > 0 && change.revents != 0);
    if (!read || changed) {
        // A failed read clears the flag, so the next call reads again even without a reported
        // change; this call answers false.
        read = XpReadMountTable(&mounts) == kXpOk;
        if (!read) {
            return false;
        }
    }
    // The guard is still held here because another thread's reread would refill the vector while
    // the entry is in use.
    const XpMountEntry* mount = XpFindMountOfPath(mounts, XpToUtf8(path));
    return mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType);
}

XpStringT XpStringTrimLeadingSpace(const XpStringT& text) {
    const View t = text.GetView();
    size_t start = 0;
    // Testing single UTF-16 units is enough, as no white space character needs a surrogate pair.
    // ICU does not count no-break spaces such as U+00A0, so they stay.
    while (start < t.size() && u_isWhitespace(t[start])) {
        ++start;
    }
    return Text(t.substr(start));
}
