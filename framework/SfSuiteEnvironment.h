// Where the suite's programs and per-user data live: the program files of the sibling programs
// (their install locations in the machine hive under the suite's root key), the suite's shared
// folder and version text, the help file, the per-user "ExtTools" and "ImportData" folders, the
// numbered import-data files, folder settings with a temporary-folder fallback, the registered
// folders of the browser, and the start of the announcement program. Nothing keeps state: each
// call opens the registry or the file system, reads and returns; failures give the defaults or
// an empty text. Safe from any thread.
#pragma once

#include <vector>

#include "platform/XpStringT.h"

// The suite's root key (machine and user hive).
inline constexpr char16_t kSfSuiteRootKey[] = u"Software/Kivo Corporation/Orvanta";

// Program file of the browser (component "Browser", default file "ORVBrowser") and of the
// announcement program ("Announce", "ORVAnnounce"). Without an install location the folder is
// the component's name beside the running program's folder, kept only when it exists.
XpStringT SfGetBrowserProgramPath();
XpStringT SfGetAnnounceProgramPath();
// "InstalledLocation" joined with "ExeName" of the component's version subkey; no defaults.
XpStringT SfGetSuiteComponentProgramPath(const XpStringT& component);
// The same for a full machine-hive key path; the folder is kept only when it exists.
XpStringT SfGetSuiteKeyProgramPath(const XpStringT& keyPath);
// "InstalledLocation" of component "Importer\Disc" when that folder exists.
XpStringT SfGetDiscImporterFolder();
// The suite folder joined with "Shared2" (the suite folder defaults to the parent of the
// running program's folder).
XpStringT SfGetSharedFolder();
// The user's pictures folder, or the documents folder when there is no pictures folder.
XpStringT SfGetDefaultPicturesFolder();
// The per-user folder of external-program documents, created (private to the user) when absent.
XpStringT SfGetExtToolsFolder();
// The per-user folder of import-data documents, created when absent.
XpStringT SfGetImportDataFolder();
// A new, empty "<n>.xml" in the "ImportData" folder, n from the current time in seconds and
// raised until the name is free (claimed by exclusive creation); empty on failure.
XpStringT SfCreateImportDataFile();
XpStringT SfNewImportDataFile(const XpStringT& folder);
// "CurrentVersion" of the component's machine key; empty when missing.
XpStringT SfGetSuiteCurrentVersion(const XpStringT& component);
XpStringT SfGetCountryOrAreaCode();
// The first line of "Version.txt" in the suite folder; empty when it is missing.
XpStringT SfGetSuiteVersionText();
// The first line of a text file (UTF-8), without its line end; empty when it cannot be read.
XpStringT SfReadFirstLine(const XpStringT& path);
// The browser's folder joined with "help", and the help file in it. One spelling serves both,
// since names of folders differ by case here.
XpStringT SfGetHelpFolder();
XpStringT SfGetHelpFilePath();
// The user's folder settings when they name an existing folder, else the temporary folder.
XpStringT SfGetDiskCacheFolderSetting();
XpStringT SfGetTapsetTempFolder();
// The browser's registered folders as local paths (stored forms converted back); false, with
// the vector untouched, when the browser's machine key or the user key cannot be opened.
bool SfGetRegisteredFolders(std::vector<XpStringT>& folders);
// True when the path is an existing folder equal to or below a registered folder.
bool SfIsUnderRegisteredFolder(const XpStringT& path);
// Starts the announcement program when its file exists, with "/Auto" as its one argument when
// automatic; does not wait and ignores a failure to start.
void SfStartAnnounceProgram(bool automatic);
