// What a save or a new picture file is written with: the file type of the new content, whether
// the source's side files are copied beside a new file, and for JPEG files the EXIF tags, the
// colour flag and the quality. Made by the viewer, shared with the browser commands; not changed
// after construction, so safe to read from any thread.
#pragma once

#include <cstdint>
#include <utility>

#include "imaging/XpFileType.h"
#include "platform/XpSharedPtr.h"

class XpTiffTagManager;

class BbCreateContentsInfo {
  public:
    BbCreateContentsInfo(XpFileType fileType, bool copySideFiles)
        : m_fileType(fileType), m_copySideFiles(copySideFiles) {}
    virtual ~BbCreateContentsInfo() = default;

    XpFileType GetFileType() const { return m_fileType; }
    [[nodiscard]] bool GetCopySideFiles() const { return m_copySideFiles; }
    // Whether the user agreed that a new file replaces a file of that name; without it a
    // creation over an existing file is refused.
    bool IsOverwriteConfirmed() const { return m_overwriteConfirmed; }
    void SetOverwriteConfirmed(bool confirmed) { m_overwriteConfirmed = confirmed; }

  private:
    XpFileType m_fileType;
    bool m_copySideFiles;
    bool m_overwriteConfirmed = false;
};

class BbCreateContentsInfoJpeg : public BbCreateContentsInfo {
  public:
    // writeFlag: the picture is converted to and marked as Adobe RGB when written.
    BbCreateContentsInfoJpeg(XpSharedPtr<XpTiffTagManager> tags, uint8_t writeFlag, int32_t quality,
                             bool copySideFiles, XpFileType fileType)
        : BbCreateContentsInfo(fileType, copySideFiles),
          m_tags(std::move(tags)),
          m_writeFlag(writeFlag),
          m_quality(quality) {}

    const XpSharedPtr<XpTiffTagManager>& GetTiffTags() const { return m_tags; }
    uint8_t GetWriteFlag() const { return m_writeFlag; }
    int32_t GetQuality() const { return m_quality; }

  private:
    XpSharedPtr<XpTiffTagManager> m_tags;
    uint8_t m_writeFlag;
    int32_t m_quality;
};
