// The kinds of content command: the purpose a poster gives a command. The kind selects the
// command's completion notification, the queue rules it is subject to, the progress channel of
// its task and whether the task posts per-content events. Constants only; safe from any thread.
#pragma once

#include <cstdint>

enum class HxContentCmdKind : int32_t {
    kNone = 0,                 // not set: no notification, no queue rule
    kFirstRegistration = 1,    // first folder registration at start-up, with a modal progress
    kStartupUpdate = 2,        // the main frame's update once after start-up
    kConsistencyCheck = 3,     // the user's database check or the migration rebuild
    kFolderRefresh = 4,        // one registered folder opened for refresh by the browser core
    kImportDataAtOnce = 5,     // an import-data document, executed on the caller's thread
    kImportData = 6,           // an import-data document, on the content-command thread
    kAddFolders = 7,           // newly registered folders
    kRemoveFolders = 8,        // unregistered folders, run at once on the posting thread
    kImporterResult = 9,       // an importer module's result, executed on the caller's thread
    kUpdateFromDocument = 10,  // an update document of another application
    kUpdateFromAnalyzer = 11,  // an update document of the content analyzer
};
