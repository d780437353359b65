/*
 * Turns content operations into SQL command objects and passes them to the private Run, which
 * hands them to the database manager and keeps the reason when one fails. Callers see a plain bool
 * and fetch the reason with GetLastFailure. Results are copied out of a command after it ran,
 * because the command object is where the database side leaves them. AddFolderContents goes one
 * step further and joins a disk scan with the storing operations.
 */
#include "contentdb/HxContentTaskDB.h"

#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "platform/XpDir.h"
#include "platform/XpPath.h"

HxDataBaseManager* HxContentDataBaseManager() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetDataBaseManager() : nullptr;
}

HxContentTaskDB::HxContentTaskDB() : manager_(HxContentDataBaseManager()) {}

// Reports a missing manager as an ordinary failure, so the operations that go through here need no
// null check of their own. Success leaves lastFailure_ as it was; the value therefore says
// something only right after an operation returned false.
bool HxContentTaskDB::Run(HxDBSqlCommand* command) {
    if (manager_ == nullptr) {
        lastFailure_ = HxDBFailure{SQLITE_MISUSE, "the database is not open"};
        return false;
    }
    HxDBFailure failure;
    if (manager_->ExecuteCommand(command, false, &failure)) {
        return true;
    }
    // A command may fail without giving details; a general error then takes their place, so that a
    // false result comes with a set failure.
    lastFailure_ = failure.IsSet() ? failure : HxDBFailure{SQLITE_ERROR, "the command failed"};
    return false;
}

bool HxContentTaskDB::AddRegisteredFolder(const HxDBRegisteredFolderData& folder,
                                          int32_t* folderId) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandSetRegisteredFolder>(folder);
    if (!Run(command.Get())) {
        return false;
    }
    if (folderId != nullptr) {
        *folderId = command->GetFolderID();
    }
    return true;
}

// Runs two commands in a fixed order: the keyword is stored first, because the second command
// writes its new id into the row of the folder with this path.
bool HxContentTaskDB::CreateFolderKeyword(const XpStringT& folderPath, int32_t* keywordId) {
    HxDBKeywordData keyword(-1, XpStringT(), 0, -1, XpDateTime(0.0), -1, false, XpStringT());
    XpDateTime created(0.0);
    // If the folder's times cannot be read, the keyword is still created and keeps the zero date.
    if (XpDir(folderPath).GetTimes(&created, nullptr, nullptr) == kXpOk) {
        keyword.CreateDate = created;
    }
    keyword.DisplayName = XpPathGetFileName(folderPath);
    keyword.KeywordType = kHxKeywordTypeFolder;
    keyword.ParentID = 0;
    const auto set = HxDBMakeCommand<HxDBSqlCommandSetKeyword>(keyword);
    if (!Run(set.Get())) {
        return false;
    }
    const int32_t id = set->GetKeywordID();
    if (keywordId != nullptr) {
        *keywordId = id;
    }
    const auto link = HxDBMakeCommand<HxDBSqlCommandUpdateKeywordIDForRGF>(id, folderPath);
    return Run(link.Get());
}

bool HxContentTaskDB::AddContentWithKeyword(HxDBContentData& content, int32_t keywordId,
                                            int32_t* contentId) {
    // Has to come before the command is built from the record, so that the aligned date is what
    // gets stored; the caller's record changes too.
    HxContentScanner::AlignUpdateDate(content);
    const auto command = HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(content, keywordId);
    if (!Run(command.Get())) {
        return false;
    }
    if (contentId != nullptr) {
        *contentId = command->GetContentID();
    }
    return true;
}

bool HxContentTaskDB::AddContents(std::list<HxDBContentData>& contents, int32_t keywordId) {
    // Without a folder keyword the rows would belong to no folder and be added again at every
    // check; the folder is given its keyword (and its pictures) by the next check's repair.
    if (contents.empty() || keywordId < 0) {
        // True here means that nothing failed, not that rows were written: a caller that passes
        // keyword -1 gets no error and no rows.
        return true;
    }
    HxContentScanner::AlignUpdateDates(contents);
    // The temporary command lives until the end of the full expression, so the pointer from Get
    // stays valid while Run works. The one-line operations below rely on the same rule.
    return Run(HxDBMakeCommand<HxDBSqlCommandSetContentList>(contents, keywordId).Get());
}

bool HxContentTaskDB::AddVideoThumbnail(const HxDBVideoThumbnailData& scene, int32_t* thumbnailId) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnail>(scene);
    if (!Run(command.Get())) {
        return false;
    }
    if (thumbnailId != nullptr) {
        *thumbnailId = command->GetThumbnailID();
    }
    return true;
}

bool HxContentTaskDB::AddVideoThumbnails(const std::list<HxDBVideoThumbnailData>& scenes) {
    if (scenes.empty()) {
        return true;
    }
    return Run(HxDBMakeCommand<HxDBSqlCommandSetVideoThumbnailList>(scenes).Get());
}

bool HxContentTaskDB::UpdateContent(HxDBContentData& content) {
    HxContentScanner::AlignUpdateDate(content);
    return Run(HxDBMakeCommand<HxDBSqlCommandUpdateDCFContent>(content).Get());
}

bool HxContentTaskDB::UpdateContents(std::list<HxDBContentData>& contents) {
    if (contents.empty()) {
        return true;
    }
    HxContentScanner::AlignUpdateDates(contents);
    return Run(HxDBMakeCommand<HxDBSqlCommandUpdateDCFContentList>(contents).Get());
}

bool HxContentTaskDB::UpdateFolderDate(const HxDBRegisteredFolderData& folder) {
    return Run(HxDBMakeCommand<HxDBSqlCommandUpdateFolderDate>(folder.FolderID, folder.CreateDate,
                                                               folder.UpdateDate)
                   .Get());
}

bool HxContentTaskDB::ReplaceVideoThumbnails(int32_t contentId,
                                             const std::list<HxDBVideoThumbnailData>& scenes) {
    return Run(
        HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByContentID>(contentId, scenes).Get());
}

// Only the ids of the contents go into the command, together with one flat list of scenes for all
// of them. Neither list is tested for being empty, so the command runs in that case as well;
// callers with no contents have to skip the call themselves.
bool HxContentTaskDB::ReplaceVideoThumbnailsOfContents(
    const std::list<HxDBContentData>& contents, const std::list<HxDBVideoThumbnailData>& scenes) {
    std::list<int32_t> ids;
    for (const HxDBContentData& content : contents) {
        ids.push_back(content.ContentID);
    }
    return Run(
        HxDBMakeCommand<HxDBSqpCommandUpdateVideoThumbnailByMultiContentIDs>(ids, scenes).Get());
}

bool HxContentTaskDB::DeleteRegisteredFolder(const XpStringT& folderPath) {
    return Run(HxDBMakeCommand<HxDBSqlCommandDeleteRegisteredFolder>(folderPath).Get());
}

bool HxContentTaskDB::DeleteContent(HxDBContentData content) {
    return Run(HxDBMakeCommand<HxDBSqlCommandDeleteContents>(content.ContentID).Get());
}

bool HxContentTaskDB::DeleteContents(const std::list<HxDBContentData>& contents) {
    if (contents.empty()) {
        return true;
    }
    return Run(
        HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand>(contents).Get());
}

bool HxContentTaskDB::DeleteAllBelowFolder(const XpStringT& folderPath) {
    return Run(HxDBMakeCommand<HxDBSqlCommandDeleteAllBelowFolder>(folderPath).Get());
}

bool HxContentTaskDB::DeleteVideoThumbnails(int32_t contentId) {
    return Run(HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByContentID>(contentId).Get());
}

bool HxContentTaskDB::DeleteVideoThumbnailsOfContents(const std::list<int32_t>& contentIds) {
    if (contentIds.empty()) {
        return true;
    }
    return Run(
        HxDBMakeCommand<HxDBSqlCommandDeleteVideoThumbnailByMultiContentIDs>(contentIds).Get());
}

// Does not pass through Run, since compacting is a call on the manager and not a command. The
// manager answers with a bool only, so a missing manager and a failed compaction leave the same
// fixed text.
bool HxContentTaskDB::Compact() {
    if (manager_ != nullptr && manager_->Compact()) {
        return true;
    }
    lastFailure_ = HxDBFailure{SQLITE_ERROR, "the database could not be compacted"};
    return false;
}

bool HxContentTaskDB::AddFolders(std::vector<HxDBFolderAddition>& folders) {
    if (folders.empty()) {
        return true;
    }
    for (HxDBFolderAddition& folder : folders) {
        HxContentScanner::AlignUpdateDates(folder.contents);
    }
    // The list is moved into the command to spare a copy of all contents and scenes; the dates
    // must be aligned before this point.
    const auto command = HxDBMakeCommand<HxDBSqlCommandAddFolders>(std::move(folders));
    const bool stored = Run(command.Get());
    // Taken back after a failure too, because the caller's vector was emptied into the command.
    // After success the records carry the results that the command wrote into them.
    folders = command->GetFolders();
    return stored;
}

bool HxContentTaskDB::RepairFolderKeywords(std::vector<int32_t>* repaired) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandRepairFolderKeywords>();
    if (!Run(command.Get())) {
        return false;
    }
    if (repaired != nullptr) {
        *repaired = command->GetRepairedFolders();
    }
    return true;
}

bool HxContentTaskDB::AddFolderContents(const XpStringT& folderPath, int32_t keywordId) {
    HxContentScanner scanner(manager_);
    std::list<HxDBContentData> contents;
    scanner.ReadFolderContents(folderPath, contents);
    const bool result = contents.empty() || AddContents(contents, keywordId);
    std::list<HxDBVideoThumbnailData> scenes;
    for (const HxDBContentData& content : contents) {
        scanner.CollectVideoThumbnails(content, scenes);
    }
    // The scenes stand on the left of && so that they are written even when storing the contents
    // returned false; the result is true only if both went well.
    return AddVideoThumbnails(scenes) && result;
}
