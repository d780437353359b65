/*
 * Runs the application inside a temporary folder by pointing the home, XDG, registry and program
 * folder variables there before it is created. The constructor prepares folders and variables,
 * Create starts the application, and the destructor undoes this in reverse. Other methods fill the
 * temporary program folder from the installed one or with text.
 */
#include "testing/FfTestApplication.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/FfApplication.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

FfTestApplication::FfTestApplication() : folder_(std::make_unique<OrvTempFolder>()) {
    // Must be read before ORV_PROGRAM_DIR is redirected below; CopyProgramFile and
    // LinkBuiltSharedFolder still need the installed folder.
    const char* installed = std::getenv("ORV_PROGRAM_DIR");
    installedProgramFolder_ = installed != nullptr ? installed : "";
    root_ = folder_->Path();
    if (root_.empty()) {
        return;
    }
    // mkdir makes one level only, so a parent must precede its children in this list.
    for (const std::string& folder : {HomeFolder(), ConfigFolder(), DataFolder(), CacheFolder(),
                                      ProgramFolder(), RegistryFolder(), root_ + "/runtime"}) {
        ::mkdir(folder.c_str(), 0700);
    }
    SetVariable("HOME", HomeFolder().c_str());
    SetVariable("XDG_CONFIG_HOME", ConfigFolder().c_str());
    SetVariable("XDG_DATA_HOME", DataFolder().c_str());
    SetVariable("XDG_CACHE_HOME", CacheFolder().c_str());
    SetVariable("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str());
    SetVariable("ORV_REGISTRY_DIR", RegistryFolder().c_str());
    SetVariable("ORV_PROGRAM_DIR", ProgramFolder().c_str());
    SetVariable("ORV_MACHINE_REGISTRY", nullptr);
}

FfTestApplication::~FfTestApplication() {
    // The application goes first, while its variables and folder are still in place.
    Destroy();
    environment_.clear();
}

void FfTestApplication::SetVariable(const char* name, const char* value) {
    environment_.push_back(std::make_unique<ScopedEnv>(name, value));
}

FfApplication* FfTestApplication::Create() {
    // Without a root no variable was redirected, and the application would run on the user's own
    // folders.
    if (root_.empty()) {
        return nullptr;
    }
    return FfCreateApplication() ? FfGetApplication() : nullptr;
}

void FfTestApplication::Destroy() {
    FfDestroyApplication();
}

FfApplication* FfTestApplication::App() const {
    return FfGetApplication();
}

bool FfTestApplication::CopyProgramFile(const std::string& name) const {
    std::error_code error;
    return std::filesystem::copy_file(installedProgramFolder_ + "/" + name,
                                      ProgramFolder() + "/" + name,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool FfTestApplication::WriteProgramFile(const std::string& name, const std::string& text) const {
    std::ofstream out(ProgramFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings out errors in buffered writes; a file that failed to open also gives
    // false.
    return static_cast<bool>(out.flush());
}

bool FfTestApplication::LinkBuiltSharedFolder() const {
    if (root_.empty() || installedProgramFolder_.empty()) {
        return false;
    }
    // Shared2 is a sibling of the program folder: /build/bin leads to /build/Shared2.
    const std::filesystem::path built =
        std::filesystem::path(installedProgramFolder_).parent_path() / "Shared2";
    std::error_code error;
    if (!std::filesystem::is_directory(built, error)) {
        return false;
    }
    // A link, not a copy: changes made through it reach the built folder. An existing
    // SharedFolder() makes this fail.
    std::filesystem::create_directory_symlink(built, SharedFolder(), error);
    return !error;
}
