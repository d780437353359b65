/*
 * Presents one folder on disk as an object that answers questions about itself through the XpFile
 * helpers and lists its entries. A listing is a snapshot: FindFirst reads the whole folder through
 * a scoped directory stream, filters, sorts and stores the result, and FindNext then walks that
 * stored list, building a new object at each step. Entries created or deleted after FindFirst
 * therefore do not change a running listing. FindClose, another FindFirst or destruction drops the
 * snapshot.
 */
#include "platform/XpDir.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

struct XpDir::FindState {
    struct Entry {
        XpStringT name;
        bool isFolder;
    };
    std::vector<Entry> entries;  // the accepted ones, sorted by name
    size_t next = 0;             // the current entry; exhausted at the end
};

namespace {

class DirectoryStream {
  public:
    explicit DirectoryStream(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~DirectoryStream() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    // A copy would hold the same DIR pointer, and the second destructor would close it again.
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* get() const { return dir_; }

  private:
    DIR* dir_;
};

// Whether the entry is a folder: a link counts as what it leads to (a dangling one as a file).
bool IsFolderEntry(DIR* dir, const struct dirent* entry) {
    if (entry->d_type == DT_DIR) {
        return true;
    }
    // The type in the directory record settles the usual cases without a further system call. Only
    // links and entries whose file system reports no type go on to fstatat.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

XpDir::XpDir(const XpStringT& path) {
    (void)SetPath(path);
}

XpDir::XpDir() = default;

XpDir::~XpDir() = default;

XpStringT XpDir::GetTitle() const {
    return XpPathGetTitle(GetPath());
}

XpResult XpDir::GetTimes(XpDateTime* creation, XpDateTime* modification, XpDateTime* access) const {
    return XpFile(GetPath()).GetTimes(creation, modification, access);
}

bool XpDir::IsReadOnly() const {
    return XpFileIsReadOnly(GetPath());
}

bool XpDir::IsHidden() const {
    return XpFileIsHidden(GetPath());
}

XpResult XpDir::FindFirst(int32_t flags, const XpStringT& pattern) {
    if (find_) {
        (void)FindClose();
    }
    SetFilter(flags, pattern);
    auto state = std::make_unique<FindState>();
    DirectoryStream dir(XpToUtf8(GetPath()));
    if (dir.get() == nullptr) {
        return XpResultFromErrno(errno, kXpFileRead);
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end.
        // It is cleared before each call because fstatat in the previous round may have set it.
        errno = 0;
        const struct dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                return XpResultFromErrno(errno, kXpFileRead);
            }
            break;
        }
        const std::string_view name(entry->d_name);
        const bool isFolder = IsFolderEntry(dir.get(), entry);
        if (isFolder && (name == "." || name == "..")) {
            continue;
        }
        XpStringT wide = XpFromUtf8(name);
        if (IsEntryAccepted(isFolder, wide)) {
            state->entries.push_back({std::move(wide), isFolder});
        }
    }
    std::sort(state->entries.begin(), state->entries.end(),
              [](const FindState::Entry& a, const FindState::Entry& b) { return a.name < b.name; });
    // Stored only after the whole folder was read, so an error above leaves no partial listing
    // behind.
    find_ = std::move(state);
    return kXpOk;
}

XpSharedPtr<XpAbstractFSObj> XpDir::FindNext() {
    if (!find_ || find_->next >= find_->entries.size()) {
        return XpSharedPtr<XpAbstractFSObj>();
    }
    const FindState::Entry& entry = find_->entries[find_->next++];
    // Uses the path the object has now, so the path must not change between FindFirst and the last
    // FindNext.
    const XpStringT path = XpPathCombine(GetPath(), entry.name);
    if (entry.isFolder) {
        return XpSharedPtr<XpAbstractFSObj>(XpMakeShared<XpDir>(path));
    }
    return XpSharedPtr<XpAbstractFSObj>(XpMakeShared<XpFile>(path));
}

XpResult XpDir::FindClose() {
    if (!find_) {
        return kXpErrFileNotOpen;
    }
    find_.reset();
    return kXpOk;
}

bool XpDir::IsSymbolicLink(const XpStringT& path) {
    std::string bytes = XpToUtf8(path);
    // lstat resolves a link whose path ends in a slash, so "/a/link//" is cut to "/a/link" first.
    // The size check keeps the root "/" from becoming empty.
    while (bytes.size() > 1 && bytes.back() == '/') {
        bytes.pop_back();
    }
    struct stat info {};
    return ::lstat(bytes.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
