/*
 * Runs an edit text through the filter that accepts it, from one picture into another of the same
 * size. The overload without a manager only looks up the application's manager and forwards to the
 * first.
 */
#include "viewer/FfApplyFilterText.h"

#include <array>
#include <mutex>

#include "framework/FfApplication.h"
#include "viewer/FfImageFilterManager.h"

bool FfApplyFilterText(FfImageFilterManager& manager, const XpPixmapBase& source,
                       XpPixmapBase* destination, const XpStringT& text) {
    // The filter gets one width and height for both buffers, so the sizes and the 24-bit depth
    // must agree before raw pixel memory is handed over.
    if (destination == nullptr || destination->IsEmpty() || source.IsEmpty() ||
        destination->GetWidth() != source.GetWidth() ||
        destination->GetHeight() != source.GetHeight() || source.GetPlaneBitsPerPixel(0) != 24 ||
        destination->GetPlaneBitsPerPixel(0) != 24) {
        return false;
    }
    const XpStringA narrow = text.ToMultiByte();
    FxBase* filter = manager.FindByText(narrow.GetCStr());
    std::mutex* use = manager.GetUseLock(filter);
    if (filter == nullptr || use == nullptr) {
        return false;
    }
    // Apply is not given the text and works from what the parse left in the filter, so another
    // thread's parse must not come between.
    std::lock_guard<std::mutex> hold(*use);
    (void)filter->ParseParameterText(narrow.GetCStr());
    return filter->Apply(source.GetWidth(), source.GetHeight(), source.GetPixelMemory(),
                         destination->GetPixelMemory(), kFxApplyFlags);
}

bool FfApplyFilterText(const XpPixmapBase& source, XpPixmapBase* destination,
                       const XpStringT& text) {
    FfApplication* application = FfGetApplication();
    if (application == nullptr || application->GetImageFilterManager() == nullptr) {
        return false;
    }
    return FfApplyFilterText(*application->GetImageFilterManager(), source, destination, text);
}

bool FfFilterTextWritesEveryPixel(const XpStringT& text) {
    static constexpr std::array<const char16_t*, 4> kWholeFilters = {u"TONE", u"HLS ", u"AUTO",
                                                                     u"SHRP"};
    // Ids are four characters, hence the trailing space in "HLS "; a shorter text matches none.
    const XpStringT id = text.Left(4);
    for (const char16_t* whole : kWholeFilters) {
        if (id == whole) {
            return true;
        }
    }
    return false;
}
