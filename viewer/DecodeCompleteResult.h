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
constexpr int32_t kFfNotifyDecodeComplete = 20035;  // the full picture, or an edit's preview
constexpr int32_t kFfNotifyQuickImage = 20036;      // a cached or 1/8-scale picture to show first
constexpr int32_t kFfNotifyAskSave = 20049;         // the question whether to save the edits
constexpr int32_t kFfNotifyAskSaveAs = 20050;       // the save-as question with its name
constexpr int32_t kFfNotifyEditApplied = 20052;     // committed pictures changed, or an edit failed
