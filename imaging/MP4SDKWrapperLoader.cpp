#include "imaging/MP4SDKWrapperLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>

#include "imaging/XpFileType.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"

namespace {

void* OpenWithDlopen(const char* path) {
    int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
    // Keeps the library mapped after the last close, so that the leak checker can name what its
    // set-up allocated.
    flags |= RTLD_NODELETE;
#endif
    return ::dlopen(path, flags);
}

std::atomic<Mp4ProbeLibraryOpener> g_opener{&OpenWithDlopen};

// A library that anybody may replace is not loaded: the file and its folder must be regular
// and not writable by others.
bool IsSafeToLoad(const std::string& path) {
    struct stat file {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &file) != 0 ||
        !S_ISREG(file.st_mode) || (file.st_mode & S_IWOTH) != 0) {
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat dir {};
    return ::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_IWOTH) == 0;
}

std::string LibraryPath() {
    return XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false)) + "Mp4Probe.so";
}

// One process-wide binding of a kind, created on first use under its own lock. The exports
// keep no state, so they are called outside the lock.
template <typename Binding>
class ProcessBinding {
  public:
    const Binding& Get() {
        XpSingleLock lock(&section_);
        if (binding_ == nullptr) {
            binding_ = std::make_unique<Binding>(LibraryPath());
        }
        return *binding_;
    }
    void Reset() {
        XpSingleLock lock(&section_);
        binding_.reset();
    }

  private:
    XpCriticalSection section_;
    std::unique_ptr<Binding> binding_;
};

ProcessBinding<GetMp4Type>& TypeBinding() {
    static ProcessBinding<GetMp4Type> binding;
    return binding;
}

ProcessBinding<GetOriginalDateTimeFromMP4>& DateBinding() {
    static ProcessBinding<GetOriginalDateTimeFromMP4> binding;
    return binding;
}

}  // namespace

MP4SDKWrapperLoader::MP4SDKWrapperLoader(const std::string& libraryPath) {
    if (IsSafeToLoad(libraryPath)) {
        module_ = g_opener.load()(libraryPath.c_str());
    }
}

MP4SDKWrapperLoader::~MP4SDKWrapperLoader() {
    if (module_ != nullptr) {
        ::dlclose(module_);
    }
}

void* MP4SDKWrapperLoader::FindExport(const char* name) const {
    return module_ != nullptr ? ::dlsym(module_, name) : nullptr;
}

GetMp4Type::GetMp4Type(const std::string& libraryPath)
    : MP4SDKWrapperLoader(libraryPath),
      function_(reinterpret_cast<Function>(FindExport("GetFormatType"))) {}

XpFileType GetMp4Type::Call(const XpStringT& path) const {
    if (function_ == nullptr) {
        return kXpFileTypeUnknown;
    }
    switch (function_(path.GetCStr())) {
        case 2:
            return kXpFileTypeMp4Avc;
        case 1:
            return kXpFileTypeMp4Mpeg4;
        default:
            return kXpFileTypeUnknown;
    }
}

GetOriginalDateTimeFromMP4::GetOriginalDateTimeFromMP4(const std::string& libraryPath)
    : MP4SDKWrapperLoader(libraryPath),
      function_(reinterpret_cast<Function>(FindExport("GetOriginalDateTime"))) {}

bool GetOriginalDateTimeFromMP4::Call(const XpStringT& path, XpDateTime* date) const {
    if (function_ == nullptr) {
        return false;
    }
    int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool found = function_(path.GetCStr(), &year, &month, &day, &hour, &minute, &second);
    if (found && date != nullptr) {
        // Parts that make no date are no date found.
        return date->SetDateTime(year, month, day, hour, minute, second);
    }
    return found;
}

XpFileType Mp4ProbeGetFormatType(const XpStringT& path) {
    return TypeBinding().Get().Call(path);
}

bool Mp4ProbeGetOriginalDateTime(const XpStringT& path, XpDateTime* date) {
    return DateBinding().Get().Call(path, date);
}

void Mp4ProbeSetLibraryOpenerForTesting(Mp4ProbeLibraryOpener opener) {
    g_opener.store(opener != nullptr ? opener : &OpenWithDlopen);
    TypeBinding().Reset();
    DateBinding().Reset();
}
