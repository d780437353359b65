// The binary interface between the system and the movie decoder plug-ins ("MP*.so" in the
// program folder): the C entry points each library exports and the object interfaces their
// Create...Instance entry points return. The order of the virtual operations is part of the
// interface: slot 0 releases the object, slot 1 tells the interface version, slot 2 opens a
// movie. Objects are created and used on one thread at a time; the entry points are safe from
// any thread.
#pragma once

#include <cstdint>

// Results of the Open operations.
constexpr int32_t kXpMovieOpenOk = 0;
constexpr int32_t kXpMovieOpenFailed = 0x1000;       // the file cannot be read
constexpr int32_t kXpMovieOpenUnsupported = 0x1001;  // a movie, but its coding cannot be decoded
constexpr int32_t kXpMovieOpenNotHandled = 0x1002;   // not a movie of this plug-in; ask the next

// The version every object of this interface answers in slot 1.
constexpr int32_t kXpMoviePluginInterfaceVersion = 1;

// Type codes of MoviePropertyReader::GetProperty.
constexpr int32_t kXpMoviePropertyInt32 = 1;
constexpr int32_t kXpMoviePropertyUInt32 = 2;
constexpr int32_t kXpMoviePropertyUInt64 = 4;

// The frame mode the movie-frame helper selects before decoding.
constexpr int32_t kXpMovieFrameModeThumbnail = 512;

// Positions and durations are in 100-nanosecond units, counted from the movie's first frame.

// Codec codes of the properties (stream 0 and 1, id 0x20001).
enum XpMovieCodec : int32_t {
    kXpMovieCodecUnknown = 0,
    kXpMovieCodecMjpeg = 1,
    kXpMovieCodecMpeg1 = 2,
    kXpMovieCodecMpeg2 = 3,
    kXpMovieCodecMpeg4 = 4,
    kXpMovieCodecH264 = 5,
    kXpMovieCodecDv = 6,
    kXpMovieCodecHevc = 7,
    kXpMovieCodecPcm = 0x101,
    kXpMovieCodecAac = 0x102,
    kXpMovieCodecAc3 = 0x103,
    kXpMovieCodecMp2 = 0x104,
    kXpMovieCodecMp3 = 0x105,
};

// Reads the properties of one movie and decodes single frames of it.
class MoviePropertyReader {
  public:
    virtual void Release() = 0;
    virtual int32_t GetInterfaceVersion() = 0;
    // `path` is a terminated UTF-16 string. A reader holds one movie; Open closes the last one.
    virtual int32_t Open(const char16_t* path) = 0;
    // Chooses how DecodeFrame finds frames; `fast` 1 accepts the nearest key frame. False when
    // the mode is not available.
    virtual bool SelectFrameMode(int32_t mode, int32_t fast) = 0;
    // Writes the frame at `position` into `buffer`: GetFrameSize's height rows of the width
    // times 3 bytes rounded up to 4, blue-green-red, top row first. False when `byteCount` is
    // too small or no frame can be had.
    virtual bool DecodeFrame(int64_t position, int32_t byteCount, uint8_t* buffer) = 0;
    // The display aspect, reduced. True with both nonzero when known.
    virtual bool GetAspectRatio(uint32_t* x, uint32_t* y) = 0;
    // The size at which the movie is shown (square pixels).
    virtual bool GetDisplaySize(int32_t* width, int32_t* height) = 0;
    // The size of the decoded frames.
    virtual bool GetFrameSize(int32_t* width, int32_t* height) = 0;
    // Video and audio streams of the open movie: 0 none, 1 video only, 2 video and audio.
    virtual int32_t GetStreamCount() = 0;
    // Writes 4 or 8 bytes by `type` into `value`; 0 when written.
    virtual int32_t GetProperty(int32_t stream, int32_t id, int32_t type, void* value) = 0;
    virtual void Close() = 0;

  protected:
    ~MoviePropertyReader() = default;
};

// A movie player: opened with a path and three arguments of its caller.
class MoviePlayer {
  public:
    virtual void Release() = 0;
    virtual int32_t GetInterfaceVersion() = 0;
    virtual int32_t Open(const char16_t* path, intptr_t argument1, intptr_t argument2,
                         intptr_t argument3) = 0;

  protected:
    ~MoviePlayer() = default;
};

// A movie reader for analysis: opened with a path and one argument of its caller.
class MovieReaderWrapper {
  public:
    virtual void Release() = 0;
    virtual int32_t GetInterfaceVersion() = 0;
    virtual int32_t Open(const char16_t* path, intptr_t argument) = 0;

  protected:
    ~MovieReaderWrapper() = default;
};

// The entry points of a plug-in library, as looked up by name.
extern "C" {
using XpMovieIsSupportedTypeFn = bool (*)(int32_t fileType);
using XpMovieGetMeritValueFn = int32_t (*)();
using XpMovieIsAnalyzableTypeFn = bool (*)(int32_t fileType);
using XpMovieCreatePropertyReaderFn = MoviePropertyReader* (*)();
using XpMovieCreatePlayerFn = MoviePlayer* (*)();
using XpMovieCreateReaderWrapperFn = MovieReaderWrapper* (*)();
}
