// The date model of the date and time change dialog: for every content given, in order, a copy
// (a BbContentsItem with the id -2, -3, ... that never clashes with a database id) that the
// preview shows and on which new dates taken are tried out; the maps between copies and sources;
// the earliest and latest date taken over the copies, recomputed lazily after a change; and the
// bounds 1900-01-01 00:00:00 and 2100-12-31 23:59:59 that no date may leave.
//
// Dates are counted in whole seconds since 1899-12-30 00:00:00 (64-bit), taken from the calendar
// fields of a date rounded to the nearest second, so that every content moves by exactly the
// offset asked: no fraction of a day is ever added in floating point. A content without a valid
// date taken keeps none.
//
// Threads: the UI thread (the copies are read by the preview's view under its own lock).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "browser/core/BbContents.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"

class ModifyDateTimeModel {
  public:
    // A date in whole seconds since 1899-12-30 00:00:00; none for a date that is not valid.
    using Seconds = std::optional<int64_t>;

    static constexpr int64_t kSecondsPerDay = 86400;
    // 1900-01-01 00:00:00 and 2100-12-31 23:59:59.
    static constexpr int64_t kMinSeconds = 2 * kSecondsPerDay;
    static constexpr int64_t kMaxSeconds = 73415 * kSecondsPerDay + kSecondsPerDay - 1;
    // The largest difference of the shift mode: 23:59:59, as the fields accept it.
    static constexpr int64_t kMaxShift = 23 * 3600 + 59 * 60 + 59;
    // The first copy's id; the next ones count down.
    static constexpr int32_t kFirstCopyId = -2;

    // The seconds of the date's calendar fields (the date rounded to the nearest second).
    static Seconds SecondsOf(const XpDateTime& date);
    // The date of the seconds; not valid outside the dates XpDateTime holds.
    static XpDateTime DateOf(int64_t seconds);
    // The hours, minutes and seconds of a span of at most a day, limited to (H, M, S) of
    // `allowed` in order: hours above H become H and the minutes are checked, hours equal to H
    // check the minutes, smaller hours leave the rest; the same between minutes and seconds.
    // True when a field was limited.
    static bool LimitFields(int64_t allowed, int* hours, int* minutes, int* seconds);

    // Copies of the contents, each with the core's pixmap keeper (may be null).
    ModifyDateTimeModel(const BbContentsVector& contents,
                        const XpSharedPtr<BbPixmapKeeper>& keeper);
    ~ModifyDateTimeModel();
    ModifyDateTimeModel(const ModifyDateTimeModel&) = delete;
    ModifyDateTimeModel& operator=(const ModifyDateTimeModel&) = delete;

    // The copies in the order of the contents given, as the preview shows them.
    const XpSharedPtr<BbContentsVector>& Copies() const { return copies_; }
    // The source of a copy's id; empty for an id of no copy.
    XpSharedPtr<BbContents> SourceOfCopy(int32_t copyId) const;
    // The copy of a source id; empty for an id of no source.
    XpSharedPtr<BbContents> CopyOfSource(int32_t sourceId) const;

    // The date taken the copy of this id has now, and the one its source had.
    Seconds CurrentDate(int32_t copyId) const;
    Seconds OldDate(int32_t copyId) const;
    // The earliest and the latest current date over the copies; none when no copy has one.
    Seconds Earliest();
    Seconds Latest();

    // Every copy's date becomes its source's date + offset (a copy without a date keeps none).
    void ApplyOffset(int64_t offset);
    // Every copy gets its source's date back.
    void Restore();

    // The range of dates the reference copy may be given so that every copy stays inside the
    // bounds when all move with it: [min bound + (c - earliest), max bound - (latest - c)].
    // False when the reference has no date.
    bool ReferenceRange(int32_t copyId, int64_t* first, int64_t* last);
    // The span a later (or earlier) shift of the old dates may not pass to keep every date
    // inside the bounds; none when the largest shift keeps them inside.
    std::optional<int64_t> AllowedShift(bool later) const;

    // The sources whose copy's date differs from theirs (a different validity, or two valid
    // dates that differ; two dates without value are equal), in the order of source ids, with
    // the copies' dates.
    struct Change {
        XpSharedPtr<BbContents> source;
        XpDateTime date;
    };
    std::vector<Change> Changes() const;

  private:
    struct Entry {
        XpSharedPtr<BbContents> source;
        XpSharedPtr<BbContents> copy;
        Seconds old;
    };
    const Entry* EntryOfCopy(int32_t copyId) const;
    void SetCopyDate(const Entry& entry, Seconds date);
    void RecomputeBounds();

    std::vector<Entry> entries_;
    XpSharedPtr<BbContentsVector> copies_;
    std::map<int32_t, size_t> copyToEntry_;    // copy id -> entry (with its source id)
    std::map<int32_t, size_t> sourceToEntry_;  // source id -> entry (copy and source content)
    bool boundsDirty_ = true;
    Seconds earliest_;
    Seconds latest_;
};
