// Typed and text access of the stream base, run over each stream class.
#include "platform/XpAbstractFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// A stream of one class holding `bytes`, positioned at 0, opened with `flags`.
class StreamFactory {
  public:
    virtual ~StreamFactory() = default;
    virtual std::unique_ptr<XpAbstractFile> Make(const std::string& bytes, int32_t flags) = 0;
    // What the stream holds now.
    virtual std::string Contents(XpAbstractFile& stream) = 0;
};

// Each Make writes a new file into the factory's temporary folder and opens it for reading and
// writing on top of the given flags, so a test can write even when it passes kXpFileText alone.
class DiskFileFactory : public StreamFactory {
  public:
    std::unique_ptr<XpAbstractFile> Make(const std::string& bytes, int32_t flags) override {
        // The counter gives each stream its own file; a test may hold several streams at once, and
        // under one name the second would replace the first one's content.
        const std::string name = "s" + std::to_string(count_++);
        folder_.WriteFile(name, bytes);
        auto file = std::make_unique<XpFile>(folder_.Wide(name));
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(file->Open(flags | kXpFileReadWrite), kXpOk);
        return file;
    }
    std::string Contents(XpAbstractFile& stream) override {
        // Reads the file by its path while the stream is still open, so written bytes have to
        // reach the file without a Close.
        return OrvTempFolder::ReadPath(XpToUtf8(stream.GetPath()));
    }

  private:
    OrvTempFolder folder_;
    int count_ = 0;
};

class MemoryFileFactory : public StreamFactory {
  public:
    std::unique_ptr<XpAbstractFile> Make(const std::string& bytes, int32_t flags) override {
        auto file = std::make_unique<XpMemoryFile>();
        EXPECT_EQ(file->Open(flags | kXpFileRead), kXpOk);
        // The content goes in through the stream's own Write, which leaves the position behind the
        // last byte; the Seek brings it back to 0. Without content the new stream needs neither.
        if (!bytes.empty()) {
            EXPECT_EQ(file->Write(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
                      kXpOk);
            EXPECT_EQ(file->Seek(0, kXpSeekBegin), kXpOk);
        }
        return file;
    }
    std::string Contents(XpAbstractFile& stream) override {
        // The unchecked cast holds only for streams that came from this factory's own Make.
        auto& memory = static_cast<XpMemoryFile&>(stream);
        return std::string(reinterpret_cast<const char*>(memory.GetBuffer()),
                           static_cast<size_t>(memory.GetSize()));
    }
};

// Any name but "XpMemoryFile" makes disk files, so a further stream class needs a branch here as
// well as a value in the instantiation below.
std::unique_ptr<StreamFactory> MakeFactory(const std::string& kind) {
    if (kind == "XpMemoryFile") {
        return std::unique_ptr<StreamFactory>(new MemoryFileFactory());
    }
    return std::unique_ptr<StreamFactory>(new DiskFileFactory());
}

// The parameter names the stream class.
class StreamTest : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override { factory_ = MakeFactory(GetParam()); }
    std::unique_ptr<XpAbstractFile> Make(const std::string& bytes, int32_t flags = 0) {
        return factory_->Make(bytes, flags);
    }
    std::unique_ptr<StreamFactory> factory_;
};

// The length 8 is given because the literal holds zero bytes, which would end a string built from
// the bare literal. The bytes 12 34 read as 0x1234 and then as 0x3412; the last four, 00 00 00 01,
// are 1 in big-endian but 0x01000000 in little-endian, so the final value tells which order was
// kept.
TEST_P(StreamTest, TypedReadsFollowTheGivenAndTheKeptByteOrder) {
    auto stream = Make(std::string("\x12\x34\x12\x34\x00\x00\x00\x01", 8));
    uint16_t value = 0;
    ASSERT_EQ(stream->ReadUInt16(&value, kXpByteOrderBigEndian), kXpOk);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(stream->ReadUInt16(&value, kXpByteOrderLittleEndian), kXpOk);
    EXPECT_EQ(value, 0x3412);
    // Code 1 again, then code 3 keeps big-endian for the next read.
    ASSERT_EQ(stream->SetByteOrder(kXpByteOrderBigEndian), kXpOk);
    uint32_t word = 0;
    ASSERT_EQ(stream->ReadUInt32(&word, kXpByteOrderKeep), kXpOk);
    EXPECT_EQ(word, 1u);
}

TEST_P(StreamTest, StreamWithoutOrderReadsLikeBigEndianUntilGivenOne) {
    auto stream = Make(std::string("\x00\x01\x00\x01", 4));
    ASSERT_EQ(stream->GetByteOrder(), kXpByteOrderNone);
    uint16_t value = 0;
    ASSERT_EQ(stream->ReadUInt16(&value, kXpByteOrderKeep), kXpOk);
    EXPECT_EQ(value, 0x0001);
    ASSERT_EQ(stream->ReadUInt16(&value, kXpByteOrderLittleEndian), kXpOk);
    EXPECT_EQ(value, 0x0100);
}

// Both calls after the first must leave little-endian in place: code 4 by failing, the keep code
// by succeeding without a change.
TEST_P(StreamTest, InvalidByteOrderIsRefusedAndKeepsTheOrder) {
    auto stream = Make("");
    ASSERT_EQ(stream->SetByteOrder(kXpByteOrderLittleEndian), kXpOk);
    EXPECT_EQ(stream->SetByteOrder(4), kXpErrGeneral);
    EXPECT_EQ(stream->SetByteOrder(kXpByteOrderKeep), kXpOk);
    EXPECT_EQ(stream->GetByteOrder(), kXpByteOrderLittleEndian);
}

// The 11 bytes are used up exactly: FF FE is 0xFFFE, or -2, in two bytes, the next eight FF are -1
// in either order, and 80 is -128.
TEST_P(StreamTest, SignedAndUnsignedFormsReadTheSameBits) {
    auto stream = Make(std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x80", 11));
    int16_t small = 0;
    ASSERT_EQ(stream->ReadInt16(&small, kXpByteOrderBigEndian), kXpOk);
    EXPECT_EQ(small, -2);
    int64_t big = 0;
    ASSERT_EQ(stream->ReadInt64(&big, kXpByteOrderLittleEndian), kXpOk);
    EXPECT_EQ(big, -1);
    int8_t byte = 0;
    ASSERT_EQ(stream->ReadInt8(&byte, kXpByteOrderBigEndian), kXpOk);
    EXPECT_EQ(byte, -128);
}

TEST_P(StreamTest, ExactReadsTakeTheWholeCountOrReportTheEnd) {
    auto stream = Make("abcdef", kXpFileRead);
    char bytes[4] = {};
    ASSERT_EQ(stream->ReadExact(bytes, 4), kXpOk);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    // Only two of the four bytes are left. They are still copied to the front of the buffer, so an
    // end-of-file result does not mean that nothing was read or that the buffer is unchanged.
    EXPECT_EQ(stream->ReadExact(bytes, 4), kXpErrFileEof);
    EXPECT_EQ(std::string(bytes, 2), "ef");
}

TEST_P(StreamTest, TextModeFoldsCarriageReturnLineFeed) {
    struct Case {
        std::string bytes;
        std::u32string chars;
    };
    // A carriage return disappears only when a line feed comes directly after it. In the last case
    // the first return is followed by another return and stays, while the second pairs with the
    // line feed.
    const Case cases[] = {
        {"a\r\nb", U"a\nb"},
        {"\rx", U"\rx"},
        {"a\r", U"a\r"},
        {"\r\r\n", U"\r\n"},
    };
    for (const Case& c : cases) {
        auto stream = Make(c.bytes, kXpFileText);
        std::u32string got;
        char32_t ch = 0;
        XpResult result = kXpOk;
        // The result is kept outside the loop so that the check below can tell a proper end of the
        // stream from some other error that stopped the reading early.
        while ((result = stream->ReadChar(&ch)) == kXpOk) {
            got += ch;
        }
        EXPECT_EQ(result, kXpErrFileEof) << c.bytes;
        EXPECT_EQ(got, c.chars) << c.bytes;
    }
}

TEST_P(StreamTest, OutsideTextModeCarriageReturnStaysInTheLine) {
    auto stream = Make("ab\r\ncd");
    XpStringT line;
    ASSERT_EQ(stream->ReadLine(line), kXpOk);
    EXPECT_EQ(line, u"ab\r");
}

TEST_P(StreamTest, LineIntoSmallBufferStopsBeforeTheCharacterThatDoesNotFit) {
    auto stream = Make("abcdef\n");
    // Four units hold three characters and the terminator. The 'd' that finds no room must stay
    // unread, which the ReadChar below proves, so a caller can go on with the rest of a long line.
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(stream->ReadLineToBuffer(buffer, 4), kXpErrFileLineTooLong);
    EXPECT_EQ(std::u16string(buffer), u"abc");  // terminated even so
    char32_t next = 0;
    ASSERT_EQ(stream->ReadChar(&next), kXpOk);
    EXPECT_EQ(next, U'd');
    EXPECT_EQ(stream->ReadLineToBuffer(buffer, 1), kXpErrFileInvalidArg);
    EXPECT_EQ(stream->ReadLineToBuffer(nullptr, 10), kXpErrFileInvalidArg);
}

// "abc" and its terminator take all four units, and the line feed is still consumed, as the next
// call begins at "def". That last line has no line feed and succeeds too. Because reading at the
// end also succeeds, a loop over lines needs another test for the end than this result.
TEST_P(StreamTest, LineThatFillsTheBufferExactlyNeedsNoMoreRoom) {
    auto stream = Make("abc\ndef");
    char16_t buffer[4] = {};
    ASSERT_EQ(stream->ReadLineToBuffer(buffer, 4), kXpOk);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    ASSERT_EQ(stream->ReadLineToBuffer(buffer, 4), kXpOk);
    EXPECT_EQ(std::u16string(buffer), u"def");
    // At the end: success with an empty line.
    ASSERT_EQ(stream->ReadLineToBuffer(buffer, 4), kXpOk);
    EXPECT_EQ(std::u16string(buffer), u"");
}

TEST_P(StreamTest, LinesOfAnyLengthReadWhole) {
    // The lengths cover the empty line, both sides of 512 and a much longer line. Reading "next"
    // afterwards shows that the line feed was consumed and that ReadLine replaces the old text
    // instead of appending to it.
    for (size_t length : {size_t{0}, size_t{511}, size_t{512}, size_t{513}, size_t{5000}}) {
        const std::string text(length, 'q');
        auto stream = Make(text + "\nnext");
        XpStringT line;
        ASSERT_EQ(stream->ReadLine(line), kXpOk);
        EXPECT_EQ(line.GetLength(), static_cast<int32_t>(length));
        ASSERT_EQ(stream->ReadLine(line), kXpOk);
        EXPECT_EQ(line, u"next") << length;
    }
}

TEST_P(StreamTest, Utf8AndStrayBytesSurviveReadAndWrite) {
    // Two-, three- and four-byte sequences, a Latin-1 byte, a truncated sequence before an ASCII
    // letter and an overlong form: every byte comes back as it was.
    const std::string bytes =
        "\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x93\xB7-\xE9t\xE2\x82z\xC0\x80-\xF4\x90\x80\x80";
    // The last four bytes of the text would decode to 0x110000, one past the highest Unicode code
    // point, so they are no valid sequence either.
    auto stream = Make(bytes + "\n");
    XpStringT line;
    ASSERT_EQ(stream->ReadLine(line), kXpOk);
    // Indexes count UTF-16 units: the dashes are at 1, 3 and 6, and the four-byte character takes
    // 4 and 5 as a surrogate pair. The byte E9 has no continuation byte after it, so at 7 it
    // becomes 0xDC00 + 0xE9 = 0xDCE9, a lone low surrogate that writing can turn back into the one
    // byte.
    EXPECT_EQ(line.GetCStr()[0], u'\u00E9');
    EXPECT_EQ(line.GetCStr()[2], u'\u20AC');
    EXPECT_EQ(std::u16string(line.GetCStr() + 4, 2), u"\U0001F4F7");
    EXPECT_EQ(line.GetCStr()[7], 0xDCE9);  // the Latin-1 byte, escaped
    EXPECT_EQ(line, XpFromUtf8(bytes));    // the same text as the string conversion gives

    auto out = Make("");
    ASSERT_EQ(out->WriteString(line.GetCStr()), kXpOk);
    EXPECT_EQ(factory_->Contents(*out), bytes);
}

TEST_P(StreamTest, WriteStringWritesLineFeedsByMode) {
    auto text = Make("", kXpFileText);
    ASSERT_EQ(text->WriteString(u"a\n"), kXpOk);
    EXPECT_EQ(factory_->Contents(*text), "a\r\n");
    auto binary = Make("");
    ASSERT_EQ(binary->WriteString(u"a\n"), kXpOk);
    EXPECT_EQ(factory_->Contents(*binary), "a\n");
    EXPECT_EQ(binary->WriteString(nullptr), kXpErrFileInvalidArg);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, testing::Values("XpFile", "XpMemoryFile"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The suffix makes test names end in the class name instead of an
                             // index; the framework accepts only letters, digits and underscores
                             // here, and each name once.
                             return info.param;
                         });

// The typed writers against od, which reads the same bytes in either order.
TEST(TypedWriteTest, BothByteOrdersReadBackWithOd) {
    OrvTempFolder folder;
    XpFile file(folder.Wide("typed.bin"));
    ASSERT_EQ(file.Open(kXpFileWrite), kXpOk);
    // The -j offsets below follow from this order of writes: 4 bytes at 0, 2 at 4, 8 at 6, 4 at
    // 14, 2 at 18 and 1 at 20. Inserting or resizing a write shifts every later offset.
    ASSERT_EQ(file.WriteUInt32(0x01020304u, kXpByteOrderBigEndian), kXpOk);
    ASSERT_EQ(file.WriteUInt16(0xBEEF, kXpByteOrderKeep), kXpOk);
    ASSERT_EQ(file.WriteUInt64(0x1122334455667788ull, kXpByteOrderLittleEndian), kXpOk);
    ASSERT_EQ(file.WriteInt32(-5, kXpByteOrderBigEndian), kXpOk);
    ASSERT_EQ(file.WriteInt16(-2, kXpByteOrderLittleEndian), kXpOk);
    ASSERT_EQ(file.WriteUInt8(0xAB, kXpByteOrderBigEndian), kXpOk);
    // Closed before od, a separate process, opens the file.
    ASSERT_EQ(file.Close(), kXpOk);

    const std::string path = OrvShellQuote(folder.Path("typed.bin"));
    auto od = [&](const std::string& options) {
        std::string out = OrvRunForOutput("od -A n -v " + options + " " + path);
        // od pads its columns with blanks, so both ends are trimmed. Empty output stays empty: the
        // first erase removes nothing more, and npos + 1 wraps to 0 in the second.
        out.erase(0, out.find_first_not_of(" \n"));
        out.erase(out.find_last_not_of(" \n") + 1);
        return out;
    };
    EXPECT_EQ(od("-t x1 -N 6"), "01 02 03 04 be ef");
    EXPECT_EQ(od("--endian=big -t u4 -N 4"), std::to_string(0x01020304u));
    EXPECT_EQ(od("--endian=big -t x2 -j 4 -N 2"), "beef");
    EXPECT_EQ(od("--endian=little -t x8 -j 6 -N 8"), "1122334455667788");
    EXPECT_EQ(od("--endian=big -t d4 -j 14 -N 4"), "-5");
    EXPECT_EQ(od("--endian=little -t d2 -j 18 -N 2"), "-2");
    EXPECT_EQ(od("-t x1 -j 20"), "ab");
}

TEST(TypedReadTest, ShortReadReportsEndAndLeavesAPartlyFilledValue) {
    OrvTempFolder folder;
    folder.WriteFile("short", std::string("\x12\x34", 2));
    XpFile file(folder.Wide("short"));
    ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
    uint32_t value = 0;
    // The bytes that did arrive are stored and put in order even though the read fails, so the
    // value changes and must not be used without testing the result.
    EXPECT_EQ(file.ReadUInt32(&value, kXpByteOrderBigEndian), kXpErrFileEof);
    EXPECT_EQ(value, 0x12340000u);  // 12 34 00 00 reversed
}

}  // namespace
