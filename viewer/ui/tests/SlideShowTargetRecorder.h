// A slide-show target that records the calls it gets, answering with a controller the test set.
#pragma once

#include <string>
#include <vector>

#include "viewer/ui/ISlideShowControllerTarget.h"

// Commands append their own name to one shared list, so a test can check both which commands ran
// and in what order. Queries leave no entry and answer with constants or with the two public
// fields. No command changes an answer: after ToggleMute, IsMuted still says false.
class SlideShowTargetRecorder final : public ISlideShowControllerTarget {
  public:
    void TogglePlay() override { calls.push_back("TogglePlay"); }
    void Stop() override { calls.push_back("Stop"); }
    void ShowNext() override { calls.push_back("ShowNext"); }
    void ShowPrevious() override { calls.push_back("ShowPrevious"); }
    void ToggleMute() override { calls.push_back("ToggleMute"); }
    // The arguments are dropped, so seeks to two different positions leave identical entries.
    void SeekMovie(int, bool) override { calls.push_back("SeekMovie"); }
    void EndMovieSeek() override { calls.push_back("EndMovieSeek"); }
    void SeekMultiFrame(int, bool) override { calls.push_back("SeekMultiFrame"); }
    void EndMultiSeek() override { calls.push_back("EndMultiSeek"); }
    void EndSlideShow() override { calls.push_back("EndSlideShow"); }
    void ToggleFitToWindow() override { calls.push_back("ToggleFitToWindow"); }
    FfContentsViewerController* GetController() override { return controller; }
    bool IsMultiPicture() override { return false; }
    bool IsMultiStopped() override { return false; }
    bool IsMuted() override { return false; }
    void ShowContextMenu() override { calls.push_back("ShowContextMenu"); }
    bool IsFitOff() override { return false; }
    bool IsFitOn() override { return true; }
    int GetPlaceholderKind() override { return placeholderKind; }

    // Not owned: the recorder never deletes it, and GetController answers null until a test sets
    // it.
    FfContentsViewerController* controller = nullptr;
    int placeholderKind = 0;
    std::vector<std::string> calls;
};
