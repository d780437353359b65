/*
 * Exercises a string type whose copies share one block until a write, in its wide and narrow
 * forms, from storage and editing to ordering, hashing and UTF-8 conversion. Content is checked by
 * comparing with literals, while the storage tests also ask whether two strings share a block or
 * how large a buffer is. Case-insensitive order and well-formed conversion take their expected
 * results from ICU. The random tests use fixed seeds, so a failing input comes back on the next
 * run. One test copies and drops a string on eight threads at once.
 */
#include "platform/XpStringT.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <ostream>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "testing/OrvStringPrinters.h"

namespace {

// Turns a wide string into UTF-8 bytes for the failure messages of the table tests.
std::string Narrow(const XpStringT& s) {
    return XpToUtf8(s);
}

TEST(XpStringTTest, DefaultStringsShareTheThreadsEmptyBlock) {
    XpStringT a;
    XpStringT b;
    EXPECT_TRUE(a.SharesBlockWithForTesting(b));
    // The append must move a off the shared empty block; written in place, the x would show up in
    // b as well.
    a += u"x";
    EXPECT_EQ(a, u"x");
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_STREQ(XpStringA().GetCStr(), "");

    XpStringT other;
    // The temporary is built on the second thread, so other gives up this thread's empty block for
    // that one's. The checks below read it after its thread has ended.
    std::thread([&] { other = XpStringT(); }).join();
    EXPECT_FALSE(other.SharesBlockWithForTesting(b));
    EXPECT_TRUE(other.IsEmpty());
}

TEST(XpStringTTest, CopiesShareUntilOneIsWritten) {
    XpStringT a(u"photo");
    XpStringT b = a;
    EXPECT_TRUE(a.SharesBlockWithForTesting(b));
    // Equal pointers show that reading through GetCStr does not split the shared block.
    EXPECT_EQ(a.GetCStr(), b.GetCStr());
    b += u"s";
    EXPECT_EQ(a, u"photo");
    EXPECT_EQ(b, u"photos");
    // b takes the block of a again, so AssignChars meets a shared block and has to leave photo
    // there for a.
    b = a;
    b.AssignChars(u"movie");
    EXPECT_EQ(a, u"photo");
    a.Replace(u"o", u"0");
    EXPECT_EQ(b, u"movie");
    EXPECT_EQ(a, u"ph0t0");
}

TEST(XpStringTTest, NullTextIsTheEmptyText) {
    // The cast gives the null a character pointer type, so the text constructor is the one called.
    XpStringT a(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(a.IsEmpty());
    a = u"abc";
    a += static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(a, u"abc");
    a = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(a.IsEmpty());
    // Even after a null was assigned, GetCStr gives a readable terminator and not a null pointer.
    EXPECT_EQ(a.GetCStr()[0], u'\0');
}

TEST(XpStringTTest, CapacityIsAMultipleOf64AboveTheLength) {
    XpStringT s;
    // The capacity has to exceed the length because the terminator needs a place. At n = 448,
    // itself a multiple of 64, it must therefore be at least 512, and at n = 0 at least 64.
    for (int n = 0; n <= 1100; n += 7) {
        s.AssignChars(std::u16string(static_cast<size_t>(n), u'a').c_str());
        ASSERT_EQ(s.GetLength(), n);
        ASSERT_EQ(s.GetCapacityForTesting() % 64, 0) << n;
        ASSERT_GT(s.GetCapacityForTesting(), n) << n;
    }
    // 1000 characters need a buffer of at least 1024. Assigning ten characters must give that up
    // for 64, unlike the buffer of 128 below, which is kept.
    XpStringT big(std::u16string(1000, u'a').c_str());
    big.AssignChars(u"0123456789");
    EXPECT_EQ(big.GetCapacityForTesting(), 64);

    // A buffer of 128 never shrinks; repeated appends grow in steps, not per call.
    XpStringT mid(std::u16string(100, u'a').c_str());
    EXPECT_EQ(mid.GetCapacityForTesting(), 128);
    mid.AssignChars(u"a");
    EXPECT_EQ(mid.GetCapacityForTesting(), 128);
}

TEST(XpStringTTest, AppendingOwnTextDoublesIt) {
    XpStringT s(u"abc");
    // The source lies in the buffer being extended, and the first copied character lands on the
    // source's own terminator. The length has to be known before copying starts, or the copy would
    // find no end.
    s += s.GetCStr();
    EXPECT_EQ(s, u"abcabc");
    // s is abcabc here, so offset 4 is the tail bc.
    s.AppendChars(s.GetCStr() + 4);
    EXPECT_EQ(s, u"abcabcbc");
    XpStringT big(std::u16string(63, u'z').c_str());  // the append must move the buffer
    // 63 characters and a terminator just fit in 64, while the resulting 126 need 128. The old
    // text must stay readable until it has been copied to the larger buffer.
    big += big;
    EXPECT_EQ(big.GetView(), std::u16string(126, u'z'));
    XpStringT tail(u"abcdef");
    // Source and target overlap in one buffer, so clearing or freeing it before the copy would
    // lose the text.
    tail.AssignChars(tail.GetCStr() + 2);
    EXPECT_EQ(tail, u"cdef");
}

TEST(XpStringTTest, SubstringsClampTheirArguments) {
    const XpStringT s(u"abcdefg");
    // Negative counts give nothing, and counts past the end stop there. Mid moves a negative start
    // to 0 without shortening the count, so Mid(-5, 2) is ab. A start at or past the length gives
    // the whole text, not an empty one: Mid(7, 2) of these seven characters is abcdefg.
    struct Case {
        const char* what;
        XpStringT got;
        const char16_t* want;
    } cases[] = {
        {"Left(-1)", s.Left(-1), u""},           {"Left(0)", s.Left(0), u""},
        {"Left(3)", s.Left(3), u"abc"},          {"Left(7)", s.Left(7), u"abcdefg"},
        {"Left(100)", s.Left(100), u"abcdefg"},  {"Right(-1)", s.Right(-1), u""},
        {"Right(3)", s.Right(3), u"efg"},        {"Right(7)", s.Right(7), u"abcdefg"},
        {"Right(8)", s.Right(8), u"abcdefg"},    {"Mid(2,3)", s.Mid(2, 3), u"cde"},
        {"Mid(-5,2)", s.Mid(-5, 2), u"ab"},      {"Mid(5,100)", s.Mid(5, 100), u"fg"},
        {"Mid(6,-1)", s.Mid(6, -1), u""},        {"Mid(7,2)", s.Mid(7, 2), u"abcdefg"},
        {"Mid(99,1)", s.Mid(99, 1), u"abcdefg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what << " gave " << Narrow(c.got);
    }
    EXPECT_EQ(XpStringA("abcdef").Left(2), "ab");
    EXPECT_EQ(XpStringA("abcdef").Left(-1), "");
    EXPECT_EQ(XpStringA("abcdef").Left(6), "abcdef");
}

TEST(XpStringTTest, ReplaceCountsNonOverlappingOccurrences) {
    // Matches are taken from left to right, each search going on after the last match: aaaaa holds
    // aa at 0 and 2, and the final a stays. Inserted text is not searched again, so aaa with a
    // replaced by aa stops after 3. An empty or null pattern matches nothing, a null replacement
    // deletes the matches, and replacing / by itself still counts.
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        int32_t count;
        const char16_t* want;
    } cases[] = {
        {u"aaaaa", u"aa", u"b", 2, u"bba"},   {u"abc", u"x", u"y", 0, u"abc"},
        {u"abc", u"", u"y", 0, u"abc"},       {u"abc", nullptr, u"y", 0, u"abc"},
        {u"a.b.c", u".", nullptr, 2, u"abc"}, {u"a.b.c", u".", u"\\\\", 2, u"a\\\\b\\\\c"},
        {u"aaa", u"a", u"aa", 3, u"aaaaaa"},  {u"", u"a", u"b", 0, u""},
        {u"/x/y/", u"/", u"/", 3, u"/x/y/"},
    };
    for (const Case& c : cases) {
        // Replace edits in place, so each row starts from a fresh string.
        XpStringT s(c.text);
        EXPECT_EQ(s.Replace(c.pattern, c.replacement), c.count) << Narrow(XpStringT(c.text));
        EXPECT_EQ(s, c.want) << Narrow(XpStringT(c.text));
    }
}

TEST(XpStringTTest, SearchesReturnIndexOrMinusOne) {
    const XpStringT s(u"a/b/c");
    EXPECT_EQ(s.Find(u"/"), 1);
    EXPECT_EQ(s.Find(u"/", 2), 3);
    // The one /c begins at 3, before the start of the search.
    EXPECT_EQ(s.Find(u"/c", 4), -1);
    // A negative start counts as 0.
    EXPECT_EQ(s.Find(u"b/c", -3), 2);
    // The empty pattern is found even at the end, index 5, while a start of 6 lies past the text
    // and fails.
    EXPECT_EQ(s.Find(u"", 5), 5);
    EXPECT_EQ(s.Find(u"a", 6), -1);
    EXPECT_EQ(s.FindChar(u'/', 2), 3);
    EXPECT_EQ(s.FindChar(u'/', 4), -1);
    EXPECT_EQ(s.FindChar(u'/', 100), -1);
    // The terminator is not part of the searched text, although GetAt(5) below can read it.
    EXPECT_EQ(s.FindChar(u'\0'), -1);
    EXPECT_EQ(s.ReverseFindChar(u'/'), 3);
    EXPECT_EQ(s.ReverseFindChar(u'x'), -1);
    EXPECT_EQ(*s.GetAt(2), u'b');
    EXPECT_EQ(*s.GetAt(5), u'\0');
    // Indexes outside the text still give a pointer to a zero character, so the result can be read
    // without a range check.
    EXPECT_EQ(*s.GetAt(-1), u'\0');
    EXPECT_EQ(*s.GetAt(1000), u'\0');
}

TEST(XpStringTTest, OrdinalOrderIsByUnsignedCodeUnit) {
    // U+FF21 sorts after U+00E9, and a surrogate (U+D83D) after both: code units, not code points.
    const XpStringT a(u"a"), e(u"\u00e9"), full(u"\uff21"), emoji(u"\U0001F600");
    EXPECT_LT(a.Compare(e.GetCStr()), 0);
    EXPECT_LT(e.Compare(full.GetCStr()), 0);
    EXPECT_GT(full.Compare(emoji.GetCStr()), 0);
    EXPECT_TRUE(emoji < full);
    EXPECT_TRUE(XpStringT(u"ab") < XpStringT(u"abc"));
    // A string is not less than itself, which ordered containers such as the std::map below rely
    // on.
    EXPECT_FALSE(XpStringT(u"abc") < XpStringT(u"abc"));
    EXPECT_EQ(XpStringT(u"x").Compare(nullptr), 1);
    EXPECT_EQ(XpStringT().Compare(u""), 0);
    // 0xC3 is 195 unsigned but -61 as a signed char, which would sort it before a.
    EXPECT_LT(XpStringA("a").Compare("\xC3\xA9"), 0);  // bytes compare unsigned
    EXPECT_TRUE(XpStringT(u"a") != u"b");
    EXPECT_TRUE(u"a" == XpStringT(u"a"));
}

TEST(XpStringTTest, CompareNoCaseFoldsCaseLikeIcu) {
    // STRASSE and its spelling with U+00DF match although they have 7 and 6 characters, so a
    // comparison that folds one character to one character would fail here.
    const char16_t* words[] = {u"DCIM",    u"dcim",        u"Memvault.IND",  u"memvault.ind",
                               u"STRASSE", u"stra\u00dfe", u"\u00c9T\u00c9", u"\u00e9t\u00e9",
                               u"abc",     u"abd",         u"\u0391\u0392",  u"\u03b1\u03b2",
                               u""};
    for (const char16_t* x : words) {
        for (const char16_t* y : words) {
            UErrorCode status = U_ZERO_ERROR;
            // A length of -1 tells ICU that the text ends at its terminator. Just the signs are
            // compared below, as the size of the result carries no meaning.
            const int want = u_strCaseCompare(x, -1, y, -1, U_FOLD_CASE_DEFAULT, &status);
            const int got = XpStringT(x).CompareNoCase(y);
            EXPECT_EQ(got < 0, want < 0) << Narrow(XpStringT(x)) << " " << Narrow(XpStringT(y));
            EXPECT_EQ(got == 0, want == 0) << Narrow(XpStringT(x)) << " " << Narrow(XpStringT(y));
            // Equal foldings exactly when the texts compare equal without case.
            EXPECT_EQ(XpStringT(x).FoldCase() == XpStringT(y).FoldCase(), want == 0)
                << Narrow(XpStringT(x)) << " " << Narrow(XpStringT(y));
        }
    }
    EXPECT_EQ(XpStringA("MemVault.Ind").CompareNoCase("MEMVAULT.IND"), 0);
}

TEST(XpStringTTest, JoinsAndHashes) {
    const XpStringT dir(u"/media/card");
    EXPECT_EQ(dir + u"/" + XpStringT(u"DCIM"), u"/media/card/DCIM");
    EXPECT_EQ(u"<" + dir + u">", u"<" + XpStringT(u"/media/card") + u">");
    EXPECT_EQ(XpStringA("a") + "b" + XpStringA("c"), "abc");
    // The two a strings are built separately, so they merge into one entry by content, through
    // equal hashes and equality.
    std::unordered_set<XpStringT> set{XpStringT(u"a"), XpStringT(u"b"), XpStringT(u"a")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(XpStringT(u"b")), 1u);
    std::map<XpStringT, int> map{{XpStringT(u"b"), 2}, {XpStringT(u"a"), 1}};
    EXPECT_EQ(map.begin()->first, u"a");
    // The view carries its length, so the zero inside counts; a search for the terminator would
    // stop after 2.
    EXPECT_EQ(XpStringT(std::u16string_view(u"ab\0c", 4)).GetLength(), 4);
}

// Copies of one string are made, read and released on several threads at once; under the
// sanitizers any count that is not atomic shows up as a race, a leak or a double free.
TEST(XpStringTTest, CopiesReleaseSafelyAcrossThreads) {
    const XpStringT shared(u"shared between threads");
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::mutex lock;
    std::condition_variable ready;
    int waiting = 0;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            {
                // Start gate: each thread counts itself under the mutex and sleeps until all eight
                // are in, so that the copying overlaps. The last one finds the condition true and
                // passes without sleeping.
                std::unique_lock<std::mutex> guard(lock);
                ++waiting;
                ready.notify_all();
                ready.wait(guard, [&] { return waiting == kThreads; });
            }
            std::vector<XpStringT> mine;
            for (int k = 0; k < kRounds; ++k) {
                XpStringT copy = shared;
                mine.push_back(copy);
                // The vector keeps the latest 16 copies, so references are released many rounds
                // after they were taken, between the copies made by other threads.
                if (mine.size() > 16) {
                    mine.erase(mine.begin());
                }
                if (copy.GetLength() != shared.GetLength()) {
                    ++mismatches;
                }
                if (k % 1000 == 0) {
                    copy += u"!";  // write: the copy leaves the shared block
                    if (copy.GetLength() != shared.GetLength() + 1) {
                        ++mismatches;
                    }
                }
                // The assignment drops a reference to this thread's empty block and takes one to
                // the block of copy; both locals release theirs when the round ends.
                XpStringT empty;
                empty = copy;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // The appended marks must have stayed in the copies.
    EXPECT_EQ(shared, u"shared between threads");
}

// Invalid UTF-8 bytes become U+DC80..U+DCFF and come back as the same bytes.
TEST(XpStringTTest, Utf8ConversionEscapesInvalidBytes) {
    // Bad sequences are escaped byte by byte, not as a whole: E2 82 before an A becomes DCE2 DC82,
    // and the A is kept as itself.
    struct Case {
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"caf\xE9.jpg", u"caf\xDCE9.jpg"},  // Latin-1 name from a memory card
        {"\xC3", u"\xDCC3"},                // truncated sequence
        {"\xE2\x82"
         "A",
         u"\xDCE2\xDC82"
         u"A"},                                             // truncated inside
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong
        {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},            // overlong
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
        {"\x80\xFF\xFE", u"\xDC80\xDCFF\xDCFE"},
    };
    for (const Case& c : cases) {
        const XpStringT wide = XpFromUtf8(c.bytes);
        EXPECT_EQ(wide.GetView(), c.wide) << c.bytes;
        EXPECT_EQ(XpToUtf8(wide), c.bytes);
        // The member conversions must agree with the free functions in both directions.
        EXPECT_EQ(XpStringA(c.bytes.c_str()).ToWide(), wide);
        EXPECT_EQ(wide.ToMultiByte().GetView(), c.bytes);
    }

    // Any byte sequence survives the round trip.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes) {
            // Bytes run from 1 to 255, so no zero occurs; lengths run from 0 to 23.
            b = static_cast<char>(random() % 255 + 1);
        }
        ASSERT_EQ(XpToUtf8(XpFromUtf8(bytes)), bytes);
    }
}

// Well-formed text converts exactly as ICU converts it; unpaired surrogates that are not escapes
// become U+FFFD.
TEST(XpStringTTest, Utf8ConversionOfWellFormedTextMatchesIcu) {
    std::mt19937 random(777);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int n = static_cast<int>(random() % 16);
        for (int k = 0; k < n; ++k) {
            uint32_t cp;
            do {
                const uint32_t ranges[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
                // Picking a range first gives short encodings a fair share, since an even draw up
                // to 0x10FFFF would mostly need four bytes. Surrogates are drawn again because a
                // lone one is not well-formed.
                cp = 1 + random() % ranges[random() % 4];
            } while (cp >= 0xD800 && cp <= 0xDFFF);
            if (cp >= 0x10000) {
                // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and the
                // lower ten, 0x200, give DE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(cp));
            }
        }
        // At most 15 code points of four bytes each make 60 bytes, so the buffer is large enough.
        char icu[256];
        int32_t icuLength = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(icu, sizeof icu, &icuLength, text.data(), static_cast<int32_t>(text.size()),
                    &status);
        ASSERT_TRUE(U_SUCCESS(status));
        const XpStringT wide(std::u16string_view(text.data(), text.size()));
        ASSERT_EQ(XpToUtf8(wide), std::string(icu, static_cast<size_t>(icuLength)));
        ASSERT_EQ(XpFromUtf8(XpToUtf8(wide)), wide);
    }
    // None of the three is part of a pair, and DC00 lies below the escape range that starts at
    // DC80, so each becomes EF BF BD.
    EXPECT_EQ(XpToUtf8(XpStringT(u"a\xD800"
                                 u"b\xDC00"
                                 u"c\xDBFF")),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD");
}

}  // namespace
