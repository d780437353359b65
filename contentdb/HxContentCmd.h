// The content commands: each wraps one content task, configures it by the command's kind, runs
// it and reports the outcome on the bus (completion notification, content-analysis question).
// A command is built by its poster, then executed once on the content-command thread (or
// directly on the poster's thread for the kinds that run at once); Cancel and ResetCancel may be
// called from any thread and only set flags that the task polls.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "contentdb/HxContentCmdKind.h"
#include "contentdb/HxDBContentData.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class HxContentTask;
class HxContentTaskDBConsistency;
class HxContentTaskDBConsistencyForFolder;
class HxContentTaskImportFromXMLFirst;
class HxContentTaskUpdateFromXML;

class HxContentCmd {
  public:
    HxContentCmd() = default;
    virtual ~HxContentCmd() = default;
    HxContentCmd(const HxContentCmd&) = delete;
    HxContentCmd& operator=(const HxContentCmd&) = delete;

    virtual void Execute() = 0;
    [[nodiscard]] virtual bool Cancel() = 0;
    virtual bool ResetCancel() = 0;
    virtual int32_t GetType() const { return 1; }
    virtual std::list<HxDBContentData>* GetContentList() { return &contents_; }

    // Posts the analysis question for the command's contents when the ask flag is set.
    void AskAnalysis();

    // The purpose of the command (set by the poster): completion notification, queue rules,
    // progress channel and consistency events follow it.
    HxContentCmdKind kind = HxContentCmdKind::kNone;
    // The kHxStep* bits handed to a consistency task.
    int32_t steps = 0;
    bool promptForMissing = false;
    bool askAnalysis = true;

  protected:
    std::list<HxDBContentData> contents_;
};

// The commands that own a consistency task: stop requests go to the task.
class HxContentCmdConsistencyBase : public HxContentCmd {
  public:
    ~HxContentCmdConsistencyBase() override;
    [[nodiscard]] bool Cancel() override;
    bool ResetCancel() override;

  protected:
    explicit HxContentCmdConsistencyBase(HxContentTaskDBConsistency* task);
    // Gives the task the command's kind and the steps, runs it and posts the completion
    // notification; true when the task changed something.
    bool RunTask(int32_t taskSteps);
    // As RunTask, also handing on whether missing items are asked about.
    bool RunCheckTask();

    XpSharedPtr<HxContentTaskDBConsistency> task_;
};

// The whole database against the disk (mode 2: the registry list's roots).
class HxContentCmdDBConsistency : public HxContentCmdConsistencyBase {
  public:
    HxContentCmdDBConsistency();
    explicit HxContentCmdDBConsistency(bool rebuild);
    ~HxContentCmdDBConsistency() override;
    void Execute() override;
    int32_t GetType() const override { return 2; }
    std::list<HxDBContentData>* GetContentList() override;
};

// One registered folder, by its keyword, file by file.
class HxContentCmdDBConsistencyForFolder : public HxContentCmdConsistencyBase {
  public:
    explicit HxContentCmdDBConsistencyForFolder(int32_t keywordId);
    ~HxContentCmdDBConsistencyForFolder() override;
    void Execute() override;
    int32_t GetType() const override { return 3; }
    std::list<HxDBContentData>* GetContentList() override;
    int32_t GetKeywordID() const { return keywordId_; }

  private:
    int32_t keywordId_;
};

// Folders to check and folders to delete in one run.
class HxContentCmdRegisterFolder : public HxContentCmdConsistencyBase {
  public:
    HxContentCmdRegisterFolder(const std::vector<XpStringT>& foldersToCheck,
                               const std::vector<XpStringT>& foldersToDelete);
    ~HxContentCmdRegisterFolder() override;
    void Execute() override;
    int32_t GetType() const override { return 4; }
};

// Newly registered folders are added.
class HxContentCmdAddRegisterFolder : public HxContentCmdConsistencyBase {
  public:
    explicit HxContentCmdAddRegisterFolder(const std::vector<XpStringT>& folders);
    explicit HxContentCmdAddRegisterFolder(const XpStringT& folder);
    ~HxContentCmdAddRegisterFolder() override;
    void Execute() override;
    int32_t GetType() const override { return 5; }

    // Safe from any thread while the command is queued.
    std::vector<XpStringT> GetFolders() const;
    void SetFolders(const std::vector<XpStringT>& folders);

  private:
    mutable std::mutex foldersLock_;
    std::vector<XpStringT> folders_;
};

// Unregistered folders are removed with everything below them.
class HxContentCmdDeleteRegisterFolder : public HxContentCmd {
  public:
    explicit HxContentCmdDeleteRegisterFolder(const std::vector<XpStringT>& folders);
    explicit HxContentCmdDeleteRegisterFolder(const XpStringT& folder);
    ~HxContentCmdDeleteRegisterFolder() override;
    void Execute() override;
    [[nodiscard]] bool Cancel() override { return false; }
    bool ResetCancel() override { return false; }
    int32_t GetType() const override { return 6; }
    const std::vector<XpStringT>& GetFolders() const { return folders_; }

  private:
    std::vector<XpStringT> folders_;
    XpSharedPtr<HxContentTaskDBConsistency> task_;
};

// An import-data or contents-info document is imported.
class HxContentCmdImportFromXML : public HxContentCmd {
  public:
    explicit HxContentCmdImportFromXML(const XpStringT& documentPath);
    ~HxContentCmdImportFromXML() override;
    void Execute() override;
    [[nodiscard]] bool Cancel() override { return false; }
    bool ResetCancel() override { return false; }
    int32_t GetType() const override { return 7; }
    std::list<HxDBContentData>* GetContentList() override;
    // The KeywordID the import stored its last contents under; -1 until an import worked.
    int32_t GetResultID() const { return resultId_; }
    // The task of the last Execute (empty before).
    XpSharedPtr<HxContentTaskImportFromXMLFirst> GetTask() const { return task_; }

  private:
    XpStringT documentPath_;
    XpSharedPtr<HxContentTaskImportFromXMLFirst> task_;
    int32_t resultId_ = -1;
};

// An update document is applied.
class HxContentCmdUpdateFromXML : public HxContentCmd {
  public:
    explicit HxContentCmdUpdateFromXML(const XpStringT& documentPath);
    ~HxContentCmdUpdateFromXML() override;
    void Execute() override;
    [[nodiscard]] bool Cancel() override { return false; }
    bool ResetCancel() override { return false; }
    int32_t GetType() const override { return 8; }

  private:
    XpStringT documentPath_;
    XpSharedPtr<HxContentTaskUpdateFromXML> task_;
};
