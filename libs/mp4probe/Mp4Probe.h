// The two functions that the Mp4Probe library exports for the browser, which
// loads the library from the program folder and binds them by name. Each call
// opens the file, answers and closes it; nothing is kept between calls, so any
// thread may call them at any time.
#pragma once

#include <cstdint>

#define MP4PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// The coding type of the movie's video: 2 for 'avc1' (H.264), 1 for 'mp4v'
// (MPEG-4 Visual), 0 for any other coding and for every file that is not a
// movie of the maker's recorders. `path` is a NUL-terminated UTF-16 path.
MP4PROBE_EXPORT int32_t GetFormatType(const char16_t* path);

// The recording date of a movie of the maker's recorders: its movie header's
// creation time as calendar fields, with no time-zone change. Returns true and
// writes the six fields only when the date was found.
MP4PROBE_EXPORT bool GetOriginalDateTime(const char16_t* path, int16_t* year, int16_t* month,
                                         int16_t* day, int16_t* hour, int16_t* minute,
                                         int16_t* second);

// The exports' types, for binding them by name.
using Mp4GetFormatTypeFunction = int32_t (*)(const char16_t*);
using Mp4GetOriginalDateTimeFunction = bool (*)(const char16_t*, int16_t*, int16_t*, int16_t*,
                                                int16_t*, int16_t*, int16_t*);
