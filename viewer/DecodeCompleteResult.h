// The results the viewer controller reports with its notifications (the payload of 20035, 20036,
// 20044 and 20052), and the ids of those notifications. Plain values; safe from any thread.
#pragma once

#include <cstdint>

enum DecodeCompleteResult : int32_t {
    kDecodeCompleteShown = 0,              // shown or applied
    kDecodeCompletePhotoNotAvailable = 1,  // the photo's file is not available
    kDecodeCompletePhotoBroken = 2,        // the photo could not be decoded
    kDecodeCompleteMovieNotAvailable = 3,  // the movie's file is not available
    kDecodeCompleteNoImage = 4,            // no image of a non-photo content, a broken part
    kDecodeCompleteRotationFailed = 5,     // the rotation failed
};

// The viewer controller's notifications to its window.
constexpr int32_t kFfNotifyDecodeComplete = 20035;   // the full picture, or an edit's preview
constexpr int32_t kFfNotifyQuickImage = 20036;       // a cached or 1/8-scale picture to show first
constexpr int32_t kFfNotifyQuickPreview = 20037;     // the colour tool's reduced preview is ready
constexpr int32_t kFfNotifyBurstDecoded = 20038;     // a burst photo's sequence can be shown
constexpr int32_t kFfNotifyUnsent = 20039;           // never sent; the window's table keeps it
constexpr int32_t kFfNotifyOpenMovie = 20040;        // open the movie of the play path
constexpr int32_t kFfNotifyPlayMovie = 20041;        // play the open movie
constexpr int32_t kFfNotifyStopMovie = 20042;        // stop playing
constexpr int32_t kFfNotifyCloseMovie = 20043;       // close the open movie
constexpr int32_t kFfNotifyRotated = 20044;          // the browser core finished a rotation
constexpr int32_t kFfNotifySaved = 20045;            // the edits were saved over the file
constexpr int32_t kFfNotifySaveFailed = 20046;       // saving over the file failed
constexpr int32_t kFfNotifySavedAsInserted = 20047;  // the saved copy was inserted at the index
constexpr int32_t kFfNotifySaveAsFailed = 20048;     // saving as a new file failed
constexpr int32_t kFfNotifyAskSave = 20049;          // the question whether to save the edits
constexpr int32_t kFfNotifyAskSaveAs = 20050;        // the save-as question with its name
constexpr int32_t kFfNotifyEditApplied = 20052;   // committed pictures changed, or an edit failed
constexpr int32_t kFfNotifyClipInserted = 20053;  // a trimmed movie clip was inserted at the index
