// A folder on disk and the enumeration of its entries: they come sorted by name (code-unit
// order), "." and ".." left out, each as a new XpDir (a folder, also one reached through a
// symbolic link) or a closed XpFile. An object has no lock; one thread uses it at a time.
#pragma once

#include <memory>

#include "platform/XpAbstractDir.h"

class XpDir : public XpAbstractDir {
  public:
    XpDir();
    explicit XpDir(const XpStringT& path);
    // Ends a running enumeration.
    ~XpDir() override;

    // The folder's name without extension.
    XpStringT GetTitle() const override;
    // Creation is the birth time where the file system keeps one, else the modification time.
    // kXpErrFileNotFound when the folder's status cannot be read.
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    bool IsReadOnly() const override;
    bool IsHidden() const override;

    // Reads the folder, keeps the accepted entries and sorts them. The mapped system error when
    // the folder cannot be read (no enumeration then runs); 0 also when no entry is accepted.
    [[nodiscard]] XpResult FindFirst(int32_t flags, const XpStringT& pattern) override;
    XpSharedPtr<XpAbstractFSObj> FindNext() override;
    [[nodiscard]] XpResult FindClose() override;

    // Whether the path is a symbolic link (to a folder or anything else), which recursion
    // through folders never follows.
    static bool IsSymbolicLink(const XpStringT& path);

  private:
    struct FindState;
    std::unique_ptr<FindState> find_;
};
