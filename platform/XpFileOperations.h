// The free functions with which every subsystem tests, re-attributes, copies, moves and deletes
// files and folders. Paths are native paths with "/" as the separator. A file is hidden when
// its name begins with "." and read-only when its owner has no write permission. Safe from any
// thread; an operation with an observer calls it on the calling thread.
#pragma once

#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// True when an entry exists at the path and it is not a folder.
bool XpFileExists(const XpStringT& path);
// True when any entry exists at the path (a symbolic link counts as its target); tells
// whether it is a folder.
bool XpFileExistsGetIsDir(const XpStringT& path, bool* isDirectory = nullptr);
// True when a folder exists at the path.
bool XpDirectoryExists(const XpStringT& path);
// False when the entry cannot be read.
bool XpFileIsReadOnly(const XpStringT& path);
bool XpFileIsHidden(const XpStringT& path);

// Deletes the file (never a folder); kXpErrDeleteFailed when the system gives no closer reason.
[[nodiscard]] XpResult XpFileDeletePermanently(const XpStringT& path);
