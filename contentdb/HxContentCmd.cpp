/*
 * Turns a queued request into one task run and reports what came of it. Execute hands the
 * command's kind to its task, then Prepare and Run follow, and only a run that changed something
 * posts a completion notification. The two database checks and the document import may go on to
 * ask about content analysis. The folder commands build their task in the constructor, whereas the
 * document commands build theirs inside Execute. The poster therefore has to set kind and the
 * other public fields before Execute, which reads them at that moment.
 */
#include "contentdb/HxContentCmd.h"

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxContentTaskImportFromXML.h"
#include "framework/XfData.h"

namespace {

// Prepare, then Run; true when the task changed something.
bool PrepareAndRun(HxContentTask& task) {
    // Run is skipped when Prepare returns false, and callers see the same false as for a run that
    // changed nothing.
    return task.Prepare() && task.Run();
}

// Runs the task and posts the plain completion notification when it changed something.
bool RunAndNotify(HxContentTask& task, HxContentCmdKind kind) {
    if (!PrepareAndRun(task)) {
        return false;
    }
    HxContentCmdPostNotification(kind, XpSharedPtr<XfObject>());
    return true;
}

}  // namespace

void HxContentCmd::AskAnalysis() {
    if (!askAnalysis) {
        return;
    }
    // Works on a copy, so the question is posted from a list separate from the one the task holds.
    // GetContentList must not return null here.
    const std::list<HxDBContentData> contents = *GetContentList();
    if (!contents.empty()) {
        HxContentCmdPostAnalysisQuestion(kind, contents);
    }
}

// ---- commands owning a consistency task ----

HxContentCmdConsistencyBase::HxContentCmdConsistencyBase(HxContentTaskDBConsistency* task)
    : task_(task) {}

HxContentCmdConsistencyBase::~HxContentCmdConsistencyBase() = default;

bool HxContentCmdConsistencyBase::Cancel() {
    // Takes no lock: task_ is set in the constructor and not replaced afterwards, so another
    // thread can reach the task while Execute is running.
    return task_->Cancel();
}

bool HxContentCmdConsistencyBase::ResetCancel() {
    return task_->ResetCancel();
}

bool HxContentCmdConsistencyBase::RunTask(int32_t taskSteps) {
    // Kind is passed on now and not in the constructor, because the poster assigns it after the
    // command is built.
    task_->SetKind(kind);
    task_->SetSteps(taskSteps);
    return RunAndNotify(*task_, kind);
}

bool HxContentCmdConsistencyBase::RunCheckTask() {
    task_->SetPromptForMissing(promptForMissing);
    return RunTask(steps);
}

// ---- whole database ----

HxContentCmdDBConsistency::HxContentCmdDBConsistency()
    : HxContentCmdConsistencyBase(new HxContentTaskDBConsistency(2)) {
    steps = kHxStepsAll;
}

HxContentCmdDBConsistency::HxContentCmdDBConsistency(bool rebuild) : HxContentCmdDBConsistency() {
    task_->SetRebuild(rebuild);
}

HxContentCmdDBConsistency::~HxContentCmdDBConsistency() = default;

void HxContentCmdDBConsistency::Execute() {
    if (RunCheckTask()) {
        AskAnalysis();
    }
}

std::list<HxDBContentData>* HxContentCmdDBConsistency::GetContentList() {
    return task_->GetContentList();
}

// ---- one folder ----

HxContentCmdDBConsistencyForFolder::HxContentCmdDBConsistencyForFolder(int32_t keywordId)
    : HxContentCmdConsistencyBase(new HxContentTaskDBConsistencyForFolder(keywordId)),
      keywordId_(keywordId) {
    steps = kHxStepsAll;
}

HxContentCmdDBConsistencyForFolder::~HxContentCmdDBConsistencyForFolder() = default;

void HxContentCmdDBConsistencyForFolder::Execute() {
    if (RunCheckTask()) {
        AskAnalysis();
    }
}

std::list<HxDBContentData>* HxContentCmdDBConsistencyForFolder::GetContentList() {
    return task_->GetContentList();
}

// ---- check and delete lists ----

HxContentCmdRegisterFolder::HxContentCmdRegisterFolder(
    const std::vector<XpStringT>& foldersToCheck, const std::vector<XpStringT>& foldersToDelete)
    : HxContentCmdConsistencyBase(new HxContentTaskDBConsistency(foldersToCheck, foldersToDelete)) {
    // Both bits are set so that one run handles the two lists given to the constructor.
    steps = kHxStepAddFolders | kHxStepDeleteFolders;
}

HxContentCmdRegisterFolder::~HxContentCmdRegisterFolder() = default;

void HxContentCmdRegisterFolder::Execute() {
    // The result is dropped, so no analysis question follows here even when askAnalysis is true.
    RunCheckTask();
}

// ---- added folders ----

HxContentCmdAddRegisterFolder::HxContentCmdAddRegisterFolder(const std::vector<XpStringT>& folders)
    : HxContentCmdConsistencyBase(
          new HxContentTaskDBConsistency(std::vector<XpStringT>(), std::vector<XpStringT>())),
      folders_(folders) {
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
    // One lock covers both copies, so folders_ and the task's list stay equal. If A and B are
    // queued and B is then deleted, SetFolders receives only A and the later run checks only A.
    std::lock_guard<std::mutex> lock(foldersLock_);
    folders_ = folders;
    task_->SetFoldersToCheck(folders);
}

void HxContentCmdAddRegisterFolder::Execute() {
    // Held for the whole run, so GetFolders and SetFolders on other threads wait until it ends,
    // and calling either from within the run would deadlock. Cancel does not take this lock and
    // still gets through.
    std::lock_guard<std::mutex> lock(foldersLock_);
    RunTask(kHxStepAddFolders);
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
    // Repeats the base class's RunTask steps because this command does not derive from it.
    task_->SetKind(kind);
    task_->SetSteps(kHxStepDeleteFolders);
    RunAndNotify(*task_, kind);
}

// ---- documents ----

HxContentCmdImportFromXML::HxContentCmdImportFromXML(const XpStringT& documentPath)
    : documentPath_(documentPath) {}

HxContentCmdImportFromXML::~HxContentCmdImportFromXML() = default;

void HxContentCmdImportFromXML::Execute() {
    // Each Execute starts with a fresh task, so nothing carries over from an earlier import.
    task_ = XpMakeShared<HxContentTaskImportFromXMLFirst>(documentPath_);
    task_->SetKind(kind);
    if (PrepareAndRun(*task_)) {
        // Stored before posting, so GetResultID already agrees with the number the notification
        // carries. A run that returns false leaves the previous value.
        resultId_ = task_->GetResultID();
        HxContentCmdPostNotification(
            kind, XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(resultId_)));
        AskAnalysis();
    }
}

std::list<HxDBContentData>* HxContentCmdImportFromXML::GetContentList() {
    // Before the first Execute there is no task, so the command's own list is returned and the
    // result is never null on that path.
    return task_ ? task_->GetContentList() : &contents_;
}

HxContentCmdUpdateFromXML::HxContentCmdUpdateFromXML(const XpStringT& documentPath)
    : documentPath_(documentPath) {}

HxContentCmdUpdateFromXML::~HxContentCmdUpdateFromXML() = default;

void HxContentCmdUpdateFromXML::Execute() {
    task_ = XpMakeShared<HxContentTaskUpdateFromXML>(documentPath_);
    task_->SetKind(kind);
    RunAndNotify(*task_, kind);
}
