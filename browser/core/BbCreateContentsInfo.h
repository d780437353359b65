// What a save or a new picture file is written with: the file type of the new content, whether
// the source's side files are copied beside a new file, and for JPEG files the EXIF tags, the
// colour flag and the quality. Made by the viewer, shared with the browser commands; not changed
// after construction, so safe to read from any thread.
#pragma once

#include <cstdint>
#include <utility>

#include "imaging/XpFileType.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpTiffTagManager;

class BbCreateContentsInfo {
  public:
    BbCreateContentsInfo(XpFileType fileType, bool copySideFiles)
        : fileType_(fileType), copySideFiles_(copySideFiles) {}
    virtual ~BbCreateContentsInfo() = default;

    XpFileType GetFileType() const { return fileType_; }
    bool GetCopySideFiles() const { return copySideFiles_; }
    // Whether the user agreed that a new file replaces a file of that name; without it a
    // creation over an existing file is refused.
    bool IsOverwriteConfirmed() const { return overwriteConfirmed_; }
    void SetOverwriteConfirmed(bool confirmed) { overwriteConfirmed_ = confirmed; }

  private:
    XpFileType fileType_;
    bool copySideFiles_;
    bool overwriteConfirmed_ = false;
};

class BbCreateContentsInfoJpeg : public BbCreateContentsInfo {
  public:
    // writeFlag: the picture is converted to and marked as Adobe RGB when written.
    BbCreateContentsInfoJpeg(XpSharedPtr<XpTiffTagManager> tags, uint8_t writeFlag, int32_t quality,
                             bool copySideFiles, XpFileType fileType)
        : BbCreateContentsInfo(fileType, copySideFiles),
          tags_(std::move(tags)),
          writeFlag_(writeFlag),
          quality_(quality) {}

    const XpSharedPtr<XpTiffTagManager>& GetTiffTags() const { return tags_; }
    uint8_t GetWriteFlag() const { return writeFlag_; }
    int32_t GetQuality() const { return quality_; }
    // The program name written as the picture's Software; empty for the browser's own.
    const XpStringA& GetSoftware() const { return software_; }
    void SetSoftware(const XpStringA& software) { software_ = software; }

  private:
    XpSharedPtr<XpTiffTagManager> tags_;
    uint8_t writeFlag_;
    int32_t quality_;
    XpStringA software_;
};
