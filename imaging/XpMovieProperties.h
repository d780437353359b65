// The typed values that describe one movie, keyed by stream (-1 the container, 0 the video
// stream, 1 the audio stream) and property id. Filled once by the movie reader, then only read;
// reading from several threads at once is safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpAnyTypeValueBase {
  public:
    virtual ~XpAnyTypeValueBase() = default;
    virtual int32_t GetType() const = 0;
};

// Type codes of the values.
constexpr int32_t kXpAnyTypeInt32 = 1;
constexpr int32_t kXpAnyTypeUInt32 = 2;
constexpr int32_t kXpAnyTypeUInt64 = 4;
constexpr int32_t kXpAnyTypeString = 5;
constexpr int32_t kXpAnyTypeDouble = 6;

template <typename T, int32_t TypeCode>
class XpAnyTypeValue final : public XpAnyTypeValueBase {
  public:
    static constexpr int32_t kTypeCode = TypeCode;
    explicit XpAnyTypeValue(T value) : value_(std::move(value)) {}
    int32_t GetType() const override { return TypeCode; }
    const T& Get() const { return value_; }

  private:
    T value_;
};

using XpAnyTypeValueInt32 = XpAnyTypeValue<int32_t, kXpAnyTypeInt32>;
using XpAnyTypeValueUInt32 = XpAnyTypeValue<uint32_t, kXpAnyTypeUInt32>;
using XpAnyTypeValueUInt64 = XpAnyTypeValue<uint64_t, kXpAnyTypeUInt64>;
using XpAnyTypeValueString = XpAnyTypeValue<XpStringT, kXpAnyTypeString>;
using XpAnyTypeValueDouble = XpAnyTypeValue<double, kXpAnyTypeDouble>;

class XpMovieProperties {
  public:
    XpMovieProperties() = default;
    virtual ~XpMovieProperties() = default;
    XpMovieProperties(const XpMovieProperties&) = delete;
    XpMovieProperties& operator=(const XpMovieProperties&) = delete;

    // 0 with the value; 0x8901 for a null output, 0x8902 for an absent key, 0x8903 for a value
    // of another type. The output is untouched on failure.
    [[nodiscard]] virtual XpResult GetInt32(int32_t stream, int32_t id, int32_t* value) const;
    [[nodiscard]] virtual XpResult GetUInt32(int32_t stream, int32_t id, uint32_t* value) const;
    [[nodiscard]] virtual XpResult GetUInt64(int32_t stream, int32_t id, uint64_t* value) const;
    [[nodiscard]] virtual XpResult GetString(int32_t stream, int32_t id, XpStringT* value) const;
    [[nodiscard]] virtual XpResult GetDouble(int32_t stream, int32_t id, double* value) const;
    virtual int32_t GetStreamCount() const { return streamCount_; }

    // A key that already has a value keeps it.
    void SetInt32(int32_t stream, int32_t id, int32_t value);
    void SetUInt32(int32_t stream, int32_t id, uint32_t value);
    void SetUInt64(int32_t stream, int32_t id, uint64_t value);
    void SetString(int32_t stream, int32_t id, const XpStringT& value);
    void SetDouble(int32_t stream, int32_t id, double value);
    void SetStreamCount(int32_t count) { streamCount_ = count; }

  private:
    template <typename Value, typename T>
    [[nodiscard]] XpResult Get(int32_t stream, int32_t id, T* value) const;

    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<XpAnyTypeValueBase>> values_;
    int32_t streamCount_ = 0;
};
