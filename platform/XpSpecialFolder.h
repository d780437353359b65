// The special folders of the user and the program: the temporary folder, the XDG user folders
// (pictures, videos, music, documents, desktop), application data, the program's folder and
// file, the home folder; their display names, the display form of paths below them, and files
// beside the program. Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

// Kinds of XpGetSpecialFolderPath.
constexpr int32_t kXpSpecialFolderTemporary = 0;  // $TMPDIR or /tmp, with a trailing "/"
constexpr int32_t kXpSpecialFolderPictures = 1;
constexpr int32_t kXpSpecialFolderVideos = 2;
constexpr int32_t kXpSpecialFolderMusic = 3;
constexpr int32_t kXpSpecialFolderDocuments = 4;
constexpr int32_t kXpSpecialFolderDesktop = 5;
// The all-users forms 6 to 9 and 14 have no place on this system: always empty.
constexpr int32_t kXpSpecialFolderCommonPictures = 6;
constexpr int32_t kXpSpecialFolderCommonVideos = 7;
constexpr int32_t kXpSpecialFolderCommonMusic = 8;
constexpr int32_t kXpSpecialFolderCommonDocuments = 9;
constexpr int32_t kXpSpecialFolderApplicationData = 10;  // $XDG_DATA_HOME
constexpr int32_t kXpSpecialFolderProgram = 11;          // with a trailing "/"
constexpr int32_t kXpSpecialFolderProgramFile = 12;
constexpr int32_t kXpSpecialFolderProfile = 13;  // $HOME
constexpr int32_t kXpSpecialFolderCommonApplicationData = 14;

// The folder of the kind; empty for an unknown kind. The user folders 1 to 5 come from
// $XDG_CONFIG_HOME/user-dirs.dirs, else are $HOME/Pictures, Videos, Music, Documents, Desktop.
// The program's folder is $ORV_PROGRAM_DIR when set, else the folder of the running program
// file. With create (kinds 0 to 10, 13 and 14) a missing folder is made with all its parents;
// when that fails for another reason than the folder existing the result is empty.
XpStringT XpGetSpecialFolderPath(int32_t kind, bool create);

// The display name of the user folders 1 to 9 (the folder's own name); empty for other kinds
// or a folder that has none.
XpStringT XpGetSpecialFolderDisplayName(int32_t kind);

// The path with a leading user folder (kinds 1 to 9, the first in kind order that holds the
// path at a "/" boundary, compared exactly) replaced by its display name; otherwise unchanged.
// The folders and names are read once per process.
XpStringT XpGetSpecialFolderTitle(const XpStringT& path);

// The program's folder joined with the name when that file exists, else empty.
XpStringT XpGetProgramRelativePath(const XpStringT& name);
