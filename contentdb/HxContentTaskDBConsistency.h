// The consistency tasks, which keep the database a mirror of the registered folders on disk.
// HxContentTaskDBConsistency works on whole registered roots: it removes the roots the user
// unregistered, adds the folders that are new on disk, compares again the folders that changed
// and removes the folders that are gone (first registration, start-up update, the user's check,
// the migration rebuild, adding and removing folders). HxContentTaskDBConsistencyForFolder
// compares one registered folder file by file and reports every added, updated and removed
// content as an event (the refresh of a folder location).
//
// Every folder is registered whole (its row, its keyword, the link between them, its contents and
// their scenes in one transaction), so that an interruption at any moment leaves nothing
// half-made; a failed database write ends the run with the error notification and no
// completion, and the next run starts again from what was stored. A run also mends folders that
// an older registration left without a keyword of their own, and tells the user once which
// files and folders could not be read.
//
// A task runs on one thread (the content-command thread, or the posting thread of a folder
// deletion). Its questions about missing folders and files wait for the user's answer; only an
// explicit "remove" answer removes rows, and a stop request (Cancel, from any thread) answers a
// waiting question with "keep" so that the task never holds its thread while it is asked to stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "contentdb/HxContentScanner.h"
#include "contentdb/HxContentTask.h"
#include "contentdb/HxContentTaskDB.h"
#include "platform/XpSharedPtr.h"

class XfNotification;

// Steps of a consistency run.
constexpr int32_t kHxStepAddFolders = 1;
constexpr int32_t kHxStepCompareFolders = 2;
constexpr int32_t kHxStepRemoveFolders = 4;
// Set by the commands that delete unregistered folders; the folders to delete are removed
// whatever the bits, so this one selects no step of its own.
constexpr int32_t kHxStepDeleteFolders = 8;
// The bits a consistency command starts with: every step.
constexpr int32_t kHxStepsAll = 31;

// Answers of the consistency questions.
constexpr int32_t kHxAnswerRemove = 4;
constexpr int32_t kHxAnswerKeep = 8;
constexpr int32_t kHxAnswerRemoveAll = 16;
constexpr int32_t kHxAnswerKeepAll = 32;

class HxContentTaskDBConsistency : public HxContentTask {
  public:
    // Mode 2: the folders to check are the registry list's roots, reloaded at every run.
    explicit HxContentTaskDBConsistency(int32_t mode,
                                        HxDataBaseManager* manager = HxContentDataBaseManager());
    // Mode 1: the folders to compare (or add) and the roots whose rows are removed outright.
    HxContentTaskDBConsistency(const std::vector<XpStringT>& foldersToCheck,
                               const std::vector<XpStringT>& foldersToDelete,
                               HxDataBaseManager* manager = HxContentDataBaseManager());
    ~HxContentTaskDBConsistency() override;

    bool Prepare() override { return true; }
    bool Run() override;
    [[nodiscard]] bool Cancel() override;
    bool ResetCancel() override;

    // Reads the new folder's contents and queues the folder for its transaction (stored at the
    // latest when the adding phase ends); false when the folder cannot be read or a write
    // failed.
    virtual bool AddFolder(const HxDBRegisteredFolderData& folder);
    virtual bool CheckFolderContents(const XpStringT& folderPath, int32_t keywordId,
                                     bool* complete);
    virtual void DeleteFolder(const XpStringT& folderPath);
    virtual bool AddVideoThumbnails(const HxDBContentData& content, int32_t contentId);
    virtual bool UpdateVideoThumbnails(const HxDBContentData& content);
    virtual bool ConfirmMissingFolder(const XpStringT& folderPath);
    virtual bool ConfirmMissingFile(const XpStringT& contentPath);

    // Called on the task's thread before each new folder is read (its index among them, and
    // whether the task was asked to stop): a test holds the run there. Set while no task runs.
    using FolderHook = std::function<void(size_t index, const std::function<bool()>& stopped)>;
    static void SetFolderHookForTesting(FolderHook hook);

    void SetSteps(int32_t steps) { steps_ = steps; }
    // True asks before removing a missing folder or file.
    void SetPromptForMissing(bool prompt);
    // True rewrites every existing content and removes nothing.
    void SetRebuild(bool rebuild);
    void AddFolderToCheck(const XpStringT& folder) { foldersToCheck_.push_back(folder); }
    void AddFolderToDelete(const XpStringT& folder) { foldersToDelete_.push_back(folder); }
    void SetFoldersToCheck(const std::vector<XpStringT>& folders) { foldersToCheck_ = folders; }

    const std::vector<XpStringT>& GetFoldersToCheck() const { return foldersToCheck_; }
    int32_t GetSteps() const { return steps_; }
    int32_t GetPromptFlags() const { return promptFlags_; }

  protected:
    // Mode 0, the folder variant.
    explicit HxContentTaskDBConsistency(HxDataBaseManager* manager, int32_t mode);

    // A stop request, or a failed database write that ends the run.
    bool IsStopped() const { return stop_.load(std::memory_order_relaxed) || HasFailed(); }
    // The start of a run: the scanner set up for it, the failures and notes of an earlier run
    // forgotten.
    void BeginRun();
    // The end of a run: what could not be read is reported, and a failure ends it with the
    // error notification and no change reported (so no completion is posted); else `changed`.
    bool EndRun(bool changed);
    // EndRun, then the end of the run's progress: the reports go out before it, so that a
    // window that follows the progress has them before it closes, and a failed run never
    // reaches 100 %.
    bool EndRunWithProgress(bool changed);
    // Ends the run when a database write reported false; returns `stored`.
    [[nodiscard]] bool Write(bool stored);
    // Ends the run when a database query of the scanner failed.
    void CheckReads();
    // Stores the queued folder additions in one transaction.
    bool FlushAdditions();
    // Posts warning 40014 with the message and buttons and waits for the answer; kHxAnswerKeep
    // when the task is asked to stop, before or while it waits.
    int32_t Ask(const XpStringT& message, int32_t buttons);
    // The question's text for a missing folder (a volume that is not present says so).
    static XpStringT MissingFolderText(const XpStringT& folderPath);

    std::vector<XpStringT> foldersToCheck_;
    std::vector<XpStringT> foldersToDelete_;
    int32_t steps_ = kHxStepsAll;
    int32_t promptFlags_ = 0;
    int32_t mode_;
    bool rebuild_ = false;
    std::atomic<bool> stop_{false};
    XpStringT lastMissingRoot_;
    HxContentScanner scanner_;
    HxContentTaskDB db_;
    // New folders read from disk and waiting for their transaction: up to 16 folders or about
    // 64 pictures share one (a library of small folders is not one commit per folder), each
    // folder still whole or not at all.
    static constexpr size_t kBatchFolders = 16;
    static constexpr size_t kBatchContents = 64;
    std::vector<HxDBFolderAddition> pending_;
    size_t pendingContents_ = 0;
    // The first registration runs while the window is shown: its folders are stored one by
    // one until one with pictures is stored, so that the window has pictures at once, and what
    // was stored is told at most once a second (each time the window reads the folder list
    // again).
    static constexpr std::chrono::milliseconds kStoredInterval{1000};
    bool storedAny_ = false;  // a stored folder of this run had pictures
    std::chrono::steady_clock::time_point lastStoredPost_{};

  private:
    std::mutex questionLock_;
    XpSharedPtr<XfNotification> question_;  // the question being waited on, under questionLock_
};

class HxContentTaskDBConsistencyForFolder : public HxContentTaskDBConsistency {
  public:
    explicit HxContentTaskDBConsistencyForFolder(
        int32_t keywordId, HxDataBaseManager* manager = HxContentDataBaseManager());

    [[nodiscard]] bool Run() override;
    bool CheckFolderContents(const XpStringT& folderPath, int32_t keywordId,
                             bool* complete) override;
    bool ConfirmMissingFolder(const XpStringT& folderPath) override;

    int32_t GetKeywordID() const { return keywordId_; }

  private:
    int32_t keywordId_;
};
