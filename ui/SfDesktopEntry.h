// The applications the desktop has registered: the freedesktop desktop entries ("*.desktop") of
// type Application in $XDG_DATA_HOME/applications and in the "applications" folder of each of
// $XDG_DATA_DIRS, where an entry of the same file id in an earlier folder hides the later ones.
// An entry gives its name (localized for the user's locale), its icon (a theme name or a file)
// and its program: the first word of its Exec line, unquoted by the Desktop Entry rules with the
// field codes dropped, as an existing file or found along PATH; when the main Exec does not lead
// to a file, each of its actions' Exec lines in turn. Entries marked NoDisplay or Hidden are
// not listed; an entry that does not parse, lacks Exec or names a missing program is left out
// and named once in the log. Nothing here runs a program or a shell. UI thread only (the log's
// memory of the files it named is not locked).
#pragma once

#include <string>
#include <vector>

#include "platform/XpStringT.h"

struct SfDesktopEntry {
    std::string fileId;  // "org.example.Viewer.desktop"; a sub-folder's name joined with "-"
    std::string file;    // where it was read
    XpStringT name;      // the localized Name
    XpStringT icon;      // a theme name or an absolute picture file; empty for none
    std::vector<std::string> execs;  // the main Exec, then each action's, as written
    bool shown = true;               // neither NoDisplay nor Hidden
    bool application = false;        // Type=Application

    // Parses the text of a desktop entry; false when it has no [Desktop Entry] group.
    static bool Parse(const std::string& text, SfDesktopEntry* entry);
    // The arguments of an Exec value by the Desktop Entry rules (the value's own escapes, then
    // quoting), with the field codes dropped and "%%" made "%"; empty when it is malformed (an
    // open quote).
    static std::vector<std::string> SplitExec(const std::string& exec);
    // The program an Exec value names as an existing regular file: its first word as it
    // stands, else that word's file name along PATH; empty when neither is a file.
    static std::string ResolveExec(const std::string& exec);
    // The first of the execs that resolves; empty when none does.
    std::string ResolveProgram() const;
};

// The listed applications (shown, of type Application, with a program that resolves), each with
// its resolved program path, in the order of the folders and, within one, of the file names.
struct SfDesktopApplication {
    SfDesktopEntry entry;
    std::string program;
};
std::vector<SfDesktopApplication> SfListDesktopApplications();
