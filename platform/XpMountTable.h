// The mount table of the process (/proc/self/mountinfo, or the file named by
// $ORV_MOUNTINFO), from which volumes, their roots and their file-system types
// are found. Paths are UTF-8 bytes as the kernel gives them. Safe from any
// thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/XpResult.h"

struct XpMountEntry {
    std::string mountPoint;  // without a trailing "/" (except "/" itself)
    std::string root;        // the folder of the file system mounted there
    std::string fileSystemType;
    std::string source;
    std::string deviceNumber;  // "major:minor" of the device the file system is on
    std::string options;       // the mount's own options ("rw,relatime")
};

// Reads the mount table in its order (later entries cover earlier ones on the
// same mount point). kXpErrFileNotFound when it cannot be read.
[[nodiscard]] XpResult XpReadMountTable(std::vector<XpMountEntry>* entries);

// Parses mountinfo text; lines that do not have its form are skipped.
std::vector<XpMountEntry> XpParseMountInfo(std::string_view text);

// The entry whose mount point is the longest one containing the absolute
// `path` at a "/" boundary (the last such entry when a point is mounted over);
// null for a relative path or an empty table. The path is compared as text and
// never touched.
const XpMountEntry* XpFindMountOfPath(const std::vector<XpMountEntry>& entries,
                                      std::string_view path);

// Whether a file-system type is a network one (NFS, SMB/CIFS, SSHFS, ...).
bool XpIsNetworkFileSystemType(std::string_view type);
