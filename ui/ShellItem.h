// The folder namespace that the folder-browsing panel shows, over plain folders: an identifier
// list (ShellPidl) is the vector of the path's name components below "/" (the namespace's root,
// the "desktop", is the empty list), a ShellFolder is a folder bound for listing, and ShellItem
// is one node with its identifiers, path, display name and attribute bits, read from lstat and
// stat (hidden for dot names, removable from the drive kind of a mount point, "has subfolders"
// for every readable folder until the tree's first expansion corrects it). Symbolic links are
// the shortcuts: a link's target is resolved on the first GetPath, bounded by the availability
// check. The special folders are the XDG user folders and the home folder; the all-users ones
// have no place here. Also the icon indexes of paths in the system image list
// (ShellSystemImageList).
//
// Threads: ShellItem belongs to the thread that made it (the UI thread). The free functions
// keep no state and are safe from any thread (the icon worker calls ShellParsePath and
// ShellGetIconIndices).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class HostWindow;

// Name components below "/", as the file system's bytes.
using ShellPidl = std::vector<std::string>;
using ShellPidlPtr = std::unique_ptr<ShellPidl>;

// Results, as the platform's HRESULT values.
constexpr int32_t kShellOk = 0;
constexpr int32_t kShellFalse = 1;
constexpr int32_t kShellFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kShellPointer = static_cast<int32_t>(0x80004003u);
constexpr int32_t kShellNotImpl = static_cast<int32_t>(0x80004001u);

// The longest path a PIDL is parsed from, in UTF-8 bytes.
constexpr size_t kShellMaxPath = 4096;

// Special folders by their conventional numbers.
constexpr int32_t kShellCsidlDesktop = 0;            // the namespace's root, "/"
constexpr int32_t kShellCsidlPersonal = 5;           // the XDG documents folder
constexpr int32_t kShellCsidlMyMusic = 13;           // the XDG music folder
constexpr int32_t kShellCsidlMyVideo = 14;           // the XDG videos folder
constexpr int32_t kShellCsidlDesktopDirectory = 16;  // the XDG desktop folder
constexpr int32_t kShellCsidlNetwork = 18;           // no network namespace: none
constexpr int32_t kShellCsidlCommonDesktopDirectory = 25;
constexpr int32_t kShellCsidlWindows = 36;       // the operating system's folders
constexpr int32_t kShellCsidlProgramFiles = 38;  // the installed programs' folders
constexpr int32_t kShellCsidlMyPictures = 39;    // the XDG pictures folder
constexpr int32_t kShellCsidlProfile = 40;       // the home folder
constexpr int32_t kShellCsidlCommonDocuments = 46;
constexpr int32_t kShellCsidlCommonMusic = 53;
constexpr int32_t kShellCsidlCommonPictures = 54;
constexpr int32_t kShellCsidlCommonVideo = 55;

// Attribute bits of items.
struct ShellAttr {
    static constexpr uint32_t kLink = 0x00010000;
    static constexpr uint32_t kHidden = 0x00080000;
    static constexpr uint32_t kRemovable = 0x02000000;
    static constexpr uint32_t kBrowsable = 0x08000000;  // never set here
    static constexpr uint32_t kFileSysAncestor = 0x10000000;
    static constexpr uint32_t kFolder = 0x20000000;
    static constexpr uint32_t kFileSystem = 0x40000000;
    static constexpr uint32_t kHasSubfolder = 0x80000000;
};

// What a folder lists.
struct ShellEnum {
    static constexpr uint32_t kFolders = 0x20;
    static constexpr uint32_t kNonFolders = 0x40;
    static constexpr uint32_t kIncludeHidden = 0x80;
};

// Forms of an item's name.
struct ShellName {
    static constexpr uint32_t kNormal = 0x0000;
    static constexpr uint32_t kInFolder = 0x0001;
    static constexpr uint32_t kForParsing = 0x8000;
};

// The paths of a special folder: one for the user's folders and the root, the list of folders
// for the installed programs ("/usr", "/opt") and for the operating system ("/boot", "/dev",
// "/etc", "/proc", "/run", "/sys"); empty for the all-users and network ones and unknown kinds.
std::vector<XpStringT> ShellGetSpecialFolderPaths(int32_t csidl);

// A folder bound for listing: its absolute identifier and path.
class ShellFolder {
  public:
    explicit ShellFolder(ShellPidl pidl);

    const ShellPidl& GetPidl() const { return pidl_; }
    const XpStringT& GetPath() const { return path_; }
    // The entries' names (ShellEnum flags; hidden ones only with kIncludeHidden), sorted by
    // their bytes; kShellFail when the folder cannot be read.
    int32_t EnumObjects(uint32_t flags, std::vector<std::string>* names) const;
    // The attribute bits of an entry; 0 when it does not exist.
    uint32_t GetAttributesOf(const std::string& name) const;
    // kShellOk with the entry's name: its path for kForParsing, else its name.
    int32_t GetDisplayNameOf(const std::string& name, uint32_t flags, XpStringT* out) const;

  private:
    ShellPidl pidl_;
    std::string bytes_;  // the path as the file system's bytes
    XpStringT path_;
    uint64_t device_ = 0;  // st_dev of the folder, to find the mount points among its entries
};

// Null when the path is not absolute, longer than kShellMaxPath or does not exist (a path on a
// network file system is taken as it is: the server is not asked).
ShellPidlPtr ShellParsePath(HostWindow* owner, const XpStringT& path);
void ShellPidlFree(ShellPidlPtr pidl);
ShellPidlPtr ShellPidlCopy(const ShellPidl& pidl);
ShellPidlPtr ShellPidlCombine(const ShellPidl& parent, const ShellPidl& child);
// 2 equal, 1 the first is a proper prefix of the second, 0 the second of the first, else 3;
// components compare by their bytes.
int ShellPidlCompare(const ShellPidl& first, const ShellPidl& second);
// The path of a PIDL ("/" for the empty one).
XpStringT ShellPidlToPath(const ShellPidl& pidl);
// The folder of the PIDL, or the root when the PIDL names no folder.
XpSharedPtr<ShellFolder> ShellGetFolderOfPidl(const ShellPidl& pidl);
// Null when the path does not parse.
XpSharedPtr<ShellFolder> ShellGetFolderOfPath(HostWindow* owner, const XpStringT& path);
bool ShellPathExists(const XpStringT& path);
// The target of a symbolic link, when it answers within 1000 ms (kShellOk); otherwise `out`
// stays empty and the result is kShellFail.
int32_t ShellResolveLink(HostWindow* owner, const XpStringT& link, XpStringT* out);
bool ShellIsWindows2000();

// Icon indexes in the system image list (ShellSystemImageList), normal or open.
int ShellGetIconIndex(const ShellPidl& pidl, bool open);
// False for no PIDL; else out[0] normal, out[1] open.
bool ShellGetIconIndices(const ShellPidl* pidl, int out[2]);
// 0 when the path does not parse.
int ShellGetPathIconIndex(HostWindow* owner, const XpStringT& path, bool open);
bool ShellGetPathIconIndices(HostWindow* owner, const XpStringT& path, int out[2]);
int ShellGetSpecialFolderIconIndex(HostWindow* owner, int32_t csidl, bool open);

class ShellItem {
  public:
    // A root item of a special folder; invalid when it has no existing path.
    ShellItem(HostWindow* owner, ShellItem* parent, int32_t csidl);
    // A root item of a path; invalid when the path does not parse.
    ShellItem(HostWindow* owner, ShellItem* parent, const XpStringT& path);
    // A child of `parent` by its one-component identifier.
    ShellItem(ShellItem* parent, ShellPidlPtr child);
    virtual ~ShellItem();
    ShellItem(const ShellItem&) = delete;
    ShellItem& operator=(const ShellItem&) = delete;

    virtual bool IsValid() const;
    // The child folders (valid ones) appended to `list`; false when the folder cannot be read.
    virtual bool EnumChildFolders(HostWindow* owner, std::vector<std::unique_ptr<ShellItem>>* list);
    virtual XpStringT GetDisplayName() const;
    // The path; a link's is replaced by its target on the first call (empty when it does not
    // resolve).
    virtual XpStringT GetPath();

    ShellItem* GetParent() const { return parent_; }
    const ShellPidl* GetAbsolutePidl() const { return absolute_.get(); }
    uint32_t GetAttributes() const { return attributes_; }
    // The stored bits; all ones are read again first.
    uint32_t QueryAttributes();
    XpSharedPtr<ShellFolder> GetFolder();
    int32_t GetNameOf(uint32_t flags, XpStringT* name) const;
    // The order of two siblings (their names' bytes): < 0, 0 or > 0.
    short CompareWith(const ShellItem& other) const;

  private:
    void SetPidl(ShellPidlPtr pidl, const XpStringT* path);

    ShellItem* parent_;  // this for a root item
    XpSharedPtr<ShellFolder> folder_;
    ShellPidlPtr relative_;
    ShellPidlPtr absolute_;
    uint32_t attributes_ = 0;
    XpStringT path_;
    XpStringT displayName_;
    bool shortcutResolved_ = false;
};
