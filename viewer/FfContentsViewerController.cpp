/*
 * Steps through a list of contents and shows each by its kind: pictures go to the command thread's
 * decode queue, movies become open, play, stop and close notifications to the window. ShowContent
 * sets the index and the state word, then hands over to Decode, PlayCurrent or ShowSpecialContent.
 * The entries, the current index, the film strip and the clip pick-up are guarded by the
 * controller lock, and the queue lock is only taken inside it. Start fills the list first; Close
 * stops the thread before it leaves the core's observers. Clips reported by the core are inserted
 * by a task posted to the UI thread.
 */
#include "viewer/FfContentsViewerController.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "browser/core/BbCore.h"
#include "browser/core/BbResult.h"
#include "browser/core/browsers/BbBrowserForContentsViewer.h"
#include "contentdb/HxImportDataList.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "platform/XpSingleLock.h"

// The state word, on the UI thread:
//   0 (made) --Start--> 1 (not classified)
//   1 --ShowContent--> the class: 0x10 photo, 0x20 movie, 0x40 photo with a media part,
//     0x80 burst photo; then the displayed part (0x10 still, 0x20 movie or sequence) and the
//     activity (0x100 showing, 0x200 playing) as each kind is shown
//   any --ShowContent of another index--> 1, and on to the new content's class
//   a slide show's media-part or burst content at the end of its second part --> 1, ShowNext
// The trimmed-clip pick-up: none (index -1) --ImportTrimmedVideos with named files--> waiting
// for the named clips --the last inserted, or Close--> none.

namespace {

BbCore* ApplicationCore() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetCore() : nullptr;
}

XpSharedPtr<XfObject> ResultPayload(DecodeCompleteResult result) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result));
}

XpSharedPtr<XfObject> PathPayload(const XpStringT& path) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(path));
}

// The payload holds an unsigned long, not an int32_t, and a receiver has to read it as that type.
XpSharedPtr<XfObject> IndexPayload(int32_t index) {
    return XpSharedPtr<XfObject>(
        XpMakeShared<XfData<unsigned long>>(static_cast<unsigned long>(index)));
}

}  // namespace

// The command thread gets the keeper and the notifier as raw pointers into this object. The shared
// pointer in alive_ is a token that posted tasks hold weakly, to find out whether the controller
// still exists.
FfContentsViewerController::FfContentsViewerController()
    : notifier_(std::make_unique<FfContentsViewerControllerNotifier>()),
      thread_(&keeper_, notifier_.get()),
      alive_(std::make_shared<FfContentsViewerController*>(this)) {}

FfContentsViewerController::~FfContentsViewerController() {
    // A window that did not close the controller would leave the browser core calling a
    // destroyed observer.
    if (started_) {
        Close();
    }
    // A clip insertion still waiting in the UI thread's queue can no longer lock the token after
    // this, and does nothing.
    alive_.reset();
    notifier_.reset();
}

// Refuses a null or empty list before it changes anything. The entries start with the added mark
// off, which lets InsertClips tell them from inserted ones. Nothing is shown until ShowContent is
// called.
int32_t FfContentsViewerController::Start(const XpSharedPtr<BbContentsVector>& contents) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (!contents || contents->empty()) {
        return kBbInvalidArgument;
    }
    {
        XpSingleLock lock(ControllerLock());
        for (const XpSharedPtr<BbContents>& content : *contents) {
            entries_.push_back(Entry{content, false});
        }
    }
    // Without a core the start still succeeds; started_ stays false, so Close has no observer to
    // remove.
    if (BbCore* core = ApplicationCore()) {
        core->AddContentsObserver(this);
        started_ = true;
    }
    (void)thread_.Start();
    state_ = kFfStateUnclassified;
    return kBbOk;
}

void FfContentsViewerController::SetFilmStripBrowser(BbBrowserForContentsViewer* browser) {
    XpSingleLock lock(ControllerLock());
    filmStrip_ = browser;
}

void FfContentsViewerController::SetUiRunner(UiRunner runner) {
    XpSingleLock lock(ControllerLock());
    uiRunner_ = std::move(runner);
}

// Cancels the running decode, empties the queue and stops the thread before leaving the core's
// observers. The controller lock is taken only after that, so it is not held while the thread is
// being stopped.
void FfContentsViewerController::Close() {
    XP_DCHECK_ON_THREAD(uiThread_);
    thread_.CancelDecode(-1);
    thread_.ClearQueue();
    thread_.Stop();
    if (started_) {
        if (BbCore* core = ApplicationCore()) {
            core->RemoveContentsObserver(this);
        }
        started_ = false;
    }
    XpSingleLock lock(ControllerLock());
    // From here a core notification already under way finds closed_ in OnContentsAdded and posts
    // nothing, and an insertion posted earlier returns at its own check.
    closed_ = true;
    trimmedMovieIndex_ = -1;
    awaitedClips_.clear();
    pendingInsertions_ = 0;
    uiRunner_ = nullptr;
}

int32_t FfContentsViewerController::GetCurrentIndex() {
    XpSingleLock lock(ControllerLock());
    return currentIndex_;
}

int32_t FfContentsViewerController::GetCount() {
    XpSingleLock lock(ControllerLock());
    return static_cast<int32_t>(entries_.size());
}

// The state word is atomic and is read without the controller lock.
int32_t FfContentsViewerController::GetState() {
    return state_.load();
}

XpSharedPtr<BbContents> FfContentsViewerController::GetCurrentContents() {
    XpSingleLock lock(ControllerLock());
    return ContentAt(currentIndex_);
}

// Throws for an index outside the list, where ContentAt returns an empty pointer instead.
XpSharedPtr<BbContents> FfContentsViewerController::GetContentsAt(int32_t index) {
    XpSingleLock lock(ControllerLock());
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        throw std::out_of_range("no viewer entry at the index");
    }
    return entries_[static_cast<size_t>(index)].content;
}

// Takes the lock again even if the caller holds it, as ShowContent does, so the lock has to allow
// its owning thread to enter twice.
XpSharedPtr<BbContents> FfContentsViewerController::ContentAt(int32_t index) {
    XpSingleLock lock(ControllerLock());
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        return XpSharedPtr<BbContents>();
    }
    return entries_[static_cast<size_t>(index)].content;
}

XpFileType FfContentsViewerController::GetCurrentFileType() {
    const XpSharedPtr<BbContents> content = GetCurrentContents();
    return content ? content->GetFileType() : 0;
}

bool FfContentsViewerController::IsPhoto(XpFileType type) {
    return (type & 0x10000000) != 0;
}

bool FfContentsViewerController::IsMovie(XpFileType type) {
    return (type & 0x20000000) != 0;
}

bool FfContentsViewerController::IsBurst(XpFileType type) {
    return type == kXpFileTypeJpegBurst;
}

bool FfContentsViewerController::HasMediaPart(XpFileType type) {
    return type == kXpFileTypeJpegTwinRec || type == kXpFileTypeJpegVoice;
}

// Only bits 8 to 15 count: 0x10000103 masks to 0x100 and matches, 0x10000203 masks to 0x200 and
// does not.
bool FfContentsViewerController::IsJpegFamily(XpFileType type) {
    return (type & 0xFF00) == 0x100;
}

bool FfContentsViewerController::IsJpegFileType(XpFileType type) {
    return type == kXpFileTypeJpegPicture || HasMediaPart(type);
}

bool FfContentsViewerController::IsEditableFileType(XpFileType type) {
    return IsJpegFileType(type) || type == kXpFileTypeTiff;
}

// A photo with a media part plays its second file, any other content its own file. The path is
// empty without a content or without that second file, and IsAvailable then answers false.
XpStringT FfContentsViewerController::GetPlayPath(const XpSharedPtr<BbContents>& content) {
    if (!content) {
        return XpStringT();
    }
    if (HasMediaPart(content->GetFileType())) {
        return content->GetFileCount() < 2 ? XpStringT() : content->GetFilePathAt(1);
    }
    return content->GetFilePath();
}

XpSharedPtr<XpPixmapBase> FfContentsViewerController::GetPixmap(bool second) {
    return keeper_.GetPixmap(GetCurrentIndex(), second);
}

XpSharedPtr<XpPixmapBase> FfContentsViewerController::GetCurrentPixmap() {
    return GetPixmap(false);
}

FfRect FfContentsViewerController::GetImageRect() {
    return keeper_.GetImageRect();
}

FfRect FfContentsViewerController::GetDisplayRect() {
    return keeper_.GetDisplayRect();
}

void FfContentsViewerController::GetTrimmingChoice(int32_t* presetIndex, bool* horizontal) {
    *presetIndex = keeper_.GetPresetIndex();
    *horizontal = keeper_.IsHorizontal();
}

FfContentsViewDecodeEvent* FfContentsViewerController::GetDrainedEvent() {
    return &thread_.GetDrainedEvent();
}

// Starting a slide show also turns its playback on. Ending one leaves the playback flag as it is;
// StopMovie clears it and RestartCurrent sets it to match the slide show again.
void FfContentsViewerController::SetSlideShow(bool slideShow) {
    XP_DCHECK_ON_THREAD(uiThread_);
    slideShow_ = slideShow;
    if (slideShow) {
        slideShowMoviePlayback_ = true;
    }
}

bool FfContentsViewerController::IsSlideShow() {
    return slideShow_;
}

bool FfContentsViewerController::IsSlideShowMoviePlayback() {
    return slideShowMoviePlayback_;
}

bool FfContentsViewerController::IsAvailable(const XpStringT& path) {
    return !path.IsEmpty() && checker_.IsFileAvailable(path, kAvailabilitySeconds);
}

void FfContentsViewerController::SetPart(int32_t part) {
    UpdateState(kFfStatePartMask, part);
}

void FfContentsViewerController::SetActivity(int32_t activity) {
    UpdateState(kFfStateActivityMask, activity);
}

// Replaces only the bits under the mask and retries if another thread changed the word meanwhile,
// so a change to the other bits is not lost. A burst at 0x190 whose part is set to the movie
// becomes 0x1A0.
void FfContentsViewerController::UpdateState(int32_t mask, int32_t value) {
    int32_t state = state_.load();
    while (!state_.compare_exchange_weak(state, (state & ~mask) | value)) {
    }
}

// Checks the lock order on the way: controller lock first, queue lock second. A thread that holds
// only the queue lock and asks for this one could deadlock with a thread that takes them in order.
XpCriticalSection* FfContentsViewerController::ControllerLock() {
    XP_DCHECK(lock_.IsHeldByCurrentThread() || !thread_.GetQueueLock().IsHeldByCurrentThread());
    return &lock_;
}

// The other half of the lock order: the queue lock is handed out only to a thread that already
// holds the controller lock.
XpCriticalSection* FfContentsViewerController::QueueLock() {
    lock_.AssertHeld();
    return &thread_.GetQueueLock();
}

// Wraps at both ends: of 5 entries, forward from 4 gives 0 and back from 0 gives 4. Forward from
// -1, before anything is shown, gives 0.
int32_t FfContentsViewerController::StepIndex(bool forward, int32_t index) {
    const int32_t count = GetCount();
    if (forward) {
        return index + 1 == count ? 0 : index + 1;
    }
    return index == 0 ? count - 1 : index - 1;
}

// Takes at most count - 1 steps, so it can visit the other entries once but does not come back to
// the current one; of 4 entries, forward from 3 it tries 0, 1 and 2. Only movies are passed over;
// bursts and photos with a media part count as stills. A list with one entry gives -1.
int32_t FfContentsViewerController::FindNextStillIndex(bool forward) {
    int32_t index = GetCurrentIndex();
    const int32_t count = GetCount();
    for (int32_t step = 0; step < count - 1; ++step) {
        index = StepIndex(forward, index);
        const XpSharedPtr<BbContents> content = ContentAt(index);
        if (content && !IsMovie(content->GetFileType())) {
            return index;
        }
    }
    return -1;
}

// Overwrites the whole word, so part and activity of the previous content are gone. For the two
// special kinds no part bit is set yet, which ShowSpecialContent takes as the first visit.
void FfContentsViewerController::ClassifyContent() {
    const XpSharedPtr<BbContents> content = GetCurrentContents();
    const XpFileType type = content ? content->GetFileType() : 0;
    if (IsBurst(type)) {
        state_ = kFfStateBurst;
    } else if (HasMediaPart(type)) {
        state_ = kFfStateMediaPart;
    } else if (IsMovie(type)) {
        state_ = kFfStateMoviePart;
    } else {
        state_ = kFfStateStillPart;
    }
}

// Shows the entry at the index by its kind. Waiting decodes are dropped first, even if the index
// turns out to be invalid. Calling it again with the current index keeps the state word, and that
// is how a content with two parts moves from one to the other.
int32_t FfContentsViewerController::ShowContent(int32_t index, bool forward, bool showPreview,
                                                bool noAutoPlay) {
    XP_DCHECK_ON_THREAD(uiThread_);
    thread_.ClearQueue();
    XpSharedPtr<BbContents> content;
    {
        XpSingleLock lock(ControllerLock());
        content = ContentAt(index);
        if (!content) {
            return kBbInvalidArgument;
        }
        if (index != currentIndex_) {
            // A decode in progress sees either index.
            XpSingleLock queueLock(QueueLock());
            currentIndex_ = index;
            keeper_.SetIndex(index);
            thread_.CancelDecode(index);
            // Makes the code below classify the new content. The open flag is dropped here without
            // a close notification, so ShowNext, ShowPrevious and ShowByLocation call
            // CloseOpenMovie before they come here.
            state_ = kFfStateUnclassified;
            movieOpen_ = false;
        }
    }
    if (state_ == kFfStateUnclassified) {
        ClassifyContent();
    }
    const XpFileType type = content->GetFileType();
    if (IsBurst(type)) {
        return ShowSpecialContent(true, forward, showPreview, noAutoPlay);
    }
    if (HasMediaPart(type)) {
        return ShowSpecialContent(false, forward, showPreview, noAutoPlay);
    }
    if (IsMovie(type)) {
        PlayCurrent(noAutoPlay);
        return kBbOk;
    }
    if (IsPhoto(type)) {
        Decode(forward, kFfNotifyDecodeComplete, showPreview);
        return kBbOk;
    }
    return kBbNotPossible;
}

void FfContentsViewerController::CloseOpenMovie() {
    if (movieOpen_) {
        (void)notifier_->NotifyId(kFfNotifyCloseMovie);
        movieOpen_ = false;
    }
}

int32_t FfContentsViewerController::ShowNext() {
    CloseOpenMovie();
    return ShowContent(StepIndex(true, GetCurrentIndex()), true, true, false);
}

int32_t FfContentsViewerController::ShowPrevious() {
    CloseOpenMovie();
    const int32_t current = GetCurrentIndex();
    // Before the first ShowContent there is no current entry: the last one is previous.
    return ShowContent(current < 0 ? GetCount() - 1 : StepIndex(false, current), false, true,
                       false);
}

// The movie is closed only once an entry matches, so an unknown location leaves playback as it is.
// Of several equal locations the first wins. The lock is released before ShowContent, which may
// wait for the command thread.
int32_t FfContentsViewerController::ShowByLocation(const XpStringT& location) {
    int32_t found = -1;
    {
        XpSingleLock lock(ControllerLock());
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].content && entries_[i].content->GetLocation() == location) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (found < 0) {
        return kBbInvalidArgument;
    }
    CloseOpenMovie();
    return ShowContent(found, true, true, false);
}

// The last argument keeps a movie from starting by itself: it is opened if needed, but not played.
int32_t FfContentsViewerController::ReloadCurrent() {
    return ShowContent(GetCurrentIndex(), true, true, true);
}

// Lets a slide show that StopMovie halted play again; outside a slide show the flag is cleared.
int32_t FfContentsViewerController::RestartCurrent() {
    slideShowMoviePlayback_ = slideShow_;
    return ShowContent(GetCurrentIndex(), true, true, false);
}

int32_t FfContentsViewerController::StopMovieOrRestart() {
    if ((state_ & kFfStateActivityMask) == kFfStatePlaying) {
        StopMovie();
        return kBbOk;
    }
    return RestartCurrent();
}

// Shows a quick preview if asked, then the full picture, then reads one neighbour ahead. A picture
// decoded earlier is reported at once; otherwise a decode is queued that carries the notification
// id.
void FfContentsViewerController::Decode(bool forward, int32_t notificationId, bool showPreview) {
    const int32_t current = GetCurrentIndex();
    const XpSharedPtr<BbContents> content = ContentAt(current);
    if (!content) {
        return;
    }
    keeper_.DiscardEdited();
    if (showPreview) {
        ShowPreview(content);
    }
    if (IsAvailable(content->GetFilePath())) {
        // An entry can count as decoded and still have no picture; that is reported as broken and
        // not queued again.
        if (keeper_.IsDecoded(current)) {
            const XpSharedPtr<XpPixmapBase> decoded = keeper_.GetDecoded(current);
            keeper_.SetBase(decoded);
            (void)notifier_->Notify(
                notificationId,
                ResultPayload(decoded ? kDecodeCompleteShown : kDecodeCompletePhotoBroken));
        } else {
            thread_.QueueDecode(current, current, notificationId, content);
        }
        XpPointTemplate<int32_t> size;
        // WriteImage supplies the picture's size here. If it fails, the image rectangle is empty,
        // as for an unavailable file.
        keeper_.SetImageRect(fileIo_.WriteImage(content, &size) ? FfRect(0, 0, size.x, size.y)
                                                                : FfRect());
    } else {
        keeper_.SetImageRect(FfRect());
    }
    // The neighbour lies in the direction of travel and is queued after the current picture, so
    // the one on display is not held up by it.
    const int32_t next = FindNextStillIndex(forward);
    if (next != -1) {
        const XpSharedPtr<BbContents> neighbour = ContentAt(next);
        if (neighbour && IsAvailable(neighbour->GetFilePath()) && !keeper_.IsDecoded(next)) {
            thread_.QueueDecode(current, next, notificationId, neighbour);
        }
    }
    // While slide show playback is on, a still picture counts as playing too, so
    // StopMovieOrRestart stops the show on a picture as well.
    SetActivity(slideShowMoviePlayback_ ? kFfStatePlaying : kFfStateShowing);
}

// Tries the pictures the content already has, from large image to fine thumbnail to thumbnail, and
// only then reads one from the file. A thumbnail read that way is stored in the content, so the
// next preview finds it there.
void FfContentsViewerController::ShowPreview(const XpSharedPtr<BbContents>& content) {
    const XpFileType type = content->GetFileType();
    const bool photo = IsPhoto(type);
    // Both the displayed and the decoded picture go, so that nothing of a vanished file stays on
    // show and Decode reads it anew if it comes back.
    if (!IsAvailable(content->GetFilePath())) {
        keeper_.SetBase(XpSharedPtr<XpPixmapBase>());
        keeper_.RemoveDecoded(GetCurrentIndex());
        (void)notifier_->NotifyResult(photo ? kDecodeCompletePhotoNotAvailable
                                            : kDecodeCompleteMovieNotAvailable);
        return;
    }
    const XpSharedPtr<XpPixmapBase> large = content->GetLargeImage();
    XpSharedPtr<XpPixmapBase> pixmap = large;
    if (!pixmap) {
        pixmap = content->GetFineThumbnail();
    }
    if (!pixmap) {
        pixmap = content->GetThumbnail();
    }
    if (!pixmap) {
        pixmap = fileIo_.ReadThumbnail(content, 0);
        if (pixmap) {
            content->SetThumbnail(pixmap);
        }
    }
    keeper_.SetBase(pixmap);
    if (IsJpegFamily(type) && !large) {
        return;  // the decode command's quick read comes first
    }
    // With a picture at hand, the quick image is announced only while the movie part is not the
    // displayed one.
    if (!pixmap) {
        (void)notifier_->NotifyResult(photo ? kDecodeCompletePhotoBroken : kDecodeCompleteNoImage);
    } else if ((state_ & kFfStateMoviePart) == 0) {
        (void)notifier_->Notify(kFfNotifyQuickImage, ResultPayload(kDecodeCompleteShown));
    }
}

void FfContentsViewerController::PlayCurrent(bool noAutoPlay) {
    PlayMovie(IsAvailable(GetPlayPath(GetCurrentContents())), noAutoPlay);
}

// Opens the current movie if it is not open yet and plays it unless noAutoPlay is set or a slide
// show has its playback stopped. In those two cases the movie stays open with the activity at
// showing.
void FfContentsViewerController::PlayMovie(bool available, bool noAutoPlay) {
    const bool play = !(slideShow_ && !slideShowMoviePlayback_) && !noAutoPlay;
    // The activity is set as if the movie played, though nothing is opened. A slide show then
    // treats this part as done on its next step.
    if (!available) {
        SetPart(kFfStateStillPart);
        SetActivity(play ? kFfStatePlaying : kFfStateShowing);
        (void)notifier_->NotifyResult(kDecodeCompleteMovieNotAvailable);
        return;
    }
    // The window opens the movie only once the pictures of the queue are done.
    thread_.WaitIdle();
    const XpStringT path = GetPlayPath(GetCurrentContents());
    // An open movie only gets the play notification on a restart. No activity at all marks a
    // freshly classified content, whose movie is opened whatever the flag says.
    if ((state_ & kFfStateActivityMask) == 0 || !movieOpen_) {
        (void)notifier_->Notify(kFfNotifyOpenMovie, PathPayload(path));
        SetActivity(kFfStateShowing);
        movieOpen_ = true;
    }
    if (play) {
        (void)notifier_->Notify(kFfNotifyPlayMovie, PathPayload(path));
        SetActivity(kFfStatePlaying);
    }
}

// Also halts a slide show's playback, whether or not anything is playing. The window is told to
// stop only if the activity is playing.
void FfContentsViewerController::StopMovie() {
    slideShowMoviePlayback_ = false;
    if ((state_ & kFfStateActivityMask) == kFfStatePlaying) {
        (void)notifier_->Notify(kFfNotifyStopMovie, PathPayload(GetPlayPath(GetCurrentContents())));
    }
    SetActivity(kFfStateShowing);
}

// Leaves the movie or sequence and returns to the still picture. The movie of a photo with a media
// part is closed in either case, since the picture takes its place; for other kinds closeMovie
// decides.
int32_t FfContentsViewerController::ShowStillPart(bool closeMovie) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if ((state_ & kFfStateActivityMask) == kFfStatePlaying) {
        StopMovie();
    }
    const XpSharedPtr<BbContents> content = GetCurrentContents();
    const XpFileType type = content ? content->GetFileType() : 0;
    if (HasMediaPart(type) || closeMovie) {
        CloseOpenMovie();
    }
    // Plain photos and movies have no other part to return to. A missing content has type 0 and
    // leaves here too, so the pointer can be used below.
    if (!IsBurst(type) && !HasMediaPart(type)) {
        return kBbOk;
    }
    SetPart(kFfStateStillPart);
    // The media-part photo goes through Decode again, while a burst queues nothing and only
    // reports whether its file is available.
    if (HasMediaPart(type)) {
        Decode(true, kFfNotifyDecodeComplete, true);
    } else {
        (void)notifier_->NotifyResult(IsAvailable(content->GetFilePath())
                                          ? kDecodeCompleteShown
                                          : kDecodeCompletePhotoNotAvailable);
    }
    return kBbOk;
}

// Any code other than kFfMovieEventCannotPlay leads back to the still part.
int32_t FfContentsViewerController::OnMovieEvent(int32_t code) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (code != kFfMovieEventCannotPlay) {
        return ShowStillPart(false);
    }
    // There is no movie to close after this failure. With the flag cleared no close notification
    // follows, and the next PlayMovie opens the movie anew.
    movieOpen_ = false;
    // A slide show is spared the broken-file message and gets only the notification below. The
    // path is empty if the content lacks its second file.
    if ((state_ & kFfStateMediaPart) != 0 && (state_ & kFfStateMoviePart) != 0 && !slideShow_) {
        const XpSharedPtr<BbContents> content = GetCurrentContents();
        const bool twoFiles = content && content->GetFileCount() >= 2;
        (void)notifier_->ShowBrokenFile(twoFiles ? content->GetFilePathAt(1) : XpStringT());
    }
    (void)notifier_->NotifyResult(kDecodeCompleteNoImage);
    return kBbOk;
}

// Moves a content with two parts one step on, judged by the part and activity the previous call
// left. In a playing slide show a media-part photo goes from 0x40 to 0x250 (still), then to 0x260
// (movie), and the third call moves to the next content. Outside a slide show a burst goes
// straight to its sequence, and a media-part photo alternates between picture and movie.
int32_t FfContentsViewerController::ShowSpecialContent(bool burst, bool forward, bool showPreview,
                                                       bool noAutoPlay) {
    const bool still = (state_ & kFfStateStillPart) != 0;
    const bool second = (state_ & kFfStateMoviePart) != 0;
    const bool showing = (state_ & kFfStateShowing) != 0;
    // The second part: a burst's sequence is decoded, a media part played.
    const auto showSecondPart = [&] {
        if (burst) {
            Decode(forward, kFfNotifyBurstDecoded, true);
        } else {
            PlayCurrent(noAutoPlay);
        }
        // Set last, over the still part that PlayMovie sets for an unavailable movie. Otherwise a
        // slide show would find the still part again and retry the same movie on each step instead
        // of moving on.
        SetPart(kFfStateMoviePart);
    };
    if (slideShow_) {
        // With playback stopped, or on the first visit when no part bit is set, the still picture
        // is shown.
        if (!slideShowMoviePlayback_ || (!still && !second)) {
            Decode(forward, kFfNotifyDecodeComplete, true);
            // The show was halted on the still picture: show it once more, now as playing, before
            // the second part gets its turn.
            SetPart(kFfStateStillPart);
        } else if (still && showing) {
            // Either the still picture has had its turn, or the second part was halted and is
            // started again.
            Decode(forward, kFfNotifyDecodeComplete, true);
        } else if (still || showing) {
            showSecondPart();
        } else {
            // Needed when ShowNext comes back to the same index, as in a list with one entry:
            // ShowContent resets the state only for a changed index, and the content would stay at
            // its finished second part.
            state_ = kFfStateUnclassified;
            movieOpen_ = false;
            return ShowNext();
        }
        return kBbOk;
    }
    // Decode leaves the activity at showing outside slide show playback, so playing has to be set
    // after it.
    if (burst) {
        Decode(forward, kFfNotifyBurstDecoded, true);
        SetActivity(kFfStatePlaying);
        // Reached on the first call and again after the movie has played: 0x40 and 0x260 both
        // become 0x150 here, and the call after that plays the movie.
        SetPart(kFfStateMoviePart);
    } else if (!showing) {
        Decode(forward, kFfNotifyDecodeComplete, showPreview);
        SetPart(kFfStateStillPart);
    } else {
        // The message does not end the step: PlayMovie still runs, reports the missing movie to
        // the window and sets the state.
        if (!IsAvailable(GetPlayPath(GetCurrentContents()))) {
            (void)notifier_->ShowNotFound();
        }
        showSecondPart();
    }
    return kBbOk;
}

// Contents with two parts get a step of their own first and reach the next entry only through
// ShowSpecialContent; other kinds move on at once.
int32_t FfContentsViewerController::Advance() {
    const XpFileType type = GetCurrentFileType();
    if (IsBurst(type)) {
        return ShowSpecialContent(true, true, true, false);
    }
    if (HasMediaPart(type)) {
        return ShowSpecialContent(false, true, true, false);
    }
    return ShowNext();
}

// Switches a burst between a single frame and its sequence with no new decode; only the state word
// and the notification differ. In the words used here 0x80 is the burst, 0x10 or 0x20 the part,
// and 0x100 or 0x200 the activity.
int32_t FfContentsViewerController::SwitchBurstDisplay(bool stillFrame) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (stillFrame) {
        if (slideShow_) {
            state_ = slideShowMoviePlayback_ ? 0x290 : 0x190;
        }
        (void)notifier_->NotifyResult(kDecodeCompleteShown);
        return kBbOk;
    }
    // Only the part changes, from still to sequence. Any other state is kept, and the notification
    // goes out all the same.
    if (state_ == 0x190) {
        state_ = 0x1A0;
    } else if (state_ == 0x290) {
        state_ = 0x2A0;
    }
    (void)notifier_->Notify(kFfNotifyBurstDecoded, ResultPayload(kDecodeCompleteShown));
    return kBbOk;
}

int32_t FfContentsViewerController::CheckExternalEdit() {
    return kBbOk;
}

int32_t FfContentsViewerController::ImportTrimmedVideos() {
    XP_DCHECK_ON_THREAD(uiThread_);
    // Under the lock, so that no clip is reported before the pick-up knows its files.
    XpSingleLock lock(ControllerLock());
    // The clips will be placed behind the entry that is current now, even if the user moves on
    // before they arrive.
    trimmedMovieIndex_ = currentIndex_;
    HxImportDataList pickup;
    pickup.SetSourceApp(u"VideoTrimming");
    const bool collected = pickup.Collect(true, nullptr);
    awaitedClips_ = pickup.GetNamedFiles();
    // With no file named there is nothing to wait for, and -1 makes OnContentsAdded ignore later
    // additions. The result tells only whether the collecting worked, not whether clips are
    // awaited.
    if (awaitedClips_.empty()) {
        trimmedMovieIndex_ = -1;
    }
    return collected ? kBbOk : kBbFailed;
}

// Entry point for the core's notifications. An addition with the done code may bring awaited
// clips; one with another code is passed on as the outcome of a save. Kinds not listed are
// ignored.
void FfContentsViewerController::OnContentsNotification(
    const BbContentsNotification* notification) {
    if (notification == nullptr) {
        return;
    }
    switch (notification->GetKind()) {
        case kBbNotifyAdded:
            if (notification->GetCode() == kBbCodeDone) {
                OnContentsAdded(notification);
            } else {
                OnContentsSaved(notification);
            }
            break;
        case kBbNotifyLocationChanged:
            OnLocationContentsChanged(notification);
            break;
        case kBbNotifyRotated:
            OnImagesRotated(notification);
            break;
        case kBbNotifyUpdated:
            OnContentsUpdated(notification);
            break;
        default:
            break;
    }
}

// Picks the awaited clips out of the added contents under the lock and leaves the insertion to the
// UI thread. A path is struck off once found, so a repeated notification does not insert its clip
// twice.
void FfContentsViewerController::OnContentsAdded(const BbContentsNotification* notification) {
    std::vector<XpSharedPtr<BbContents>> clips;
    UiRunner runner;
    {
        XpSingleLock lock(ControllerLock());
        if (trimmedMovieIndex_ == -1 || closed_) {
            return;
        }
        const XpSharedPtr<BbContentsVector> list = notification->GetContentsList();
        if (!list) {
            return;
        }
        for (const XpSharedPtr<BbContents>& content : *list) {
            if (!content) {
                continue;
            }
            // Only the clips that the pick-up's documents name, each once.
            auto named =
                std::find(awaitedClips_.begin(), awaitedClips_.end(), content->GetFilePath());
            if (named != awaitedClips_.end()) {
                awaitedClips_.erase(named);
                clips.push_back(content);
            }
        }
        if (clips.empty() || !uiRunner_) {
            return;  // without a window nothing is inserted off the UI thread
        }
        // Copied so that it can be called after the lock is released; the task it carries takes
        // the locks itself and waits for the command thread.
        runner = uiRunner_;
        // All awaited names may be struck off while clips still wait for the UI thread. This count
        // keeps InsertClips from ending the pick-up before the last of them is in.
        ++pendingInsertions_;
    }
    // The task may run after the controller is gone, so it holds only a weak pointer to the token.
    std::weak_ptr<FfContentsViewerController*> alive = alive_;
    runner([alive, clips = std::move(clips)] {
        if (const std::shared_ptr<FfContentsViewerController*> self = alive.lock()) {
            (*self)->InsertClips(clips);
        }
    });
}

// Places each clip behind the trimmed movie, among the clips already there by date, and tells the
// film strip and then the window its index.
void FfContentsViewerController::InsertClips(const std::vector<XpSharedPtr<BbContents>>& clips) {
    XP_DCHECK_ON_THREAD(uiThread_);
    {
        XpSingleLock lock(ControllerLock());
        pendingInsertions_ = std::max(pendingInsertions_ - 1, 0);
        if (closed_ || trimmedMovieIndex_ == -1) {
            return;
        }
    }
    // On the UI thread, serving prompts: the command thread may be asking a question.
    thread_.WaitIdle();
    for (const XpSharedPtr<BbContents>& clip : clips) {
        int32_t at = 0;
        BbBrowserForContentsViewer* filmStrip = nullptr;
        {
            XpSingleLock lock(ControllerLock());
            // Checked anew for each clip, because the lock was free during the wait and the
            // notifications, and Close may have ended the pick-up.
            if (trimmedMovieIndex_ == -1) {
                return;
            }
            // Searches only the run of added entries right behind the movie. With the movie at 2
            // and added clips of 10:00 and 10:10 at 3 and 4, a clip of 10:05 goes to 4. One of
            // equal date goes behind the earlier one.
            const size_t start = static_cast<size_t>(trimmedMovieIndex_) + 1;
            size_t end = start;
            while (end < entries_.size() && entries_[end].added) {
                ++end;
            }
            size_t i = start;
            const XpDateTime date = clip->GetOriginalDateTime();
            while (i < end && !(date < entries_[i].content->GetOriginalDateTime())) {
                ++i;
            }
            at = static_cast<int32_t>(i);
            // The list, the current index and the keeper's index change together under both locks,
            // so a decode does not see one moved without the others.
            XpSingleLock queueLock(QueueLock());
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), Entry{clip, true});
            // An insertion at or before the current entry pushes it back by one: current 4 and
            // clip at 4 gives 5, current 2 and clip at 3 stays 2. The movie's own index needs no
            // change, since clips go in behind it.
            if (currentIndex_ >= at) {
                ++currentIndex_;
                keeper_.ShiftIndex(1);
            }
            filmStrip = filmStrip_;
        }
        if (filmStrip != nullptr) {
            filmStrip->ShowContents(clip, at);
        }
        (void)notifier_->Notify(kFfNotifyClipInserted, IndexPayload(at));
    }
    // Decoded pictures are looked up by index, and the entries behind an inserted clip have moved,
    // so the old list would give wrong pictures.
    keeper_.ClearDecodeList();
    XpSingleLock lock(ControllerLock());
    // Both conditions are needed: names may be outstanding with no task posted, and tasks may be
    // waiting with no names left.
    if (awaitedClips_.empty() && pendingInsertions_ == 0) {
        trimmedMovieIndex_ = -1;  // the pick-up is complete
    }
}

void FfContentsViewerController::SetRotationConfirmed(bool confirmed) {
    rotationConfirmed_.store(confirmed, std::memory_order_release);
    rotationConfirmedAtEnd_.store(confirmed, std::memory_order_release);
}

bool FfContentsViewerController::IsRotationConfirmed() {
    // Reads only the second of the two flags; the acquire load pairs with the release store in
    // SetRotationConfirmed.
    return rotationConfirmedAtEnd_.load(std::memory_order_acquire);
}

// Puts a saved copy right behind the current entry, so the current index and the keeper's index
// can stay as they are.
void FfContentsViewerController::InsertSavedCopy(const XpSharedPtr<BbContents>& copy) {
    XP_DCHECK_ON_THREAD(uiThread_);
    // On the UI thread, serving prompts: the command thread may be asking a question.
    thread_.WaitIdle();
    int32_t at = 0;
    BbBrowserForContentsViewer* filmStrip = nullptr;
    {
        XpSingleLock lock(ControllerLock());
        // Checked after the wait, during which the viewer may have been closed; the copy is then
        // not inserted.
        if (closed_) {
            return;
        }
        at = currentIndex_ + 1;
        XpSingleLock queueLock(QueueLock());
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{copy, true});
        filmStrip = filmStrip_;
    }
    // Entries behind the copy have moved up by one, so pictures kept under their old indices must
    // go.
    keeper_.ClearDecodeList();
    if (filmStrip != nullptr) {
        filmStrip->ShowContents(copy, at);
    }
    (void)notifier_->Notify(kFfNotifySavedAsInserted, IndexPayload(at));
}
