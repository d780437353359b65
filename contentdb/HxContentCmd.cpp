#include "contentdb/HxContentCmd.h"

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxContentTaskImportFromXML.h"
#include "framework/XfData.h"

namespace {

// Prepare, then Run; true when the task changed something.
bool PrepareAndRun(HxContentTask& task) {
    return task.Prepare() && task.Run();
}

}  // namespace

void HxContentCmd::AskAnalysis() {
    if (!askAnalysis) {
        return;
    }
    const std::list<HxDBContentData> contents = *GetContentList();
    if (!contents.empty()) {
        HxContentCmdPostAnalysisQuestion(kind, contents);
    }
}

// ---- whole database ----

HxContentCmdDBConsistency::HxContentCmdDBConsistency() : task_(new HxContentTaskDBConsistency(2)) {
    steps = 31;
}

HxContentCmdDBConsistency::HxContentCmdDBConsistency(bool rebuild) : HxContentCmdDBConsistency() {
    task_->SetRebuild(rebuild);
}

HxContentCmdDBConsistency::~HxContentCmdDBConsistency() = default;

void HxContentCmdDBConsistency::Execute() {
    task_->SetKind(kind);
    task_->SetSteps(steps);
    task_->SetPromptForMissing(promptForMissing);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
        AskAnalysis();
    }
}

bool HxContentCmdDBConsistency::Cancel() {
    return task_->Cancel();
}

bool HxContentCmdDBConsistency::ResetCancel() {
    return task_->ResetCancel();
}

std::list<HxDBContentData>* HxContentCmdDBConsistency::GetContentList() {
    return task_->GetContentList();
}

// ---- one folder ----

HxContentCmdDBConsistencyForFolder::HxContentCmdDBConsistencyForFolder(int32_t keywordId)
    : keywordId_(keywordId), task_(new HxContentTaskDBConsistencyForFolder(keywordId)) {
    steps = 31;
}

HxContentCmdDBConsistencyForFolder::~HxContentCmdDBConsistencyForFolder() = default;

void HxContentCmdDBConsistencyForFolder::Execute() {
    task_->SetKind(kind);
    task_->SetSteps(steps);
    task_->SetPromptForMissing(promptForMissing);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
        AskAnalysis();
    }
}

bool HxContentCmdDBConsistencyForFolder::Cancel() {
    return task_->Cancel();
}

bool HxContentCmdDBConsistencyForFolder::ResetCancel() {
    return task_->ResetCancel();
}

std::list<HxDBContentData>* HxContentCmdDBConsistencyForFolder::GetContentList() {
    return task_->GetContentList();
}

// ---- check and delete lists ----

HxContentCmdRegisterFolder::HxContentCmdRegisterFolder(
    const std::vector<XpStringT>& foldersToCheck, const std::vector<XpStringT>& foldersToDelete)
    : task_(new HxContentTaskDBConsistency(foldersToCheck, foldersToDelete)) {
    steps = 9;
}

HxContentCmdRegisterFolder::~HxContentCmdRegisterFolder() = default;

void HxContentCmdRegisterFolder::Execute() {
    task_->SetKind(kind);
    task_->SetSteps(steps);
    task_->SetPromptForMissing(promptForMissing);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
    }
}

bool HxContentCmdRegisterFolder::Cancel() {
    return task_->Cancel();
}

bool HxContentCmdRegisterFolder::ResetCancel() {
    return task_->ResetCancel();
}

// ---- added folders ----

HxContentCmdAddRegisterFolder::HxContentCmdAddRegisterFolder(const std::vector<XpStringT>& folders)
    : folders_(folders),
      task_(new HxContentTaskDBConsistency(std::vector<XpStringT>(), std::vector<XpStringT>())) {
    for (const XpStringT& folder : folders_) {
        task_->AddFolderToCheck(folder);
    }
}

HxContentCmdAddRegisterFolder::HxContentCmdAddRegisterFolder(const XpStringT& folder)
    : HxContentCmdAddRegisterFolder(std::vector<XpStringT>{folder}) {}

HxContentCmdAddRegisterFolder::~HxContentCmdAddRegisterFolder() = default;

std::vector<XpStringT> HxContentCmdAddRegisterFolder::GetFolders() const {
    std::lock_guard<std::mutex> lock(foldersLock_);
    return folders_;
}

void HxContentCmdAddRegisterFolder::SetFolders(const std::vector<XpStringT>& folders) {
    std::lock_guard<std::mutex> lock(foldersLock_);
    folders_ = folders;
    task_->SetFoldersToCheck(folders);
}

void HxContentCmdAddRegisterFolder::Execute() {
    std::lock_guard<std::mutex> lock(foldersLock_);
    task_->SetKind(kind);
    task_->SetSteps(kHxStepAddFolders);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
    }
}

bool HxContentCmdAddRegisterFolder::Cancel() {
    return task_->Cancel();
}

bool HxContentCmdAddRegisterFolder::ResetCancel() {
    return task_->ResetCancel();
}

// ---- removed folders ----

HxContentCmdDeleteRegisterFolder::HxContentCmdDeleteRegisterFolder(
    const std::vector<XpStringT>& folders)
    : folders_(folders),
      task_(new HxContentTaskDBConsistency(std::vector<XpStringT>(), std::vector<XpStringT>())) {
    for (const XpStringT& folder : folders_) {
        task_->AddFolderToDelete(folder);
    }
}

HxContentCmdDeleteRegisterFolder::HxContentCmdDeleteRegisterFolder(const XpStringT& folder)
    : HxContentCmdDeleteRegisterFolder(std::vector<XpStringT>{folder}) {}

HxContentCmdDeleteRegisterFolder::~HxContentCmdDeleteRegisterFolder() = default;

void HxContentCmdDeleteRegisterFolder::Execute() {
    task_->SetKind(kind);
    task_->SetSteps(8);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
    }
}

// ---- documents ----

HxContentCmdImportFromXML::HxContentCmdImportFromXML(const XpStringT& documentPath)
    : documentPath_(documentPath) {}

HxContentCmdImportFromXML::~HxContentCmdImportFromXML() = default;

void HxContentCmdImportFromXML::Execute() {
    task_ = XpSharedPtr<HxContentTaskImportFromXMLFirst>(
        new HxContentTaskImportFromXMLFirst(documentPath_));
    task_->SetKind(kind);
    if (PrepareAndRun(*task_)) {
        resultId_ = task_->GetResultID();
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>(new XfData<int32_t>(resultId_)));
        AskAnalysis();
    }
}

std::list<HxDBContentData>* HxContentCmdImportFromXML::GetContentList() {
    return task_ ? task_->GetContentList() : &contents_;
}

HxContentCmdUpdateFromXML::HxContentCmdUpdateFromXML(const XpStringT& documentPath)
    : documentPath_(documentPath) {}

HxContentCmdUpdateFromXML::~HxContentCmdUpdateFromXML() = default;

void HxContentCmdUpdateFromXML::Execute() {
    task_ = XpSharedPtr<HxContentTaskUpdateFromXML>(new HxContentTaskUpdateFromXML(documentPath_));
    task_->SetKind(kind);
    if (PrepareAndRun(*task_)) {
        HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
    }
}
