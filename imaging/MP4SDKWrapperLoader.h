// The binding of the MP4 probe library "Mp4Probe.so": the coding type and the recording date
// of an MP4 movie. The library is loaded from the program folder on the first query of each
// kind and kept for the rest of the process; when it is missing every MP4 movie is of unknown
// type and has no recording date. Any thread may call the two query functions.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/XpFileType.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// One loaded copy of the library; the destructor unloads it.
class MP4SDKWrapperLoader {
  public:
    // Loads the library at `libraryPath` (an absolute path); a missing or unsafe file leaves
    // the loader without a module.
    explicit MP4SDKWrapperLoader(const std::string& libraryPath);
    virtual ~MP4SDKWrapperLoader();
    MP4SDKWrapperLoader(const MP4SDKWrapperLoader&) = delete;
    MP4SDKWrapperLoader& operator=(const MP4SDKWrapperLoader&) = delete;

    bool IsLoaded() const { return module_ != nullptr; }

  protected:
    // The export's address; null without the module or the export.
    void* FindExport(const char* name) const;

  private:
    void* module_ = nullptr;
};

// The export "GetFormatType".
class GetMp4Type : public MP4SDKWrapperLoader {
  public:
    explicit GetMp4Type(const std::string& libraryPath);
    bool IsBound() const { return function_ != nullptr; }
    // The file-type code of the movie: kXpFileTypeMp4Avc, kXpFileTypeMp4Mpeg4, or
    // kXpFileTypeUnknown (also without the export).
    XpFileType Call(const XpStringT& path) const;

  private:
    using Function = int32_t (*)(const char16_t*);
    Function function_ = nullptr;
};

// The export "GetOriginalDateTime".
class GetOriginalDateTimeFromMP4 : public MP4SDKWrapperLoader {
  public:
    explicit GetOriginalDateTimeFromMP4(const std::string& libraryPath);
    bool IsBound() const { return function_ != nullptr; }
    // The export's answer; only a true answer sets `date`.
    bool Call(const XpStringT& path, XpDateTime* date) const;

  private:
    using Function = bool (*)(const char16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*,
                              int16_t*);
    Function function_ = nullptr;
};

// The file-type code of an MP4 movie through the process-wide binding.
XpFileType Mp4ProbeGetFormatType(const XpStringT& path);
// The recording date of an MP4 movie through the process-wide binding; false and `date`
// untouched without the library or a date.
bool Mp4ProbeGetOriginalDateTime(const XpStringT& path, XpDateTime* date);

// Test seam: the function that opens the library (dlopen by default; null restores it). Setting
// it drops both process-wide bindings, so the next queries load again through it. Only while no
// other thread queries.
using Mp4ProbeLibraryOpener = void* (*)(const char* path);
void Mp4ProbeSetLibraryOpenerForTesting(Mp4ProbeLibraryOpener opener);
