/*
 * Places pictures, and movies with their scenes, in a wrapping grid or a single-column list under
 * group headers, and draws them. Arrange first offers the work to ArrangeUniform, which describes
 * the places by a geometry in the row table; where that refuses, Arrange walks the rows one by
 * one. Where both can do the work they must agree, so a change to one needs its match in the
 * other. KeepAnchor then scrolls so that an anchor object keeps its place in the view, and
 * SetViewRect picks the next anchor. A row may lack an object; the table then carries its place
 * and flags.
 */
#include "browser/view/BbUIArrangerTile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbUIDrawVisitorTile.h"
#include "browser/view/BbUIGridGeometry.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpFileTypeCodes.h"

namespace {

constexpr uint32_t kKeptFlagsMask = 0xFDFFFFFE;  // all but selected and scene-selected
// Tested as a bit mask against the file type; a match gets a 4:3 cell whatever its image size.
constexpr XpFileType kAlwaysFourByThree = kXpFileTypeFamilyMovie;

// The settings of a grid pass, from the program's configuration (defaults without one).
struct GridSettings {
    bool align = true;
    bool info = false;
};

// A missing application or configuration leaves the defaults: aligned, without the information
// line.
GridSettings ReadSettings() {
    GridSettings settings;
    if (FfApplication* app = FfGetApplication()) {
        if (FfConfiguration* configuration = app->GetConfiguration()) {
            settings.align = configuration->IsAlignPhotoToGrid();
            settings.info = configuration->GetThumbnailInfoForFolderView() != 0;
        }
    }
    return settings;
}

// Shown with its own rectangle, or collapsed to its left edge and transparent.
void Place(BbUIObject& object, const XpRect& rect, bool shown) {
    if (shown) {
        object.SetRect(rect);
        object.SetOpacity(255);
    } else {
        // The width goes but the height stays, so a caption offset reckoned from the bottom edge
        // still fits.
        object.SetRect(XpRect(rect.left, rect.top, rect.left, rect.bottom));
        object.SetOpacity(0);
    }
}

void SetCaption(BbUIObject& object, int32_t offset) {
    if (auto* contents = dynamic_cast<BbUIObjectContents*>(&object)) {
        contents->SetCaptionOffset(offset);
    }
}

}  // namespace

// One thing the grid places: a row's object, its row, or both (a scene has no row).
struct BbUIGridCell {
    // Both pointers are borrowed for the pass. At least one must be set, as GetRect falls back to
    // the row without testing it.
    BbUIObject* object = nullptr;
    BbUIRow* row = nullptr;

    void Place(const XpRect& rect, bool shown) const {
        if (object != nullptr) {
            ::Place(*object, rect, shown);
        }
        if (row != nullptr) {
            row->rect = shown ? rect : XpRect(rect.left, rect.top, rect.left, rect.bottom);
            row->opacity = shown ? 255 : 0;
        }
    }
    void SetCaption(int32_t offset) const {
        if (object != nullptr) {
            ::SetCaption(*object, offset);
        }
        if (row != nullptr) {
            // The row keeps 16 bits: this is a distance from the picture's bottom, not a position
            // in the content.
            row->captionOffset = static_cast<int16_t>(offset);
        }
    }
    XpRect GetRect() const { return object != nullptr ? object->GetRect() : row->rect; }
    void Offset(int32_t dx) const {
        if (object != nullptr) {
            object->GetRect().Offset(dx, 0);
        }
        if (row != nullptr) {
            row->rect.Offset(dx, 0);
        }
    }
};

namespace {

// The row's cell and the scenes of its object (`movie` is the object as a movie, or null), in
// the order the grid places them, into `cells`: one vector for the whole pass.
void ChildAndScenes(const BbUIGridCell& owner, BbUIObjectContentsWithMetas* movie,
                    std::vector<BbUIGridCell>& cells) {
    cells.clear();
    // The owner stays at index 0; the walk takes any later index for a scene.
    cells.push_back(owner);
    if (movie != nullptr) {
        for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
            if (BbUIObjectContentsMeta* meta = movie->GetMetaPtr(i)) {
                cells.push_back(BbUIGridCell{meta, nullptr});
            }
        }
    }
}

// Shown in the grid: the owner and the scene are visible, and a scene is not the movie's start.
bool IsShown(bool ownerVisible, const BbUIGridCell& cell, bool isScene) {
    if (!ownerVisible) {
        return false;
    }
    if (isScene) {
        const auto* meta = dynamic_cast<const BbUIObjectContentsMeta*>(cell.object);
        return meta != nullptr && meta->IsVisible() && !meta->IsAtStart();
    }
    return true;
}

// For a movie the result depends on UpdateExtendedSize or ResetExtendedSize having run after the
// last placing.
XpRect ExtendedRect(const BbUIObject& object) {
    if (const auto* movie = dynamic_cast<const BbUIObjectContentsWithMetas*>(&object)) {
        return movie->GetExtendedRect();
    }
    return object.GetRect();
}

const BbContents* ContentsOf(const BbUIObject* object) {
    const auto* contents = dynamic_cast<const BbUIObjectContents*>(object);
    return contents != nullptr ? contents->GetContentsPointer() : nullptr;
}

// Moves the line's k-th cell right by k x spread.
void Spread(const std::vector<BbUIGridCell>& line, int32_t spread) {
    // A spread of 15 moves three cells by 0, 15 and 30, so the first stays and the gaps grow
    // alike.
    for (size_t k = 0; k < line.size(); ++k) {
        line[k].Offset(static_cast<int32_t>(k) * spread);
    }
}

}  // namespace

BbUIArrangerTile::BbUIArrangerTile(BbUIStyleThumbnail* style)
    : BbUIArranger(style), thumbnailStyle_(style) {}

BbUIArrangerTile::~BbUIArrangerTile() = default;

void BbUIArrangerTile::PrepareObjects(BbUIStyleThumbnail& style, bool resetAllFlags) {
    const XpSharedPtr<BbUIObjectComposite> layer1 = style.GetLayer1();
    const uint32_t clear = resetAllFlags ? 0xFFFFFFFFu : kKeptFlagsMask;
    const auto prepare = [clear](BbUIObject& object) {
        // Clearing comes first: the full mask would wipe the mouse target flag if that were set
        // before.
        object.ModifyFlags(0, clear, 0);
        object.ModifyFlags(BbUIFlag::kMouseTarget, 0, 0);
        object.SetCommand(kBbUICommandContentsClicked, 0);
    };
    if (layer1) {
        BbUIRowTable* table = BbUIRowTable::Of(layer1);
        const BbUIObjectVector& children = layer1->GetChildVector();
        for (size_t i = 0; i < children.size(); ++i) {
            BbUIObject* child = children[i].get();
            if (child == nullptr) {
                // A row without an object has its flags in the table, where they get the same
                // change.
                if (table != nullptr) {
                    (void)table->ModifyFlags(static_cast<uint32_t>(i), 0, clear, 0);
                    (void)table->ModifyFlags(static_cast<uint32_t>(i), BbUIFlag::kMouseTarget, 0,
                                             0);
                }
                continue;
            }
            prepare(*child);
            if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child)) {
                for (uint32_t m = 0; m < movie->GetMetaCount(); ++m) {
                    if (BbUIObjectContentsMeta* meta = movie->GetMetaPtr(m)) {
                        prepare(*meta);
                    }
                }
            }
        }
    }
    RefreshTargets(style);
}

void BbUIArrangerTile::RefreshTargets(BbUIStyleThumbnail& style) {
    const XpSharedPtr<BbUIObjectComposite> layer4 = style.GetLayer4();
    const XpSharedPtr<BbUIObjectComposite> layer1 = style.GetLayer1();
    if (!layer4) {
        return;
    }
    // Emptied before layer 1 is looked at, so a missing layer 1 leaves no old targets behind.
    layer4->RemoveAll();
    if (!layer1) {
        return;
    }
    const BbUIObjectVector& children = layer1->GetChildVector();
    std::vector<uint32_t> made;
    if (BbUIRowTable* table = BbUIRowTable::Of(layer1)) {
        made = table->GetObjectIndexes();
        // Sorting puts the targets in row order, as the branch without a table does, whatever
        // order the table gives.
        std::sort(made.begin(), made.end());
    } else {
        for (uint32_t i = 0; i < children.size(); ++i) {
            made.push_back(i);
        }
    }
    for (const uint32_t i : made) {
        const XpSharedPtr<BbUIObject>& child = children[i];
        if (!child) {
            continue;
        }
        layer4->AddChild(child);
        if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child.get())) {
            for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
                if (const XpSharedPtr<BbUIObjectContentsMeta> meta = movie->GetMeta(i)) {
                    layer4->AddChild(meta);
                }
            }
        }
    }
}

void BbUIArrangerTile::Prepare(bool resetAllFlags) {
    AssertStyleLocked();
    PrepareObjects(*thumbnailStyle_, resetAllFlags);
}

// Fits the picture into a square of the given edge and adds 8 each way. 4:3 stands in for movies,
// missing contents and images without a positive size. At edge 112 a 4:3 picture takes 112 x 84,
// and so a cell of 120 x 92.
XpPoint BbUIArrangerTile::CellPictureSize(const BbContents* contents, int32_t edge) {
    XpPoint size(4, 3);
    if (contents != nullptr && (contents->GetFileType() & kAlwaysFourByThree) == 0) {
        XpPoint own;
        if (contents->GetImageSize(&own) && own.x > 0 && own.y > 0) {
            size = own;
        }
    }
    int32_t w = 0;
    int32_t h = 0;
    XpFitSizeInside(size.x, size.y, edge, edge, w, h);
    return XpPoint(w + 8, h + 8);
}

// Rows with equal keys have cells of equal height at a given edge, which lets ArrangeUniform
// measure one sample per key. The size must therefore be chosen exactly as in CellPictureSize.
// Dividing by the common divisor brings like shapes together: 4000 x 3000 and 1600 x 1200 both
// give 4 in the upper half and 3 in the lower. A wide shape has a nonzero upper half, so it cannot
// collide with 0.
uint64_t BbUIArrangerTile::CellShapeKey(const BbContents* contents) {
    XpPoint size(4, 3);
    if (contents != nullptr && (contents->GetFileType() & kAlwaysFourByThree) == 0) {
        XpPoint own;
        if (contents->GetImageSize(&own) && own.x > 0 && own.y > 0) {
            size = own;
        }
    }
    if (size.x <= size.y) {
        return 0;  // the cell is as high as the edge
    }
    const int32_t common = std::gcd(size.x, size.y);
    return (uint64_t{static_cast<uint32_t>(size.x / common)} << 32) |
           static_cast<uint32_t>(size.y / common);
}

bool BbUIArrangerTile::IsSceneBrowsing(const BbUIStyleThumbnail& style) {
    const XpSharedPtr<IBbUIFilter> manager = style.GetFilterManager();
    return manager && manager->IsSceneBrowsing();
}

// Runs when the objects have their new places but the view is still at the origin, so the anchor's
// top is a content position, while the anchor point holds its former distance from the view's top.
// An anchor once at 150 and now at 900 gives a scroll top of 750 and appears at 150 again. The
// anchor must be read before the closing SetViewRect, which chooses a new one.
void BbUIArrangerTile::KeepAnchor(BbUIStyleThumbnail& style, BbUIArranger& arranger,
                                  XpRect& scroll) {
    if (const XpSharedPtr<BbUIObject>& anchor = style.GetAnchor()) {
        scroll.Offset(-style.GetAnchorPoint().x, anchor->GetRect().top - style.GetAnchorPoint().y);
    } else {
        // No object: the view keeps the place the anchor point tells (the top after a sort).
        scroll.Offset(0, style.GetAnchorPoint().y);
    }
    (void)arranger.SetViewRect(scroll);
}

int32_t BbUIArrangerTile::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleThumbnail& style = *thumbnailStyle_;
    const GridSettings settings = ReadSettings();
    const bool listMode = style.IsListMode();
    const bool scenes = IsSceneBrowsing(style);
    const double zoom = style.GetZoom();

    const int32_t W = layout.GetWidth();
    const int32_t H = view.GetHeight();
    content = XpRect(0, 0, W, 0);
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = XpRect(0, 0, W, H);

    // The cell edge; a plain truncation (the layout is defined by it, not by a rounding mode).
    const int32_t E = listMode ? W - 16 : static_cast<int32_t>(zoom * 112.0);
    SetItemSize(XpPoint(E, E));
    const int32_t I = settings.info ? 17 : 0;
    const int32_t extra = settings.info && scenes ? 5 : 0;
    // B is the caption's distance from the line's top, P the distance from line to line. At zoom 1
    // with information shown, E = 112 gives B = 119 and P = 145; scene browsing adds 5 to both.
    const int32_t B = E + 7 + extra;
    const int32_t P = E + 16 + I + extra;
    if (listMode) {
        // Divides the edge by 3 until three such margins fit the height: E = 700 and H = 600 go
        // through 233 to 77. For a view without height it runs down to 0.
        int32_t n = E;
        while (n > 0 && H < 3 * n) {
            n /= 3;
        }
        XpRect margins = GetMargins();
        margins.top = n;
        margins.bottom = n;
        SetMargins(margins);
    }

    auto* layer1 = dynamic_cast<BbUIObjectCompositeWithGroups*>(style.GetLayer1().get());
    if (layer1 == nullptr) {
        (void)SetViewRect(scroll);
        return 0;
    }
    const bool grouped = layer1->IsGrouped();
    // Ungrouped rows still lie in groups, whose headers then have neither height nor opacity.
    const int32_t G = grouped ? 36 : 0;
    const int32_t headerOpacity = grouped ? 255 : 0;
    int32_t x = 8;
    int32_t y = 0;
    int32_t shown = 0;
    BbUIRowTable* table = BbUIRowTable::Of(layer1);
    const BbUIObjectVector& children = layer1->GetChildVector();
    const int64_t childCount = static_cast<int64_t>(children.size());

    if (table != nullptr) {
        // Unaligned lines depend on the width of each cell and so need the walk. ArrangeUniform
        // refuses before it places any group, so the walk can begin at the top after a refusal.
        if ((settings.align || listMode) && !walkForTesting_ &&
            ArrangeUniform(
                *table,
                UniformCells{E, P, B, I, W, G, headerOpacity, style.GetAwaitedRowCount(), listMode},
                content)) {
            // When the content is no higher than the view, the headers reach across the view's
            // width instead of the layout's.
            if (H >= content.GetHeight()) {
                SetGroupsRight(*layer1, view.GetWidth());
            }
            KeepAnchor(style, *this, scroll);
            return 0;
        }
        // The walk below places every row itself.
        table->ClearGeometry();
    }

    for (int32_t g = 0; g < layer1->GetGroupCount(); ++g) {
        const XpSharedPtr<BbUIObjectGroup> group = layer1->GetGroup(g);
        if (!group) {
            continue;
        }
        const auto [first, end] = OpenGroup(*group, childCount, W, G, headerOpacity, y);
        // The count of shown rows runs on over the groups; the difference from this value is the
        // group's own share.
        const int32_t before = shown;

        std::vector<BbUIGridCell> row;
        std::vector<BbUIGridCell> objects;
        int32_t lastSpread = 0;
        for (int64_t i = first; i < end; ++i) {
            BbUIObject* child = children[static_cast<size_t>(i)].get();
            BbUIRow* owned =
                table != nullptr ? &table->GetRowMutable(static_cast<uint32_t>(i)) : nullptr;
            if (child == nullptr && owned == nullptr) {
                continue;
            }
            const BbUIGridCell owner{child, owned};
            // Without an object the row's own filter flag decides.
            const bool ownerVisible = child != nullptr
                                          ? child->IsVisible()
                                          : (owned->flags & BbUIFlag::kFilteredOut) == 0;
            if (ownerVisible) {
                ++shown;
            }
            auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child);
            const XpPoint cell =
                CellPictureSize(child != nullptr ? ContentsOf(child) : owned->contents.get(), E);
            const int32_t cw = cell.x;
            const int32_t ch = cell.y;
            if (listMode) {
                // In list mode x stays 8. A row filtered out leaves y alone, so the next one takes
                // its place. Scenes are not placed here, hence the reset of the movie's extended
                // size.
                const int32_t left = x + (E + 8 - cw) / 2;
                owner.Place(XpRect(left, y, left + cw, y + ch), ownerVisible);
                if (ownerVisible) {
                    y += ch + 8 + I;
                }
                owner.SetCaption(3);
                if (movie != nullptr) {
                    movie->ResetExtendedSize();
                }
                continue;
            }
            ChildAndScenes(owner, movie, objects);
            for (size_t k = 0; k < objects.size(); ++k) {
                const BbUIGridCell& object = objects[k];
                const bool isScene = k > 0;
                const bool objectShown = IsShown(ownerVisible, object, isScene);
                // A group's first cell stays on its line however narrow the view is; a wrap there
                // would leave an empty line under the header.
                const bool mayWrap = i != first || isScene;
                if (settings.align) {
                    // Slots are E + 16 apart: with E = 112 and W = 400 cells start at 8, 136 and
                    // 264, and the next, at 392, wraps. Visibility is not asked, so a hidden cell
                    // can begin a new line too, which ArrangeUniform has to allow for.
                    if (x + E + 8 > W - 8 && mayWrap) {
                        y += P;
                        x = 8;
                    }
                    // Centres the cell in its slot: one of 120 x 92 at edge 112 lies 14 below the
                    // line's top.
                    const int32_t left = x + (E + 8 - cw) / 2;
                    const int32_t top = y + (E + 8 - ch) / 2;
                    const XpRect rect(left, top, left + cw, top + ch);
                    object.Place(rect, objectShown);
                    if (objectShown) {
                        x += E + 16;
                    }
                    // Reckoned from the cell's bottom, so the captions of a line stand at one
                    // height: the cell above ends at y + 106 and with B = 119 gets 13.
                    object.SetCaption(y + B - rect.bottom);
                } else if (objectShown) {
                    if (cw + x > W - 8 && mayWrap) {
                        const int32_t n = static_cast<int32_t>(row.size()) - 1;
                        if (n > 0) {
                            // Shares the room left at the right among the gaps: W = 400, x = 362
                            // and three cells give 30 / 2 = 15. As x already includes the 8 after
                            // the last cell, that cell's right edge goes from 354 to 384, 16 short
                            // of W.
                            const int32_t s = (W - x - 8) / n;
                            lastSpread = s;
                            if (s > 0) {
                                Spread(row, s);
                            }
                        }
                        y += P;
                        x = 8;
                        row.clear();
                    }
                    const int32_t top = y + (E + 8 - ch) / 2;
                    const XpRect rect(x, top, x + cw, top + ch);
                    object.Place(rect, true);
                    object.SetCaption(y + B - rect.bottom);
                    x += cw + 8;
                    row.push_back(object);
                } else {
                    // A hidden cell takes no room: x does not advance, and the cell does not join
                    // the line, so it gets no spread either.
                    const int32_t top = y + (E + 8 - ch) / 2;
                    const XpRect rect(x, top, x, top + ch);
                    object.Place(rect, false);
                    object.SetCaption(y + E + 7 - rect.bottom);
                }
            }
            if (movie != nullptr) {
                movie->UpdateExtendedSize();
            }
            // An empty slot, or 58 pixels in an unaligned grid, parts a movie with scenes from
            // what follows. At x = 8 the line is still empty and needs no gap.
            if (scenes && movie != nullptr && movie->GetMetaCount() > 0 && x != 8) {
                x += settings.align ? E + 16 : 58;
            }
        }
        if (!settings.align && !listMode && row.size() >= 2 && lastSpread > 0) {
            const int32_t n = static_cast<int32_t>(row.size()) - 1;
            // The last line is spread no wider than the one wrapped before it, so a few cells are
            // not stretched over the whole width. In a group of a single line lastSpread is 0 and
            // the cells stay as placed.
            const int32_t s = std::min((W - row.back().GetRect().right - 16) / n, lastSpread);
            if (s > 0) {
                Spread(row, s);
            }
        }
        CloseGroup(*group, shown - before, G, y);
        // An x past 8 means a line is still open; its own height is added, less than a full pitch.
        // In list mode y has already moved on with the shown rows.
        if (shown != before && x != 8) {
            y += E + 8 + I;
            x = 8;
        }
    }

    // Looks backwards for the last shown row, whose caption ends the content; a movie counts with
    // its extended rectangle. With nothing shown the bottom stays 0.
    for (int64_t i = childCount - 1; i >= 0; --i) {
        const BbUIObject* child = children[static_cast<size_t>(i)].get();
        if (child != nullptr && child->IsVisible()) {
            const auto* contents = dynamic_cast<const BbUIObjectContents*>(child);
            content.bottom = ExtendedRect(*child).bottom +
                             (contents != nullptr ? contents->GetCaptionOffset() : 0) + I;
            break;
        }
        if (child == nullptr && table != nullptr && table->IsRowVisible(static_cast<uint32_t>(i))) {
            const BbUIRow& last = table->GetRow(static_cast<uint32_t>(i));
            content.bottom = last.rect.bottom + last.captionOffset + I;
            break;
        }
    }
    if (H >= content.GetHeight()) {
        SetGroupsRight(*layer1, view.GetWidth());
    }
    KeepAnchor(style, *this, scroll);
    return 0;
}

bool BbUIArrangerTile::ArrangeUniform(BbUIRowTable& table, const UniformCells& cells,
                                      XpRect& content) {
    // Uniform: every row shown in one slot (no scenes beside a movie), the groups hold the rows
    // one after another from the first to the last, and in list mode every cell is as high.
    const int64_t rowCount = table.GetRowCount();
    const int32_t groupCount = table.GetGroupCount();
    const int32_t E = cells.edge;
    // A list narrower than its margins fits a picture into a negative edge, where the height no
    // longer follows from the shape: it is walked.
    if (table.HasRowsKeepingObjects() || (cells.list && E <= 0)) {
        return false;
    }
    const std::shared_ptr<const BbUIGridGeometry::ListRows> list =
        cells.list ? table.GetListRows(&BbUIArrangerTile::CellShapeKey) : nullptr;
    if (cells.list && !list) {
        return false;
    }
    const std::shared_ptr<const BbUIGridGeometry::ShownRows> shown = table.GetShownRows();
    // A row filtered out in a grid narrower than two cells' room starts a line of its own in a
    // walk: such a grid is walked.
    if (shown && !cells.list && cells.width < E + 24) {
        return false;
    }
    std::vector<XpSharedPtr<BbUIObjectGroup>> groups;
    groups.reserve(static_cast<size_t>(std::max(groupCount, 0)));
    int64_t next = 0;
    for (int32_t g = 0; g < groupCount; ++g) {
        XpSharedPtr<BbUIObjectGroup> group = table.GetGroup(g);
        if (!group) {
            continue;
        }
        const int64_t first = std::max(0, group->GetFirstIndex());
        const int64_t end =
            std::min<int64_t>(int64_t{group->GetFirstIndex()} + group->GetCount(), rowCount);
        // Checks that the groups follow one another without gap or overlap: for nine rows, 0 to 5
        // and 5 to 9 pass, 0 to 5 and 6 to 9 do not. Empty groups are kept without this check, as
        // their headers still have to be closed.
        if (end > first) {
            if (first != next) {
                return false;
            }
            next = end;
        }
        groups.push_back(std::move(group));
    }
    if (next != rowCount) {
        return false;
    }
    // Counts the shown rows ahead of a row. With row 2 of five filtered out the counts are 0, 1,
    // 2, 2, 3, 4, so a group from 2 to 5 shows 4 - 2 = 2 rows. The end of the last group is asked
    // for too, so the counts need one entry more than there are rows.
    const auto shownBefore = [&](int64_t row) {
        return shown ? int64_t{shown->before[static_cast<size_t>(row)]} : row;
    };

    // In list mode one column of cells as wide as the view, each line as high as its cell.
    std::vector<int32_t> heights;
    std::vector<int32_t> pitches;
    if (list) {
        // One sample speaks for the rows of its shape, since equal keys mean equal cell heights.
        for (const uint32_t sample : list->samples) {
            heights.push_back(CellPictureSize(table.GetContentsPointer(sample), E).y);
            pitches.push_back(heights.back() + 8 + cells.info);
        }
    }
    // In list mode this is the first shape's pitch; further down it stands for the awaited rows,
    // whose shapes are not known here.
    const int32_t linePitch = pitches.empty() ? cells.linePitch : pitches.front();
    BbUIGridGeometry geometry(8, E + 16,
                              cells.list ? 1 : BbUIGridGeometry::ColumnsFor(cells.width, E),
                              linePitch, heights.empty() ? E + 8 + cells.info : heights.front());
    geometry.SetCell(E, cells.captionBase);
    geometry.SetShownRows(shown);
    if (list) {
        // The same caption offset of 3 that the walk gives in list mode.
        geometry.SetTopAligned(3);
        geometry.SetListRows(list, pitches, heights);
    }
    int32_t y = 0;
    for (const XpSharedPtr<BbUIObjectGroup>& group : groups) {
        const auto [first, end] =
            OpenGroup(*group, rowCount, cells.width, cells.headerHeight, cells.headerOpacity, y);
        const int64_t firstShown = end > first ? shownBefore(first) : 0;
        const int32_t count = end > first ? static_cast<int32_t>(shownBefore(end) - firstShown) : 0;
        // Entered before CloseGroup, while y is still below the header: the walk puts hidden rows
        // there too, even in a group whose header is then withdrawn.
        if ((shown || list) && end > first) {
            geometry.AddRowGroup(BbUIGridGeometry::RowGroup{static_cast<uint32_t>(first),
                                                            static_cast<uint32_t>(end - first),
                                                            static_cast<uint32_t>(firstShown), y});
        }
        CloseGroup(*group, count, cells.headerHeight, y);
        if (count > 0) {
            const int64_t lines = geometry.LinesOf(static_cast<uint32_t>(count));
            geometry.AddGroup(static_cast<uint32_t>(firstShown), static_cast<uint32_t>(count), y);
            if (list) {
                y += static_cast<int32_t>(
                    geometry.ListSpan(static_cast<uint32_t>(first), static_cast<uint32_t>(end)));
            } else if (shownBefore(end) == shownBefore(end - 1) &&
                       count % geometry.GetColumns() == 0) {
                // A full last line followed by a row filtered out: the walk has begun the next
                // line for that row, and the group ends at its top.
                y += static_cast<int32_t>(lines * linePitch);
            } else {
                // The group's last line ends the group: its cells' height and their captions'.
                y += static_cast<int32_t>((lines - 1) * linePitch) + E + 8 + cells.info;
            }
        }
    }
    // Must come before the loop and the extent below, which read the rows' places back from the
    // table.
    table.SetGeometry(geometry, &CellPictureSize);

    // The objects there are take their rows' places.
    for (const uint32_t i : table.GetObjectIndexes()) {
        BbUIObject* object = table.GetObjectAt(i);
        if (object == nullptr) {
            continue;
        }
        ::Place(*object, table.GetRowRect(i), table.GetRowOpacity(i) > 0);
        ::SetCaption(*object, table.GetRowCaption(i));
        if (auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(object)) {
            if (cells.list) {
                movie->ResetExtendedSize();
            } else {
                movie->UpdateExtendedSize();
            }
        }
    }
    // The extent ends below the last shown row's caption.
    const int64_t lastShown =
        shown ? (shown->rows.empty() ? -1 : int64_t{shown->rows.back()}) : rowCount - 1;
    if (lastShown >= 0) {
        const auto last = static_cast<uint32_t>(lastShown);
        content.bottom = table.GetRowRect(last).bottom + table.GetRowCaption(last) + cells.info;
    }
    // Rows still to come follow the last group's: the extent reaches the line the last of them
    // will take.
    if (cells.awaitedRows > rowCount && !geometry.GetGroups().empty()) {
        // With 7 of 20 rows present in three columns, 3 lines grow to 7, so four pitches are
        // added. The sum is made in 64 bits and capped before it is narrowed.
        const BbUIGridGeometry::Group& group = geometry.GetGroups().back();
        const int64_t more =
            geometry.LinesOf(group.count + static_cast<uint32_t>(cells.awaitedRows - rowCount)) -
            geometry.LinesOf(group.count);
        content.bottom = static_cast<int32_t>(std::min<int64_t>(
            content.bottom + more * linePitch, std::numeric_limits<int32_t>::max()));
    }
    return true;
}

BbUIArrangerTile::GroupSpan BbUIArrangerTile::OpenGroup(BbUIObjectGroup& group, int64_t childCount,
                                                        int32_t width, int32_t height,
                                                        int32_t opacity, int32_t& y) {
    GroupSpan span;
    // The end is reckoned from the group's own first index, so rows below 0 are cut off, not
    // shifted: first index -1 with 3 rows gives 0 to 2. An end at or before the first means an
    // empty group.
    span.first = std::max(0, group.GetFirstIndex());
    span.end = std::min<int64_t>(int64_t{group.GetFirstIndex()} + group.GetCount(), childCount);
    group.SetRect(XpRect(0, y, width, y + height));
    group.SetOpacity(opacity);
    group.SetFlagsWord(kGroupHeaderFlags);
    y += height;
    return span;
}

// Must follow OpenGroup with the same height: a group that shows nothing gives that height back
// and hides its header, so the next group takes its place. Its visible count is then left as it
// was.
void BbUIArrangerTile::CloseGroup(BbUIObjectGroup& group, int32_t shownInGroup, int32_t height,
                                  int32_t& y) {
    if (shownInGroup > 0) {
        group.SetVisibleCount(shownInGroup);
    } else {
        group.SetOpacity(0);
        y -= height;
    }
}

void BbUIArrangerTile::SetGroupsRight(BbUIObjectCompositeWithGroups& layer1, int32_t right) {
    for (const XpSharedPtr<BbUIObject>& group : layer1.GetGroups()->GetChildVector()) {
        if (group) {
            group->GetRect().right = right;
        }
    }
}

void BbUIArrangerTile::ChooseAnchor(BbUIStyleThumbnail& style, const XpRect& view) {
    const XpSharedPtr<BbUIObjectComposite> layer3 = style.GetLayer3();
    if (!layer3) {
        return;
    }
    // Comparing doubled centres avoids halves. In a view of 400 x 300, an object from 100 to 220
    // across and 50 to 170 down has the distance |400 - 320| + |300 - 220| = 160, twice the true
    // one. The objects are relative to the view, so its position plays no part.
    const int64_t a = view.GetWidth();   // twice the centre's x
    const int64_t b = view.GetHeight();  // twice the centre's y
    XpSharedPtr<BbUIObject> chosen;
    // Also a limit: an object at this distance or farther is not chosen for its nearness.
    int64_t best = 9999999;
    for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
        if (!child) {
            continue;
        }
        if (child->TestFlags(BbUIFlag::kSelected | BbUIFlag::kFocused)) {
            chosen = child;
            break;
        }
        const XpRect& r = child->GetRect();
        const int64_t distance = std::llabs(a - (int64_t{r.left} + r.right)) +
                                 std::llabs(b - (int64_t{r.top} + r.bottom));
        if (distance < best) {
            best = distance;
            chosen = child;
        }
    }
    // A view past the rows a grid holds while the rest are awaited keeps its place by the last
    // row, which stays where it is when they join.
    const BbUIRowTable* table = style.Table();
    if (!chosen && table != nullptr && table->GetRowCount() > 0 &&
        style.GetAwaitedRowCount() > table->GetRowCount()) {
        chosen = style.GetRowObject(table->GetRowCount() - 1);
    }
    if (chosen) {
        // KeepAnchor tells the point's two meanings apart by the object: with an anchor it is the
        // distance from the view's top, without one the view's own position in the content.
        style.SetAnchor(chosen, XpPoint(0, chosen->GetRect().top));
    } else {
        // Nothing near the view yet (rows that joined but are not placed): the view keeps its
        // own place, not that of an object dropped far behind it.
        style.SetAnchor(XpSharedPtr<BbUIObject>(), XpPoint(0, view.top));
    }
}

bool BbUIArrangerTile::SetViewRect(const XpRect& rect) {
    // The base goes first, so that ChooseAnchor measures the objects where the new view has put
    // them.
    const bool moved = BbUIArranger::SetViewRect(rect);
    ChooseAnchor(*thumbnailStyle_, rect);
    return moved;
}

void BbUIArrangerTile::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIStyleThumbnail& style = *thumbnailStyle_;
    const bool scenes = IsSceneBrowsing(style);
    BbUIDrawVisitorTile visitor(scenes);
    PrepareDrawVisitor(visitor, target, clip, final);
    const XpSharedPtr<BbUIObjectComposite> groups = style.GetVisibleGroupsLayer();
    const XpSharedPtr<BbUIObjectComposite> layer3 = style.GetLayer3();
    visitor.SetPass(0);
    if (groups) {
        groups->Accept(visitor);
    }
    // In scene browsing layer 3 is visited in both passes, here ahead of the pass that draws it in
    // either mode.
    if (layer3 && scenes) {
        layer3->Accept(visitor);
    }
    visitor.SetPass(1);
    if (layer3) {
        layer3->Accept(visitor);
    }
}
