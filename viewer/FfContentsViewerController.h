// The model side of the contents viewer window: the list of contents the viewer walks through,
// the index of the one shown and the state word that tells the window what is on screen. It
// decides for each kind of content how it is shown (a photo is decoded on the command thread, a
// movie is opened and played by the window, a burst photo and a photo with a movie or sound part
// show a still part and a second part), follows the browser core's contents notifications and
// reports every change through its notifier.
//
// Threads: every operation of the interface runs on the UI thread, except OnContentsNotification
// (the browser core's sender thread) and what the command thread calls back (the rotation
// target). The sender thread never waits on the viewer: it hands insertions to the UI thread
// through the runner the window gives (SetUiRunner), and without one an insertion is dropped.
// The entries, the current index and the trimmed-clip pick-up are guarded by the controller's
// lock. Lock order: the controller's, the command queue's, the keeper's, the decode list's; the
// controller's lock is never held across a wait. ControllerLock and QueueLock check the order in
// a debug build. The state word is atomic: the UI thread sets it, and the sender thread sets the
// activity at the end of a save over the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbCreateContentsInfo.h"
#include "browser/core/BbFileIo.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpToneCurve.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"
#include "viewer/DecodeCompleteResult.h"
#include "viewer/FfContentsViewerControllerEvent.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"
#include "viewer/IFfContentsViewerRotationTarget.h"

class BbBrowserForContentsViewer;
class FfDatePrintSettings;
class FfImageFilterManager;
class XpDateTime;

// The state word: 1 while the content is not classified, else its class, the displayed part and
// the activity.
constexpr int32_t kFfStateUnclassified = 1;
constexpr int32_t kFfStatePartMask = 0x30;
constexpr int32_t kFfStateStillPart = 0x10;  // also the class of a plain photo
constexpr int32_t kFfStateMoviePart = 0x20;  // also the class of a movie; a burst's sequence
constexpr int32_t kFfStateMediaPart = 0x40;  // class: photo with a movie or sound part
constexpr int32_t kFfStateBurst = 0x80;      // class: burst photo
constexpr int32_t kFfStateActivityMask = 0xF00;
constexpr int32_t kFfStateShowing = 0x100;  // the still, or a movie opened and not playing
constexpr int32_t kFfStatePlaying = 0x200;  // a movie plays
constexpr int32_t kFfStateEditing = 0x400;  // an edit is queued and not yet saved or dropped

// The movie graph's event of a movie that could not be played (OnMovieEvent).
constexpr int32_t kFfMovieEventCannotPlay = 0xC601;

// The results of the saves (SaveEdited, SaveEditedAs, AskSaveOnLeave).
constexpr int32_t kFfSaveNothing = static_cast<int32_t>(0xC000);    // nothing to save
constexpr int32_t kFfSaveDeclined = static_cast<int32_t>(0xC603);   // refused or declined
constexpr int32_t kFfSaveStarted = static_cast<int32_t>(0xC604);    // the core writes
constexpr int32_t kFfSaveDiscarded = static_cast<int32_t>(0xC605);  // the edits were dropped

class FfContentsViewerController : public BbContentsObserver,
                                   public IFfContentsViewerRotationTarget {
  public:
    // One content of the list; `added` for those this viewer inserted later (saved-as copies and
    // trimmed movie clips).
    struct Entry {
        XpSharedPtr<BbContents> content;
        bool added = false;
    };
    // Runs the call on the UI thread later (the window posts it to itself); it may drop it when
    // the window is gone.
    using UiRunner = std::function<void(std::function<void()> call)>;

    // Every availability test waits at most this many seconds.
    static constexpr int kAvailabilitySeconds = 1;

    FfContentsViewerController();
    // The window calls Close first; a controller still registered with the core is closed.
    ~FfContentsViewerController() override;
    FfContentsViewerController(const FfContentsViewerController&) = delete;
    FfContentsViewerController& operator=(const FfContentsViewerController&) = delete;

    // Fills the entries, registers with the application's browser core, starts the command
    // thread; state word 1. 0xC002 for an empty or missing list, nothing started.
    int32_t Start(const XpSharedPtr<BbContentsVector>& contents);
    void SetFilmStripBrowser(BbBrowserForContentsViewer* browser);
    // Before Start: where insertions reported on the sender thread are handed to.
    void SetUiRunner(UiRunner runner);
    // Cancels the read, clears the queue, stops and joins the thread, leaves the browser core;
    // the trimmed-clip pick-up ends.
    void Close();

    FfContentsViewerControllerNotifier* GetNotifier() { return notifier_.get(); }
    int32_t GetCurrentIndex();
    int32_t GetCount();
    int32_t GetState();
    // std::out_of_range outside the list.
    XpSharedPtr<BbContents> GetCurrentContents() override;
    XpSharedPtr<BbContents> GetContentsAt(int32_t index);
    // 0 when nothing is shown.
    XpFileType GetCurrentFileType();
    static bool IsJpegFileType(XpFileType type);
    static bool IsEditableFileType(XpFileType type);
    // The content kinds by file type.
    static bool IsPhoto(XpFileType type);
    static bool IsMovie(XpFileType type);
    static bool IsBurst(XpFileType type);
    static bool HasMediaPart(XpFileType type);
    static bool IsJpegFamily(XpFileType type);
    // A photo with a media part plays file entry 1 (empty with one file), any other content its
    // main file.
    static XpStringT GetPlayPath(const XpSharedPtr<BbContents>& content);

    XpSharedPtr<XpPixmapBase> GetPixmap(bool second);
    XpSharedPtr<XpPixmapBase> GetCurrentPixmap();
    FfRect GetImageRect();
    FfRect GetDisplayRect();
    void GetTrimmingChoice(int32_t* presetIndex, bool* horizontal);
    FfContentsViewDecodeEvent* GetDrainedEvent();
    // Switching on also sets the slide-show movie playback.
    void SetSlideShow(bool slideShow);
    bool IsSlideShow();
    bool IsSlideShowMoviePlayback();

    // Shows the entry; 0xC309 for a content that is neither photo nor movie, 0xC002 for an index
    // outside the list.
    int32_t ShowContent(int32_t index, bool forward, bool showPreview, bool noAutoPlay);
    int32_t ShowNext();
    int32_t ShowPrevious();
    // The first entry of exactly that location; 0xC002 when none has it.
    int32_t ShowByLocation(const XpStringT& location);
    int32_t ReloadCurrent();
    int32_t RestartCurrent();
    int32_t StopMovieOrRestart();
    int32_t ShowStillPart(bool closeMovie);
    // The movie graph's end and error events.
    int32_t OnMovieEvent(int32_t code);
    // The slide-show timer and the end of a movie.
    int32_t Advance();
    int32_t SwitchBurstDisplay(bool stillFrame);
    int32_t CheckExternalEdit();
    // After the video-trimming program: collects its import documents; the clips they name are
    // inserted after the current entry as they are registered. 0, or 0xC000 when nothing was
    // collected.
    int32_t ImportTrimmedVideos();

    // Editing, on the UI thread. An edit text queued for the photo on screen: the stale decodes
    // and the decode list dropped, activity editing; false (nothing queued) for another kind.
    bool QueueEditText(const XpStringT& text);
    // The text edits: 0, or 0xC002 when nothing was queued (also for null curves).
    int32_t AutoCorrect();
    // The curves in the order R, G, B, RGB (count of them).
    int32_t SetToneCurve(const XpToneCurve* curves, int32_t count);
    // Three curves R, G, B through the five points of the four slider values; false for null.
    static bool BuildBrightnessContrastCurves(XpToneCurve* curves, int32_t a, int32_t b, int32_t c,
                                              int32_t d);
    int32_t SetBrightnessContrast(int32_t a, int32_t b, int32_t c, int32_t d);
    // The edit texts the operations queue, written in the C locale.
    static XpStringT MakeToneCurveText(const XpToneCurve* curves, int32_t count);
    static XpStringT MakeSharpnessText(int32_t amount);
    static XpStringT MakeHlsText(int32_t hue, int32_t saturation, int32_t lightness);
    // The point relative to the image rectangle's size.
    static XpStringT MakeRedEyeText(const XpPointTemplate<int32_t>& point, const FfRect& image);
    int32_t SetSharpness(int32_t amount);
    // The quick preview of the reduced copy first (20037 with 0), then the full-size edit.
    int32_t SetHls(int32_t hue, int32_t saturation);
    // The colour tool's quick preview: the keeper's reduced source (made from the working
    // picture when missing, its longer side 400 above 640 x 480 pixels) filtered by the text
    // into the second working picture through the manager; false when nothing was made.
    static bool MakeQuickPreview(FfContentsViewerPixmapKeeper& keeper,
                                 FfImageFilterManager& manager, const XpStringT& text);
    // The point in image pixels; its 110 x 110 patch becomes a red-eye step, and the call
    // returns once the correction is on screen.
    int32_t ReduceRedEye(const XpPointTemplate<int32_t>& point);
    // The preview becomes the committed edit (20035 with 0); only while editing.
    void CommitEdit();
    // The preview is dropped (20035 with 0); editing ends when nothing was committed.
    void RevertEdit();
    // One red-eye step back or forth: 0, or 0xC401 without a step.
    int32_t Undo();
    int32_t Redo();
    bool CanUndo();
    bool CanRedo();
    // Queues the turn of the content on screen (kind 1 counter-clockwise, 3 clockwise); 0.
    int32_t Rotate(bool counterClockwise);
    // The trimming frame queued: 0, or 0xC002 for another kind than a photo.
    int32_t Trim(const FfRect& rect, int32_t presetIndex, bool horizontal);
    // The date stamped with copies of the settings and the date into a copy of the photo on
    // screen as the preview (20052 with 0 once drawn): 0, or 0xC002 for another kind.
    int32_t InsertDate(const FfDatePrintSettings& settings, const XpDateTime& date);
    // The drawing the date insert stamps with; without one the preview stays unchanged and the
    // command still reports.
    void SetDateDrawer(std::shared_ptr<IFfContentsViewerDateDrawer> drawer);
    // Committed edits dropped and the content shown again; the display rectangle reset. 0.
    int32_t DiscardEdits();
    // Saves the edited picture over its file through the browser core, after the read-only
    // warning and the overwrite question: 0xC604 while the core writes (20045 or 20046 report
    // the end), 0xC603 when refused or declined, 0xC000 with nothing to save.
    int32_t SaveEdited();
    // As a new JPEG in the content's folder under the name the save-as question gives: 0xC604
    // while the core writes (20047 or 20048), 0xC603 when declined, 0xC000 with nothing to save.
    int32_t SaveEditedAs();
    // Before the viewer leaves an edited content: the answer of 20049 (1 save as, 4 save, 8
    // discard: 0xC605, 2 or none: 0xC603); 0 when not editing.
    int32_t AskSaveOnLeave();
    // Ends the edit: saved, the committed edits are adopted (20035 with 0 unless quiet);
    // otherwise as DiscardEdits.
    void FinishEdit(bool saved, bool quiet);
    // The file type a JPEG written from the content's edit records: its own JPEG kind, else the
    // plain JPEG picture.
    static XpFileType GetSavedFileType(XpFileType type);

    // The browser core's sender thread.
    void OnContentsNotification(const BbContentsNotification* notification) override;

    // The rotation target of the rotate command.
    void SetRotationConfirmed(bool confirmed) override;
    bool IsRotationConfirmed() override;
    FfContentsViewerControllerEvent& GetRotationEvent() override { return rotationEvent_; }

    FfContentsViewerControllerThread& GetThreadForTesting() { return thread_; }
    FfContentsViewerPixmapKeeper& GetKeeperForTesting() { return keeper_; }
    XpFileAvailableChecker& GetCheckerForTesting() { return checker_; }

  private:
    int32_t StepIndex(bool forward, int32_t index);
    int32_t FindNextStillIndex(bool forward);
    void ClassifyContent();
    void ShowPreview(const XpSharedPtr<BbContents>& content);
    int32_t ShowSpecialContent(bool burst, bool forward, bool showPreview, bool noAutoPlay);
    void Decode(bool forward, int32_t notificationId, bool showPreview);
    void PlayMovie(bool available, bool noAutoPlay);
    void StopMovie();
    // Plays the current content's play path after its availability test.
    void PlayCurrent(bool noAutoPlay);
    // 20043 when a movie is open; movie open false.
    void CloseOpenMovie();
    bool IsAvailable(const XpStringT& path);
    // The entry's content; empty outside the list.
    XpSharedPtr<BbContents> ContentAt(int32_t index);
    void SetPart(int32_t part);
    void SetActivity(int32_t activity);
    // The bits of the mask replaced by those of the value, in one atomic step.
    void UpdateState(int32_t mask, int32_t value);
    // The controller's lock, never taken under the command queue's alone.
    XpCriticalSection* ControllerLock();
    // The command queue's lock, taken by the controller only under its own.
    XpCriticalSection* QueueLock();

    // Kind 7: the end of a file's rotation wakes the rotate command (20044).
    void OnImagesRotated(const BbContentsNotification* notification);
    // Kind 9 of the rotate command: the content's thumbnail state confirms the rotation.
    void OnContentsUpdated(const BbContentsNotification* notification);
    // Kind 6: the end of a save over the file.
    void OnLocationContentsChanged(const BbContentsNotification* notification);
    // Codes 4 and 5 of kind 5: the end of a save as a new file.
    void OnContentsSaved(const BbContentsNotification* notification);
    // On the UI thread: the saved copy inserted after the current entry (20047).
    void InsertSavedCopy(const XpSharedPtr<BbContents>& copy);
    // The creation parameters of a JPEG written from the edit, with the tags (Orientation 1).
    XpSharedPtr<BbCreateContentsInfo> MakeJpegInfo(const XpSharedPtr<BbContents>& content,
                                                   XpSharedPtr<XpTiffTagManager> tags,
                                                   int32_t quality);
    // Queueing common to every edit: false for a content that is not a photo.
    bool BeginEdit(bool textEdit);

    // Code 1 of a contents-added notification, on the sender thread: the clips of the pick-up.
    void OnContentsAdded(const BbContentsNotification* notification);
    // On the UI thread: inserts the clips in the list's order after the trimmed movie.
    void InsertClips(const std::vector<XpSharedPtr<BbContents>>& clips);

    std::unique_ptr<FfContentsViewerControllerNotifier> notifier_;
    FfContentsViewerPixmapKeeper keeper_;
    FfContentsViewerControllerThread thread_;
    BbFileIo fileIo_;
    XpCriticalSection lock_;  // guards the members below up to the film-strip browser
    std::vector<Entry> entries_;
    int32_t currentIndex_ = -1;
    int32_t trimmedMovieIndex_ = -1;
    std::vector<XpStringT> awaitedClips_;  // main files of the pick-up still to arrive
    int32_t pendingInsertions_ = 0;        // handed to the UI thread and not yet run
    BbBrowserForContentsViewer* filmStrip_ = nullptr;
    UiRunner uiRunner_;
    std::atomic<int32_t> state_{0};
    bool started_ = false;
    bool closed_ = false;
    FfContentsViewerControllerEvent rotationEvent_{false};
    std::atomic<bool> rotationConfirmed_{false};
    std::atomic<bool> rotationConfirmedAtEnd_{false};  // latched before the event is set
    bool slideShow_ = false;
    bool slideShowMoviePlayback_ = false;
    bool movieOpen_ = false;
    XpFileAvailableChecker checker_{true};
    XpThreadChecker uiThread_;  // the interface's operations but the getters and the core's
    // Calls handed to the UI thread hold it weakly and do nothing once the controller is gone.
    std::shared_ptr<FfContentsViewerController*> alive_;
};
