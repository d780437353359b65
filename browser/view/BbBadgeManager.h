// The small bitmaps the views draw over and around thumbnails and in the calendar and folder
// panes: the type badges of pictures and movies, the icons of thumbnails that could not be read,
// folder and tree-button images, the calendar navigator's parts, the day tabs, the film-roll edges
// and the ranking star. The 36 bitmaps are read by name from the resource folder's "bitmaps" on the
// first request (the folder the application's resource handle names, unless one is given); a
// missing or unreadable file leaves an empty entry at its index, which draws as nothing, so the
// indexes never shift. The application object owns the one instance, made without arguments.
// Safe from any thread: the load runs once under std::call_once (styles build their trees on the
// contents-notification thread while the UI thread draws), and the table is read-only after it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContents;

class BbBadgeManager {
  public:
    // The indexes of the table.
    enum Badge : uint32_t {
        kOutOfRanking = 0,
        kHighResolution = 1,
        kVoiceMemo = 2,
        kRaw = 3,
        kGps = 4,
        kMovie = 5,
        kHdv = 6,
        kAvcHd = 7,
        kEdited = 8,
        kStillBroken = 9,
        kStillUnknown = 10,
        kMovieBroken = 11,
        kMovieUnknown = 12,
        kFolder = 13,
        kFolderAllImages = 14,
        kFolderOpen = 15,
        kNetworkFolder = 16,
        kTreeCollapse = 17,
        kTreeExpand = 18,
        kTreeButtonYear = 19,
        kTreeButtonMonth = 20,
        kNavigatorPopup = 21,
        kNavigatorSeparator = 22,
        kNavigatorButtonPrevious = 23,
        kNavigatorButtonNext = 24,
        kDayTopTabWhite = 25,
        kDayTopTabRed = 26,
        kDayTopTabBlue = 27,
        kDayBottomTabWhite = 28,
        kDayBottomTabRed = 29,
        kDayBottomTabBlue = 30,
        kFilmEndUpper = 31,
        kFilmEndMiddle = 32,
        kFilmEndLower = 33,
        kFilmrollSeekbar = 34,
        kStar = 35,
    };
    static constexpr uint32_t kBadgeCount = 36;

    // Reads the application's resource folder at the first request.
    BbBadgeManager();
    // Reads `resourceFolder` instead.
    explicit BbBadgeManager(const XpStringT& resourceFolder);
    virtual ~BbBadgeManager();
    BbBadgeManager(const BbBadgeManager&) = delete;
    BbBadgeManager& operator=(const BbBadgeManager&) = delete;

    // Reads the table, once; every getter calls it first.
    void Load();
    // The bitmap of the index; empty above 35 or for a bitmap that could not be read.
    XpSharedPtr<XpPixmapBase> GetBadge(uint32_t index);
    // The badge of the contents' kind: out of ranking, high resolution, voice memo, high
    // definition or plain movie, raw file, GPS position, in this order of precedence; empty
    // when none applies.
    XpSharedPtr<XpPixmapBase> GetTypeBadge(BbContents& contents);
    // The broken icon for -1, the unknown icon for -2, empty otherwise.
    XpSharedPtr<XpPixmapBase> GetStateBadge(int32_t state);
    XpSharedPtr<XpPixmapBase> GetThumbnailStateBadge(BbContents& contents);
    // The day tab of a weekday (0 Sunday, red; 6 Saturday, blue; the others white).
    XpSharedPtr<XpPixmapBase> GetDayTab(int32_t weekday, bool top);

    // The file name of the index ("star.bmp"), null above 35.
    static const char16_t* GetBadgeName(uint32_t index);

  private:
    XpStringT folder_;
    bool ownFolder_ = false;
    std::once_flag loaded_;
    std::array<XpSharedPtr<XpPixmapBase>, kBadgeCount> badges_;
};
