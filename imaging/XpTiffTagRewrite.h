// Changes to single tags of a TIFF block inside a file, made by overwriting the bytes of the
// entries concerned and nothing else: the orientation turned, a date replaced, the GPS pointer
// dropped, a maker-note value read or written, the colour space changed. Entries are found
// directly in the stream (no tag tree). `base` is the absolute position of the TIFF header in
// the stream; values are written in the block's byte order. The stream must be open for reading,
// and for writing where a function writes. One thread uses a stream at a time.
//
// Results: 0; 0x8602 for a bad header, an IFD at or beyond the end of the stream or an IFD0 of
// more than 1000 entries; 0x8601 for a missing entry the change needs; 0x8401 when memory runs
// out; otherwise the stream's own result.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpResult.h"

class XpAbstractFile;

// The entry of the IFD at `ifdPosition` with the tag, a count from lowestCount to highestCount and
// the type `type` (or `secondType` when not 0), whose value, unless `inlineValue`, lies inside the
// stream: base + the entry's value field, with its index; 0 when none qualifies. A failed read
// ends the search. For an inline value the caller writes at ifdPosition + 2 + 12 x index + 8.
int64_t XpTiffFindEntryInStream(XpAbstractFile& stream, int64_t ifdPosition, bool bigEndian,
                                int64_t base, uint16_t tag, uint16_t type, uint16_t secondType,
                                uint32_t lowestCount, uint32_t highestCount, bool inlineValue,
                                int* index);

// Turns the Orientation of IFD0 and IFD1 (and of their SubIFDs) by quarter turns counter-
// clockwise, composed with the stored orientation (1 when `absolute`); a mirrored orientation
// stays mirrored. IFD0's result, replaced by IFD1's when that is neither 0 nor 0x8601.
[[nodiscard]] XpResult XpImageIoWriteOrientationTag(XpAbstractFile& stream, int64_t base,
                                                    int quarterTurns, bool absolute);
// Replaces the DateTime (306) of IFD0 and IFD1; results combine as for the orientation. A date
// entry is ASCII of 20 bytes (19 characters and the NUL), of 19 (without the NUL) or of up to
// 32 (zero-filled after the characters). On success with `setFileTime` the stream's
// modification time becomes dateTime. 0x8000, nothing written, for a date-time that is not
// valid.
[[nodiscard]] XpResult XpImageIoWriteDateTimeTag(XpAbstractFile& stream, int64_t base,
                                                 const XpDateTime& dateTime, bool setFileTime);
// Replaces the date of `tag` in the EXIF IFD (entries as for DateTime); 0x8601, nothing
// written, without the EXIF IFD or the tag.
[[nodiscard]] XpResult XpImageIoWriteDateTag(XpAbstractFile& stream, int64_t base, uint16_t tag,
                                             const XpDateTime& dateTime);
[[nodiscard]] XpResult XpImageIoWriteDateTimeOriginalTag(XpAbstractFile& stream, int64_t base,
                                                         const XpDateTime& dateTime);
[[nodiscard]] XpResult XpImageIoWriteDateTimeDigitizedTag(XpAbstractFile& stream, int64_t base,
                                                          const XpDateTime& dateTime);
// Drops every GPS pointer entry of IFD0 (the GPS IFD's bytes stay, unreferenced).
[[nodiscard]] XpResult XpImageIoRemoveGpsPointer(XpAbstractFile& stream, int64_t base);
// Writes `*value` into, or reads it from, the 32-bit maker-note value 8194. A maker note whose
// header has a version above 0 is left alone (0).
[[nodiscard]] XpResult XpImageIoAccessMakerNoteValue(XpAbstractFile& stream, int64_t base,
                                                     bool write, uint32_t* value);
// Points the maker-note preview offset (136 in the IFD of 45096) at `offset` (relative to the
// TIFF header; to the maker note when its version is 2 or more). Any missing piece: 0.
[[nodiscard]] XpResult XpImageIoSetMakerNotePreviewOffset(XpAbstractFile& stream, int64_t base,
                                                          uint32_t offset);
// Writes the EXIF ColorSpace (40961); nothing without the EXIF IFD or the tag.
[[nodiscard]] XpResult XpImageIoWriteColorSpaceTag(XpAbstractFile& stream, int64_t base,
                                                   uint16_t value);
