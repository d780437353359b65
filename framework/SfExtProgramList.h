// The external programs offered in the browser's menus, the viewer and the export commands.
// Each is described by a property-list document in the user's "ExtTools" folder or in a folder
// that an installed program announces in the machine hive; SfExtProgramList reads them all at
// construction, files them into seven lists by display level, resolves each program file and
// hands out menu command ids, and at destruction writes the user-registered descriptions (list 1)
// back into the user's folder, renumbered, removing the documents it no longer owns so that
// nothing comes back twice. One object is used by one thread at a time (the UI thread).
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <vector>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

struct SfExtProgramEntry {
    XpStringT AppName;
    XpStringT Description;
    bool GroupApp = false;
    XpStringT InstallSettingName;
    XpStringT ProgramPath;
    XpStringT IconPath;
    bool Modal = false;
    XpStringT Option;
    int32_t DisplayLevel = -1;
    bool Multiple = true;
    int32_t UIOrder = 0;
    std::vector<int32_t> ContentTypeMasks;
    std::vector<int32_t> MediaTypeMasks;
    bool XMLReceivable = false;
    bool EveryTimeEnable = false;
    XpStringT ImageBitmapPath;
    XpStringT SettingDescription;
    XpStringT SummaryString;
    int32_t SupportedDeviceMask = 0;
    bool IncludeNotSelected = false;
    XpStringT XmlPath;
    XpDateTime FileCreated;
    int32_t CommandId = 0;

    // The same program: AppName and Option equal with case, ProgramPath without.
    bool IsSame(const SfExtProgramEntry& other) const;
};

using SfExtProgramEntryList = std::list<SfExtProgramEntry>;

class SfExtProgramList {
  public:
    static constexpr int kListCount = 7;
    static constexpr int kIdListCount = 6;

    // Empty lists, limit 20, then Scan.
    SfExtProgramList();
    // SaveUserEntries.
    ~SfExtProgramList();
    SfExtProgramList(const SfExtProgramList&) = delete;
    SfExtProgramList& operator=(const SfExtProgramList&) = delete;

    // Reads every document of the user's folder and of the announced folders; true.
    [[nodiscard]] bool Scan();
    // False when the file is missing or is no property list.
    static bool ReadEntry(const XpStringT& path, SfExtProgramEntry* entry);
    // Writes the entry's document to its XmlPath and refreshes its FileCreated; true when saved.
    static bool WriteEntry(SfExtProgramEntry& entry);
    // Numbers list 1 (UIOrder 1, 2, ...), writes each document, records it for the reset tool,
    // and deletes the documents read from the user's folder that no entry owns any more; true.
    bool SaveUserEntries();
    // The next "<n>.xml" in the user's folder.
    XpStringT NewFileName();

    // Appends a copy to list 1 below the limit, with a new document name and command id.
    void AddEntry(const SfExtProgramEntry& entry);
    // Copies the descriptive fields into the first list-1 entry that is the same program.
    bool UpdateEntry(const SfExtProgramEntry& entry);
    // The command id of the same program in list 1, added when missing.
    int32_t FindOrAdd(const SfExtProgramEntry& entry);
    // Removes the list-1 entry of the command id, remembers it in the ignore records when it is
    // a suite description, and deletes its document.
    void Remove(int32_t commandId);
    // Remembers a removed suite description, so that the suite does not register it again: its
    // display level under its install-setting name in the user's ignore records. Nothing for an
    // entry without that name or with display level -1, or when the key cannot be opened.
    static void WriteIgnoreRecord(const SfExtProgramEntry& entry);
    // Replaces list 1 by the given entries (their documents renumbered from 1).
    void ReplaceAll(const SfExtProgramEntryList& entries);

    void SetCommandIdBases(int32_t list0, int32_t list1, int32_t list2, int32_t list3,
                           int32_t list4, int32_t list5);
    void SetLimit(int32_t limit) { limit_ = limit; }
    // Lists 0 to 5: each entry gets the next id after its list's base.
    void AssignCommandIds();
    // Ids handed out in list 1 since the last AssignCommandIds.
    int32_t GetUserEntryCount() const { return nextIds_[1] - bases_[1]; }
    // Appends a copy of every list-2 entry once per content-type mask equal to the code.
    bool CollectForContentType(int32_t contentType, SfExtProgramEntryList* output) const;

    SfExtProgramEntryList& GetEntries() { return lists_[0]; }
    SfExtProgramEntryList& GetSecondList() { return lists_[1]; }
    SfExtProgramEntryList& GetThirdList() { return lists_[2]; }
    SfExtProgramEntryList& GetFourthList() { return lists_[3]; }
    SfExtProgramEntryList& GetFifthList() { return lists_[4]; }
    SfExtProgramEntryList& GetSixthList() { return lists_[5]; }
    SfExtProgramEntryList& GetSeventhList() { return lists_[6]; }
    const SfExtProgramEntryList& GetEntries() const { return lists_[0]; }

  private:
    SfExtProgramEntryList lists_[kListCount];
    int32_t fileCounter_ = 0;
    int32_t bases_[kIdListCount] = {};
    int32_t nextIds_[kIdListCount] = {};
    int32_t limit_ = 20;
    // Documents of the user's folder that this list owns or owned: what SaveUserEntries may
    // delete when no entry writes to it any more.
    std::set<XpStringT> ownedDocuments_;
};

// Whether the suite's content analyzer is installed (its machine key, version followed, opens).
[[nodiscard]] bool SfIsContentAnalyzerInstalled();
// The first list-0 entry named "ContentAnalyzer"; false when not installed or none.
bool SfFindContentAnalyzerEntry(const SfExtProgramList& list, SfExtProgramEntry* entry);
