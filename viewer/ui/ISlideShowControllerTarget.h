// What the content view window and the slide-show bar ask of the viewer: playback, moving between
// contents, seeking, the end of the slide show, the fit toggle and a few questions about the
// content shown. The viewer dialog implements it. UI thread only.
#pragma once

class FfContentsViewerController;

class ISlideShowControllerTarget {
  public:
    virtual ~ISlideShowControllerTarget() = default;
    virtual void TogglePlay() = 0;
    virtual void Stop() = 0;
    virtual void ShowNext() = 0;
    virtual void ShowPrevious() = 0;
    virtual void ToggleMute() = 0;
    // position: thousandths of the movie's duration.
    virtual void SeekMovie(int position, bool final) = 0;
    virtual void EndMovieSeek() = 0;
    // index: frame 1 to 16 of a burst photo, 0 the whole picture.
    virtual void SeekMultiFrame(int index, bool keepTimers) = 0;
    virtual void EndMultiSeek() = 0;
    virtual void EndSlideShow() = 0;
    virtual void ToggleFitToWindow() = 0;
    virtual FfContentsViewerController* GetController() = 0;
    virtual bool IsMultiPicture() = 0;
    virtual bool IsMultiStopped() = 0;
    virtual bool IsMuted() = 0;
    virtual void ShowContextMenu() = 0;
    virtual bool IsFitOff() = 0;
    virtual bool IsFitOn() = 0;
    // 0 for a decoded picture, 1 to 4 for the placeholder icon shown instead.
    virtual int GetPlaceholderKind() = 0;
};
