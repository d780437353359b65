/*
 * Keeps the entries of one TIFF directory in an owned, ordered list and looks them up by a linear
 * search for the tag. The typed numeric finders go through one helper that also checks type and
 * index, and the typed setters build a new entry and hand it to SetTag, which replaces or appends.
 * Lists of sub-directories are entries too, so searching, cloning and sizing can recurse through
 * them. The GPS functions use the same search and setters to move entries to and from an
 * XpGPSInfo, driven mostly by tables of tag and member.
 */
#include "imaging/XpTiffTagIFD.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/XpGPSInfo.h"

XpTiffTagIFD::~XpTiffTagIFD() = default;

XpTiffTagDataBase* XpTiffTagIFD::GetEntry(int index) const {
    if (index < 0 || index >= GetEntryCount()) {
        return nullptr;
    }
    return entries_[static_cast<size_t>(index)].get();
}

// Entries are visited in list order and a sub-directory is searched when its list entry is
// reached, so a recursive search can return a nested entry ahead of a later one with the same tag
// at this level. The pointer stays owned by the directory.
XpTiffTagDataBase* XpTiffTagIFD::FindTag(uint16_t tag, bool recursive) const {
    for (const auto& entry : entries_) {
        if (entry->GetTag() == tag) {
            return entry.get();
        }
        // Maker notes use tag numbers of their own, so a nested match there could be an unrelated
        // field. The tag test above still finds the maker note entry itself.
        if (recursive && entry->IsIfdList() && entry->GetTag() != kXpTiffTagMakerNote &&
            entry->GetTag() != kXpTiffTagMakerNoteSubIfd) {
            if (XpTiffTagDataBase* found =
                    static_cast<const XpTiffTagDataIFD&>(*entry).FindTag(tag, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The type code must match exactly, which is what makes the static_cast valid: an IFD list holds
// LONG values but reports kXpTiffTypeIfdList, so FindLong gives 0 for it. Only the first entry
// with the tag is considered, even when its type does not fit.
template <typename T>
const XpTiffTagData<T>* XpTiffTagIFD::FindTyped(uint16_t tag, bool recursive,
                                                uint32_t index) const {
    const XpTiffTagDataBase* entry = FindTag(tag, recursive);
    if (!entry || entry->GetType() != T::kCode || index >= entry->GetCount()) {
        return nullptr;
    }
    return static_cast<const XpTiffTagData<T>*>(entry);
}

// A result of 0 can be a stored 0 or mean that the tag, type or index did not fit; FindTag tells a
// missing tag apart. The other numeric finders share this.
uint8_t XpTiffTagIFD::FindByte(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeByte>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0;
}

uint8_t XpTiffTagIFD::FindUndefined(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeUndefined>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0;
}

XpStringT XpTiffTagIFD::FindAscii(uint16_t tag, bool recursive) const {
    const XpTiffTagDataBase* entry = FindTag(tag, recursive);
    if (!entry || entry->GetType() != XpTiffTagTypeAscii::kCode) {
        return XpStringT();
    }
    // The spare zero value terminates a text stored without its NUL.
    return XpStringA(static_cast<const char*>(entry->GetData())).ToWide();
}

XpStringT XpTiffTagIFD::GetAsciiText(uint16_t tag, bool recursive) const {
    return FindAscii(tag, recursive);
}

uint16_t XpTiffTagIFD::FindShort(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeShort>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0;
}

uint32_t XpTiffTagIFD::FindLong(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeLong>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0;
}

double XpTiffTagIFD::FindRational(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeRational>(tag, recursive, index);
    if (!e) {
        return 0.0;
    }
    const XpTiffRational& r = e->GetValues()[index];
    // Both parts are converted before dividing, so 1/2 gives 0.5, not 0. With IEEE doubles a zero
    // denominator gives an infinity or NaN.
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

int32_t XpTiffTagIFD::FindSLong(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeSLong>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0;
}

double XpTiffTagIFD::FindSRational(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeSRational>(tag, recursive, index);
    if (!e) {
        return 0.0;
    }
    const XpTiffSRational& r = e->GetValues()[index];
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

double XpTiffTagIFD::FindFloat(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeFloat>(tag, recursive, index);
    return e ? static_cast<double>(e->GetValues()[index]) : 0.0;
}

double XpTiffTagIFD::FindDouble(uint16_t tag, bool recursive, uint32_t index) const {
    const auto* e = FindTyped<XpTiffTagTypeDouble>(tag, recursive, index);
    return e ? e->GetValues()[index] : 0.0;
}

// Takes ownership of the entry. A replaced entry is destroyed, so pointers obtained from FindTag
// for it become invalid; its successor keeps the old position, while a new tag goes to the end.
// Only the first entry with the tag is replaced, so a duplicate made by AppendEntry stays.
int XpTiffTagIFD::SetTag(std::unique_ptr<XpTiffTagDataBase> entry) {
    if (!entry) {
        return -1;
    }
    for (auto& existing : entries_) {
        if (existing->GetTag() == entry->GetTag()) {
            existing = std::move(entry);
            return 0;
        }
    }
    entries_.push_back(std::move(entry));
    return 0;
}

void XpTiffTagIFD::AppendEntry(std::unique_ptr<XpTiffTagDataBase> entry) {
    if (entry) {
        entries_.push_back(std::move(entry));
    }
}

// The entry is complete before SetTag sees it, so a failed allocation leaves an existing entry
// untouched. The result of SetTag needs no test: it is negative only for null, excluded above.
template <typename T>
XpResult XpTiffTagIFD::SetOne(uint16_t tag, const typename T::Value& value) {
    auto entry = XpTiffTagData<T>::Create(tag, 1);
    if (!entry) {
        return kXpErrOutOfMemory;
    }
    entry->GetValues()[0] = value;
    SetTag(std::move(entry));
    return kXpOk;
}

XpResult XpTiffTagIFD::SetByte(uint16_t tag, uint8_t value) {
    return SetOne<XpTiffTagTypeByte>(tag, value);
}

XpResult XpTiffTagIFD::SetShort(uint16_t tag, uint16_t value) {
    return SetOne<XpTiffTagTypeShort>(tag, value);
}

XpResult XpTiffTagIFD::SetLong(uint16_t tag, uint32_t value) {
    return SetOne<XpTiffTagTypeLong>(tag, value);
}

XpResult XpTiffTagIFD::SetRational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
    return SetOne<XpTiffTagTypeRational>(tag, XpTiffRational{numerator, denominator});
}

XpResult XpTiffTagIFD::SetSLong(uint16_t tag, int32_t value) {
    return SetOne<XpTiffTagTypeSLong>(tag, value);
}

XpResult XpTiffTagIFD::SetSRational(uint16_t tag, int32_t numerator, int32_t denominator) {
    return SetOne<XpTiffTagTypeSRational>(tag, XpTiffSRational{numerator, denominator});
}

XpResult XpTiffTagIFD::SetFloat(uint16_t tag, float value) {
    return SetOne<XpTiffTagTypeFloat>(tag, value);
}

XpResult XpTiffTagIFD::SetDouble(uint16_t tag, double value) {
    return SetOne<XpTiffTagTypeDouble>(tag, value);
}

XpResult XpTiffTagIFD::SetUndefined(uint16_t tag, const void* bytes, uint32_t length) {
    auto entry = XpTiffTagData<XpTiffTagTypeUndefined>::Create(tag, length);
    if (!entry) {
        return kXpErrOutOfMemory;
    }
    if (bytes && length != 0) {
        std::memcpy(entry->GetValues(), bytes, length);
    }
    SetTag(std::move(entry));
    return kXpOk;
}

// A negative size means the text with its NUL: "abc" gets count 4. With size 2 the entry holds
// "ab", and with size 6 it holds "abc" and three zeros. The text must be NUL-terminated even when
// a size is given, since strlen runs first.
XpResult XpTiffTagIFD::SetAscii(uint16_t tag, const char* text, int64_t size) {
    if (!text) {
        text = "";
    }
    const size_t length = std::strlen(text);
    if (size < 0) {
        size = static_cast<int64_t>(length) + 1;
    }
    if (size > int64_t{UINT32_MAX}) {
        return kXpErrOutOfMemory;
    }
    auto entry = XpTiffTagData<XpTiffTagTypeAscii>::Create(tag, static_cast<uint32_t>(size));
    if (!entry) {
        return kXpErrOutOfMemory;
    }
    std::memcpy(entry->GetValues(), text, std::min(length, static_cast<size_t>(size)));
    SetTag(std::move(entry));
    return kXpOk;
}

void XpTiffTagIFD::RemoveEntry(int position) {
    if (position >= 0 && position < GetEntryCount()) {
        entries_.erase(entries_.begin() + position);
    }
}

void XpTiffTagIFD::Clear() {
    entries_.clear();
}

// Copies order, duplicates and the maker note fields; isMakerNote_ matters because GetWriteSize
// depends on it. One entry that cannot be cloned makes the whole result null.
std::unique_ptr<XpTiffTagIFD> XpTiffTagIFD::Clone() const {
    std::unique_ptr<XpTiffTagIFD> copy(new (std::nothrow) XpTiffTagIFD);
    if (!copy) {
        return nullptr;
    }
    copy->isMakerNote_ = isMakerNote_;
    copy->makerNoteVersion_ = makerNoteVersion_;
    copy->entries_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        std::unique_ptr<XpTiffTagDataBase> e = entry->Clone();
        if (!e) {
            return nullptr;
        }
        copy->entries_.push_back(std::move(e));
    }
    return copy;
}

// std::sort is not stable, so entries with equal tags may change places. Just this level is
// sorted; sub-directories keep their order. ResetOffsets sets a list's count to its number of
// IFDs, which AddIfd and RemoveIfd do not update.
void XpTiffTagIFD::SortEntries() {
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return a->GetTag() < b->GetTag(); });
    for (auto& entry : entries_) {
        if (entry->IsIfdList()) {
            static_cast<XpTiffTagDataIFD&>(*entry).ResetOffsets();
        }
    }
}

// A list without IFDs has no target for an offset and is left out; an ordinary entry counts even
// with no values. GetWriteSize skips entries by this test, so code that writes them must agree
// with it or the size will differ.
bool XpTiffIsWrittenEntry(const XpTiffTagDataBase& entry) {
    return !entry.IsIfdList() || static_cast<const XpTiffTagDataIFD&>(entry).GetIfdCount() > 0;
}

bool XpTiffIsMakerNoteIfd(const XpTiffTagDataBase& entry) {
    return entry.IsIfdList() && entry.GetTag() == kXpTiffTagMakerNote &&
           static_cast<const XpTiffTagDataIFD&>(entry).GetIfdCount() == 1;
}

// A list's size comes from its IFDs, not from GetDataSize, whose count may not have been brought
// up to date by ResetOffsets. Three IFDs give 12 bytes, too much for the entry's own 4-byte field.
int64_t XpTiffWrittenDataSize(const XpTiffTagDataBase& entry) {
    if (!entry.IsIfdList()) {
        return entry.GetDataSize();
    }
    // The maker note's one IFD stands where its offset points; other lists write one offset
    // per IFD.
    if (XpTiffIsMakerNoteIfd(entry)) {
        return 4;
    }
    return 4 * int64_t{static_cast<const XpTiffTagDataIFD&>(entry).GetIfdCount()};
}

// Starts from the fixed bytes of the directory, adds 12 for an entry, and adds value bytes only
// when they do not fit the entry. When recursive, sub-directories are added by this same rule.
int64_t XpTiffTagIFD::GetWriteSize(bool recursive) const {
    int64_t size = isMakerNote_ ? 18 : 6;
    for (const auto& entry : entries_) {
        if (!XpTiffIsWrittenEntry(*entry)) {
            continue;
        }
        size += 12;
        const int64_t data = XpTiffWrittenDataSize(*entry);
        if (data > 4) {
            // Rounds up to an even size so that the next value starts on an even offset: 5 bytes
            // take 6, 8 bytes take 8.
            size += (data + 1) & ~int64_t{1};
        }
        if (recursive && entry->IsIfdList()) {
            const auto& list = static_cast<const XpTiffTagDataIFD&>(*entry);
            for (int i = 0; i < list.GetIfdCount(); ++i) {
                size += list.GetIfd(i)->GetWriteSize(true);
            }
        }
    }
    return size;
}

namespace {

// Bytes of an entry's value from `offset`; bytes beyond its data read as 0.
void CopyValueBytes(const XpTiffTagDataBase& entry, size_t offset, void* out, size_t n) {
    const auto dataSize = static_cast<size_t>(entry.GetDataSize());
    // Zeroing first lets a caller ask for more bytes than the entry has: 4 bytes from a 2-byte
    // value come back as those 2 and two zeros.
    std::memset(out, 0, n);
    if (offset < dataSize) {
        std::memcpy(out, static_cast<const uint8_t*>(entry.GetData()) + offset,
                    std::min(n, dataSize - offset));
    }
}

// The value's bytes up to the first zero byte (at most `limit`).
XpStringA ValueText(const XpTiffTagDataBase& entry, size_t limit) {
    const auto* bytes = static_cast<const char*>(entry.GetData());
    const size_t n = std::min(static_cast<size_t>(entry.GetDataSize()), limit);
    const void* zero = std::memchr(bytes, 0, n);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : n;
    return XpStringA(bytes, static_cast<int32_t>(length));
}

// The first byte is taken whatever the entry's type; an entry without values leaves ref as it was.
void ReadRef(const XpTiffTagIFD& ifd, uint16_t tag, XpGPSRef& ref) {
    const XpTiffTagDataBase* e = ifd.FindTag(tag, false);
    if (e && e->GetCount() >= 1) {
        ref.value = static_cast<const char*>(e->GetData())[0];
        ref.present = true;
    }
}

void ReadRational(const XpTiffTagIFD& ifd, uint16_t tag, XpGPSRational& r) {
    const XpTiffTagDataBase* e = ifd.FindTag(tag, false);
    // The test is on bytes, not type, so any entry of 8 bytes or more is read as two 32-bit
    // numbers.
    if (e && e->GetDataSize() >= 8) {
        uint32_t pair[2];
        CopyValueBytes(*e, 0, pair, sizeof pair);
        r.numerator = pair[0];
        r.denominator = pair[1];
        r.present = true;
    }
}

void ReadRational3(const XpTiffTagIFD& ifd, uint16_t tag, XpGPSRational3& r) {
    const XpTiffTagDataBase* e = ifd.FindTag(tag, false);
    // Three pairs must be there in full, whatever the entry's type.
    if (e && e->GetCount() >= 3 && e->GetDataSize() >= 24) {
        uint32_t pairs[6];
        CopyValueBytes(*e, 0, pairs, sizeof pairs);
        for (int i = 0; i < 3; ++i) {
            r.numerators[i] = pairs[2 * i];
            r.denominators[i] = pairs[2 * i + 1];
        }
        r.present = true;
    }
}

void ReadString(const XpTiffTagIFD& ifd, uint16_t tag, XpGPSAnyString& s) {
    if (const XpTiffTagDataBase* e = ifd.FindTag(tag, false)) {
        s.value = ValueText(*e, SIZE_MAX);
        s.present = true;
    }
}

void ReadUndef(const XpTiffTagIFD& ifd, uint16_t tag, XpGPSUndef& u) {
    if (const XpTiffTagDataBase* e = ifd.FindTag(tag, false)) {
        const auto* bytes = static_cast<const uint8_t*>(e->GetData());
        u.value.assign(bytes, bytes + e->GetDataSize());
        u.present = true;
    }
}

XpResult WriteRef(XpTiffTagIFD& ifd, uint16_t tag, const XpGPSRef& ref) {
    const char text[2] = {ref.value, 0};
    return ifd.SetAscii(tag, text, 2);
}

XpResult WriteRational3(XpTiffTagIFD& ifd, uint16_t tag, const XpGPSRational3& r) {
    auto entry = XpTiffTagData<XpTiffTagTypeRational>::Create(tag, 3);
    if (!entry) {
        return kXpErrOutOfMemory;
    }
    for (int i = 0; i < 3; ++i) {
        entry->GetValues()[i] = XpTiffRational{r.numerators[i], r.denominators[i]};
    }
    ifd.SetTag(std::move(entry));
    return kXpOk;
}

// The elements of each kind with their tags, in tag order.
struct RefField {
    uint16_t tag;
    XpGPSRef XpGPSInfo::*member;
};
// ReadGpsData and WriteGpsData both walk these tables, so a row added here is read and written
// alike. Tag 5 is absent because altitudeRef is stored as a BYTE, not as text, and is handled
// apart.
constexpr RefField kRefFields[] = {{1, &XpGPSInfo::latitudeRef},
                                   {3, &XpGPSInfo::longitudeRef},
                                   {9, &XpGPSInfo::status},
                                   {10, &XpGPSInfo::measureMode},
                                   {12, &XpGPSInfo::speedRef},
                                   {14, &XpGPSInfo::trackRef},
                                   {16, &XpGPSInfo::imgDirectionRef},
                                   {19, &XpGPSInfo::destLatitudeRef},
                                   {21, &XpGPSInfo::destLongitudeRef},
                                   {23, &XpGPSInfo::destBearingRef},
                                   {25, &XpGPSInfo::destDistanceRef}};

struct RationalField {
    uint16_t tag;
    XpGPSRational XpGPSInfo::*member;
};
constexpr RationalField kRationalFields[] = {
    {6, &XpGPSInfo::altitude},     {11, &XpGPSInfo::dop},          {13, &XpGPSInfo::speed},
    {15, &XpGPSInfo::track},       {17, &XpGPSInfo::imgDirection}, {24, &XpGPSInfo::destBearing},
    {26, &XpGPSInfo::destDistance}};

struct Rational3Field {
    uint16_t tag;
    XpGPSRational3 XpGPSInfo::*member;
};
constexpr Rational3Field kRational3Fields[] = {{2, &XpGPSInfo::latitude},
                                               {4, &XpGPSInfo::longitude},
                                               {7, &XpGPSInfo::timeStamp},
                                               {20, &XpGPSInfo::destLatitude},
                                               {22, &XpGPSInfo::destLongitude}};

struct StringField {
    uint16_t tag;
    XpGPSAnyString XpGPSInfo::*member;
};
constexpr StringField kStringFields[] = {{8, &XpGPSInfo::satellites}, {18, &XpGPSInfo::mapDatum}};

struct UndefField {
    uint16_t tag;
    XpGPSUndef XpGPSInfo::*member;
};
constexpr UndefField kUndefFields[] = {{27, &XpGPSInfo::processingMethod},
                                       {28, &XpGPSInfo::areaInformation}};

}  // namespace

// The readers set present but do not reset it, so the initial Clear is what removes elements left
// from earlier use. The searches are not recursive: this object must be the GPS directory itself,
// not its parent.
void XpTiffTagIFD::ReadGpsData(XpGPSInfo& info) const {
    info.Clear();
    if (const XpTiffTagDataBase* e = FindTag(0, false)) {
        CopyValueBytes(*e, 0, info.versionId.value, 4);
        info.versionId.present = true;
    }
    for (const RefField& f : kRefFields) {
        ReadRef(*this, f.tag, info.*f.member);
    }
    // Here the type must be BYTE, unlike the text references above, which accept any type.
    if (const XpTiffTagDataBase* e = FindTag(5, false);
        e && e->GetType() == XpTiffTagTypeByte::kCode && e->GetCount() >= 1) {
        info.altitudeRef.value = static_cast<const char*>(e->GetData())[0];
        info.altitudeRef.present = true;
    }
    for (const RationalField& f : kRationalFields) {
        ReadRational(*this, f.tag, info.*f.member);
    }
    for (const Rational3Field& f : kRational3Fields) {
        ReadRational3(*this, f.tag, info.*f.member);
    }
    for (const StringField& f : kStringFields) {
        ReadString(*this, f.tag, info.*f.member);
    }
    for (const UndefField& f : kUndefFields) {
        ReadUndef(*this, f.tag, info.*f.member);
    }
    if (const XpTiffTagDataBase* e = FindTag(29, false)) {
        info.dateStamp.value = ValueText(*e, XpGPSDateStamp::kMaxLength);
        info.dateStamp.present = true;
    }
    if (const XpTiffTagDataBase* e = FindTag(30, false); e && e->GetCount() >= 1) {
        CopyValueBytes(*e, 0, &info.differential.value, 2);
        info.differential.present = true;
    }
}

// Adds or replaces entries for elements marked present; entries for absent elements are not
// removed. New tags are appended by kind, not by number, so SortEntries is needed for tag order.
XpResult XpTiffTagIFD::WriteGpsData(const XpGPSInfo& info) {
    if (info.versionId.present) {
        auto entry = XpTiffTagData<XpTiffTagTypeByte>::Create(0, 4);
        if (!entry) {
            return kXpErrOutOfMemory;
        }
        std::memcpy(entry->GetValues(), info.versionId.value, 4);
        SetTag(std::move(entry));
    }
    // r holds the first error from here on, and the tests on it skip the writes after that.
    // Entries set before the failure stay, so a failed call can leave the directory partly
    // updated.
    XpResult r = kXpOk;
    for (const RefField& f : kRefFields) {
        if (r == kXpOk && (info.*f.member).present) {
            r = WriteRef(*this, f.tag, info.*f.member);
        }
    }
    if (r == kXpOk && info.altitudeRef.present) {
        r = SetByte(5, static_cast<uint8_t>(info.altitudeRef.value));
    }
    for (const RationalField& f : kRationalFields) {
        const XpGPSRational& v = info.*f.member;
        if (r == kXpOk && v.present) {
            r = SetRational(f.tag, v.numerator, v.denominator);
        }
    }
    for (const Rational3Field& f : kRational3Fields) {
        if (r == kXpOk && (info.*f.member).present) {
            r = WriteRational3(*this, f.tag, info.*f.member);
        }
    }
    for (const StringField& f : kStringFields) {
        const XpGPSAnyString& v = info.*f.member;
        if (r == kXpOk && v.present) {
            r = SetAscii(f.tag, v.value.GetCStr(), -1);
        }
    }
    for (const UndefField& f : kUndefFields) {
        const XpGPSUndef& v = info.*f.member;
        if (r == kXpOk && v.present) {
            // data() of an empty vector may be null; SetUndefined then copies nothing and stores
            // count 0.
            r = SetUndefined(f.tag, v.value.data(), static_cast<uint32_t>(v.value.size()));
        }
    }
    if (r == kXpOk && info.dateStamp.present) {
        r = SetAscii(29, info.dateStamp.value.GetCStr(), -1);
    }
    if (r == kXpOk && info.differential.present) {
        r = SetShort(30, info.differential.value);
    }
    return r;
}

// Finds or makes the first IFD under the tag. An entry with this tag that is not an IFD list, such
// as a plain LONG, is replaced by SetTag and lost. The returned IFD belongs to the list, so the
// pointer is good only as long as the list keeps it.
XpTiffTagIFD* XpTiffEnsureSubIfd(XpTiffTagIFD& parent, uint16_t tag) {
    XpTiffTagDataBase* entry = parent.FindTag(tag, false);
    auto* list =
        entry != nullptr && entry->IsIfdList() ? static_cast<XpTiffTagDataIFD*>(entry) : nullptr;
    if (list == nullptr) {
        auto created = std::make_unique<XpTiffTagDataIFD>(tag);
        // The raw pointer is taken before the move, which hands over ownership but leaves the
        // object where it is.
        list = created.get();
        parent.SetTag(std::move(created));
    }
    // Also covers an existing list that has no IFDs. AddIfd leaves the entry's count as it was;
    // SortEntries on the parent updates it through ResetOffsets.
    if (list->GetIfdCount() == 0) {
        list->AddIfd(std::make_unique<XpTiffTagIFD>());
    }
    return list->GetIfd(0);
}
