/*
 * Asks the user about folder registration and turns an edited folder list into work for the
 * content-command thread. The prompts share one helper that posts a notification and blocks until
 * it is answered. ApplyChanges compares the old and new lists and posts at most one command for
 * the removed folders and one for the added ones. It does not save the list itself; that is the
 * separate SaveFolders call.
 */
#include "contentdb/RegisteredFoldersManager.h"

#include <algorithm>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"

namespace {

// Posts the prompt, waits for the answer without limit and returns it.
int32_t Prompt(XpSharedPtr<XfNotificationWithPrompt> prompt, const XpStringT& message,
               int32_t buttons) {
    prompt->SetMessage(message);
    // 0 keeps the buttons the notification already has. Message and buttons are set before
    // posting, so that receivers see the finished prompt.
    if (buttons != 0) {
        prompt->SetButtons(buttons);
    }
    XfPostNotification(prompt);
    // A wait that fails has no answer to give, so the notification's default answer stands in and
    // callers need no error path.
    if (prompt->WaitForAnswer(-1) != kXpOk) {
        return prompt->GetDefaultAnswer();
    }
    return prompt->GetAnswer();
}

XpSharedPtr<XfNotificationWithPrompt> Warning() {
    return XpSharedPtr<XfNotificationWithPrompt>(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kHxIdRegistrationPrompt, XpSharedPtr<XfObject>()));
}

XpSharedPtr<XfNotificationWithPrompt> Information(RegisteredFoldersManager* manager) {
    return XpSharedPtr<XfNotificationWithPrompt>(XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(manager)), 0,
        XpSharedPtr<XfObject>()));
}

// Paths in their normal form, in code-unit order (paths differing only in letter case are two
// folders).
bool PathLess(const XpStringT& a, const XpStringT& b) {
    // The merge in ApplyChanges compares with the same function; sorting by another order would
    // make it report unchanged folders as removed and added.
    return HxComparePaths(a, b) < 0;
}

void Normalize(std::vector<XpStringT>& folders) {
    for (XpStringT& folder : folders) {
        folder = HxNormalizeFolderPath(folder);
    }
}

}  // namespace

bool RegisteredFoldersManager::LoadFolders(std::vector<XpStringT>& folders) {
    return HxContentScanner::LoadRegisteredFolders(folders);
}

bool RegisteredFoldersManager::SaveFolders(const std::vector<XpStringT>& folders) {
    return HxContentScanner::SaveRegisteredFolders(folders);
}

// True when the path is itself a root, not when it merely lies on one. An empty or relative path
// gives false.
bool RegisteredFoldersManager::IsDriveRoot(const XpStringT& path) {
    if (path.IsEmpty() || path.GetCStr()[0] != u'/') {
        return false;
    }
    XpStringT folder = XpPathCanonicalize(path);
    // The comparison below is exact, so a root typed without its final separator has to be
    // completed first.
    XpPathAddTrailingSeparator(folder);
    const XpStringT root = XpPathGetRoot(folder);
    return !root.IsEmpty() && folder == root;
}

// Looks at the first character alone: the folder need not exist, and "/" itself passes.
bool RegisteredFoldersManager::IsFolderPath(const XpStringT& path) {
    return !path.IsEmpty() && path.GetCStr()[0] == u'/';
}

int32_t RegisteredFoldersManager::ConfirmRegister() {
    return Prompt(Information(this), XfGetString(u"Messages/DataBase/ConfirmBeforeDBRegist"), 12);
}

int32_t RegisteredFoldersManager::ConfirmRegisterOnSettings() {
    return Prompt(Information(this),
                  XfGetString(u"Messages/DataBase/ConfirmBeforeDBRegistOnSettingsDlg"), 3);
}

int32_t RegisteredFoldersManager::WarnAlreadyRegistered(const XpStringT& folder) {
    return Prompt(Warning(), XfFormatString(u"Warnings/RegistrationFolder/AlreadyRegist", folder),
                  1);
}

int32_t RegisteredFoldersManager::ConfirmUnregister(const XpStringT& folder) {
    return Prompt(Warning(), XfFormatString(u"Warnings/RegistrationFolder/UnRegist", folder), 12);
}

void RegisteredFoldersManager::WarnDriveRoot() {
    (void)Prompt(Warning(), XfGetString(u"Warnings/DataBase/CantRegistDriveRoot"), 0);
}

void RegisteredFoldersManager::ShowFolderError(const XpStringT& folder) {
    (void)Prompt(Warning(), XfGetErrorStringWithPath(kXpErrPathNotFound, folder), 0);
}

// Finds the differences by walking two sorted lists side by side. Both arguments are changed: the
// caller gets them back normalized and sorted. Each list should name a folder once, because a
// second copy finds no partner and counts as a difference.
void RegisteredFoldersManager::ApplyChanges(std::vector<XpStringT>& oldFolders,
                                            std::vector<XpStringT>& newFolders) {
    // Without this, one folder spelled in two ways would be both removed and added.
    Normalize(oldFolders);
    Normalize(newFolders);
    std::sort(oldFolders.begin(), oldFolders.end(), PathLess);
    std::sort(newFolders.begin(), newFolders.end(), PathLess);
    std::vector<XpStringT> removed;
    std::vector<XpStringT> added;
    auto o = oldFolders.begin();
    auto n = newFolders.begin();
    while (o != oldFolders.end() || n != newFolders.end()) {
        // A list that has run out forces the sign, so its end iterator is not dereferenced. Old
        // {/a, /c} against new {/a, /b}: /a matches and both advance, /c sorts after /b so /b is
        // added, then the new list is at its end and /c is removed.
        const int order = o == oldFolders.end()   ? 1
                          : n == newFolders.end() ? -1
                                                  : HxComparePaths(*o, *n);
        if (order == 0) {
            ++o;
            ++n;
        } else if (order < 0) {
            removed.push_back(*o++);
        } else {
            added.push_back(*n++);
        }
    }
    if (!removed.empty()) {
        // Sent before the deletion is queued, so the announcement precedes the removal it speaks
        // of.
        HxContentPostNotificationId(kHxIdFoldersWillBeRemoved);
        XpSharedPtr<HxContentCmd> deletion =
            XpMakeShared<HxContentCmdDeleteRegisterFolder>(removed);
        deletion->kind = HxContentCmdKind::kRemoveFolders;
        // Refused only without a running thread (the program is closing); the rows of the
        // removed folders then go at the next start's check, which no longer lists them.
        (void)HxContentCmdThreadPost(deletion);
    }
    // Posted after the deletion. When the lists are equal both vectors are empty and nothing is
    // posted.
    if (!added.empty()) {
        XpSharedPtr<HxContentCmd> addition = XpMakeShared<HxContentCmdAddRegisterFolder>(added);
        addition->kind = HxContentCmdKind::kAddFolders;
        // Refused only without a running thread; the next start's check adds the folders.
        (void)HxContentCmdThreadPost(addition);
    }
}
