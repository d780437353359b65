/*
 * Keeps the slider's position, the strip's zoom and the filter manager's mode in step. A stored
 * zoom enters through ApplyZoom at the end of OnCreate; a drag enters through OnHScroll, which
 * starts a timer, and OnTimer, which reads the slider. Both paths commit the mode before they hand
 * the zoom to the strip. The strip holds the zoom, so a mode choice and the saving in OnDestroy
 * ask it for the value. ComputeLayout relies on sizes that OnCreate has set up.
 */
#include "app/FilmRollWnd.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/FilmRollView.h"
#include "app/FilmRollZoom.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "framework/FfApplication.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

constexpr const char16_t* kPlacementKey = u"WindowPlacement";
constexpr const char16_t* kZoomValue = u"Filmroll_ZoomRatio";
constexpr int kControlPadding = 10;
constexpr int kMinimumTextWidth = 75;
constexpr int kComboExtraWidth = 8;
constexpr int kComboExtraHeight = 16;
constexpr int kComboGap = 16;
constexpr int kSliderRight = 164;
constexpr int kSliderTop = 3;
constexpr int kSliderWidth = 160;
constexpr int kSliderHeight = 29;
constexpr int kSliderThumbLength = 20;
constexpr int kBitmapRight = 166;
constexpr int kFollowGap = 32;
constexpr int kFollowExtraWidth = 24;
constexpr int kLabelLeft = 4;
constexpr uint32_t kChildStyle = HostStyle::kChild | HostStyle::kVisible;

BbFilterManagerForFilmroll* FilterManager() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetFilmrollFilterManager() : nullptr;
}

std::u16string String(uint32_t id) {
    HostApplication* app = HostApplication::Instance();
    return app != nullptr ? app->Resources().String(id) : std::u16string();
}

// A visible child window at the rectangle.
bool CreateChild(HostWindow& child, HostWindow* parent, uint32_t id, const HostRect& rect,
                 std::u16string text = {}) {
    HostCreateParams p;
    p.parent = parent;
    p.rect = rect;
    p.style = kChildStyle;
    p.controlId = id;
    p.text = std::move(text);
    return child.Create(p);
}

// The stored zoom, or 2.0 when none is stored.
double StoredZoom() {
    // A missing key and a missing value both give the middle zoom. A stored number is clamped on
    // the way in: 45000 becomes 45.0 and then 30.0.
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    if (!key || !key->HasValue(kZoomValue)) {
        return kFilmRollZoomMiddle;
    }
    return FilmRollZoomOfStoredRatio(key->GetDword(kZoomValue, 0));
}

HostRect Sized(int left, int top, HostSize size) {
    return {left, top, left + size.cx, top + size.cy};
}

HostSize SizeOf(const HostWindow& window) {
    const HostRect r = window.GetWindowRect();
    return {r.Width(), r.Height()};
}

}  // namespace

FilmRollWnd::FilmRollWnd() : slider_(HostSlider::kDownIsLeft | HostSlider::kFixedLength) {}

FilmRollWnd::~FilmRollWnd() {
    // Destroyed here, while the object is still a FilmRollWnd: from the base class's destructor a
    // virtual call would no longer reach this class's OnDestroy, which saves the zoom.
    Destroy();
}

bool FilmRollWnd::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    return CreateChild(*this, parent, id, rect);
}

void FilmRollWnd::SetMovie(const XpSharedPtr<BbContents>& movie, double currentTime,
                           double duration) {
    if (strip_) {
        strip_->SetMovie(movie, currentTime, duration);
    }
}

void FilmRollWnd::SetCurrentTime(double seconds) {
    if (strip_) {
        strip_->SetCurrentTime(seconds);
    }
}

int FilmRollWnd::OnCreate() {
    if (HostWindow::OnCreate() == -1) {
        return -1;
    }
    font_ = std::make_unique<HostFont>(HostFonts::Stock(HostStockFont::Gui));
    controlHeight_ = std::abs(font_->Height()) + kControlPadding;
    label_ = String(kStringLabel);
    const XpPoint labelExtent = font_->TextExtent(label_);
    labelWidth_ = labelExtent.x;
    labelHeight_ = labelExtent.y;

    const std::u16string followText = String(kStringFollow);
    const XpPoint followExtent = font_->TextExtent(followText);
    followWidth_ = std::max(static_cast<int>(followExtent.x), kMinimumTextWidth);
    followHeight_ = followExtent.y;

    // The combo box is as wide as its widest item with the list's bar; the closed box stands
    // control-height high, its list as high as its items with room around them.
    const std::u16string items[] = {String(kStringByScene), String(kStringByInterval)};
    int widest = kMinimumTextWidth;
    int itemHeight = 0;
    for (const std::u16string& item : items) {
        const XpPoint extent = font_->TextExtent(item);
        widest = std::max(widest, static_cast<int>(extent.x));
        itemHeight = std::max(itemHeight, static_cast<int>(extent.y));
    }
    const int comboWidth = widest + HostMetrics::Get(HostMetric::VScrollWidth) + kComboExtraWidth;
    // With two items 16 pixels high and a control height of 26, the open height is 2 * 16 + 26 +
    // 16 = 74.
    comboDropped_ = {comboWidth, static_cast<int>(std::size(items)) * itemHeight + controlHeight_ +
                                     kComboExtraHeight};
    if (!CreateChild(mode_, this, kIdMode, {0, 0, comboWidth, controlHeight_})) {
        return -1;
    }
    for (const std::u16string& item : items) {
        (void)mode_.AddString(item);
    }
    if (!CreateChild(follow_, this, kIdFollow, {0, 0, followWidth_, followHeight_}, followText)) {
        return -1;
    }
    if (!CreateChild(slider_, this, kIdZoom, {0, 0, kSliderWidth, kSliderHeight})) {
        return -1;
    }
    slider_.SetRange(0, kFilmRollSliderMax);
    slider_.SetThumbLength(kSliderThumbLength);
    // Created empty and sized from its image below; ComputeLayout reads the window's size to place
    // the picture and, from its left edge, the follow button.
    if (!CreateChild(bitmap_, this, kIdBitmap, {0, 0, 0, 0})) {
        return -1;
    }
    (void)bitmap_.LoadBitmap(kBitmapZoom, 1, 1);
    bitmap_.SizeToImage();

    strip_ = std::make_unique<FilmRollView>();
    if (!strip_->Create({0, kBandHeight, 0, kBandHeight}, this, kIdStrip)) {
        return -1;
    }
    const double zoom = StoredZoom();
    const BbFilterManagerForFilmroll* filter = FilterManager();
    // Item 0 stands for exactly kModeByScene; another mode, or no manager, selects item 1.
    // ApplyZoom comes last because it needs the strip and the slider's range.
    mode_.SetCurSel(filter != nullptr && filter->GetMode() == kModeByScene ? 0 : 1);
    ApplyZoom(zoom);
    return 0;
}

void FilmRollWnd::OnDestroy() {
    HostWindow::OnDestroy();
    // The zoom is saved before the strip is dropped below, since the panel keeps no copy of its
    // own.
    if (strip_) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kPlacementKey));
        if (key) {
            (void)key->SetDword(kZoomValue, FilmRollStoredRatioOfZoom(strip_->GetZoom()));
        }
    }
    if (sliderTimer_ != 0) {
        (void)KillTimer(sliderTimer_);
        sliderTimer_ = 0;
    }
    if (strip_) {
        // The window goes before the object, so that the filter manager has its empty browser by
        // the time the strip is deleted.
        strip_->DestroyWindow();
        strip_.reset();
    }
}

void FilmRollWnd::UpdateModeForZoom(double zoom) {
    BbFilterManagerForFilmroll* filter = FilterManager();
    if (filter == nullptr) {
        return;
    }
    const int32_t mode = filter->GetMode();
    // In interval mode bits 16 to 23 stay and the interval replaces the low bits: 0x2000A (10
    // seconds) at zoom 2.0 becomes 0x2003C, as 60 is the first interval to reach 112 pixels.
    // Another mode is set again unchanged. The windows are not told here; the strip's SetZoom,
    // which ApplyZoom and OnTimer call next, does that when the zoom changed.
    filter->SetPendingMode(
        (mode & kModeByInterval) != 0 ? FilmRollIntervalForZoom(zoom) | (mode & 0xFF0000) : mode);
    filter->Commit(false);
}

void FilmRollWnd::ApplyZoom(double zoom) {
    // Positions are truncated, so 2.0 and 2.01 both give 500; comparing positions alone would drop
    // such a change.
    const int position = FilmRollPositionForZoom(zoom);
    // The strip's zoom counts too: a first zoom at the slider's start position is still applied.
    if (slider_.GetPos() == position && strip_ && strip_->GetZoom() == zoom) {
        return;
    }
    UpdateModeForZoom(zoom);
    if (strip_) {
        strip_->SetZoom(zoom);
    }
    slider_.SetPosUnlessTracking(position);
}

void FilmRollWnd::OnModeChange() {
    const int item = mode_.GetCurSel();
    BbFilterManagerForFilmroll* filter = FilterManager();
    if (item < 0 || filter == nullptr) {
        return;
    }
    const double zoom = strip_ ? strip_->GetZoom() : kFilmRollZoomMiddle;
    filter->SetPendingMode(item != 0 ? FilmRollIntervalForZoom(zoom) | kModeByInterval
                                     : kModeByScene);
    // No SetZoom follows a mode choice to tell the windows, so this commit does it, unlike the one
    // in UpdateModeForZoom.
    filter->Commit(true);
}

void FilmRollWnd::OnFollow() {
    if (strip_) {
        strip_->SetFollow();
    }
}

void FilmRollWnd::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdMode && code == HostNotify::kSelChange) {
        OnModeChange();
        return;
    }
    if (id == kIdFollow && code == HostNotify::kClicked) {
        OnFollow();
        return;
    }
    HostWindow::OnCommand(id, code, from);
}

void FilmRollWnd::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    if (bar == &slider_) {
        // While tracking, the thumb's position is the one the notification carries.
        if (code == HostScrollCode::ThumbTrack &&
            std::abs(trackPos - kFilmRollSliderMiddle) < kSnapDistance) {
            // Positions 461 to 539 snap to 500; 460 and 540 stay. The slider itself is moved
            // because OnTimer takes the zoom from its position, not from trackPos.
            slider_.SetPos(kFilmRollSliderMiddle);
        }
        // A running timer is left alone: restarting it on each notification would hold the zoom
        // back until the drag paused. When SetTimer fails, sliderTimer_ stays 0 and the next
        // notification tries again.
        if (sliderTimer_ == 0 && SetTimer(kTimerSlider, kSliderDelayMs)) {
            sliderTimer_ = kTimerSlider;
        }
    }
    HostWindow::OnHScroll(code, trackPos, bar);
}

void FilmRollWnd::OnTimer(uint32_t id) {
    // Killing the timer and clearing its id lets the next scroll start a new one. The position is
    // read now, so movements made since the timer started are covered by this one update.
    if (id == sliderTimer_ && sliderTimer_ != 0) {
        (void)KillTimer(sliderTimer_);
        sliderTimer_ = 0;
        const double zoom = FilmRollZoomForPosition(slider_.GetPos());
        UpdateModeForZoom(zoom);
        if (strip_) {
            strip_->SetZoom(zoom);
        }
    }
    HostWindow::OnTimer(id);
}

// For a client from 0 to 800, a label 60 wide, a picture 16 wide and a follow width of 75, the
// combo box starts at 60 + 16 = 76, the slider at 636, the picture at 800 - 166 - 16 = 618 and the
// follow button at 618 - 75 - 32 = 511. The button's 24 extra pixels come out of the 32-pixel gap,
// so it ends at 610, 8 before the picture.
FilmRollLayout FilmRollWnd::ComputeLayout(const HostRect& c) const {
    FilmRollLayout l;
    const HostSize combo = SizeOf(mode_);
    l.combo = Sized(c.left + labelWidth_ + kComboGap, c.top + (kBandHeight - combo.cy) / 2, combo);
    l.slider = Sized(c.right - kSliderRight, c.top + kSliderTop, {kSliderWidth, kSliderHeight});
    const HostSize bitmap = SizeOf(bitmap_);
    l.bitmap =
        Sized(c.right - kBitmapRight - bitmap.cx, c.top + (kBandHeight - bitmap.cy) / 2, bitmap);
    l.follow =
        Sized(l.bitmap.left - followWidth_ - kFollowGap, c.top + (kBandHeight - controlHeight_) / 2,
              {followWidth_ + kFollowExtraWidth, controlHeight_});
    l.strip = {c.left, c.top + kBandHeight, c.right, c.bottom};
    return l;
}

void FilmRollWnd::Layout() {
    const FilmRollLayout l = ComputeLayout(GetClientRect());
    HostDeferredPositions batch;
    batch.Add(&mode_, l.combo);
    batch.Add(&slider_, l.slider);
    batch.Add(&bitmap_, l.bitmap);
    batch.Add(&follow_, l.follow);
    batch.Add(strip_.get(), l.strip);
    batch.End();
}

void FilmRollWnd::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    // A size with a zero side leaves the children where they are.
    if (cx != 0 && cy != 0) {
        Layout();
    }
}

void FilmRollWnd::OnPaint(HostCanvas& canvas) {
    const HostRect c = GetClientRect();
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    // One shadow row tops the panel; the band's fill at the end starts a row lower to keep it.
    canvas.FillRect(XpRect(c.left, c.top, c.right, c.top + 1),
                    HostSysColors::Get(HostSysColor::ButtonShadow));
    const int top = c.top + (kBandHeight - labelHeight_) / 2;
    const XpRect label(c.left + kLabelLeft, top, c.left + kLabelLeft + labelWidth_,
                       top + labelHeight_);
    if (font_) {
        canvas.SelectFont(*font_);
    }
    canvas.SetBackMode(HostBackMode::Opaque);
    canvas.SetTextColor(HostSysColors::Get(HostSysColor::WindowText));
    canvas.SetBackColor(face);
    canvas.FillRect(label, face);
    canvas.TextOut(XpPoint(label.left, label.top), label_);
    // The label is painted first and then cut out of the clip, so that the band's fill does not
    // wipe it.
    canvas.ExcludeClip(label);
    canvas.FillRect(XpRect(c.left, c.top + 1, c.right, c.top + kBandHeight), face);
}
