// The controller behind the file conversion and the send-by-mail dialogs: the contents to
// convert, the five presets of the conversion record (the last one and the current index kept
// in the registry), the checks and output paths of a batch (PrepareBatch, which asks the user
// about missing folders and existing files), and a job queue served by a manager thread that
// runs one job thread at a time, each new job cancelling the running one. Jobs either measure
// the JPEG size of the result (estimates) or write the copies through the browser core; they
// report on the bus (40005 to 40008, payload XfData<ConvertParameters>) and OnNotify hands their
// reports to the dialog through the UI plug. In mail mode the copies go to a private folder of
// its own under the user's cache folder, removed with the controller unless it is kept.
//
// Threads: construction, destruction, PrepareBatch, Enqueue and every accessor on the UI thread;
// OnNotify on the bus's dispatcher threads; the manager and job threads inside. The presets and
// the content list are the UI thread's; the job works on its own copy of the record.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/XfView.h"
#include "output/ConvertParameters.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThread.h"
#include "platform/XpThreadChecker.h"

// The controller's notifications.
constexpr int32_t kFfNotifyConversionMessage = 40003;    // a prompt of PrepareBatch
constexpr int32_t kFfNotifyConversionProgress = 40005;   // percent before each file, 100 at the end
constexpr int32_t kFfNotifyConversionFinished = 40006;   // the job ended normally
constexpr int32_t kFfNotifyConversionCancelled = 40007;  // cancelled, or stopped by a write error
constexpr int32_t kFfNotifyConversionEnded = 40008;      // the last report of every job

// The answers of the existing-file prompt beyond Cancel, Yes and No.
constexpr int32_t kFfAnswerYesToAll = 0x10;
constexpr int32_t kFfAnswerNoToAll = 0x20;

class FfViewFileConversion : public XfView {
  public:
    enum class Mode { kFileConversion, kSendMail };

    // Builds the presets, loads the last one and the current index of the mode's prefix, starts
    // the manager thread one priority step below normal. In mail mode it makes the private
    // temporary folder and removes such folders older than a day. The maker publishes the view
    // (XfMakeSharedView) once it is constructed.
    explicit FfViewFileConversion(Mode mode);
    // Stops the manager (which cancels and joins a running job), removes the temporary folder
    // unless it was kept, stores the current index and the last preset.
    ~FfViewFileConversion() override;

    // 20027 sets the cancel flag; the controller's own 40005 to 40007 update the results and go
    // to the dialog through the UI plug.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

    bool IsMailMode() const { return mode_ == Mode::kSendMail; }

    void SetContents(const std::vector<XpSharedPtr<BbContents>>& contents);
    int32_t GetContentCount() const;
    XpSharedPtr<BbContents> GetContent(int32_t index) const;

    int32_t GetPresetCount() const { return kConvertPresetCount; }
    const ConvertParameters& GetPreset(int32_t index) const;
    const ConvertParameters& GetCurrentPreset() const;
    int32_t GetCurrentPresetIndex() const { return currentPreset_; }
    // Takes the index only when it names a preset.
    void SetCurrentPreset(int32_t index);
    // The first preset that the record matches, else -1.
    int32_t FindPreset(const ConvertParameters& record) const;
    // The record becomes the user-defined preset, which becomes current.
    void SetUserPreset(const ConvertParameters& record);

    // Bytes of the last job's result; -1 while a job runs and before the first one ended.
    int64_t GetTotalSize() const { return totalSize_.load(); }
    // The output files of the last real job that exist.
    std::vector<XpStringT> GetProducedFiles() const;
    // The sources of the last real job that could not be decoded (nothing written for them).
    std::vector<XpStringT> GetSkippedSources() const;
    // Whether the last job was stopped by a failed write.
    bool HasError() const { return error_.load(); }

    // Checks the record and fills in its contents and output paths, asking the user where the
    // folder is missing or a file exists (waits for the answers while serving the prompts).
    // 0 when the job may be queued, else 0x8000 or the code of a folder that could not be made.
    [[nodiscard]] int32_t PrepareBatch(ConvertParameters& record);
    // Queues a copy of the record; the running job is cancelled.
    void Enqueue(const ConvertParameters& record);

    // The mail mode's private folder; empty in conversion mode or when it could not be made.
    const XpStringT& GetTemporaryFolder() const { return temporaryFolder_; }
    // The folder and its copies stay after the controller (the mail program may still read
    // them); such folders are removed a day later by the next mail controller.
    void KeepTemporaryFolder() { keepTemporaryFolder_ = true; }

  private:
    // A thread owned until it is joined: the join (which deletes it) waits for its end.
    struct ThreadJoiner {
        void operator()(XpThread* thread) const { (void)XpThread::Join(thread); }
    };
    using JoinedThread = std::unique_ptr<XpThread, ThreadJoiner>;

    static uint32_t FfViewFileConversionManagerThreadProc(void* self);
    uint32_t RunJobManager();
    static uint32_t FfViewFileConversionJobThreadProc(void* self);
    uint32_t RunJob();

    // Posts a report of the job; `record` (may be null) is its payload.
    void PostJobReport(int32_t id, const XpSharedPtr<XfDocument>& document,
                       const ConvertParameters* record, int32_t percent);
    // Posts a message of PrepareBatch; with `buttons` it waits for the answer and returns it.
    int32_t Message(const XpStringT& text, int32_t buttons);
    XpStringT Prefix() const;
    void RemoveTemporaryFolder();

    XpThreadChecker uiThread_;  // the presets, the content list and the batch calls
    const Mode mode_;
    // Tells this controller's job reports from another controller's.
    const XpSharedPtr<XfObject> identity_;
    XpStringT temporaryFolder_;
    bool keepTemporaryFolder_ = false;
    std::vector<XpSharedPtr<BbContents>> contents_;
    std::array<ConvertParameters, kConvertPresetCount> presets_;
    int32_t currentPreset_ = kConvertPresetJpeg2;

    std::atomic<int64_t> totalSize_{-1};
    mutable XpCriticalSection resultsLock_;  // guards the two lists below
    std::vector<XpStringT> producedFiles_;   // written by OnNotify
    std::vector<XpStringT> skippedSources_;  // written by OnNotify

    XpCriticalSection queueLock_;  // guards queue_
    std::deque<ConvertParameters> queue_;
    XpSemaphore queueSemaphore_{0, 0x7FFFFFFF};  // one release per job and one to stop
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> error_{false};
    JoinedThread manager_;  // joined by the destructor
    JoinedThread job_;      // the manager's only
};
