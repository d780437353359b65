// States of the panel's fade:
//   steady     no fade timer; the opacity is 255 while shown (0 after a fade-out, hidden)
//   fading in  timer 401: +32 per 20 ms up to 255
//   fading out timer 402: -32 per 12 ms down to 0, then hidden
// A hide while fading out goes on; a show while fading out turns to fading in from the opacity
// reached; SetText starts a translucent, fading panel from 0.
#include "app/ToolTipPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

constexpr XpColorRef kWhite = 0xFFFFFF;
constexpr int kLabelLeft = 4;
// Value column start, counted from the label width. With labels 60 wide and values 100 wide, the
// panel is 192 wide: labels end at 64, values run from 88 to 188, and 4 remain on the right.
constexpr int kValueGap = 28;
// Applied twice in Render, as the start offset and again for each row, so the first row's text
// begins at 4.
constexpr int kTextTop = 2;
constexpr int kLinePadding = 4;
constexpr int kSidePadding = 32;
constexpr int kBottomPadding = 4;

}  // namespace

HostFont ToolTipPanel::ScaledStatusFont(double scale) {
    const HostFont status = HostFonts::Stock(HostStockFont::Status);
    // Scaling rounds to a whole height, so 12 at scale 2.0 gives 24. Weight, italic and quality
    // are copied separately because the constructor takes face and height alone.
    HostFont font(status.Face(), static_cast<int32_t>(std::lround(status.Height() * scale)));
    font.SetWeight(status.Weight()).SetItalic(status.Italic()).SetQuality(status.Quality());
    return font;
}

// The fade settings are read once here; OnSettingChange refreshes the font but not fadeEnabled_.
// The font is built from the parameter, so it does not depend on fontScale_ being initialized
// first.
ToolTipPanel::ToolTipPanel(double fontScale)
    : fadeEnabled_(HostMetrics::ToolTipAnimation() && HostMetrics::ToolTipFade()),
      fontScale_(fontScale),
      font_(ScaledStatusFont(fontScale)) {}

ToolTipPanel::~ToolTipPanel() {
    Destroy();
}

bool ToolTipPanel::CreatePanel() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Per-pixel alpha needs a compositing manager; without one the panel is opaque.
    layered_ = HostPopupWindow::IsCompositing();
    // The popup starts empty; SetText gives it a size. layered_ is set before this call and later
    // selects the alpha pass, the opacity and the fading.
    return CreatePopup(nullptr, {0, 0, 0, 0},
                       layered_ ? HostPopupLook::Translucent : HostPopupLook::Opaque);
}

// Splits text_ at line feeds and each line at its first tab, so further tabs stay in the value.
// "A\tB\n\nC\n" gives A with B, then C with an empty value: blank lines are skipped, and text
// after the last line feed is dropped.
std::vector<ToolTipPanel::Line> ToolTipPanel::Lines() const {
    std::vector<Line> lines;
    const std::u16string_view all = text_.GetView();
    size_t start = 0;
    for (size_t end = all.find(u'\n'); end != std::u16string_view::npos;
         start = end + 1, end = all.find(u'\n', start)) {
        const std::u16string_view line = all.substr(start, end - start);
        if (line.empty()) {
            continue;
        }
        const size_t tab = line.find(u'\t');
        if (tab == std::u16string_view::npos) {
            lines.push_back({std::u16string(line), {}});
        } else {
            lines.push_back(
                {std::u16string(line.substr(0, tab)), std::u16string(line.substr(tab + 1))});
        }
    }
    return lines;
}

// Sets the column widths and row height that Render uses, so it must run first whenever the text
// changes. Empty text measures 32 by 4 with a label width of 0.
HostSize ToolTipPanel::Measure() {
    labelWidth_ = 0;
    valueWidth_ = 0;
    int total = 0;
    for (const Line& line : Lines()) {
        const XpPoint label = font_.TextExtent(line.label);
        const XpPoint value = font_.TextExtent(line.value);
        labelWidth_ = std::max(labelWidth_, static_cast<int>(label.x));
        valueWidth_ = std::max(valueWidth_, static_cast<int>(value.x));
        const int height = std::max(label.y, value.y) + kLinePadding;
        total += height;
        // Keeps the last row's height, which Render uses as the step for all rows. This fits
        // because one font measures them all.
        lineHeight_ = height;
    }
    return {valueWidth_ + labelWidth_ + kSidePadding, total + kBottomPadding};
}

HostSize ToolTipPanel::SetText(const XpStringT& text) {
    XP_DCHECK(HostUiWait::IsUiThread());
    text_ = text;
    alpha_ = layered_ && fadeEnabled_ ? 0 : 255;
    const HostSize size = Measure();
    const HostRect r = GetWindowRect();
    // Must precede Render, which sizes the pixmap from the window. The top-left corner is kept;
    // the caller moves the panel to its final place.
    Move({r.left, r.top, r.left + size.cx, r.top + size.cy});
    Render({0, 0, size.cx, size.cy});
    // With fading on, nothing is presented yet; ShowPanel does that at the opacity the fade has
    // reached.
    if (!fadeEnabled_ || !layered_) {
        Present();
    }
    return size;
}

void ToolTipPanel::Render(const HostRect& rect) {
    // Freeing the pixmap removes the previous picture, since Present and OnPaint do nothing with
    // an empty one.
    if (labelWidth_ < 1) {
        pixmap_.Free();
        return;
    }
    const HostRect r = GetWindowRect();
    // At least one pixel each way, so a window without size still asks for a valid pixmap.
    const int width = std::max(1, r.Width());
    const int height = std::max(1, r.Height());
    if (pixmap_.Create(width, height) != kXpOk) {
        return;
    }
    const XpPlaneBase* plane = pixmap_.GetPlane(0);
    // Drawn on opaque black as on a device context that ignores alpha; the alpha follows.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane->Row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = 0;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 0xFF;
        }
    }
    // The canvas is destroyed at the end of this block, before the alpha pass reads the pixels it
    // drew.
    if (std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(pixmap_)) {
        canvas->FrameRect(XpRect(0, 0, width, height), kWhite);
        canvas->SelectFont(font_);
        canvas->SetTextColor(kWhite);
        canvas->SetBackMode(HostBackMode::Transparent);
        int e = kTextTop;
        for (const Line& line : Lines()) {
            canvas->TextOut(XpPoint(rect.left + kLabelLeft, rect.top + e + kTextTop), line.label);
            canvas->TextOut(XpPoint(rect.left + labelWidth_ + kValueGap, rect.top + e + kTextTop),
                            line.value);
            e += lineHeight_;
        }
    }
    if (!layered_) {
        return;
    }
    // Black stays at alpha 128; drawn pixels become as opaque as they are bright, so the white
    // frame and text are opaque and the text's smoothing lies between.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = plane->Row(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + 4 * x;
            const uint32_t b = p[0];
            const uint32_t g = p[1];
            const uint32_t red = p[2];
            if (b == 0 && g == 0 && red == 0) {
                p[3] = 128;
            } else {
                // The weights add up to 255. White gives 65025, shifted to 127, hence alpha 255; a
                // grey of 128 gives 32640, shifted to 63, hence 191. The sum cannot push the byte
                // past 255.
                const uint32_t s = 170 * g + 40 * red + 45 * b;
                p[3] = static_cast<uint8_t>(128 + (s >> 9));
            }
        }
    }
}

void ToolTipPanel::Present() {
    if (pixmap_.IsEmpty()) {
        return;
    }
    // alpha_ scales the whole window on top of the per-pixel alpha; a panel that is not layered
    // ignores it.
    SetOpacity(layered_ ? alpha_ : 255);
    Invalidate();
}

void ToolTipPanel::StopFade() {
    if (fadeTimer_ != 0) {
        (void)KillTimer(fadeTimer_);
        // Clearing the id makes OnTimer ignore a tick that arrives after the stop.
        fadeTimer_ = 0;
    }
}

// Returns 1 when the fade path handled the command and 0 otherwise. Commands other than hide and
// the three show forms reach Show even with fading on.
int ToolTipPanel::ShowPanel(HostShow command) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (layered_ && fadeEnabled_) {
        if (command == HostShow::Hide) {
            if (fadeTimer_ != kFadeOutTimer) {
                StopFade();
                if (SetTimer(kFadeOutTimer, kFadeOutMs)) {
                    fadeTimer_ = kFadeOutTimer;
                }
            }
            return 1;
        }
        if (command == HostShow::Normal || command == HostShow::NoActivate ||
            command == HostShow::Show) {
            // A fade-in already under way keeps its timer and opacity, so repeated shows do not
            // restart it.
            if (fadeTimer_ == kFadeInTimer) {
                return 1;
            }
            StopFade();
            if (SetTimer(kFadeInTimer, kFadeInMs)) {
                fadeTimer_ = kFadeInTimer;
            }
            // Opacity is set before the popup appears, so its first frame does not show at an old
            // value.
            Present();
            ShowPopup();
            return 1;
        }
    }
    if (command == HostShow::Hide) {
        HidePopup();
    } else if (command == HostShow::NoActivate || command == HostShow::Show ||
               command == HostShow::Normal) {
        // The plain path skips the fade, so full opacity is forced here.
        alpha_ = 255;
        Present();
        ShowPopup();
    } else {
        Show(command);
    }
    return 0;
}

void ToolTipPanel::OnTimer(uint32_t id) {
    if (id == kFadeInTimer && fadeTimer_ == kFadeInTimer) {
        // Computed as int so the byte cannot wrap. From 0, seven steps reach 224 and the eighth
        // would be 256, so it ends at 255 after about 160 ms.
        const int next = alpha_ + kFadeStep;
        if (next >= 255) {
            alpha_ = 255;
            StopFade();
        } else {
            alpha_ = static_cast<uint8_t>(next);
        }
        Present();
    } else if (id == kFadeOutTimer && fadeTimer_ == kFadeOutTimer) {
        // From 255, seven steps reach 31 and the eighth falls below 0, so the panel is hidden
        // after about 96 ms.
        const int next = alpha_ - kFadeStep;
        if (next <= 0) {
            alpha_ = 0;
            StopFade();
        } else {
            alpha_ = static_cast<uint8_t>(next);
        }
        Present();
        if (alpha_ == 0) {
            HidePopup();
        }
    }
    HostPopupWindow::OnTimer(id);
}

void ToolTipPanel::OnPaint(HostCanvas& canvas) {
    if (pixmap_.IsEmpty()) {
        return;
    }
    canvas.DrawPixmap(XpPoint(0, 0), pixmap_,
                      XpRect(0, 0, pixmap_.GetWidth(), pixmap_.GetHeight()));
}

bool ToolTipPanel::OnEraseBackground(HostCanvas& canvas) {
    // The pixmap covers the window; a translucent window keeps transparent pixels beneath it.
    if (layered_) {
        return HostPopupWindow::OnEraseBackground(canvas);
    }
    return true;
}

void ToolTipPanel::OnSettingChange() {
    HostPopupWindow::OnSettingChange();
    // The picture already drawn stays as it is; the new font takes effect at the next SetText,
    // which measures and renders again.
    font_ = ScaledStatusFont(fontScale_);
}

void ToolTipPanel::OnDestroy() {
    // Ends the fade before the base class handles the destruction, leaving no timer id behind.
    StopFade();
    HostPopupWindow::OnDestroy();
}
