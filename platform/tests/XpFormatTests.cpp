/*
 * Checks printf-style formatting in byte and wide strings. Numbers are formatted twice, by
 * XpFormat and by the C library, and the texts must agree; strings, characters and pointers are
 * compared with fixed texts, since their rules differ from the C library's. A format that does not
 * fit its arguments has to give an empty result instead of reading memory wrongly. The last tests
 * cover formatting into an existing string, the growth of the buffer up to the length limit, and
 * output into a fixed buffer.
 */
#include "platform/XpFormat.h"
#include "testing/OrvStringPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Turns each byte into one code unit, which is right for ASCII only. That is enough for the format
// strings used here.
std::u16string Widen(const char* ascii) {
    std::u16string wide;
    for (; *ascii != 0; ++ascii) {
        wide.push_back(static_cast<char16_t>(*ascii));
    }
    return wide;
}

// Numbers: the result must be what glibc's snprintf makes of `reference` with the same
// arguments, in the byte and in the wide form of `ours`.
template <typename... A>
void ExpectLikeSnprintf(const char* ours, const char* reference, A... args) {
    // Has to hold the longest reference text, or snprintf would cut it and the comparison would
    // fail. The %f form of 1e300 alone needs 301 digits before the point.
    char want[4096];
    std::snprintf(want, sizeof want, reference, args...);
    EXPECT_EQ(XpFormat(ours, args...), want) << ours;
    EXPECT_EQ(XpToUtf8(XpFormat(Widen(ours).c_str(), args...)), want) << ours;
}

TEST(XpFormatTest, IntegersMatchSnprintf) {
    ExpectLikeSnprintf("%d", "%d", 0);
    ExpectLikeSnprintf("%d|%i", "%d|%i", INT_MIN, INT_MAX);
    ExpectLikeSnprintf("[%5d][%-5d][%05d]", "[%5d][%-5d][%05d]", 42, 42, -42);
    ExpectLikeSnprintf("[%+d][% d][%+05d][% 05d]", "[%+d][% d][%+05d][% 05d]", 7, 7, 7, -7);
    // A precision switches the zero flag off: %08.3d with 5 gives five blanks and "005", not eight
    // digits.
    ExpectLikeSnprintf("[%.3d][%8.3d][%-8.3d][%08.3d]", "[%.3d][%8.3d][%-8.3d][%08.3d]", 5, -5, 5,
                       5);
    // Zero with precision zero prints no digits at all, except for %#.0o, where the # still forces
    // a single 0.
    ExpectLikeSnprintf("[%.0d][%.0x][%#.0o]", "[%.0d][%.0x][%#.0o]", 0, 0u, 0u);
    ExpectLikeSnprintf("%u %u", "%u %u", 4294967295u, -1);
    ExpectLikeSnprintf("%x %X %#x %#X %#x", "%x %X %#x %#X %#x", 255u, 255u, 255u, 255u, 0u);
    ExpectLikeSnprintf("%o %#o %08x %#010x %-#8x|", "%o %#o %08x %#010x %-#8x|", 8u, 8u, 0xBEEFu,
                       0xBEEFu, 0xBEEFu);
    ExpectLikeSnprintf("%+u", "%+u", 3u);
    // 64 bits with the long-long and the I64 forms; l is 32 bits.
    ExpectLikeSnprintf("%lld %llu", "%lld %llu", LLONG_MIN, ULLONG_MAX);
    // The C library has no I64 size, so the reference spells the same conversion with ll.
    ExpectLikeSnprintf("%I64d %I64u %I64x %I64X", "%lld %llu %llx %llX", -1LL, 1ULL << 40,
                       0x123456789abcdefULL, 0x123456789abcdefULL);
    // On 64-bit Linux the library's l means 64 bits, while here it means 32, so the reference has
    // no size letter at all.
    ExpectLikeSnprintf("%ld %lu %lx %I32d", "%d %u %x %d", -5, 4000000000u, 0xffu, 12);
    // The h size keeps the low 16 bits: 70000 prints as 4464, -1 as 65535 and 0x12345 as 2345.
    ExpectLikeSnprintf("%hd %hu %hx", "%hd %hu %hx", 70000, -1, 0x12345);
    // Width and precision from the arguments; a negative width left-justifies and a negative
    // precision counts as none.
    ExpectLikeSnprintf("[%*d][%-*d][%*d]", "[%*d][%-*d][%*d]", 6, 42, 6, 42, -6, 42);
    ExpectLikeSnprintf("[%.*d][%.*d][%*.*d]", "[%.*d][%.*d][%*.*d]", 4, 7, -1, 7, 8, 3, 9);
    ExpectLikeSnprintf("%%d %d%%", "%%d %d%%", 100);
}

TEST(XpFormatTest, SmallIntegerTypesWiden) {
    const short s = -3;
    const unsigned char b = 200;
    const int64_t small64 = 5;
    EXPECT_EQ(XpFormat("%d %u %d %lld", s, b, true, small64), "-3 200 1 5");
    // The short is widened with its sign before %u sees it, so -3 becomes 4294967296 - 3 and not
    // 65533.
    EXPECT_EQ(XpFormat("%u %x", s, s), "4294967293 fffffffd");
    enum class Kind : uint16_t { kPicture = 3 };
    EXPECT_EQ(XpFormat(u"%d", Kind::kPicture), u"3");
}

TEST(XpFormatTest, FloatsMatchSnprintfInTheCLocale) {
    ExpectLikeSnprintf("%f %f %f", "%f %f %f", 3.14159, -0.0, 1e300);
    ExpectLikeSnprintf("%.2f %.1f %.15f", "%.2f %.1f %.15f", 2.675, 2.8, 0.1);
    // Exact halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and -3.5 gives
    // -4.
    ExpectLikeSnprintf("%.0f %.0f %.0f %.0f", "%.0f %.0f %.0f %.0f", 0.5, 1.5, 2.5, -3.5);
    ExpectLikeSnprintf("%e %E %.0e %#.0e", "%e %E %.0e %#.0e", 12345.678, 12345.678, 5e-7, 5.0);
    // %g changes to the exponent form below 0.0001 and, at its default of six digits, from 1e6
    // upwards. The values lie on both sides of these two limits.
    ExpectLikeSnprintf("%g %g %g %g %g", "%g %g %g %g %g", 0.0001, 1e-5, 123456789.0, 100000.0,
                       1e6);
    ExpectLikeSnprintf("%G %#g %.3g %.10g", "%G %#g %.3g %.10g", 1e-10, 1.0, 3.14159, 1.0 / 3);
    ExpectLikeSnprintf("[%+.3f][% f][%010.3f][%-10.1f][%+010.1e]",
                       "[%+.3f][% f][%010.3f][%-10.1f][%+010.1e]", 1.0, 2.0, -3.5, 4.25, 6.0);
    ExpectLikeSnprintf("[%*.*f]", "[%*.*f]", 10, 2, 3.14159);
    ExpectLikeSnprintf("%f %f %e %g", "%f %f %e %g", std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), std::nan(""), std::nan(""));
    ExpectLikeSnprintf("%.3f", "%.3f", 1.0f);
    // The plug-in parameter text form.
    EXPECT_EQ(XpFormat(u"REDE NUM1 PT%lf:%lf;", 0.25, 0.75), u"REDE NUM1 PT0.250000:0.750000;");
    EXPECT_EQ(XpFormat("%Lf", 1.5L), "1.500000");
}

// In a wide format %s takes wide text and %S takes bytes read as UTF-8, while h and l or w fix the
// kind whatever the format is. Objects and plain pointers must give the same text.
TEST(XpFormatTest, StringsAndCharactersTakeTheWideOrByteForm) {
    const XpStringT wide(u"caf\u00e9");
    const XpStringA bytes("na\xC3\xAFve");
    const char16_t* widePtr = u"wide";
    const char* bytePtr = "byte";
    // Has no NUL at its end, so %.3s may look at three units and no more.
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    struct Case {
        const char* what;
        XpStringT got;
        const char16_t* want;
    } cases[] = {
        {"%s XpStringT", XpFormat(u"<%s>", wide), u"<caf\u00e9>"},
        {"%s pointer", XpFormat(u"<%s>", widePtr), u"<wide>"},
        {"%ls %ws", XpFormat(u"%ls %ws", wide, widePtr), u"caf\u00e9 wide"},
        {"%S XpStringA", XpFormat(u"%S", bytes), u"na\u00efve"},
        {"%S %hs pointer", XpFormat(u"%S %hs", bytePtr, bytePtr), u"byte byte"},
        {"%S invalid bytes", XpFormat(u"%S", "caf\xE9"), u"caf\xDCE9"},
        {"null pointers",
         XpFormat(u"%s %S", static_cast<const char16_t*>(nullptr),
                  static_cast<const char*>(nullptr)),
         u"(null) (null)"},
        {"width", XpFormat(u"[%6s][%-6s]", widePtr, widePtr), u"[  wide][wide  ]"},
        {"precision", XpFormat(u"[%.2s][%.*s][%6.2S]", widePtr, 3, wide, bytePtr),
         u"[wi][caf][    by]"},
        {"precision stops reading", XpFormat(u"%.3s", unterminated), u"abc"},
        {"%c %lc %wc", XpFormat(u"%c%lc%wc", u'\u00e9', u'x', u'y'), u"\u00e9xy"},
        {"%C %hc", XpFormat(u"%C%hc", 'A', 'B'), u"AB"},
        {"%c width", XpFormat(u"[%3c][%-3c]", u'a', u'b'), u"[  a][b  ]"},
        {"lone surrogate", XpFormat(u"%s", u"\xD800"), u"\xD800"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what << ": " << XpToUtf8(c.got);
    }

    // In a byte format the roles swap: %s is bytes, %S wide text (converted to UTF-8).
    EXPECT_EQ(XpFormat("%s|%S|%hs|%ls", bytePtr, wide, bytes, widePtr),
              "byte|caf\xC3\xA9|na\xC3\xAFve|wide");
    EXPECT_EQ(XpFormat("%c%C%lc", 'a', u'\u00e9', u'z'), "a\xC3\xA9z");
    // A byte that is not valid UTF-8 travels as 0xDC00 plus its value. 0xE9 becomes 0xDCE9 in wide
    // text, and here it turns back into the single byte, so nothing is lost on the way.
    EXPECT_EQ(XpFormat("%S", XpStringT(u"caf\xDCE9")), "caf\xE9");
}

TEST(XpFormatTest, PointersUseAllDigitsInUpperCase) {
    const void* p = reinterpret_cast<const void*>(uintptr_t{0xABC123});
    EXPECT_EQ(XpFormat(u"%p", p), u"0000000000ABC123");
    // The 16 digits count towards the width: 20 leaves four blanks in front, and -18 leaves two
    // behind.
    EXPECT_EQ(XpFormat("[%20p][%-18p]", nullptr, p), "[    0000000000000000][0000000000ABC123  ]");
    const char16_t* text = u"t";
    // Wide text given to %p prints its address, 16 digits, and not its one letter.
    EXPECT_EQ(XpFormat("%p", text).GetLength(), 16);
}

// Formats that do not fit their arguments give the empty result and never read a missing
// argument or use one as the wrong type.
TEST(XpFormatTest, MismatchesGiveTheEmptyResult) {
    // The value 1 would fit in 32 bits; the rows using it are refused for the argument's type, not
    // its value.
    const int64_t big = 1;
    int count = 0;
    const XpStringT wide(u"w");
    // The formats run while the table is built, so the loop afterwards only has to look for
    // results that are not empty.
    struct Case {
        const char* what;
        XpStringT got;
    } cases[] = {
        {"missing argument", XpFormat(u"%d %d", 1)},
        {"extra argument", XpFormat(u"%d", 1, 2)},
        {"no conversion, one argument", XpFormat(u"text", 1)},
        {"float for %d", XpFormat(u"%d", 1.0)},
        {"int for %f", XpFormat(u"%f", 1)},
        {"int for %s", XpFormat(u"%s", 1)},
        {"bytes for wide %s", XpFormat(u"%s", "bytes")},
        {"wide for wide %S", XpFormat(u"%S", wide)},
        {"wide for %hs", XpFormat(u"%hs", u"w")},
        {"64 bits for %d", XpFormat(u"%d", big)},
        {"64 bits for %ld", XpFormat(u"%ld", big)},
        {"64 bits for %x", XpFormat(u"%x", big)},
        {"%n", XpFormat(u"%n", &count)},
        {"trailing %", XpFormat(u"50%", 1)},
        {"unknown conversion", XpFormat(u"%q", 1)},
        {"%a", XpFormat(u"%a", 1.0)},
        {"float for %c", XpFormat(u"%c", 1.0)},
        {"int for %p", XpFormat(u"%p", 1)},
        {"float width", XpFormat(u"%*d", 1.5, 2)},
        {"missing width", XpFormat(u"%*d")},
        {"%I64d with a double", XpFormat(u"%I64d", 2.0)},
        {"%hf", XpFormat(u"%hf", 2.0)},
        {"%lls", XpFormat(u"%lls", u"x")},
        {"huge width", XpFormat(u"%*d", kXpFormatMaxLength + 1, 1)},
        {"huge precision", XpFormat(u"%.2000000000f", 1.0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.got.IsEmpty()) << c.what << ": " << XpToUtf8(c.got);
    }
    // The %n row was given the address of count, and nothing may have been stored there.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(XpFormat("%s", 5).IsEmpty());
    EXPECT_TRUE(XpFormat("%s", u"wide").IsEmpty());
    EXPECT_TRUE(XpFormat(static_cast<const char16_t*>(nullptr)).IsEmpty());
}

TEST(XpFormatTest, FormatReplacesAndAppendFormatAppends) {
    XpStringT s(u"old");
    s.Format(u"%d files", 3);
    EXPECT_EQ(s, u"3 files");
    s.AppendFormat(u", %s", u"2 movies");
    EXPECT_EQ(s, u"3 files, 2 movies");
    s.AppendFormat(u"%d");  // a mismatch appends nothing
    EXPECT_EQ(s, u"3 files, 2 movies");
    // The arguments point into the string that is being replaced, so the new text has to be
    // complete before the old one is given up.
    s.Format(u"%s and %s", s, s);  // the string itself as an argument
    EXPECT_EQ(s, u"3 files, 2 movies and 3 files, 2 movies");
    XpStringT shared = s;
    // A mismatch empties the string in Format, while AppendFormat above left it alone. The copy
    // taken before must keep its text.
    s.Format(u"%d");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(shared, u"3 files, 2 movies and 3 files, 2 movies");
    XpStringA a;
    a.Format("%S=%d", XpStringT(u"key"), 5);
    EXPECT_EQ(a, "key=5");
}

TEST(XpFormatTest, LongResultsAreComplete) {
    // The buffer holds the text and its NUL, so 255 fits in 256 and 256 needs 512. Sizes double up
    // to 1024 and then grow in steps of 512: 1024 needs 1536, and 100000 needs 100352.
    struct Case {
        int32_t length;
        int32_t buffer;
    } cases[] = {{0, 256},    {255, 256},   {256, 512},   {511, 512},      {512, 1024},
                 {600, 1024}, {1023, 1024}, {1024, 1536}, {100000, 100352}};
    for (const Case& c : cases) {
        EXPECT_EQ(XpStringT::FormatBufferSize(c.length), c.buffer) << c.length;
        const std::u16string text(static_cast<size_t>(c.length), u'x');
        XpStringT s;
        s.Format(u"%s", text.c_str());
        EXPECT_EQ(s.GetView(), text) << c.length;
        s.Format(u"%*d", c.length, 7);
        // A width of 0 or 1 still prints the one digit, so the result is never shorter than 1.
        ASSERT_EQ(s.GetLength(), c.length > 1 ? c.length : 1);
        EXPECT_EQ(s.GetCStr()[s.GetLength() - 1], u'7');
        XpStringT prefix(u"ab");
        prefix.AppendFormat(u"%s", text.c_str());
        EXPECT_EQ(prefix.GetView(), u"ab" + text) << c.length;
    }
    // A result longer than the limit fails cleanly instead of growing without end.
    const std::u16string half(static_cast<size_t>(kXpFormatMaxLength / 2 + 1), u'y');
    XpStringT s(u"before");
    s.Format(u"%s%s", half.c_str(), half.c_str());
    EXPECT_TRUE(s.IsEmpty());
    s.Format(u"%s%s", half.c_str(), u"");
    EXPECT_EQ(s.GetLength(), kXpFormatMaxLength / 2 + 1);
}

TEST(XpFormatTest, ToBufferCutsAndTerminates) {
    const XpFormatArg args[] = {XpFormatArg(12345)};
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // The answer is the length the full text needs, 5, although only "123" and the NUL fit in 4
    // units. A caller sees the cut when the answer is not below the buffer size.
    EXPECT_EQ(XpFormatToBuffer(buffer, 4, u"%d", args, 1), 5);
    EXPECT_EQ(std::u16string(buffer), u"123");
    char16_t untouched = u'#';
    // With a size of 0 not even a NUL may be written, yet the needed length is still returned.
    EXPECT_EQ(XpFormatToBuffer(&untouched, 0, u"%d", args, 1), 5);
    EXPECT_EQ(untouched, u'#');
    char bytes[8] = "#######";
    EXPECT_EQ(XpFormatToBuffer(bytes, 8, "%d%%", args, 1), 6);
    EXPECT_STREQ(bytes, "12345%");
}

}  // namespace
