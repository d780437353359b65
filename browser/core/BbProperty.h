// Typed property values of the contents model and the property ids of the system. A contents
// answers a property id with one of these immutable objects, which shows itself as text and as a
// number for sorting, grouping, list columns and captions. Property objects never change after
// construction and are shared freely between threads.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// Camera values carry the number of their EXIF tag; the system's own ids come in families:
// 0x1000x file properties, 0x20001 the registered-folder flag, 0x3000x content values and
// 0x4000x group keys.
enum BbPropertyId : int32_t {
    kBbPropertyMake = 0x010F,
    kBbPropertyModel = 0x0110,
    kBbPropertyFNumber = 0x829D,
    kBbPropertyIsoSpeed = 0x8827,
    kBbPropertyDateTaken = 0x9003,
    kBbPropertyDateDigitized = 0x9004,
    kBbPropertyExposureTime = 0x9201,  // read from the ExposureTime tag 0x829A
    kBbPropertyExposureBias = 0x9204,
    kBbPropertyFocalLength = 0x920A,
    kBbPropertyFileName = 0x10001,
    kBbPropertyFileType = 0x10002,
    kBbPropertyModifiedDateTime = 0x10003,
    kBbPropertyCreatedDateTime = 0x10004,
    kBbPropertyFileSize = 0x10008,
    kBbPropertyFolderExcept = 0x20001,
    kBbPropertyImageSize = 0x30002,
    kBbPropertyFlash = 0x30003,
    kBbPropertyRanking = 0x30006,
    kBbPropertyComment = 0x30007,
    kBbGroupKeyFolderName = 0x40001,
    kBbGroupKeyFolderPath = 0x40002,
    kBbGroupKeyFolderPath2 = 0x40003,
    kBbGroupKeyYear = 0x40004,
    kBbGroupKeyMonth = 0x40005,
    kBbGroupKeyDay = 0x40006,
    kBbGroupKeyCamera = 0x40007,
    kBbGroupKeyModifiedYear = 0x40008,
    kBbGroupKeyModifiedMonth = 0x40009,
    kBbGroupKeyCreatedYear = 0x4000A,
    kBbGroupKeyCreatedMonth = 0x4000B,
    kBbGroupKeyRanking = 0x4000C,
};

class BbPropertyBase {
  public:
    virtual ~BbPropertyBase() = default;
    virtual XpStringT GetText() const = 0;
    virtual int32_t GetInt() const = 0;
    virtual double GetDouble() const = 0;
    virtual int64_t GetInt64() const = 0;
    // Not valid unless the property is a date-time.
    virtual XpDateTime GetDateTime() const = 0;
    // True, with both outputs written, only for a fraction.
    virtual bool GetFraction(int32_t* numerator, int32_t* denominator) const = 0;
};

// A text; its numbers are its leading decimal integer (0 when there is none).
class BbPropertyString : public BbPropertyBase {
  public:
    explicit BbPropertyString(const XpStringT& text) : text_(text) {}
    XpStringT GetText() const override { return text_; }
    int32_t GetInt() const override;
    double GetDouble() const override { return 0.0; }
    int64_t GetInt64() const override { return GetInt(); }
    XpDateTime GetDateTime() const override { return XpDateTime(); }
    bool GetFraction(int32_t*, int32_t*) const override { return false; }

  private:
    const XpStringT text_;
};

class BbPropertyInt32 : public BbPropertyBase {
  public:
    explicit BbPropertyInt32(int32_t value) : value_(value) {}
    XpStringT GetText() const override;
    int32_t GetInt() const override { return value_; }
    double GetDouble() const override { return value_; }
    int64_t GetInt64() const override { return value_; }
    XpDateTime GetDateTime() const override { return XpDateTime(); }
    bool GetFraction(int32_t*, int32_t*) const override { return false; }

  private:
    const int32_t value_;
};

// A file size in bytes, shown as the shell shows it: kilobytes rounded up, digits grouped.
class BbPropertySize : public BbPropertyBase {
  public:
    explicit BbPropertySize(int64_t bytes) : bytes_(bytes) {}
    XpStringT GetText() const override;
    int32_t GetInt() const override { return static_cast<int32_t>(static_cast<uint32_t>(bytes_)); }
    double GetDouble() const override { return static_cast<double>(bytes_); }
    int64_t GetInt64() const override { return bytes_; }
    XpDateTime GetDateTime() const override { return XpDateTime(); }
    bool GetFraction(int32_t*, int32_t*) const override { return false; }

  private:
    const int64_t bytes_;
};

// A camera value: its display text and its number (integers truncate toward zero).
class BbPropertyTiffTag : public BbPropertyBase {
  public:
    BbPropertyTiffTag(const XpStringT& text, double value) : text_(text), value_(value) {}
    XpStringT GetText() const override { return text_; }
    int32_t GetInt() const override;
    double GetDouble() const override { return value_; }
    int64_t GetInt64() const override;
    XpDateTime GetDateTime() const override { return XpDateTime(); }
    bool GetFraction(int32_t*, int32_t*) const override { return false; }

  private:
    const XpStringT text_;
    const double value_;
};

// A camera value kept as a fraction too (the exposure time).
class BbPropertyTiffTagFraction : public BbPropertyBase {
  public:
    BbPropertyTiffTagFraction(const XpStringT& text, double value, int32_t numerator,
                              int32_t denominator)
        : tag_(text, value), numerator_(numerator), denominator_(denominator) {}
    XpStringT GetText() const override { return tag_.GetText(); }
    int32_t GetInt() const override { return tag_.GetInt(); }
    double GetDouble() const override { return tag_.GetDouble(); }
    int64_t GetInt64() const override { return tag_.GetInt64(); }
    XpDateTime GetDateTime() const override { return XpDateTime(); }
    bool GetFraction(int32_t* numerator, int32_t* denominator) const override;

  private:
    const BbPropertyTiffTag tag_;
    const int32_t numerator_;
    const int32_t denominator_;
};

// A date-time with its text made once: short date, time with seconds, in the user's locale.
class BbPropertyDateTime : public BbPropertyBase {
  public:
    explicit BbPropertyDateTime(const XpDateTime& dateTime);
    XpStringT GetText() const override { return text_; }
    int32_t GetInt() const override { return 0; }
    double GetDouble() const override { return 0.0; }
    int64_t GetInt64() const override { return 0; }
    XpDateTime GetDateTime() const override { return dateTime_; }
    bool GetFraction(int32_t*, int32_t*) const override { return false; }

  private:
    const XpDateTime dateTime_;
    const XpStringT text_;
};

// Kilobytes rounded up with the user's digit grouping and " KB", at most 255 characters.
XpStringT BbFormatKBSize(int64_t bytes);
