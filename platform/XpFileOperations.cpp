#include "platform/XpFileOperations.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/XpFileError.h"
#include "platform/XpPath.h"

namespace {

bool StatPath(const XpStringT& path, struct stat* info) {
    const std::string bytes = XpToUtf8(path);
    return !bytes.empty() && ::stat(bytes.c_str(), info) == 0;
}

// Deletion failures without a closer meaning become "deletion failed".
XpResult DeleteResult(int error) {
    const XpResult result = XpResultFromErrno(error);
    return result == kXpErrFile || result == kXpErrGeneral ? kXpErrDeleteFailed : result;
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

XpResult XpFileDeletePermanently(const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    if (::unlink(bytes.c_str()) != 0) {
        return DeleteResult(errno);
    }
    return kXpOk;
}
