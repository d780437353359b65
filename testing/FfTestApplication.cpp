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

FfTestApplication::FfTestApplication() : m_folder(std::make_unique<OrvTempFolder>()) {
    const char* installed = std::getenv("ORV_PROGRAM_DIR");
    m_installedProgramFolder = installed != nullptr ? installed : "";
    m_root = m_folder->Path();
    if (m_root.empty()) {
        return;
    }
    for (const std::string& folder : {HomeFolder(), ConfigFolder(), DataFolder(), CacheFolder(),
                                      ProgramFolder(), RegistryFolder(), m_root + "/runtime"}) {
        ::mkdir(folder.c_str(), 0700);
    }
    SetVariable("HOME", HomeFolder().c_str());
    SetVariable("XDG_CONFIG_HOME", ConfigFolder().c_str());
    SetVariable("XDG_DATA_HOME", DataFolder().c_str());
    SetVariable("XDG_CACHE_HOME", CacheFolder().c_str());
    SetVariable("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str());
    SetVariable("ORV_REGISTRY_DIR", RegistryFolder().c_str());
    SetVariable("ORV_PROGRAM_DIR", ProgramFolder().c_str());
    SetVariable("ORV_MACHINE_REGISTRY", nullptr);
}

FfTestApplication::~FfTestApplication() {
    Destroy();
    m_environment.clear();
}

void FfTestApplication::SetVariable(const char* name, const char* value) {
    m_environment.push_back(std::make_unique<ScopedEnv>(name, value));
}

FfApplication* FfTestApplication::Create() {
    if (m_root.empty()) {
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
    return std::filesystem::copy_file(m_installedProgramFolder + "/" + name,
                                      ProgramFolder() + "/" + name,
                                      std::filesystem::copy_options::overwrite_existing, error);
}

bool FfTestApplication::WriteProgramFile(const std::string& name, const std::string& text) const {
    std::ofstream out(ProgramFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}
