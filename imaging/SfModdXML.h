// Camcorder metadata documents (".modd" beside a movie): a property-list document whose
// "MetaDataList" element 0 holds the recording date, duration, scenes ("VTList") and, for a
// movie divided over several files, the files of the group with their check codes. Also the
// check code of a file. A document is used by one thread at a time; SfModdComputeCheckCode is
// safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpAbstractFile.h"
#include "platform/XpDateTime.h"
#include "platform/XpIniDict.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// One scene of "VTList", stored as the text "%d:%d:%.16f:%.16f:%.16f:%d".
struct SfModdScene {
    int32_t integer1 = 0;
    int32_t integer2 = 0;
    double real1 = 0.0;
    double real2 = 0.0;
    double real3 = 0.0;
    int32_t integer3 = 0;
};

// Whether a setter replaces a value that is present.
enum class SfModdOverwrite { kKeep, kReplace };

class SfModdXML : public XpIniDict {
  public:
    SfModdXML() = default;

    // A new document: "XMLFileType" "ModdXML" and a "MetaDataList" with one empty dictionary.
    [[nodiscard]] XpResult CreateNew();
    // 0x8106 for an empty path; the load's error; 0x8000 unless the document is a "ModdXML"
    // whose "MetaDataList" has a dictionary as element 0.
    [[nodiscard]] XpResult Load(const XpStringT& path);
    XpIniDict* GetMetaDataList() const { return metadata_; }

    [[nodiscard]] XpResult GetDateTimeOriginal(XpDateTime* value) const;
    [[nodiscard]] XpResult SetDateTimeOriginal(const XpDateTime& value, SfModdOverwrite how);
    // -1.0 when missing.
    double GetDuration() const;
    [[nodiscard]] XpResult GetCheckCode(XpStringT* code) const;
    [[nodiscard]] XpResult SetCheckCode(const XpStringT& code, SfModdOverwrite how);
    // -1 when missing or not an integer.
    int64_t GetFileSize() const;
    bool IsEdited() const;

    // The scene list, added empty when missing; null when it cannot be had.
    XpIniElement* GetVTList();
    [[nodiscard]] XpResult RemoveVTList();
    [[nodiscard]] XpResult AddScene(const SfModdScene& scene);
    // The reals start at -1.0 and the integers keep the caller's values where the text ends
    // early.
    [[nodiscard]] XpResult GetScene(int index, SfModdScene* scene);
    // -1 when no list can be had.
    int GetSceneCount();

    [[nodiscard]] XpResult SetGroupType(const XpStringT& type);
    [[nodiscard]] XpResult AddDivision(const XpStringT& filePath, const XpStringT& checkCode,
                                       int64_t fileSize);
    // The metadata's "GroupFileList", else that of "MetaDataList" element 1; null when neither
    // is an array.
    XpIniElement* GetGroupFileList() const;
    int GetGroupFileCount() const;
    [[nodiscard]] XpResult GetGroupFile(int index, XpStringT* filePath, XpStringT* checkCode,
                                        int64_t* fileSize) const;
    int GetDivisionCount() const;
    // The division's "FileSize" and the bytes of its "ClipInformationFile" into `target`.
    [[nodiscard]] XpResult GetDivisionInfo(int index, int64_t* fileSize,
                                           XpAbstractFile& target) const;

  private:
    XpIniDict* metadata_ = nullptr;  // element 0 of "MetaDataList", in this tree
};

// The check code of a file: the XOR of the little-endian 32-bit words of its first 3072 bytes
// (of all of it when shorter) as eight upper-case hexadecimal digits. 0x8000 for an empty or
// missing file.
[[nodiscard]] XpResult SfModdComputeCheckCode(const XpStringT& path, XpStringT* code);
