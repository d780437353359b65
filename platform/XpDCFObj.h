// One object of the camera-media (DCF) layout: the files of one DCF folder that share a file
// number (a picture with its raw version, its thumbnail file, a movie recorded with it, a voice
// memo). It is enumerated like a folder of its members, has one type and one shooting date, and
// is copied or deleted as one unit: a copy puts all members into one folder under one common
// free title, reports the progress of the whole object and leaves nothing behind when it fails
// or is cancelled. One thread uses an object at a time; copies report progress on that thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/IXpFileOpProgressObserver.h"
#include "platform/XpAbstractDir.h"
#include "platform/XpSharedPtr.h"

class XpDCFObj : public XpAbstractDir, public IXpFileOpProgressObserver {
  public:
    XpDCFObj() = default;
    ~XpDCFObj() override;

    // Appends a member; always 0.
    XpResult AddMember(const XpSharedPtr<XpAbstractFSObj>& member);
    // Appends a file of the path (nothing for an empty path); always 0.
    [[nodiscard]] XpResult AddMemberByPath(const XpStringT& path);
    // Appends the memory-card movie companion and then the still companion, each when it
    // exists; always 0.
    XpResult AddMemoryCardFiles();
    const std::vector<XpSharedPtr<XpAbstractFSObj>>& GetMembers() const { return members_; }

    // The number of the first member's folder name and of its title; -1 without members.
    int GetFolderNumber() const;
    int GetFileNumber() const;

    // The first member whose extension (with its dot) equals `extension` in any case.
    XpSharedPtr<XpAbstractFSObj> FindMemberByExtension(const XpStringT& extension) const;
    // The first of ".TIF", ".JPG", ".KX2", ".KXR", ".KXA" that a member has.
    XpSharedPtr<XpAbstractFSObj> GetMainImage() const;
    // The ".THM" member.
    XpSharedPtr<XpAbstractFSObj> GetThumbnailFile() const;
    // The memory-card companions ZUVODA/IMCIFfff/DSC0nnnn.TIF and ZUVODA/MOMLVfff/DSC0nnnn.MPG
    // on the volume of the first member, when they exist; else empty.
    XpStringT GetMemoryCardTiffPath() const;
    XpStringT GetMemoryCardMpegPath() const;
    // The companion rootName/prefix+fff/filePrefix+nnnn+extension below the volume root of the
    // first member, when it exists (its parts matched in any case); else empty.
    XpStringT MakeMemoryCardPath(const XpStringT& rootName, const XpStringT& prefix,
                                 const XpStringT& filePrefix, const XpStringT& extension) const;

    // The file-type code of the whole object, from the types of its members.
    uint32_t GetContentType() const;
    // The shooting date of the main image, else of the ".THM" member; failing that the
    // modification time of that file (or of the first member). Not valid without members.
    XpDateTime GetShotDate() const;

    // "fff-nnnn" from the folder and file numbers; empty without members.
    XpStringT GetTitle() const override;
    // The times of the main image, else of the ".THM" member, else of the first member;
    // kXpErrFileNotOpen without members.
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    // True when any member is read-only.
    bool IsReadOnly() const override;
    bool IsHidden() const override { return false; }

    // The members in the order they were added; filter and pattern are recorded, not applied.
    [[nodiscard]] XpResult FindFirst(int32_t flags, const XpStringT& pattern) override;
    XpSharedPtr<XpAbstractFSObj> FindNext() override;
    [[nodiscard]] XpResult FindClose() override;

    // Reserves one target per member in `folder` by exclusive creation: the members' own names,
    // else "title (n)ext" with one n for all members (n = 1, 2, ...). A name that differs from
    // an entry of the folder only by case counts as taken. On failure nothing reserved stays.
    [[nodiscard]] XpResult MakeDestinationPaths(std::vector<XpStringT>* targets,
                                                const XpStringT& folder);
    // Copies every member into the folder under the reserved names, with the progress of the
    // whole object given to `observer` (may be null). A failure or a cancel (kXpErrCancelled)
    // deletes every target of the object again.
    [[nodiscard]] XpResult CopyTo(const XpStringT& folder, IXpFileOpProgressObserver* observer);
    // The targets written by the last successful copy.
    const std::vector<XpStringT>& GetCopiedTargets() const { return copiedTargets_; }
    // Deletes every member's file permanently, stopping at the first failure.
    [[nodiscard]] XpResult Delete();

    // The progress relay of a copy: the member's percent becomes the object's; true cancels.
    bool OnProgress(double percent) override;

  private:
    XpSharedPtr<XpAbstractFSObj> FileForDates() const;

    std::vector<XpSharedPtr<XpAbstractFSObj>> members_;
    size_t memberCursor_ = 0;
    std::vector<XpStringT> copiedTargets_;
    IXpFileOpProgressObserver* progressTarget_ = nullptr;
    int64_t bytesCopied_ = 0;
};
