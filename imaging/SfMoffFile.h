// Movie thumbnail side files: the ".moff" file beside a movie (same folder, the movie's title)
// that holds ready-made JPEG thumbnails of the movie in keyed groups of frames. SfMoffFile
// reads such a file, or collects frames into a temporary data file and writes the whole file
// at Commit through a second temporary file that is then renamed over the ".moff" file.
// SfMoffGroup is a shared handle to one group. One SfMoffFile and its handles are used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/SfMoffTags.h"
#include "imaging/XpPixmap.h"
#include "platform/XpFile.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class SfMoffFile;

class SfMoffGroup {
  public:
    int32_t GetKey() const { return key_; }
    int32_t GetMaxWidth() const { return maxWidth_; }
    int32_t GetMaxHeight() const { return maxHeight_; }
    int32_t GetAttribute1() const { return attribute1_; }
    int32_t GetAttribute2() const { return attribute2_; }
    int GetPosition() const { return position_; }
    // Null (0x8402 for AddFrame) once the file was closed or destroyed.
    std::unique_ptr<XpPixmapBase> GetPixmap(int frameIndex) const;
    int GetFrameCount() const;
    [[nodiscard]] XpResult AddFrame(const XpPixmapBase& pixmap, int* frameIndex);
    bool HasFile() const { return file_ != nullptr; }

  private:
    friend class SfMoffFile;
    SfMoffFile* file_ = nullptr;  // the file that made the handle; it clears this when it closes
    int position_ = 0;
    int32_t key_ = 0, maxWidth_ = 0, maxHeight_ = 0, attribute1_ = 0, attribute2_ = 0;
};

// Whether Close writes the collected frames into the side file.
enum class SfMoffClose { kDiscard, kWrite };

class SfMoffFile {
  public:
    static constexpr int32_t kDefaultQuality = 85;

    SfMoffFile();
    ~SfMoffFile();
    SfMoffFile(const SfMoffFile&) = delete;
    SfMoffFile& operator=(const SfMoffFile&) = delete;

    // Opens a side file for reading: 0x8110 for a broken record, 0x8105 when the movie it
    // names is not beside it or has another size, else the file layer's code.
    [[nodiscard]] XpResult Open(const XpStringT& sideFilePath);
    // Starts a side file for `moviePath`; `maxFrameBytes` below 1 sets no limit.
    [[nodiscard]] XpResult Create(const XpStringT& moviePath, int32_t maxFrameBytes,
                                  int32_t quality);
    [[nodiscard]] XpResult Close(SfMoffClose how);
    XpResult Commit() { return Close(SfMoffClose::kWrite); }

    int GetGroupCount() const;
    int GetFrameCount(int groupPosition) const;
    XpSharedPtr<SfMoffGroup> GetGroup(int position);
    XpSharedPtr<SfMoffGroup> FindGroup(int32_t key);
    // Empty when a group with the key exists.
    XpSharedPtr<SfMoffGroup> AddGroup(int32_t key, int32_t maxWidth, int32_t maxHeight,
                                      int32_t attribute1, int32_t attribute2);
    bool RemoveGroupAt(int position);
    bool RemoveGroup(int32_t key);
    bool RemoveAllGroups();

    // A new 24-bit BGR pixmap of the frame; null when it cannot be had (reading only).
    std::unique_ptr<XpPixmapBase> ReadFrame(int groupPosition, int frameIndex);
    // Encodes the pixmap (fitted into the group's maximum size) into the group (writing only).
    [[nodiscard]] XpResult AddFrame(int groupPosition, const XpPixmapBase& pixmap, int* frameIndex);

    // Writing only; a null text leaves its field; each text is cut to its field.
    [[nodiscard]] bool SetHeaderTexts(const XpStringT* first, const XpStringT* second);
    bool SetHeaderText3(const XpStringT* third);
    XpStringT GetHeaderText1() const;
    XpStringT GetHeaderText2() const;
    XpStringT GetHeaderText3() const;

    // The first of title".mofb", title".mof0", title".mof1", ... beside `path` that could be
    // created exclusively (it now exists, empty); empty on another error than "exists".
    static XpStringT MakeTempPath(const XpStringT& path);
    // The temporary names of the format: ".mofb", then ".mof0", ".mof1", ... beside the file.
    static XpReplacementNaming TempNaming();

    int32_t GetModeForTesting() const { return mode_; }
    const XpStringT& GetMoviePath() const { return moviePath_; }

  private:
    [[nodiscard]] XpResult WriteSideFile();
    GroupData* Group(int position) const;
    XpSharedPtr<SfMoffGroup> Handle(int position);
    void DetachHandles();
    void ResetTree();

    std::vector<XpWeakPtr<SfMoffGroup>> handles_;
    int32_t mode_ = 0;  // 0 closed, 1 reading, 2 writing
    XpStringT moviePath_;
    XpStringT sideFilePath_;
    XpStringT dataFilePath_;  // the temporary data file while writing
    XpSharedPtr<XpFile> dataFile_;
    int32_t quality_ = kDefaultQuality;
    int32_t maxFrameBytes_ = -1;
    std::unique_ptr<FileHeader> tree_;
};

// Frame 0 of the group with `key` in the side file of `moviePath`; null when there is none.
std::unique_ptr<XpPixmapBase> SfMoffReadFrame(const XpStringT& moviePath, int32_t key);
