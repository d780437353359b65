/*
 * Parses ICC profile data from a stream: the header, the tag table and the profile description.
 * icc_profile::Read drives the work, seeking from the table to a description tag, letting the
 * matching tag type read itself, and returning to the table. The tag types share the helpers
 * below, which check the type signature and compare sizes with the bytes left before allocating.
 * The readers of numbers and tag types fill local values first and store them only on success, so
 * a failed read leaves the object as it was.
 */
#include "imaging/XpIccProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kDescSignature = 0x64657363;  // "desc"

// Reads exactly count bytes; a short read is the end of the data.
XpResult ReadExact(XpAbstractFile& s, void* buffer, int64_t count) {
    int64_t got = 0;
    const XpResult rc = s.Read(buffer, count, &got);
    if (rc != kXpOk) {
        return rc;
    }
    return got == count ? kXpOk : kXpErrFileEof;
}

// Puts the value together from single bytes, most significant first, so the host's byte order
// plays no part. The bytes 00 01 80 00 give 0x00018000. On failure value is left untouched.
XpResult ReadU32(XpAbstractFile& s, uint32_t& value) {
    uint8_t b[4];
    const XpResult rc = ReadExact(s, b, 4);
    if (rc == kXpOk) {
        value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    }
    return rc;
}

XpResult ReadU16(XpAbstractFile& s, uint16_t& value) {
    uint8_t b[2];
    const XpResult rc = ReadExact(s, b, 2);
    if (rc == kXpOk) {
        value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
    return rc;
}

// Bytes left between the position and the end of the data.
int64_t Remaining(const XpAbstractFile& s) {
    const int64_t position = s.Tell();
    const int64_t size = s.GetSize();
    // A negative position or one past the end counts as nothing left, so the size checks built on
    // this refuse any further data.
    return position < 0 || size < position ? 0 : size - position;
}

// The type signature (0x8801 when it is not the expected one) and 4 reserved bytes.
XpResult ReadTypeHeader(XpAbstractFile& s, uint32_t expected) {
    (void)s.SetByteOrder(kXpByteOrderBigEndian);
    uint32_t signature = 0;
    XpResult rc = ReadU32(s, signature);
    if (rc != kXpOk) {
        return rc;
    }
    // A mismatch returns with only the 4 signature bytes consumed; success leaves the stream 8
    // bytes past the start of the tag, at its payload.
    if (signature != expected) {
        return kXpErrIccTagType;
    }
    uint32_t reserved = 0;
    return ReadU32(s, reserved);
}

// The payload size of a tag of `size` bytes after its 8-byte type header.
int64_t Payload(int size) {
    // A size of 20 leaves 12 bytes; a size of 8 or less leaves none rather than a negative count.
    return size > 8 ? int64_t{size} - 8 : 0;
}

template <typename Number>
XpResult ReadNumbers(XpAbstractFile& s, int64_t count, int64_t bytesEach,
                     std::vector<Number>& values) {
    // Tested before the vector is allocated, so a count that the data cannot hold costs no memory.
    // bytesEach must equal what Number::Read consumes: 4 for an s15Fixed16Number, 12 for an
    // XYZNumber.
    if (count * bytesEach > Remaining(s)) {
        return kXpErrFileEof;
    }
    std::vector<Number> read(static_cast<size_t>(count));
    for (Number& n : read) {
        const XpResult rc = n.Read(s);
        if (rc != kXpOk) {
            return rc;
        }
    }
    values = std::move(read);
    return kXpOk;
}

}  // namespace

// --- icc_tools ---

XpStringA icc_tools::SignatureToString(uint32_t signature) {
    // The first character is the top byte: 0x64657363 gives "desc". StringToSignature is the
    // inverse.
    const char text[4] = {static_cast<char>(signature >> 24), static_cast<char>(signature >> 16),
                          static_cast<char>(signature >> 8), static_cast<char>(signature)};
    return XpStringA(text, 4);
}

uint32_t icc_tools::StringToSignature(const XpStringA& text) {
    if (text.GetLength() != 4) {
        // Text of another length has no signature; this value marks it.
        return 0xFFFFFFFFu;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text.GetCStr());
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// --- numbers ---

XpResult s15Fixed16Number::Read(XpAbstractFile& stream) {
    (void)stream.SetByteOrder(kXpByteOrderBigEndian);
    uint32_t raw = 0;
    const XpResult rc = ReadU32(stream, raw);
    if (rc == kXpOk) {
        raw_ = static_cast<int32_t>(raw);
    }
    return rc;
}

// Stores the value as a 32-bit integer in units of 1/65536, cut towards zero. 2.2 becomes 2 << 16
// plus floor(0.2 * 65536) = 13107, that is 0x00023333.
void s15Fixed16Number::FromDouble(double value) {
    // Written as a negated range test so that NaN, which fails both comparisons, is turned away as
    // well. A refused value leaves raw_ unchanged.
    if (!(value >= -32768.0 && value <= 32767.99998474121)) {
        return;
    }
    const double m = std::fabs(value);
    const double whole = std::floor(m);
    const uint32_t magnitude =
        static_cast<uint32_t>(whole) << 16 | static_cast<uint32_t>(std::floor((m - whole) * 65536));
    // The magnitude is negated as an unsigned number, which is defined even for -32768, whose
    // magnitude 0x80000000 does not fit a positive int32_t. -1.5 gives 0xFFFE8000.
    raw_ = static_cast<int32_t>(value < 0 ? 0u - magnitude : magnitude);
}

// Takes 12 bytes, and replaces the three coordinates together or not at all.
XpResult XYZNumber::Read(XpAbstractFile& stream) {
    s15Fixed16Number x, y, z;
    XpResult rc = x.Read(stream);
    if (rc == kXpOk) {
        rc = y.Read(stream);
    }
    if (rc == kXpOk) {
        rc = z.Read(stream);
    }
    if (rc == kXpOk) {
        x_ = x;
        y_ = y;
        z_ = z;
    }
    return rc;
}

// Six 16-bit fields, 12 bytes, in the order year to seconds. The values are stored as read,
// without a calendar check.
XpResult dateTimeNumber::Read(XpAbstractFile& stream) {
    (void)stream.SetByteOrder(kXpByteOrderBigEndian);
    uint16_t v[6];
    for (uint16_t& field : v) {
        const XpResult rc = ReadU16(stream, field);
        if (rc != kXpOk) {
            return rc;
        }
    }
    year_ = v[0];
    month_ = v[1];
    day_ = v[2];
    hours_ = v[3];
    minutes_ = v[4];
    seconds_ = v[5];
    return kXpOk;
}

// --- tag types ---

XpResult textType::Read(XpAbstractFile& stream, int size) {
    XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    // This type carries no length of its own, so the text length comes from the tag size in the
    // table.
    const int64_t n = Payload(size);
    if (n > Remaining(stream)) {
        return kXpErrFileEof;
    }
    std::vector<char> bytes(static_cast<size_t>(n));
    rc = ReadExact(stream, bytes.data(), n);
    if (rc == kXpOk) {
        // Stored as text: up to the first zero byte.
        text_ = XpStringA(bytes.data(), static_cast<int32_t>(strnlen(bytes.data(), bytes.size())));
    }
    return rc;
}

// Here the length stands in the tag itself, so the size argument is not needed. Only the ASCII
// text is read; whatever follows it in the tag stays unread, and icc_profile::Read seeks back to
// the table afterwards.
XpResult textDescriptionType::Read(XpAbstractFile& stream, int /*size*/) {
    XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    uint32_t count = 0;  // ASCII bytes including the terminating zero
    rc = ReadU32(stream, count);
    if (rc != kXpOk) {
        return rc;
    }
    if (int64_t{count} > Remaining(stream)) {
        return kXpErrFileEof;
    }
    std::vector<char> bytes(count);
    rc = ReadExact(stream, bytes.data(), count);
    if (rc == kXpOk) {
        text_ = XpStringA(bytes.data(), static_cast<int32_t>(strnlen(bytes.data(), bytes.size())));
    }
    return rc;
}

XpResult curveType::Read(XpAbstractFile& stream, int /*size*/) {
    XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    uint32_t count = 0;
    rc = ReadU32(stream, count);
    if (rc != kXpOk) {
        return rc;
    }
    // Two bytes an entry, compared in 64 bits before the allocation: a count of 1024 needs 2048
    // bytes left. A count of 0 passes and gives an empty list.
    if (int64_t{count} * 2 > Remaining(stream)) {
        return kXpErrFileEof;
    }
    std::vector<uint16_t> entries(count);
    for (uint16_t& e : entries) {
        rc = ReadU16(stream, e);
        if (rc != kXpOk) {
            return rc;
        }
    }
    entries_ = std::move(entries);
    return kXpOk;
}

parametricCurveType::parametricCurveType() {
    // Starts as a plain power curve of 2.2, function type 0 with its single parameter.
    SetParameters(2.2);
}

XpResult parametricCurveType::Read(XpAbstractFile& stream, int /*size*/) {
    XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    uint16_t function = 0;
    uint16_t reserved = 0;
    rc = ReadU16(stream, function);
    if (rc == kXpOk) {
        rc = ReadU16(stream, reserved);
    }
    if (rc != kXpOk) {
        return rc;
    }
    // g; a and b from type 1; c from 2; d from 3; e and f from 4.
    const int count = function == 0   ? 1
                      : function == 1 ? 3
                      : function == 2 ? 4
                      : function == 3 ? 5
                                      : 7;
    // The function type is not stored; GetFunctionType works it out again from the number of
    // parameters. The count passed here must therefore stay in step with the cases there.
    return ReadNumbers(stream, count, 4, parameters_);
}

int parametricCurveType::GetFunctionType() const {
    switch (parameters_.size()) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 4:
            return 2;
        case 5:
            return 3;
        case 7:
            return 4;
        default:
            return 5;
    }
}

// One number is added for each value, even for one that FromDouble refuses, so the count, and with
// it the function type, follows from the overload of SetParameters that was called.
void parametricCurveType::Set(std::initializer_list<double> values) {
    parameters_.clear();
    for (double v : values) {
        s15Fixed16Number n;
        n.FromDouble(v);
        parameters_.push_back(n);
    }
}

void parametricCurveType::SetParameters(double g) {
    Set({g});
}
void parametricCurveType::SetParameters(double g, double a, double b) {
    Set({g, a, b});
}
void parametricCurveType::SetParameters(double g, double a, double b, double c) {
    Set({g, a, b, c});
}
void parametricCurveType::SetParameters(double g, double a, double b, double c, double d) {
    Set({g, a, b, c, d});
}
void parametricCurveType::SetParameters(double g, double a, double b, double c, double d, double e,
                                        double f) {
    Set({g, a, b, c, d, e, f});
}

XpResult multiLocalizedUnicodeType::Read(XpAbstractFile& stream, int size) {
    // Taken before the type header is read, because the text offsets in the records count from the
    // start of the tag.
    const int64_t start = stream.Tell();
    XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    uint32_t records = 0;
    uint32_t recordSize = 0;
    rc = ReadU32(stream, records);
    // The record size is read only when there are records, so an empty tag is accepted even if its
    // data ends right after the count.
    if (rc == kXpOk && records > 0) {
        rc = ReadU32(stream, recordSize);
    }
    if (rc != kXpOk) {
        return rc;
    }
    if (records == 0) {
        records_ = 0;
        return kXpOk;
    }
    // Each record: language and country (two characters each), then the length and the
    // offset from the start of the tag of its big-endian UTF-16 text. The records and the
    // text must lie inside the tag and inside the data.
    const int64_t end = std::min<int64_t>(start + int64_t{size}, start + Remaining(stream) + 16);
    if (recordSize < 12 || int64_t{records} * recordSize > end - stream.Tell()) {
        return kXpErrFileEof;
    }
    struct Record {
        uint16_t language = 0;
        uint16_t country = 0;
        uint32_t length = 0;
        uint32_t offset = 0;
    };
    Record chosen;
    int rank = -1;  // 2: American English, 1: English, 0: the first record
    for (uint32_t i = 0; i < records && rank < 2; ++i) {
        // Seeks to each record instead of reading on, since recordSize may be larger than the 12
        // bytes used here. With a size of 16, record 2 starts at start + 48.
        rc = stream.Seek(start + 16 + int64_t{i} * recordSize, kXpSeekBegin);
        Record r;
        if (rc == kXpOk)
            rc = ReadU16(stream, r.language);
        if (rc == kXpOk)
            rc = ReadU16(stream, r.country);
        if (rc == kXpOk)
            rc = ReadU32(stream, r.length);
        if (rc == kXpOk)
            rc = ReadU32(stream, r.offset);
        if (rc != kXpOk) {
            return rc;
        }
        // 0x656E is "en" and 0x5553 is "US". Records for fr, en-GB and en-US rank 0, 1 and 2, so
        // the third is chosen and the loop stops.
        const int here = r.language == 0x656E ? (r.country == 0x5553 ? 2 : 1) : 0;
        // Strictly greater, so the earlier of two equal records wins. Rank starts at -1, so the
        // first record is taken whatever its language.
        if (here > rank) {
            chosen = r;
            rank = here;
        }
    }
    // Both sides count from the start of the tag. In a tag of 38 bytes, a text at offset 28 with
    // length 10 just fits; one of 12 is refused.
    if (int64_t{chosen.offset} + chosen.length > end - start) {
        return kXpErrFileEof;
    }
    rc = stream.Seek(start + chosen.offset, kXpSeekBegin);
    // The length is in bytes and the text in 16-bit units, so an odd last byte is dropped. A
    // failed seek above is carried in rc: the loop then reads nothing and the error is returned
    // below.
    std::vector<uint16_t> text(chosen.length / 2);
    for (uint16_t& unit : text) {
        if (rc == kXpOk)
            rc = ReadU16(stream, unit);
    }
    if (rc != kXpOk) {
        return rc;
    }
    // A text may carry its own terminating zero.
    while (!text.empty() && text.back() == 0) {
        text.pop_back();
    }
    language_ = chosen.language;
    country_ = chosen.country;
    text_ = std::move(text);
    records_ = records;
    return kXpOk;
}

XpResult XYZType::Read(XpAbstractFile& stream, int size) {
    const XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    // Whole triples only: a tag size of 20 holds one, and a size of 30 also gives one, leaving the
    // last 10 bytes unread.
    return ReadNumbers(stream, Payload(size) / 12, 12, values_);
}

XpResult s15Fixed16ArrayType::Read(XpAbstractFile& stream, int size) {
    const XpResult rc = ReadTypeHeader(stream, kSignature);
    if (rc != kXpOk) {
        return rc;
    }
    // A tag size of 44 gives (44 - 8) / 4 = 9 numbers.
    return ReadNumbers(stream, Payload(size) / 4, 4, values_);
}

// --- icc_tag ---

bool icc_tag::Init(const XpStringA& signature, uint32_t typeSignature) {
    // Turns away a signature that is not four characters long before anything is set; the
    // constructors then leave the value member at its default as well.
    if (signature.GetLength() != 4) {
        return false;
    }
    signature_ = StringToSignature(signature);
    typeSignature_ = typeSignature;
    return true;
}

// Like its siblings below, fills only the member for its own type; typeSignature_ records which
// one that is, and GetDescriptionText selects by it.
icc_tag::icc_tag(const XpStringA& signature, const curveType& value) {
    if (Init(signature, curveType::kSignature))
        curve_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const multiLocalizedUnicodeType& value) {
    if (Init(signature, multiLocalizedUnicodeType::kSignature))
        mluc_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const parametricCurveType& value) {
    if (Init(signature, parametricCurveType::kSignature))
        parametric_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const s15Fixed16ArrayType& value) {
    if (Init(signature, s15Fixed16ArrayType::kSignature))
        array_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const textType& value) {
    if (Init(signature, textType::kSignature))
        text_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const textDescriptionType& value) {
    if (Init(signature, textDescriptionType::kSignature))
        description_ = value;
}
icc_tag::icc_tag(const XpStringA& signature, const XYZType& value) {
    if (Init(signature, XYZType::kSignature))
        xyz_ = value;
}

XpStringT icc_tag::GetDescriptionText() const {
    // The localised text is already UTF-16 and is copied unit by unit. Any other type is answered
    // from description_, which only the textDescriptionType constructor sets.
    if (typeSignature_ == multiLocalizedUnicodeType::kSignature) {
        const std::vector<uint16_t>& units = mluc_.GetText();
        std::u16string text(units.begin(), units.end());
        return XpStringT(text.c_str(), static_cast<int32_t>(text.size()));
    }
    return description_.GetText().ToWide();
}

// --- header and profile ---

bool icc_profile_header::SetProfileId(const uint8_t* bytes, int count) {
    // The identifier is exactly 16 bytes; any other count, or null, leaves the present one in
    // place.
    if (bytes == nullptr || count != 16) {
        return false;
    }
    std::memcpy(id_, bytes, 16);
    return true;
}

XpResult icc_profile_header::Read(XpAbstractFile& stream) {
    (void)stream.SetByteOrder(kXpByteOrderBigEndian);
    // Read into a local header and copied over at the end, so a short file changes nothing. The
    // steps follow the file layout and add up to 128 bytes: 24, 12, 20, 8, 4, 12, 4, 16 and 28. A
    // field moved in these lists shifts those after it.
    icc_profile_header h;
    uint8_t dropped[28];
    uint32_t* first[] = {&h.size_,        &h.cmm_,        &h.version_,
                         &h.deviceClass_, &h.colorSpace_, &h.connectionSpace_};
    uint32_t* second[] = {&h.magic_, &h.platform_, &h.flags_, &h.manufacturer_, &h.model_};
    XpResult rc = kXpOk;
    for (uint32_t* field : first) {
        if (rc == kXpOk)
            rc = ReadU32(stream, *field);
    }
    if (rc == kXpOk)
        rc = h.created_.Read(stream);
    for (uint32_t* field : second) {
        if (rc == kXpOk)
            rc = ReadU32(stream, *field);
    }
    if (rc == kXpOk)
        rc = ReadExact(stream, dropped, 8);  // attributes
    if (rc == kXpOk)
        rc = ReadU32(stream, h.intent_);
    if (rc == kXpOk)
        rc = h.illuminant_.Read(stream);
    if (rc == kXpOk)
        rc = ReadU32(stream, h.creator_);
    if (rc == kXpOk)
        rc = ReadExact(stream, h.id_, 16);
    if (rc == kXpOk)
        rc = ReadExact(stream, dropped, 28);  // reserved
    if (rc == kXpOk) {
        *this = h;
    }
    return rc;
}

XpResult icc_profile::Read(XpAbstractFile& stream) {
    XpResult rc = stream.Seek(0, kXpSeekBegin);
    if (rc != kXpOk) {
        return rc;
    }
    rc = header_.Read(stream);
    if (rc != kXpOk) {
        return rc;
    }
    uint32_t count = 0;
    rc = ReadU32(stream, count);
    // A profile with an empty tag table is a success: rc is kXpOk then.
    if (rc != kXpOk || count == 0) {
        return rc;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t signature = 0, offset = 0, size = 0;
        rc = ReadU32(stream, signature);
        if (rc == kXpOk)
            rc = ReadU32(stream, offset);
        if (rc == kXpOk)
            rc = ReadU32(stream, size);
        if (rc != kXpOk) {
            return rc;
        }
        // Only description tags are loaded; the other entries are passed over, so FindTag does not
        // find them after a read.
        if (signature != kDescSignature) {
            continue;
        }
        // Position of the next table entry. Reading the tag moves the stream away, and without the
        // seek back at the end of the loop the next entry would be read from the wrong place.
        const int64_t position = stream.Tell();
        rc = stream.Seek(offset, kXpSeekBegin);
        if (rc != kXpOk) {
            return rc;
        }
        // Version 2 profiles describe themselves in the ASCII "desc" type, version 4 ones in
        // the localised "mluc" type; the type signature at the tag's start tells which.
        uint32_t type = 0;
        rc = ReadU32(stream, type);
        if (rc == kXpOk) {
            // The type was only peeked at. The tag readers expect the stream at the type
            // signature, and the localised one also takes this position as the base of its
            // offsets.
            rc = stream.Seek(offset, kXpSeekBegin);
        }
        if (rc != kXpOk) {
            return rc;
        }
        // The readers take an int, so larger table sizes are held to its maximum; the readers that
        // use the size also compare it with the data left.
        const int tagSize = static_cast<int>(std::min<uint32_t>(size, 0x7FFFFFFF));
        if (type == multiLocalizedUnicodeType::kSignature) {
            multiLocalizedUnicodeType localised;
            rc = localised.Read(stream, tagSize);
            if (rc != kXpOk) {
                return rc;
            }
            tags_.push_back(icc_tag("desc", localised));
        } else {
            // Any type other than the localised one comes here. If it is not "desc" either, the
            // header check fails and the whole read ends with kXpErrIccTagType.
            textDescriptionType description;
            rc = description.Read(stream, tagSize);
            if (rc != kXpOk) {
                return rc;
            }
            tags_.push_back(icc_tag("desc", description));
        }
        rc = stream.Seek(position, kXpSeekBegin);
        if (rc != kXpOk) {
            return rc;
        }
    }
    return kXpOk;
}

// Returns a copy of the first match, so a change to it does not reach the profile. With no match
// the result is a default tag; HasTag tells the two cases apart.
icc_tag icc_profile::FindTag(const XpStringA& signature) const {
    for (const icc_tag& tag : tags_) {
        if (tag.GetSignature() == signature) {
            return tag;
        }
    }
    return icc_tag();
}

bool icc_profile::HasTag(const XpStringA& signature) const {
    for (const icc_tag& tag : tags_) {
        if (tag.GetSignature() == signature) {
            return true;
        }
    }
    return false;
}

// Keeps the order of tags_, and a signature that occurs twice is listed twice.
std::vector<uint32_t> icc_profile::GetTagSignatures() const {
    std::vector<uint32_t> signatures;
    for (const icc_tag& tag : tags_) {
        signatures.push_back(tag.GetSignatureValue());
    }
    return signatures;
}
