// The commands of the viewer's command thread: each Run does its work against the pixmap keeper
// and reports through the notifier. Decode (1) reads the picture to show or to keep for the
// next step, edit (2) applies a filter text into the preview, rotate (3) turns the file through
// the browser core and then the pictures, trimming (4) takes the trimming frame, date insert (5)
// stamps the date into a copy of the picture as the preview. Also the
// progress callback of a decode's read, by which the thread cancels it.
//
// A command is made on the UI thread, held by the queue and run on the command thread; the
// cancel flag and the edit's text may be set from any thread while it waits or runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "browser/core/BbContents.h"
#include "imaging/XpImageIo.h"
#include "output/FfDatePrintSettings.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"

class FfContentsViewDecodeEvent;
class FfContentsViewerControllerEvent;
class FfContentsViewerControllerNotifier;
class IFfContentsViewerRotationTarget;

// The command types.
constexpr int32_t kFfViewerCommandDecode = 1;
constexpr int32_t kFfViewerCommandEdit = 2;
constexpr int32_t kFfViewerCommandRotate = 3;
constexpr int32_t kFfViewerCommandTrimming = 4;
constexpr int32_t kFfViewerCommandDateInsert = 5;

// Called on the command thread by each progress call of a decode's read, before the cancel flag
// is looked at: (index read, percent). A test's way to hold or count a read.
using FfContentsViewerProgressHook = std::function<void(int32_t index, int percent)>;

// The progress callback of one read: cancelled reads stop at the reader's next progress call.
// A read beside another (the quick picture beside the full one) follows that read's callback:
// it is cancelled with it.
class FfContentsViewerControllerImageIoCallback : public XpImageIoProgressCallback {
  public:
    FfContentsViewerControllerImageIoCallback(
        int32_t index, const FfContentsViewerProgressHook* hook,
        const FfContentsViewerControllerImageIoCallback* follows = nullptr)
        : index_(index), hook_(hook), follows_(follows) {}

    // kXpErrImageCancelled (0x8607) while cancelled, else 0.
    int OnProgress(int percent) override;

    void Cancel() { cancelled_.store(true, std::memory_order_release); }
    bool IsCancelled() const {
        return cancelled_.load(std::memory_order_acquire) ||
               (follows_ != nullptr && follows_->IsCancelled());
    }
    int32_t GetIndex() const { return index_; }

  private:
    std::atomic<bool> cancelled_{false};
    int32_t index_;
    const FfContentsViewerProgressHook* hook_;
    const FfContentsViewerControllerImageIoCallback* follows_;
};

class FfContentsViewerControllerCommand {
  public:
    FfContentsViewerControllerCommand(FfContentsViewerPixmapKeeper* keeper,
                                      FfContentsViewerControllerNotifier* notifier,
                                      FfContentsViewDecodeEvent* drained, int32_t index,
                                      int32_t type);
    virtual ~FfContentsViewerControllerCommand();
    FfContentsViewerControllerCommand(const FfContentsViewerControllerCommand&) = delete;
    FfContentsViewerControllerCommand& operator=(const FfContentsViewerControllerCommand&) = delete;

    // Does the work on the command thread; false ends the thread's pass with the rest of the
    // queue left waiting (no command here returns false).
    virtual bool Run() = 0;

    int32_t GetIndex() const { return index_; }
    int32_t GetType() const { return type_; }
    void Cancel() { cancelled_.store(true, std::memory_order_release); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

  protected:
    // Whether the index is the keeper's current one.
    bool IsCurrent(int32_t index) const;

    FfContentsViewerPixmapKeeper* keeper_;
    FfContentsViewerControllerNotifier* notifier_;
    FfContentsViewDecodeEvent* drained_;

  private:
    int32_t index_;
    int32_t type_;
    std::atomic<bool> cancelled_{false};
};

class FfContentsViewerControllerDecodeCommand : public FfContentsViewerControllerCommand {
  public:
    // The read's callback is kept in *callbackSlot under *queueLock while the read runs.
    FfContentsViewerControllerDecodeCommand(
        FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
        FfContentsViewDecodeEvent* drained, int32_t index, int32_t decodeIndex,
        int32_t notificationId, XpSharedPtr<BbContents> content,
        FfContentsViewerControllerImageIoCallback** callbackSlot, XpCriticalSection* queueLock,
        const FfContentsViewerProgressHook* hook);
    ~FfContentsViewerControllerDecodeCommand() override;

    // The quick picture first for the JPEG family (the cached large image, else a 1/8 read,
    // 20036), then the full picture into the keeper's decode list (the notification id); the
    // failures of the index on screen as 20035 with 1 (file missing) or 2 (not decodable). The
    // 1/8 read runs on a helper thread beside the full read: each decodes all of the file's
    // entropy-coded data, so one after the other they would cost the sum of both. A file the 1/8
    // read fails on fails the full read too before its first row (both stop in the same headers
    // or scans, and a file cut in its data decodes as far as the data goes at either scale), so
    // a failed quick picture still means no full picture: 20035 with 2, nothing kept.
    bool Run() override;

    int32_t GetDecodeIndex() const { return decodeIndex_; }

  private:
    // The content's main file read at 1/scale, with a registered callback; null when the file
    // is missing, the read fails, or it was cancelled (then *cancelled is true).
    XpSharedPtr<XpPixmapBase> ReadReduced(int32_t index, int scale, bool* cancelled);
    // The main file read at 1/scale through the callback; null when the file is missing, the
    // read fails or it was cancelled.
    XpSharedPtr<XpPixmapBase> Read(int scale, FfContentsViewerControllerImageIoCallback* callback);
    // Run for the JPEG family without a cached large image: the 1/8 and the full read at once.
    bool RunBesideQuickRead(int32_t index);

    int32_t decodeIndex_;
    int32_t notificationId_;
    XpSharedPtr<BbContents> content_;
    FfContentsViewerControllerImageIoCallback** callbackSlot_;
    XpCriticalSection* queueLock_;
    const FfContentsViewerProgressHook* hook_;
};

class FfContentsViewerControllerEditCommand : public FfContentsViewerControllerCommand {
  public:
    FfContentsViewerControllerEditCommand(FfContentsViewerPixmapKeeper* keeper,
                                          FfContentsViewerControllerNotifier* notifier,
                                          FfContentsViewDecodeEvent* drained, int32_t index,
                                          const XpStringT& text);
    ~FfContentsViewerControllerEditCommand() override;

    // Applies the text from the working picture into the preview: 20035 with 0 on success;
    // on failure the message "Warnings/Platform/PoorMemory", then 20052 with 0. A command
    // cancelled meanwhile reports nothing.
    bool Run() override;

    // The text, replaced by a newer edit while the command waits. Safe from any thread.
    XpStringT GetText();
    void SetText(const XpStringT& text);

  private:
    std::mutex textLock_;
    XpStringT text_;
};

class FfContentsViewerControllerRotateCommand : public FfContentsViewerControllerCommand {
  public:
    // The longest wait for the browser core's end of a file's rotation.
    static constexpr int kRotationWaitSeconds = 120;

    FfContentsViewerControllerRotateCommand(FfContentsViewerPixmapKeeper* keeper,
                                            FfContentsViewerControllerNotifier* notifier,
                                            FfContentsViewDecodeEvent* drained, int32_t index,
                                            int32_t kind, IFfContentsViewerRotationTarget* target,
                                            FfContentsViewerControllerEvent* stop,
                                            int waitSeconds = kRotationWaitSeconds);
    ~FfContentsViewerControllerRotateCommand() override;

    // Without committed edits the file is turned first (the browser core) and the command waits
    // for the controller's confirmation, at most waitSeconds or until the thread stops;
    // unconfirmed, nothing more happens. A wait that timed out counts as a rotation the core
    // did not confirm: 20044 with 5, as the controller posts for one. Then the keeper's
    // pictures are turned and 20052 is posted with 0.
    bool Run() override;

  private:
    int32_t kind_;
    IFfContentsViewerRotationTarget* target_;
    FfContentsViewerControllerEvent* stop_;
    int waitSeconds_;
};

class FfContentsViewerControllerTrimmingCommand : public FfContentsViewerControllerCommand {
  public:
    FfContentsViewerControllerTrimmingCommand(FfContentsViewerPixmapKeeper* keeper,
                                              FfContentsViewerControllerNotifier* notifier,
                                              FfContentsViewDecodeEvent* drained, int32_t index,
                                              const FfRect& rect, int32_t presetIndex,
                                              bool horizontal);
    ~FfContentsViewerControllerTrimmingCommand() override;

    // The keeper takes the trimming frame; 20035 with 0.
    bool Run() override;

  private:
    FfRect rect_;
    int32_t presetIndex_;
    bool horizontal_;
};

class FfContentsViewerControllerDateInsertCommand : public FfContentsViewerControllerCommand {
  public:
    // Keeps copies of the settings and the date.
    FfContentsViewerControllerDateInsertCommand(FfContentsViewerPixmapKeeper* keeper,
                                                FfContentsViewerControllerNotifier* notifier,
                                                FfContentsViewDecodeEvent* drained, int32_t index,
                                                const FfDatePrintSettings& settings,
                                                const XpDateTime& date);
    ~FfContentsViewerControllerDateInsertCommand() override;

    // The keeper stamps the date into a copy of the working picture, which becomes the preview
    // (DrawDate); 20052 with 0.
    bool Run() override;

  private:
    FfDatePrintSettings settings_;
    XpDateTime date_;
};
