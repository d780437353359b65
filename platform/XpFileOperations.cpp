/*
 * Answers questions about paths and deletes, copies, moves and joins files, turning wide paths
 * into UTF-8 bytes for the system calls. A copy between two paths moves its bytes in CopyFileData;
 * the shell variants reach it through CopyOrMoveEach, which refuses a taken target and also
 * handles links and whole folders. Deletion either unlinks the entry or renames it into a trash
 * folder on its own file system, beside a record of where it came from. Lists to copy, move or
 * delete end at the first failure, with earlier items left done.
 */
#include "platform/XpFileOperations.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpFileError.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpFileSystemCalls.h"
#include "platform/XpFormat.h"
#include "platform/XpMountTable.h"
#include "platform/XpPath.h"

namespace {

// Copies and concatenation move blocks of this size.
constexpr int64_t kBlockSize = 256 * 1024;

bool StatPath(const XpStringT& path, struct stat* info) {
    const std::string bytes = XpToUtf8(path);
    return !bytes.empty() && ::stat(bytes.c_str(), info) == 0;
}

// Looks at the entry itself, so a link is seen as a link and a dangling one still exists. The tree
// walks rely on this to stay out of linked folders.
bool LstatBytes(const std::string& path, struct stat* info) {
    return !path.empty() && ::lstat(path.c_str(), info) == 0;
}

// Failures without a closer meaning become `closer`.
XpResult Closer(XpResult result, XpResult closer) {
    return result == kXpErrFile || result == kXpErrGeneral ? closer : result;
}

// The entry names of a folder in name order, without "." and "..".
XpResult ListFolder(const std::string& folder, std::vector<std::string>* names) {
    // Reads the whole folder before anything is done with it, so DeleteTree and CopyTree can
    // change the disk without disturbing a running readdir. Names are appended to the caller's
    // vector, which the callers here pass in empty.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return XpResultFromErrno(errno);
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names->push_back(name);
        }
    }
    std::sort(names->begin(), names->end());
    return kXpOk;
}

std::string JoinBytes(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Stores the observer's answer in its cancel field and only ever raises *cancelled, so a cancel
// seen earlier survives later reports. Without an observer nothing is written and the copy cannot
// be cancelled.
void Report(IXpFileOpProgressObserver* observer, double percent, bool* cancelled) {
    if (observer == nullptr) {
        return;
    }
    observer->percent = percent;
    const bool answer = observer->OnProgress(percent);
    observer->cancel = answer ? 1 : 0;
    if (cancelled != nullptr && answer) {
        *cancelled = true;
    }
}

// Copies the bytes of the regular file `source` onto `target` (replaced), then its permissions
// and times. A failed or cancelled copy removes the target.
XpResult CopyFileData(const XpStringT& source, const XpStringT& target,
                      IXpFileOpProgressObserver* observer, bool* cancelled) {
    // Follows a link at the source and copies the contents it points to; CopyEntry handles links
    // before coming here. Callers must pass a valid cancelled pointer, since the loop reads it on
    // each turn, and must look at it afterwards, because a cancelled copy can still return kXpOk.
    const std::string sourceBytes = XpToUtf8(source);
    const std::string targetBytes = XpToUtf8(target);
    struct stat sourceInfo {};
    if (::stat(sourceBytes.c_str(), &sourceInfo) != 0) {
        return XpResultFromErrno(errno);
    }
    if (S_ISDIR(sourceInfo.st_mode)) {
        return kXpErrFileNotOpen;
    }
    // Device and inode identify the file, so a second hard link or a symbolic link to the source
    // is caught too. A target that does not exist yet fails the stat and passes.
    struct stat targetInfo {};
    if (::stat(targetBytes.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino) {
        return kXpErrAccessDenied;  // a file copied onto itself would be emptied first
    }
    XpFile in(source);
    XpResult result = in.Open(kXpFileRead | kXpFileSequential);
    if (result != kXpOk) {
        return result;
    }
    XpFile out(target);
    result = out.Open(kXpFileWrite | kXpFileSequential);
    if (result != kXpOk) {
        return result;
    }
    const int64_t total = sourceInfo.st_size;
    Report(observer, 0.0, cancelled);
    std::vector<char> buffer(static_cast<size_t>(kBlockSize));
    int64_t done = 0;
    // A file of 600 KiB arrives as blocks of 256, 256 and 88 KiB and reports about 42.7, 85.3 and
    // 100 percent; the short block ends the loop. A file of exactly 512 KiB needs a third read,
    // which brings 0 bytes with kXpErrFileEof, so that code counts as the normal end.
    while (result == kXpOk && !*cancelled) {
        int64_t got = 0;
        result = in.Read(buffer.data(), kBlockSize, &got);
        if (result == kXpErrFileEof) {
            result = kXpOk;
        }
        if (got > 0 && result == kXpOk) {
            result = out.Write(buffer.data(), got, nullptr);
            done += got;
        }
        if (result == kXpOk && total > 0 && got > 0) {
            Report(observer, static_cast<double>(done) * 100.0 / static_cast<double>(total),
                   cancelled);
        }
        if (got < kBlockSize) {
            break;
        }
    }
    if (result == kXpOk && !*cancelled && total == 0) {
        Report(observer, 100.0, cancelled);
    }
    const XpResult closed = out.Close();
    if (result == kXpOk) {
        result = closed;
    }
    if (result == kXpOk && !*cancelled) {
        // Permissions and times wait until the target is closed, because later writes would move
        // the modification time again. The array order is access time, then modification time, as
        // utimensat expects.
        struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        if (::chmod(targetBytes.c_str(), sourceInfo.st_mode & 07777) != 0 ||
            ::utimensat(AT_FDCWD, targetBytes.c_str(), times, 0) != 0) {
            result = XpResultFromErrno(errno);
        }
    }
    if (result != kXpOk || *cancelled) {
        (void)::unlink(targetBytes.c_str());
    }
    return result;
}

XpResult CopyTree(const std::string& source, const std::string& target);

// Copies a file, a symbolic link (as a link) or a folder with everything in it to a new name.
XpResult CopyEntry(const std::string& source, const std::string& target) {
    struct stat info {};
    if (!LstatBytes(source, &info)) {
        return XpResultFromErrno(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        std::string link(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
        if (n < 0) {
            return XpResultFromErrno(errno);
        }
        link.resize(static_cast<size_t>(n));
        return ::symlink(link.c_str(), target.c_str()) == 0 ? kXpOk : XpResultFromErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return CopyTree(source, target);
    }
    bool cancelled = false;
    return CopyFileData(XpFromUtf8(source), XpFromUtf8(target), nullptr, &cancelled);
}

XpResult CopyTree(const std::string& source, const std::string& target) {
    // mkdir fails when the name is taken, so the cleanup below can only concern a folder this call
    // made. The mode 0700 keeps the folder writable for filling and closed to others; the source's
    // mode, perhaps read-only, is set last.
    if (::mkdir(target.c_str(), 0700) != 0) {
        return XpResultFromErrno(errno);
    }
    std::vector<std::string> names;
    XpResult result = ListFolder(source, &names);
    for (const std::string& name : names) {
        if (result != kXpOk) {
            break;
        }
        result = CopyEntry(JoinBytes(source, name), JoinBytes(target, name));
    }
    struct stat info {};
    if (result == kXpOk && ::stat(source.c_str(), &info) == 0) {
        (void)::chmod(target.c_str(), info.st_mode & 07777);
    }
    if (result != kXpOk) {
        (void)XpDirectoryDeleteTree(XpFromUtf8(target), true, nullptr);
    }
    return result;
}

// Moves a file or folder to a name that is free: a rename, across volumes a copy and the
// deletion of the source.
XpResult MoveEntry(const std::string& source, const std::string& target) {
    if (XpGetFileSystemCalls().rename(source.c_str(), target.c_str()) == 0) {
        return kXpOk;
    }
    // Only a move across file systems goes on to copy. errno is read right after the rename,
    // before another call can change it.
    if (errno != EXDEV) {
        return XpResultFromErrno(errno);
    }
    XpResult result = CopyEntry(source, target);
    if (result != kXpOk) {
        return result;
    }
    struct stat info {};
    const bool isFolder = LstatBytes(source, &info) && S_ISDIR(info.st_mode);
    const XpStringT wide = XpFromUtf8(source);
    return isFolder ? XpDirectoryDeleteTree(wide, true, nullptr) : XpFileDeletePermanently(wide);
}

bool EntryExists(const std::string& path) {
    struct stat info {};
    return LstatBytes(path, &info);
}

// Copies or moves each source to the target at the same index; a taken target ends the list.
XpResult CopyOrMoveEach(const XpPathList& sources, const XpPathList& targets, bool move) {
    // Replaces the detailed code of a failed item by one code per operation. Items before the
    // failing one stay copied or moved. The target list must be at least as long as the source
    // list, since both are indexed by i.
    const XpResult failure = move ? kXpErrMoveFailed : kXpErrCopyFailed;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string source = XpToUtf8(sources[i]);
        const std::string target = XpToUtf8(targets[i]);
        if (EntryExists(target)) {
            return failure;
        }
        const XpResult result = move ? MoveEntry(source, target) : CopyEntry(source, target);
        if (result != kXpOk) {
            return failure;
        }
    }
    return kXpOk;
}

// Two sources with the same file name get the same target: /a/x.txt and /b/x.txt into /c both
// become /c/x.txt, and CopyOrMoveEach then stops at the second because the name is taken.
XpPathList TargetsInFolder(const XpPathList& paths, const XpStringT& folder) {
    XpPathList targets;
    targets.reserve(paths.size());
    for (const XpStringT& path : paths) {
        targets.push_back(XpPathCombine(folder, XpPathGetFileName(path)));
    }
    return targets;
}

// Recursive entry count of a folder without following links.
int64_t CountEntries(const std::string& folder) {
    // Matches the items DeleteTree counts, except for the top folder, which the caller adds. A
    // folder holding one file and a subfolder with two files gives 1 + 1 + 2 = 4, and 5 with
    // itself. A folder that cannot be listed adds nothing beyond its own entry.
    std::vector<std::string> names;
    if (ListFolder(folder, &names) != kXpOk) {
        return 0;
    }
    int64_t count = 0;
    for (const std::string& name : names) {
        ++count;
        struct stat info {};
        const std::string path = JoinBytes(folder, name);
        if (LstatBytes(path, &info) && S_ISDIR(info.st_mode)) {
            count += CountEntries(path);
        }
    }
    return count;
}

// Works depth first, because rmdir accepts only an empty folder. The observer's answer is ignored
// here, so a deletion cannot be cancelled, and percent is passed on as it is found; progress shows
// in itemIndex, which rises after each removed file or folder.
XpResult DeleteTree(const std::string& folder, IXpFileOpProgressObserver* observer) {
    std::vector<std::string> names;
    XpResult result = ListFolder(folder, &names);
    for (const std::string& name : names) {
        if (result != kXpOk) {
            return result;
        }
        const std::string path = JoinBytes(folder, name);
        struct stat info {};
        if (!LstatBytes(path, &info)) {
            return XpResultFromErrno(errno);
        }
        if (S_ISDIR(info.st_mode)) {
            result = DeleteTree(path, observer);
            continue;
        }
        // Files, and links of any kind, which are removed as links.
        if (observer != nullptr) {
            observer->sourcePath = XpFromUtf8(path);
            (void)observer->OnProgress(observer->percent);
        }
        result = XpFileDeletePermanently(XpFromUtf8(path));
        if (observer != nullptr && result == kXpOk) {
            ++observer->itemIndex;
        }
    }
    if (result != kXpOk) {
        return result;
    }
    if (observer != nullptr) {
        observer->sourcePath = XpFromUtf8(folder);
        (void)observer->OnProgress(observer->percent);
    }
    result = XpDirectoryRemove(XpFromUtf8(folder));
    if (observer != nullptr && result == kXpOk) {
        ++observer->itemIndex;
    }
    return result;
}

// ---- Trash (the freedesktop.org trash layout) ----

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = ::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// A private folder for the trash: created 0700 when missing; an existing one must be a real
// folder (not a link) that belongs to the user.
bool EnsurePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return LstatBytes(path, &info) && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// Percent-encodes what a URI path may not hold.
std::string EscapeUriPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 0x7F positive, so the shift gives a valid table index. A
    // space becomes %20, a percent sign %25, and the UTF-8 bytes C3 A9 become %C3%A9; the slash
    // stays, so the path keeps its structure.
    for (unsigned char c : path) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string("-_.!~*'()/").find(static_cast<char>(c)) != std::string::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

struct TrashLocation {
    std::string folder;  // holds files/ and info/
    std::string topdir;  // empty for the home trash: paths are recorded absolute
};

// Chooses a trash on the same file system as the entry, because MoveToTrash only renames and never
// copies. For a link, the file system of the link itself counts.
bool FindTrash(const std::string& path, TrashLocation* trash) {
    const std::string dataHome = EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/") + "/.local/share");
    struct stat entry {};
    struct stat home {};
    if (!LstatBytes(path, &entry)) {
        return false;
    }
    if (::stat(dataHome.c_str(), &home) != 0) {
        if (XpDirectoryCreateRecursive(XpFromUtf8(dataHome)) != kXpOk ||
            ::stat(dataHome.c_str(), &home) != 0) {
            return false;
        }
    }
    if (home.st_dev == entry.st_dev) {
        trash->folder = dataHome + "/Trash";
        trash->topdir.clear();
        return EnsurePrivateFolder(trash->folder);
    }
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return false;
    }
    const XpMountEntry* mount = XpFindMountOfPath(mounts, path);
    if (mount == nullptr) {
        return false;
    }
    // For a volume mounted at /media/usb and user id 1000 the candidates are
    // /media/usb/.Trash/1000 and then /media/usb/.Trash-1000. The second is used when the shared
    // folder is missing, fails the checks or cannot hold a private folder.
    trash->topdir = mount->mountPoint;
    const std::string uid = std::to_string(::getuid());
    // $topdir/.Trash shared by the users: a real folder with the sticky bit.
    const std::string shared = JoinBytes(trash->topdir, ".Trash");
    struct stat info {};
    if (LstatBytes(shared, &info) && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) {
        trash->folder = JoinBytes(shared, uid);
        if (EnsurePrivateFolder(trash->folder)) {
            return true;
        }
    }
    trash->folder = JoinBytes(trash->topdir, ".Trash-" + uid);
    return EnsurePrivateFolder(trash->folder);
}

XpResult MoveToTrash(const std::string& path) {
    TrashLocation trash;
    if (path.empty() || path[0] != '/' || !FindTrash(path, &trash)) {
        return kXpErrDeleteFailed;
    }
    const std::string files = JoinBytes(trash.folder, "files");
    const std::string info = JoinBytes(trash.folder, "info");
    if (!EnsurePrivateFolder(files) || !EnsurePrivateFolder(info)) {
        return kXpErrDeleteFailed;
    }
    // The record's name is claimed first (exclusively); the trashed entry takes the same name.
    const XpStringT name = XpPathGetFileName(XpFromUtf8(path));
    XpStringT record;
    if (XpMakeUniqueCopyName(XpFromUtf8(info), name + u".trashinfo", &record) != kXpOk) {
        return kXpErrDeleteFailed;
    }
    const XpStringT recordName = XpPathGetFileName(record);
    // Cuts the 10 characters of ".trashinfo": the record "a.txt (2).trashinfo" gives the trashed
    // name "a.txt (2)". The number stands after the whole old name because only ".trashinfo"
    // counts as the extension.
    const XpStringT trashedName(recordName.GetCStr(), recordName.GetLength() - 10);
    std::string recorded = path;
    // On a mounted volume the record holds the path relative to the top folder: /media/usb has 10
    // characters, so /media/usb/doc/a.txt is cut at 11 and gives doc/a.txt. The root consists of
    // its slash alone, so there a single character is cut. Entries of the home trash keep the
    // absolute path.
    if (!trash.topdir.empty() && trash.topdir != "/") {
        recorded = path.substr(trash.topdir.size() + 1);
    } else if (!trash.topdir.empty()) {
        recorded = path.substr(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)XpDateTime::GetCurrentTime().GetParts(&year, &month, &day, &hour, &minute, &second);
    const std::string text = "[Trash Info]\nPath=" + EscapeUriPath(recorded) + "\nDeletionDate=" +
                             XpToUtf8(XpFormat(u"%04d-%02d-%02dT%02d:%02d:%02d", year, month, day,
                                               hour, minute, second)) +
                             "\n";
    XpFile recordFile(record);
    XpResult result = recordFile.Open(kXpFileWrite);
    if (result == kXpOk) {
        result = recordFile.Write(text.data(), static_cast<int64_t>(text.size()), nullptr);
        const XpResult closed = recordFile.Close();
        if (result == kXpOk) {
            result = closed;
        }
    }
    const std::string target = JoinBytes(files, XpToUtf8(trashedName));
    // A rename would replace a leftover entry of that name in files/, so the name is checked there
    // too. There is no copy across volumes: if the rename fails, the entry stays where it was and
    // the record is removed.
    if (result == kXpOk &&
        (EntryExists(target) || XpGetFileSystemCalls().rename(path.c_str(), target.c_str()) != 0)) {
        result = kXpErrDeleteFailed;
    }
    if (result != kXpOk) {
        (void)XpFileDeletePermanently(record);
        return kXpErrDeleteFailed;
    }
    return kXpOk;
}

}  // namespace

bool XpFileExists(const XpStringT& path) {
    struct stat info {};
    return StatPath(path, &info) && !S_ISDIR(info.st_mode);
}

bool XpFileExistsGetIsDir(const XpStringT& path, bool* isDirectory) {
    struct stat info {};
    const bool exists = StatPath(path, &info);
    if (isDirectory != nullptr) {
        *isDirectory = exists && S_ISDIR(info.st_mode);
    }
    return exists;
}

bool XpFileExistsWithAnyExtension(const XpStringT& path) {
    XpStringT folder = XpPathGetDirectory(path);
    const std::string title = XpToUtf8(XpPathGetTitle(path));
    std::vector<std::string> names;
    if (ListFolder(folder.IsEmpty() ? std::string(".") : XpToUtf8(folder), &names) != kXpOk) {
        return false;
    }
    // For the title "report" the names report, report.txt and report.old.txt match and report2.txt
    // does not. Folders count as well, since only names are compared.
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name == title || name.rfind(title + ".", 0) == 0;
    });
}

bool XpDirectoryExists(const XpStringT& path) {
    struct stat info {};
    return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

bool XpFileIsReadOnly(const XpStringT& path) {
    struct stat info {};
    return StatPath(path, &info) && (info.st_mode & S_IWUSR) == 0;
}

bool XpFileIsHidden(const XpStringT& path) {
    struct stat info {};
    if (!StatPath(path, &info)) {
        return false;
    }
    const XpStringT name = XpPathGetFileName(path);
    return name.GetLength() > 0 && name.GetCStr()[0] == u'.';
}

bool XpPathIsNetworkPath2(const XpStringT& path) {
    return XpPathIsNetworkPath(path);
}

bool XpIsWindowsNT() {
    return true;
}

XpResult XpFileSetReadOnly(const XpStringT& path, bool readOnly) {
    struct stat info {};
    if (!StatPath(path, &info)) {
        return kXpErrFileNotFound;
    }
    // Setting clears all three write bits, clearing gives back the owner's alone: 0664 becomes
    // 0444 and then 0644. The mask 07777 drops the file type bits that stat delivers along with
    // the permissions.
    const mode_t mode =
        readOnly ? (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (info.st_mode | S_IWUSR);
    if (::chmod(XpToUtf8(path).c_str(), mode & 07777) != 0) {
        return XpResultFromErrno(errno);
    }
    return kXpOk;
}

XpResult XpFileSetHidden(const XpStringT& path, bool hidden) {
    struct stat info {};
    if (!StatPath(path, &info)) {
        return kXpErrFileNotFound;
    }
    // Whether a file is hidden follows from its name, and this function does not rename. So a
    // request for the state it already has succeeds and a change is refused.
    return XpFileIsHidden(path) == hidden ? kXpOk : kXpErrNotSupported;
}

XpResult XpFileDelete(const XpStringT& path, bool toRecycleBin) {
    return toRecycleBin ? XpFileDeleteToRecycleBin(path) : XpFileDeletePermanently(path);
}

XpResult XpFileDeletePermanently(const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    if (::unlink(bytes.c_str()) != 0) {
        return Closer(XpResultFromErrno(errno), kXpErrDeleteFailed);
    }
    return kXpOk;
}

XpResult XpFileDeleteToRecycleBin(const XpStringT& path) {
    return MoveToTrash(XpToUtf8(path));
}

XpResult XpFileDeleteList(const XpPathList& paths, bool toRecycleBin) {
    for (const XpStringT& path : paths) {
        const XpResult result = XpFileDelete(path, toRecycleBin);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpResult XpDirectoryRemove(const XpStringT& path) {
    if (::rmdir(XpToUtf8(path).c_str()) != 0) {
        return Closer(XpResultFromErrno(errno), kXpErrDeleteFailed);
    }
    return kXpOk;
}

XpResult XpDirectoryDeleteTree(const XpStringT& path, bool recursive,
                               IXpFileOpProgressObserver* observer) {
    if (!recursive) {
        if (observer == nullptr) {
            return XpDirectoryRemove(path);
        }
        observer->sourcePath = path;
        observer->itemCount = 1;
        observer->itemIndex = 0;
        (void)observer->OnProgress(0.0);
        const XpResult result = XpDirectoryRemove(path);
        if (result != kXpOk) {
            return result;
        }
        (void)observer->OnProgress(0.0);
        return kXpOk;
    }
    const std::string bytes = XpToUtf8(path);
    struct stat info {};
    if (!LstatBytes(bytes, &info)) {
        return XpResultFromErrno(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return kXpErrPathNotFound;  // a link to a folder is not the folder
    }
    // An item count other than 0 means that the caller has already set up a total, for instance
    // over several trees, so count, index and percent go on from there.
    if (observer != nullptr && observer->itemCount == 0) {
        observer->itemCount = CountEntries(bytes) + 1;
        observer->itemIndex = 0;
        observer->percent = 0.0;
    }
    return DeleteTree(bytes, observer);
}

XpResult XpFileCopyWithProgress(const XpStringT& source, const XpStringT& target, bool move,
                                IXpFileOpProgressObserver* observer) {
    if (observer != nullptr) {
        observer->percent = 0.0;
        observer->sourcePath = source;
        observer->targetPath = target;
        observer->cancel = 0;
    }
    // The folders are compared as path strings. Within one folder a move is a single rename;
    // between folders the file is copied and then deleted, even on the same volume.
    // XpFileMoveReplace takes the new path first, hence the swapped arguments.
    if (move && XpPathGetDirectory(source) == XpPathGetDirectory(target)) {
        Report(observer, 0.0, nullptr);
        const XpResult result = XpFileMoveReplace(target, source);
        Report(observer, 100.0, nullptr);
        return result;
    }
    bool cancelled = false;
    XpResult result = CopyFileData(source, target, observer, &cancelled);
    // Checked before the result, because a cancelled copy can still carry kXpOk. A cancel in
    // answer to the final 100 percent counts too; the source is untouched in either case.
    if (cancelled) {
        return kXpErrCancelled;
    }
    if (result == kXpOk) {
        return move ? XpFileDeletePermanently(source) : kXpOk;
    }
    return result == kXpErrDeviceNotReady ? kXpErrFileNotFound : result;
}

XpResult XpFileCopy(const XpStringT& source, const XpStringT& target,
                    IXpFileOpProgressObserver* observer) {
    return XpFileCopyWithProgress(source, target, false, observer);
}

XpResult XpFileMove(const XpStringT& source, const XpStringT& target,
                    IXpFileOpProgressObserver* observer) {
    return XpFileCopyWithProgress(source, target, true, observer);
}

XpResult XpFileMoveReplace(const XpStringT& newPath, const XpStringT& existingPath) {
    const std::string from = XpToUtf8(existingPath);
    const std::string to = XpToUtf8(newPath);
    // The rename puts the file in place in one step, so others see either the old target or the
    // new one. Across file systems this does not hold: CopyFileData truncates and fills the
    // target, and the source goes only after that succeeded.
    if (XpGetFileSystemCalls().rename(from.c_str(), to.c_str()) == 0) {
        return kXpOk;
    }
    if (errno != EXDEV) {
        return XpResultFromErrno(errno);
    }
    bool cancelled = false;
    const XpResult result = CopyFileData(existingPath, newPath, nullptr, &cancelled);
    return result == kXpOk ? XpFileDeletePermanently(existingPath) : result;
}

XpResult XpFileCopyUi(const XpStringT& source, const XpStringT& target, bool throughShell,
                      IXpFileOpProgressObserver* observer) {
    if (!throughShell) {
        return XpFileCopy(source, target, observer);
    }
    const XpStringT folder = XpPathGetDirectory(target);
    // Copying /a/x.txt to /b/y.txt through the shell first makes /b/x.txt and then renames it to
    // /b/y.txt. The first step fails when /b/x.txt exists; the rename replaces an existing
    // /b/y.txt. The observer gets no reports on this way.
    XpResult result = XpCopyFilesToFolder({source}, folder, true, nullptr);
    const XpStringT name = XpPathGetFileName(source);
    if (result != kXpOk || name == XpPathGetFileName(target)) {
        return result;
    }
    const XpStringT intermediate = XpPathCombine(folder, name);
    result = XpFileMove(intermediate, target, nullptr);
    if (result != kXpOk) {
        (void)XpFileDeleteToRecycleBin(intermediate);
    }
    return result;
}

XpResult XpFileCopyNoOverwriteUi(const XpStringT& source, const XpStringT& target,
                                 bool throughShell, IXpFileOpProgressObserver* observer) {
    if (throughShell) {
        return XpFileCopyUi(source, target, true, observer);
    }
    // Exclusive creation claims the name, so no other process can slip a file in between a check
    // and the copy, and copying a file onto itself fails here. The copy then fills the empty file,
    // and on failure the deletion gives the claimed name back.
    const XpResult claimed = XpFileCreateNew(target);
    if (claimed != kXpOk) {
        return claimed;
    }
    const XpResult result = XpFileCopy(source, target, observer);
    if (result != kXpOk) {
        (void)XpFileDeletePermanently(target);
    }
    return result;
}

XpResult XpFileMoveUi(const XpStringT& source, const XpStringT& target, bool throughShell,
                      IXpFileOpProgressObserver* observer) {
    if (!throughShell) {
        return XpFileMove(source, target, observer);
    }
    const XpStringT folder = XpPathGetDirectory(target);
    XpResult result = XpMoveFilesToFolder({source}, folder, true, nullptr);
    const XpStringT name = XpPathGetFileName(source);
    if (result != kXpOk || name == XpPathGetFileName(target)) {
        return result;
    }
    const XpStringT intermediate = XpPathCombine(folder, name);
    // Both paths lie in the same folder, so this is a rename. If it fails, the file is moved back
    // to where it came from, and the caller gets the rename's error whatever becomes of that.
    result = XpFileMove(intermediate, target, nullptr);
    if (result != kXpOk) {
        (void)XpFileMove(intermediate, source, nullptr);
    }
    return result;
}

XpResult XpFileCopyViaTemp(const XpStringT& source, const XpStringT& target, bool /*throughShell*/,
                           IXpFileOpProgressObserver* observer) {
    XpFileReplacement replacement(target);
    XpResult result = replacement.Begin();
    if (result != kXpOk) {
        return result;
    }
    (void)replacement.GetFile().Close();
    // Works on the path with an XpFile of its own, which is why the replacement's file was closed
    // before. The target is left alone until the commit, so a failed copy does not cost its
    // contents.
    result = XpFileCopy(source, replacement.GetTemporaryPath(), observer);
    return result == kXpOk ? replacement.CommitWithoutFlush() : result;
}

XpResult XpFileCopyWithTimes(XpAbstractFile* source, const XpStringT& target,
                             IXpFileOpProgressObserver* observer) {
    if (source == nullptr) {
        return kXpErrFileInvalidArg;
    }
    XpFile out(target);
    XpResult result = out.Open(kXpFileWrite);
    if (result != kXpOk) {
        return result;
    }
    // A closed source is opened for the copy and closed again.
    const bool openedHere = source->Tell() < 0;
    if (openedHere) {
        result = source->Open(kXpFileRead | kXpFileSequential);
    }
    bool cancelled = false;
    if (observer != nullptr) {
        observer->sourcePath = source->GetPath();
        observer->targetPath = target;
        observer->cancel = 0;
    }
    if (result == kXpOk) {
        Report(observer, 0.0, &cancelled);
    }
    const int64_t size = source->GetSize();
    std::vector<char> buffer(static_cast<size_t>(kBlockSize));
    int64_t written = 0;
    while (result == kXpOk && !cancelled) {
        int64_t got = 0;
        result = source->Read(buffer.data(), kBlockSize, &got);
        if (result != kXpOk && result != kXpErrFileEof) {
            break;
        }
        const bool last = result == kXpErrFileEof || got < kBlockSize;
        result = kXpOk;
        if (got > 0) {
            result = out.Write(buffer.data(), got, nullptr);
            if (result != kXpOk) {
                break;
            }
            written += got;
            Report(
                observer,
                size > 0 ? static_cast<double>(written) * 100.0 / static_cast<double>(size) : 100.0,
                &cancelled);
        }
        if (last) {
            break;
        }
    }
    // Catches a source that grew or shrank during the copy. It also means that a source passed in
    // open must stand at its start, because reading begins at its current position.
    if (result == kXpOk && !cancelled && out.GetSize() != size) {
        result = kXpErrCopyFailed;
    }
    const XpResult closed = out.Close();
    if (result == kXpOk) {
        result = closed;
    }
    if (openedHere) {
        (void)source->Close();
    }
    if (cancelled || result != kXpOk) {
        (void)XpFileDeletePermanently(target);
        return cancelled ? kXpErrCancelled : result;
    }
    XpDateTime creation;
    XpDateTime modification;
    // Comes after Close, so XpFile applies the times at once and no later write changes them. A
    // source without readable times is no error. From here on a failure is returned but the
    // finished copy stays.
    if (source->GetTimes(&creation, &modification, nullptr) == kXpOk) {
        result = out.SetTimes(&creation, &modification, nullptr);
        if (result != kXpOk) {
            return result;
        }
    }
    return XpFileSetReadOnly(target, source->IsReadOnly());
}

XpResult XpFileCopyUniqueName(XpAbstractFile* source, const XpStringT& folder, bool makeUnique,
                              IXpFileOpProgressObserver* observer, XpStringT* targetPath) {
    if (source == nullptr) {
        return kXpErrFileInvalidArg;
    }
    const XpStringT name = XpPathGetFileName(source->GetPath());
    XpStringT target = XpPathCombine(folder, name);
    // Either way the name is reserved as an empty file before the copy, which reopens and fills
    // it. Without makeUnique a taken name is an error; with it "b.txt" becomes "b (2).txt".
    XpResult result =
        makeUnique ? XpMakeUniqueCopyName(folder, name, &target) : XpFileCreateNew(target);
    if (result != kXpOk) {
        return result;
    }
    result = XpFileCopyWithTimes(source, target, observer);
    // XpFileCopyWithTimes removes the target itself when copying fails but keeps it when only the
    // times or the read-only state fail, so the deletion is repeated here and its result ignored.
    if (result != kXpOk) {
        (void)XpFileDeletePermanently(target);
        return result;
    }
    if (targetPath != nullptr) {
        *targetPath = target;
    }
    return kXpOk;
}

XpResult XpFileShellCopy(const XpPathList& paths, const XpStringT& folder) {
    return CopyOrMoveEach(paths, TargetsInFolder(paths, folder), false);
}

XpResult XpFileShellMove(const XpPathList& paths, const XpStringT& folder) {
    return CopyOrMoveEach(paths, TargetsInFolder(paths, folder), true);
}

XpResult XpFileShellCopyOrMoveEach(const XpPathList& sources, const XpPathList& targets,
                                   bool move) {
    if (sources.size() != targets.size()) {
        return kXpErrFileInvalidArg;
    }
    return CopyOrMoveEach(sources, targets, move);
}

XpResult XpCopyFilesToFolder(const XpPathList& paths, const XpStringT& folder, bool throughShell,
                             IXpFileOpProgressObserver* observer) {
    // The shell way also takes folders and links and reports a taken name as kXpErrCopyFailed; the
    // other way takes files only and returns the detailed code, such as kXpErrAlreadyExists.
    if (throughShell) {
        return XpFileShellCopy(paths, folder);
    }
    for (const XpStringT& path : paths) {
        const XpResult result = XpFileCopyNoOverwriteUi(
            path, XpPathCombine(folder, XpPathGetFileName(path)), false, observer);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpResult XpMoveFilesToFolder(const XpPathList& paths, const XpStringT& folder, bool throughShell,
                             IXpFileOpProgressObserver* observer) {
    if (throughShell) {
        return XpFileShellMove(paths, folder);
    }
    for (const XpStringT& path : paths) {
        // On this way an existing file of the same name is replaced, whereas the shell way refuses
        // it with kXpErrMoveFailed.
        const XpResult result =
            XpFileMoveUi(path, XpPathCombine(folder, XpPathGetFileName(path)), false, observer);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

int64_t XpFileListTotalSize(const XpFileList& files) {
    int64_t total = 0;
    for (const auto& file : files) {
        const int64_t size = file ? file->GetSize() : 0;
        if (size > 0) {
            total += size;
        }
    }
    return total;
}

XpResult XpFileConcatenate(const XpFileList& sources, XpAbstractFile* target,
                           IXpFileOpProgressObserver* observer) {
    if (target == nullptr) {
        return kXpErrFileInvalidArg;
    }
    XpResult result = target->Open(kXpFileWrite);
    if (result != kXpOk) {
        return result;
    }
    std::vector<char> buffer(static_cast<size_t>(kBlockSize));
    const int64_t total = XpFileListTotalSize(sources);
    if (observer != nullptr) {
        observer->itemCount = static_cast<int64_t>(sources.size());
        observer->itemIndex = 0;
    }
    int64_t written = 0;
    for (const auto& source : sources) {
        if (!source) {
            result = kXpErrFileInvalidArg;
            break;
        }
        result = source->Open(kXpFileRead | kXpFileSequential);
        if (result != kXpOk) {
            break;
        }
        if (observer != nullptr) {
            observer->sourcePath = source->GetPath();
            ++observer->itemIndex;
        }
        // The size is fixed on opening: bytes appended later are not copied, and since no more is
        // asked for than is due, kXpErrFileEof means that the source became shorter, which is a
        // failure here.
        int64_t remaining = source->GetSize();
        while (result == kXpOk && remaining > 0) {
            int64_t got = 0;
            result = source->Read(buffer.data(), std::min(kBlockSize, remaining), &got);
            if (got > 0) {
                const XpResult wrote = target->Write(buffer.data(), got, nullptr);
                if (wrote != kXpOk) {
                    result = wrote;
                    break;
                }
                written += got;
                remaining -= got;
                bool cancelled = false;
                Report(observer,
                       total > 0 ? static_cast<double>(written) * 100.0 / static_cast<double>(total)
                                 : 100.0,
                       &cancelled);
                if (cancelled) {
                    result = kXpErrCancelled;
                }
            } else if (result == kXpOk) {
                result = kXpErrFileEof;  // nothing came although bytes were due
            }
        }
        (void)source->Close();
        if (result != kXpOk) {
            break;
        }
    }
    // The target is closed after a failure or a cancel as well, and an earlier error wins over
    // that of the close. A partial target is left for the caller to deal with.
    const XpResult closed = target->Close();
    return result != kXpOk ? result : closed;
}

XpResult XpFileConcatenateViaTemp(const XpPathList& sources, const XpStringT& target,
                                  IXpFileOpProgressObserver* observer) {
    XpFileList files;
    for (const XpStringT& path : sources) {
        files.push_back(XpSharedPtr<XpAbstractFile>(XpMakeShared<XpFile>(path)));
    }
    XpFileReplacement replacement(target);
    XpResult result = replacement.Begin();
    if (result != kXpOk) {
        return result;
    }
    (void)replacement.GetFile().Close();
    // XpFileConcatenate opens its target and an XpFile refuses a second Open, so the replacement's
    // file had to be closed above. Without a good result Commit is not reached, and partial output
    // does not take the target's place.
    result = XpFileConcatenate(files, &replacement.GetFile(), observer);
    return result == kXpOk ? replacement.Commit() : result;
}
