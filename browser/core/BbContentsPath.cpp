/*
 * Splits a path after its last slash and keeps the two parts apart, so that files of one folder
 * can share one folder string. Assign fills both parts, taking the folder from a small per-thread
 * list that needs no lock; the other methods compare against the parts or put them together again.
 */
#include "browser/core/BbContentsPath.h"

#include <cstddef>
#include <cstdint>

namespace {

// The folder of the path as a string shared with the paths before it on this thread that lie in
// the same folder: the last few different folders are kept.
XpStringT SharedFolder(XpStringT::View folder) {
    constexpr size_t kKept = 8;
    thread_local XpStringT kept[kKept];
    thread_local size_t next = 0;
    if (folder.empty()) {
        return XpStringT();
    }
    for (size_t i = 0; i < kKept; ++i) {
        // Newest first: with next at 3 the slots tried are 2, 1, 0, 7 and so on down to 3, the
        // oldest, which the next new folder overwrites.
        const XpStringT& known = kept[(next + kKept - 1 - i) % kKept];
        if (known.GetView() == folder) {
            return known;
        }
    }
    kept[next] = XpStringT(folder);
    const XpStringT& made = kept[next];
    next = (next + 1) % kKept;
    return made;
}

}  // namespace

void BbContentsPath::Assign(XpStringT::View path) {
    const size_t slash = path.rfind(u'/');
    const size_t split = slash == XpStringT::View::npos ? 0 : slash + 1;
    if (folder_.GetView() != path.substr(0, split)) {
        folder_ = SharedFolder(path.substr(0, split));
    }
    name_.Assign(path.substr(split));
}

bool BbContentsPath::Equals(XpStringT::View path) const {
    const XpStringT::View folder = folder_.GetView();
    const XpStringT::View name = name_.GetView();
    // The size test comes first, so substr(folder.size()) cannot start past the end of the path.
    return path.size() == folder.size() + name.size() && path.substr(0, folder.size()) == folder &&
           path.substr(folder.size()) == name;
}

XpStringT BbContentsPath::ToString() const {
    if (name_.IsEmpty()) {
        return folder_;
    }
    const XpStringT::View name = name_.GetView();
    XpStringT path(folder_.GetView());
    path.AppendChars(name.data(), static_cast<int32_t>(name.size()));
    return path;
}

XpStringT::View BbContentsPath::Join(std::u16string* buffer) const {
    buffer->assign(folder_.GetView());
    buffer->append(name_.GetView());
    return *buffer;
}
