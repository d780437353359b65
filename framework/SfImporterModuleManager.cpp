/*
 * Builds one list of importer modules from registry subkeys, program descriptions and the device
 * accessor, and chooses among them by running their programs for a score. Load empties the list
 * and the two shortcut pointers, lets LoadFromRegistry append, then adds the other sources, so the
 * order of loading is also the order in which modules are searched and scored. The two
 * destination-folder functions at the end need no manager: they reach the registry through
 * OpenDcfKey.
 */
#include "framework/SfImporterModuleManager.h"

#include <memory>

#include "framework/SfExtProgramList.h"
#include "framework/XfRegistryKeys.h"

namespace {

using Key = XfRegistryKeyPtr;

constexpr int kRounds = 3;
constexpr uint32_t kRetryMilliseconds = 3333;

// The version is read from the machine hive but the key is opened in the user hive: with a
// CurrentVersion of 2.1 the path ends in /DCF/2.1, without one in /DCF. Reading and writing both
// come through here, so they meet at the same key. The result can be null.
XpRegistry* OpenDcfKey(int32_t access) {
    XpStringT path = XpStringT(kSfImporterKey) + u"/DCF";
    const Key machine(XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead));
    const XpStringT version =
        machine ? machine->GetString(u"CurrentVersion", XpStringT()) : XpStringT();
    if (!version.IsEmpty()) {
        path += u"/";
        path += version;
    }
    return XpRegistry::Open(path, kXpRegistryRootUser, access);
}

}  // namespace

SfImporterModuleManager::SfImporterModuleManager() {
    (void)Load();
}

SfImporterModuleManager::~SfImporterModuleManager() = default;

XpResult SfImporterModuleManager::Load() {
    // LoadFromRegistry only appends, so without this a second Load would list the modules twice.
    modules_.clear();
    dcfModule_ = SfImporterModulePtr();
    hddModule_ = SfImporterModulePtr();
    const XpResult result = LoadFromRegistry(kSfImporterKey);
    {
        // The short-lived list saves the user's documents again when it ends.
        SfExtProgramList programs;
        for (const SfExtProgramEntry& entry : programs.GetSeventhList()) {
            modules_.push_back(SfImporterModulePtr(new SfImporterModule(entry)));
        }
    }
    // The search comes first so that an accessor which another source already described is not
    // added again. The step is skipped when the Importer key could not be opened.
    if (result == kXpOk && !FindByName(u"Accessor/HDD1")) {
        SfImporterModulePtr accessor(new SfImporterModule(kSfAccessorKey, u"HDD1"));
        if (accessor->IsInstalled()) {
            hddModule_ = accessor;
            modules_.push_back(accessor);
        }
    }
    return result;
}

XpResult SfImporterModuleManager::LoadFromRegistry(const XpStringT& keyPath) {
    const Key key(XpRegistry::Open(keyPath, kXpRegistryRootMachine, kXpRegistryRead));
    if (!key) {
        return kXpErrIniUnknownKind;  // 0x8507
    }
    for (const XpStringT& name : key->EnumSubKeys()) {
        SfImporterModulePtr module(new SfImporterModule(keyPath.GetCStr(), name));
        modules_.push_back(module);
        if (name.CompareNoCase(u"DCF") == 0) {
            dcfModule_ = module;
        }
    }
    return kXpOk;
}

std::vector<SfImporterModulePtr> SfImporterModuleManager::GetModulesWithSettings() const {
    std::vector<SfImporterModulePtr> modules;
    for (const SfImporterModulePtr& module : modules_) {
        if (module->HasSettingsDialog()) {
            modules.push_back(module);
        }
    }
    return modules;
}

SfImporterModulePtr SfImporterModuleManager::FindByName(const XpStringT& name) const {
    for (const SfImporterModulePtr& module : modules_) {
        if (module->GetQualifiedName().CompareNoCase(name.GetCStr()) == 0) {
            return module;
        }
    }
    return SfImporterModulePtr();
}

bool SfImporterModuleManager::HasModule() const {
    return static_cast<bool>(FindByName(u"Accessor/HDD1"));
}

bool SfImporterModuleManager::IsHddAccessorInstalled() const {
    return hddModule_ && hddModule_->IsInstalled();
}

SfImporterModulePtr SfImporterModuleManager::FindBestImporter(const XpStringT& path,
                                                              int32_t deviceMask) {
    SfImporterModulePtr best;
    int32_t bestScore = 0;
    for (int round = 0; round < kRounds; ++round) {
        bool retry = false;
        for (const SfImporterModulePtr& module : modules_) {
            // One shared bit is enough: devices 1 and mask 3 match. Both tests come before the
            // score because asking for it starts the module's program and waits for it.
            if ((module->GetSupportedDevices() & deviceMask) == 0 || !module->IsInstalled()) {
                continue;
            }
            const int32_t score = module->GetImportScore(path);
            // A negative score ends the round at once, so the modules after this one are not asked
            // in it. In the last round it leaves the result empty.
            if (score < 0) {
                best = SfImporterModulePtr();
                retry = true;
                break;
            }
            if (score > bestScore) {
                best = module;
                bestScore = score;
            }
        }
        if (!retry) {
            break;
        }
        // There is no wait after the last round, so the sleeps add at most 2 x 3333 = 6666 ms,
        // during which the calling thread is blocked.
        if (round + 1 < kRounds) {
            XpSleep(kRetryMilliseconds);
        }
    }
    return best;
}

XpResult SfImporterModuleManager::RunDcfDestDirSettings(SfWindowHandle parent,
                                                        ISfImporterExitCallback* callback,
                                                        bool modal) {
    if (!dcfModule_) {
        return kXpErrFileNotFound;
    }
    // Zero keeps the window that an earlier call has set.
    if (parent != 0) {
        dcfModule_->SetParentWindow(parent);
    }
    return dcfModule_->Launch(callback, modal);
}

XpStringT SfGetDcfDestDir() {
    const Key key(OpenDcfKey(kXpRegistryRead));
    return key ? key->GetString(u"DestDir", XpStringT()) : XpStringT();
}

XpResult SfSetDcfDestDir(const XpStringT& folder) {
    const Key key(OpenDcfKey(kXpRegistryReadWrite));
    if (!key || key->SetString(u"DestDir", folder) != kXpOk) {
        return kXpErrGeneral;
    }
    return kXpOk;
}
