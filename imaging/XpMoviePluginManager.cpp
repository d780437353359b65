/*
 * Loads the plug-in libraries of one folder on first use and offers a movie to them in turn until
 * one opens it. Scan fills plugins_ once, ordered by falling merit; the Create methods then make
 * one object of their kind per plug-in, also once, and the Open methods run those objects through
 * OpenThrough. The objects belong to the manager and are used again for later movies, until the
 * destructor releases them and unloads the libraries.
 */
#include "imaging/XpMoviePluginManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "imaging/XpFileType.h"
#include "platform/XpPath.h"

namespace {

// At least one character must stand between prefix and suffix: "MPA.so" passes, "MP.so" with its
// five characters does not. The prefix is case-sensitive, the suffix is not.
bool IsPluginName(const std::string& name) {
    return name.size() > 5 && name.compare(0, 2, "MP") == 0 &&
           ::strcasecmp(name.c_str() + name.size() - 3, ".so") == 0;
}

// Asks the plug-ins in merit order: first those whose type test accepts the type, then all.
// `open` calls the object's open and returns its code.
template <typename Object, typename Accepts, typename Open>
int32_t OpenThrough(std::vector<XpMoviePluginManager::Plugin>& plugins, int32_t fileType,
                    Object* XpMoviePluginManager::Plugin::*member, Accepts accepts, Open open,
                    Object** out) {
    // The codes of failed opens in this pass are dropped, because the second pass asks the same
    // plug-ins again along with those that refused the type. An unknown type goes straight to the
    // second pass.
    if (fileType != kXpFileTypeUnknown) {
        for (XpMoviePluginManager::Plugin& plugin : plugins) {
            Object* object = plugin.*member;
            if (object == nullptr || !accepts(plugin, fileType)) {
                continue;
            }
            // Set before the attempt, so after a failure it holds the last object tried; only
            // kXpMovieOpenOk makes it meaningful.
            if (out != nullptr) {
                *out = object;
            }
            if (open(object) == kXpMovieOpenOk) {
                return kXpMovieOpenOk;
            }
        }
    }
    int32_t result = kXpMovieOpenNotHandled;
    for (XpMoviePluginManager::Plugin& plugin : plugins) {
        Object* object = plugin.*member;
        if (object == nullptr) {
            continue;
        }
        if (out != nullptr) {
            *out = object;
        }
        const int32_t code = open(object);
        if (code == kXpMovieOpenOk) {
            return kXpMovieOpenOk;
        }
        // The last code that says more than "not handled" wins: the answers 0x1002, 0x1001, 0x1002
        // give 0x1001.
        if (code != kXpMovieOpenNotHandled) {
            result = code;
        }
    }
    return result;
}

bool Supports(const XpMoviePluginManager::Plugin& plugin, int32_t fileType) {
    return plugin.isSupportedType(fileType);
}

// The analysis test is an optional export, so a plug-in without it counts as refusing every type.
bool Analyzes(const XpMoviePluginManager::Plugin& plugin, int32_t fileType) {
    return plugin.isAnalyzableType != nullptr && plugin.isAnalyzableType(fileType);
}

}  // namespace

XpMoviePluginManager::XpMoviePluginManager(const XpStringT& folder) : folder_(folder) {}

// Each object is released before its library is closed, because the code of its Release lies in
// that library. Pointers handed out by the Open methods end here too.
XpMoviePluginManager::~XpMoviePluginManager() {
    for (Plugin& plugin : plugins_) {
        if (plugin.propertyReader != nullptr) {
            plugin.propertyReader->Release();
        }
        if (plugin.player != nullptr) {
            plugin.player->Release();
        }
        if (plugin.wrapper != nullptr) {
            plugin.wrapper->Release();
        }
        ::dlclose(plugin.library);
    }
}

void XpMoviePluginManager::Scan() {
    if (scanned_) {
        return;
    }
    // Set before the folder is read, so a folder that cannot be opened also counts as scanned and
    // is not tried again.
    scanned_ = true;
    const std::string folder = XpToUtf8(folder_);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsPluginName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    // readdir gives no fixed order; sorting by name here, with the stable sort by merit below,
    // makes the order of equal merits repeatable. MPA.so with 10, MPB.so with 20 and MPC.so with
    // 10 end as MPB, MPA, MPC.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = XpToUtf8(XpPathCombine(folder_, XpFromUtf8(name)));
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // RTLD_NOW makes a library with unresolved symbols fail here instead of in a later call.
        // RTLD_LOCAL keeps its exports, which have the same names in each plug-in, out of the
        // symbol lookup of libraries loaded later.
        int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
        // The libraries a plug-in pulls in keep allocations of their own set-up; once they are
        // unmapped the leak checker reports them without names. Checked builds keep them mapped.
        flags |= RTLD_NODELETE;
#endif
        void* library = ::dlopen(path.c_str(), flags);
        if (library == nullptr) {
            continue;
        }
        Plugin plugin;
        plugin.library = library;
        plugin.isSupportedType =
            reinterpret_cast<XpMovieIsSupportedTypeFn>(::dlsym(library, "IsSupportedType"));
        auto getMerit = reinterpret_cast<XpMovieGetMeritValueFn>(::dlsym(library, "GetMeritValue"));
        plugin.isAnalyzableType =
            reinterpret_cast<XpMovieIsAnalyzableTypeFn>(::dlsym(library, "IsAnalyzableType"));
        // Supports calls the type test without a null check and the order needs a merit, so a
        // library lacking either is closed again.
        if (plugin.isSupportedType == nullptr || getMerit == nullptr) {
            ::dlclose(library);
            continue;
        }
        plugin.merit = getMerit();
        plugins_.push_back(plugin);
    }
    std::stable_sort(plugins_.begin(), plugins_.end(),
                     [](const Plugin& a, const Plugin& b) { return a.merit > b.merit; });
}

// Asks only the type tests and creates no objects. The code is passed on as given, even the
// unknown one that OpenThrough treats apart.
bool XpMoviePluginManager::IsSupportedByAny(int32_t fileType) {
    Scan();
    return std::any_of(plugins_.begin(), plugins_.end(),
                       [fileType](const Plugin& plugin) { return Supports(plugin, fileType); });
}

bool XpMoviePluginManager::IsAnalyzableByAny(int32_t fileType) {
    Scan();
    return std::any_of(plugins_.begin(), plugins_.end(),
                       [fileType](const Plugin& plugin) { return Analyzes(plugin, fileType); });
}

// The flag keeps a second call from replacing, and so losing, objects that already exist.
// OpenThrough and the destructor both skip a null object.
void XpMoviePluginManager::CreatePropertyReader() {
    Scan();
    if (propertyReadersCreated_) {
        return;
    }
    propertyReadersCreated_ = true;
    for (Plugin& plugin : plugins_) {
        if (auto create = reinterpret_cast<XpMovieCreatePropertyReaderFn>(
                ::dlsym(plugin.library, "CreatePropertyReaderInstance"))) {
            plugin.propertyReader = create();
        }
    }
}

// Has its own flag, so opening a property reader creates no players.
void XpMoviePluginManager::CreatePlayer() {
    Scan();
    if (playersCreated_) {
        return;
    }
    playersCreated_ = true;
    for (Plugin& plugin : plugins_) {
        if (auto create = reinterpret_cast<XpMovieCreatePlayerFn>(
                ::dlsym(plugin.library, "CreatePlayerInstance"))) {
            plugin.player = create();
        }
    }
}

void XpMoviePluginManager::CreateReader() {
    Scan();
    if (wrappersCreated_) {
        return;
    }
    wrappersCreated_ = true;
    for (Plugin& plugin : plugins_) {
        if (auto create = reinterpret_cast<XpMovieCreateReaderWrapperFn>(
                ::dlsym(plugin.library, "CreateVMLibWrapperInstance"))) {
            plugin.wrapper = create();
        }
    }
}

// The reader returned is the plug-in's single one: a later call that reaches the same plug-in
// closes the movie it holds, even if another plug-in opens the new one in the end.
int32_t XpMoviePluginManager::OpenPropertyReader(const XpStringT& path, int32_t fileType,
                                                 MoviePropertyReader** reader) {
    CreatePropertyReader();
    return OpenThrough(
        plugins_, fileType, &Plugin::propertyReader, Supports,
        [&path](MoviePropertyReader* object) { return object->Open(path.GetCStr()); }, reader);
}

int32_t XpMoviePluginManager::OpenPlayer(const XpStringT& path, int32_t fileType,
                                         intptr_t argument1, intptr_t argument2, intptr_t argument3,
                                         MoviePlayer** player) {
    CreatePlayer();
    return OpenThrough(
        plugins_, fileType, &Plugin::player, Supports,
        [&](MoviePlayer* object) {
            // Every player tried gets the same three arguments, so they must stay valid through
            // failed attempts as well.
            return object->Open(path.GetCStr(), argument1, argument2, argument3);
        },
        player);
}

// Analyzes only decides who is asked first; the second pass also tries wrappers whose plug-in
// refused the type or has no analysis test.
int32_t XpMoviePluginManager::OpenAnalyzer(const XpStringT& path, int32_t fileType,
                                           intptr_t argument, MovieReaderWrapper** wrapper) {
    CreateReader();
    return OpenThrough(
        plugins_, fileType, &Plugin::wrapper, Analyzes,
        [&](MovieReaderWrapper* object) { return object->Open(path.GetCStr(), argument); },
        wrapper);
}
