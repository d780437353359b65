// The byte stream of the system: reading, writing and seeking with 64-bit counts, and on top of
// the few operations every stream implements, typed reads and writes that convert between the
// stream's byte order and the machine's, and a small text layer (UTF-8 characters, lines, CR LF
// folding). Disk files, memory files and cache entries derive from it. A stream has no lock; one
// thread uses it at a time.
#pragma once

#include <cstdint>

#include "platform/XpAbstractFSObj.h"

// Open flags, one word shared by every stream class.
constexpr int32_t kXpFileRead = 0x1;
constexpr int32_t kXpFileWrite = 0x2;
constexpr int32_t kXpFileReadWrite = 0x3;
constexpr int32_t kXpFileAccessMask = 0x3;
// Text mode: ReadChar folds CR LF into LF, WriteChar writes LF as CR LF.
constexpr int32_t kXpFileText = 0x10;
// Access hints for disk files; sequential wins when both are given.
constexpr int32_t kXpFileSequential = 0x10000;
constexpr int32_t kXpFileRandomAccess = 0x20000;

// Byte orders of a stream, and the code that keeps the current one.
constexpr int32_t kXpByteOrderNone = 0;  // behaves like any order other than the machine's
constexpr int32_t kXpByteOrderBigEndian = 1;
constexpr int32_t kXpByteOrderLittleEndian = 2;
constexpr int32_t kXpByteOrderKeep = 3;

// Seek origins; any other value counts as the beginning for disk files.
constexpr int32_t kXpSeekBegin = 0;
constexpr int32_t kXpSeekCurrent = 1;
constexpr int32_t kXpSeekEnd = 2;

class XpAbstractFile : public XpAbstractFSObj {
  public:
    XpAbstractFile() = default;
    ~XpAbstractFile() override;

    bool IsFile() const override { return true; }
    bool IsDirectory() const override { return false; }

    // Records the flags; every stream's own Open calls this first.
    [[nodiscard]] virtual XpResult Open(int32_t flags);
    virtual XpResult Close() = 0;
    // Fewer bytes than asked is reported as the stream's class says (kXpErrFileEof for disk
    // files). `bytesRead` and `bytesWritten` may be null.
    [[nodiscard]] virtual XpResult Read(void* buffer, int64_t count, int64_t* bytesRead) = 0;
    [[nodiscard]] virtual XpResult Write(const void* buffer, int64_t count,
                                         int64_t* bytesWritten) = 0;
    // Write, then Flush when the write succeeded; the first failure.
    [[nodiscard]] virtual XpResult WriteAndFlush(const void* buffer, int64_t count,
                                                 int64_t* bytesWritten);
    // Reads exactly `count` bytes: the stream's failure, else kXpErrFileEof when fewer came.
    [[nodiscard]] XpResult ReadExact(void* buffer, int64_t count);
    [[nodiscard]] virtual XpResult Flush() = 0;
    [[nodiscard]] virtual XpResult Seek(int64_t offset, int32_t origin) = 0;
    // The position, -1 when the stream has none.
    virtual int64_t Tell() const = 0;
    [[nodiscard]] virtual XpResult SetSize(int64_t size) = 0;

    // Typed reads and writes of 2, 4 and 8 bytes: `byteOrder` 1 or 2 becomes the stream's order
    // first (3 keeps it); the value is reversed whenever the stream's order is not the machine's
    // (little-endian), even after a short read. One-byte forms ignore the order.
    [[nodiscard]] virtual XpResult ReadUInt64(uint64_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadInt64(int64_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadUInt32(uint32_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadInt32(int32_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadUInt16(uint16_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadInt16(int16_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadUInt8(uint8_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult ReadInt8(int8_t* value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteUInt64(uint64_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteInt64(int64_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteUInt32(uint32_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteInt32(int32_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteUInt16(uint16_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteInt16(int16_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteUInt8(uint8_t value, int32_t byteOrder);
    [[nodiscard]] virtual XpResult WriteInt8(int8_t value, int32_t byteOrder);

    // 1 or 2 becomes the order, 3 keeps it (both 0); anything else keeps it and gives
    // kXpErrGeneral.
    [[nodiscard]] virtual XpResult SetByteOrder(int32_t byteOrder);
    virtual void SetNativeByteOrder();

    // Text. A character is one Unicode code point, read and written as UTF-8; a byte that does
    // not begin a valid UTF-8 sequence reads as U+DC00 + byte and such a character writes that
    // byte back, so any bytes survive a round trip.
    [[nodiscard]] virtual XpResult ReadChar(char32_t* ch);
    // One line of any length, without its LF.
    [[nodiscard]] virtual XpResult ReadLine(XpStringT& line);
    // One line into a buffer of `capacity` UTF-16 code units, always terminated. LF ends the
    // line and is not stored; the end of the stream ends it with success (an empty line at the
    // end). kXpErrFileLineTooLong when the next character does not fit: the buffer then holds
    // what fitted and the stream stands before that character.
    [[nodiscard]] virtual XpResult ReadLineToBuffer(char16_t* buffer, int32_t capacity);
    [[nodiscard]] virtual XpResult WriteChar(char32_t ch);
    // Every character of the UTF-16 text up to its terminator through WriteChar.
    [[nodiscard]] virtual XpResult WriteString(const char16_t* text);
    [[nodiscard]] virtual XpResult ReadMbcsChar(char32_t* ch);
    [[nodiscard]] virtual XpResult WriteMbcsChar(char32_t ch);

    int32_t GetByteOrder() const { return byteOrder_; }
    int32_t GetOpenFlags() const { return openFlags_; }

  private:
    template <typename T>
    XpResult ReadTyped(T* value, int32_t byteOrder);
    template <typename T>
    XpResult WriteTyped(T value, int32_t byteOrder);

    int32_t byteOrder_ = kXpByteOrderNone;
    int32_t nativeByteOrder_ = kXpByteOrderLittleEndian;
    int32_t openFlags_ = 0;
};
