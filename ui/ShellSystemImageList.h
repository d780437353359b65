// The "system image list" of the folder namespace: a process-wide table of freedesktop icon
// names that only grows, so that an index once given names the same icon for the life of the
// process. The icon worker finds a path's name (a special folder's XDG kind, a mount point's
// drive or remote-folder icon, else the file's MIME type icon) and its index; the UI thread
// turns the names into pictures (ShellIconManager::RefreshImageList). Safe from any thread.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpStringT.h"

class ShellSystemImageList {
  public:
    static ShellSystemImageList& Instance();

    // The index of the name, added at the end when it is new.
    int IndexOf(const std::string& name);
    int Count() const;
    // The names from index `first` on, in index order.
    std::vector<std::string> NamesFrom(int first) const;

    // The icon name of an absolute path (UTF-8), its open form when asked: "folder-pictures",
    // "folder-documents", "user-desktop", "user-home", "folder-videos", "folder-music" for the
    // user's folders, "drive-harddisk" or "folder-remote" for a mount point, "folder" or
    // "folder-open" for other folders, else the MIME type's icon name.
    static std::string IconNameForPath(const std::string& path, bool open);
    // The open form of a normal icon name ("folder-open" for "folder", else the same).
    static std::string OpenIconName(const std::string& normal);
    // How many icon names (IconNameForPath) the calling thread looked up so far: a folder
    // tree leaves the lookups of its items to the icon worker, so its UI thread's count stays
    // put while it lists a folder.
    static int LookupsOnThisThread();

  private:
    struct UserFolder {
        XpStringT path;
        const char* icon;
    };

    ShellSystemImageList() = default;
    // The user folders with their icons, read again only when the home, the configuration
    // folder or its user-dirs.dirs changed.
    std::vector<UserFolder> UserFolders();

    XpCriticalSection userFoldersLock_;
    std::string userFoldersKey_;
    std::vector<UserFolder> userFolders_;

    mutable XpCriticalSection lock_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> indexes_;
};
