/*
 * Paints the thumbnail view in two passes: pass 0 draws group headers and the film bars behind
 * movies with scenes, pass 1 the cells with selection, frame, picture and caption. The constructor
 * settles which property the caption shows, and DrawInfoLine follows that choice for pictures and
 * movies alike. With scene browsing on, a movie is split into DrawFilmStrip for pass 0 and
 * DrawMovieCell for pass 1. Its scenes are drawn by their own visits, which extend their bands by
 * the same 11 pixels as the strip so that the two line up.
 */
#include "browser/view/BbUIDrawVisitorTile.h"

#include <algorithm>
#include <mutex>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/BbUIScreen.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfStringsManager.h"

namespace {

const XpColor kHeaderFill(222, 219, 203, 255);
constexpr int32_t kFontSize = 12;
constexpr int32_t kInfoFlags =
    BbTextFlag::kEndEllipsis | BbTextFlag::kVCenter | BbTextFlag::kCenter;

// " - " and the count text of the string table, looked up once per process.
const XpStringT& CountPattern() {
    // Callers that arrive during the first lookup wait for it, and the text then stays fixed: a
    // later change of the string table is not picked up.
    static std::once_flag once;
    static XpStringT pattern;
    std::call_once(once,
                   [] { pattern = XpStringT(u" - ") + XfGetString(u"Strings/ContentsCount"); });
    return pattern;
}

XpRect Shrunk(XpRect rect, int32_t n) {
    rect.Inflate(-n, -n);
    return rect;
}

bool IsHotOrFocused(const BbUIObject& object) {
    return object.TestFlags(BbUIFlag::kHot | BbUIFlag::kFocused);
}

}  // namespace

BbUIDrawVisitorTile::BbUIDrawVisitorTile(bool sceneBrowsing) : sceneBrowsing_(sceneBrowsing) {
    // Without an application or configuration the property stays 0, for which no converter is
    // made.
    int32_t property = 0;
    if (FfApplication* app = FfGetApplication()) {
        if (FfConfiguration* configuration = app->GetConfiguration()) {
            property = configuration->GetThumbnailInfoForFolderView();
        }
    }
    UseInfoProperty(property);
}

BbUIDrawVisitorTile::~BbUIDrawVisitorTile() = default;

void BbUIDrawVisitorTile::SetInfoPropertyForTesting(int32_t property) {
    UseInfoProperty(property);
}

// Sets the property and its converter together, because DrawInfoLine reads both and a converter
// left from another property would print the wrong text.
void BbUIDrawVisitorTile::UseInfoProperty(int32_t property) {
    infoProperty_ = property;
    infoConverter_ = property != 0 ? BbContentsToString::CreateConverter(property, false)
                                   : std::unique_ptr<BbContentsToString::IConverter>();
}

XpStringT BbUIDrawVisitorTile::FormatSceneTime(double seconds) {
    // 3725.9 becomes 3725 and prints as 01:02:05.
    const int32_t t = static_cast<int32_t>(seconds);  // whole seconds, truncated
    XpStringT text;
    text.Format(u"%02d:%02d:%02d", t / 3600, (t / 60) % 60, t % 60);
    return text;
}

void BbUIDrawVisitorTile::DrawGroupHeader(BbUIDrawVisitor& visitor, BbUIObjectGroup& group,
                                          const XpRect& rect) {
    const int32_t o = group.GetDrawOpacity();
    const XpColor fill = visitor.Fade(kHeaderFill, o);
    visitor.FillFramedRect(rect, fill, fill);
    BbTextManager* text = visitor.GetResources().text;
    // The bar is already filled at this point, so without a text manager the header still shows,
    // but blank.
    if (text == nullptr) {
        return;
    }
    const XpRect area = Shrunk(rect, 8);
    XpStringT count;
    // The pattern is itself the format string, and the group's visible count fills its
    // placeholder.
    count.Format(CountPattern().GetCStr(), group.GetVisibleCount());
    const XpStringT& title = group.GetTitle();
    const XpPoint titleSize = text->GetTextSize(title, kFontSize);
    const XpPoint countSize = text->GetTextSize(count, kFontSize);
    const XpColor color = visitor.Fade(BbUIDrawVisitor::kBlack, o);
    const int32_t top = area.top + (area.GetHeight() - titleSize.y) / 2;
    // The count is never shortened. In an area 200 wide, a title of 120 and a count of 50 stand
    // side by side; a title of 180 is cut to 150 with an ellipsis, and the count keeps the last 50
    // pixels.
    if (titleSize.x + countSize.x <= area.GetWidth()) {
        visitor.DrawTextAt(title, area.left, top, kFontSize, 0, color);
        visitor.DrawTextAt(count, area.left + titleSize.x, top, kFontSize, 0, color);
    } else {
        visitor.DrawTextInRect(title, XpRect(area.left, top, area.right - countSize.x, area.bottom),
                               kFontSize, BbTextFlag::kEndEllipsis, color);
        visitor.DrawTextAt(count, area.right - countSize.x, top, kFontSize, 0, color);
    }
}

void BbUIDrawVisitorTile::VisitGroup(BbUIObjectGroup* object) {
    if (GetPass() != 0 || object == nullptr || !IsVisible(*object)) {
        return;
    }
    XpRect rect = object->GetDrawRect();
    // Trimming 2 pixels above and below keeps the header's fill off the edges of its rectangle.
    rect.top += 2;
    rect.bottom -= 2;
    DrawGroupHeader(*this, *object, rect);
}

void BbUIDrawVisitorTile::VisitDay(BbUIObjectDay*) {}
void BbUIDrawVisitorTile::VisitMonth(BbUIObjectMonth*) {}
void BbUIDrawVisitorTile::VisitYear(BbUIObjectYear*) {}
void BbUIDrawVisitorTile::VisitWidget(BbUIObjectWidget*) {}
void BbUIDrawVisitorTile::VisitComposite(BbUIObjectComposite*) {}
void BbUIDrawVisitorTile::VisitObject(BbUIObject*) {}

void BbUIDrawVisitorTile::DrawInfoLine(BbUIObjectContents& object) {
    const XpRect& cell = object.GetDrawRect();
    // The caption is placed from the cell's bottom edge, not inside the cell, so it does not take
    // room from the picture.
    const int32_t top = cell.bottom + object.GetCaptionOffset();
    const XpRect line(cell.left, top, cell.right, top + 14);
    // The converter is asked first; the ranking is drawn as stars only when there is no converter
    // for it. With neither, the line stays empty.
    if (infoConverter_) {
        if (infoProperty_ == kBbUIInfoComment) {
            DrawComment(object, line, kFontSize, kInfoFlags, kBlack);
        } else {
            DrawTextInRect(infoConverter_->Convert(object.GetContentsPointer()), line, kFontSize,
                           kInfoFlags, Fade(kBlack, object.GetDrawOpacity()));
        }
    } else if (infoProperty_ == kBbUIInfoRanking) {
        DrawRanking(object, line);
    }
}

void BbUIDrawVisitorTile::VisitContents(BbUIObjectContents* object) {
    // Everything in a cell waits for pass 1, the selection fill included, so an object without
    // contents shows nothing at all.
    if (GetPass() != 1 || object == nullptr || !IsVisible(*object) ||
        object->GetContentsPointer() == nullptr) {
        return;
    }
    const XpRect full = object->GetDrawRect();
    XpRect inner = Shrunk(full, 1);
    if (object->IsSelected()) {
        FillRect(inner, GetScreen()->GetSelectionColor());
    }
    if (IsHotOrFocused(*object)) {
        FrameRect(full, GetScreen()->GetFrameColor());
    }
    // Together with the first inset the picture keeps 4 pixels from each edge: a cell 100 wide
    // leaves it 92, and selection fill and frame stay visible around it.
    inner.Inflate(-3, -3);
    DrawContentsDefault(*object, inner);
    DrawInfoLine(*object);
}

void BbUIDrawVisitorTile::VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) {
    if (object == nullptr) {
        return;
    }
    if (!sceneBrowsing_) {
        VisitContents(object);
    } else if (GetPass() == 0) {
        DrawFilmStrip(*object);
    } else if (GetPass() == 1) {
        DrawMovieCell(*object);
    }
}

void BbUIDrawVisitorTile::DrawFilmStrip(BbUIObjectContentsWithMetas& movie) {
    // The test uses the extended rectangle, since scenes can lie in the clip while the movie's own
    // cell is outside it.
    if (movie.GetMetaCount() == 0 || movie.GetDrawOpacity() <= 0 ||
        !XpRect::Intersects(movie.GetExtendedRect(), GetClipRect())) {
        return;
    }
    const XpRect& clip = GetClipRect();
    const int32_t o = movie.GetDrawOpacity();
    XpRect segment = movie.GetDrawRect();
    // Rows are told apart by the target top of GetRect, not by the drawn top, so cells still on
    // their way to their places are grouped by the row they will end in.
    int32_t segmentTargetTop = movie.GetRect().top;
    const auto bar = [&](XpRect rect) {
        rect.bottom += 11;
        DrawHeaderBarStyled(rect, o, false, 0);
    };
    // Index 0 is the movie itself and i - 1 its scenes, which makes the movie the first cell of
    // the strip.
    for (uint32_t i = 0; i <= movie.GetMetaCount(); ++i) {
        BbUIObject* object = i == 0 ? static_cast<BbUIObject*>(&movie) : movie.GetMetaPtr(i - 1);
        // A cell with zero opacity neither stretches the bar nor starts a new row.
        if (object == nullptr || object->GetOpacity() == 0) {
            continue;
        }
        const XpRect& target = object->GetRect();
        const XpRect& current = object->GetDrawRect();
        if (target.top == segmentTargetTop) {
            // The bar grows to the furthest right edge drawn so far, but takes top and bottom only
            // from a cell whose drawn edge has reached its target, so a moving cell does not drag
            // the bar up or down.
            segment.right = std::max(segment.right, current.right);
            if (target.top == current.top) {
                segment.top = current.top;
            }
            if (target.bottom == current.bottom) {
                segment.bottom = current.bottom;
            }
            continue;
        }
        // A new target top closes the row. The old bar runs on to the right edge of the clip and
        // the next starts at its left edge, so the strip reads as one film continued over the line
        // break.
        segment.right = clip.right;
        if (XpRect::Intersects(segment, clip)) {
            bar(segment);
        }
        segment = current;
        segment.left = clip.left;
        segmentTargetTop = target.top;
    }
    // No later cell closes the last row, so it is drawn here. When it is outside the clip, the
    // film's end pieces are left out as well.
    if (!XpRect::Intersects(segment, clip)) {
        return;
    }
    XpRect last = segment;
    last.bottom += 11;
    // Room for the end pieces: with the last cell ending at 320 the bar reaches 370 and the pieces
    // start at 336.
    last.right += 50;
    DrawHeaderBarStyled(last, o, false, 0);
    BbBadgeManager* badges = GetResources().badges;
    if (badges == nullptr) {
        return;
    }
    const int32_t x = last.right - 34;
    const XpSharedPtr<XpPixmapBase> upper = badges->GetBadge(BbBadgeManager::kFilmEndUpper);
    const XpSharedPtr<XpPixmapBase> middle = badges->GetBadge(BbBadgeManager::kFilmEndMiddle);
    const XpSharedPtr<XpPixmapBase> lower = badges->GetBadge(BbBadgeManager::kFilmEndLower);
    // from and to enclose the gap that the middle piece fills. They move inward by the height of
    // the upper and lower pieces, and a missing piece leaves its part to the middle one.
    int32_t from = last.top - 10;
    int32_t to = last.bottom;
    if (upper) {
        DrawPixmap(upper, x, from, upper->GetWidth(), upper->GetHeight(), o);
        from += upper->GetHeight();
    }
    if (lower) {
        to = last.bottom - lower->GetHeight();
        DrawPixmap(lower, x, to, lower->GetWidth(), lower->GetHeight(), o);
    }
    // A height of 0 would keep y from advancing. The last tile is cropped: a gap of 50 with a
    // piece 20 high is filled by 20, 20 and 10.
    if (middle && middle->GetHeight() > 0) {
        for (int32_t y = from; y < to; y += middle->GetHeight()) {
            const int32_t h = std::min(middle->GetHeight(), to - y);
            DrawPixmapRect(middle, x, y, middle->GetWidth(), h, 0, 0, middle->GetWidth(), h, o);
        }
    }
}

void BbUIDrawVisitorTile::DrawMovieCell(BbUIObjectContentsWithMetas& movie) {
    if (!IsVisible(movie) || movie.GetContentsPointer() == nullptr) {
        return;
    }
    const bool hasScenes = movie.GetMetaCount() > 0;
    const int32_t o = movie.GetDrawOpacity();
    const XpRect full = movie.GetDrawRect();
    XpRect band = full;
    // Only a movie with scenes lies on a film strip, so only then do its frame and selection bar
    // reach down over the strip's extra 11 pixels.
    if (hasScenes) {
        band.bottom += 11;
    }
    XpRect inner = Shrunk(full, 1);
    if (movie.IsSelected()) {
        // The selected bar is painted over the strip of pass 0; a movie without scenes has no
        // strip and gets the plain fill of an ordinary picture.
        if (hasScenes) {
            DrawHeaderBarStyled(band, o, true, 0);
        } else {
            FillRect(inner, GetScreen()->GetSelectionColor());
        }
    }
    if (IsHotOrFocused(movie)) {
        FrameRect(band, GetScreen()->GetFrameColor());
    }
    inner.Inflate(-3, -3);
    DrawContents(movie, inner, !hasScenes && !movie.IsSelected());
    if (movie.GetOpacity() > 0) {
        DrawInfoLine(movie);
    }
    if (hasScenes) {
        // The movie's cell stands for the start of the film, hence the fixed text. With the cell's
        // bottom at 100 the text box runs from 93 to 111, overlapping the picture's lowest 3
        // pixels.
        DrawTextInRect(u"00:00:00",
                       XpRect(band.left + 4, inner.bottom - 3, band.right, band.bottom), kFontSize,
                       0, Fade(kWhite, o));
    }
}

void BbUIDrawVisitorTile::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (GetPass() != 1 || object == nullptr || !IsVisible(*object) ||
        object->GetContentsPointer() == nullptr) {
        return;
    }
    const int32_t o = object->GetDrawOpacity();
    const XpRect full = object->GetDrawRect();
    XpRect band = full;
    // The time code needs this extension below the cell, and it is added for each scene without
    // asking whether scene browsing is on.
    band.bottom += 11;
    XpRect inner = Shrunk(full, 1);
    if (object->IsSelected()) {
        DrawHeaderBarStyled(band, o, true, 0);
    }
    if (IsHotOrFocused(*object)) {
        FrameRect(band, GetScreen()->GetFrameColor());
    }
    inner.Inflate(-3, -3);
    DrawSceneThumbnail(*object, inner, XpSharedPtr<XpPixmapBase>(), false);
    // Tests the scene's own opacity, while the colour fades by the drawn one; at 0 the picture may
    // still be drawn, but without a time code.
    if (object->GetOpacity() > 0) {
        DrawTextInRect(FormatSceneTime(object->GetRepresentativeTime()),
                       XpRect(band.left + 4, inner.bottom - 3, band.right, band.bottom), kFontSize,
                       0, Fade(kWhite, o));
    }
}
