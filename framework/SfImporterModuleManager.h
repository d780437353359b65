// The importer modules of the suite, collected once at start-up from the "Importer" key, from
// the external-program descriptions of display level 6 and, when installed, the device accessor;
// the choice of the best importer for a path by the modules' import scores, and the DCF
// importer's destination folder. Made and deleted by the application object; used on the UI
// thread.
#pragma once

#include <vector>

#include "framework/SfImporterModule.h"

using SfImporterModulePtr = XpSharedPtr<SfImporterModule>;

class SfImporterModuleManager {
  public:
    // Load.
    SfImporterModuleManager();
    virtual ~SfImporterModuleManager();
    SfImporterModuleManager(const SfImporterModuleManager&) = delete;
    SfImporterModuleManager& operator=(const SfImporterModuleManager&) = delete;

    // 0, or 0x8507 when the "Importer" key cannot be opened (the other modules are still read).
    [[nodiscard]] XpResult Load();
    // One module per subkey, appended; the subkey "DCF" (any case) is also the DCF module.
    [[nodiscard]] XpResult LoadFromRegistry(const XpStringT& keyPath);

    std::vector<SfImporterModulePtr> GetModules() const { return modules_; }
    std::vector<SfImporterModulePtr> GetModulesWithSettings() const;
    // The first module whose qualified name equals the name without regard to case.
    SfImporterModulePtr FindByName(const XpStringT& name) const;
    bool HasModule() const;
    bool IsHddAccessorInstalled() const;
    // The installed module of the device mask with the highest import score (ties keep the
    // earlier module, 0 never wins). A negative score (a module that is busy) restarts the round
    // after 3333 ms, at most three rounds. Modules whose program file is missing are not asked.
    SfImporterModulePtr FindBestImporter(const XpStringT& path, int32_t deviceMask);
    // 0x8105 without a DCF module; else its Launch.
    [[nodiscard]] XpResult RunDcfDestDirSettings(SfWindowHandle parent,
                                                 ISfImporterExitCallback* callback, bool modal);

    const SfImporterModulePtr& GetDcfModule() const { return dcfModule_; }
    const SfImporterModulePtr& GetHddAccessorModule() const { return hddModule_; }

  private:
    std::vector<SfImporterModulePtr> modules_;
    SfImporterModulePtr dcfModule_;
    SfImporterModulePtr hddModule_;
};

// "DestDir" of the DCF importer in the user hive (version of the machine hive followed); empty
// when missing.
XpStringT SfGetDcfDestDir();
// 0, or 0x8000 when the key cannot be opened or written.
[[nodiscard]] XpResult SfSetDcfDestDir(const XpStringT& folder);
