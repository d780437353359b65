// Import histories: named lists of files counted as already imported from camera media, each
// file known by its path on the medium (relative to the volume's mount point, so that the same
// card read at another mount point is the same file), its creation and modification times and
// its 64-bit size. A history is a property-list document "<name>.xml" in the suite's per-user
// "Importer" folder. One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpAbstractFSObj.h"
#include "platform/XpDateTime.h"
#include "platform/XpSerialize.h"
#include "platform/XpStringT.h"

class _SfDCFImportedFile : public XpSerialize {
  public:
    _SfDCFImportedFile() = default;
    // The record of the file at the path; a file that cannot be read keeps the default times
    // and size.
    explicit _SfDCFImportedFile(const XpStringT& path);
    _SfDCFImportedFile(const _SfDCFImportedFile& other) = default;
    _SfDCFImportedFile& operator=(const _SfDCFImportedFile& other) = default;
    ~_SfDCFImportedFile() override;

    // Missing keys leave their fields. 0.
    [[nodiscard]] XpResult Read(XpIniElement& dictionary) override;
    // "Path", "Modified", "Created", "Size". 0, or the first failure.
    [[nodiscard]] XpResult Write(XpIniElement& dictionary) override;
    // Path equal with case, both times and the size equal.
    bool IsSame(const _SfDCFImportedFile& other) const;

    // The path without the mount point of its volume.
    static XpStringT PathOnMedium(const XpStringT& path);

    XpStringT Path;
    XpDateTime Created;
    XpDateTime Modified;
    int64_t Size = 0;
};

class SfDCFImportHistory {
  public:
    explicit SfDCFImportHistory(const XpStringT& name) : name_(name) {}

    // "<application data>/Kivo Corporation/Orvanta/Importer/<name>.xml", the folder made when
    // missing.
    XpStringT GetFilePath() const;
    // 0 (also with an empty name, which reads nothing); kXpErrFileNotFound without a document;
    // kXpErrFileInvalidArg for a name that is no file name; the document's load error.
    [[nodiscard]] XpResult Load();
    // 0 (nothing written for an empty name), kXpErrFileInvalidArg, or the save error. A saved
    // document is recorded for the suite's reset tool.
    [[nodiscard]] XpResult Save();
    // Records the file: the record of the same path (compared without regard to case) is
    // overwritten, else one is appended.
    void Add(const XpStringT& path);
    [[nodiscard]] bool Contains(const XpStringT& path) const;
    // A file: Contains. A folder: every entry contained, folders with all they hold (an empty
    // folder is true); false when it cannot be enumerated.
    bool ContainsAll(XpAbstractFSObj& object) const;

    const std::vector<_SfDCFImportedFile>& GetFiles() const { return files_; }

  private:
    bool HasValidName() const;

    XpStringT name_;
    std::vector<_SfDCFImportedFile> files_;
};
