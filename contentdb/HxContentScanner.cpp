/*
 * Reads folders and picture files from disk into content records, pairs files that belong together
 * and compares the result with the database rows. ReadFileInfo hands its open descriptor to the
 * file reader, which keeps the start of the file in memory for the tag and size parsers. The
 * compare methods sort the disk and stored lists alike and walk them side by side into new, kept
 * or changed, and missing items. Queries go through Run, which keeps the first failure; unreadable
 * paths gather until TakeUnreadable. The last methods keep the list of registered folders in the
 * registry.
 */
#include "contentdb/HxContentScanner.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "imaging/SfModdXML.h"
#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpUniqueFd.h"

namespace {

// A scan's first read of a file. A camera JPEG's EXIF block (with its thumbnail and maker note)
// usually fits; where its segments run on past it, the head grows to the end of the frame
// header, up to kMaxHeadBytes (beyond that the readers ask the file).
constexpr size_t kFirstBytes = 16 * 1024;
constexpr size_t kMaxHeadBytes = 512 * 1024;
// Reads that extend the head end on multiples of this, so several short segments in a row cost one
// read and not one each.
constexpr size_t kPage = 4096;

// Whether the JPEG marker begins a frame (SOF0-SOF15 without DHT, JPG and DAC).
bool IsFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

constexpr uint16_t kTagMake = 0x010F;
constexpr uint16_t kTagModel = 0x0110;
constexpr uint16_t kTagExposureTime = 0x829A;
constexpr uint16_t kTagIso = 0x8827;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
constexpr uint16_t kTagFlash = 0x9209;
constexpr uint16_t kTagFocalLength = 0x920A;

// EXIF puts colons in the date part as well, as in 2021:03:04 05:06:07.
const char16_t kExifDateFormat[] = u"%04d:%02d:%02d %02d:%02d:%02d";

uint32_t GroupOf(int32_t type) {
    return XpFileTypeGroup(static_cast<XpFileType>(type));
}

bool IsRaw(int32_t type) {
    return GroupOf(type) == kXpFileTypeGroupRaw;
}

int32_t TypeByContent(const XpStringT& path) {
    return static_cast<int32_t>(XpFormatCheckerGetTypeByContent(path));
}

// A value of exactly 0.0 stands for "no date yet" throughout the scan; the fallbacks from tags,
// side files and file times all depend on it.
bool IsDefaultDate(const XpDateTime& date) {
    return date.GetValue() == 0.0;
}

// The first value of an integer tag (BYTE, SHORT, LONG, SLONG, SSHORT).
bool FirstInteger(const XpTiffTagDataBase* tag, int32_t* value) {
    // A missing tag arrives as a null pointer, so callers can pass the result of FindTag straight
    // in. On false the output is left as it was.
    if (tag == nullptr || tag->GetCount() == 0 || tag->GetData() == nullptr) {
        return false;
    }
    switch (tag->GetType()) {
        case XpTiffTagTypeByte::kCode:
            *value = static_cast<const XpTiffTagData<XpTiffTagTypeByte>*>(tag)->GetValues()[0];
            return true;
        case XpTiffTagTypeShort::kCode:
            *value = static_cast<const XpTiffTagData<XpTiffTagTypeShort>*>(tag)->GetValues()[0];
            return true;
        case XpTiffTagTypeLong::kCode:
            *value = static_cast<int32_t>(
                static_cast<const XpTiffTagData<XpTiffTagTypeLong>*>(tag)->GetValues()[0]);
            return true;
        case XpTiffTagTypeSShort::kCode:
            *value = static_cast<const XpTiffTagData<XpTiffTagTypeSShort>*>(tag)->GetValues()[0];
            return true;
        case XpTiffTagTypeSLong::kCode:
            *value = static_cast<const XpTiffTagData<XpTiffTagTypeSLong>*>(tag)->GetValues()[0];
            return true;
        default:
            return false;
    }
}

// Accepts the unsigned RATIONAL type alone. The denominator may still be 0, so callers test it
// before they divide or store.
bool FirstRational(const XpTiffTagDataBase* tag, XpTiffRational* value) {
    if (tag == nullptr || tag->GetCount() == 0 || tag->GetData() == nullptr ||
        tag->GetType() != XpTiffTagTypeRational::kCode) {
        return false;
    }
    *value = static_cast<const XpTiffTagData<XpTiffTagTypeRational>*>(tag)->GetValues()[0];
    return true;
}

// Whole seconds of a stored date-time value.
int64_t WholeSeconds(const XpDateTime& date) {
    // The value counts days, and 86400 is the number of seconds in a day: 0.5 gives 43200.
    // Rounding, not truncating, keeps a double that lies a hair below a whole second from losing
    // that second.
    return std::llround(date.GetValue() * 86400.0);
}

bool ByFullPath(const HxDBContentData& a, const HxDBContentData& b) {
    return HxComparePaths(a.FullPath, b.FullPath) < 0;
}

bool ByFolderPath(const HxDBRegisteredFolderData& a, const HxDBRegisteredFolderData& b) {
    return HxComparePaths(a.FolderPath, b.FolderPath) < 0;
}

// Walks two lists sorted by the same path order side by side: each item goes to `both` (with
// its match), `firstOnly` or `secondOnly`.
template <class First, class Second, class Compare, class Both, class FirstOnly, class SecondOnly>
void WalkSorted(First& first, Second& second, Compare compare, Both both, FirstOnly firstOnly,
                SecondOnly secondOnly) {
    auto f = first.begin();
    auto s = second.begin();
    while (f != first.end() || s != second.end()) {
        // A list that has ended counts as the larger side, so the rest of the other one drains.
        // With {a, c} and {b, c}, a goes to firstOnly, b to secondOnly and c to both. Equal items
        // pair one to one: a path that occurs twice in one list and once in the other leaves its
        // second copy unmatched.
        const int order = f == first.end() ? 1 : s == second.end() ? -1 : compare(*f, *s);
        if (order == 0) {
            both(*f++, *s++);
        } else if (order < 0) {
            firstOnly(*f++);
        } else {
            secondOnly(*s++);
        }
    }
}

// The record of the list whose FullPath has the same title as the side file.
HxDBContentData* OwnerByTitle(std::list<HxDBContentData>& contents, const XpStringT& title) {
    for (HxDBContentData& content : contents) {
        XpStringT own;
        XpPathSplit(content.FullPath, nullptr, &own, nullptr);
        if (own == title) {
            return &content;
        }
    }
    return nullptr;
}

}  // namespace

// Compares UTF-16 code units, without locale or case folding, so "B" sorts before "a". Sorting and
// walking must both use this order; a different comparison in either place would make WalkSorted
// report matching paths as new and missing at once.
int HxComparePaths(const XpStringT& a, const XpStringT& b) {
    const std::u16string_view left = a.GetView();
    const std::u16string_view right = b.GetView();
    return left < right ? -1 : (right < left ? 1 : 0);
}

XpStringT HxNormalizeFolderPath(const XpStringT& path) {
    return XpPathCanonicalize(path);
}

// ---- HxContentFileReader ----

HxContentFileReader::HxContentFileReader() = default;
HxContentFileReader::~HxContentFileReader() = default;

// Keeps one reader for each extension, lower-cased for ASCII letters so that .JPG and .jpg share
// one. The result of the factory is stored even if it is null, so an extension without a reader is
// not asked for again; callers test for null.
XpImageIo* HxContentFileReader::ReaderForPath(const XpStringT& path) {
    std::u16string extension(XpPathGetExtension(path).GetView());
    for (char16_t& ch : extension) {
        if (ch >= u'A' && ch <= u'Z') {
            ch = static_cast<char16_t>(ch - u'A' + u'a');
        }
    }
    auto found = readers_.find(extension);
    if (found == readers_.end()) {
        found =
            readers_
                .emplace(extension, XpImageIoCreateForType(XpFormatCheckerGetTypeByExtension(path)))
                .first;
    }
    return found->second.get();
}

// Makes the in-memory head hold the start of this file. The path text is the key: a second call
// with the same path reuses the head, so tags and image size share one read. It does not notice
// that the file changed in between; PrimeHead does a fresh read.
bool HxContentFileReader::LoadHead(const XpStringT& path) {
    if (path == headPath_) {
        return headUsable_;
    }
    // Without blocking, and only a regular file (a FIFO or a device named like a picture is no
    // picture).
    XpUniqueFd fd(::open(XpToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // A failure is remembered under the path too, so the next parser that asks for this file
        // does not open it again.
        headPath_ = path;
        headUsable_ = false;
        headLength_ = 0;
        return false;
    }
    return PrimeHead(path, fd.Get(), static_cast<int64_t>(info.st_size));
}

// Refills the head from a descriptor the caller already has open and keeps open; the descriptor is
// not closed here. A negative size means unknown. False sends the parsers to the file itself,
// which is a slower way and not an error.
bool HxContentFileReader::PrimeHead(const XpStringT& path, int fd, int64_t size) {
    headPath_ = path;
    headUsable_ = false;
    headLength_ = 0;
    const bool jpeg = XpFormatCheckerIsJpegExtension(path);
    // The reads below are all this scan wants of the file: read-ahead would multiply them.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // An unknown size becomes the largest value, which lets a JPEG read on until a limit or the
    // end stops it and makes another kind take the early return below.
    const size_t known = size >= 0 ? static_cast<size_t>(size) : SIZE_MAX;
    // Other kinds point anywhere into the file and are read from memory only whole: a longer
    // one is left to its own parser.
    if (!jpeg && known > kFirstBytes) {
        return false;
    }
    (void)FillHead(fd, std::min(known, kFirstBytes));
    if (jpeg) {
        GrowJpegHead(fd, known);
    }
    // If the file shrank after its size was taken, fewer bytes than expected arrive and the head
    // does not count as whole. A format that may point anywhere into the file is then left to its
    // own parser.
    const bool whole = size >= 0 && known == headLength_;
    // A JPEG's markers come first and a reader that runs past the head fails (and the file is
    // asked then).
    headUsable_ = whole || jpeg;
    // The stream is opened once and attached anew for each file. Attaching has to follow FillHead
    // and GrowJpegHead, because growing the vector can move its bytes and the stream merely
    // borrows them.
    if (!headStreamOpen_) {
        headStreamOpen_ = headStream_.Open(kXpFileRead) == kXpOk;
    }
    (void)headStream_.Attach(head_.data(), static_cast<int64_t>(headLength_),
                             XpBufferOwnership::kBorrowed);
    headUsable_ = headUsable_ && headStreamOpen_ && headLength_ > 0;
    return headUsable_;
}

// Extends the head up to `wanted` bytes, continuing where the last read ended, so bytes already
// there are not read again. False means the file ended or a read failed first; headLength_ still
// counts what did arrive, and callers go by that number.
bool HxContentFileReader::FillHead(int fd, size_t wanted) {
    wanted = std::min(wanted, kMaxHeadBytes);
    // Grown only, never shrunk: a vector sized again for every file would be cleared each time.
    if (head_.size() < wanted) {
        // Doubles where it can, to save repeated growth: with 16384 bytes held and 20480 wanted,
        // the buffer becomes 32768. The cap of kMaxHeadBytes holds for both terms.
        head_.resize(std::max(wanted, std::min(head_.size() * 2, kMaxHeadBytes)));
    }
    while (headLength_ < wanted) {
        const ssize_t n = ::pread(fd, head_.data() + headLength_, wanted - headLength_,
                                  static_cast<off_t>(headLength_));
        if (n <= 0) {
            return false;
        }
        headLength_ += static_cast<size_t>(n);
    }
    return true;
}

void HxContentFileReader::GrowJpegHead(int fd, size_t size) {
    // Walks the segments from the start of image to the frame header, reading on (to whole
    // pages) wherever the next one lies past what has been read.
    const auto ensure = [&](size_t end) {
        if (end <= headLength_) {
            return true;
        }
        // A segment that claims to end past the file or past the limit stops the walk without
        // reading. The head keeps what it has, and a parser that needs more fails on it and turns
        // to the file.
        if (end > size || end > kMaxHeadBytes) {
            return false;
        }
        // For end = 16390 in a file of 50000 bytes the sum is 20485, which makes 5 pages, so the
        // head is read on to 20480. Near the end of the file the size is the smaller term and
        // wins.
        const size_t rounded = std::min({(end + kPage - 1) / kPage * kPage, size, kMaxHeadBytes});
        return FillHead(fd, rounded) && end <= headLength_;
    };
    // The two bytes FF D8 open a JPEG. Anything else, such as another format under a JPEG name,
    // ends the walk with the first read kept.
    if (!ensure(2) || head_[0] != 0xFF || head_[1] != 0xD8) {
        return;
    }
    size_t at = 2;
    // Each pass makes sure of the bytes it is about to index; head_ may hold stale bytes of an
    // earlier file past headLength_, so reading without this check would parse the wrong file.
    while (ensure(at + 2)) {
        if (head_[at] != 0xFF) {
            return;  // not a marker: the readers judge the file
        }
        const uint8_t marker = head_[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || !ensure(at + 4)) {
            return;  // the end, or the scan without a frame header before it
        }
        // The length is big-endian and counts its own two bytes, hence the minimum of 2 and the
        // step of 2 + length. Bytes 01 00 give 256, so the next marker lies 258 bytes after this
        // one.
        const size_t length = static_cast<size_t>(head_[at + 2]) << 8 | head_[at + 3];
        if (length < 2) {
            return;
        }
        const size_t next = at + 2 + length;
        // The frame header holds the image's width and height. With it in the head, both parsers
        // have what they need from a usual camera file, and the compressed picture data after it
        // is not read.
        if (IsFrameMarker(marker)) {
            (void)ensure(next);
            return;
        }
        at = next;
    }
}

XpSharedPtr<XpTiffTagManager> HxContentFileReader::ReadTiffTagsFromPath(const XpStringT& path) {
    XpImageIo* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    // The seek matters because the tag and size readers share one stream, and either may have left
    // it at another position. A null result from memory is not final: the reader then tries the
    // file.
    if (LoadHead(path) && headStream_.Seek(0, kXpSeekBegin) == kXpOk) {
        XpSharedPtr<XpTiffTagManager> tags = reader->ReadExifTags(headStream_, 0);
        if (tags) {
            return tags;
        }
    }
    return reader->ReadExifTagsFromPath(path);
}

bool HxContentFileReader::ReadImageSizeFromPath(const XpStringT& path,
                                                XpPointTemplate<int32_t>* size) {
    XpImageIo* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return false;
    }
    // Both the head and the reader's own file access may supply the size; false means that neither
    // did.
    if (LoadHead(path) && headStream_.Seek(0, kXpSeekBegin) == kXpOk &&
        reader->GetImageSize(headStream_, 0, size) == kXpOk) {
        return true;
    }
    return reader->GetImageSizeFromPath(path, size) == kXpOk;
}

// ---- HxContentScanner ----

HxContentScanner::HxContentScanner(HxDataBaseManager* manager) : manager_(manager) {}

HxContentScanner::~HxContentScanner() = default;

// Appends one record for each picture or film in this folder, without its sub-folders. JPEGs are
// recorded during the listing, the other media files afterwards and the side files last, because
// each stage looks for its owner among the records of the earlier ones. False means that the
// folder is missing, cannot be listed or the scan was stopped; callers must not take that as an
// empty folder.
bool HxContentScanner::ReadFolderContents(const XpStringT& folder,
                                          std::list<HxDBContentData>& contents) {
    if (!XpDirectoryExists(folder)) {
        return false;
    }
    (void)XpFileReplacementRemoveLeftovers(folder);  // copies of replacements killed earlier
    // The listing starts after the clean-up above, so leftovers it removed are not met as
    // pictures.
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirAll, XpStringT()) != kXpOk) {
        // The folder is there but cannot be listed (no read permission): it is left out, and
        // the user is told.
        NoteUnreadable(folder);
        return false;
    }
    // The records of this folder go to a list of their own first, so that the pairing below
    // only looks at this folder's records.
    std::list<HxDBContentData> found;
    std::vector<XpStringT> others;
    // The order matches kSideTypes below: index i of one belongs to index i of the other and to
    // sides[i]. A new kind of side file needs an entry in both arrays, the size of sides and the
    // two loop limits.
    static constexpr const char16_t* kSideExtensions[] = {u".thm", u".modd", u".moff", u".vmlt",
                                                          u".vmlf"};
    std::vector<XpStringT> sides[5];
    for (;;) {
        if (IsStopped()) {
            // A stopped scan still hands over what it has, but those records have not been paired
            // with other files or given a fallback date.
            contents.splice(contents.end(), found);
            return false;
        }
        const XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext();
        if (!entry) {
            break;
        }
        // Files only (the listing already knows a folder from a file).
        if (entry->IsDirectory()) {
            continue;
        }
        const XpStringT path = entry->GetPath();
        if (!IsFileToScan(folder, path)) {
            continue;
        }
        const XpStringT extension = XpPathGetExtension(path);
        // A JPEG can own a film, a sound or a TIFF of the same name, and the listing comes in no
        // promised order. Recording JPEGs at once and holding the others back makes the pairing
        // independent of that order.
        if (extension.CompareNoCase(u".jpg") == 0 || extension.CompareNoCase(u".jpeg") == 0 ||
            extension.CompareNoCase(u".jpe") == 0) {
            HxDBContentData record;
            if (ReadFileInfo(path, record, true)) {
                found.push_back(record);
                HxContentTaskPostProgress(progressKind_, kHxProgressImportFile, 0, path);
            }
            continue;
        }
        bool side = false;
        for (size_t i = 0; i < 5; ++i) {
            if (extension.CompareNoCase(kSideExtensions[i]) == 0) {
                sides[i].push_back(path);
                side = true;
                break;
            }
        }
        if (!side) {
            others.push_back(path);
        }
    }
    (void)dir.FindClose();

    for (const XpStringT& path : others) {
        // The extension includes its dot, and the + 1 keeps the dot in the prefix. "/p/A.mpg" has
        // 8 characters and an extension of 4, so the prefix is "/p/A." with 5. Without the dot,
        // "/p/A" would also match "/p/AB.jpg".
        const int32_t stem = path.GetLength() - XpPathGetExtension(path).GetLength() + 1;
        const XpStringT prefix = path.Left(stem);
        auto owner = found.end();
        for (auto it = found.begin(); it != found.end(); ++it) {
            // The cheap name test comes first; the type test looks into the file and runs for a
            // matching name alone. A raw picture is passed over as owner.
            if (it->FullPath.Left(stem) == prefix && !IsRaw(TypeByContent(it->FullPath))) {
                owner = it;
                break;
            }
        }
        if (owner == found.end()) {
            HxDBContentData record;
            if (ReadFileInfo(path, record, true)) {
                found.push_back(record);
                HxContentTaskPostProgress(progressKind_, kHxProgressImportFile, 0, path);
            }
            continue;
        }
        const int32_t kind = TypeByContent(path);
        // A film or sound beside a picture becomes its sub-file and changes the type of the
        // picture's record; it gets no record of its own.
        if (kind == HxContentType(kXpFileTypeMp4Mpeg4)) {
            owner->ContentType = HxContentType(kXpFileTypeJpegTwinRec);
            owner->AddSubFile(path, HxContentType(kXpFileTypeMp4Mpeg4));
        } else if (kind == HxContentType(kXpFileTypeMpeg1Ps)) {
            owner->ContentType = HxContentType(kXpFileTypeJpegVoice);
            owner->AddSubFile(path, HxContentType(kXpFileTypeMpeg1Ps));
        } else if (kind == HxContentType(kXpFileTypeTiff)) {
            // Here the ownership turns round: the TIFF's record replaces the one found before,
            // which lives on as its sub-file. The path and type must be taken before the erase,
            // which ends the owner's life. If the TIFF cannot be read, the earlier record stays.
            HxDBContentData tiff;
            if (ReadFileInfo(path, tiff, true)) {
                tiff.AddSubFile(owner->FullPath, owner->ContentType);
                found.erase(owner);
                found.push_back(tiff);
            }
        } else if (IsRaw(kind)) {
            // A raw picture gets its own record next to the one with the same name, and neither
            // becomes a sub-file of the other.
            HxDBContentData raw;
            if (ReadFileInfo(path, raw, true)) {
                found.push_back(raw);
            }
        }
    }

    static constexpr int32_t kSideTypes[] = {
        HxContentType(kXpFileTypeThm), HxContentType(kXpFileTypeCamcorderMetadata),
        HxContentType(kXpFileTypeMovieThumbnailSide), HxContentType(kXpFileTypeVmlt),
        HxContentType(kXpFileTypeVmlf)};
    // The lists are worked through in array order, so a .thm file is applied before a .modd file.
    // Where both give a date, that of the metadata file stands in the end.
    for (size_t i = 0; i < 5; ++i) {
        for (const XpStringT& path : sides[i]) {
            XpStringT title;
            XpPathSplit(path, nullptr, &title, nullptr);
            HxDBContentData* owner = OwnerByTitle(found, title);
            // A side file without a picture or film of its title is dropped without a record.
            if (owner == nullptr) {
                continue;
            }
            if (kSideTypes[i] == HxContentType(kXpFileTypeThm)) {
                owner->AddSubFile(path, HxContentType(kXpFileTypeThm));
                const uint32_t group = GroupOf(owner->ContentType);
                // For a JPEG or TIFF the .thm date merely fills a gap, since the picture's own
                // tags are the better source. For other owners, such as films, it replaces the
                // date already there.
                if (IsDefaultDate(owner->Date) ||
                    (group != kXpFileTypeGroupJpeg && group != kXpFileTypeGroupTiff)) {
                    XpDateTime date;
                    if (XpFormatCheckerGetShootingDate(path, &date)) {
                        owner->Date = date;
                    }
                }
            } else if (kSideTypes[i] == HxContentType(kXpFileTypeCamcorderMetadata)) {
                // The file is noted as a sub-file only if it could be loaded, so HasMetadataFile
                // stays false for a damaged one.
                if (ApplyMetadataFile(*owner, path)) {
                    owner->AddSubFile(path, HxContentType(kXpFileTypeCamcorderMetadata));
                }
            } else {
                owner->AddSubFile(path, kSideTypes[i]);
            }
        }
    }
    // This comes last so that tags, .thm and metadata files all had their chance. A record without
    // any of them is dated by its last change.
    for (HxDBContentData& record : found) {
        if (IsDefaultDate(record.Date)) {
            record.Date = record.UpdateDate;
        }
    }
    contents.splice(contents.end(), found);
    return true;
}

// Fills a record from the file. With `full` every value found replaces the old one; without it,
// only values still at their "unset" mark are filled: an empty text, a date of 0.0, -1 for camera
// values, 1000.0 for a coordinate. False means no record should be made; a value that could not be
// found does not cause it.
bool HxContentScanner::ReadFileInfo(const XpStringT& path, HxDBContentData& content, bool full) {
    // One open without blocking (a FIFO would wait for a writer for ever) and one status of
    // what it opened: only a regular file is read, after following a symbolic link. A file
    // that may not be read is still taken, with what its status tells.
    const std::string bytes = XpToUtf8(path);
    XpUniqueFd fd(::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct statx info {};
    constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
    if (fd.Get() >= 0) {
        if (statx(fd.Get(), "", AT_EMPTY_PATH, kMask, &info) != 0) {
            return false;
        }
    } else if (errno != EACCES && errno != EPERM) {
        return false;  // gone, a socket, a dangling link, ...
    } else if (statx(AT_FDCWD, bytes.c_str(), 0, kMask, &info) != 0) {
        NoteUnreadable(path);
        return false;
    }
    if (!S_ISREG(info.stx_mode)) {
        return false;
    }
    const bool readable = fd.Get() >= 0;
    if (!readable) {
        NoteUnreadable(path);
    }
    if (full || content.ContentType == kHxFileTypeUnknown) {
        if (XpFormatCheckerIsJpegExtension(path)) {
            content.ContentType = XpPathGetExtension(path).CompareNoCase(u".thm") == 0
                                      ? HxContentType(kXpFileTypeThm)
                                      : HxContentType(kXpFileTypeJpegPicture);
        } else {
            // Files without a JPEG extension are typed by their content. One that cannot be read
            // has no known type, so it yields no record, while an unreadable JPEG is typed by name
            // and kept.
            const int32_t kind = readable ? TypeByContent(path) : kHxFileTypeUnknown;
            if (kind == kHxFileTypeUnknown) {
                return false;
            }
            content.ContentType = kind;
        }
    }
    if (full || content.FullPath.IsEmpty()) {
        content.FullPath = path;
    }
    if (full || content.FileSize <= 0) {
        content.FileSize = static_cast<int64_t>(info.stx_size);
    }
    {
        // Whole seconds, creation as the birth time where the file system keeps one.
        const int64_t modifiedSeconds = info.stx_mtime.tv_sec;
        // statx reports in stx_mask what it really filled in; without the birth-time bit that
        // field must not be used, and the time of the last change takes its place.
        const int64_t createdSeconds =
            (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : modifiedSeconds;
        if (full || IsDefaultDate(content.CreateDate)) {
            content.CreateDate = XpDateTime(&createdSeconds);
        }
        if (full || IsDefaultDate(content.UpdateDate)) {
            content.UpdateDate = XpDateTime(&modifiedSeconds);
        }
    }
    if (!readable) {
        return true;  // size, dates and camera data come at a check once it can be read
    }
    // Done on the descriptor already open and under the same path, so that the readers below find
    // the head in memory and LoadHead does not open the file again. The descriptor can go right
    // after, as the head is a copy.
    reader_.PrimeHead(path, fd.Get(), static_cast<int64_t>(info.stx_size));
    fd.Reset();
    XpSharedPtr<XpTiffTagManager> tags;
    // The type is a bit set, and the family bit picks out still pictures. Without `full`, a record
    // that already has both make and model is taken as having had its tags read, and the tags are
    // left alone.
    if ((content.ContentType & HxContentType(kXpFileTypeFamilyStill)) != 0 &&
        (full || content.Make.IsEmpty() || content.Model.IsEmpty())) {
        tags = reader_.ReadTiffTagsFromPath(path);
    }
    if (full || IsDefaultDate(content.Date)) {
        // With tags present their date text decides alone; if it is missing or does not parse, the
        // date stays unset and ReadFolderContents falls back to the file time. Without tags, the
        // format checker looks for a date in the file.
        if (tags) {
            const XpTiffTagIFD* ifd0 = tags->GetIfd(0);
            const XpStringT text =
                ifd0 != nullptr ? ifd0->GetAsciiText(kTagDateTimeOriginal, true) : XpStringT();
            XpDateTime date;
            if (!text.IsEmpty() && date.Parse(text, kExifDateFormat)) {
                content.Date = date;
            }
        } else {
            XpDateTime date;
            if (XpFormatCheckerGetShootingDate(path, &date)) {
                content.Date = date;
            }
        }
    }
    if (full || content.Width <= 0 || content.Height <= 0) {
        XpPointTemplate<int32_t> size;
        if (reader_.ReadImageSizeFromPath(path, &size)) {
            content.Width = size.x;
            content.Height = size.y;
        }
    }
    if (tags) {
        int32_t number = 0;
        // The helper writes `number` just on success, so a value left from an earlier tag is not
        // stored by mistake. The same holds for `rational` in the tests below.
        if ((full || content.ISO == -1) && FirstInteger(tags->FindTag(kTagIso, true), &number)) {
            content.ISO = number;
        }
        XpTiffRational rational{};
        if ((full || content.ExposureTimeNumerator == -1 ||
             content.ExposureTimeDenominator == -1) &&
            FirstRational(tags->FindTag(kTagExposureTime, true), &rational) &&
            rational.denominator != 0) {
            // The fraction is kept as two numbers: 1/250 is stored as 1 and 250, not as 0.004. A
            // zero denominator leaves both at their old values.
            content.ExposureTimeNumerator = static_cast<int32_t>(rational.numerator);
            content.ExposureTimeDenominator = static_cast<int32_t>(rational.denominator);
        }
        if ((full || content.Flash == -1) &&
            FirstInteger(tags->FindTag(kTagFlash, true), &number)) {
            content.Flash = number;
        }
        if ((full || content.FocalLength == -1.0) &&
            FirstRational(tags->FindTag(kTagFocalLength, true), &rational) &&
            rational.denominator != 0) {
            // Divided as doubles, so 350/10 gives 35.0 and 185/10 gives 18.5, not 18.
            content.FocalLength =
                static_cast<double>(rational.numerator) / static_cast<double>(rational.denominator);
        }
        double fNumber = 0.0;
        if ((full || content.FNumber == -1.0) && tags->GetFNumber(&fNumber)) {
            content.FNumber = fNumber;
        }
        const XpTiffTagDataBase* make = tags->FindTag(kTagMake, true);
        if ((full || content.Make.IsEmpty()) && make != nullptr) {
            content.Make = make->FormatValue(0);
        }
        const XpTiffTagDataBase* model = tags->FindTag(kTagModel, true);
        if ((full || content.Model.IsEmpty()) && model != nullptr) {
            content.Model = model->FormatValue(0);
        }
        XpGeoPosition position;
        // 1000.0 lies outside the range of any latitude or longitude, so it can mark a position
        // that is not set. One unset half is enough to take the whole position anew.
        if ((full || content.GeoPosition.GetLatitude() == 1000.0 ||
             content.GeoPosition.GetLongitude() == 1000.0) &&
            tags->GetGeoPosition(&position)) {
            content.GeoPosition = position;
        }
        // Without `full`, the type changes just for a plain JPEG picture; a type that pairing has
        // already set, such as a picture with voice, is kept.
        if ((full || content.ContentType == HxContentType(kXpFileTypeJpegPicture)) &&
            tags->IsMakerNoteFlagSet()) {
            content.ContentType = HxContentType(kXpFileTypeJpegBurst);
        }
    }
    return true;
}

// Copies date, edited mark and duration from a metadata side file into the record. An empty path
// means the one among the record's sub-files. False leaves the record untouched; true means the
// file was loaded, even if it held none of the three entries.
bool HxContentScanner::ApplyMetadataFile(HxDBContentData& content, const XpStringT& metadataPath) {
    XpStringT path = metadataPath;
    if (path.IsEmpty() && !GetMetadataFilePath(content, &path)) {
        return false;
    }
    SfModdXML document;
    if (document.Load(path) != kXpOk || document.GetMetaDataList() == nullptr) {
        return false;
    }
    const XpIniDict* metadata = document.GetMetaDataList();
    double real = 0.0;
    const XpIniElement* date = metadata->GetElement(u"DateTimeOriginal");
    if (date != nullptr && date->GetReal(&real) == kXpOk) {
        content.Date = XpDateTime(real);
    }
    // The mark is one bit of StatusFlag. It is set for an edited content and not cleared
    // otherwise, so the other bits and an earlier mark survive.
    bool edited = false;
    const XpIniElement* isEdited = metadata->GetElement(u"IsEdited");
    if (isEdited != nullptr && isEdited->GetBool(&edited) == kXpOk && edited) {
        content.StatusFlag |= 1;
    }
    const XpIniElement* duration = metadata->GetElement(u"Duration");
    if (duration != nullptr && duration->GetReal(&real) == kXpOk) {
        content.Duration = real;
    }
    return true;
}

// Appends the scene records of a film, each carrying its ContentID. The id is the first of these
// that is not -1: the argument, the record's own id, the id of the row with the same path. Without
// one it returns false, since scenes could not be tied to a content.
bool HxContentScanner::BuildVideoThumbnails(const HxDBContentData& content, int32_t contentId,
                                            std::list<HxDBVideoThumbnailData>& scenes) {
    // A content without a metadata side file has no scenes: that is known without the lookup
    // of its ContentID by path, which scans the Content table.
    XpStringT path;
    if (!GetMetadataFilePath(content, &path)) {
        return false;
    }
    int32_t id = contentId != -1 ? contentId : content.ContentID;
    if (id == -1) {
        HxDBContentData stored;
        if (!GetContentByPath(content.FullPath, stored) || stored.ContentID == -1) {
            return false;
        }
        id = stored.ContentID;
    }
    // Scenes are read into a list of their own, so the caller's list is unchanged on failure and
    // the id is set on the new scenes alone.
    std::list<HxDBVideoThumbnailData> read;
    if (!ReadSceneRecords(content, read)) {
        return false;
    }
    for (HxDBVideoThumbnailData& scene : read) {
        scene.ContentID = id;
    }
    scenes.splice(scenes.end(), read);
    return true;
}

// Needs no database: each record leaves with ContentID -1, and whoever stores the scenes has to
// fill in the real id, as BuildVideoThumbnails does. A file without scenes gives true and adds
// nothing.
bool HxContentScanner::ReadSceneRecords(const HxDBContentData& content,
                                        std::list<HxDBVideoThumbnailData>& scenes) {
    XpStringT path;
    if (!GetMetadataFilePath(content, &path)) {
        return false;
    }
    const int32_t id = -1;
    SfModdXML document;
    if (document.Load(path) != kXpOk) {
        return false;
    }
    const int count = document.GetSceneCount();
    for (int i = 0; i < count; ++i) {
        SfModdScene scene;
        // Set beforehand so that a field which GetScene leaves alone reaches the record as -1 and
        // not as a time of 0.
        scene.real1 = -1.0;
        scene.real2 = -1.0;
        scene.real3 = -1.0;
        scene.integer3 = -1;
        if (document.GetScene(i, &scene) != kXpOk) {
            // One unreadable scene is skipped and the rest are still taken, so the result can hold
            // fewer records than GetSceneCount says.
            continue;
        }
        HxDBVideoThumbnailData record;
        record.ContentID = id;
        record.SceneType = scene.integer2;
        record.InTime = scene.real1;
        record.OutTime = scene.real2;
        record.RepresentativeTime = scene.real3;
        record.FilmrollIndex = scene.integer3;
        scenes.push_back(record);
    }
    return true;
}

// Appends the folder and everything below it, a parent before its children. A hidden folder is
// passed over with all it contains, which counts as success. False means an empty path or a
// stopped scan; the list is then incomplete and must not be compared with the stored rows.
bool HxContentScanner::ListFolderTree(const XpStringT& folder,
                                      std::vector<HxDBRegisteredFolderData>& folders) {
    if (folder.IsEmpty()) {
        return false;
    }
    if (XpFileIsHidden(folder)) {
        return true;
    }
    folders.push_back(FolderRecordFromDisk(folder));
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirFolders, XpStringT()) != kXpOk) {
        NoteUnreadable(folder);  // its sub-folders stay unknown
        return true;
    }
    while (const XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
        const XpStringT path = entry->GetPath();
        // Links to folders are not followed: one that points to a parent would make the recursion
        // endless, and others would list the same folder under two names.
        if (!XpDir::IsSymbolicLink(path) && !ListFolderTree(path, folders)) {
            return false;
        }
        if (IsStopped()) {
            return false;
        }
    }
    return true;
}

// Appends folders that directly hold at least one file of a known type, judged by extension
// without opening it. Sub-folders come before their parent, since the parent is added after its
// listing ends. A folder that holds pictures in its sub-folders alone is left out itself.
bool HxContentScanner::ListFoldersWithFiles(const XpStringT& folder,
                                            std::vector<HxDBRegisteredFolderData>& folders) {
    if (folder.IsEmpty()) {
        return false;
    }
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirAll, XpStringT()) != kXpOk) {
        return true;
    }
    bool hasContent = false;
    while (const XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
        const XpStringT path = entry->GetPath();
        if (entry->IsDirectory()) {
            if (!XpFileIsHidden(path) && !XpDir::IsSymbolicLink(path)) {
                ListFoldersWithFiles(path, folders);
            }
        } else if (XpFormatCheckerGetTypeByExtension(path) != kXpFileTypeUnknown) {
            hasContent = true;
        }
    }
    if (hasContent) {
        folders.push_back(FolderRecordFromDisk(folder));
    }
    return true;
}

// Sorts the folders below a root into new, kept and missing ones. A root that no longer exists is
// no error: the disk list stays empty and every stored row below it counts as missing.
bool HxContentScanner::CompareFolders(const XpStringT& givenRoot,
                                      std::list<HxDBRegisteredFolderData>& newFolders,
                                      std::list<HxDBRegisteredFolderData>& keptFolders,
                                      std::list<HxDBRegisteredFolderData>& missingFolders) {
    // A root given with a trailing "/" would find none of its rows below it.
    const XpStringT root = HxNormalizeFolderPath(givenRoot);
    std::vector<HxDBRegisteredFolderData> disk;
    if (XpDirectoryExists(root) && !ListFolderTree(root, disk)) {
        return false;
    }
    std::vector<HxDBRegisteredFolderData> stored;
    if (!GetRegisteredFoldersBelow(root, stored)) {
        return false;
    }
    // WalkSorted needs both lists in the order of HxComparePaths. Neither the directory listing
    // nor the query is relied on for that.
    std::stable_sort(disk.begin(), disk.end(), ByFolderPath);
    std::stable_sort(stored.begin(), stored.end(), ByFolderPath);
    WalkSorted(
        disk, stored,
        [](const HxDBRegisteredFolderData& d, const HxDBRegisteredFolderData& s) {
            return HxComparePaths(d.FolderPath, s.FolderPath);
        },
        [&](const HxDBRegisteredFolderData& d, const HxDBRegisteredFolderData& s) {
            // A kept folder takes its identity from the stored row and its dates from the disk, so
            // the caller can update the row in place.
            HxDBRegisteredFolderData kept = s;
            kept.CreateDate = d.CreateDate;
            kept.UpdateDate = d.UpdateDate;
            keptFolders.push_back(kept);
        },
        [&](const HxDBRegisteredFolderData& d) { newFolders.push_back(d); },
        [&](const HxDBRegisteredFolderData& s) { missingFolders.push_back(s); });
    // The lists may be filled even when this is false; a caller that was stopped must not act on
    // them.
    return !IsStopped();
}

// Sorts the files of one folder into added, changed and missing. If the folder cannot be read or
// the query fails, it returns before touching the three lists. That matters for `missing`: an
// unreadable folder would otherwise look empty and all its rows would be taken for deleted files.
bool HxContentScanner::CompareFolderContents(const XpStringT& folder,
                                             std::list<HxDBContentData>& added,
                                             std::list<HxDBContentData>& changed,
                                             std::list<HxDBContentData>& missing) {
    std::list<HxDBContentData> disk;
    if (!ReadFolderContents(folder, disk)) {
        return false;
    }
    std::vector<HxDBContentData> stored;
    if (!GetFolderContentsFromDB(folder, stored)) {
        return false;
    }
    disk.sort(ByFullPath);
    std::stable_sort(stored.begin(), stored.end(), ByFullPath);
    WalkSorted(
        disk, stored,
        [](const HxDBContentData& d, const HxDBContentData& s) {
            return HxComparePaths(d.FullPath, s.FullPath);
        },
        [&](HxDBContentData& d, const HxDBContentData& s) {
            // Must come before the comparison, because IsUnchanged compares the update dates
            // exactly and a difference of one second would count as a change.
            AlignUpdateDate(d);
            // A content with a metadata file is reported each time: IsUnchanged compares the path
            // of a side file and not what is in it, so an edit inside it would go unseen.
            if (!IsUnchanged(d, s) || HasMetadataFile(d) || updateAll_) {
                // The id, ranking and comment exist in the database alone. Without copying them,
                // storing the fresh record would lose the user's entries or miss the row.
                d.ContentID = s.ContentID;
                d.Ranking = s.Ranking;
                d.Comment = s.Comment;
                ApplyMetadataFile(d, XpStringT());
                changed.push_back(d);
            }
        },
        [&](const HxDBContentData& d) { added.push_back(d); },
        [&](const HxDBContentData& s) { missing.push_back(s); });
    return true;
}

// Treats a file time one second away from the shooting date as equal to it. A date of 12:00:00
// with a change time of 12:00:01 sets the latter to 12:00:00 and returns true; two seconds apart,
// or no difference, changes nothing.
bool HxContentScanner::AlignUpdateDate(HxDBContentData& content) {
    const int64_t difference = WholeSeconds(content.UpdateDate) - WholeSeconds(content.Date);
    if (difference != 1 && difference != -1) {
        return false;
    }
    content.UpdateDate = content.Date;
    return true;
}

bool HxContentScanner::AlignUpdateDates(std::list<HxDBContentData>& contents) {
    bool changed = false;
    for (HxDBContentData& content : contents) {
        // The call stands first on purpose: with `changed` on the left, the short circuit would
        // skip every record after the first one that was aligned.
        changed = AlignUpdateDate(content) || changed;
    }
    return changed;
}

HxDBRegisteredFolderData HxContentScanner::FolderRecordFromDisk(const XpStringT& folder) {
    HxDBRegisteredFolderData record(0, folder, false);
    XpDateTime created(0.0);
    XpDateTime modified(0.0);
    // If the times cannot be read, the record keeps the dates its constructor gave it and is still
    // returned.
    if (XpDir(folder).GetTimes(&created, &modified, nullptr) == kXpOk) {
        record.CreateDate = created;
        record.UpdateDate = modified;
    }
    return record;
}

bool HxContentScanner::IsUnchanged(const HxDBContentData& disk, const HxDBContentData& stored) {
    // A file that was unreadable at first is stored without a size. Once it can be read its dates
    // may be the same as before, so a size that has become known counts as a change by itself.
    const bool sizeNowRead =
        (stored.Width <= 0 || stored.Height <= 0) && disk.Width > 0 && disk.Height > 0;
    return !sizeNowRead && disk.UpdateDate.GetValue() == stored.UpdateDate.GetValue() &&
           disk.ContentType == stored.ContentType && disk.SubFilePath1 == stored.SubFilePath1 &&
           disk.SubFilePath2 == stored.SubFilePath2 && disk.SubFilePath3 == stored.SubFilePath3 &&
           disk.SubFilePath4 == stored.SubFilePath4 && disk.SubFilePath5 == stored.SubFilePath5;
}

namespace {

// Returns the first slot with this type, or null. The pointer leads into the record passed in, so
// it must not outlive that record or a change to its slots.
const XpStringT* SubFileOfType(const HxDBContentData& content, int32_t type) {
    const std::pair<const XpStringT*, int32_t> slots[] = {
        {&content.SubFilePath1, content.SubFileType1},
        {&content.SubFilePath2, content.SubFileType2},
        {&content.SubFilePath3, content.SubFileType3},
        {&content.SubFilePath4, content.SubFileType4},
        {&content.SubFilePath5, content.SubFileType5}};
    for (const auto& slot : slots) {
        if (slot.second == type) {
            return slot.first;
        }
    }
    return nullptr;
}

}  // namespace

bool HxContentScanner::HasMetadataFile(const HxDBContentData& content) {
    return SubFileOfType(content, HxContentType(kXpFileTypeCamcorderMetadata)) != nullptr;
}

bool HxContentScanner::HasAnalysisFile(const HxDBContentData& content) {
    return SubFileOfType(content, HxContentType(kXpFileTypeMovieThumbnailSide)) != nullptr;
}

bool HxContentScanner::GetMetadataFilePath(const HxDBContentData& content, XpStringT* path) {
    const XpStringT* found = SubFileOfType(content, HxContentType(kXpFileTypeCamcorderMetadata));
    if (found == nullptr) {
        return false;
    }
    *path = *found;
    return true;
}

bool HxContentScanner::IsAnalysableType(const HxDBContentData& content) {
    // The list is fixed by the first call for the life of the process, so it is asked once.
    static const std::vector<XpFileType> types = [] {
        std::vector<XpFileType> list;
        XpFormatCheckerGetImportTypes(&list, SfGetSharedFolder());
        return list;
    }();
    return std::find(types.begin(), types.end(), static_cast<XpFileType>(content.ContentType)) !=
           types.end();
}

// The analysis result is a side file, so its presence among the sub-files shows that the work is
// done. Since ReadFolderContents attaches side files, this is meaningful for a record that went
// through that pairing or came from its row.
bool HxContentScanner::NeedsAnalysis(const HxDBContentData& content) {
    return IsAnalysableType(content) && !HasAnalysisFile(content);
}

// Runs one command and keeps its failure for the scan. False tells the calling method to give up.
bool HxContentScanner::Run(HxDBSqlCommand* command) {
    HxDBFailure failure;
    if (manager_ != nullptr && manager_->ExecuteCommand(command, false, &failure)) {
        return true;
    }
    // The first failure is kept, as later ones are often its consequence. When there is no manager
    // or it gives no reason, a fixed text is set, so a failed query leaves a failure that can be
    // shown.
    if (!failure_.IsSet()) {
        failure_ =
            failure.IsSet() ? failure : HxDBFailure{SQLITE_MISUSE, "the database is not open"};
    }
    return false;
}

// Replaces the roots that IsFileToScan tests links against, so it has to run before a scan that
// should skip such links. The real path is worked out here once for each root and not again for
// every link.
void HxContentScanner::SetRegisteredRoots(const std::vector<XpStringT>& roots) {
    roots_.clear();
    for (const XpStringT& root : roots) {
        Root entry;
        entry.path = XpToUtf8(HxNormalizeFolderPath(root));
        char resolved[PATH_MAX];
        // A root that cannot be resolved, such as an unmounted drive, keeps an empty real path,
        // and IsFileToScan lets it match nothing.
        if (::realpath(entry.path.c_str(), resolved) != nullptr) {
            entry.realPath = resolved;
        }
        roots_.push_back(std::move(entry));
    }
}

namespace {

// Whether `path` lies below `folder` ("/"-separated texts), and without a hidden folder between
// the two (a hidden folder's files are not registered).
bool IsBelowWithoutHiddenFolder(std::string_view path, std::string_view folder) {
    // The character after the prefix must be a slash: "/p2/x.jpg" starts with "/p" but is not
    // below it. A folder that ends in a slash has already passed that border.
    if (folder.empty() || path.size() <= folder.size() ||
        path.compare(0, folder.size(), folder) != 0 ||
        (folder.back() != '/' && path[folder.size()] != '/')) {
        return false;
    }
    const std::string_view rest = path.substr(folder.size());
    const size_t last = rest.rfind('/');
    // The file name is cut off before the search, so just folders count. Below "/p", "/p/.h/x.jpg"
    // leaves "/.h" and is refused, while "/p/.x.jpg" leaves nothing to search and is accepted.
    return last == std::string_view::npos ||
           rest.substr(0, last).find("/.") == std::string_view::npos;
}

}  // namespace

// Decides whether a directory entry is read at all. Regular files are; a link is when it leads to
// a regular file that the scan will not meet by itself. With the root "/p", a link there to
// "/p/a/x.jpg" is skipped, as it would register the picture twice; one to "/q/x.jpg" or to the
// hidden "/p/.h/x.jpg" is taken.
bool HxContentScanner::IsFileToScan(const XpStringT& folder, const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    struct stat info {};
    // lstat looks at the entry itself, so that a link can be told from a file; the stat further
    // down then follows it.
    if (::lstat(bytes.c_str(), &info) != 0) {
        if (errno == EACCES) {
            NoteUnreadable(folder);  // the folder may be listed but not searched
        }
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        return true;
    }
    if (!S_ISLNK(info.st_mode) || ::stat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;  // FIFOs, sockets, devices, links to them and dangling links
    }
    char resolved[PATH_MAX];
    if (::realpath(bytes.c_str(), resolved) == nullptr) {
        // When the target cannot be resolved, a double entry is preferred to a picture left out.
        return true;
    }
    for (const Root& root : roots_) {
        if (IsBelowWithoutHiddenFolder(bytes, root.path) && !root.realPath.empty() &&
            IsBelowWithoutHiddenFolder(resolved, root.realPath)) {
            return false;  // the picture is registered under its own name
        }
    }
    return true;
}

// Counts each path once between two calls of TakeUnreadable, even if several steps fail on it.
// Past kListed paths the count goes on and the list does not: 7 distinct paths give a count of 7
// and 5 entries.
void HxContentScanner::NoteUnreadable(const XpStringT& path) {
    if (!unreadableSeen_.insert(std::u16string(path.GetView())).second) {
        return;
    }
    ++unreadable_.count;
    if (unreadable_.first.size() < HxUnreadableFiles::kListed) {
        unreadable_.first.push_back(path);
    }
}

HxUnreadableFiles HxContentScanner::TakeUnreadable() {
    // Moving empties the vector but leaves the plain count as it was, so a fresh object is
    // assigned. Clearing the set lets the next task report the same paths again.
    HxUnreadableFiles taken = std::move(unreadable_);
    unreadable_ = HxUnreadableFiles();
    unreadableSeen_.clear();
    return taken;
}

bool HxContentScanner::GetRegisteredFoldersBelow(const XpStringT& folder,
                                                 std::vector<HxDBRegisteredFolderData>& folders) {
    const auto command =
        HxDBMakeCommand<HxDBSqlCommandGetRegisteredFoldersBelowFolder>(folder, &folders);
    return Run(command.Get());
}

// False covers both a failed query and a keyword without a folder, for which the command reports
// FolderID -1. Just the failed query leaves a failure in failure_, which is how a caller can tell
// them apart.
bool HxContentScanner::GetRegisteredFolderByKeywordID(int32_t keywordId,
                                                      HxDBRegisteredFolderData& folder) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolderByKeywordID>(keywordId);
    if (!Run(command.Get()) || command->GetFolder().FolderID == -1) {
        return false;
    }
    folder = command->GetFolder();
    return true;
}

// True says that the query ran. The id is handed on as the command reports it, without a test here
// for a content that has no keyword.
bool HxContentScanner::GetKeywordIDByContentID(int32_t contentId, int32_t* keywordId) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetKeywordIDByContentID>(contentId);
    if (!Run(command.Get())) {
        return false;
    }
    *keywordId = command->GetKeywordID();
    return true;
}

bool HxContentScanner::GetFolderContentsFromDB(const XpStringT& folder,
                                               std::vector<HxDBContentData>& contents) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetContentListInFolder>(folder, &contents);
    return Run(command.Get());
}

// -1 marks a failed query, so it cannot be mistaken for an empty table.
int32_t HxContentScanner::GetContentCount() {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetContentCount>();
    return Run(command.Get()) ? command->GetCount() : -1;
}

// Takes two queries, path to id and id to row. The second result is tested as well, since the row
// may be gone by then. The output is written once both have succeeded.
bool HxContentScanner::GetContentByPath(const XpStringT& path, HxDBContentData& content) {
    const auto id = HxDBMakeCommand<HxDBSqlCommandGetContentsID>(path);
    if (!Run(id.Get()) || id->GetContentID() == -1) {
        return false;
    }
    const auto row = HxDBMakeCommand<HxDBSqlCommandGetContent>(id->GetContentID());
    if (!Run(row.Get()) || row->GetContent().ContentID == -1) {
        return false;
    }
    content = row->GetContent();
    return true;
}

bool HxContentScanner::GetAllContents(std::list<HxDBContentData>& contents) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetAllContents>();
    if (!Run(command.Get())) {
        return false;
    }
    contents.insert(contents.end(), command->GetCollection().begin(),
                    command->GetCollection().end());
    return true;
}

// Leaves the list as it is when the query fails, so the caller then still sees folders that are
// registered already. Paths are compared as exact text; an entry with a trailing slash would not
// match its row.
void HxContentScanner::RemoveRegisteredFromList(std::list<HxDBRegisteredFolderData>& folders) {
    const auto command = HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolders>();
    if (!Run(command.Get())) {
        return;
    }
    const std::vector<HxDBRegisteredFolderData>& registered = command->GetFolders();
    folders.remove_if([&registered](const HxDBRegisteredFolderData& folder) {
        return std::any_of(registered.begin(), registered.end(),
                           [&folder](const HxDBRegisteredFolderData& other) {
                               return HxComparePaths(folder.FolderPath, other.FolderPath) == 0;
                           });
    });
}

// ---- the registry list ----

namespace {
const char16_t kRegisteredFoldersKey[] = u"RegisteredFolders";
const char16_t kFolderValue[] = u"Folder";
}  // namespace

// False means that the key cannot be opened, and `folders` is untouched then. A key without the
// value gives true and an empty list. Stored paths are converted to local form before they are
// normalised; saving does the same steps in reverse.
bool HxContentScanner::LoadRegisteredFolders(std::vector<XpStringT>& folders) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kRegisteredFoldersKey));
    if (!key) {
        return false;
    }
    const std::vector<XpStringT> stored = key->GetStringList(kFolderValue, {});
    folders.clear();
    for (const XpStringT& entry : stored) {
        folders.push_back(HxNormalizeFolderPath(HxToLocalPath(entry)));
    }
    return true;
}

bool HxContentScanner::SaveRegisteredFolders(const std::vector<XpStringT>& folders) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kRegisteredFoldersKey));
    if (!key) {
        return false;
    }
    std::vector<XpStringT> stored;
    stored.reserve(folders.size());
    for (const XpStringT& folder : folders) {
        stored.push_back(HxToStoredPath(HxNormalizeFolderPath(folder)));
    }
    const bool written = key->SetStringList(kFolderValue, stored) == kXpOk;
    // A side effect of saving: if the importer has no destination yet, the first folder that is
    // not on a network becomes it. An existing choice is kept, and the return value speaks of the
    // list alone.
    if (SfGetDcfDestDir().IsEmpty()) {
        for (const XpStringT& folder : folders) {
            if (!XpPathIsNetworkPath2(folder)) {
                // Only a default for the importer; the list itself is written above.
                (void)SfSetDcfDestDir(folder);
                break;
            }
        }
    }
    return written;
}

// Returns true in each case, also for a folder that is not in the list or a list that cannot be
// opened: there is then nothing to take out. The path is normalised first because the loaded
// entries are.
bool HxContentScanner::RemoveRegisteredFolder(const XpStringT& folder) {
    std::vector<XpStringT> folders;
    if (!LoadRegisteredFolders(folders)) {
        return true;
    }
    const XpStringT normal = HxNormalizeFolderPath(folder);
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        if (HxComparePaths(*it, normal) == 0) {
            // The erase makes the iterator invalid, so the loop has to end here. One entry is
            // removed for each call.
            folders.erase(it);
            // The caller goes on removing the folder's rows either way; an entry left in the
            // list is found missing again (and asked about) at the next check.
            (void)SaveRegisteredFolders(folders);
            break;
        }
    }
    return true;
}

// An unopenable list and an empty one both give 0.
int32_t HxContentScanner::GetRegisteredFolderCount() {
    std::vector<XpStringT> folders;
    return LoadRegisteredFolders(folders) ? static_cast<int32_t>(folders.size()) : 0;
}
