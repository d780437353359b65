// The date stamp's drawer.
#include "output/DatePrintDrawer.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "output/DatePrintDateTexts.h"

namespace {

// The longest face name a font takes.
constexpr int32_t kMaxFaceLength = 31;

// Which corner of the rectangle the reference point is.
enum class Corner { kLeftTop, kRightTop, kLeftBottom, kRightBottom };

// [corner][rotation]: the stamp stays in the picture's own corner when the picture is turned.
constexpr std::array<std::array<Corner, kDatePrintRotationCount>, kFfDatePrintCornerCount>
    kReference = {{
        {Corner::kLeftTop, Corner::kRightTop, Corner::kRightBottom, Corner::kLeftBottom},
        {Corner::kRightTop, Corner::kRightBottom, Corner::kLeftBottom, Corner::kLeftTop},
        {Corner::kLeftBottom, Corner::kLeftTop, Corner::kRightTop, Corner::kRightBottom},
        {Corner::kRightBottom, Corner::kLeftBottom, Corner::kLeftTop, Corner::kRightTop},
    }};

// The corner of the line's own box that is pinned to the reference point, indexed by the settings'
// corner. It does not depend on the rotation, because the box turns with the text; kReference and
// kEscapement take care of the turn.
constexpr std::array<uint32_t, kFfDatePrintCornerCount> kAlign = {
    HostTextAlign::kLeft | HostTextAlign::kTop,
    HostTextAlign::kRight | HostTextAlign::kTop,
    HostTextAlign::kLeft | HostTextAlign::kBottom,
    HostTextAlign::kRight | HostTextAlign::kBottom,
};

// Indexed by the rotation; the clockwise quarter turn is negative because angles count
// counter-clockwise. The entries must stay multiples of 900, since Draw divides by 900 to get the
// quarter turns 0, -1, 2 and 1.
constexpr std::array<int32_t, kDatePrintRotationCount> kEscapement = {0, -900, 1800, 900};

XpPoint CornerOf(const XpRect& rect, Corner corner) {
    switch (corner) {
        case Corner::kLeftTop:
            return {rect.left, rect.top};
        case Corner::kRightTop:
            return {rect.right, rect.top};
        case Corner::kLeftBottom:
            return {rect.left, rect.bottom};
        case Corner::kRightBottom:
            break;
    }
    return {rect.right, rect.bottom};
}

// part / kFfDatePrintRatioUnit of the side, truncated, in 64 bits (no overflow, and none of the
// binary error a factor of 0.00001 has).
int32_t RatioOf(int32_t side, int32_t part) {
    // For a side of 1999 and a part of 4000 this is 7996000 / 100000, which gives 79 and not 80.
    return static_cast<int32_t>(static_cast<int64_t>(side) * part / kFfDatePrintRatioUnit);
}

}  // namespace

// A lower-right stamp (3) on a picture turned clockwise (1) gets right and bottom alignment, -900
// and the rectangle's left-bottom corner, because that is where the picture's lower-right corner
// lies after the turn. The indexes go into the tables unchecked: Draw replaces a corner out of
// range before calling, and SetRotation keeps the rotation in range.
DatePrintAlignment DatePrintAlign(int32_t corner, int32_t rotation, const XpRect& rect) {
    const auto c = static_cast<size_t>(corner);
    const auto r = static_cast<size_t>(rotation);
    return {kAlign[c], kEscapement[r], CornerOf(rect, kReference[c][r])};
}

DatePrintDrawer::DatePrintDrawer(const FfDatePrintSettings& settings)
    : settings_(settings.Clone()) {}

DatePrintDrawer::~DatePrintDrawer() = default;

void DatePrintDrawer::SetRotation(int32_t rotation) {
    if (rotation >= kDatePrintRotationNone && rotation < kDatePrintRotationCount) {
        rotation_ = rotation;
    }
}

bool DatePrintDrawer::Draw(HostCanvas& canvas, const XpRect& textRect, const XpRect& pictureRect,
                           const XpDateTime& date) {
    const std::vector<XpStringT> texts = DatePrintDateTexts(date);
    const int32_t form = settings_.formatIndex;
    // The form is compared with the number of texts as well, because formatIndex is a public field
    // that can be set without Load's range check.
    if (texts.empty() || form < 0 || form >= static_cast<int32_t>(texts.size())) {
        return false;
    }
    const int32_t width = pictureRect.GetWidth();
    const int32_t height = pictureRect.GetHeight();
    // A picture of 3000 x 2000 gives a side of 2000, and with the default settings a font height
    // of 80 and margins of 100.
    const int32_t side = width < height ? width : height;

    // The canvas's font with the stamp's height (0 keeps the canvas's own), weight and face.
    const HostFont before = canvas.Font();
    const int32_t fontHeight = RatioOf(side, settings_.fontSizeRatio);
    const std::u16string face(settings_.fontFaceName.GetView().substr(0, kMaxFaceLength));
    HostFont font(face, fontHeight != 0 ? -fontHeight : before.Height());
    font.SetWeight(600)
        .SetItalic(before.Italic())
        .SetUnderline(before.Underline())
        .SetQuality(before.Quality());

    const int32_t mx = RatioOf(side, settings_.fontPositionXRatio);
    const int32_t my = RatioOf(side, settings_.fontPositionYRatio);
    // The margins are measured on the picture but taken off the text rectangle on its four sides,
    // so the reference point moves inward whichever corner is used.
    const XpRect inner(textRect.left + mx, textRect.top + my, textRect.right - mx,
                       textRect.bottom - my);
    // Unlike a bad date form, a corner out of range does not stop the stamp; it falls back to the
    // lower right.
    const int32_t corner =
        settings_.arrangement >= 0 && settings_.arrangement < kFfDatePrintCornerCount
            ? settings_.arrangement
            : kFfDatePrintLowerRight;
    const DatePrintAlignment at = DatePrintAlign(corner, rotation_, inner);
    const int quarterTurns = at.escapement / 900;
    const std::u16string_view text = texts[static_cast<size_t>(form)].GetView();

    // Colour and mode are saved here and put back at the end. The early return above comes before
    // the first change to the canvas, so it has nothing to restore.
    const XpColorRef textColor = canvas.TextColor();
    const HostBackMode mode = canvas.BackMode();
    canvas.SelectFont(font);
    canvas.SetTextColor(settings_.charColor.ToColorRef());
    canvas.SetBackMode(HostBackMode::Transparent);
    // The pen grows with the text: a font height of 80 gives 80 / 10 + 1 = 9, and the added 1
    // keeps a pen for heights below 10.
    if (settings_.useEdge) {
        // A border of the pen's width around every character.
        const int32_t pen = std::abs(fontHeight) / 10 + 1;
        canvas.StrokeAndFillTextPath(at.reference, text, at.align, quarterTurns,
                                     settings_.edgeColor.ToColorRef(), pen);
    }
    // Drawn after the outline, at the same reference point, alignment and turn, so that the text
    // colour covers the part of the border that reaches into the characters.
    canvas.DrawTextTurned(at.reference, text, at.align, quarterTurns);
    canvas.SetBackMode(mode);
    canvas.SetTextColor(textColor);
    canvas.SelectFont(before);
    return true;
}
