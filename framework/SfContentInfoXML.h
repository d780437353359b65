// Content-info documents, the lists of contents that the browser and the suite's other programs
// hand each other (for an external program, an export, a drag or a copy, and as import data in
// the per-user "ImportData" folder): a property list with a header and groups of contents, each
// content with its files and a few properties. SfContentInfoXML is the document with its
// accessors; SfContentInfoWriter builds one from the browser's contents, which it receives as
// SfContentInfoRecord values (the browser's contents model fills them) and, for the grouping by
// the shown contents, through the browser's ISfShownContentsProvider. Documents come from other
// programs: SfContentInfoXML::CheckFiles refuses one whose paths lead outside the registered
// folders. One document or writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/XpAbstractFile.h"
#include "platform/XpDateTime.h"
#include "platform/XpIniDict.h"
#include "platform/XpStringT.h"

class SfContentInfoXML : public XpIniDict {
  public:
    // "XMLFileType", "SourceApp", "ImportDirPath" (only when given) and an empty group list.
    [[nodiscard]] XpResult SetHeader(const XpStringT& sourceApp, const XpStringT* importDir);
    XpStringT GetSourceApp() const;
    // A new group (null when the group list is missing or a key cannot be added).
    XpIniElement* AddGroup(const XpStringT& name);
    // A new contents dictionary with an empty "Files" array; null on failure or without a group.
    XpIniElement* AddContents(XpIniElement* group);
    // kXpErrIniNoElement (0x8502) when "Files" is missing.
    [[nodiscard]] XpResult AddFile(XpIniElement* contents, const XpStringT& path);
    // -1 when the group list is missing.
    int32_t GetGroupCount() const;
    XpIniElement* GetGroup(int32_t index) const;
    XpIniElement* FindGroup(const XpStringT& name) const;
    // -1 when missing.
    int32_t GetContentsCount(const XpIniElement* group) const;
    XpIniElement* GetContents(const XpIniElement* group, int32_t index) const;
    // 0 when missing.
    int32_t GetFileCount(const XpIniElement* contents) const;
    // 0, or 0x8502 when "Files" or the entry is missing.
    [[nodiscard]] XpResult GetFile(const XpIniElement* contents, int32_t index,
                                   XpStringT* path) const;
    bool IsSelected(const XpIniElement* contents) const;
    // 0x8502 when "Files" or "DateTimeOriginal" is missing.
    [[nodiscard]] XpResult GetDateTimeOriginal(const XpIniElement* contents,
                                               XpDateTime* value) const;
    XpIniElement* FindFirstSelected() const;

    // The check of a document from another program before its paths are used: 0 when every
    // file is an absolute path without "." or ".." components whose folder lies in a
    // registered folder of the browser; kXpErrAccessDenied at the first one that does not.
    [[nodiscard]] XpResult CheckFiles() const;
};

// Whether a path from a document may be used: absolute, no "." or ".." component, its folder
// in a registered folder.
[[nodiscard]] bool SfIsContentInfoPathAllowed(const XpStringT& path);

// One content as the document lists it.
struct SfContentInfoFile {
    XpStringT Path;
    uint32_t FileType = 0;
};
struct SfContentInfoRecord {
    std::vector<SfContentInfoFile> Files;  // main file first, then its side files
    int32_t ContentType = 0;
    XpDateTime Created;
    XpDateTime Modified;
    XpDateTime Original;
    int32_t Ranking = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    XpStringT ShutterSpeed;
    int32_t IsoSpeed = -1;
    int32_t Flash = -1;
    double FocalLength = -1.0;
    double FNumber = -1.0;
    XpStringT Make;
    XpStringT Model;
    double Duration = -1.0;

    XpStringT GetMainPath() const { return Files.empty() ? XpStringT() : Files.front().Path; }
};

// The browser's main view, for grouping by what it shows.
class ISfShownContentsProvider {
  public:
    virtual ~ISfShownContentsProvider();
    // False when there is no main browser or its view type is not 1; else every content the
    // main view shows, in order.
    virtual bool GetShownContents(std::vector<SfContentInfoRecord>* contents) = 0;
};
// Registered by the browser once it exists; null removes it.
void SfSetShownContentsProvider(ISfShownContentsProvider* provider);

// The registered clipboard format "ContentInfoXML" under which the document text produced by
// SfContentInfoWriter::WriteToStream is copied and dragged to other programs; registered on the
// first call, the same id for every caller.
uint32_t SfGetContentInfoClipboardFormat();
// The MIME type that carries that format on the clipboard and in drags.
std::string SfGetContentInfoMimeType();

class SfContentInfoWriter {
  public:
    SfContentInfoWriter() = default;

    // True when the document was built and saved to the path.
    [[nodiscard]] bool WriteFile(const std::vector<SfContentInfoRecord>& contents,
                                 const std::vector<int32_t>& masks, bool includeShownContents,
                                 const XpStringT& path);
    // True when the document was built; its text, UTF-16 with the terminating NUL, is written
    // to the open stream.
    bool WriteToStream(const std::vector<SfContentInfoRecord>& contents,
                       const std::vector<int32_t>& masks, bool includeShownContents,
                       XpAbstractFile& file);

  private:
    struct Group {
        XpStringT folder;
        XpStringT name;
        std::vector<SfContentInfoRecord> contents;
        std::vector<bool> selection;
    };

    [[nodiscard]] bool Build(const std::vector<SfContentInfoRecord>& contents,
                             const std::vector<int32_t>& masks, bool includeShownContents,
                             SfContentInfoXML* document);
    bool PassesMask(int32_t type) const;

    std::list<Group> groups_;
    int32_t groupCount_ = 0;
    uint32_t mask_ = 0;
};
