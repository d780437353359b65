// The contents viewer's moving parts: a movie through the movie player into the video surface
// over the content view window, a burst photo's sixteen frames stepped every 500 ms, the slide
// show's advance after a still, the seek slider, the time text, and the sound buttons. The
// controller decides what plays; the dialog applies it to the player on the UI thread. Every
// refusal of the player is caught here: the display goes on from the player's state.
#include "viewer/ui/DlgContentsViewer.h"

#include <algorithm>

#include "app/FilmRollWnd.h"
#include "app/FlickerFreeToolBarCtrl.h"
#include "framework/FfProcessTables.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "platform/XpFormat.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/ContentsViewerUIAdapter.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;  // the player's 100-ns units
constexpr int64_t kUnitsPerMs = 10000;

// Asks for all of the bits at once, so Has(state, a | b) fails when only one is set. The plain
// (state & bits) != 0 tests elsewhere in these methods accept either one.
bool Has(int32_t state, int32_t bits) {
    return (state & bits) == bits;
}

// The painter works out where the picture lies inside the view. The player is given the same
// rectangle, so the video lands where the layout put the content.
XpRect DisplayRect(const ContentViewWindow& view) {
    return view.GetPainter().GetDisplayRect();
}

// The player's position and duration; 0 for what it cannot tell.
int64_t PositionOf(SfDSFilterGraphManager& player) {
    try {
        return player.GetPosition();
    } catch (const SfDSFilterGraphManagerException&) {
        return 0;
    }
}

// Callers must expect 0 here: UpdatePlaybackDisplay divides by the duration only when it is above
// 0, and SeekMovie then seeks to the start.
int64_t DurationOf(SfDSFilterGraphManager& player) {
    try {
        return player.GetDuration();
    } catch (const SfDSFilterGraphManagerException&) {
        return 0;
    }
}

}  // namespace

// ---- controls ----

void DlgContentsViewer::CreatePlaybackControls() {
    // The seek slider: 0 to 1000 of the movie, or the frames of a burst photo.
    if (seekSlider_ != nullptr) {
        seekSlider_->SetRange(0, kSeekRange, false);
        seekSlider_->Move(HostRect{0, 0, 100, 14});
        seekSlider_->LoadBitmaps(kSeekPlayedBitmap, kSeekRestBitmap, kSeekThumbBitmap);
    }
    // The player draws into this surface; it covers the content view window while a movie is
    // open.
    videoSurface_ = std::make_unique<HostVideoSurface>();
    (void)videoSurface_->Create(*contentView_, contentView_->GetClientRect());
    // Starts hidden so that stills stay visible; OnMovieOpen shows it, and OnPlaybackClosed or a
    // failed open hides it again.
    videoSurface_->Show(HostShow::Hide);
}

// Lines the surface and the player's picture up with the content view. It takes the painter's
// current display rectangle, so any change to the size, aspect or fit mode has to reach the view
// before this runs.
void DlgContentsViewer::PlaceVideo() {
    if (!moviePlayer_.IsOpen() || !videoSurface_) {
        return;
    }
    videoSurface_->Move(contentView_->GetClientRect());
    try {
        moviePlayer_.SetVideoRect(DisplayRect(*contentView_));
    } catch (const SfDSFilterGraphManagerException&) {
        // The video stays where it was; the next layout places it again.
    }
}

// Hands the view an empty pixmap with the movie's size and aspect, which lets the view lay out a
// movie like a picture. Call it before Relayout, as the display rectangle given to the player
// depends on these numbers.
void DlgContentsViewer::SetMovieContent() {
    // Unknown sizes are 0 x 0, an unknown aspect 4:3.
    int32_t width = 0;
    int32_t height = 0;
    int32_t aspectX = 4;
    int32_t aspectY = 3;
    try {
        moviePlayer_.GetVideoSize(width, height);
    } catch (const SfDSFilterGraphManagerException&) {
        // Both are set again because the call may have written one of them before it threw.
        width = height = 0;
    }
    try {
        moviePlayer_.GetAspectRatio(aspectX, aspectY);
    } catch (const SfDSFilterGraphManagerException&) {
        aspectX = 4;
        aspectY = 3;
    }
    // A successful call can still give an unusable ratio: 16:0, for example, is replaced by 4:3.
    if (aspectX <= 0 || aspectY <= 0) {
        aspectX = 4;
        aspectY = 3;
    }
    contentView_->SetContent(XpSharedPtr<XpPixmapBase>(), false, width, height, aspectX, aspectY);
}

// ---- messages ----

bool DlgContentsViewer::OnPlaybackMessage(HostMessage& message, intptr_t& result) {
    // The return value says whether the message belongs to playback; result is written only when
    // it does.
    switch (message.id) {
        case ContentsViewerMsg::kMovieOpen:
            result = OnMovieOpen(message);
            return true;
        case ContentsViewerMsg::kPlaybackStarted:
            result = OnPlaybackStarted();
            return true;
        case ContentsViewerMsg::kPlaybackPaused:
            result = OnPlaybackPaused();
            return true;
        case ContentsViewerMsg::kPlaybackClosed:
            result = OnPlaybackClosed();
            return true;
        case ContentsViewerMsg::kBurstDecoded:
            result = OnBurstDecoded(message.wParam);
            return true;
        case kMsgSeekRequest:
            result = OnSeekRequest(message.wParam, message.lParam);
            return true;
        case HostMsg::kMixerControlChange:
            result = OnMixerControlChange();
            return true;
        default:
            break;
    }
    // This message number comes from a function call, so it is compared here and not among the
    // case labels.
    if (message.id == FfProcessTables::GraphNotifyMessage()) {
        result = OnGraphNotify();
        return true;
    }
    return false;
}

// Prepares the movie but does not start it: the display is reset, the file opened, the view laid
// out for its size, the surface shown, and the player moved to the start time and paused.
// OnPlaybackStarted is what runs it. A refusal at any step ends in the one handler below, which
// closes the player and tells the controller that the movie cannot play.
intptr_t DlgContentsViewer::OnMovieOpen(HostMessage& message) {
    placeholderKind_ = 0;
    if (seekSlider_ != nullptr) {
        seekSlider_->SetRange(0, kSeekRange, false);
        seekSlider_->SetPos(0);
    }
    if (controller_->IsSlideShow()) {
        PostToSlideShowBar(0);
        SelectCurrentInFilmStrip();
    }
    contentView_->ClearContent();
    contentView_->Invalidate(nullptr, true);
    contentView_->GetPainter().SetFitToWindow(fitToWindow_ != 0 ? 1 : 0);
    UpdateUiState();
    SetPlayButtonImage(kPlayImageIdle);
    // Frame numbers count from 1, and 0 stands for the whole still, so the painter's index is
    // currentFrame_ - 1.
    currentFrame_ = 1;
    // The view paints nothing while the player opens on it.
    contentView_->SetRedraw(false);

    const XpStringT* path = message.payload.Get<XpStringT>();
    try {
        // A message without a path is turned into the player's own exception, so it is cleaned up
        // and reported just like a file that fails to open.
        if (path == nullptr) {
            throw SfDSFilterGraphManagerException(SfDSFilterGraphManagerException::kFailed);
        }
        (void)moviePlayer_.Open(*path, controller_->GetCurrentFileType(), videoSurface_.get(),
                                Handle(), FfProcessTables::GraphNotifyMessage());
        // The size must be set before the layout, and the layout done before DisplayRect is read
        // for SetVideoRect; in another order the video would get the previous content's rectangle.
        SetMovieContent();
        contentView_->Relayout(false);
        videoSurface_->ClearFrame();
        videoSurface_->Show(HostShow::Show);
        videoSurface_->Move(contentView_->GetClientRect());
        moviePlayer_.SetVideoRect(DisplayRect(*contentView_));
        // The start time of the viewer's opener serves the first movie only.
        moviePlayer_.Seek(static_cast<int64_t>(startTime_ * static_cast<double>(kUnitsPerSecond)));
        moviePlayer_.Pause();
        contentView_->SetRedraw(true);
        contentView_->Invalidate(nullptr, true);
        // The strip counts in seconds, the player in 100-ns units, hence the factor: 25000000
        // units are 2.5 seconds.
        if (sceneStrip_) {
            constexpr double kSecondsPerUnit = 1e-7;
            sceneStrip_->SetMovie(controller_->GetCurrentContents(),
                                  static_cast<double>(PositionOf(moviePlayer_)) * kSecondsPerUnit,
                                  static_cast<double>(DurationOf(moviePlayer_)) * kSecondsPerUnit);
        }
    } catch (const SfDSFilterGraphManagerException&) {
        // The exception may have come before drawing was switched on again above. Without this
        // call the view would stay blank after a failed open.
        contentView_->SetRedraw(true);
        contentView_->Invalidate(nullptr, true);
        moviePlayer_.Close();
        videoSurface_->Show(HostShow::Hide);
        (void)controller_->OnMovieEvent(kFfMovieEventCannotPlay);
    }
    // Cleared after a failed open too, so a later movie starts at its beginning. The value is in
    // seconds: 2.5 became 25000000 units in the seek above.
    startTime_ = 0.0;
    UpdatePlaybackDisplay();
    // -1 means that no seek is under way. It matches no slider position, so the next SeekMovie is
    // not taken for a repeat.
    seekTarget_ = -1;
    return 0;
}

// Runs the player only if the controller's state has the playing bit when the message is handled.
// The layout and the video's place are brought up to date in either case.
intptr_t DlgContentsViewer::OnPlaybackStarted() {
    UpdateUiState();
    displayPixmap_.Reset();
    contentView_->Relayout(true);
    PlaceVideo();
    if ((State() & kFfStatePlaying) != 0) {
        SetPlayButtonImage(kPlayImagePlaying);
        // Starting again after a pause finds the timer still running, as OnPlaybackPaused leaves
        // it on. The flag holds the result of SetTimer, so a failed start is tried again next
        // time.
        if (!positionTimerRunning_) {
            positionTimerRunning_ = SetTimer(kTimerPosition, kPositionMs);
            UpdatePlaybackDisplay();
        }
        try {
            moviePlayer_.Run();
        } catch (const SfDSFilterGraphManagerException&) {
        }
    }
    UpdateKeepAwake(false);
    return 0;
}

intptr_t DlgContentsViewer::OnPlaybackPaused() {
    if ((State() & kFfStateShowing) != 0) {
        try {
            moviePlayer_.Pause();
        } catch (const SfDSFilterGraphManagerException&) {
        }
    }
    UpdateKeepAwake(false);
    return 0;
}

// Takes the movie down in order: no more position ticks, then the player halted and closed, then
// the surface hidden and the view emptied. A program chosen while the movie was open starts last,
// when the player has let go of the movie.
intptr_t DlgContentsViewer::OnPlaybackClosed() {
    (void)KillTimer(kTimerPosition);
    positionTimerRunning_ = false;
    // Halt has its own handler so that a refusal cannot skip the Close after it.
    try {
        moviePlayer_.Halt();
    } catch (const SfDSFilterGraphManagerException&) {
    }
    moviePlayer_.Close();
    if (videoSurface_) {
        videoSurface_->Show(HostShow::Hide);
        videoSurface_->ClearFrame();
    }
    contentView_->ClearContent();
    UpdatePlaybackDisplay();
    UpdateKeepAwake(false);
    if (pendingProgram_ != 0) {
        RunExternalProgram();
    }
    return 0;
}

// Asks the player for its waiting events and acts on two outcomes, a pause that took effect and
// the end of the movie. Both flags start as false, so a refusal that reports nothing changes
// nothing.
intptr_t DlgContentsViewer::OnGraphNotify() {
    bool completed = false;
    bool paused = false;
    try {
        moviePlayer_.HandleEvents(completed, &paused);
    } catch (const SfDSFilterGraphManagerException&) {
    }
    if (paused && moviePlayer_.IsOpen()) {
        // A pause took effect: the video's size may be known only now.
        SetMovieContent();
        contentView_->Relayout(true);
        PlaceVideo();
    }
    if (completed) {
        (void)KillTimer(kTimerPosition);
        positionTimerRunning_ = false;
        // Refreshed before the player is closed or rewound, so the text and slider show the end
        // position and not the last timer tick.
        UpdatePlaybackDisplay();
        if (controller_->IsSlideShowMoviePlayback()) {
            moviePlayer_.Close();
            (void)controller_->Advance();
        } else {
            // Outside a slide show a finished movie stays open, rewound and stopped. The second
            // refresh below then shows the start position, and the controller is told last.
            SeekMovie(0, true);
            try {
                moviePlayer_.Stop();
            } catch (const SfDSFilterGraphManagerException&) {
            }
            UpdatePlaybackDisplay();
            SetPlayButtonImage(kPlayImageIdle);
            (void)controller_->OnMovieEvent(0);
        }
    }
    return 0;
}

// Position is in thousandths of the duration. In a movie of 80 seconds, 800000000 units, position
// 250 gives 200000000 units, or 20 seconds. A position equal to the last target is dropped,
// because a drag can report the same place repeatedly. With final set, the target is forgotten, so
// the next seek to that place is carried out.
void DlgContentsViewer::SeekMovie(int position, bool final) {
    if (position == seekTarget_ || !moviePlayer_.IsOpen()) {
        return;
    }
    try {
        const int64_t duration = DurationOf(moviePlayer_);
        moviePlayer_.Seek(static_cast<int64_t>(static_cast<double>(duration) * position * 0.001));
    } catch (const SfDSFilterGraphManagerException&) {
    }
    seekTarget_ = final ? -1 : position;
    UpdatePlaybackDisplay();
}

// Runs the player again only in the two states for which RunPlayPause shows the playing picture.
// In other states the movie is not set going by letting go of the slider.
void DlgContentsViewer::EndMovieSeek() {
    const int32_t state = State();
    if ((state == 0x220 || state == 0x260) && moviePlayer_.IsOpen()) {
        try {
            moviePlayer_.Run();
        } catch (const SfDSFilterGraphManagerException&) {
        }
    }
    seekTarget_ = -1;
}

// Takes an absolute time, 1500 ms being 15000000 units, and passes every request on without the
// repeat check of SeekMovie. A nonzero end marks the last request of a drag and ends the seek as
// the slider does.
intptr_t DlgContentsViewer::OnSeekRequest(uintptr_t milliseconds, intptr_t end) {
    if (!moviePlayer_.IsOpen()) {
        return 0;
    }
    try {
        moviePlayer_.Seek(static_cast<int64_t>(milliseconds) * kUnitsPerMs);
    } catch (const SfDSFilterGraphManagerException&) {
    }
    UpdatePlaybackDisplay();
    if (end != 0) {
        EndMovieSeek();
    }
    return 0;
}

void DlgContentsViewer::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    if (bar != nullptr && bar == volumeSlider_) {
        (void)soundVolume_.SetVolume(volumeSlider_->GetPos());
    } else if (bar != nullptr && bar == seekSlider_ &&
               (code == HostScrollCode::ThumbTrack || code == HostScrollCode::EndScroll)) {
        // The notice carries the position it was sent with: the slider's own may have been
        // moved meanwhile to where the player still is while it seeks.
        const int position = trackPos;
        // The slider's scale depends on the content: a frame number from 0 to kBurstFrames for a
        // burst, thousandths of the duration for a movie. The state therefore decides how the
        // position is read. EndScroll first seeks to its own position and then ends the drag.
        const int32_t state = State();
        if ((state & kFfStateBurst) != 0) {
            SeekMultiFrame(position, false);
            if (code == HostScrollCode::EndScroll) {
                EndMultiSeek();
            }
        } else if ((state & kFfStateMoviePart) != 0) {
            SeekMovie(position, false);
            if (code == HostScrollCode::EndScroll) {
                EndMovieSeek();
            }
        }
    }
    HostDialog::OnHScroll(code, trackPos, bar);
}

// ---- burst photos ----

intptr_t DlgContentsViewer::OnBurstDecoded(uintptr_t result) {
    LoadDisplayPixmap(static_cast<int>(result), false);
    const FfRect image = controller_->GetImageRect();
    // A placeholder, or no picture at all, is shown as a plain still: no frame is selected and no
    // frame timer is started. If nothing was loaded, a second load with kind 2 supplies something
    // to show.
    if (placeholderKind_ != 0 || !displayPixmap_) {
        if (!displayPixmap_) {
            LoadDisplayPixmap(2, false);
        }
        contentView_->SetContent(displayPixmap_, false, image.GetWidth(), image.GetHeight(), 0, 0);
        contentView_->Relayout(true);
        UpdateUiState();
        return 0;
    }
    if (seekSlider_ != nullptr) {
        seekSlider_->SetRange(0, kBurstFrames);
    }
    displayPixmap_ = controller_->GetPixmap(false);
    contentView_->SetContent(displayPixmap_, false, image.GetWidth(), image.GetHeight(), 0, 0);
    ContentViewWindowPainter& painter = contentView_->GetPainter();
    // Stepping begins only in the state that OnFrameTimer also demands, and not while the slider
    // is being dragged; EndMultiSeek restarts the timer after a drag.
    if (State() == 0x2A0 && !frameSeekInProgress_) {
        UpdatePlaybackDisplay();
        painter.SelectFrame(currentFrame_ - 1);
        contentView_->Relayout(true);
        UpdateUiState();
        SetPlayButtonImage(kPlayImagePlaying);
        // From here currentFrame_ names the next frame to show. With 1, index 0 has just been
        // selected, and the timer goes on with 2.
        ++currentFrame_;
        (void)SetTimer(kTimerFrame, kFrameMs);
    } else {
        // Paused or dragged: the frame is shown, but its number stays, so the text and slider keep
        // agreeing with the picture.
        painter.SelectFrame(currentFrame_ - 1);
        contentView_->Relayout(true);
    }
    return 0;
}

// Each tick shows one frame and sets the timer anew. After frame 16 the number is 17, past
// kBurstFrames, and the next tick ends the run: a slide show that plays movies advances, otherwise
// the whole still returns and the number goes back to 0.
void DlgContentsViewer::OnFrameTimer() {
    if (State() != 0x2A0) {
        return;
    }
    (void)KillTimer(kTimerFrame);
    if (currentFrame_ <= kBurstFrames) {
        // Must come before the increment: the text then reads 5 while index 4 is being painted.
        UpdatePlaybackDisplay();
        contentView_->GetPainter().SelectFrame(currentFrame_ - 1);
        contentView_->Invalidate(nullptr, true);
        contentView_->UpdateNow();
        ++currentFrame_;
        (void)SetTimer(kTimerFrame, kFrameMs);
        return;
    }
    if (controller_->IsSlideShow() && controller_->IsSlideShowMoviePlayback()) {
        (void)controller_->Advance();
        return;
    }
    (void)controller_->ShowStillPart(false);
    currentFrame_ = 0;
    contentView_->GetPainter().SelectAllFrames();
    UpdatePlaybackDisplay();
    SetPlayButtonImage(kPlayImageIdle);
}

// Index 0 is the whole still, 1 to kBurstFrames a single frame. Unless keepTimers is set, both
// timers stop and frameSeekInProgress_ goes up, which keeps OnBurstDecoded from restarting the
// stepping during a drag. EndMultiSeek has to follow to lower the flag.
void DlgContentsViewer::SeekMultiFrame(int index, bool keepTimers) {
    if (index == currentFrame_ || !displayPixmap_) {
        return;
    }
    if (!keepTimers) {
        frameSeekInProgress_ = true;
        (void)KillTimer(kTimerAdvance);
        (void)KillTimer(kTimerFrame);
    }
    currentFrame_ = index;
    (void)controller_->SwitchBurstDisplay(index == 0);
    UpdatePlaybackDisplay();
}

// Ends a drag. If the burst is playing, the frame under the thumb is already on screen, so
// stepping resumes with the one after it: released on 7, the next tick shows 8. Released on 0, the
// still is restored, or in a slide show that plays movies the advance timer is set.
void DlgContentsViewer::EndMultiSeek() {
    if (currentFrame_ != 0 && State() == 0x2A0) {
        (void)SetTimer(kTimerFrame, kFrameMs);
        ++currentFrame_;
    }
    if (currentFrame_ == 0) {
        if (!controller_->IsSlideShow()) {
            (void)controller_->ShowStillPart(false);
            SetPlayButtonImage(kPlayImageIdle);
        } else if (controller_->IsSlideShowMoviePlayback()) {
            (void)SetTimer(kTimerAdvance, kAdvanceAfterMovieMs);
        }
    }
    frameSeekInProgress_ = false;
}

// ---- timers ----

void DlgContentsViewer::OnAdvanceTimer() {
    (void)KillTimer(kTimerAdvance);
    // Checked when the timer fires, since the slide show may have ended after it was set.
    if (controller_->IsSlideShowMoviePlayback()) {
        (void)controller_->Advance();
    }
}

void DlgContentsViewer::OnTimer(uint32_t id) {
    switch (id) {
        case kTimerAdvance:
            OnAdvanceTimer();
            return;
        case kTimerPosition:
            UpdatePlaybackDisplay();
            return;
        case kTimerFrame:
            OnFrameTimer();
            return;
        default:
            HostDialog::OnTimer(id);
            return;
    }
}

// ---- the time text and the slider ----

XpStringT DlgContentsViewer::FormatTimeText(const XpStringT& outer, const XpStringT& minSec,
                                            const XpStringT& hourMinSec, int64_t position,
                                            int64_t duration) {
    // Works in whole seconds and formats twice: the outer text first receives the time pattern for
    // both halves, and the combined pattern then receives the numbers.
    const auto p = static_cast<int32_t>(position);
    const auto d = static_cast<int32_t>(duration);
    // The duration alone picks the form, so both halves match and the text does not change shape
    // during play. At 65 of 3725 seconds the numbers are 0, 1, 5 and 1, 2, 5; a duration of 3599
    // still uses minutes, 59 and 59.
    if (d / 60 >= 60) {
        const XpStringT format = XpFormat(outer.GetCStr(), hourMinSec, hourMinSec);
        return XpFormat(format.GetCStr(), p / 3600, p % 3600 / 60, p % 60, d / 3600, d % 3600 / 60,
                        d % 60);
    }
    const XpStringT format = XpFormat(outer.GetCStr(), minSec, minSec);
    return XpFormat(format.GetCStr(), p / 60, p % 60, d / 60, d % 60);
}

// Brings the time text, seek slider, slide show bar and scene strip into line with the player or
// the burst frame. The position timer and the handlers that change the position both call it, so
// it must stay cheap and harmless to repeat. With no movie open, position and duration are 0.
void DlgContentsViewer::UpdatePlaybackDisplay() {
    const int32_t state = State();
    const bool burst = (state & kFfStateBurst) != 0;
    const bool open = moviePlayer_.IsOpen();
    int64_t position = 0;
    int64_t duration = 0;
    if (open) {
        position = PositionOf(moviePlayer_);
        duration = DurationOf(moviePlayer_);
    }

    if (timeText_ != nullptr) {
        // True while the still of a burst or movie item is showing, when a playing time would mean
        // nothing.
        const bool stillOfPart =
            (state & kFfStateStillPart) != 0 && (state & (kFfStateBurst | kFfStateMediaPart)) != 0;
        const bool hide = placeholderKind_ != 0 || stillOfPart;
        std::u16string text;
        if (!hide) {
            if (burst) {
                text = XpFormat(XfGetString(u"StringFormat/NumPerNum").GetCStr(), currentFrame_,
                                kBurstFrames)
                           .GetView();
            } else {
                text = FormatTimeText(XfGetString(u"StringFormat/TimePerTime"),
                                      XfGetString(u"StringFormat/MinSec"),
                                      XfGetString(u"StringFormat/HourMinSec"),
                                      position / kUnitsPerSecond, duration / kUnitsPerSecond)
                           .GetView();
            }
        }
        // Set only when it changes, so that ten playing seconds repaint it at most eleven times.
        if (timeText_->GetText() != text) {
            timeText_->SetText(text);
        }
        const bool shown = timeText_->IsVisible();
        // The flags are opposites, so equal values mean the control is in the wrong state: visible
        // though it should hide, or hidden though it should show.
        if (shown == hide) {
            timeText_->Show(hide ? HostShow::Hide : HostShow::Show);
        }
    }

    // While the user holds the thumb the slider is left alone; otherwise the position timer would
    // pull it away from the mouse.
    if (seekSlider_ != nullptr && !seekSlider_->IsPressed()) {
        int64_t at = 0;
        if (placeholderKind_ != 0) {
            at = 0;
        } else if (burst) {
            at = currentFrame_;
        } else if (open && duration > 0) {
            // The inverse of SeekMovie: 200000000 of 800000000 units gives 250. Multiplying first
            // matters, as the integer division alone would give 0 until the very end.
            at = position * kSeekRange / duration;
        }
        seekSlider_->SetPos(at);
        seekSlider_->UpdateNow();
        PostToSlideShowBar(static_cast<intptr_t>(at));
    }
    if (sceneStrip_ && sceneStrip_->IsVisible()) {
        sceneStrip_->SetCurrentTime(static_cast<double>(position) * 1e-7);
    }
}

// ---- commands ----

bool DlgContentsViewer::OnPlaybackCommand(uint32_t id) {
    // Button and command ids share their handlers, which check for themselves whether the action
    // is allowed. False tells the caller that the id is not handled here.
    switch (id) {
        case kBtnPlay:
        case kCmdViewerPlayPause:
            OnPlayPause();
            return true;
        case kBtnStop:
        case kCmdViewerStop:
            OnStop();
            return true;
        case kBtnMute:
        case kCmdViewerMute:
            OnMute();
            return true;
        case kBtnVolumeDown:
        case kCmdViewerVolumeDown:
            OnVolumeDown();
            return true;
        case kBtnVolumeUp:
        case kCmdViewerVolumeUp:
            OnVolumeUp();
            return true;
        case kBtnSceneStrip:
            OnToggleSceneStrip();
            return true;

        case kCmdViewerContextMenu:
        case kCmdViewerContextMenuApps:
            ShowContextMenu();
            return true;
        case kBtnFullScreen:
        case kCmdViewerFullScreen:
        case kCmdViewerFullScreenAltEnter:
            OnFullScreen();
            return true;
        default:
            return false;
    }
}

void DlgContentsViewer::OnPlayPause() {
    if (!IsIdle()) {
        return;
    }
    if (!controller_->IsSlideShow()) {
        if (!IsButtonEnabled(kBtnPlay)) {
            return;
        }
        // With a placeholder on show, play is refused unless the state has both bits; one of them
        // is not enough.
        if (placeholderKind_ != 0 && !Has(State(), kFfStateMediaPart | kFfStateStillPart)) {
            return;
        }
    }
    (void)RequestAction(kActionPlayPause);
}

// StopMovieOrRestart changes the state, so it is read beforehand. A movie's button picture follows
// the state after the call, a burst's the state before it.
void DlgContentsViewer::RunPlayPause() {
    const int32_t before = State();
    const bool slideShow = controller_->IsSlideShow();
    if ((before & kFfStateBurst) == 0) {
        (void)controller_->StopMovieOrRestart();
        const int32_t after = State();
        if (!slideShow) {
            if (after == 0x220 || after == 0x260) {
                SetPlayButtonImage(kPlayImagePlaying);
            } else if (after == 0x120 || after == 0x160) {
                SetPlayButtonImage(kPlayImageStopped);
            } else {
                SetPlayButtonImage(kPlayImageIdle);
            }
        }
        UpdateSlideShowPlayButton();
        return;
    }
    (void)KillTimer(kTimerAdvance);
    (void)KillTimer(kTimerFrame);
    (void)controller_->StopMovieOrRestart();
    // The state before the toggle tells the direction: 0x2A0, in which OnFrameTimer steps the
    // frames, is being left and gets the stopped picture, while 0x190 and 0x1A0 get the playing
    // one.
    if (before == 0x190 || before == 0x1A0) {
        SetPlayButtonImage(kPlayImagePlaying);
    } else if (before == 0x290 || before == 0x2A0) {
        SetPlayButtonImage(kPlayImageStopped);
    }
    UpdateSlideShowPlayButton();
}

void DlgContentsViewer::OnStop() {
    if (!IsIdle() || !IsButtonEnabled(kBtnStop) || controller_->IsSlideShow()) {
        return;
    }
    // Read before ShowStillPart, which may change it; the choice between burst and movie below
    // needs the state as it was when stop was asked for.
    const int32_t state = State();
    if (placeholderKind_ != 0 && (state & kFfStateMediaPart) == 0) {
        return;
    }
    (void)controller_->ShowStillPart(false);
    if ((state & kFfStateBurst) != 0) {
        (void)KillTimer(kTimerFrame);
        (void)KillTimer(kTimerAdvance);
        currentFrame_ = 0;
        contentView_->ClearContent();
        contentView_->GetPainter().SelectAllFrames();
    } else {
        // Rewinds before stopping, so the refresh at the end shows the start. SeekMovie does
        // nothing when no movie is open.
        SeekMovie(0, true);
        try {
            moviePlayer_.Stop();
        } catch (const SfDSFilterGraphManagerException&) {
        }
    }
    UpdateUiState();
    UpdatePlaybackDisplay();
    SetPlayButtonImage(kPlayImageIdle);
}

// ---- sound ----

void DlgContentsViewer::SetMuteButtonImage() {
    HostToolBarCtrl* bar = ToolBar(kIdSoundBar);
    // Without a sound bar the index is -1, which also keeps the code below from using the null
    // bar.
    const int index = bar != nullptr ? bar->CommandToIndex(kBtnMute) : -1;
    HostToolButton button;
    // The button is read, given its new picture and written back, so its other settings survive.
    if (index >= 0 && bar->GetButton(index, button)) {
        button.image = muted_ ? 0 : 1;
        (void)bar->SetButton(index, button);
    }
}

void DlgContentsViewer::OnMute() {
    if (!IsIdle() || !IsButtonEnabled(kBtnMute)) {
        return;
    }
    // The button's picture follows when the mixer reports the change.
    (void)soundVolume_.SetMute(!muted_);
}

void DlgContentsViewer::OnVolumeDown() {
    (void)soundVolume_.VolumeDown();
}

void DlgContentsViewer::OnVolumeUp() {
    (void)soundVolume_.VolumeUp();
}

// Takes volume and mute from the mixer, whoever changed them, and touches a control only when its
// value differs. A failed query leaves the control as it is. This is also where muted_ changes
// after OnMute.
intptr_t DlgContentsViewer::OnMixerControlChange() {
    int32_t volume = 0;
    if (volumeSlider_ != nullptr && soundVolume_.GetVolume(volume) &&
        volume != volumeSlider_->GetPos()) {
        volumeSlider_->SetPos(volume);
    }
    bool muted = false;
    if (soundVolume_.GetMute(muted) && muted != muted_) {
        muted_ = muted;
        SetMuteButtonImage();
    }
    return 0;
}

void DlgContentsViewer::OnToggleFitMode() {
    // Any value other than 1 turns into 1, so the result is 0 or 1 whatever was stored before.
    fitToWindow_ = fitToWindow_ != 1 ? 1 : 0;
    contentView_->GetPainter().SetFitToWindow(fitToWindow_);
    // The new mode changes the painter's display rectangle, and an open movie has to be moved to
    // match it.
    PlaceVideo();
    UpdateUiState();
}
