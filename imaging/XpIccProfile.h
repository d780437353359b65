// ICC colour profiles: the object model of the ICC profile format (the 128-byte header,
// the tag table, the tag types and number types under their format names) and the
// reader that keeps a profile's "desc" tags (the ASCII "desc" type of version 2 profiles,
// the "mluc" type of version 4), which tell whether a picture is in the maker's Adobe RGB. All
// numbers in a profile are big-endian. Every count and size taken from a profile is checked against
// the bytes the stream holds, so a hostile profile ends the read with an error instead of a large
// allocation or a read beyond its data. Plain values; one thread uses an object at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpAbstractFile.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Descriptions that callers compare with.
inline constexpr char kXpIccAdobeRgbDescription[] = "Adobe RGB 1998 (Kivo Corporation)";
inline constexpr char kXpIccSrgbDescription[] = "sRGB IEC61966-2.1";

class icc_tools {
  public:
    virtual ~icc_tools() = default;
    // The four characters of a signature, high byte first.
    static XpStringA SignatureToString(uint32_t signature);
    // The signature of a four-character string; 0xFFFFFFFF (-1) for any other length.
    static uint32_t StringToSignature(const XpStringA& text);
};

// The ICC tag types: Read(stream, size) with the tag's size from the tag table.
class icc_type : public icc_tools {
  public:
    [[nodiscard]] virtual XpResult Read(XpAbstractFile& stream, int size) = 0;
};

// The ICC number types.
class icc_basic_type : public icc_tools {
  public:
    [[nodiscard]] virtual XpResult Read(XpAbstractFile& stream) = 0;
};

// A signed 15.16 fixed-point number.
class s15Fixed16Number : public icc_basic_type {
  public:
    s15Fixed16Number() = default;
    explicit s15Fixed16Number(int32_t raw) : raw_(raw) {}
    [[nodiscard]] XpResult Read(XpAbstractFile& stream) override;
    int32_t GetRaw() const { return raw_; }
    void SetRaw(int32_t raw) { raw_ = raw; }
    double ToDouble() const { return raw_ / 65536.0; }
    // Values outside -32768 .. 32767.99998474121 leave the number unchanged.
    void FromDouble(double value);

  private:
    int32_t raw_ = 0;
};

class XYZNumber : public icc_basic_type {
  public:
    XYZNumber() = default;
    XYZNumber(const s15Fixed16Number& x, const s15Fixed16Number& y, const s15Fixed16Number& z)
        : x_(x), y_(y), z_(z) {}
    [[nodiscard]] XpResult Read(XpAbstractFile& stream) override;
    const s15Fixed16Number& GetX() const { return x_; }
    const s15Fixed16Number& GetY() const { return y_; }
    const s15Fixed16Number& GetZ() const { return z_; }
    void SetX(const s15Fixed16Number& v) { x_ = v; }
    void SetY(const s15Fixed16Number& v) { y_ = v; }
    void SetZ(const s15Fixed16Number& v) { z_ = v; }

  private:
    s15Fixed16Number x_, y_, z_;
};

class dateTimeNumber : public icc_basic_type {
  public:
    [[nodiscard]] XpResult Read(XpAbstractFile& stream) override;
    uint16_t GetYear() const { return year_; }
    uint16_t GetMonth() const { return month_; }
    uint16_t GetDay() const { return day_; }
    uint16_t GetHours() const { return hours_; }
    uint16_t GetMinutes() const { return minutes_; }
    uint16_t GetSeconds() const { return seconds_; }
    void SetYear(uint16_t v) { year_ = v; }
    void SetMonth(uint16_t v) { month_ = v; }
    void SetDay(uint16_t v) { day_ = v; }
    void SetHours(uint16_t v) { hours_ = v; }
    void SetMinutes(uint16_t v) { minutes_ = v; }
    void SetSeconds(uint16_t v) { seconds_ = v; }

  private:
    uint16_t year_ = 0, month_ = 0, day_ = 0, hours_ = 0, minutes_ = 0, seconds_ = 0;
};

// Each tag type reads its 4-byte type signature (another one gives 0x8801 and leaves
// the object unchanged) and 4 reserved bytes before its own fields.

class textType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x74657874;  // "text"
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    const XpStringA& GetText() const { return text_; }
    void SetText(const XpStringA& text) { text_ = text; }

  private:
    XpStringA text_;
};

// Only the ASCII description is read; the Unicode and ScriptCode parts are not.
class textDescriptionType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x64657363;  // "desc"
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    const XpStringA& GetText() const { return text_; }
    void SetText(const XpStringA& text) { text_ = text; }

  private:
    XpStringA text_;
};

class curveType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x63757276;  // "curv"
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    int GetEntryCount() const { return static_cast<int>(entries_.size()); }
    uint16_t GetEntry(int index) const { return entries_[static_cast<size_t>(index)]; }
    void SetEntry(int index, uint16_t value) { entries_[static_cast<size_t>(index)] = value; }
    void SetEntries(const std::vector<uint16_t>& entries) { entries_ = entries; }
    const std::vector<uint16_t>& GetEntries() const { return entries_; }

  private:
    std::vector<uint16_t> entries_;
};

class parametricCurveType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x70617261;  // "para"
    parametricCurveType();
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    // 0, 1, 2, 3 or 4 for 1, 3, 4, 5 or 7 parameters; 5 for any other count.
    int GetFunctionType() const;
    const std::vector<s15Fixed16Number>& GetParameters() const { return parameters_; }
    // Each setter replaces all parameters.
    void SetParameters(double g);
    void SetParameters(double g, double a, double b);
    void SetParameters(double g, double a, double b, double c);
    void SetParameters(double g, double a, double b, double c, double d);
    void SetParameters(double g, double a, double b, double c, double d, double e, double f);

  private:
    void Set(std::initializer_list<double> values);
    std::vector<s15Fixed16Number> parameters_;
};

// Localised texts. The read keeps one record: American English, else any English, else the
// first; without records language, country and text keep their values.
class multiLocalizedUnicodeType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x6D6C7563;  // "mluc"
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    uint16_t GetLanguageCode() const { return language_; }
    uint16_t GetCountryCode() const { return country_; }
    void SetLanguageCode(uint16_t code) { language_ = code; }
    void SetCountryCode(uint16_t code) { country_ = code; }
    const std::vector<uint16_t>& GetText() const { return text_; }
    void SetText(const std::vector<uint16_t>& text) { text_ = text; }
    uint32_t GetRecordCount() const { return records_; }

  private:
    uint16_t language_ = 0x656E;  // "en"
    uint16_t country_ = 0x7573;   // "us"
    std::vector<uint16_t> text_;
    uint32_t records_ = 0;
};

class XYZType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x58595A20;  // "XYZ "
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    int GetCount() const { return static_cast<int>(values_.size()); }
    const XYZNumber& Get(int index) const { return values_[static_cast<size_t>(index)]; }
    void Set(int index, const XYZNumber& value) { values_[static_cast<size_t>(index)] = value; }
    void Append(const XYZNumber& value) { values_.push_back(value); }

  private:
    std::vector<XYZNumber> values_;
};

class s15Fixed16ArrayType : public icc_type {
  public:
    static constexpr uint32_t kSignature = 0x73663332;  // "sf32"
    [[nodiscard]] XpResult Read(XpAbstractFile& stream, int size) override;
    int GetCount() const { return static_cast<int>(values_.size()); }
    const s15Fixed16Number& Get(int index) const { return values_[static_cast<size_t>(index)]; }
    void Set(int index, const s15Fixed16Number& value) {
        values_[static_cast<size_t>(index)] = value;
    }
    void Append(const s15Fixed16Number& value) { values_.push_back(value); }

  private:
    std::vector<s15Fixed16Number> values_;
};

// One tag: its signature, the type of its value, and one member of each type, of which
// the one named by the type signature holds the value. A default tag has signature and
// type signature 0 and every member default.
class icc_tag : public icc_tools {
  public:
    icc_tag() = default;
    // A signature that is not four characters long leaves the tag default.
    icc_tag(const XpStringA& signature, const curveType& value);
    icc_tag(const XpStringA& signature, const multiLocalizedUnicodeType& value);
    icc_tag(const XpStringA& signature, const parametricCurveType& value);
    icc_tag(const XpStringA& signature, const s15Fixed16ArrayType& value);
    icc_tag(const XpStringA& signature, const textType& value);
    icc_tag(const XpStringA& signature, const textDescriptionType& value);
    icc_tag(const XpStringA& signature, const XYZType& value);

    XpStringA GetSignature() const { return SignatureToString(signature_); }
    XpStringA GetTypeSignature() const { return SignatureToString(typeSignature_); }
    uint32_t GetSignatureValue() const { return signature_; }

    curveType GetCurve() const { return curve_; }
    multiLocalizedUnicodeType GetMultiLocalizedUnicode() const { return mluc_; }
    parametricCurveType GetParametricCurve() const { return parametric_; }
    s15Fixed16ArrayType GetS15Fixed16Array() const { return array_; }
    textType GetText() const { return text_; }
    textDescriptionType GetDescription() const { return description_; }
    XYZType GetXYZ() const { return xyz_; }
    // The text of a description, whichever of the two description types holds it.
    XpStringT GetDescriptionText() const;

  private:
    bool Init(const XpStringA& signature, uint32_t typeSignature);

    uint32_t signature_ = 0;
    uint32_t typeSignature_ = 0;
    curveType curve_;
    multiLocalizedUnicodeType mluc_;
    parametricCurveType parametric_;
    s15Fixed16ArrayType array_;
    textType text_;
    textDescriptionType description_;
    XYZType xyz_;
};

class icc_profile_header : public icc_tools {
  public:
    static constexpr int kBytes = 128;
    static constexpr uint32_t kMagic = 0x61637370;  // "acsp"

    // The header fields in stream order; the magic is stored as read, not checked.
    [[nodiscard]] XpResult Read(XpAbstractFile& stream);

    uint32_t GetSize() const { return size_; }
    uint32_t GetPreferredCmm() const { return cmm_; }
    uint32_t GetVersion() const { return version_; }
    uint32_t GetDeviceClass() const { return deviceClass_; }
    uint32_t GetColorSpace() const { return colorSpace_; }
    uint32_t GetConnectionSpace() const { return connectionSpace_; }
    const dateTimeNumber& GetCreationDate() const { return created_; }
    uint32_t GetMagic() const { return magic_; }
    uint32_t GetPlatform() const { return platform_; }
    uint32_t GetFlags() const { return flags_; }
    uint32_t GetManufacturer() const { return manufacturer_; }
    uint32_t GetModel() const { return model_; }
    uint32_t GetRenderingIntent() const { return intent_; }
    const XYZNumber& GetIlluminant() const { return illuminant_; }
    uint32_t GetCreator() const { return creator_; }
    const uint8_t* GetProfileId() const { return id_; }

    void SetSize(uint32_t v) { size_ = v; }
    void SetPreferredCmm(uint32_t v) { cmm_ = v; }
    void SetVersion(uint32_t v) { version_ = v; }
    void SetDeviceClass(uint32_t v) { deviceClass_ = v; }
    void SetColorSpace(uint32_t v) { colorSpace_ = v; }
    void SetConnectionSpace(uint32_t v) { connectionSpace_ = v; }
    void SetCreationDate(const dateTimeNumber& v) { created_ = v; }
    void SetMagic(uint32_t v) { magic_ = v; }
    void SetPlatform(uint32_t v) { platform_ = v; }
    void SetFlags(uint32_t v) { flags_ = v; }
    void SetManufacturer(uint32_t v) { manufacturer_ = v; }
    void SetModel(uint32_t v) { model_ = v; }
    void SetRenderingIntent(uint32_t v) { intent_ = v; }
    void SetIlluminant(const XYZNumber& v) { illuminant_ = v; }
    void SetCreator(uint32_t v) { creator_ = v; }
    // Only exactly 16 bytes set the id; false otherwise.
    bool SetProfileId(const uint8_t* bytes, int count);

  private:
    uint32_t size_ = 0;
    uint32_t cmm_ = 0;
    uint32_t version_ = 0;
    uint32_t deviceClass_ = 0;
    uint32_t colorSpace_ = 0;
    uint32_t connectionSpace_ = 0;
    dateTimeNumber created_;
    uint32_t magic_ = kMagic;
    uint32_t platform_ = 0;
    uint32_t flags_ = 0;
    uint32_t manufacturer_ = 0;
    uint32_t model_ = 0;
    uint32_t intent_ = 0;
    XYZNumber illuminant_;
    uint32_t creator_ = 0;
    uint8_t id_[16] = {};
};

class icc_profile : public icc_tools {
  public:
    // Reads a profile that begins at position 0 of the stream: the header, then the tag
    // table, keeping every "desc" tag (of type "desc" or "mluc"). Stream errors and 0x8801
    // for a description of another type end the read (the profile then holds the tags read
    // so far); tags of other signatures are skipped.
    [[nodiscard]] XpResult Read(XpAbstractFile& stream);

    // The first tag with that signature, or a default tag (empty description).
    icc_tag FindTag(const XpStringA& signature) const;
    // The text of the first "desc" tag; empty without one.
    XpStringT GetDescriptionText() const { return FindTag("desc").GetDescriptionText(); }
    bool HasTag(const XpStringA& signature) const;
    int GetTagCount() const { return static_cast<int>(tags_.size()); }
    std::vector<uint32_t> GetTagSignatures() const;
    void AddTag(const icc_tag& tag) { tags_.push_back(tag); }

    icc_profile_header GetHeader() const { return header_; }
    void SetHeader(const icc_profile_header& header) { header_ = header; }

  private:
    icc_profile_header header_;
    std::vector<icc_tag> tags_;
};
