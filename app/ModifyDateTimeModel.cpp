/*
 * Tries out new dates taken on copies of the contents and reports which sources would change. The
 * constructor fixes the entries, each holding a source, its copy and the source's date in seconds;
 * shifts and restores start from that stored date, so they do not build on each other. New dates
 * go through SetCopyDate, which marks the cached extremes stale, and Earliest and Latest recompute
 * them when next asked. ReferenceRange and AllowedShift tell the room left before a bound and are
 * to be asked first, since ApplyOffset checks no bound itself.
 */
#include "app/ModifyDateTimeModel.h"

#include <algorithm>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years run from March, so a leap day ends its year and one formula fits the month lengths.
    // 1899-12-30 gives era 4, yoe 299, doy 304 and doe 109511, hence 584388 + 109511 - 719468 =
    // -25569, the value of kEpochDays.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before the division by 365: doe 109511 gives (109511 - 75 + 2 -
    // 0) / 365 = 299.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochDays = -25569;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Division truncates toward zero, so -1 / 86400 is 0 and is lowered to -1 here; DateOf then
    // gets 23:59:59 of the day before instead of a negative time.
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

ModifyDateTimeModel::Seconds ModifyDateTimeModel::SecondsOf(const XpDateTime& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!date.IsValid() || !date.GetParts(&year, &month, &day, &hour, &minute, &second)) {
        return std::nullopt;
    }
    return (DaysFromCivil(year, month, day) - kEpochDays) * kSecondsPerDay + hour * 3600 +
           minute * 60 + second;
}

XpDateTime ModifyDateTimeModel::DateOf(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t rest = seconds - days * kSecondsPerDay;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days + kEpochDays, &year, &month, &day);
    return XpDateTime(year, month, day, static_cast<int>(rest / 3600),
                      static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

// With 5025 allowed (1:23:45), 2:10:50 becomes 1:10:50 and returns true: the hours are cut, then
// 10 minutes lie below 23 and the seconds stay as they are.
bool ModifyDateTimeModel::LimitFields(int64_t allowed, int* hours, int* minutes, int* seconds) {
    const int h = static_cast<int>(allowed / 3600);
    const int m = static_cast<int>(allowed / 60 % 60);
    const int s = static_cast<int>(allowed % 60);
    bool limited = false;
    if (*hours < h) {
        return false;
    }
    if (*hours > h) {
        *hours = h;
        limited = true;
    }
    if (*minutes < m) {
        return limited;
    }
    if (*minutes > m) {
        *minutes = m;
        limited = true;
    }
    if (*seconds > s) {
        *seconds = s;
        limited = true;
    }
    return limited;
}

ModifyDateTimeModel::ModifyDateTimeModel(const BbContentsVector& contents,
                                         const XpSharedPtr<BbPixmapKeeper>& keeper)
    : copies_(XpMakeShared<BbContentsVector>()) {
    int32_t id = kFirstCopyId;
    for (const XpSharedPtr<BbContents>& source : contents) {
        // An empty pointer is skipped before an id is taken, so the copies' ids run down without
        // gaps.
        if (!source) {
            continue;
        }
        XpSharedPtr<BbContents> copy = XpMakeShared<BbContentsItem>(
            source->GetName(), XpSharedPtr<BbContents>(), source->GetFilePath());
        copy->SetContentId(id--);
        if (keeper) {
            copy->SetPixmapKeeper(keeper);
        }
        copy->SetFileName(source->GetFileName());
        copy->SetFileSize(source->GetFileSize());
        copy->SetThumbnailState(source->GetThumbnailState());
        copy->SetThumbnailDecoded(source->IsThumbnailDecoded());
        copy->SetThumbnail(source->GetThumbnail());
        copy->SetCreatedDateTime(source->GetCreatedDateTime());
        copy->SetModifiedDateTime(source->GetModifiedDateTime());
        copy->SetFileTypeAt(source->GetFileType(), 0);
        copy->SetRanking(source->GetRanking());
        copy->SetGpsPosition(source->GetGpsPosition());
        const XpDateTime taken = source->GetOriginalDateTime();
        copy->SetOriginalDateTime(taken);
        const size_t index = entries_.size();
        entries_.push_back(Entry{source, copy, SecondsOf(taken)});
        copyToEntry_[copy->GetContentId()] = index;
        // When two contents share an id, both get an entry and a copy, but this map keeps the
        // later one.
        sourceToEntry_[source->GetContentId()] = index;
        copies_->push_back(copy);
    }
}

ModifyDateTimeModel::~ModifyDateTimeModel() = default;

// The pointer stays valid for the model's life, because entries_ grows only in the constructor.
const ModifyDateTimeModel::Entry* ModifyDateTimeModel::EntryOfCopy(int32_t copyId) const {
    const auto it = copyToEntry_.find(copyId);
    return it != copyToEntry_.end() ? &entries_[it->second] : nullptr;
}

XpSharedPtr<BbContents> ModifyDateTimeModel::SourceOfCopy(int32_t copyId) const {
    const Entry* entry = EntryOfCopy(copyId);
    return entry != nullptr ? entry->source : XpSharedPtr<BbContents>();
}

XpSharedPtr<BbContents> ModifyDateTimeModel::CopyOfSource(int32_t sourceId) const {
    const auto it = sourceToEntry_.find(sourceId);
    return it != sourceToEntry_.end() ? entries_[it->second].copy : XpSharedPtr<BbContents>();
}

ModifyDateTimeModel::Seconds ModifyDateTimeModel::CurrentDate(int32_t copyId) const {
    const Entry* entry = EntryOfCopy(copyId);
    return entry != nullptr ? SecondsOf(entry->copy->GetOriginalDateTime()) : std::nullopt;
}

ModifyDateTimeModel::Seconds ModifyDateTimeModel::OldDate(int32_t copyId) const {
    const Entry* entry = EntryOfCopy(copyId);
    return entry != nullptr ? entry->old : std::nullopt;
}

void ModifyDateTimeModel::RecomputeBounds() {
    // The cache is trusted until SetCopyDate marks it dirty, so a date set on a copy by another
    // way would leave the extremes stale.
    if (!boundsDirty_) {
        return;
    }
    earliest_.reset();
    latest_.reset();
    for (const Entry& entry : entries_) {
        const Seconds date = SecondsOf(entry.copy->GetOriginalDateTime());
        if (!date) {
            continue;
        }
        earliest_ = earliest_ ? std::min(*earliest_, *date) : *date;
        latest_ = latest_ ? std::max(*latest_, *date) : *date;
    }
    boundsDirty_ = false;
}

ModifyDateTimeModel::Seconds ModifyDateTimeModel::Earliest() {
    RecomputeBounds();
    return earliest_;
}

ModifyDateTimeModel::Seconds ModifyDateTimeModel::Latest() {
    RecomputeBounds();
    return latest_;
}

void ModifyDateTimeModel::SetCopyDate(const Entry& entry, Seconds date) {
    // Without a date the copy gets the source's own value back, so an invalid date stays as the
    // source has it.
    entry.copy->SetOriginalDateTime(date ? DateOf(*date) : entry.source->GetOriginalDateTime());
    boundsDirty_ = true;
}

void ModifyDateTimeModel::ApplyOffset(int64_t offset) {
    for (const Entry& entry : entries_) {
        // The offset is added to the old date, not the current one: 3600 followed by 60 leaves the
        // copy 60 seconds later, not 3660.
        SetCopyDate(entry, entry.old ? Seconds(*entry.old + offset) : std::nullopt);
    }
}

void ModifyDateTimeModel::Restore() {
    for (const Entry& entry : entries_) {
        SetCopyDate(entry, entry.old);
    }
}

bool ModifyDateTimeModel::ReferenceRange(int32_t copyId, int64_t* first, int64_t* last) {
    // With the earliest copy 7200 seconds before the reference and the latest 10800 after it, the
    // range is kMinSeconds + 7200 to kMaxSeconds - 10800. The outputs stay untouched on false.
    const Seconds c = CurrentDate(copyId);
    const Seconds min = Earliest();
    const Seconds max = Latest();
    if (!c || !min || !max) {
        return false;
    }
    *first = kMinSeconds + (*c - *min);
    *last = kMaxSeconds - (*max - *c);
    return true;
}

std::optional<int64_t> ModifyDateTimeModel::AllowedShift(bool later) const {
    // A shift moves the old dates, so their extremes bound it, whatever the copies show now.
    Seconds min;
    Seconds max;
    for (const Entry& entry : entries_) {
        if (entry.old) {
            min = min ? std::min(*min, *entry.old) : *entry.old;
            max = max ? std::max(*max, *entry.old) : *entry.old;
        }
    }
    if (later && max && *max + kMaxShift > kMaxSeconds) {
        // A latest date of 2100-12-31 20:00:00 leaves 14399 seconds, or 3:59:59. A date already
        // past the bound gives 0, not a negative span.
        return std::max<int64_t>(0, kMaxSeconds - *max);
    }
    if (!later && min && *min - kMaxShift < kMinSeconds) {
        return std::max<int64_t>(0, *min - kMinSeconds);
    }
    return std::nullopt;
}

std::vector<ModifyDateTimeModel::Change> ModifyDateTimeModel::Changes() const {
    std::vector<Change> changes;
    for (const auto& [sourceId, index] : sourceToEntry_) {
        const Entry& entry = entries_[index];
        const XpDateTime now = entry.copy->GetOriginalDateTime();
        const Seconds current = SecondsOf(now);
        // Whole seconds are compared, so a fraction of a second lost by Restore does not count as
        // a change.
        if (current != entry.old) {
            changes.push_back(Change{entry.source, now});
        }
    }
    return changes;
}
