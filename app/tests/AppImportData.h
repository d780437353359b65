// What the start-up's tests use to look at the file hand-over from outside: import-data
// documents written by Python's plistlib, the files of the per-user "ImportData" folder, and the
// reset list "ImportData" as the sqlite3 shell reads it from the user hive. Test thread only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/SfSuiteEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"

namespace apptest {

// Writes `expression` (a Python value) as a property list with plistlib.
inline bool WritePlist(const std::string& path, const std::string& expression) {
    int status = -1;
    OrvRunForOutput("python3 -c " +
                        OrvShellQuote("import plistlib,sys\nwith open(sys.argv[1],'wb') as f: "
                                      "plistlib.dump(" +
                                      expression + ", f)") +
                        " " + OrvShellQuote(path),
                    &status);
    return status == 0;
}

// An import-data document of one picture in the document's folder, the way the suite's
// importers write them.
inline bool WriteImportData(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return WritePlist(path, "{'ImportDirPath': '" + folder +
                                "', 'ImportedDCFObjects': [{'Files': ['" + folder +
                                "/IMG_0001.JPG'], 'ContentType': 1}]}");
}

inline std::set<std::string> ImportDataFiles() {
    std::set<std::string> files;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(XpToUtf8(SfGetImportDataFolder()), error)) {
        files.insert(entry.path().string());
    }
    return files;
}

// The files of "ImportData" that are not in `before`.
inline std::set<std::string> ImportDataFilesAddedTo(const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& file : ImportDataFiles()) {
        if (before.count(file) == 0) {
            added.insert(file);
        }
    }
    return added;
}

// The "Delete" items of the reset list "ImportData" in the user hive.
inline std::vector<std::string> ResetListItems() {
    const char* dir = std::getenv("ORV_REGISTRY_DIR");
    const std::string hive = std::string(dir != nullptr ? dir : "") + "/user.db";
    if (!std::filesystem::exists(hive)) {
        return {};  // nothing written yet
    }
    const std::string rows = OrvSqliteShell(
        hive, "SELECT hex(data) FROM value WHERE key = " +
                  OrvRegistryKeyIdSql("Software/Kivo Corporation/Orvanta/ResetKit/1.0/ImportData") +
                  " AND name GLOB 'Delete[0-9]*' ORDER BY name;");
    std::vector<std::string> items;
    for (const std::string& line : OrvLines(rows)) {
        items.push_back(OrvUtf16HexToAscii(line));
    }
    return items;
}

}  // namespace apptest
