#include "testing/FfTestApplication.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/FfApplication.h"

FfTestApplication::FfTestApplication() {
    const char* installed = std::getenv("ORV_PROGRAM_DIR");
    m_installedProgramFolder = installed != nullptr ? installed : "";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/orvapp-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    m_root = pattern;
    for (const std::string& folder : {HomeFolder(), ConfigFolder(), DataFolder(), CacheFolder(),
                                      ProgramFolder(), RegistryFolder(), m_root + "/runtime"}) {
        ::mkdir(folder.c_str(), 0700);
    }
    SetVariable("HOME", HomeFolder());
    SetVariable("XDG_CONFIG_HOME", ConfigFolder());
    SetVariable("XDG_DATA_HOME", DataFolder());
    SetVariable("XDG_CACHE_HOME", CacheFolder());
    SetVariable("XDG_RUNTIME_DIR", m_root + "/runtime");
    SetVariable("ORV_REGISTRY_DIR", RegistryFolder());
    SetVariable("ORV_PROGRAM_DIR", ProgramFolder());
    Remember("ORV_MACHINE_REGISTRY");
    ::unsetenv("ORV_MACHINE_REGISTRY");
}

FfTestApplication::~FfTestApplication() {
    Destroy();
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second.first) {
            ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
    if (!m_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

void FfTestApplication::Remember(const char* name) {
    const char* old = std::getenv(name);
    m_saved.push_back({name, {old != nullptr, old != nullptr ? old : ""}});
}

void FfTestApplication::SetVariable(const char* name, const std::string& value) {
    Remember(name);
    ::setenv(name, value.c_str(), 1);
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
