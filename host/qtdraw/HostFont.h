// Fonts of the drawing layer as values: face, height, weight, italic, underline and quality.
// A negative height is the em height in pixels; a positive one the cell height (ascent plus
// descent), turned into the em height that gives it. The default quality is grey antialiasing;
// NonAntialiased serves the edged numbers. Measuring answers the sum of the glyph advances
// (no kerning) and ascent plus descent. HostFonts tells whether a face is installed under
// exactly its name and gives the stock fonts. Everything here is usable on any thread once the
// GUI application exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/XpPointTemplate.h"

enum class HostFontQuality { Default, Antialiased, NonAntialiased };

struct HostFontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t height = 0;  // ascent + descent
    int32_t averageCharWidth = 0;
};

class HostFont {
  public:
    HostFont() = default;
    HostFont(std::u16string_view face, int32_t height) : face_(face), height_(height) {}

    const std::u16string& Face() const { return face_; }
    int32_t Height() const { return height_; }
    int32_t Weight() const { return weight_; }  // 0 normal, else 100 to 900
    bool Italic() const { return italic_; }
    bool Underline() const { return underline_; }
    HostFontQuality Quality() const { return quality_; }

    HostFont& SetWeight(int32_t weight) {
        weight_ = weight;
        return *this;
    }
    HostFont& SetItalic(bool italic) {
        italic_ = italic;
        return *this;
    }
    HostFont& SetUnderline(bool underline) {
        underline_ = underline;
        return *this;
    }
    HostFont& SetQuality(HostFontQuality quality) {
        quality_ = quality;
        return *this;
    }

    // The em height in pixels the font is made with.
    int32_t PixelSize() const;
    // The family the system chose for the face (another one when the face is not installed).
    std::u16string ResolvedFace() const;
    HostFontMetrics Metrics() const;
    // The sum of the advances of the text's glyphs.
    int32_t TextWidth(std::u16string_view text) const;
    // (TextWidth, ascent + descent).
    XpPoint TextExtent(std::u16string_view text) const;
    // (widest line, lines x (ascent + descent)) of the text laid out in a box of `width` under
    // HostTextFlags, as HostCanvas::DrawText with kCalcRect measures it.
    XpPoint TextExtent(std::u16string_view text, int32_t width, uint32_t flags) const;

    friend bool operator==(const HostFont&, const HostFont&) = default;

  private:
    std::u16string face_;
    int32_t height_ = -12;
    int32_t weight_ = 0;
    bool italic_ = false;
    bool underline_ = false;
    HostFontQuality quality_ = HostFontQuality::Default;
};

enum class HostStockFont { Gui, Menu, Status, Caption };

class HostFonts {
  public:
    // True only when the system reports a font of exactly this family (case counts).
    static bool HasFace(std::u16string_view face);
    // A stock font: the GUI application's font unless the window layer set another.
    static HostFont Stock(HostStockFont which);
    static void SetStock(HostStockFont which, const HostFont& font);
};
