// The folder as a file-system object: a filtered enumeration of its entries (folders, files, a
// name test) and the counts and sizes of what it holds. XpDir implements the enumeration on
// disk. An object has no lock; one thread uses it at a time.
#pragma once

#include <cstdint>

#include "platform/XpAbstractFSObj.h"
#include "platform/XpSharedPtr.h"

// Filter flags of FindFirst: which entries come (folders, files or both) and at most one name
// test against the pattern (with none every name passes). Name tests are exact: case matters.
constexpr int32_t kXpDirFolders = 0x1;
constexpr int32_t kXpDirFiles = 0x2;
constexpr int32_t kXpDirAll = 0x3;
constexpr int32_t kXpDirNameEquals = 0x100;
constexpr int32_t kXpDirNameBegins = 0x200;
constexpr int32_t kXpDirNameEnds = 0x400;

class XpAbstractDir : public XpAbstractFSObj {
  public:
    XpAbstractDir() = default;
    ~XpAbstractDir() override;

    bool IsFile() const override { return false; }
    bool IsDirectory() const override { return true; }

    // The sizes of every entry added up, a folder's size being that of what it holds; negative
    // sizes are skipped and symbolic links to folders are not descended. -1 when the
    // enumeration cannot start. Runs the object's own enumeration: one the caller had running
    // on this object ends.
    int64_t GetSize() const override;

    // Starts an enumeration (ending one that runs) with filter flags and pattern.
    [[nodiscard]] virtual XpResult FindFirst(int32_t flags, const XpStringT& pattern) = 0;
    // The next accepted entry, empty at the end or without an enumeration.
    virtual XpSharedPtr<XpAbstractFSObj> FindNext() = 0;
    // Ends the enumeration; kXpErrFileNotOpen when none runs.
    [[nodiscard]] virtual XpResult FindClose() = 0;
    // The number of entries, files and folders one each; with recurse each folder adds what it
    // holds (symbolic links to folders are not descended). 0 when the enumeration cannot start.
    // Runs the object's own enumeration, like GetSize.
    virtual int64_t CountEntries(bool recurse);
    // The filter test of the current flags and pattern for one entry.
    virtual bool IsEntryAccepted(bool isFolder, const XpStringT& name) const;

  protected:
    // Stores the flags and the pattern of an enumeration that starts.
    void SetFilter(int32_t flags, const XpStringT& pattern);

  private:
    int32_t filterFlags_ = kXpDirAll;
    XpStringT pattern_;
    int32_t patternLength_ = 0;
};
