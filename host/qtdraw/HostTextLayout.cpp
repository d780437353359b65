/*
 * Breaks text into measured lines and shortens those too wide for the box. Lines drives the work:
 * it strips the & marks, splits the text into paragraphs, has BreakWords wrap them if asked, then
 * measures each line and passes wide ones to PathEllipsis or EndEllipsis. Both search by halving
 * for the longest start that fits, using Middle to keep surrogate pairs whole. The underline index
 * is first counted in the whole stripped text and later made relative to its line.
 */
#include "host/qtdraw/HostTextLayout.h"

#include <utility>

namespace {

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A length that does not split a surrogate pair.
size_t WholeCharacters(std::u16string_view text, size_t n) {
    return n > 0 && n < text.size() && IsLowSurrogate(text[n]) ? n - 1 : n;
}

// The next length to try in a search for the longest fitting one in (low, high]: the middle,
// moved past a surrogate pair it would split (or before it when past is beyond high); low or
// less when no whole-character length is left.
size_t Middle(std::u16string_view text, size_t low, size_t high) {
    // Rounding up keeps the middle above low: for low 3 and high 4 it is 4, where rounding down
    // would give 3 again and the search would stand still.
    const size_t mid = (low + high + 1) / 2;
    if (mid > 0 && mid < text.size() && IsLowSurrogate(text[mid])) {
        return mid + 1 <= high ? mid + 1 : mid - 1;
    }
    return mid;
}

}  // namespace

// With characters 10 wide, an ellipsis 30 wide and a width of 60, "abcdef" tries 3 (60, fits), 5
// (80) and 4 (70), and ends as "abc" plus the ellipsis. If not even one character fits beside it,
// the ellipsis alone is returned, even when that is wider than the box.
std::u16string HostTextLayout::EndEllipsis(std::u16string_view text, int32_t width) const {
    if (Width(text) <= width) {
        return std::u16string(text);
    }
    // The longest start that fits with the ellipsis; widths grow with the length.
    size_t low = 0, high = text.size();
    while (low < high) {
        const size_t mid = Middle(text, low, high);
        // What is left of the range would split a surrogate pair; going on would repeat the same
        // step forever.
        if (mid <= low) {
            break;
        }
        std::u16string candidate(text.substr(0, mid));
        candidate += kEllipsis;
        if (Width(candidate) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    std::u16string shortened(text.substr(0, WholeCharacters(text, low)));
    shortened += kEllipsis;
    return shortened;
}

// Cuts the middle of a path: the part from the last separator on is kept and the part before it is
// shortened, so "C:\dir\file.txt" may become "C:\d", the ellipsis and "\file.txt". Without a
// separator, or with the only one at the start, there is no head to shorten and the end is cut
// instead.
std::u16string HostTextLayout::PathEllipsis(std::u16string_view text, int32_t width) const {
    if (Width(text) <= width) {
        return std::u16string(text);
    }
    const size_t separator = text.find_last_of(u"/\\");
    if (separator == std::u16string_view::npos || separator == 0) {
        return EndEllipsis(text, width);
    }
    const std::u16string_view head = text.substr(0, separator);
    const std::u16string_view tail = text.substr(separator);
    auto joined = [&](size_t n) {
        std::u16string s(head.substr(0, n));
        s += kEllipsis;
        s += tail;
        return s;
    };
    // Even with the whole head dropped the name is too wide, so its end is cut as well and the
    // result can carry two ellipses.
    if (Width(joined(0)) > width) {
        std::u16string start(kEllipsis);
        start += tail;
        return EndEllipsis(start, width);
    }
    // Length 0 is known to fit from the test above, so low starts as a valid answer.
    size_t low = 0, high = head.size();
    while (low < high) {
        const size_t mid = Middle(head, low, high);
        if (mid <= low) {
            break;
        }
        if (Width(joined(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return joined(WholeCharacters(head, low));
}

// Removes the & marks and reports the index, in the stripped text, of the character to underline,
// or -1. "Save &As" gives "Save As" and 5; "A&&B" gives "A&B" and -1. With several marks the last
// one counts, and a single & at the very end is dropped without marking anything.
std::u16string HostTextLayout::StripPrefix(std::u16string_view text, int32_t* underline) {
    std::u16string out;
    out.reserve(text.size());
    int32_t mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out.push_back(u'&');
                ++i;
                continue;
            }
            if (i + 1 < text.size()) {
                mark = static_cast<int32_t>(out.size());
            }
            continue;
        }
        out.push_back(text[i]);
    }
    if (underline) {
        *underline = mark;
    }
    return out;
}

std::vector<HostTextLine> HostTextLayout::BreakWords(std::u16string_view paragraph,
                                                     int32_t width) const {
    std::vector<HostTextLine> lines;
    const size_t n = paragraph.size();
    size_t pos = 0;
    // The body runs at least once, so an empty paragraph still yields one empty line.
    do {
        // Words are added while the line still fits; the first word of a line always stands,
        // however wide.
        size_t end = pos;
        for (size_t scan = pos;;) {
            size_t wordEnd = paragraph.find(u' ', scan);
            if (wordEnd == std::u16string_view::npos) {
                wordEnd = n;
            }
            if (end != pos && Width(paragraph.substr(pos, wordEnd - pos)) > width) {
                break;
            }
            end = wordEnd;
            if (wordEnd == n) {
                break;
            }
            scan = wordEnd + 1;
        }
        const std::u16string_view line = paragraph.substr(pos, end - pos);
        // Width 0 and underline -1 are placeholders that Lines fills in.
        lines.push_back({std::u16string(line), 0, -1});
        pos = end;
        // Spaces at a break belong to neither line: "one two three" broken after "two" goes on at
        // "three". Trailing spaces that no longer fit therefore add no empty line.
        while (pos < n && paragraph[pos] == u' ') {
            ++pos;
        }
    } while (pos < n);
    return lines;
}

std::vector<HostTextLine> HostTextLayout::Lines(std::u16string_view text, int32_t width,
                                                uint32_t flags) const {
    int32_t underline = -1;
    std::u16string plain = (flags & HostTextFlags::kNoPrefix) != 0 ? std::u16string(text)
                                                                   : StripPrefix(text, &underline);
    if ((flags & HostTextFlags::kHidePrefix) != 0) {
        underline = -1;
    }
    std::vector<HostTextLine> lines;
    if ((flags & HostTextFlags::kSingleLine) != 0) {
        std::u16string one;
        // Line breaks are dropped without a space in their place, so "a\r\nb" becomes "ab". Word
        // breaking is not applied in this branch.
        for (char16_t c : plain) {
            if (c != u'\r' && c != u'\n') {
                one.push_back(c);
            }
        }
        lines.push_back({std::move(one), 0, underline});
    } else {
        // The mnemonic is followed through the paragraphs by its index in the plain text.
        size_t start = 0;
        while (true) {
            // Each newline ends a paragraph, so "a\n" gives "a" and an empty line. A carriage
            // return just before the newline goes with it.
            size_t end = plain.find(u'\n', start);
            const size_t stop = end == std::u16string::npos ? plain.size() : end;
            size_t last = stop;
            if (last > start && plain[last - 1] == u'\r') {
                --last;
            }
            const std::u16string_view paragraph(plain.data() + start, last - start);
            std::vector<HostTextLine> broken;
            if ((flags & HostTextFlags::kWordBreak) != 0) {
                broken = BreakWords(paragraph, width);
            } else {
                broken.push_back({std::u16string(paragraph), 0, -1});
            }
            size_t offset = start;
            for (HostTextLine& line : broken) {
                // BreakWords drops spaces, so the line's place has to be found again; searching
                // from the end of the previous line keeps a repeated word from matching its
                // earlier copy. In "one two" with underline 4, the second line starts at 4 and
                // gets underline 0.
                const size_t at = plain.find(line.text, offset);
                if (underline >= 0 && at != std::u16string::npos &&
                    static_cast<size_t>(underline) >= at &&
                    static_cast<size_t>(underline) < at + line.text.size()) {
                    line.underline = underline - static_cast<int32_t>(at);
                }
                if (at != std::u16string::npos) {
                    offset = at + line.text.size();
                }
                lines.push_back(std::move(line));
            }
            if (end == std::u16string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    for (HostTextLine& line : lines) {
        line.width = Width(line.text);
        if (line.width <= width) {
            continue;
        }
        std::u16string shortened;
        // The path form wins when both ellipsis flags are set. With neither, the line keeps its
        // text and its true width, which may exceed the box.
        if ((flags & HostTextFlags::kPathEllipsis) != 0) {
            shortened = PathEllipsis(line.text, width);
        } else if ((flags & HostTextFlags::kEndEllipsis) != 0) {
            shortened = EndEllipsis(line.text, width);
        } else {
            continue;
        }
        // An index past the end of the shortened text would point at no character.
        if (line.underline >= 0 && static_cast<size_t>(line.underline) >= shortened.size()) {
            line.underline = -1;
        }
        line.text = std::move(shortened);
        line.width = Width(line.text);
    }
    return lines;
}
