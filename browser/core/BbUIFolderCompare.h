// The order of folder groups by the folders' dates: BbUIFolderCompare orders folder paths by the
// date of each folder (its creation time, or its modification time, by the comparator's form),
// then by the folders' names in logical order, then by the paths themselves, so that two
// different folders never fall into one group. The dates are read from disk once per folder and
// kept in a cache that the copies of one comparator share, for the length of one grouping. A
// comparator and its copies are used on one thread.
#pragma once

#include <map>
#include <memory>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

enum class BbUIFolderDate { kCreation, kModification };

// Folder path -> the folder's date of one form; the empty date (0.0, not valid) for a folder
// whose times cannot be read.
class BbUIFolderDateCache {
  public:
    explicit BbUIFolderDateCache(BbUIFolderDate form) : form_(form) {}
    BbUIFolderDate GetForm() const { return form_; }
    // Read once through the folder's times (creation is the birth time where the file system
    // keeps one, else the modification time), then kept.
    XpDateTime GetDate(const XpStringT& folder);

  private:
    BbUIFolderDate form_;
    std::map<XpStringT, XpDateTime> dates_;
};

class BbUIFolderCompare {
  public:
    explicit BbUIFolderCompare(BbUIFolderDate form)
        : cache_(std::make_shared<BbUIFolderDateCache>(form)) {}
    // True when folder a sorts before folder b: equal paths never; else the earlier date; for
    // equal dates the names (the text after the last "/", the whole path when either has none)
    // by XpStrCmpLogical; for equal names too the paths in code-unit order.
    bool operator()(const XpStringT& a, const XpStringT& b) const;
    BbUIFolderDateCache& GetCache() const { return *cache_; }

  private:
    std::shared_ptr<BbUIFolderDateCache> cache_;
};
