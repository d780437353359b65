/*
 * Loads a fixed set of bitmaps on first use and picks one by index, by the kind of a picture, by a
 * thumbnail state or by weekday. Each lookup of a bitmap runs Load first, directly or through
 * another getter, and then hands out a shared pointer that may be empty, so callers must test it.
 * The load is not repeated: if no folder is known at the first request, the table stays empty for
 * the life of the object.
 */
#include "browser/view/BbBadgeManager.h"

#include <memory>

#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpFileTypeCodes.h"

namespace {

// Tied to the Badge enum by position alone, so a name added in the middle needs the same shift
// there. Too many names fail to compile, but too few leave null entries at the end.
const char16_t* const kNames[BbBadgeManager::kBadgeCount] = {
    u"OutOfRanking.bmp",
    u"iconHR.bmp",
    u"iconVM.bmp",
    u"iconRAW.bmp",
    u"iconGPS.bmp",
    u"iconMV.bmp",
    u"iconHDV.bmp",
    u"iconAVC_HD.bmp",
    u"iconEdited.bmp",
    u"IconStillBroken.bmp",
    u"IconStillUnknown.bmp",
    u"IconMovieBroken.bmp",
    u"IconMovieUnknown.bmp",
    u"Folder.bmp",
    u"FolderAllImages.bmp",
    u"FolderOpen.bmp",
    u"NetworkFolder.bmp",
    u"TreeCollapse.bmp",
    u"TreeExpand.bmp",
    u"TreeButtonYear.bmp",
    u"TreeButtonMonth.bmp",
    u"NavigatorPopup.bmp",
    u"NavigatorSeparator.bmp",
    u"NavigatorButtonPrevious.bmp",
    u"NavigatorButtonNext.bmp",
    u"DayTopTabWhite.bmp",
    u"DayTopTabRed.bmp",
    u"DayTopTabBlue.bmp",
    u"DayBottomTabWhite.bmp",
    u"DayBottomTabRed.bmp",
    u"DayBottomTabBlue.bmp",
    u"filmend_upper.bmp",
    u"filmend_middle.bmp",
    u"filmend_lower.bmp",
    u"FilmrollSeekbar.bmp",
    u"star.bmp",
};

// File types of the type badges.
constexpr XpFileType kHighResolutionType = kXpFileTypeJpegTwinRec;
constexpr XpFileType kVoiceMemoType = kXpFileTypeJpegVoice;
// Tested as a bit, so it covers a whole family of types; the other type constants here are
// compared for equality.
constexpr XpFileType kMovieBit = kXpFileTypeFamilyMovie;
constexpr XpFileType kHdvType = kXpFileTypeMpeg2TsTshv;
constexpr XpFileType kAvcHdType = kXpFileTypeMpeg2TsHdmv;
// The height must exceed this: 720 rows count as high definition, 576 do not.
constexpr int32_t kHighDefinitionHeight = 700;

}  // namespace

BbBadgeManager::BbBadgeManager() = default;

// `ownFolder_` is kept apart from the path, so an empty folder given here means no bitmaps and not
// a fallback to the application's folder.
BbBadgeManager::BbBadgeManager(const XpStringT& resourceFolder)
    : folder_(resourceFolder), ownFolder_(true) {}

BbBadgeManager::~BbBadgeManager() = default;

const char16_t* BbBadgeManager::GetBadgeName(uint32_t index) {
    return index < kBadgeCount ? kNames[index] : nullptr;
}

void BbBadgeManager::Load() {
    // Threads that arrive during the load wait for it to end. The early return for an empty folder
    // also counts as done.
    std::call_once(loaded_, [this] {
        XpStringT folder = folder_;
        if (!ownFolder_) {
            if (const FfApplication* app = FfGetApplication()) {
                folder = app->GetResourceHandle();
            }
        }
        if (folder.IsEmpty()) {
            return;
        }
        for (uint32_t i = 0; i < kBadgeCount; ++i) {
            std::unique_ptr<XpPixmapBase> bitmap = XpPixmapLoadFromResource(folder, kNames[i]);
            if (bitmap) {
                badges_[i] = XpSharedPtr<XpPixmapBase>(bitmap.release());
            }
        }
    });
}

XpSharedPtr<XpPixmapBase> BbBadgeManager::GetBadge(uint32_t index) {
    Load();
    return index < kBadgeCount ? badges_[index] : XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbBadgeManager::GetTypeBadge(BbContents& contents) {
    Load();
    // Comes before the type checks, so a negative ranking hides every other badge.
    if (contents.GetRanking() < 0) {
        return badges_[kOutOfRanking];
    }
    const XpFileType type = contents.GetFileType();
    if (type == kHighResolutionType) {
        return badges_[kHighResolution];
    }
    if (type == kVoiceMemoType) {
        return badges_[kVoiceMemo];
    }
    if ((type & kMovieBit) != 0) {
        XpPointTemplate<int32_t> size;
        // If the size cannot be read, or the picture is too low, even the two high-definition
        // types get the plain movie badge. This branch always returns, so a movie never reaches
        // the raw and GPS checks.
        if (contents.GetImageSize(&size) && size.y > kHighDefinitionHeight) {
            if (type == kHdvType) {
                return badges_[kHdv];
            }
            if (type == kAvcHdType) {
                return badges_[kAvcHd];
            }
        }
        return badges_[kMovie];
    }
    // Looks at every file of the contents, so one raw file among several is enough.
    for (int32_t i = 0; i < contents.GetFileCount(); ++i) {
        if (XpFileTypeGroup(contents.GetFileTypeAt(i)) == kXpFileTypeGroupRaw) {
            return badges_[kRaw];
        }
    }
    if (contents.GetGpsPosition().GetLatitude() != XpGeoPosition::kUnknown) {
        return badges_[kGps];
    }
    return XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbBadgeManager::GetStateBadge(int32_t state) {
    Load();
    if (state == -1) {
        return badges_[kStillBroken];
    }
    if (state == -2) {
        return badges_[kStillUnknown];
    }
    return XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbBadgeManager::GetThumbnailStateBadge(BbContents& contents) {
    return GetStateBadge(contents.GetThumbnailState());
}

XpSharedPtr<XpPixmapBase> BbBadgeManager::GetDayTab(int32_t weekday, bool top) {
    Load();
    if (weekday < 0 || weekday > 6) {
        return XpSharedPtr<XpPixmapBase>();
    }
    if (weekday == 0) {
        return badges_[top ? kDayTopTabRed : kDayBottomTabRed];
    }
    if (weekday == 6) {
        return badges_[top ? kDayTopTabBlue : kDayBottomTabBlue];
    }
    return badges_[top ? kDayTopTabWhite : kDayBottomTabWhite];
}
