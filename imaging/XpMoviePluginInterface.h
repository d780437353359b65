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
    [[nodiscard]] virtual bool SelectFrameMode(int32_t mode, int32_t fast) = 0;
    // Writes the frame at `position` into `buffer`: GetFrameSize's height rows of the width
    // times 3 bytes rounded up to 4, blue-green-red, top row first. False when `byteCount` is
    // too small or no frame can be had.
    [[nodiscard]] virtual bool DecodeFrame(int64_t position, int32_t byteCount,
                                           uint8_t* buffer) = 0;
    // The display aspect, reduced. True with both nonzero when known.
    [[nodiscard]] virtual bool GetAspectRatio(uint32_t* x, uint32_t* y) = 0;
    // The size at which the movie is shown (square pixels).
    [[nodiscard]] virtual bool GetDisplaySize(int32_t* width, int32_t* height) = 0;
    // The size of the decoded frames.
    [[nodiscard]] virtual bool GetFrameSize(int32_t* width, int32_t* height) = 0;
    // Video and audio streams of the open movie: 0 none, 1 video only, 2 video and audio.
    virtual int32_t GetStreamCount() = 0;
    // Writes 4 or 8 bytes by `type` into `value`; 0 when written.
    virtual int32_t GetProperty(int32_t stream, int32_t id, int32_t type, void* value) = 0;
    virtual void Close() = 0;

  protected:
    ~MoviePropertyReader() = default;
};

// What a player draws into: the caller's surface, called on the player's own thread with each
// frame that falls due, scaled to the video rectangle: `height` rows of `stride` bytes (the
// width times 3 rounded up to 4), blue-green-red, top row first, to be placed at left, top.
class MoviePlayerSurface {
  public:
    virtual void PresentFrame(int32_t left, int32_t top, int32_t width, int32_t height,
                              int32_t stride, const uint8_t* pixels) = 0;

  protected:
    ~MoviePlayerSurface() = default;
};

// Told on the player's own thread each time the player queued an event, with the message the
// player was opened with; the receiver then takes the events with MoviePlayer::GetEvent, as a
// rule on its own thread after posting the message to itself.
class MoviePlayerEventSink {
  public:
    virtual void EventQueued(intptr_t message) = 0;

  protected:
    ~MoviePlayerEventSink() = default;
};

// Player states (WaitForState) and event codes (GetEvent).
constexpr int32_t kXpMoviePlayerStopped = 0;
constexpr int32_t kXpMoviePlayerPaused = 1;
constexpr int32_t kXpMoviePlayerRunning = 2;
constexpr int32_t kXpMoviePlayerEventComplete = 1;  // playback reached the end
constexpr int32_t kXpMoviePlayerEventAborted = 3;   // playback ended by a decoding failure
constexpr int32_t kXpMoviePlayerEventPaused = 14;   // a pause took effect
// The option that SetOption knows.
constexpr int32_t kXpMoviePlayerOptionFlag = 256;

// A movie player. Open takes the path, the surface (a MoviePlayerSurface*, may be null), the
// event sink (a MoviePlayerEventSink*, may be null) and the message handed to the sink. The
// player decodes and presents on a thread of its own; its operations are called from one
// thread at a time; Close and Release join every thread the player started. The slots marked
// reserved keep the positions of the table and answer false.
class MoviePlayer {
  public:
    virtual void Release() = 0;                 // 0
    virtual int32_t GetInterfaceVersion() = 0;  // 1
    virtual int32_t Open(const char16_t* path, intptr_t argument1, intptr_t argument2,
                         intptr_t argument3) = 0;            // 2
    [[nodiscard]] virtual bool Reserved3() = 0;              // 3
    virtual bool SetOption(int32_t option, bool value) = 0;  // 4
    [[nodiscard]] virtual bool Reserved5() = 0;              // 5
    virtual bool Run() = 0;                                  // 6
    // Halt stops where playback is; Stop stops and returns to the movie's start.
    [[nodiscard]] virtual bool Halt() = 0;   // 7
    virtual bool Stop() = 0;                 // 8
    [[nodiscard]] virtual bool Pause() = 0;  // 9
    // Positions and the duration in 100-nanosecond units from the first frame.
    [[nodiscard]] virtual bool SetPosition(int64_t position) = 0;   // 10
    virtual bool GetPosition(int64_t* position) = 0;                // 11
    [[nodiscard]] virtual bool GetDuration(int64_t* duration) = 0;  // 12
    // Waits up to `timeoutMs` until the requests made so far took effect; `state` receives the
    // state. False when the time ran out first.
    virtual bool WaitForState(int32_t timeoutMs, int32_t* state) = 0;  // 13
    // Takes the oldest event, waiting up to `timeoutMs` for one; false when there is none.
    [[nodiscard]] virtual bool GetEvent(int32_t* code, intptr_t* parameter1, intptr_t* parameter2,
                                        int32_t timeoutMs) = 0;  // 14
    [[nodiscard]] virtual bool FreeEventParams(int32_t code, intptr_t parameter1,
                                               intptr_t parameter2) = 0;           // 15
    virtual bool GetAspectRatio(int32_t* x, int32_t* y) = 0;                       // 16
    [[nodiscard]] virtual bool GetVideoSize(int32_t* width, int32_t* height) = 0;  // 17
    virtual bool Reserved18() = 0;                                                 // 18
    [[nodiscard]] virtual bool SetVideoRect(int32_t left, int32_t top, int32_t width,
                                            int32_t height) = 0;  // 19
    virtual bool Reserved20() = 0;                                // 20
    virtual void Close() = 0;                                     // 21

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
