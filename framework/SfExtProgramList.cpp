/*
 * Gathers the external programs that the browser can start from small documents and sorts them
 * into lists by display level. Scan reads the user's folder and the announced folders, leaves out
 * what the user has removed before, and fills the lists through ReadEntry. List 1 is the user's
 * own: it alone is edited, numbered into files and written back by SaveUserEntries, which also
 * deletes the documents it has replaced. Command ids count up from a base for each list, so the
 * bases must be set before AssignCommandIds is called.
 */
#include "framework/SfExtProgramList.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfResetList.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpIniDict.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"

namespace {

// The data of each value under this machine-wide key is a folder of documents; the value's name is
// not used.
constexpr char16_t kAnnouncedKey[] = u"Software/Kivo Corporation/Orvanta/Browser/ExtProgramXML";
// Per user: each value is named after an install setting and holds the display level at which its
// entry was removed.
constexpr char16_t kIgnoreKey[] = u"Software/Kivo Corporation/Orvanta/Browser/ExtProgramXML/Ignore";
constexpr char16_t kContentAnalyzer[] = u"ContentAnalyzer";

using Key = XfRegistryKeyPtr;

bool ReadString(const XpIniDict& dict, const char16_t* key, XpStringT* out) {
    const XpIniElement* e = dict.GetElement(key);
    return e != nullptr && e->GetString(out) == kXpOk;
}

void ReadBool(const XpIniDict& dict, const char16_t* key, bool* out) {
    if (const XpIniElement* e = dict.GetElement(key)) {
        (void)e->GetBool(out);
    }
}

// Only the low 32 bits of the stored number are kept.
void ReadInt(const XpIniDict& dict, const char16_t* key, int32_t* out) {
    int64_t value = 0;
    const XpIniElement* e = dict.GetElement(key);
    if (e != nullptr && e->GetInt64(&value) == kXpOk) {
        *out = static_cast<int32_t>(value);
    }
}

// A hexadecimal text as a 32-bit code: leading blanks and sign allowed, digits up to the first
// other character, 0 for no digits. The low 32 bits are kept, so that codes with the top bit set
// ("80003101") come back as they were written.
int32_t ParseHex(const XpStringT& text) {
    // "80003101" is above the largest int32_t, so it is parsed in 64 bits and cut down through
    // uint32_t, giving -2147471103. A content type with the same bits then compares equal.
    const std::string bytes = XpToUtf8(text);
    return static_cast<int32_t>(static_cast<uint32_t>(strtoull(bytes.c_str(), nullptr, 16)));
}

// Codes are appended to the list. An item that is no string becomes 0 and is not skipped, so the
// positions match those in the document.
void ReadMasks(const XpIniDict& dict, const char16_t* key, std::vector<int32_t>* out) {
    const XpIniElement* array = dict.GetElement(key);
    if (array == nullptr || array->GetType() != kXpIniArray) {
        return;
    }
    for (int32_t i = 0; i < array->GetCount(); ++i) {
        XpStringT text;
        const XpIniElement* item = array->GetAt(i);
        out->push_back(item != nullptr && item->GetString(&text) == kXpOk ? ParseHex(text) : 0);
    }
}

XpStringT FolderOf(const XpStringT& path) {
    return XpPathGetDirectory(path);  // with its trailing "/"
}

// The folder named by an "InstalledLocation" of a document: a folder, or a registry reference
// "HKEY_LOCAL_MACHINE\<key>\<value>" / "HKEY_CURRENT_USER\<key>\<value>".
XpStringT ResolveLocation(const XpStringT& location) {
    // Without this prefix the text is taken as the folder itself.
    if (location.Left(5) != XpStringT(u"HKEY_")) {
        return location;
    }
    // "HKEY_LOCAL_MACHINE\Software\Tool\Dir" is split at its first and last backslash into the
    // root, the key "Software\Tool" and the value name "Dir". With fewer than two backslashes one
    // part is lacking and the result is empty.
    const int32_t first = location.FindChar(u'\\');
    if (first < 0) {
        return XpStringT();
    }
    const XpStringT rootName = location.Left(first);
    const XpStringT rest = location.Mid(first + 1, location.GetLength() - first - 1);
    const int32_t last = rest.ReverseFindChar(u'\\');
    if (last < 0) {
        return XpStringT();
    }
    int32_t root;
    if (rootName == XpStringT(u"HKEY_LOCAL_MACHINE")) {
        root = kXpRegistryRootMachine;
    } else if (rootName == XpStringT(u"HKEY_CURRENT_USER")) {
        root = kXpRegistryRootUser;
    } else {
        return XpStringT();
    }
    const Key key(XpRegistry::Open(rest.Left(last), root, kXpRegistryRead));
    const XpStringT valueName = rest.Mid(last + 1, rest.GetLength() - last - 1);
    return key ? key->GetString(valueName, XpStringT()) : XpStringT();
}

// A file name from a document joined to the program's folder; names that would leave the
// folder are not taken.
XpStringT FileInFolder(const XpStringT& folder, const XpStringT& name) {
    // The empty result means that the entry has no such picture.
    if (name.IsEmpty() || !XpPathIsValidFileName(name)) {
        return XpStringT();
    }
    return XpPathCombine(folder, name);
}

// An announced folder is read only when it is a folder that only its owner can write: the
// documents there name programs that the browser runs.
bool IsTrustedFolder(const XpStringT& folder) {
    struct stat st {};
    // A folder that does not exist fails at stat. Mode 0755 passes, while 0775 and 0757 fail on
    // the write bit for the group or for others. For a symbolic link the mode is that of its
    // target.
    return stat(XpToUtf8(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Subfolders are not entered, and ".XML" counts as well. The order is whatever the folder's
// enumeration gives, which is why the user's order has to come from UIOrder and not from the file
// names.
std::vector<XpStringT> XmlFilesOf(const XpStringT& folder) {
    std::vector<XpStringT> paths;
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirFiles, XpStringT()) != kXpOk) {
        return paths;
    }
    while (XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
        const XpStringT path = entry->GetPath();
        if (XpPathGetExtension(path).CompareNoCase(u".xml") == 0) {
            paths.push_back(path);
        }
    }
    (void)dir.FindClose();
    return paths;
}

// Entries with the same UIOrder stay in the order in which Scan met them, the user's folder before
// the announced ones.
void SortByUIOrder(SfExtProgramEntryList& list) {
    list.sort([](const SfExtProgramEntry& a, const SfExtProgramEntry& b) {
        return a.UIOrder < b.UIOrder;
    });  // std::list::sort is stable
}

// Name and level together hide an entry. The name is a value name in the registry, so one setting
// has one hidden level at a time.
struct IgnoreRecord {
    XpStringT name;  // in the store's "\" form
    int32_t level;
};

}  // namespace

// What makes two entries the same program for Scan and FindOrAdd. One program listed with two
// different options gives two entries.
bool SfExtProgramEntry::IsSame(const SfExtProgramEntry& other) const {
    return AppName == other.AppName &&
           ProgramPath.CompareNoCase(other.ProgramPath.GetCStr()) == 0 && Option == other.Option;
}

SfExtProgramList::SfExtProgramList() {
    (void)Scan();  // a folder that cannot be read leaves the list empty; a later Scan says so
}

// Even an object that was only read from writes the documents of list 1 again when it goes.
SfExtProgramList::~SfExtProgramList() {
    (void)SaveUserEntries();  // nobody is left to tell; the entries stay as last saved
}

bool SfExtProgramList::Scan() {
    // The user's folder must come first: its entries have to be in list 1 before announced
    // documents look there for a match to update.
    const XpStringT userFolder = SfGetExtToolsFolder();
    std::vector<XpStringT> folders;
    if (!userFolder.IsEmpty()) {
        folders.push_back(userFolder);
    }
    if (const Key announced{
            XpRegistry::Open(kAnnouncedKey, kXpRegistryRootMachine, kXpRegistryRead)}) {
        for (const XpStringT& name : announced->EnumValues()) {
            const XpStringT folder = announced->GetString(name, XpStringT());
            if (!folder.IsEmpty() && IsTrustedFolder(folder)) {
                folders.push_back(folder);
            }
        }
    }
    std::vector<IgnoreRecord> ignored;
    if (const Key ignore{XpRegistry::Open(kIgnoreKey, kXpRegistryRootUser, kXpRegistryRead)}) {
        for (const XpStringT& name : ignore->EnumValues()) {
            const uint32_t level = ignore->GetDword(name, 0);
            // This value is level -1, for which WriteIgnoreRecord writes no record.
            if (level != 0xFFFFFFFFu) {
                ignored.push_back({XpRegistry::ToNativePath(name), static_cast<int32_t>(level)});
            }
        }
    }

    for (size_t f = 0; f < folders.size(); ++f) {
        // Without a user folder, index 0 is an announced folder, so the index alone does not
        // decide.
        const bool fromUser = f == 0 && !userFolder.IsEmpty();
        if (!XpDirectoryExists(folders[f])) {
            continue;
        }
        for (const XpStringT& path : XmlFilesOf(folders[f])) {
            SfExtProgramEntry entry;
            if (!ReadEntry(path, &entry)) {
                continue;
            }
            // Both sides are brought to the same separator, as a document may write a setting name
            // with "/" where the store has "\".
            const XpStringT setting = XpRegistry::ToNativePath(entry.InstallSettingName);
            // The level must match too: a setting removed at level 1 still appears through a
            // document of level 2.
            const bool hidden = std::any_of(ignored.begin(), ignored.end(), [&](const auto& r) {
                return r.name == setting && r.level == entry.DisplayLevel;
            });
            if (hidden) {
                continue;
            }
            const int32_t level = entry.DisplayLevel;
            // An announced program refreshes the user's matching entry or is added as a new one,
            // and the next save then writes it into the user's folder. The test for hidden entries
            // above keeps a removed program from coming back this way.
            if (level == 1) {
                if (!fromUser) {
                    if (!UpdateEntry(entry)) {
                        AddEntry(entry);
                    }
                } else if (entry.InstallSettingName.IsEmpty() || XpFileExists(entry.ProgramPath)) {
                    // AddEntry gives its copy a new file name, so the path read here is noted for
                    // SaveUserEntries to clear away. An entry with a setting name whose program no
                    // longer exists is left out of the list and its document is not noted.
                    ownedDocuments_.insert(path);
                    AddEntry(entry);
                }
            } else if (!entry.GroupApp) {
                // The levels other than 1 take group programs only.
                continue;
            } else if (level == 0 || level == 2 || level == 3 || level == 6) {
                lists_[level].push_back(entry);
            } else if (level == 4 || level == 5) {
                // Levels 4 and 5 each go into both lists. The two copies are separate and get
                // different command ids from AssignCommandIds as long as the bases differ.
                lists_[4].push_back(entry);
                lists_[5].push_back(entry);
            }
        }
    }
    // Lists 0 to 3 are sorted; lists 4, 5 and 6 stay in the order of the scan.
    for (int i = 0; i < 4; ++i) {
        SortByUIOrder(lists_[i]);
    }
    return true;
}

// Fails only for a document that is missing or does not load. A missing key leaves its field
// alone, so the caller passes a new entry each time.
bool SfExtProgramList::ReadEntry(const XpStringT& path, SfExtProgramEntry* entry) {
    if (!XpFileExists(path)) {
        return false;
    }
    entry->XmlPath = path;
    XpFile file(path);
    (void)file.GetTimes(&entry->FileCreated, nullptr, nullptr);
    XpIniDict dict;
    if (dict.LoadFile(path) != kXpOk) {
        return false;
    }
    ReadString(dict, u"AppName", &entry->AppName);
    ReadString(dict, u"Description", &entry->Description);
    ReadBool(dict, u"GroupApp", &entry->GroupApp);
    // Empty marks the program as not found yet; the second lookup further down depends on it.
    entry->ProgramPath = XpStringT();
    ReadString(dict, u"InstallSettingName", &entry->InstallSettingName);

    XpStringT exeName;
    const bool hasExeName = ReadString(dict, u"ExeName", &exeName);
    // A group program is looked up in the registry first, so that it is found where it is
    // installed now. If CurrentVersion is "2.1", the folder comes from the subkey "2.1"; without a
    // CurrentVersion the subkey "1.0" is tried.
    if (!entry->InstallSettingName.IsEmpty() && entry->GroupApp) {
        XpStringT keyPath;
        keyPath.Format(u"Software\\%s\\%s\\%s", u"Kivo Corporation", u"Orvanta",
                       entry->InstallSettingName.GetCStr());
        // A setting name may itself contain "/", which here has to separate keys.
        keyPath.Replace(u"/", u"\\");
        const Key key(XpRegistry::Open(keyPath, kXpRegistryRootMachine, kXpRegistryRead));
        XpStringT version = u"1.0";
        if (key) {
            const XpStringT current = key->GetString(u"CurrentVersion", XpStringT());
            if (!current.IsEmpty()) {
                version = current;
            }
        }
        const Key sub(XpRegistry::OpenSubKey(key.get(), version, kXpRegistryRead));
        if (sub) {
            const XpStringT folder = sub->GetString(u"InstalledLocation", XpStringT());
            // The document's own program name goes before the one in the registry.
            const XpStringT file = hasExeName ? exeName : sub->GetString(u"ExeName", XpStringT());
            const XpStringT joined = XpPathCombine(folder, file);
            // A path to a file that does not exist is dropped, which leaves the document's own
            // location to be tried.
            if (!file.IsEmpty() && XpFileExists(joined)) {
                entry->ProgramPath = joined;
            }
        }
    }
    XpStringT location;
    // Used for programs outside the group and when the registry gave nothing. The file is not
    // tested here, so ProgramPath may name a program that is gone.
    if (entry->ProgramPath.IsEmpty() && hasExeName &&
        ReadString(dict, u"InstalledLocation", &location)) {
        entry->ProgramPath = XpPathCombine(ResolveLocation(location), exeName);
    }
    // The pictures are looked for beside the program, so this has to wait until ProgramPath is
    // final.
    const XpStringT programFolder = FolderOf(entry->ProgramPath);
    XpStringT name;
    if (ReadString(dict, u"IconName", &name)) {
        entry->IconPath = FileInFolder(programFolder, name);
    }
    if (ReadString(dict, u"ImageBitmapName", &name)) {
        entry->ImageBitmapPath = FileInFolder(programFolder, name);
    }
    // For other programs Modal keeps its default, whatever the document says.
    if (entry->GroupApp) {
        ReadBool(dict, u"Modal", &entry->Modal);
    }
    ReadString(dict, u"Option", &entry->Option);
    ReadInt(dict, u"DisplayLevel", &entry->DisplayLevel);
    ReadBool(dict, u"Multiple", &entry->Multiple);
    ReadInt(dict, u"UIOrder", &entry->UIOrder);
    ReadMasks(dict, u"ContentTypeMaskList", &entry->ContentTypeMasks);
    ReadMasks(dict, u"MediaTypeMaskList", &entry->MediaTypeMasks);
    ReadBool(dict, u"XMLReceivable", &entry->XMLReceivable);
    ReadBool(dict, u"EveryTimeEnable", &entry->EveryTimeEnable);
    ReadString(dict, u"SummaryString", &entry->SummaryString);
    ReadString(dict, u"SettingDescription", &entry->SettingDescription);
    ReadInt(dict, u"SupportedDeviceMask", &entry->SupportedDeviceMask);
    ReadBool(dict, u"IncludeNotSelected", &entry->IncludeNotSelected);
    return true;
}

// Builds the whole document in memory and saves it last. After the first failed key the rest are
// skipped and nothing is saved, so an existing document is not replaced by a partial one.
bool SfExtProgramList::WriteEntry(SfExtProgramEntry& entry) {
    XpIniDict dict;
    bool ok = dict.AddElement(u"AppName", kXpIniString, entry.AppName) == kXpOk;
    ok = ok && dict.AddElement(u"Description", kXpIniString, entry.Description) == kXpOk;
    ok = ok && dict.AddElement(u"GroupApp", kXpIniBool, entry.GroupApp) == kXpOk;
    ok = ok &&
         dict.AddElement(u"InstallSettingName", kXpIniString, entry.InstallSettingName) == kXpOk;
    // The program's path is stored in two parts that ReadEntry joins again: "/opt/tool/run"
    // becomes "/opt/tool/" and "run".
    ok = ok &&
         dict.AddElement(u"InstalledLocation", kXpIniString, FolderOf(entry.ProgramPath)) == kXpOk;
    ok = ok &&
         dict.AddElement(u"ExeName", kXpIniString, XpPathGetFileName(entry.ProgramPath)) == kXpOk;
    // Only the file name is stored, as ReadEntry looks for the icon in the program's folder.
    ok = ok &&
         dict.AddElement(u"IconName", kXpIniString, XpPathGetFileName(entry.IconPath)) == kXpOk;
    ok = ok && dict.AddElement(u"Modal", kXpIniBool, entry.Modal) == kXpOk;
    ok = ok && dict.AddElement(u"Option", kXpIniString, entry.Option) == kXpOk;
    ok = ok && dict.AddElement(u"DisplayLevel", kXpIniInt, entry.DisplayLevel) == kXpOk;
    ok = ok && dict.AddElement(u"Multiple", kXpIniBool, entry.Multiple) == kXpOk;
    ok = ok && dict.AddElement(u"UIOrder", kXpIniInt, entry.UIOrder) == kXpOk;
    ok = ok && dict.AddElement(u"ContentTypeMaskList", kXpIniArray) == kXpOk;
    // The array can be fetched only if it was added; after an earlier failure it does not exist.
    if (ok) {
        XpIniElement* masks = dict.GetElement(u"ContentTypeMaskList");
        for (const int32_t mask : entry.ContentTypeMasks) {
            XpStringT text;
            // Written as unsigned hexadecimal, the form that ParseHex reads: -2147471103 becomes
            // "80003101".
            text.Format(u"%x", static_cast<uint32_t>(mask));
            ok = ok && masks->InsertAt(-1, kXpIniString, text) == kXpOk;
        }
    }
    ok = ok && dict.AddElement(u"XMLReceivable", kXpIniBool, entry.XMLReceivable) == kXpOk;
    ok = ok && dict.AddElement(u"EveryTimeEnable", kXpIniBool, entry.EveryTimeEnable) == kXpOk;
    ok =
        ok && dict.AddElement(u"IncludeNotSelected", kXpIniBool, entry.IncludeNotSelected) == kXpOk;
    if (!ok || entry.XmlPath.IsEmpty() || dict.SaveFile(entry.XmlPath) != kXpOk) {
        return false;
    }
    // Saving may have created the file, so the time is read again from the disk.
    XpFile file(entry.XmlPath);
    (void)file.GetTimes(&entry.FileCreated, nullptr, nullptr);
    return true;
}

// The position in the list becomes UIOrder, counted from 1, and the next Scan sorts by it to
// restore the order. All entries are in memory by now, so one entry may overwrite a document that
// another was read from.
bool SfExtProgramList::SaveUserEntries() {
    const XfResetList reset(kXfResetApplication);
    std::set<XpStringT> written;
    int32_t order = 1;
    for (SfExtProgramEntry& entry : lists_[1]) {
        entry.UIOrder = order++;
        if (WriteEntry(entry)) {
            written.insert(entry.XmlPath);
            (void)reset.AddItem(u"ExpAppData", u"Delete", entry.XmlPath);
        }
    }
    // Renumbering leaves the documents of higher numbers behind; they would be read again.
    for (const XpStringT& path : ownedDocuments_) {
        // If 1.xml, 3.xml and 4.xml were scanned and their entries are now numbered 1 to 3, then
        // 4.xml is the one deleted here. This must follow the writing, when the names in use are
        // known.
        if (written.count(path) == 0) {
            (void)XpFileDeletePermanently(path);
        }
    }
    ownedDocuments_ = written;
    return true;
}

// Does not look whether the file exists: the number comes from the counter alone, and a document
// already there is overwritten at the next save.
XpStringT SfExtProgramList::NewFileName() {
    ++fileCounter_;
    XpStringT path;
    path.Format(u"%s/%d.xml", SfGetExtToolsFolder().GetCStr(), fileCounter_);
    return path;
}

// A full list drops the new entry without telling the caller. Otherwise the copy gets its own file
// name and command id, but no file until the next save.
void SfExtProgramList::AddEntry(const SfExtProgramEntry& entry) {
    if (static_cast<int32_t>(lists_[1].size()) >= limit_) {
        return;
    }
    SfExtProgramEntry copy = entry;
    copy.XmlPath = NewFileName();
    copy.CommandId = ++nextIds_[1];
    lists_[1].push_back(copy);
}

// Takes over what the announced document says, but leaves XmlPath, CommandId and UIOrder, so the
// entry keeps its file, its command and its place.
bool SfExtProgramList::UpdateEntry(const SfExtProgramEntry& entry) {
    for (SfExtProgramEntry& own : lists_[1]) {
        if (own.IsSame(entry)) {
            own.AppName = entry.AppName;
            own.Description = entry.Description;
            own.DisplayLevel = entry.DisplayLevel;
            own.ContentTypeMasks = entry.ContentTypeMasks;
            own.MediaTypeMasks = entry.MediaTypeMasks;
            own.Modal = entry.Modal;
            own.Multiple = entry.Multiple;
            own.Option = entry.Option;
            own.XMLReceivable = entry.XMLReceivable;
            return true;
        }
    }
    return false;
}

// A match is used as it is; its fields are not refreshed from the given entry as Scan would do.
int32_t SfExtProgramList::FindOrAdd(const SfExtProgramEntry& entry) {
    for (const SfExtProgramEntry& own : lists_[1]) {
        if (own.IsSame(entry)) {
            return own.CommandId;
        }
    }
    AddEntry(entry);
    return lists_[1].empty() ? 0 : lists_[1].back().CommandId;
}

// An unknown id changes nothing.
void SfExtProgramList::Remove(int32_t commandId) {
    auto it = std::find_if(lists_[1].begin(), lists_[1].end(),
                           [&](const SfExtProgramEntry& e) { return e.CommandId == commandId; });
    if (it == lists_[1].end()) {
        return;
    }
    // Comes first because it needs the entry, which is erased below. Without the record the next
    // Scan would add an announced program again.
    WriteIgnoreRecord(*it);
    (void)XpFileDeletePermanently(it->XmlPath);
    ownedDocuments_.erase(it->XmlPath);
    lists_[1].erase(it);
}

// Scan recognises a removed program by its setting name, so an entry without one cannot be
// recorded. Level -1 would be stored as 0xFFFFFFFF, which Scan passes over.
void SfExtProgramList::WriteIgnoreRecord(const SfExtProgramEntry& entry) {
    if (entry.InstallSettingName.IsEmpty() || entry.DisplayLevel == -1) {
        return;
    }
    const Key ignore(XpRegistry::Open(kIgnoreKey, kXpRegistryRootUser, kXpRegistryReadWrite));
    if (ignore) {
        (void)ignore->SetDword(entry.InstallSettingName, static_cast<uint32_t>(entry.DisplayLevel));
    }
}

// The given list must not be list 1 itself, which is emptied before the copying starts. The old
// documents are deleted at once, while the new ones appear with the next save. No ignore records
// are written, so announced programs dropped here can return with a Scan.
void SfExtProgramList::ReplaceAll(const SfExtProgramEntryList& entries) {
    for (const SfExtProgramEntry& entry : lists_[1]) {
        (void)XpFileDeletePermanently(entry.XmlPath);
        ownedDocuments_.erase(entry.XmlPath);
    }
    lists_[1].clear();
    // File names start again at 1.xml and command ids at the base plus 1.
    fileCounter_ = 0;
    nextIds_[1] = bases_[1];
    for (const SfExtProgramEntry& entry : entries) {
        AddEntry(entry);
    }
}

// Ids already given stay as they are until AssignCommandIds runs, or ReplaceAll for list 1.
void SfExtProgramList::SetCommandIdBases(int32_t list0, int32_t list1, int32_t list2, int32_t list3,
                                         int32_t list4, int32_t list5) {
    const int32_t bases[kIdListCount] = {list0, list1, list2, list3, list4, list5};
    std::copy(std::begin(bases), std::end(bases), bases_);
}

// A base of 1000 gives 1001, 1002 and so on, so the bases must lie further apart than the lists
// are long. Needed after the bases are set, because the constructor's Scan has already numbered
// list 1 without them.
void SfExtProgramList::AssignCommandIds() {
    for (int i = 0; i < kIdListCount; ++i) {
        nextIds_[i] = bases_[i];
        for (SfExtProgramEntry& entry : lists_[i]) {
            entry.CommandId = ++nextIds_[i];
        }
    }
}

// Looks through list 2 only and adds to what the output already holds. The codes are compared as
// whole values, not bit by bit, and a code listed twice adds its entry twice.
bool SfExtProgramList::CollectForContentType(int32_t contentType,
                                             SfExtProgramEntryList* output) const {
    bool any = false;
    for (const SfExtProgramEntry& entry : lists_[2]) {
        for (const int32_t mask : entry.ContentTypeMasks) {
            if (mask == contentType) {
                output->push_back(entry);
                any = true;
            }
        }
    }
    return any;
}

bool SfIsContentAnalyzerInstalled() {
    const XpStringT path = XpStringT(kSfSuiteRootKey) + u"/" + kContentAnalyzer;
    const Key key(XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead));
    if (!key) {
        return false;
    }
    const XpStringT version = key->GetString(u"CurrentVersion", XpStringT());
    // A key without a version is enough. With a version its subkey must exist too, so a key that
    // names a version no longer present does not count as installed.
    if (version.IsEmpty()) {
        return true;
    }
    return Key(XpRegistry::OpenSubKey(key.get(), version, kXpRegistryRead)) != nullptr;
}

bool SfFindContentAnalyzerEntry(const SfExtProgramList& list, SfExtProgramEntry* entry) {
    // Asked first, because an entry can remain in the user's list after the program itself has
    // been removed.
    if (!SfIsContentAnalyzerInstalled()) {
        return false;
    }
    for (const SfExtProgramEntry& candidate : list.GetEntries()) {
        // The name must match in case as well, and the first match is taken. Without one the
        // caller's entry is left untouched.
        if (candidate.AppName == XpStringT(kContentAnalyzer)) {
            *entry = candidate;
            return true;
        }
    }
    return false;
}
