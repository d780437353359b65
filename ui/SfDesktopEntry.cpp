/*
 * Builds the list of installed applications from the desktop entry files in the user's and the
 * system's data folders. Each file is read whole and parsed into a name, an icon and an ordered
 * list of command lines, and the first command line whose program exists gives the program's path.
 * Folders are visited in order of precedence, and a file's id, once seen, blocks the same id in
 * later folders. Entries that are hidden or not applications drop out silently, while broken ones
 * are logged.
 */
#include "ui/SfDesktopEntry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "host/ui/HostShell.h"
#include "platform/XpLog.h"

namespace {

// Carriage returns count as blanks, so files with CRLF line ends parse like the others.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The escapes of a string value: \s, \n, \t, \r and \\.
std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps its backslash because Exec values are unescaped twice: \"
            // passes through here unchanged, and SplitExec then turns it into a quote inside a
            // quoted part.
            default:
                out += '\\';
                out += next;
                break;
        }
    }
    return out;
}

// The user's message locale as the Desktop Entry rules match it: lang, country, modifier.
struct Locale {
    std::string lang, country, modifier;
};

Locale UserLocale() {
    std::string name;
    // The first variable that is set and not empty decides alone; the later ones are not merged
    // in.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    Locale locale;
    // The parts are cut from the end backwards. de_DE.UTF-8@euro first gives up the modifier euro,
    // then .UTF-8, then the country DE, which leaves de. Cutting at the dot first would lose the
    // modifier with it.
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        locale.modifier = name.substr(at + 1);
        name.erase(at);
    }
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos) {
        locale.country = name.substr(underscore + 1);
        name.erase(underscore);
    }
    // The C and POSIX locales leave the language empty, which makes LocaleRank accept just the
    // plain key.
    locale.lang = name == "C" || name == "POSIX" ? std::string() : name;
    return locale;
}

// How well a key's locale suffix matches: higher is better, 0 not at all (the plain key is 1).
int LocaleRank(const std::string& suffix, const Locale& user) {
    if (suffix.empty()) {
        return 1;
    }
    if (user.lang.empty()) {
        return 0;
    }
    const std::string l = user.lang, c = user.country, m = user.modifier;
    if (!c.empty() && !m.empty() && suffix == l + "_" + c + "@" + m) {
        return 5;
    }
    if (!c.empty() && suffix == l + "_" + c) {
        return 4;
    }
    if (!m.empty() && suffix == l + "@" + m) {
        return 3;
    }
    return suffix == l ? 2 : 0;
}

bool IsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names each file once per run in the log.
void LogOnce(const std::string& file, const char* why) {
    static std::set<std::string> named;
    // The path alone is the key, so a second reason for the same file is not logged.
    if (named.insert(file).second) {
        XpLogError("desktop entry %s left out: %s", file.c_str(), why);
    }
}

// The order is the precedence: the user's own folder comes first, then the system folders as
// listed. Relative paths are skipped, and a relative XDG_DATA_HOME falls back to HOME.
std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && *dataHome == '/') {
        folders.push_back(std::string(dataHome) + "/applications");
    } else if (home != nullptr && *home != '\0') {
        folders.push_back(std::string(home) + "/.local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs =
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share/:/usr/share/";
    std::istringstream parts(dirs);
    for (std::string dir; std::getline(parts, dir, ':');) {
        if (!dir.empty() && dir[0] == '/') {
            // Trailing slashes go, so /usr/share/ becomes /usr/share/applications.
            while (dir.size() > 1 && dir.back() == '/') {
                dir.pop_back();
            }
            folders.push_back(dir + "/applications");
        }
    }
    return folders;
}

}  // namespace

// Expects a fresh entry: keys that are absent leave their fields as they were, and shown can only
// be cleared here. On false the entry may be partly filled and should be discarded.
bool SfDesktopEntry::Parse(const std::string& text, SfDesktopEntry* entry) {
    const Locale user = UserLocale();
    std::istringstream lines(text);
    std::string group;
    bool sawMain = false;
    int nameRank = 0;
    std::string mainExec;
    std::vector<std::string> actionOrder;
    std::map<std::string, std::string> actionExecs;
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                return false;
            }
            group = line.substr(1, line.size() - 2);
            if (!sawMain && group != "Desktop Entry") {
                return false;  // the main group comes first
            }
            sawMain = sawMain || group == "Desktop Entry";
            continue;
        }
        const size_t equals = line.find('=');
        // A line that is neither blank, comment, group header nor key with a value fails the whole
        // file, and so does a key ahead of the first group.
        if (group.empty() || equals == std::string::npos) {
            return false;
        }
        std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        std::string suffix;
        const size_t bracket = key.find('[');
        // For Name[de] the bracket is at 4 and the size is 8, so the suffix is the 8 - 4 - 2 = 2
        // characters from 5, de, and the key shrinks to Name.
        if (bracket != std::string::npos && key.back() == ']') {
            suffix = key.substr(bracket + 1, key.size() - bracket - 2);
            key.erase(bracket);
        }
        if (group == "Desktop Entry") {
            if (key == "Type" && suffix.empty()) {
                entry->application = value == "Application";
            } else if (key == "Name") {
                const int rank = LocaleRank(suffix, user);
                // The strict comparison lets the first of equally ranked names win, whatever order
                // the translations stand in, and rejects rank 0.
                if (rank > nameRank) {
                    nameRank = rank;
                    entry->name = XpFromUtf8(Unescape(value));
                }
            } else if (key == "Icon" && suffix.empty()) {
                entry->icon = XpFromUtf8(Unescape(value));
            } else if (key == "Exec" && suffix.empty()) {
                mainExec = Unescape(value);
            } else if ((key == "NoDisplay" || key == "Hidden") && suffix.empty()) {
                // Either key set to true hides the entry, and a later false cannot bring it back.
                entry->shown = entry->shown && value != "true";
            } else if (key == "Actions" && suffix.empty()) {
                std::istringstream names(value);
                for (std::string name; std::getline(names, name, ';');) {
                    if (!Trim(name).empty()) {
                        actionOrder.push_back(Trim(name));
                    }
                }
            }
        } else if (group.rfind("Desktop Action ", 0) == 0 && key == "Exec" && suffix.empty()) {
            // 15 is the length of the prefix with its blank: "Desktop Action new" is stored under
            // new. Order is settled after the loop, since the map sorts by name.
            actionExecs[group.substr(15)] = Unescape(value);
        }
    }
    if (!sawMain) {
        return false;
    }
    // The main command comes first, then the actions in the order of the Actions key. An action
    // group not listed there is ignored, and a listed one without a command is passed over.
    entry->execs.clear();
    if (!mainExec.empty()) {
        entry->execs.push_back(mainExec);
    }
    for (const std::string& action : actionOrder) {
        const auto found = actionExecs.find(action);
        if (found != actionExecs.end() && !found->second.empty()) {
            entry->execs.push_back(found->second);
        }
    }
    return true;
}

// Splits a command line into its words: env "my app" %U gives env and my app. The quotes group,
// and the field code leaves nothing behind.
std::vector<std::string> SfDesktopEntry::SplitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes blanks and percent signs are plain text; a backslash is dropped just
        // before a quote, backtick, dollar sign or another backslash.
        if (quoted) {
            if (c == '"') {
                // The word stays open after the closing quote, so a"b c"d is the single word ab
                // cd.
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == '"') {
            // A percent sign at the very end has no code after it and is kept as text.
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // Field codes are dropped; "%%" is a percent sign.
            const char code = exec[++i];
            if (code == '%') {
                word += '%';
            }
        } else {
            word += c;
        }
    }
    // An unclosed quote yields no words at all, which ResolveExec reports as no program.
    if (quoted) {
        return {};
    }
    if (inWord && !word.empty()) {
        words.push_back(word);
    }
    // A field code standing alone leaves an empty word, which is no argument.
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

std::string SfDesktopEntry::ResolveExec(const std::string& exec) {
    const std::vector<std::string> words = SplitExec(exec);
    if (words.empty()) {
        return std::string();
    }
    const std::string& program = words.front();
    if (IsRegularFile(program)) {
        return program;
    }
    // When the path as written is not a file, its last part is looked up on the search path: a
    // missing /opt/old/app is sought as app. Arguments play no part.
    const std::string name = std::filesystem::path(program).filename().string();
    const std::string found = name.empty() ? std::string() : HostShell::FindOnPath(name);
    return IsRegularFile(found) ? found : std::string();
}

// The first command that resolves wins, so an entry whose main program is missing can still be
// listed through one of its actions.
std::string SfDesktopEntry::ResolveProgram() const {
    for (const std::string& exec : execs) {
        std::string program = ResolveExec(exec);
        if (!program.empty()) {
            return program;
        }
    }
    return std::string();
}

std::vector<SfDesktopApplication> SfListDesktopApplications() {
    std::vector<SfDesktopApplication> applications;
    std::set<std::string> seenIds;
    for (const std::string& folder : ApplicationFolders()) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        // With the error code overloads a folder that is missing or unreadable ends the loop
        // instead of throwing, and the next folder follows.
        for (std::filesystem::recursive_directory_iterator it(folder, error), end;
             !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(error)) {
                files.push_back(it->path());
            }
        }
        // Directory order is unspecified, so sorting makes the result repeatable. It also settles
        // clashes within a folder: kde/a.desktop and kde-a.desktop share the id kde-a.desktop, and
        // the first sorts ahead.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& path : files) {
            std::string id = std::filesystem::relative(path, folder, error).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the file is parsed, so even a hidden or broken entry in the
            // user's folder suppresses the system's entry.
            if (!seenIds.insert(id).second) {
                continue;  // an earlier folder's entry of this id hides this one
            }
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            SfDesktopEntry entry;
            entry.fileId = id;
            entry.file = path.string();
            if (!SfDesktopEntry::Parse(text, &entry)) {
                LogOnce(entry.file, "it does not parse");
                continue;
            }
            if (!entry.application || !entry.shown) {
                continue;
            }
            if (entry.execs.empty()) {
                LogOnce(entry.file, "it has no Exec line");
                continue;
            }
            // Resolved while the entry is still whole, since the entry is moved into the list
            // below.
            std::string program = entry.ResolveProgram();
            if (program.empty()) {
                LogOnce(entry.file, "its program is missing");
                continue;
            }
            applications.push_back({std::move(entry), std::move(program)});
        }
    }
    return applications;
}
