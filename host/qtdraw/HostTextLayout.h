// Text layout of the drawing layer, free of the window system: the "&" mnemonic prefix, lines
// broken at newlines and, on request, between words, and shortening with three periods at the
// end or in the middle of a path, which also answers the shortened text. Widths come from a
// measure the caller gives (a font's, or a fixed one in layout tests). Plain computation: safe
// from any thread for a measure that is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The advance width of a text in pixels.
using HostTextMeasure = std::function<int32_t(std::u16string_view)>;

// Flags of text drawing, with the values of the program's tables.
struct HostTextFlags {
    static constexpr uint32_t kLeft = 0x0000;
    static constexpr uint32_t kCenter = 0x0001;
    static constexpr uint32_t kRight = 0x0002;
    static constexpr uint32_t kTop = 0x0000;
    static constexpr uint32_t kVCenter = 0x0004;  // single lines only, as kBottom
    static constexpr uint32_t kBottom = 0x0008;
    static constexpr uint32_t kWordBreak = 0x0010;
    static constexpr uint32_t kSingleLine = 0x0020;
    static constexpr uint32_t kNoClip = 0x0100;
    static constexpr uint32_t kCalcRect = 0x0400;
    static constexpr uint32_t kNoPrefix = 0x0800;
    static constexpr uint32_t kPathEllipsis = 0x4000;
    static constexpr uint32_t kEndEllipsis = 0x8000;
    static constexpr uint32_t kHidePrefix = 0x100000;
};

struct HostTextLine {
    std::u16string text;
    int32_t width = 0;
    int32_t underline = -1;  // the index of the mnemonic character to underline, -1 for none
};

class HostTextLayout {
  public:
    static constexpr std::u16string_view kEllipsis = u"...";

    explicit HostTextLayout(HostTextMeasure measure) : measure_(std::move(measure)) {}

    // The text when it fits `width`, else its longest start followed by "..." that fits (just
    // "..." when no character fits).
    std::u16string EndEllipsis(std::u16string_view text, int32_t width) const;
    // The text when it fits; else "..." replaces the end of the part before the last "/" (or
    // "\"), keeping the file name whole; when even that does not fit, the end-ellipsis of
    // "..." and the file name. A text without a separator is shortened at its end.
    std::u16string PathEllipsis(std::u16string_view text, int32_t width) const;
    // The lines to draw of the text in a box of `width` under the flags: mnemonic prefixes
    // removed (unless kNoPrefix), one line (kSingleLine) or a line per newline, broken between
    // words to the width (kWordBreak), each line shortened by the ellipsis flags.
    std::vector<HostTextLine> Lines(std::u16string_view text, int32_t width, uint32_t flags) const;

    // The text without its "&" prefixes ("&&" is one "&"); `underline` gets the index of the
    // character after the last single "&", -1 when there is none.
    static std::u16string StripPrefix(std::u16string_view text, int32_t* underline);

  private:
    int32_t Width(std::u16string_view text) const { return text.empty() ? 0 : measure_(text); }
    std::vector<HostTextLine> BreakWords(std::u16string_view paragraph, int32_t width) const;

    HostTextMeasure measure_;
};
