/*
 * Answers questions about the installed suite by reading the registry and testing the disk anew on
 * each call. Most lookups go from a component's machine key through its "CurrentVersion" to the
 * version subkey, and read values there. The helpers pass a null key or an empty text along, so a
 * missing key at one step ends as a missing value rather than an error. User settings sit in the
 * user hive, but the version in their key path still comes from the machine hive.
 */
#include "framework/SfSuiteEnvironment.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "framework/FfProcessTables.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpChildProcess.h"
#include "platform/XpDateTime.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"
#include "platform/XpSpecialFolder.h"

namespace {

using Key = XfRegistryKeyPtr;

Key OpenMachine(const XpStringT& path) {
    return Key(XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead));
}

// Treats a null key like a missing value, which lets callers chain it onto an open that may have
// failed.
XpStringT ReadString(const Key& key, const char16_t* name) {
    return key ? key->GetString(name, XpStringT()) : XpStringT();
}

XpStringT ComponentKeyPath(const XpStringT& component) {
    return XpStringT(kSfSuiteRootKey) + u"/" + component;
}

// The version subkey of a machine key: the key's "CurrentVersion" followed.
Key OpenVersionKey(const XpStringT& keyPath) {
    Key key = OpenMachine(keyPath);
    if (!key) {
        return Key();
    }
    const XpStringT version = ReadString(key, u"CurrentVersion");
    return Key(XpRegistry::OpenSubKey(key.get(), version, kXpRegistryRead));
}

// The folder of the running program without its trailing "/".
XpStringT ProgramFolder() {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderProgram, false);
    XpPathRemoveTrailingSeparator(folder);
    return folder;
}

XpStringT ParentOfProgramFolder() {
    XpStringT parent = XpPathGetDirectory(ProgramFolder());
    XpPathRemoveTrailingSeparator(parent);
    return parent;
}

// Folder and file name fall back separately, so a registered folder without "ExeName" still gets
// the default file. For a program running in /opt/suite/viewer, an unregistered "Browser" is
// looked for in /opt/suite/Browser. If that is missing too, the default name is joined to an empty
// folder, so a result does not prove that the program exists.
XpStringT ProgramOfComponent(const char16_t* component, const char16_t* defaultFile) {
    const Key version = OpenVersionKey(ComponentKeyPath(component));
    XpStringT folder = ReadString(version, u"InstalledLocation");
    XpStringT file = ReadString(version, u"ExeName");
    if (folder.IsEmpty()) {
        folder = XpPathCombine(ParentOfProgramFolder(), component);
        if (!XpDirectoryExists(folder)) {
            folder = XpStringT();
        }
    }
    if (file.IsEmpty()) {
        file = defaultFile;
    }
    return XpPathCombine(folder, file);
}

XpStringT SuiteFolder() {
    return ReadString(OpenMachine(kSfSuiteRootKey), u"InstalledLocation");
}

// Only composes the path; CreatedFolder makes the folder on disk.
XpStringT PerUserSuiteFolder(const char16_t* name) {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, true);
    folder = XpPathCombine(folder, u"Kivo Corporation");
    folder = XpPathCombine(folder, u"Orvanta");
    return XpPathCombine(folder, name);
}

XpStringT CreatedFolder(const XpStringT& folder) {
    const XpResult result = XpDirectoryCreateRecursive(folder);
    // A folder that is already there counts as success. Any other failure gives an empty text,
    // which callers test before they use the folder.
    if (result != kXpOk && result != kXpErrAlreadyExists) {
        return XpStringT();
    }
    return folder;
}

// "<root>/Browser/<version of Browser>/<leaf>" (no version part when the machine has none).
XpStringT BrowserUserKeyPath(const XpStringT& version, const char16_t* leaf) {
    XpStringT path = ComponentKeyPath(u"Browser");
    if (!version.IsEmpty()) {
        path += u"/";
        path += version;
    }
    return path + u"/" + leaf;
}

XpStringT TemporaryFolder() {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderTemporary, true);
    return folder;
}

// A user-hive folder setting under the component's version; the temporary folder when the
// value names no existing folder.
XpStringT FolderSetting(const XpStringT& keyPath, const char16_t* name) {
    const Key key(XpRegistry::Open(keyPath, kXpRegistryRootUser, kXpRegistryRead));
    const XpStringT value = ReadString(key, name);
    if (!value.IsEmpty() && XpDirectoryExists(value)) {
        return value;
    }
    return TemporaryFolder();
}

}  // namespace

XpStringT SfGetBrowserProgramPath() {
    return ProgramOfComponent(u"Browser", u"ORVBrowser");
}

XpStringT SfGetAnnounceProgramPath() {
    return ProgramOfComponent(u"Announce", u"ORVAnnounce");
}

XpStringT SfGetSuiteComponentProgramPath(const XpStringT& component) {
    // An empty component would otherwise make ComponentKeyPath return the suite's root key with a
    // trailing slash.
    if (component.IsEmpty()) {
        return XpStringT();
    }
    const Key version = OpenVersionKey(ComponentKeyPath(component));
    return XpPathCombine(ReadString(version, u"InstalledLocation"),
                         ReadString(version, u"ExeName"));
}

XpStringT SfGetSuiteKeyProgramPath(const XpStringT& keyPath) {
    const Key version = OpenVersionKey(keyPath);
    XpStringT folder = ReadString(version, u"InstalledLocation");
    // Only the folder is dropped when it is gone from the disk; "ExeName" is still read and
    // joined.
    if (!folder.IsEmpty() && !XpDirectoryExists(folder)) {
        folder = XpStringT();
    }
    return XpPathCombine(folder, ReadString(version, u"ExeName"));
}

XpStringT SfGetDiscImporterFolder() {
    const Key version = OpenVersionKey(ComponentKeyPath(u"Importer\\Disc"));
    const XpStringT folder = ReadString(version, u"InstalledLocation");
    return !folder.IsEmpty() && XpDirectoryExists(folder) ? folder : XpStringT();
}

XpStringT SfGetSharedFolder() {
    XpStringT suite = SuiteFolder();
    if (suite.IsEmpty()) {
        suite = ParentOfProgramFolder();
    }
    return XpPathCombine(suite, u"Shared2");
}

XpStringT SfGetDefaultPicturesFolder() {
    const XpStringT pictures = XpGetSpecialFolderPath(kXpSpecialFolderPictures, false);
    if (!pictures.IsEmpty() && XpDirectoryExists(pictures)) {
        return pictures;
    }
    // The documents folder is returned as the system reports it, without a test that it exists.
    return XpGetSpecialFolderPath(kXpSpecialFolderDocuments, false);
}

XpStringT SfGetExtToolsFolder() {
    const XpStringT folder = CreatedFolder(PerUserSuiteFolder(u"ExtTools"));
    // The mode is set on every call, so it also applies to a folder that existed before with wider
    // rights.
    if (!folder.IsEmpty()) {
        // The documents there name programs that the browser runs: only the user may write.
        chmod(XpToUtf8(folder).c_str(), 0700);
    }
    return folder;
}

XpStringT SfGetImportDataFolder() {
    return CreatedFolder(PerUserSuiteFolder(u"ImportData"));
}

XpStringT SfCreateImportDataFile() {
    const XpStringT folder = SfGetImportDataFolder();
    return folder.IsEmpty() ? XpStringT() : SfNewImportDataFile(folder);
}

// Exclusive creation both tests and claims a name in one step, so two callers in the same second
// get different files. If 1700000000.xml is taken, the next try is 1700000001.xml.
XpStringT SfNewImportDataFile(const XpStringT& folder) {
    // Seconds since 1970 of the local time, counted in 64 bits so that names go on past 2038.
    int64_t counter = XpDateTime::GetCurrentTime().ToTime64();
    for (;;) {
        XpStringT name;
        name.Format(u"%I64d.xml", counter);
        const XpStringT path = XpPathCombine(folder, name);
        const XpResult result = XpFileCreateNew(path);
        if (result == kXpOk) {
            return path;
        }
        // Any failure other than a taken name ends the search; a folder that cannot be written
        // would otherwise keep the loop running without end.
        if (result != kXpErrAlreadyExists) {
            return XpStringT();
        }
        ++counter;
    }
}

XpStringT SfGetSuiteCurrentVersion(const XpStringT& component) {
    return ReadString(OpenMachine(ComponentKeyPath(component)), u"CurrentVersion");
}

XpStringT SfGetCountryOrAreaCode() {
    return ReadString(OpenVersionKey(ComponentKeyPath(u"GlobalSettings")), u"CountryOrAreaCode");
}

XpStringT SfGetSuiteVersionText() {
    // Here the suite folder must be registered; there is no fallback to the parent folder as in
    // SfGetSharedFolder.
    const XpStringT suite = SuiteFolder();
    if (suite.IsEmpty()) {
        return XpStringT();
    }
    return SfReadFirstLine(XpPathCombine(suite, u"Version.txt"));
}

XpStringT SfReadFirstLine(const XpStringT& path) {
    std::ifstream file(XpToUtf8(path), std::ios::binary);
    std::string line;
    // An empty file fails in getline and gives an empty text, the same as a file that cannot be
    // opened.
    if (!file || !std::getline(file, line)) {
        return XpStringT();
    }
    // Binary mode keeps the carriage return of a "\r\n" line end, so it is removed here. The line
    // may be empty, which must be tested before back().
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return XpFromUtf8(line);
}

XpStringT SfGetHelpFolder() {
    XpStringT browserFolder = XpPathGetDirectory(SfGetBrowserProgramPath());
    XpPathRemoveTrailingSeparator(browserFolder);
    return XpPathCombine(browserFolder, u"help");
}

XpStringT SfGetHelpFilePath() {
    return XpPathCombine(SfGetHelpFolder(), u"LVNGuide.html");
}

XpStringT SfGetDiskCacheFolderSetting() {
    return FolderSetting(BrowserUserKeyPath(SfGetSuiteCurrentVersion(u"Browser"), u"Settings"),
                         u"Configuration_diskCachePath");
}

XpStringT SfGetTapsetTempFolder() {
    // The text behind GetCStr belongs to a temporary that lives until the end of the Format
    // statement, so the pointer must not be kept beyond it.
    XpStringT key;
    key.Format(u"%s/Accessor/HDD1/%s/Tapset/Settings", kSfSuiteRootKey,
               SfGetSuiteCurrentVersion(u"Accessor/HDD1").GetCStr());
    return FolderSetting(key, u"Tempfolder");
}

bool SfGetRegisteredFolders(std::vector<XpStringT>& folders) {
    const Key machine = OpenMachine(ComponentKeyPath(u"Browser"));
    if (!machine) {
        return false;
    }
    const XpStringT path =
        BrowserUserKeyPath(ReadString(machine, u"CurrentVersion"), u"RegisteredFolders");
    const Key user(XpRegistry::Open(path, kXpRegistryRootUser, kXpRegistryRead));
    if (!user) {
        return false;
    }
    const std::vector<XpStringT> stored =
        user->GetStringList(FfProcessTables::RegisteredFolderValueName(), {});
    // XfApplication builds its converter from the same two patterns; keep both in step, or stored
    // entries may no longer convert back.
    const XpFilePathConverter converter(u"<MYDOCUMENTS>", u"<%08X%08X>");
    // Cleared only after both keys opened, which keeps the caller's vector untouched on failure. A
    // key without the list value still returns true, with no folders.
    folders.clear();
    for (const XpStringT& entry : stored) {
        folders.push_back(converter.ToLocalPath(entry));
    }
    return true;
}

bool SfIsUnderRegisteredFolder(const XpStringT& path) {
    if (!XpDirectoryExists(path)) {
        return false;
    }
    std::vector<XpStringT> folders;
    if (!SfGetRegisteredFolders(folders)) {
        return false;
    }
    for (const XpStringT& folder : folders) {
        // The registered folder is the first argument, so the direction matters: with
        // /home/u/Pictures registered, /home/u/Pictures/2009 matches and /home/u does not.
        const int relation = XpPathCompareHierarchy(folder, path);
        if (relation == kXpPathFirstContainsSecond || relation == kXpPathEqual) {
            return true;
        }
    }
    return false;
}

void SfStartAnnounceProgram(bool automatic) {
    const XpStringT program = SfGetAnnounceProgramPath();
    // The path can be a mere default when the program is not installed, so the file itself is
    // tested.
    if (!XpFileExists(program)) {
        return;
    }
    std::vector<XpStringT> arguments;
    if (automatic) {
        arguments.emplace_back(u"/Auto");
    }
    (void)XpRunProcessAndWait(program, arguments, nullptr, nullptr);
}
