/*
 * Decides what a media file is from its extension and, where that is not enough, from its leading
 * bytes or its tags, and finds the date it was taken. Classification comes first and its result
 * picks the date reader: still kinds go to the EXIF tags, several movie kinds to a parser for
 * their container. The parsers share small byte helpers that answer false or 0 outside the buffer,
 * so an offset computed from file data simply fails the next check. The type lists at the end
 * depend on the installed movie plug-ins; the import list is built once and kept for the life of
 * the process.
 */
#include "imaging/XpFormatCheckerContent.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "imaging/MP4SDKWrapperLoader.h"
#include "imaging/XpImageIoGIF.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpImageIoKXR.h"
#include "imaging/XpImageIoMRW.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/XpMoviePluginManager.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/IXpCameraContentInfo.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
// The shooting date is read from this tag, while XpFormatCheckerGetModifiedDate uses kTagDateTime.
constexpr uint16_t kTagDateTimeOriginal = 36867;

bool HasExtension(const XpStringT& extension, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (extension.CompareNoCase(name) == 0) {
            return true;
        }
    }
    return false;
}

// Up to `count` bytes of the open file from `offset`; fewer at its end.
Bytes ReadAt(XpFile& file, int64_t offset, size_t count) {
    Bytes bytes(count);
    int64_t got = 0;
    // A read that reports an error but still delivered bytes is kept. The result is empty when the
    // seek fails or when an error comes with nothing read, so callers must check the size before
    // indexing.
    if (file.Seek(offset, kXpSeekBegin) != kXpOk ||
        (file.Read(bytes.data(), static_cast<int64_t>(count), &got) != kXpOk && got <= 0)) {
        return Bytes();
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

// The first `count` bytes of the file, zero-filled where it is shorter.
Bytes ReadHead(const XpStringT& path, size_t count) {
    XpFile file(path);
    // The result has `count` bytes even when the file cannot be opened, so callers may index below
    // `count` without a size check; a missing file then looks like a run of zeros and fails the
    // signature tests.
    Bytes bytes(count, 0);
    if (file.Open(kXpFileRead) == kXpOk) {
        const Bytes got = ReadAt(file, 0, count);
        std::copy(got.begin(), got.end(), bytes.begin());
        (void)file.Close();
    }
    return bytes;
}

// Compares without a terminating zero. A position that is negative or too close to the end gives
// false, which lets the parsers pass chunk offsets taken from the file straight in.
bool IsCode(const Bytes& b, int64_t at, const char* code) {
    const size_t n = std::strlen(code);
    return at >= 0 && static_cast<size_t>(at) + n <= b.size() &&
           std::memcmp(b.data() + at, code, n) == 0;
}

// Out of range reads give 0, the same as a stored zero. Code that steps by the returned size must
// therefore add the chunk header or stop at 0, or it would loop in place.
uint32_t Le32(const Bytes& b, int64_t at) {
    if (at < 0 || static_cast<size_t>(at) + 4 > b.size()) {
        return 0;
    }
    const uint8_t* p = b.data() + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Decodes a two-digit BCD byte, keeping `tensBits` bits of the tens digit so that flag bits above
// it are ignored. With 2 bits, 0xD2 gives 2 + 10 * 1 = 12. The ones digit is not checked to be
// below 10.
int Bcd(uint8_t value, int tensBits) {
    return (value & 0x0F) + 10 * ((value >> 4) & ((1 << tensBits) - 1));
}

int TwoDigitYear(uint8_t value) {
    const int year = Bcd(value, 4);
    // The pivot is 95: 0x95 becomes 1995, while 0x07 becomes 2007 and 0x94 becomes 2094.
    return year < 95 ? 2000 + year : 1900 + year;
}

// The EXIF tags of a file through the reader of its kind; empty without tags.
XpSharedPtr<XpTiffTagManager> ReadTagsWith(XpImageIo& reader, const XpStringT& path) {
    XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTagsFromPath(path);
    // A manager without tags is turned into a null pointer, so callers have a single condition to
    // test.
    return tags && tags->HasTags() ? tags : XpSharedPtr<XpTiffTagManager>();
}

XpSharedPtr<XpTiffTagManager> ReadJpegTags(const XpStringT& path) {
    XpImageIoJpeg reader;
    return ReadTagsWith(reader, path);
}

// Selects the kinds whose dates are sought in EXIF. The GIF kinds are listed too, but
// XpFormatCheckerGetExifDate refuses them, so a GIF ends with no shooting date instead of reaching
// the movie parsers.
bool IsStillKind(XpFileType type) {
    switch (type) {
        case kXpFileTypeJpegPicture:
        case kXpFileTypeJpegBurst:
        case kXpFileTypeJpegTwinRec:
        case kXpFileTypeJpegVoice:
        case kXpFileTypeThm:
        case kXpFileTypeTiff:
        case kXpFileTypeGifPicture:
        case kXpFileTypeGifAnimation:
        case kXpFileTypeKxr:
        case kXpFileTypeKx2:
        case kXpFileTypeMrw:
        case kXpFileTypeKxaFirstModel:
        case kXpFileTypeKxaOtherModels:
            return true;
        default:
            return false;
    }
}

XpFileType ProbeMpegPackHeader(const XpStringT& path) {
    const Bytes b = ReadHead(path, 5);
    if (!(b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA)) {
        return kXpFileTypeUnknown;
    }
    // The top bits after the start code are '01' in an MPEG-2 pack header and
    // '0010' in an MPEG-1 one. MPEG-2 is tested first: its bit 0x20 is a clock
    // bit and may be set.
    if ((b[4] & 0xC0) == 0x40) {
        return kXpFileTypeMpeg2Ps;
    }
    // The '01' pattern has already returned, so 0x21 is taken as MPEG-1 here, whereas 0x64, which
    // also has bit 0x20 set, was reported as MPEG-2 above.
    if ((b[4] & 0x20) != 0) {
        return kXpFileTypeMpeg1Ps;
    }
    return kXpFileTypeUnknown;
}

// Stateless adapter that offers the two free functions through the platform interface, so one
// shared instance is enough.
class FormatCheckerContentInfo : public IXpCameraContentInfo {
  public:
    uint32_t GetTypeByContent(const XpStringT& path) override {
        return XpFormatCheckerGetTypeByContent(path);
    }
    bool GetShootingDate(const XpStringT& path, XpDateTime* date) override {
        return XpFormatCheckerGetShootingDate(path, date);
    }
};

}  // namespace

// The extension picks the branch and some branches then look inside the file. Content never
// overrides the extension: a JPEG named .mpg is probed as MPEG and comes out unknown.
XpFileType XpFormatCheckerGetTypeByContent(const XpStringT& path) {
    if (XpDirectoryExists(path)) {
        return kXpFileTypeFolder;
    }
    const XpStringT ext = XpPathGetExtension(path);
    if (HasExtension(ext, {u".jpg"})) {
        // Tags are read only for .jpg, to tell burst shots by the maker note flag. A file without
        // tags stays a plain picture, and .jpeg and .jpe below are not opened at all.
        const XpSharedPtr<XpTiffTagManager> tags = ReadJpegTags(path);
        return tags && tags->IsMakerNoteFlagSet() ? kXpFileTypeJpegBurst : kXpFileTypeJpegPicture;
    }
    if (HasExtension(ext, {u".jpeg", u".jpe"})) {
        return kXpFileTypeJpegPicture;
    }
    if (HasExtension(ext, {u".thm"})) {
        return kXpFileTypeThm;
    }
    if (HasExtension(ext, {u".kx2"})) {
        return kXpFileTypeKx2;
    }
    if (HasExtension(ext, {u".kxr"})) {
        return kXpFileTypeKxr;
    }
    if (HasExtension(ext, {u".kxa"})) {
        // An unreadable file also lands in the other-models kind, because the model check answers
        // false for it.
        return XpFormatCheckerIsKnownKxaModel(path) ? kXpFileTypeKxaFirstModel
                                                    : kXpFileTypeKxaOtherModels;
    }
    if (HasExtension(ext, {u".mrw"})) {
        return kXpFileTypeMrw;
    }
    if (HasExtension(ext, {u".tiff", u".tif"})) {
        return kXpFileTypeTiff;
    }
    if (HasExtension(ext, {u".gif"})) {
        // The GIF reader's probe tells a picture from an animation; a file it
        // cannot read as GIF is of unknown kind.
        return XpImageIoGIF::ProbeType(path);
    }
    if (HasExtension(ext, {u".modd"})) {
        return kXpFileTypeCamcorderMetadata;
    }
    if (HasExtension(ext, {u".moff"})) {
        return kXpFileTypeMovieThumbnailSide;
    }
    if (HasExtension(ext, {u".vmlt"})) {
        return kXpFileTypeVmlt;
    }
    if (HasExtension(ext, {u".vmlf"})) {
        return kXpFileTypeVmlf;
    }
    if (HasExtension(ext, {u".mpg", u".mpeg"})) {
        // These two extensions cover both MPEG generations, so the pack header decides; .m2p below
        // is taken as MPEG-2 on its name.
        return ProbeMpegPackHeader(path);
    }
    if (HasExtension(ext, {u".m2p"})) {
        return kXpFileTypeMpeg2Ps;
    }
    if (HasExtension(ext, {u".m2t", u".mts", u".m2ts"})) {
        return XpFormatCheckerProbeTsType(path);
    }
    if (HasExtension(ext, {u".qmv"})) {
        return kXpFileTypeQmv;
    }
    if (HasExtension(ext, {u".mp4"})) {
        return Mp4ProbeGetFormatType(path);
    }
    if (HasExtension(ext, {u".avi"})) {
        return XpFormatCheckerProbeAviType(path);
    }
    if (HasExtension(ext, {u".wmv"})) {
        return kXpFileTypeWmv;
    }
    return kXpFileTypeUnknown;
}

bool XpFormatCheckerIsKnownKxaModel(const XpStringT& path) {
    if (XpPathGetExtension(path).CompareNoCase(u".kxa") != 0) {
        return false;
    }
    XpFile file(path);
    if (file.Open(kXpFileRead) != kXpOk) {
        return false;
    }
    // A new raw reader reads the maker note as plain bytes, which is all the model check needs.
    XpImageIoKXR reader;
    const XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTags(file, 0);
    (void)file.Close();
    XpTiffTagIFD* ifd0 = tags ? tags->GetIfd(0) : nullptr;
    // The text compared is exactly 11 characters long, so whatever follows the "v" does not
    // matter. Without a first IFD the answer is false.
    return ifd0 != nullptr && ifd0->FindAscii(kTagSoftware, false).Left(11) == u"RAWCAM-01 v";
}

// Looks for three sync bytes in a row at a spacing of 188 or 192 and returns that spacing, or 0
// with `offset` untouched. The offset is that of the sync byte, not of the 4-byte prefix of a
// 192-byte packet: syncs at 4, 196 and 388 give size 192 and offset 4.
int XpFormatCheckerFindTsPacketSize(const XpStringT& path, int64_t* offset) {
    const Bytes b = ReadHead(path, 960);
    auto sync = [&](size_t at) { return at < b.size() && b[at] == 0x47; };
    // The last start tried needs byte 575 + 384 = 959, the final one of the 960 read.
    for (size_t i = 0; i <= 575; ++i) {
        if (!sync(i)) {
            continue;
        }
        int size = 0;
        if (sync(i + 188) && sync(i + 376)) {
            size = 188;
        } else if (sync(i + 192) && sync(i + 384)) {
            size = 192;
        }
        if (size != 0) {
            if (offset != nullptr) {
                *offset = static_cast<int64_t>(i);
            }
            return size;
        }
    }
    return 0;
}

// Searches the packets near the start of the file for a program map table and takes the kind from
// its registration descriptor. Without a packet size, a matching table or a known descriptor the
// file stays unknown.
XpFileType XpFormatCheckerProbeTsType(const XpStringT& path) {
    int64_t position = 0;
    const int size = XpFormatCheckerFindTsPacketSize(path, &position);
    XpFile file(path);
    if (size == 0 || file.Open(kXpFileRead) != kXpOk) {
        return kXpFileTypeUnknown;
    }
    XpFileType type = kXpFileTypeUnknown;
    // Bounds the search to packets that start within the first 409600 bytes.
    while (position <= 409599 && type == kXpFileTypeUnknown) {
        const Bytes p = ReadAt(file, position, static_cast<size_t>(size));
        if (p.size() != static_cast<size_t>(size)) {
            break;
        }
        // Moves on before the packet is examined, because the tests below leave with continue and
        // would otherwise read the same packet forever.
        position += size;
        // The packet identifier is 13 bits wide: bytes 0x41 0x00 give 0x100. Bit 0x40 of the first
        // byte marks a packet where a section starts and is required below, as tables are not
        // joined across packets.
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        const int adaptation = (p[3] >> 4) & 3;
        if (p[0] != 0x47 || (p[1] & 0x40) == 0 || (pid != 0x0081 && pid != 0x0100) ||
            (adaptation != 1 && adaptation != 3)) {
            continue;
        }
        // Control value 1 means payload right after the 4-byte header; 3 puts an adaptation field
        // first, whose length is in p[4]. A length of 7 moves the payload to 5 + 7 = 12.
        const size_t payload = adaptation == 1 ? 4 : 5 + size_t(p[4]);
        // The limit is 188 for both sizes, since a 192-byte read starts at the sync byte and its
        // last 4 bytes belong to the next packet's prefix.
        if (payload >= 188) {
            continue;
        }
        // The first payload byte is a pointer giving the distance to the section. With payload 4
        // and pointer 0 the section starts at 5; table id 2 is the program map table.
        const size_t section = payload + 1 + p[payload];
        if (section + 12 > 188 || p[section] != 2) {
            continue;
        }
        // A 12-bit length of the program descriptors, clipped below to the packet, so a longer
        // list is searched only as far as it fits here.
        const size_t infoLength = size_t(p[section + 10] & 0x0F) << 8 | p[section + 11];
        const size_t end = std::min<size_t>(section + 12 + infoLength, 188);
        // Steps by the two descriptor header bytes plus the stored length, so even an empty
        // descriptor advances. Tag 5 is the registration descriptor.
        for (size_t d = section + 12; d + 2 <= end; d += 2 + size_t(p[d + 1])) {
            const uint8_t tag = p[d];
            const uint8_t length = p[d + 1];
            if (tag != 5 || d + 2 + length > end) {
                continue;
            }
            // Just the first four of the 11 bytes are compared. The break leaves the descriptor
            // loop; the packet loop then ends because the type is set.
            if (length == 11 && IsCode(p, int64_t(d + 2), "TSHV")) {
                type = kXpFileTypeMpeg2TsTshv;
                break;
            }
            if (length == 4 && IsCode(p, int64_t(d + 2), "HDMV")) {
                type = kXpFileTypeMpeg2TsHdmv;
                break;
            }
        }
    }
    (void)file.Close();
    return type;
}

XpFileType XpFormatCheckerProbeAviType(const XpStringT& path) {
    const Bytes b = ReadHead(path, 1000);
    if (!IsCode(b, 0, "RIFF") || !IsCode(b, 8, "AVI") || !IsCode(b, 12, "LIST") ||
        !IsCode(b, 20, "hdrl") || !IsCode(b, 24, "avih")) {
        return kXpFileTypeUnknown;
    }
    // Size of the main header chunk, from which the first stream's fields are located. With the
    // usual 56, the stream list is at 88, its header at 100, "vids" at 108 and the codec code at
    // 112.
    const int64_t m = Le32(b, 28);
    // The limit keeps the four-byte codec code at 56 + m inside the 1000 bytes read.
    if (m + 56 > 996 || !IsCode(b, 32 + m, "LIST") || !IsCode(b, 40 + m, "strl") ||
        !IsCode(b, 44 + m, "strh") || !IsCode(b, 52 + m, "vids")) {
        return kXpFileTypeUnknown;
    }
    if (IsCode(b, 56 + m, "dvsd")) {
        return kXpFileTypeAviDv;
    }
    // Motion JPEG alone does not settle the kind; one of the two maker texts below must be found
    // as well.
    if (!IsCode(b, 56 + m, "MJPG") && !IsCode(b, 56 + m, "mjpg")) {
        return kXpFileTypeUnknown;
    }
    // The maker's stream name after the format and the stream data.
    int64_t i = 52 + m + Le32(b, 48 + m);
    // Walks the chunks that follow the stream header, adding 8 bytes of chunk header and the
    // stored size at each step. The stream data chunk has to be present, or the name is not looked
    // for.
    if (i <= 996 && IsCode(b, i, "strf")) {
        i += 8 + Le32(b, i + 4);
        if (i <= 996 && IsCode(b, i, "strd")) {
            i += 8 + Le32(b, i + 4);
            // The limit of 985 leaves room for the 15 bytes compared. The name has 14 characters,
            // so its terminating zero must match too and a longer name is refused.
            if (i + 8 <= 985 && IsCode(b, i, "strn") &&
                std::memcmp(b.data() + i + 8, "KIVO DSC MOVIE", 15) == 0) {
                return kXpFileTypeAviMjpeg;
            }
        }
    }
    // The maker's software text after the header list.
    const int64_t y = Le32(b, 16);
    // The header list's contents start at 20, so the next list is at 20 + y and the software text
    // at 40 + y. This text is 15 characters including the final space, with no zero compared, so
    // more may follow.
    if (y + 40 <= 980 && IsCode(b, y + 20, "LIST") && IsCode(b, y + 28, "INFO") &&
        IsCode(b, y + 32, "ISFT") && std::memcmp(b.data() + y + 40, "KIVO DSC MJPEG ", 15) == 0) {
        return kXpFileTypeAviMjpeg;
    }
    return kXpFileTypeUnknown;
}

bool XpFormatCheckerGetExifDate(const XpStringT& path, XpFileType type, uint16_t tag,
                                XpDateTime* date) {
    // `date` is left alone when this refuses; the caller gets false.
    if (date == nullptr || type == kXpFileTypeGifPicture || type == kXpFileTypeGifAnimation) {
        return false;
    }
    XpSharedPtr<XpTiffTagManager> tags;
    switch (type) {
        case kXpFileTypeTiff: {
            XpImageIoTiff reader;
            tags = ReadTagsWith(reader, path);
            break;
        }
        case kXpFileTypeKxr:
        case kXpFileTypeKx2:
        case kXpFileTypeKxaFirstModel:
        case kXpFileTypeKxaOtherModels: {
            XpImageIoKXR reader;
            tags = ReadTagsWith(reader, path);
            break;
        }
        case kXpFileTypeMrw: {
            XpImageIoMRW reader;
            tags = ReadTagsWith(reader, path);
            break;
        }
        // Types without a reader of their own, among them the JPEG kinds and .thm, are read as
        // JPEG.
        default:
            tags = ReadJpegTags(path);
            break;
    }
    XpTiffTagIFD* ifd0 = tags ? tags->GetIfd(0) : nullptr;
    const XpStringT text = ifd0 != nullptr ? ifd0->FindAscii(tag, true) : XpStringT();
    // The pattern is the EXIF form, as in "2007:03:15 14:05:09". A missing tag gives an empty text
    // and so no date.
    return !text.IsEmpty() && date->Parse(text, XpStringT(u"%04d:%02d:%02d %02d:%02d:%02d"));
}

// Finds the movie list among the top-level chunks, then the first "00db" frame in it, and reads
// the recording date and time from that frame's auxiliary data.
bool XpFormatCheckerGetDvAviDate(const XpStringT& path, XpDateTime* date) {
    XpFile file(path);
    if (date == nullptr || file.Open(kXpFileRead) != kXpOk) {
        return false;
    }
    const int64_t fileSize = file.GetSize();
    const int64_t riffSize = Le32(ReadAt(file, 4, 4), 0);
    // Skips "RIFF", the size and the form type. A file too short to hold the size gives a RIFF
    // size of 0, and the walk does not start.
    int64_t offset = 12;
    int64_t moviEnd = -1;
    while (offset < riffSize && offset + 12 <= fileSize) {
        const Bytes chunk = ReadAt(file, offset, 12);
        if (IsCode(chunk, 0, "LIST") && IsCode(chunk, 8, "movi")) {
            // Clamped to the file size, so a list that claims more than the file holds cannot send
            // the frame search past its end.
            moviEnd = std::min(fileSize, offset + 8 + int64_t(Le32(chunk, 4)));
            break;
        }
        offset += int64_t(Le32(chunk, 4)) + 8;
    }
    bool found = false;
    // Starts behind "LIST", the size and "movi". moviEnd stays -1 when no movie list was found,
    // which skips the loop.
    for (int64_t at = offset + 12; moviEnd > 0 && at + 8 <= moviEnd;) {
        const Bytes header = ReadAt(file, at, 8);
        // A header that could not be read in full also gives size 0 and ends the search.
        const int64_t size = Le32(header, 4);
        if (size == 0) {
            break;
        }
        if (!IsCode(header, 0, "00db")) {
            at += size + 8;
            continue;
        }
        // Only the first frame: its DIF blocks, 80 bytes each. A DV frame is at most 12
        // sequences of 150 blocks (PAL), whatever size the chunk claims.
        constexpr int64_t kDvFrameBytes = 12 * 150 * 80;
        const Bytes data = ReadAt(
            file, at + 8, static_cast<size_t>(std::min({size, moviEnd - at - 8, kDvFrameBytes})));
        for (size_t block = 0; block + 80 <= data.size() && !found; block += 80) {
            // The top three bits of a DIF block's first byte are its section type; binary 010 is
            // the video auxiliary section, which carries the packs wanted here.
            if ((data[block] & 0xE0) != 0x40) {
                continue;
            }
            bool haveDate = false;
            bool haveTime = false;
            int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
            // A block holds 3 identification bytes and 15 packs of 5 bytes, 78 of its 80 bytes.
            for (size_t pack = 0; pack < 15; ++pack) {
                const uint8_t* p = data.data() + block + 3 + pack * 5;
                // Pack 0x62 is the recording date and 0x63 the recording time. Their second byte
                // is not used, and Bcd masks the flag bits above the tens digits.
                if (p[0] == 0x62) {
                    day = Bcd(p[2], 2);
                    month = Bcd(p[3], 1);
                    year = TwoDigitYear(p[4]);
                    haveDate = true;
                } else if (p[0] == 0x63) {
                    second = Bcd(p[2], 3);
                    minute = Bcd(p[3], 3);
                    hour = Bcd(p[4], 2);
                    haveTime = true;
                }
            }
            // Both packs must come from the same block, as the flags start anew with each one; a
            // date is not paired with a time from elsewhere.
            if (haveDate && haveTime) {
                // Parts that make no date are no date found.
                found = date->SetDateTime(year, month, day, hour, minute, second);
            }
        }
        // Ends after the first frame whether or not it held a date.
        break;
    }
    (void)file.Close();
    return found;
}

// Reads the date text that follows two lists in the header: the list after the main header, then
// one more. Other layouts give false, as does a text beyond the first 1000 bytes.
bool XpFormatCheckerGetAviIditDate(const XpStringT& path, XpDateTime* date) {
    const Bytes b = ReadHead(path, 1000);
    if (date == nullptr || !IsCode(b, 0, "RIFF") || !IsCode(b, 8, "AVI") ||
        !IsCode(b, 12, "LIST") || !IsCode(b, 20, "hdrl") || !IsCode(b, 24, "avih")) {
        return false;
    }
    const int64_t m = Le32(b, 28);
    if (!IsCode(b, 32 + m, "LIST")) {
        return false;
    }
    const int64_t next = 40 + m + Le32(b, 36 + m);
    if (!IsCode(b, next, "LIST")) {
        return false;
    }
    const int64_t idit = next + 8 + Le32(b, next + 4);
    // 26 is 24 characters of text, a line feed and a zero. The range test must stand before the
    // two index accesses, and the zero it confirms ends the string for sscanf.
    if (!IsCode(b, idit, "IDIT") || Le32(b, idit + 4) != 26 || idit + 8 + 26 > 1000 ||
        b[size_t(idit + 8 + 24)] != '\n' || b[size_t(idit + 8 + 25)] != 0) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(b.data() + idit + 8);
    char weekday[16] = {};
    char monthName[16] = {};
    int day = 0, hour = 0, minute = 0, second = 0, year = 0;
    // The text looks like "Thu Mar 15 14:05:09 2007". The width 15 leaves room for the zero in the
    // 16-byte arrays, and all seven fields must be read.
    if (std::sscanf(text, "%15s %15s %d %d:%d:%d %d", weekday, monthName, &day, &hour, &minute,
                    &second, &year) != 7) {
        return false;
    }
    // The dummy first entry makes the index equal the month number, so "Mar" gives 3. A name that
    // matches nothing leaves month 0 for SetDateTime to judge.
    static const char* const kMonths[] = {"Dum", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (int i = 0; i < 13; ++i) {
        if (::strncasecmp(kMonths[i], monthName, 3) == 0) {
            month = i;
            break;
        }
    }
    return date->SetDateTime(year, month, day, hour, minute, second);
}

bool XpFormatCheckerGetHdvTsDate(const XpStringT& path, XpDateTime* date) {
    XpFile file(path);
    if (date == nullptr || file.Open(kXpFileRead) != kXpOk) {
        return false;
    }
    // The first 0x47 within the first packet length is taken as the start without checking the
    // following packets; if there is none the search starts at 188.
    const Bytes first = ReadAt(file, 0, 188);
    int64_t position = 188;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == 0x47) {
            position = int64_t(i);
            break;
        }
    }
    bool found = false;
    // Gives up after about 20 million bytes. Packets are stepped by a fixed 188 bytes, and those
    // that do not match are skipped.
    while (position < 20000000 && !found) {
        const Bytes p = ReadAt(file, position, 188);
        if (p.size() != 188) {
            break;
        }
        position += 188;
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        const int adaptation = (p[3] >> 4) & 3;
        if (p[0] != 0x47 || pid != 0x811 || (adaptation != 1 && adaptation != 3)) {
            continue;
        }
        const size_t payload = adaptation == 1 ? 4 : 5 + size_t(p[4]);
        // The highest byte used below is d[48], so 49 payload bytes must fit in the packet.
        if (payload + 49 > 188) {
            continue;
        }
        const uint8_t* d = p.data() + payload;
        // Bytes 00 00 01 BF are the start code of private stream 2; the two bytes after its length
        // must match too before the date fields are read.
        if (d[0] != 0 || d[1] != 0 || d[2] != 1 || d[3] != 0xBF || d[6] != 0x44 || d[7] != 0x39) {
            continue;
        }
        // Parts that make no date are no date found.
        found = date->SetDateTime(TwoDigitYear(d[44]), Bcd(d[43], 1), Bcd(d[42], 2), Bcd(d[48], 2),
                                  Bcd(d[47], 3), Bcd(d[46], 3));
    }
    (void)file.Close();
    return found;
}

bool XpFormatCheckerGetMpegPsDate(const XpStringT& path, XpDateTime* date) {
    XpFile file(path);
    if (date == nullptr || file.Open(kXpFileRead) != kXpOk) {
        return false;
    }
    auto startCode = [](const Bytes& h) {
        // Demanding all 6 bytes makes the end of the file, or a failed read, stop the walk like a
        // wrong start code does.
        return h.size() == 6 && h[0] == 0 && h[1] == 0 && h[2] == 1;
    };
    int64_t start = 0;
    Bytes header = ReadAt(file, start, 6);
    bool result = false;
    while (start <= 1999999 && startCode(header)) {
        const uint8_t id = header[3];
        const int64_t length = int64_t(header[4]) << 8 | header[5];
        int64_t next = start + 6 + length;
        // A pack header has no length field, so the two bytes read as `length` mean nothing for
        // it. The 6 bytes already read and 8 more make the 14 bytes of an MPEG-2 pack header
        // without stuffing.
        if (id == 0xBA) {
            next = start + 6 + 8;
        } else if (id == 0xBD || id == 0xBF) {
            // The record sits at a different depth in the two private streams: 4 bytes after the
            // packet header in 0xBD, 60 in 0xBF.
            const int64_t skip = id == 0xBD ? 4 : 60;
            const Bytes d = ReadAt(file, start + 6 + skip, 170);
            if (d.size() == 170 && std::memcmp(d.data(), "ARI_DATA\x01", 9) == 0 && d[9] < 16) {
                // Five bytes hold the date as packed bits: year 14, month 4, day 5, hour 5, minute
                // 6, second 6. For example 1F 5C DE E1 49 gives 31 * 64 + 23 = 2007, month 3, day
                // 15, 14:05:09.
                const int year = d[162] * 64 + (d[163] >> 2);
                const int month = ((d[163] & 3) << 2) | (d[164] >> 6);
                const int day = (d[164] >> 1) & 0x1F;
                const int hour = ((d[164] & 1) << 4) | (d[165] >> 4);
                const int minute = ((d[165] & 0x0F) << 2) | (d[166] >> 6);
                const int second = d[166] & 0x3F;
                result = date->SetDateTime(year, month, day, hour, minute, second);
                // The first record found is final, even if its parts make no date.
                break;
            }
        }
        start = next;
        header = ReadAt(file, start, 6);
    }
    (void)file.Close();
    return result;
}

// Classifies the file, then hands it to the date reader for that kind. Kinds without one, such as
// MPEG-1, QMV and WMV, give false.
bool XpFormatCheckerGetShootingDate(const XpStringT& path, XpDateTime* date) {
    const XpFileType type = XpFormatCheckerGetTypeByContent(path);
    if (IsStillKind(type)) {
        return XpFormatCheckerGetExifDate(path, type, kTagDateTimeOriginal, date);
    }
    switch (type) {
        case kXpFileTypeAviDv:
            return XpFormatCheckerGetDvAviDate(path, date);
        case kXpFileTypeAviMjpeg:
            return XpFormatCheckerGetAviIditDate(path, date);
        case kXpFileTypeMpeg2Ps:
            return XpFormatCheckerGetMpegPsDate(path, date);
        case kXpFileTypeMpeg2TsTshv:
            return XpFormatCheckerGetHdvTsDate(path, date);
        case kXpFileTypeMp4Mpeg4:
        case kXpFileTypeMp4Avc:
            return Mp4ProbeGetOriginalDateTime(path, date);
        default:
            return false;
    }
}

bool XpFormatCheckerGetModifiedDate(const XpStringT& path, XpDateTime* date) {
    if (date == nullptr) {
        return false;
    }
    XpDateTime modified;
    XpFile file(path);
    const bool hasTime = file.GetTimes(nullptr, &modified, nullptr) == kXpOk;
    const XpFileType type = XpFormatCheckerGetTypeByContent(path);
    XpDateTime exif;
    // The EXIF date goes into a local, so a failed or unused lookup leaves no trace in the result.
    if (IsStillKind(type) && XpFormatCheckerGetExifDate(path, type, kTagDateTime, &exif) &&
        hasTime) {
        // EXIF keeps whole seconds; the file time's fraction is dropped before
        // comparing.
        const int64_t difference = std::llround(exif.GetValue() * 86400.0) -
                                   static_cast<int64_t>(std::floor(modified.GetValue() * 86400.0));
        // The EXIF time wins only when it is exactly one second off. EXIF 14:05:09 against a file
        // time of 14:05:10.4 gives -1 and returns 14:05:09; an equal second or a larger gap keeps
        // the file time.
        if (difference == 1 || difference == -1) {
            *date = exif;
            return true;
        }
    }
    *date = modified;
    // `date` has been overwritten even when this is false, so callers must go by the result.
    return hasTime;
}

// Filters the candidates in their order, keeping duplicates. Still kinds pass unconditionally;
// movies and animated GIFs need a plug-in that supports them. `types` is cleared first and so must
// not be the same vector as `candidates`.
void XpFormatCheckerGetMovieTypes(const std::vector<XpFileType>& candidates,
                                  std::vector<XpFileType>* types, const XpStringT& pluginFolder) {
    if (types == nullptr) {
        return;
    }
    types->clear();
    XpMoviePluginManager plugins(pluginFolder);
    for (const XpFileType type : candidates) {
        switch (type) {
            case kXpFileTypeJpegPicture:
            case kXpFileTypeJpegBurst:
            case kXpFileTypeJpegTwinRec:
            case kXpFileTypeJpegVoice:
            case kXpFileTypeTiff:
            case kXpFileTypeGifPicture:
            case kXpFileTypeKxr:
            case kXpFileTypeKx2:
            case kXpFileTypeKxaFirstModel:
            case kXpFileTypeKxaOtherModels:
                types->push_back(type);
                break;
            case kXpFileTypeGifAnimation:
            case kXpFileTypeAviDv:
            case kXpFileTypeAviMjpeg:
            case kXpFileTypeMpeg1Ps:
            case kXpFileTypeMpeg2Ps:
            case kXpFileTypeMpeg2TsTshv:
            case kXpFileTypeQmv:
            case kXpFileTypeMpeg2TsHdmv:
            case kXpFileTypeMp4Mpeg4:
            case kXpFileTypeMp4Avc:
                if (plugins.IsSupportedByAny(static_cast<int32_t>(type))) {
                    types->push_back(type);
                }
                break;
            // A type named in neither group is left out, whatever the plug-ins support.
            default:
                break;
        }
    }
}

void XpFormatCheckerGetSupportedTypes(std::vector<XpFileType>* types,
                                      const XpStringT& pluginFolder) {
    // The order here is the order of the result.
    static const std::vector<XpFileType> kCandidates = {
        kXpFileTypeJpegPicture, kXpFileTypeJpegBurst,     kXpFileTypeJpegTwinRec,
        kXpFileTypeJpegVoice,   kXpFileTypeTiff,          kXpFileTypeKxr,
        kXpFileTypeKx2,         kXpFileTypeKxaFirstModel, kXpFileTypeKxaOtherModels,
        kXpFileTypeMrw,         kXpFileTypeGifPicture,    kXpFileTypeMpeg1Ps,
        kXpFileTypeMpeg2Ps,     kXpFileTypeMpeg2TsTshv,   kXpFileTypeQmv,
        kXpFileTypeMpeg2TsHdmv, kXpFileTypeMp4Mpeg4,      kXpFileTypeMp4Avc,
        kXpFileTypeAviListed,   kXpFileTypeAviDv,         kXpFileTypeAviMjpeg,
        kXpFileTypeWmv,         kXpFileTypeGifAnimation};
    XpFormatCheckerGetMovieTypes(kCandidates, types, pluginFolder);
}

void XpFormatCheckerGetImportTypes(std::vector<XpFileType>* types, const XpStringT& pluginFolder) {
    static std::once_flag once;
    static std::vector<XpFileType> importTypes;
    // Runs for the first caller, whose plug-in folder fixes the list for the whole process; a
    // different folder in a later call has no effect. The list is not changed afterwards, so
    // copying it needs no lock.
    std::call_once(once, [&]() {
        XpMoviePluginManager plugins(pluginFolder);
        for (const XpFileType type :
             {kXpFileTypeMpeg1Ps, kXpFileTypeMpeg2Ps, kXpFileTypeMpeg2TsTshv, kXpFileTypeQmv,
              kXpFileTypeMpeg2TsHdmv, kXpFileTypeMp4Mpeg4, kXpFileTypeMp4Avc, kXpFileTypeAviListed,
              kXpFileTypeAviDv, kXpFileTypeAviMjpeg, kXpFileTypeWmv, kXpFileTypeGifAnimation}) {
            // Asks whether a plug-in can analyze the type, a different question from the support
            // test used for the movie types.
            if (plugins.IsAnalyzableByAny(static_cast<int32_t>(type))) {
                importTypes.push_back(type);
            }
        }
    });
    if (types != nullptr) {
        *types = importTypes;
    }
}

void XpFormatCheckerInstallCameraContentInfo() {
    // Static, so the pointer passed on stays valid after this function returns.
    static FormatCheckerContentInfo info;
    XpSetCameraContentInfo(&info);
}
