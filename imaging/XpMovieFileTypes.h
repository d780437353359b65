// The file-type codes of movies that the movie plug-ins are asked about (family 2 of the
// file-type codes), and the generic code that asks every plug-in. Constants only; safe from any
// thread.
#pragma once

#include <cstdint>

constexpr int32_t kXpMovieFileTypeUnknown = 0x01000000;
constexpr int32_t kXpMovieFileTypeMpeg = 0x20001100;
constexpr int32_t kXpMovieFileTypeMpeg1Ps = 0x20011101;
constexpr int32_t kXpMovieFileTypeMpeg2 = 0x20021100;
constexpr int32_t kXpMovieFileTypeMpeg2Ps = 0x20021101;
constexpr int32_t kXpMovieFileTypeMpeg2TsTshv = 0x20021102;
constexpr int32_t kXpMovieFileTypeQmv = 0x20021103;
constexpr int32_t kXpMovieFileTypeMpeg2TsHdmv = 0x20021104;
constexpr int32_t kXpMovieFileTypeMp4 = 0x20031100;
constexpr int32_t kXpMovieFileTypeMp4Mpeg4 = 0x20031101;
constexpr int32_t kXpMovieFileTypeMp4Avc = 0x20031102;
constexpr int32_t kXpMovieFileTypeAvi = 0x20001200;
constexpr int32_t kXpMovieFileTypeAviListed = 0x20001201;
constexpr int32_t kXpMovieFileTypeAviDv = 0x20001202;
constexpr int32_t kXpMovieFileTypeAviMjpeg = 0x20001203;
constexpr int32_t kXpMovieFileTypeWmv = 0x20001301;
