// The free functions with which every subsystem tests, re-attributes, copies, moves and deletes
// files and folders. Paths are native paths with "/" as the separator. A file is hidden when
// its name begins with "." and read-only when its owner has no write permission. The recycle
// bin is the freedesktop Trash. Operations "through the shell" are the same loops as the others
// (there is no shell dialog here) with the shell's result codes. Safe from any thread; an
// operation calls its observer on the calling thread.
#pragma once

#include <vector>

#include "platform/IXpFileOpProgressObserver.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

using XpPathList = std::vector<XpStringT>;
using XpFileList = std::vector<XpSharedPtr<XpAbstractFile>>;

// True when an entry exists at the path and it is not a folder.
bool XpFileExists(const XpStringT& path);
// True when any entry exists at the path (a symbolic link counts as its target); tells
// whether it is a folder.
bool XpFileExistsGetIsDir(const XpStringT& path, bool* isDirectory = nullptr);
// True when an entry with the path's folder and title and any extension exists.
bool XpFileExistsWithAnyExtension(const XpStringT& path);
// True when a folder exists at the path.
bool XpDirectoryExists(const XpStringT& path);
// False when the entry cannot be read.
bool XpFileIsReadOnly(const XpStringT& path);
bool XpFileIsHidden(const XpStringT& path);
// Whether the path lies on a network file system.
bool XpPathIsNetworkPath2(const XpStringT& path);
// The system runs at the NT feature level: always true.
bool XpIsWindowsNT();

// Clears the write permission of owner, group and others, or gives the owner write permission.
// kXpErrFileNotFound when missing.
[[nodiscard]] XpResult XpFileSetReadOnly(const XpStringT& path, bool readOnly);
// Hidden is the leading "." of the name and cannot be changed without renaming: 0 when the
// name already is as asked, kXpErrNotSupported otherwise, kXpErrFileNotFound when missing.
[[nodiscard]] XpResult XpFileSetHidden(const XpStringT& path, bool hidden);

// XpFileDeleteToRecycleBin when asked, else XpFileDeletePermanently.
[[nodiscard]] XpResult XpFileDelete(const XpStringT& path, bool toRecycleBin);
// Deletes the file (never a folder); kXpErrDeleteFailed when the system gives no closer reason.
[[nodiscard]] XpResult XpFileDeletePermanently(const XpStringT& path);
// Moves a file or folder into the Trash of its volume ($XDG_DATA_HOME/Trash on the home volume,
// else $topdir/.Trash/$uid or $topdir/.Trash-$uid) with its restore record;
// kXpErrDeleteFailed when that cannot be done.
[[nodiscard]] XpResult XpFileDeleteToRecycleBin(const XpStringT& path);
// Each path in turn, to the Trash or permanently, stopping at the first failure.
[[nodiscard]] XpResult XpFileDeleteList(const XpPathList& paths, bool toRecycleBin);
// Removes an empty folder.
[[nodiscard]] XpResult XpDirectoryRemove(const XpStringT& path);
// Removes the folder; recursive: with everything in it, symbolic links removed as links and
// never followed. The observer, when given, is told each entry (item count = entries + 1).
[[nodiscard]] XpResult XpDirectoryDeleteTree(const XpStringT& path, bool recursive,
                                             IXpFileOpProgressObserver* observer);

// Copies a file onto `target`, replacing it, with progress in 256 KiB steps; the copy keeps the
// source's permissions and modification time. A move within one folder is a rename, else a copy
// and the deletion of the source. A cancelled or failed copy leaves no target:
// kXpErrCancelled when the observer asked to stop.
[[nodiscard]] XpResult XpFileCopyWithProgress(const XpStringT& source, const XpStringT& target,
                                              bool move, IXpFileOpProgressObserver* observer);
[[nodiscard]] XpResult XpFileCopy(const XpStringT& source, const XpStringT& target,
                                  IXpFileOpProgressObserver* observer);
[[nodiscard]] XpResult XpFileMove(const XpStringT& source, const XpStringT& target,
                                  IXpFileOpProgressObserver* observer);
// Renames `existingPath` to `newPath`, replacing a file there; across volumes a file is copied
// and its source deleted.
[[nodiscard]] XpResult XpFileMoveReplace(const XpStringT& newPath, const XpStringT& existingPath);
// Without the shell XpFileCopy; through it a copy into the target's folder, then a move onto
// the target's name when the names differ (the intermediate copy goes to the Trash if that
// move fails).
[[nodiscard]] XpResult XpFileCopyUi(const XpStringT& source, const XpStringT& target,
                                    bool throughShell, IXpFileOpProgressObserver* observer);
// Copies a file onto `target`, which must not exist yet: the name is claimed by exclusive
// creation first, so an existing file is never replaced (kXpErrAlreadyExists). A failed copy
// leaves no target. Through the shell as XpFileCopyUi, whose shell copy never overwrites either.
[[nodiscard]] XpResult XpFileCopyNoOverwriteUi(const XpStringT& source, const XpStringT& target,
                                               bool throughShell,
                                               IXpFileOpProgressObserver* observer);
// Without the shell XpFileMove; through it a move into the target's folder, then onto the
// target's name (moved back if that fails).
[[nodiscard]] XpResult XpFileMoveUi(const XpStringT& source, const XpStringT& target,
                                    bool throughShell, IXpFileOpProgressObserver* observer);
// Copies so that the target holds either its old contents or the whole copy, never a part: the
// copy goes to a temporary file beside the target that then replaces it (XpFileReplacement).
// The copy is not flushed to the medium one file at a time; the system writes it back as it
// does any copy.
[[nodiscard]] XpResult XpFileCopyViaTemp(const XpStringT& source, const XpStringT& target,
                                         bool throughShell, IXpFileOpProgressObserver* observer);
// Copies a stream to a file in 256 KiB blocks and carries over its modification time and its
// read-only state. kXpErrCopyFailed when the sizes differ afterwards; a failed or cancelled
// copy deletes the target.
[[nodiscard]] XpResult XpFileCopyWithTimes(XpAbstractFile* source, const XpStringT& target,
                                           IXpFileOpProgressObserver* observer);
// Copies the stream into the folder under its own name, or with `makeUnique` under the first
// free " (n)" name; kXpErrAlreadyExists when the name is taken and `makeUnique` is not set. The
// path of the copy goes to `targetPath`.
[[nodiscard]] XpResult XpFileCopyUniqueName(XpAbstractFile* source, const XpStringT& folder,
                                            bool makeUnique, IXpFileOpProgressObserver* observer,
                                            XpStringT* targetPath);

// Copy or move each path into the folder under its name (folders with all they hold); a name
// that is taken in the folder is not overwritten. The first failure ends the list:
// kXpErrCopyFailed or kXpErrMoveFailed.
[[nodiscard]] XpResult XpFileShellCopy(const XpPathList& paths, const XpStringT& folder);
[[nodiscard]] XpResult XpFileShellMove(const XpPathList& paths, const XpStringT& folder);
// Each source to the target at the same index; kXpErrFileInvalidArg when the lists differ in
// length.
[[nodiscard]] XpResult XpFileShellCopyOrMoveEach(const XpPathList& sources,
                                                 const XpPathList& targets, bool move);
// Through the shell one XpFileShellCopy (Move) of the list; otherwise each path with
// XpFileCopyUi (XpFileMoveUi) to the folder joined with its name, stopping at the first failure.
[[nodiscard]] XpResult XpCopyFilesToFolder(const XpPathList& paths, const XpStringT& folder,
                                           bool throughShell, IXpFileOpProgressObserver* observer);
[[nodiscard]] XpResult XpMoveFilesToFolder(const XpPathList& paths, const XpStringT& folder,
                                           bool throughShell, IXpFileOpProgressObserver* observer);

// The sum of the sizes above 0.
int64_t XpFileListTotalSize(const XpFileList& files);
// Writes the sources one after the other into the target. A source that ends before its size
// ends the operation with kXpErrFileEof; kXpErrCancelled when the observer asks.
[[nodiscard]] XpResult XpFileConcatenate(const XpFileList& sources, XpAbstractFile* target,
                                         IXpFileOpProgressObserver* observer);
// The same from paths into a temporary file that then replaces the target.
[[nodiscard]] XpResult XpFileConcatenateViaTemp(const XpPathList& sources, const XpStringT& target,
                                                IXpFileOpProgressObserver* observer);
