#include "viewer/FfImageFilterManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/XpSpecialFolder.h"
#include "viewer/FfSharpnessFilter.h"

namespace {

// The names of the folder's entries that may be filter plug-ins ("Fx*.so"), sorted by name.
std::vector<std::string> PluginNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(0, 2, "Fx") == 0 &&
            name.compare(name.size() - 3, 3, ".so") == 0) {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file (a link's target) is a regular file that nobody but root or the user could
// have planted or changed: owned by one of them and not writable by group or others.
bool IsTrustedLibrary(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (info.st_uid != 0 && info.st_uid != geteuid()) {
        return false;
    }
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

FfImageFilterManager::FfImageFilterManager() = default;

// The objects go through their own destructors, inside their libraries, which stay loaded.
FfImageFilterManager::~FfImageFilterManager() = default;

void FfImageFilterManager::LoadPlugins() {
    std::call_once(loaded_, [this] { LoadPluginsOnce(); });
}

void FfImageFilterManager::LoadPluginsOnce() {
    // The host's own sharpness filter comes first: a plug-in of its id would take its place.
    try {
        Register(std::make_unique<FfSharpnessFilter>());
    } catch (const std::bad_alloc&) {
        // Without it the sharpness text finds no filter, as any unknown text.
    }
    std::string folder =
        XpGetSpecialFolderPath(kXpSpecialFolderProgram, false).ToMultiByte().GetCStr();
    // Never the current folder: only an absolute program folder is searched.
    if (folder.empty() || folder[0] != '/') {
        return;
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    for (const std::string& name : PluginNames(folder)) {
        const std::string path = folder + name;
        if (!IsTrustedLibrary(path)) {
            continue;
        }
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            continue;
        }
        auto create =
            reinterpret_cast<FxCreateInstanceFunction>(dlsym(library, kFxCreateInstanceName));
        if (create == nullptr) {
            dlclose(library);
            continue;
        }
        // The library stays loaded whatever its CreateInstance gives.
        std::unique_ptr<FxBase> object(create());
        if (object) {
            try {
                Register(std::move(object));
            } catch (const std::bad_alloc&) {
                // The object was deleted on the way out; the others are still tried.
            }
        }
    }
}

void FfImageFilterManager::Register(std::unique_ptr<FxBase> object) {
    const auto id = static_cast<int32_t>(object->GetId());
    auto use = std::make_unique<std::mutex>();
    // A later object of a registered id takes its place; the earlier one is deleted.
    Filter& slot = filters_[id];
    slot.object = std::move(object);
    slot.use = std::move(use);
}

FxBase* FfImageFilterManager::FindByText(const char* text) {
    if (text == nullptr || std::strlen(text) <= 3) {
        return nullptr;
    }
    LoadPlugins();
    for (auto& [id, filter] : filters_) {
        std::lock_guard<std::mutex> use(*filter.use);
        const char* own = filter.object->GetParameterText();
        if (own != nullptr && std::strncmp(own, text, 4) == 0) {
            return filter.object.get();
        }
    }
    return nullptr;
}

int32_t FfImageFilterManager::GetCount() {
    LoadPlugins();
    return static_cast<int32_t>(filters_.size());
}

FxBase* FfImageFilterManager::FindById(int32_t id) {
    LoadPlugins();
    const auto it = filters_.find(id);
    return it != filters_.end() ? it->second.object.get() : nullptr;
}

FxBase* FfImageFilterManager::GetAt(int32_t index) {
    LoadPlugins();
    if (index < 0 || index >= static_cast<int32_t>(filters_.size())) {
        return nullptr;
    }
    return std::next(filters_.begin(), index)->second.object.get();
}

std::mutex* FfImageFilterManager::GetUseLock(const FxBase* filter) {
    LoadPlugins();
    for (auto& [id, entry] : filters_) {
        if (entry.object.get() == filter) {
            return entry.use.get();
        }
    }
    return nullptr;
}
