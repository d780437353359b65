/*
 * Runs a strip of child controls in a loop: a click or a search change becomes pending filter
 * criteria and starts a short timer, the timer commits the criteria, and RefreshState then sets
 * the controls from what the filter manager and the configuration report. A null metaPullDown
 * stands for the whole meta group being absent, and the code tests it before using that group.
 * Placement is split in two: RecalcLayout measures the windows, ComputeLayout does pure arithmetic
 * on those numbers, and OnPaint draws the labels into the gaps the arithmetic left for them.
 */
#include "app/BrowserControlWnd.h"

#include <algorithm>
#include <cstdlib>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpFileTypeCodes.h"
#include "ui/PullDownButton.h"

namespace {

constexpr XpColorRef kBlack = 0x000000;

FfApplication* Application() {
    return FfGetApplication();
}

// Null while there is no application or it has no configuration; the callers then fall back to
// defaults.
FfConfiguration* Configuration() {
    FfApplication* app = Application();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

BbFilterManagerForContents* ContentsFilter() {
    FfApplication* app = Application();
    return app != nullptr ? app->GetContentsFilterManager() : nullptr;
}

bool AnalyzerInstalled() {
    FfApplication* app = Application();
    return app != nullptr && app->IsContentAnalyzerInstalled();
}

// ceil(a x b / c) for a non-negative product and a positive c.
int CeilShare(int a, int b, int c) {
    // With nothing that can shrink the divisor is 0, and the share is 0 instead of a division by
    // zero.
    if (c <= 0) {
        return 0;
    }
    // The product is taken in 64 bits because two int factors can overflow an int. Rounding up
    // makes the shares cover the whole overflow: for an overflow of 58 over widths 100 and 248,
    // the shares are 17 and 42, together 59, where rounding down would give 57.
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + c - 1) / c);
}

// An odd remainder goes below the control: height 22 in a client height of 31 gives top 4 and
// bottom 26, with 5 pixels left under it.
HostRect Centred(int x, int width, int height, int clientHeight) {
    const int top = (clientHeight - height) / 2;
    return HostRect{x, top, x + width, top + height};
}

HostRect RightAligned(int right, const HostSize& size, int clientHeight) {
    return Centred(right - size.cx, size.cx, size.cy, clientHeight);
}

void Shift(HostRect& r, int dx) {
    r.left += dx;
    r.right += dx;
}

}  // namespace

BrowserControlWnd::BrowserControlWnd() : font(HostFonts::Stock(HostStockFont::Gui)) {}

// The window goes here, while this class's overrides and members still exist; in the base
// destructor virtual calls would no longer reach OnDestroy of this class.
BrowserControlWnd::~BrowserControlWnd() {
    Destroy();
}

bool BrowserControlWnd::Create(const HostRect& rect, HostWindow* parent, uint32_t id,
                               uint32_t style) {
    HostCreateParams p;
    p.parent = parent;
    p.rect = rect;
    p.controlId = id;
    p.style = style | HostStyle::kChild;
    return HostWindow::Create(p);
}

// The position in kGroupKeys is the offset from kCmdGroupByDay, so the table and the command ids
// must keep the same order: 0x40002 stands at index 2 and gives kCmdGroupByDay + 2. The loop stops
// before the last entry, so key 0 and unlisted keys both end at kCmdGroupByNone.
uint32_t BrowserControlWnd::CommandOfGroupKey(int32_t key) {
    for (size_t i = 0; i + 1 < kGroupKeys.size(); ++i) {
        if (kGroupKeys[i] == key) {
            return kCmdGroupByDay + static_cast<uint32_t>(i);
        }
    }
    return kCmdGroupByNone;
}

// The high half of the mode chooses the family and the whole value the command. 0x2001E has the
// high half 0x20000 and stands at index 2 of kIntervalModes, which gives kCmdMoviesEvery5Seconds +
// 2. An interval missing from the table, such as 0x20007, falls through to the by-scene command,
// as does an unknown high half.
uint32_t BrowserControlWnd::CommandOfMetaBrowseMode(int32_t mode) {
    const int32_t high = mode & static_cast<int32_t>(0xFFFF0000);
    if (high == 0) {
        return kCmdWholeMovies;
    }
    if (high == 0x20000 || high == 0x40000) {
        for (size_t i = 0; i < kIntervalModes.size(); ++i) {
            if (kIntervalModes[i] == mode) {
                return kCmdMoviesEvery5Seconds + static_cast<uint32_t>(i);
            }
        }
    }
    return kCmdMoviesByScene;
}

// Without a configuration the search box is shown.
bool BrowserControlWnd::ShowsSearch() const {
    const FfConfiguration* configuration = Configuration();
    return configuration == nullptr || configuration->IsShowStringSearch();
}

// ---- creation and destruction ----

bool BrowserControlWnd::CreateToggle(SfPixmapButtonMultiState& button, uint32_t id,
                                     uint32_t bitmap) {
    HostCreateParams p;
    p.parent = this;
    p.controlId = id;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    button.SetBitmapStrip(bitmap);
    // A toggle that could not be created stays without a window; RecalcLayout measures it as 0 x 0
    // and does not place it, which is why OnCreate can ignore the result.
    if (!button.Create(p)) {
        return false;
    }
    button.UpdateImages();
    return true;
}

int BrowserControlWnd::OnCreate() {
    if (HostWindow::OnCreate() == -1) {
        return -1;
    }
    // A font height can be negative, the usual sign for a character height, so its absolute value
    // counts.
    controlHeight = std::abs(font.Height()) + kControlPadding;

    // The pull-down becomes a member only once its window exists, so a non-null groupPullDown
    // means a usable control.
    auto group = std::make_unique<PullDownButton>();
    if (group->CreateButton(HostRect{}, this, kIdGroupPullDown,
                            static_cast<int32_t>(kCmdGroupByDay), kPullDownMinimumWidth)) {
        groupPullDown = std::move(group);
    }

    if (HostApplication* app = HostApplication::Instance()) {
        groupLabel = app->Resources().String(kGroupLabelStringId);
        metaLabel = app->Resources().String(kMetaLabelStringId);
    }
    // The labels are measured once, after their texts are loaded; the layout and OnPaint both rely
    // on these sizes. Without an application the texts stay empty and just the padding remains as
    // width.
    const XpPoint groupExtent = font.TextExtent(groupLabel);
    groupLabelWidth = groupExtent.x + kLabelPadding;
    groupLabelHeight = groupExtent.y;
    const XpPoint metaExtent = font.TextExtent(metaLabel);
    metaLabelWidth = metaExtent.x + kLabelPadding;
    metaLabelHeight = metaExtent.y;

    HostCreateParams search;
    search.parent = this;
    search.controlId = kIdSearchBox;
    search.style =
        HostStyle::kChild | HostStyle::kClientEdge | (ShowsSearch() ? HostStyle::kVisible : 0);
    if (searchBox.Create(search)) {
        searchBox.SetFont(font);
    }

    (void)CreateToggle(moviesButton, kIdMoviesButton, kBitmapMovies);
    (void)CreateToggle(photosButton, kIdPhotosButton, kBitmapPhotos);

    // The two meta toggles are created only after their pull-down succeeded. That lets
    // metaPullDown alone tell whether the group exists.
    if (AnalyzerInstalled()) {
        auto meta = std::make_unique<PullDownButton>();
        if (meta->CreateButton(HostRect{}, this, kIdMetaPullDown,
                               static_cast<int32_t>(kCmdMoviesByScene), kPullDownMinimumWidth)) {
            metaPullDown = std::move(meta);
            (void)CreateToggle(metaOnButton, kIdMetaOnButton, kBitmapMetaOn);
            (void)CreateToggle(metaOffButton, kIdMetaOffButton, kBitmapMetaOff);
        }
    }
    // The controls start out showing the current criteria, not their own initial states.
    RefreshState();
    return 0;
}

void BrowserControlWnd::OnDestroy() {
    HostWindow::OnDestroy();
    // A pending commit is dropped with the window: its timer is stopped and the criteria are not
    // committed from here.
    if (commitTimer != 0) {
        (void)KillTimer(commitTimer);
        commitTimer = 0;
    }
    if (groupPullDown) {
        groupPullDown->Destroy();
        groupPullDown.reset();
    }
    if (metaPullDown) {
        metaPullDown->Destroy();
        metaPullDown.reset();
    }
}

// ---- state ----

void BrowserControlWnd::RefreshState() {
    if (groupPullDown) {
        const FfConfiguration* configuration = Configuration();
        // Key 0 selects the "none" command when there is no configuration.
        const int32_t key = configuration != nullptr ? configuration->GetViewGroupSort().key : 0;
        groupPullDown->SelectCommand(static_cast<int32_t>(CommandOfGroupKey(key)));
    }
    const BbFilterManagerForContents* filter = ContentsFilter();
    const XpFileType type = filter != nullptr ? filter->GetFileType() : kXpFileTypeFamilyAnyContent;
    // The two checks are derived from one file type, so at most one of them is set; for a type
    // that is neither still nor movie both are clear.
    photosButton.SetCheck(type == kXpFileTypeFamilyStill ? 1 : 0);
    moviesButton.SetCheck(type == kXpFileTypeFamilyMovie ? 1 : 0);
    if (!metaPullDown) {
        return;
    }
    // Without a filter manager meta browsing counts as off. The mode pull-down is disabled while
    // it is off but still shows the stored mode.
    const bool on = filter != nullptr && filter->IsMetaBrowseEnabled();
    metaOffButton.SetCheck(on ? 0 : 1);
    metaOnButton.SetCheck(on ? 1 : 0);
    metaPullDown->Enable(on);
    const int32_t mode = filter != nullptr ? filter->GetMetaBrowseMode() : 0;
    metaPullDown->SelectCommand(static_cast<int32_t>(CommandOfMetaBrowseMode(mode)));
}

void BrowserControlWnd::EnableSortControl(bool enable) {
    if (groupPullDown) {
        groupPullDown->Enable(enable);
    }
}

void BrowserControlWnd::FocusSearchBox() {
    if (searchBox.IsCreated() && searchBox.IsEnabled() && searchBox.IsVisible()) {
        searchBox.SetFocus();
    }
}

void BrowserControlWnd::StartCommitTimer() {
    // commitTimer holds the timer's id while a commit is pending and 0 otherwise, also when the
    // timer could not be started; OnTimer and IsCommitPending depend on that.
    commitTimer = SetTimer(kCommitTimer, kCommitDelayMs) ? kCommitTimer : 0;
}

void BrowserControlWnd::Commit() {
    FfApplication* app = Application();
    if (app != nullptr && app->GetContentsFilterManager() != nullptr) {
        app->GetContentsFilterManager()->Commit(true);
    }
    if (app != nullptr && app->GetFilmrollFilterManager() != nullptr) {
        app->GetFilmrollFilterManager()->Commit(false);
    }
    // The controls are read back last, after both managers have committed, so that they show the
    // result and not the clicks that led to it.
    RefreshState();
}

void BrowserControlWnd::OnTimer(uint32_t id) {
    // The timer fires once per change: it is stopped and commitTimer cleared before Commit, so a
    // change made during the commit can start a new timer without having it wiped afterwards.
    if (id == commitTimer && commitTimer != 0) {
        (void)KillTimer(commitTimer);
        commitTimer = 0;
        Commit();
    }
    HostWindow::OnTimer(id);
}

// The toggle stepped its own state before it told: the new state is the choice.
void BrowserControlWnd::OnFileTypeButton(SfPixmapButtonMultiState& button, bool photos) {
    // Unchecking passes false and so lifts the restriction. The other toggle is not touched here;
    // both agree again when RefreshState runs after the commit.
    const bool checked = button.GetCurrentState() == 1;
    if (BbFilterManagerForContents* filter = ContentsFilter()) {
        if (photos) {
            filter->SetPhotosOnly(checked, false);
        } else {
            filter->SetMoviesOnly(checked, false);
        }
    }
    StartCommitTimer();
}

// A radio-like pair: a click on the checked one leaves it checked and changes nothing.
void BrowserControlWnd::OnMetaButton(SfPixmapButtonMultiState& button, bool enable) {
    // State 0 after a click means the button was already on and has just stepped off, so it is put
    // back and no timer starts. Otherwise the choice is made pending, and the partner button is
    // cleared by RefreshState after the commit.
    if (button.GetCurrentState() == 0) {
        button.SetState(1);
        return;
    }
    if (BbFilterManagerForContents* filter = ContentsFilter()) {
        filter->SetPendingMetaBrowseEnabled(enable);
    }
    StartCommitTimer();
}

void BrowserControlWnd::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // Clicks on the four toggles end here; other notifications and ids go on to the base class.
    if (code == HostNotify::kClicked) {
        switch (id) {
            case kIdPhotosButton:
                OnFileTypeButton(photosButton, true);
                return;
            case kIdMoviesButton:
                OnFileTypeButton(moviesButton, false);
                return;
            case kIdMetaOnButton:
                if (metaPullDown) {
                    OnMetaButton(metaOnButton, true);
                }
                return;
            case kIdMetaOffButton:
                if (metaPullDown) {
                    OnMetaButton(metaOffButton, false);
                }
                return;
            default:
                break;
        }
    }
    HostWindow::OnCommand(id, code, from);
}

intptr_t BrowserControlWnd::OnMessage(HostMessage& message) {
    switch (message.id) {
        case kMsgRefresh:
            RefreshState();
            return 0;
        // The search box needs no more than the timer; several changes in quick succession thus
        // share a commit.
        case StringSearchEdit::kMsgSearchChanged:
            StartCommitTimer();
            return 0;
        default:
            return HostWindow::OnMessage(message);
    }
}

// ---- layout and painting ----

BrowserControlWnd::Layout BrowserControlWnd::ComputeLayout(const Metrics& m) {
    Layout out;
    const int ch = m.clientHeight;
    const int cr = m.clientWidth;
    // 1. The left group.
    out.group.rect = Centred(m.groupLabelWidth, m.groupIdealWidth, m.controlHeight, ch);
    // The gap of metaLabelWidth between the grouping pull-down and the off button is where OnPaint
    // draws the second label.
    if (m.hasMeta) {
        const int offLeft = out.group.rect.right + m.metaLabelWidth;
        out.metaOff.rect = Centred(offLeft, m.metaOffSize.cx, m.metaOffSize.cy, ch);
        out.metaOn.rect =
            Centred(out.metaOff.rect.right + kButtonGap, m.metaOnSize.cx, m.metaOnSize.cy, ch);
        out.meta.rect =
            Centred(out.metaOn.rect.right + kButtonGap, m.metaIdealWidth, m.controlHeight, ch);
    }
    // 2. The right group.
    int photosRight = cr - kRightGap;
    // Without the search box the photos toggle moves to the strip's right edge, and the movies
    // toggle follows it.
    if (m.showSearch) {
        out.search.rect =
            Centred(cr - kSearchBoxLeft, kSearchBoxLeft - kSearchBoxRight, m.controlHeight, ch);
        photosRight = out.search.rect.left - kRightGap;
    }
    out.photos.rect = RightAligned(photosRight, m.photosSize, ch);
    out.movies.rect = RightAligned(out.photos.rect.left - kRightGap, m.moviesSize, ch);

    // 3. What both need.
    const auto leftEnd = [&] { return m.hasMeta ? out.meta.rect.right : out.group.rect.right; };
    // The width both groups take without overlapping. With a label of 70, a pull-down of 100, no
    // meta group, the search box and two toggles 24 wide, a strip of 420 puts the movies toggle at
    // 112, so 170 + 308 = 478 are needed and 58 are missing.
    const int needed = leftEnd() + (cr - out.movies.rect.left);
    if (cr < needed) {
        // 4. Every shrinkable control gives up its share of the overflow.
        int overflow = needed - cr;
        const int groupWidth = out.group.rect.Width();
        const int metaWidth = m.hasMeta ? out.meta.rect.Width() : 0;
        const int searchWidth = m.showSearch ? out.search.rect.Width() : 0;
        const int shrinkable = groupWidth + metaWidth + searchWidth;
        // In that example the shrinkable width is 100 + 248 = 348, the pull-down's share is 17 and
        // its new width 83, so the labels stay.
        int newGroupWidth = groupWidth - CeilShare(groupWidth, overflow, shrinkable);
        // 5. The labels go first when the grouping pull-down would become too narrow; what
        // remains can be nothing, never less (the pull-downs never grow past their widths).
        if (newGroupWidth < kGroupMinimumWidth) {
            out.labelsVisible = false;
            const int labels = m.groupLabelWidth + (m.hasMeta ? m.metaLabelWidth : 0);
            overflow = std::max(0, overflow - labels);
            // The grouping pull-down has one label to its left, the meta controls have both, hence
            // the two different shifts. At a strip width of 340 the overflow is 138 and the first
            // try gives 60, below 64; dropping the label of 70 leaves 68 to share and a width of
            // 80.
            Shift(out.group.rect, -m.groupLabelWidth);
            if (m.hasMeta) {
                for (Placement* p : {&out.metaOff, &out.metaOn, &out.meta}) {
                    Shift(p->rect, -labels);
                }
            }
            newGroupWidth = groupWidth - CeilShare(overflow, groupWidth, shrinkable);
        }
        // 6. The new widths; the rest of the left group follows the grouping pull-down.
        const int lost = groupWidth - newGroupWidth;
        out.group.rect.right = out.group.rect.left + newGroupWidth;
        if (m.hasMeta) {
            for (Placement* p : {&out.metaOff, &out.metaOn, &out.meta}) {
                Shift(p->rect, -lost);
            }
            out.meta.rect.right -= CeilShare(metaWidth, overflow, shrinkable);
        }
        const int searchShare = m.showSearch ? CeilShare(searchWidth, overflow, shrinkable) : 0;
        // The search box gives way at its left edge, its right edge stays, and the two toggles
        // move right by the same amount to keep their gaps.
        out.search.rect.left += searchShare;
        Shift(out.photos.rect, searchShare);
        Shift(out.movies.rect, searchShare);
    }
    // 7. The right group shows only clear of the left group.
    const int end = leftEnd();
    for (Placement* p : {&out.search, &out.photos, &out.movies}) {
        p->visible = p->rect.left >= end && !p->rect.IsEmpty();
    }
    if (!m.showSearch) {
        out.search.visible = false;
    }
    return out;
}

void BrowserControlWnd::RecalcLayout() {
    const HostRect client = GetClientRect();
    // Only the extent counts here, so screen coordinates do no harm; a control without a window
    // measures 0 x 0.
    const auto sizeOf = [](const HostWindow& w) {
        const HostRect r = w.IsCreated() ? w.GetWindowRect() : HostRect{};
        return HostSize{r.Width(), r.Height()};
    };
    Metrics m;
    m.clientWidth = client.Width();
    m.clientHeight = client.Height();
    m.controlHeight = controlHeight;
    m.groupLabelWidth = groupLabelWidth;
    m.metaLabelWidth = metaLabelWidth;
    m.groupIdealWidth = groupPullDown ? groupPullDown->GetIdealWidth() : 0;
    m.hasMeta = metaPullDown != nullptr;
    m.metaIdealWidth = metaPullDown ? metaPullDown->GetIdealWidth() : 0;
    m.metaOffSize = sizeOf(metaOffButton);
    m.metaOnSize = sizeOf(metaOnButton);
    m.photosSize = sizeOf(photosButton);
    m.moviesSize = sizeOf(moviesButton);
    m.showSearch = ShowsSearch();
    const Layout layout = ComputeLayout(m);
    // OnPaint reads the member, so it must follow the layout before the next paint.
    if (layout.labelsVisible != labelsVisible) {
        labelsVisible = layout.labelsVisible;
        Invalidate();
    }

    // The moves are collected and applied together by End, so the controls change places in one
    // go.
    HostDeferredPositions batch;
    const auto place = [&batch](HostWindow* w, const Placement& p, bool showHide) {
        if (w == nullptr || !w->IsCreated()) {
            return;
        }
        batch.Add(w, p.rect);
        // Showing and hiding is left to the right-hand group; the left-hand controls are moved and
        // keep their visibility. Showing without activation leaves the focus where it is.
        if (showHide) {
            w->Show(p.visible ? HostShow::NoActivate : HostShow::Hide);
        }
    };
    place(groupPullDown.get(), layout.group, false);
    if (metaPullDown) {
        place(&metaOffButton, layout.metaOff, false);
        place(&metaOnButton, layout.metaOn, false);
        place(metaPullDown.get(), layout.meta, false);
    }
    place(&searchBox, layout.search, true);
    place(&photosButton, layout.photos, true);
    place(&moviesButton, layout.movies, true);
    batch.End();
    Invalidate();
}

void BrowserControlWnd::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    RecalcLayout();
}

// Reports the background as erased, since OnPaint covers the whole client area; erasing first
// would flicker.
bool BrowserControlWnd::OnEraseBackground(HostCanvas&) {
    return true;
}

void BrowserControlWnd::OnPaint(HostCanvas& canvas) {
    const HostRect c = GetClientRect();
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    if (labelsVisible) {
        canvas.SelectFont(font);
        canvas.SetBackMode(HostBackMode::Opaque);
        canvas.SetTextColor(kBlack);
        canvas.SetBackColor(face);
        const auto label = [&](int left, int width, int height, const std::u16string& text) {
            const int top = (c.Height() - height) / 2;
            const XpRect box(left, top, left + width, top + height);
            canvas.FillRect(box, face);
            canvas.TextOut(XpPoint(left + kLabelTextLeft, top), text);
            // Taking the finished label out of the clip keeps the final fill of the strip from
            // painting over it.
            canvas.ExcludeClip(box);
        };
        label(0, groupLabelWidth, groupLabelHeight, groupLabel);
        if (metaPullDown && groupPullDown) {
            // The second label starts where the grouping pull-down really ends, which matches the
            // gap ComputeLayout reserved for it.
            const HostRect pull = groupPullDown->GetWindowRect();
            const int left = ScreenToClient(HostPoint{pull.right, pull.top}).x;
            label(left, metaLabelWidth, metaLabelHeight, metaLabel);
        }
    }
    canvas.FillRect(XpRect(c.left, c.top, c.right, c.bottom), face);
}
