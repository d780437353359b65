// The tag manager against exiftool: blocks made by exiftool in both byte orders read with the
// values exiftool reports, blocks written back read the same in exiftool and validate without
// new warnings; the maker-note modes, the written layout, the GPS position and record, the unique
// id; and damaged blocks (cut anywhere, absurd counts, cycles) that end with fewer tags.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "imaging/XpGPSInfo.h"
#include "imaging/XpIccProfileMaker.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"

using tiff_test::Run;
using tiff_test::TempDir;
using tiff_test::TiffBuilder;

namespace {

// A JPEG with EXIF of every type exiftool can place, GPS with non-trivial denominators and an
// IFD1 thumbnail.
std::string MakeExiftoolJpeg(const TempDir& dir, bool bigEndian, const std::string& extra = "") {
    // The byte order picks the file name, so the two variants never overwrite each other in one
    // directory. An empty return value stands for failure, whether a JPEG could not be made or
    // exiftool ended with a non-zero status, and callers must test for it before they use the
    // path.
    const std::string path = dir.File(bigEndian ? "mm.jpg" : "ii.jpg");
    const std::string thumb = dir.File("thumb.jpg");
    if (!tiff_test::MakeJpeg(path, 64, 48) || !tiff_test::MakeJpeg(thumb, 16, 12)) {
        return "";
    }
    int status = 0;
    // A '#' after a tag name hands exiftool the raw number instead of the printed form, so
    // Orientation#=6 stores 6. The '<=' form takes the thumbnail's value from a file.
    // -overwrite_original keeps exiftool from leaving a backup copy beside the picture. The texts
    // in extra go before the path as further assignments. The latitude is chosen for its seconds:
    // 35.50342 degrees is 35, 30 and 12.312, stored as 1539/125, which later tests look for by
    // that denominator.
    Run(std::string("exiftool -q -q -overwrite_original -ExifByteOrder=") +
            (bigEndian ? "MM" : "II") +
            " -Make=KIVO '-Model=DSC X1' -Orientation#=6 -Software=test '-Artist=A B'"
            " -PixelScale='0.5 0.25 1e-3' '-ProfileToneCurve=0 0 0.5 0.25 1 1'"
            " -ExposureTime=1/125 -FNumber=2.8 -ISO=200 -ExposureCompensation=-0.7"
            " '-TimeZoneOffset=-9 2' -SubjectDistance=1.5 -OffsetSchema=-1234"
            " '-DateTimeOriginal=2006:03:09 07:05:01' -UserComment=hello -ColorSpace#=65535"
            " -ImageUniqueID=0123456789abcdef0123456789ABCDEF -InteropIndex=R98"
            " -GPSLatitude=35.50342 -GPSLatitudeRef=S -GPSLongitude=139.7123 -GPSLongitudeRef=W"
            " -GPSAltitude=12.5 -GPSAltitudeRef=0 -GPSTimeStamp=07:05:01.5"
            " -GPSDateStamp=2006:03:09 -GPSMapDatum=WGS-84 -GPSProcessingMethod=GPS "
            "'-ThumbnailImage<=" +
            thumb + "' " + extra + " '" + path + "'",
        &status);
    return status == 0 ? path : "";
}

// The TIFF block of a JPEG as exiftool extracts it.
std::vector<uint8_t> ExifBlock(const std::string& jpeg) {
    // The output is binary with zeros inside, so it is copied by the string's length and not as a
    // C string. If exiftool prints nothing the result is an empty vector, which the fixture
    // catches by its size check.
    const std::string out = tiff_test::Run("exiftool -b -EXIF '" + jpeg + "'");
    return std::vector<uint8_t>(out.begin(), out.end());
}

// One line of exiftool output taken apart. The group is exiftool's family 1 name, such as IFD0 or
// GPS, and is needed beside the id because the same number means different tags in different IFDs.
struct ReportedTag {
    std::string group;
    int id;
    std::string value;
};

// exiftool -n of a file: group, tag id and value of every tag with an id.
std::vector<ReportedTag> ExiftoolTags(const std::string& path) {
    std::vector<ReportedTag> tags;
    // -a keeps duplicate tags and -u unknown ones, so that nothing exiftool sees is left out of
    // the comparison. -n switches off the conversion to readable text, -D adds the decimal id and
    // -G1 the name of the IFD.
    std::istringstream lines(tiff_test::Run("exiftool -a -u -n -G1 -D -S -q '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        // "[IFD0] 271 Make: KIVO"
        const size_t close = line.find("] ");
        const size_t colon = line.find(": ");
        if (line.empty() || line[0] != '[' || close == std::string::npos ||
            colon == std::string::npos) {
            continue;
        }
        // For "[IFD0] 271 Make: KIVO" the bracket closes at 5, the id starts at 7 and the next
        // space is at 10, so the length is 10 - 5 - 2 = 3 and the id reads "271".
        const std::string id = line.substr(close + 2, line.find(' ', close + 2) - close - 2);
        // Tags without a numeric id have something else in this column. They have no entry in an
        // IFD to compare with, and std::stoi below would throw on them.
        if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) {
            continue;
        }
        // The value starts behind the first ": " of the line, so a value that has the same two
        // characters in it is still kept whole.
        tags.push_back({line.substr(1, close - 1), std::stoi(id), line.substr(colon + 2)});
    }
    return tags;
}

// Maps exiftool's group name to the manager's IFD. Null means either that the group is not one of
// the five names or that the manager has no such IFD, so callers must decide beforehand which
// groups they expect.
const XpTiffTagIFD* GroupIfd(const XpTiffTagManager& m, const std::string& group) {
    if (group == "IFD0") {
        return m.GetIfd(0);
    }
    if (group == "IFD1") {
        return m.GetIfd(1);
    }
    if (group == "ExifIFD") {
        return m.GetExifIfd();
    }
    if (group == "GPS") {
        return m.GetGpsIfd();
    }
    // The interoperability IFD hangs off the EXIF IFD and not off IFD0. The cast to the list type
    // is valid only after IsIfdList() has confirmed it, since the same tag could be held as
    // another kind of entry.
    if (group == "InteropIFD" && m.GetExifIfd()) {
        auto* e = m.GetExifIfd()->FindTag(kXpTiffTagInteropIfd, false);
        return e && e->IsIfdList() ? static_cast<XpTiffTagDataIFD*>(e)->GetIfd(0) : nullptr;
    }
    return nullptr;
}

// Reads the entry's data as an array of T's value type and appends it as doubles. Nothing here
// checks that T fits the entry: the switch in Numbers() has to pair each type code with the
// matching T, or the elements are read with the wrong size.
template <typename T>
void Append(const XpTiffTagDataBase& e, std::vector<double>& out) {
    const auto* v = static_cast<const typename XpTiffTagData<T>::Value*>(e.GetData());
    for (uint32_t i = 0; i < e.GetCount(); ++i) {
        if constexpr (std::is_same_v<T, XpTiffTagTypeRational> ||
                      std::is_same_v<T, XpTiffTagTypeSRational>) {
            // The numerator is converted first, so the division is done in floating point: 28/10
            // gives 2.8 and not 2. A zero denominator gives infinity or NaN instead of an integer
            // division trap.
            out.push_back(static_cast<double>(v[i].numerator) / v[i].denominator);
        } else {
            out.push_back(static_cast<double>(v[i]));
        }
    }
}

// The case labels are the type codes of the TIFF format. Text (2) and UNDEFINED (7) are left out
// because SameValue() deals with them before it comes here. A type without a case gives an empty
// list, which then differs in count from a number that exiftool reports.
std::vector<double> Numbers(const XpTiffTagDataBase& e) {
    std::vector<double> out;
    switch (e.GetType()) {
        case 1:
            Append<XpTiffTagTypeByte>(e, out);
            break;
        case 3:
            Append<XpTiffTagTypeShort>(e, out);
            break;
        case 4:
            Append<XpTiffTagTypeLong>(e, out);
            break;
        case 5:
            Append<XpTiffTagTypeRational>(e, out);
            break;
        case 6:
            Append<XpTiffTagTypeSByte>(e, out);
            break;
        case 8:
            Append<XpTiffTagTypeSShort>(e, out);
            break;
        case 9:
            Append<XpTiffTagTypeSLong>(e, out);
            break;
        case 10:
            Append<XpTiffTagTypeSRational>(e, out);
            break;
        case 11:
            Append<XpTiffTagTypeFloat>(e, out);
            break;
        case 12:
            Append<XpTiffTagTypeDouble>(e, out);
            break;
        default:
            break;
    }
    return out;
}

// Splits at white space, line ends included, and stops at the first thing that is not a number.
// That lets it take both a list on one line, "0 0 0.5 0.25 1 1", and exiftool's output of two tags
// on two lines.
std::vector<double> ParseNumbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    double d;
    while (in >> d) {
        out.push_back(d);
    }
    return out;
}

// Whether the entry holds what exiftool reported for it.
::testing::AssertionResult SameValue(const XpTiffTagDataBase& e, const ReportedTag& t) {
    const auto* bytes = static_cast<const char*>(e.GetData());
    // ASCII is compared up to the first zero, so the terminator that belongs to the stored count
    // plays no part in the comparison.
    if (e.GetType() == 2) {
        if (std::string(bytes) == t.value) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "text " << bytes;
    }
    if (e.GetType() == 7) {
        // As text, after an 8-byte character-code header, or as a list of byte values.
        const std::string raw(bytes, static_cast<size_t>(e.GetDataSize()));
        std::string list;
        // The element type is unsigned char so that a byte of 200 is listed as "200" and not as
        // "-56". The bytes 1 2 3 0 become "1 2 3 0", the way exiftool lists them.
        for (unsigned char c : raw) {
            list += (list.empty() ? "" : " ") + std::to_string(c);
        }
        if (std::string(bytes) == t.value || (raw.size() > 8 && raw.substr(8) == t.value) ||
            list == t.value) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "bytes " << list;
    }
    std::vector<double> mine = Numbers(e);
    // In the GPS IFD these ids are the latitude (2), the longitude (4) and the time stamp (7),
    // each stored as three rationals. The group must be tested too, because the same ids have
    // other meanings elsewhere.
    if (t.group == "GPS" && (t.id == 2 || t.id == 4 || t.id == 7)) {
        // exiftool converts degrees, minutes and seconds (or h:m:s) to one number.
        if (mine.size() != 3) {
            return ::testing::AssertionFailure() << "count " << mine.size();
        }
        if (t.id == 7) {
            char text[64];
            std::snprintf(text, sizeof text, "%02d:%02d:%s", static_cast<int>(mine[0]),
                          static_cast<int>(mine[1]), std::to_string(mine[2]).c_str());
            // The time is judged by its seconds: for "07:05:01.5" the text from position 6 is
            // "01.5", which is compared with the third rational. The formatted text serves as the
            // failure message.
            return std::fabs(mine[2] - std::stod(t.value.substr(6))) < 1e-9
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << text;
        }
        // 35, 30 and 12.312 become 35 + 0.5 + 0.00342 = 35.50342. No sign is applied, because the
        // hemisphere stands in a reference tag of its own and exiftool reports this tag without
        // it.
        mine = {mine[0] + mine[1] / 60 + mine[2] / 3600};
    }
    const std::vector<double> theirs = ParseNumbers(t.value);
    if (mine.size() != theirs.size()) {
        return ::testing::AssertionFailure() << "count " << mine.size();
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        // The tolerance is relative for values above 1 and absolute below: 1e-9 for an exposure
        // time of 0.008, but about 6.6e-5 for 65535. It absorbs the digits that are lost when
        // exiftool prints a rational or a float as decimal text.
        if (std::fabs(mine[i] - theirs[i]) > 1e-9 * std::max(1.0, std::fabs(theirs[i]))) {
            return ::testing::AssertionFailure() << "value " << i << " " << mine[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// exiftool -v3 of a block without what depends on where things stand: file names, sizes,
// addresses of the hex dumps and the values of the pointer tags.
std::string StructureDump(const std::string& path) {
    // Works line by line with two flags. The first skips everything up to the byte order line,
    // where the description of the block begins. The second remembers that the last numbered tag
    // line was a pointer, so that the hex dump below it can be dropped as well.
    std::istringstream lines(tiff_test::Run("exiftool -v3 '" + path + "'"));
    std::string line;
    std::string out;
    bool started = false;
    bool pointer = false;
    static const char* kPointers[] = {"ExifOffset", "GPSInfo", "InteropOffset", "ThumbnailOffset",
                                      "SubIFD"};
    while (std::getline(lines, line)) {
        if (!started) {
            started = line.find("ExifByteOrder") != std::string::npos;
            continue;
        }
        // The run of spaces and bars at the front shows how deep the line is nested. It is cut off
        // to examine the text and put back for the output, so a directory that moved to another
        // parent still makes the dumps differ.
        const size_t text = line.find_first_not_of(" |");
        if (text == std::string::npos) {
            continue;
        }
        std::string body = line.substr(text);
        const size_t colon = body.find(": ");
        // A hex dump line begins with at least four lower-case hex digits and a colon, as in
        // "001a: 49 49". The search for the first other character must end exactly at that colon,
        // so a line of ordinary text before a colon is not taken for an address.
        const bool hexDump = colon != std::string::npos && colon >= 4 &&
                             body.find_first_not_of("0123456789abcdef") == colon;
        if (hexDump) {
            // The bytes of a pointer are an offset, which may change when the block is laid out
            // anew. For other tags the bytes stay in the dump and just the address in front of
            // them goes.
            if (pointer) {
                continue;
            }
            body = body.substr(colon + 2);
        } else if (body.find(") ") != std::string::npos && std::isdigit(body[0])) {
            pointer = false;
            for (const char* name : kPointers) {
                if (body.find(name) != std::string::npos) {
                    pointer = true;
                    body = name;
                }
            }
        }
        out += line.substr(0, text) + body + "\n";
    }
    return out;
}

// A set is enough here: the order of the warnings and repeats of the same text do not matter, just
// whether the rewritten file brings a warning that the original does not have, or loses one.
std::set<std::string> ValidationWarnings(const std::string& path) {
    std::set<std::string> warnings;
    std::istringstream lines(tiff_test::Run("exiftool -validate -warning -a -q '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Warning", 0) == 0) {
            warnings.insert(line);
        }
    }
    return warnings;
}

// The parameter is the byte order, true for big-endian. GoogleTest makes a new fixture object for
// each test and parameter, so each one works on its own directory and a freshly made picture, and
// may change block_ without touching another test.
class ExiftoolBlockTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        jpeg_ = MakeExiftoolJpeg(dir_, GetParam());
        ASSERT_FALSE(jpeg_.empty()) << "exiftool or cjpeg failed";
        block_ = ExifBlock(jpeg_);
        // A TIFF header alone takes 8 bytes, so a block that is not longer holds no IFD. A failed
        // assertion in SetUp() also keeps the test body from running on an empty block.
        ASSERT_GT(block_.size(), 8u);
    }

    TempDir dir_;
    std::string jpeg_;
    std::vector<uint8_t> block_;
};

// Compares in both directions: first each tag that exiftool reports is looked up in the manager,
// then each entry of the visited IFDs is looked up among the reported ids. The first pass finds
// tags the reader lost, the second finds tags it made up.
TEST_P(ExiftoolBlockTest, ReadsWhatExiftoolReports) {
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block_.data(), block_.size(), kXpMakerNoteIfdWithHeader));
    EXPECT_EQ(manager.IsBigEndian(), GetParam());
    // Offsets are reported relative to the file, so exiftool reads the block by itself.
    const std::string blockPath = dir_.File("block.exif");
    tiff_test::WriteBytes(blockPath, block_);
    const std::vector<ReportedTag> reported = ExiftoolTags(blockPath);
    std::map<const XpTiffTagIFD*, std::set<int>> seen;
    int compared = 0;
    for (const ReportedTag& t : reported) {
        const XpTiffTagIFD* ifd = GroupIfd(manager, t.group);
        // These groups describe the file and not an IFD, so GroupIfd() gives null for them. They
        // have to be passed over before the assertion on the pointer.
        if (t.group == "JFIF" || t.group == "File") {
            continue;
        }
        ASSERT_NE(ifd, nullptr) << t.group;
        const XpTiffTagDataBase* e = ifd->FindTag(static_cast<uint16_t>(t.id), false);
        ASSERT_NE(e, nullptr) << t.group << " " << t.id;
        EXPECT_TRUE(SameValue(*e, t)) << t.group << " " << t.id << " exiftool: " << t.value;
        seen[ifd].insert(t.id);
        ++compared;
    }
    // Guards the loop itself: if exiftool's output could not be parsed, the list would be empty
    // and the comparison would pass without having looked at anything.
    EXPECT_GT(compared, 40);
    // Nothing beyond what exiftool sees, except the pointers to other IFDs.
    for (const auto& [ifd, ids] : seen) {
        for (int i = 0; i < ifd->GetEntryCount(); ++i) {
            const XpTiffTagDataBase* e = ifd->GetEntry(i);
            if (!e->IsIfdList()) {
                EXPECT_TRUE(ids.count(e->GetTag())) << e->GetTag();
            }
        }
    }
    // The derived values agree with exiftool's composite ones.
    const std::string gps = tiff_test::Run(
        "exiftool -n -s3 -Composite:GPSLatitude -Composite:GPSLongitude '" + jpeg_ + "'");
    const std::vector<double> position = ParseNumbers(gps);
    ASSERT_EQ(position.size(), 2u);
    XpGeoPosition mine;
    // Unlike the plain GPS tags, the composite ones carry the sign of the hemisphere. The picture
    // was made with S and W, so about -35.50342 and -139.7123 are expected, and a reader that
    // ignores the reference tags fails here.
    ASSERT_TRUE(manager.GetGeoPosition(&mine));
    EXPECT_NEAR(mine.GetLatitude(), position[0], 1e-9);
    EXPECT_NEAR(mine.GetLongitude(), position[1], 1e-9);
    double fNumber = 0.0;
    ASSERT_TRUE(manager.GetFNumber(&fNumber));
    EXPECT_DOUBLE_EQ(fNumber,
                     std::stod(tiff_test::Run("exiftool -n -s3 -FNumber '" + jpeg_ + "'")));
    std::string exposure = tiff_test::Run("exiftool -s3 -ExposureTime '" + jpeg_ + "'");
    // Removes the line end. If the output is nothing but line ends, find_last_not_of() returns
    // npos, npos + 1 wraps to 0 and the text becomes empty, so the call cannot throw.
    exposure.erase(exposure.find_last_not_of("\n") + 1);
    EXPECT_EQ(manager.FormatExposureText().ToMultiByte(), XpStringA(exposure.c_str()));
}

TEST_P(ExiftoolBlockTest, WrittenBackReadsTheSameAndValidates) {
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block_.data(), block_.size(), kXpMakerNoteIfdWithHeader));
    ASSERT_EQ(manager.GetIfdCount(), 2);
    // The thumbnail goes right behind the block, where JPEGInterchangeFormat says.
    XpTiffTagIFD& ifd1 = *manager.GetIfd(1);
    const uint32_t thumbOffset = ifd1.FindLong(513, false, 0);
    const uint32_t thumbLength = ifd1.FindLong(514, false, 0);
    // The sum is formed in 64 bits, because two 32-bit values read from a file could wrap around
    // and slip under the limit. The check must come before the iterators further down that copy
    // the thumbnail.
    ASSERT_LE(uint64_t{thumbOffset} + thumbLength, block_.size());
    // The thumbnail is not an entry and the writer does not carry it along, so its new place is
    // computed by hand: 8 bytes of header plus both IFDs with their values. Tag 513 has to be set
    // before writing. It already exists as one LONG, so the change does not alter the size, which
    // the comparison with the returned size confirms.
    const int64_t blockSize =
        8 + manager.GetIfd(0)->GetWriteSize(true) + manager.GetIfd(1)->GetWriteSize(true);
    ASSERT_EQ(ifd1.SetLong(513, static_cast<uint32_t>(blockSize)), kXpOk);

    std::vector<uint8_t> written;
    ASSERT_EQ(manager.WriteToBuffer(written), blockSize);
    written.insert(written.end(), block_.begin() + thumbOffset,
                   block_.begin() + thumbOffset + thumbLength);

    const std::string before = dir_.File("before.jpg");
    const std::string after = dir_.File("after.jpg");
    const std::vector<uint8_t> original = tiff_test::ReadBytes(jpeg_);
    tiff_test::WriteBytes(before, original);
    tiff_test::WriteBytes(after, tiff_test::SpliceExif(original, written));
    const std::string dump = StructureDump(after);
    // Looks for one known value first, since two dumps that are both empty would be equal too. The
    // rationals must come through as stored, 1539/125 and not a rounded 12312/1000.
    EXPECT_NE(dump.find("GPSLatitude = 35 30 12.312 (35/1 30/1 1539/125)"), std::string::npos)
        << dump;
    EXPECT_EQ(dump, StructureDump(before));
    EXPECT_EQ(tiff_test::Run("exiftool -b -ThumbnailImage '" + after + "'"),
              tiff_test::Run("exiftool -b -ThumbnailImage '" + before + "'"));
    EXPECT_EQ(ValidationWarnings(after), ValidationWarnings(before));

    // Read back and written again, the block is the same bytes.
    XpTiffTagManager again;
    // The buffer now has the thumbnail behind the block, and the second writing does not. That is
    // why the comparison below runs over the length of the second block and not over the whole of
    // the first buffer.
    ASSERT_TRUE(again.ReadMemory(written.data(), written.size(), kXpMakerNoteIfdWithHeader));
    std::vector<uint8_t> second;
    ASSERT_EQ(again.WriteToBuffer(second), blockSize);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), written.begin()));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExiftoolBlockTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

// IFD0 -> EXIF IFD -> maker note, laid out by hand. `header` < 0 writes no maker-note header.
struct MakerNoteBlock {
    // The block together with the count that the EXIF IFD declares for its maker note, header
    // included. A maker note kept as bytes must come back with exactly this count.
    std::vector<uint8_t> bytes;
    uint32_t makerNoteSize;
};

// Builds in big-endian order. A header value from 0 up becomes the version in the maker-note
// header, a negative one leaves the note starting directly with its IFD. The broken variant puts
// its bad entry last, so the two good entries before it can still be read.
MakerNoteBlock BuildMakerNoteBlock(int header, bool brokenMakerIfd = false) {
    TiffBuilder b(true);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    const int maker = b.AddIfd();
    b.AddAscii(ifd0, 271, "KIVO");
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddValues<uint16_t>(exif, 40961, 3, {1});
    b.AddMakerNote(exif, maker);
    if (header >= 0) {
        b.SetPrefix(maker, tiff_test::MakerNoteHeader(static_cast<uint8_t>(header)));
    }
    b.AddValues<uint8_t>(maker, 4096, 7, {1});
    b.AddValues<uint32_t>(maker, 8194, 4, {0x12345678});
    if (brokenMakerIfd) {
        b.AddValues<uint16_t>(maker, 9000, 99, {1});  // an unknown type ends the IFD
    }
    MakerNoteBlock out{b.Build(), 0};
    std::vector<uint8_t>& block = out.bytes;
    // The maker note is the second entry of the EXIF IFD: its count field.
    const size_t countField = b.EntryPosition(exif, 1) + 4;
    out.makerNoteSize = uint32_t{block[countField]} << 24 | uint32_t{block[countField + 1]} << 16 |
                        uint32_t{block[countField + 2]} << 8 | block[countField + 3];
    return out;
}

// The table pins down three modes. Mode 0 makes an IFD of a note with a version 0 header and keeps
// others as bytes, mode 1 keeps even that one as bytes, and mode 2 reads an IFD from the first
// byte on. In the two cases where both flags are false the entry is still there, but it has
// neither an IFD nor type 7.
TEST(XpTiffTagManagerMakerNote, ModesDecideWhetherTheMakerNoteIsAnIfd) {
    struct Case {
        const char* name;
        int header;
        int mode;
        bool broken;
        bool asIfd;    // an IFD with the maker-note values
        bool asBytes;  // UNDEFINED bytes
    } cases[] = {
        {"header v0, mode 0", 0, 0, false, true, false},
        {"header v2, mode 0", 2, 0, false, false, true},
        {"no header, mode 0", -1, 0, false, false, true},
        {"header v0, mode 1", 0, 1, false, false, true},
        {"no header, mode 2", -1, 2, false, true, false},
        {"header v2, mode 2", 2, 2, false, false, false},  // read from its first byte: fails
        {"broken IFD, mode 0", 0, 0, true, true, false},   // kept with what was read
        {"broken IFD, mode 2", 0, 2, true, false, false},  // dropped
    };
    for (const Case& c : cases) {
        const MakerNoteBlock block = BuildMakerNoteBlock(c.header, c.broken);
        XpTiffTagManager manager;
        ASSERT_TRUE(manager.ReadMemory(block.bytes.data(), block.bytes.size(), c.mode)) << c.name;
        const XpTiffTagDataBase* entry = manager.GetExifIfd()->FindTag(kXpTiffTagMakerNote, false);
        ASSERT_NE(entry, nullptr) << c.name;
        const XpTiffTagIFD* makerNote = manager.GetMakerNoteIfd();
        EXPECT_EQ(makerNote != nullptr, c.asIfd) << c.name;
        if (c.asIfd) {
            EXPECT_TRUE(makerNote->IsMakerNote());
            // The default of 0 differs from the stored number, so a missing tag cannot pass for
            // the right value.
            EXPECT_EQ(makerNote->FindLong(8194, false, 0), 0x12345678u) << c.name;
            EXPECT_TRUE(manager.IsMakerNoteFlagSet());
        }
        EXPECT_EQ(entry->GetType() == 7, c.asBytes) << c.name;
        if (c.asBytes) {
            EXPECT_EQ(entry->GetCount(), block.makerNoteSize) << c.name;
            // Nine characters are compared, the part of the header that does not depend on the
            // version. The result has to equal the case's setting in both directions: a note built
            // without a header must not begin with it either.
            EXPECT_EQ(std::memcmp(entry->GetData(), "KIVO DSC ", 9) == 0, c.header >= 0);
        }
    }
}

TEST(XpTiffTagManagerMakerNote, EmptyMakerNoteDisappears) {
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    // An UNDEFINED entry with count 0 has no bytes that could be read as an IFD or kept. The test
    // also looks at the entry added behind it, which shows that dropping one entry does not end
    // the reading of its IFD.
    b.Add(exif, kXpTiffTagMakerNote, 7, 0, {}, 1);
    b.AddValues<uint16_t>(exif, 40961, 3, {1});
    const std::vector<uint8_t> block = b.Build();
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), 0));
    EXPECT_FALSE(manager.GetExifIfd()->HasTag(kXpTiffTagMakerNote, false));
    EXPECT_EQ(manager.GetExifIfd()->FindShort(40961, false, 0), 1);
}

// Reads without a bounds check, so the caller must know that both bytes lie inside the block. With
// the bytes 12 34 the result is 0x1234 in big-endian order and 0x3412 in little-endian order.
uint16_t Get16(const std::vector<uint8_t>& b, size_t at, bool big) {
    return big ? static_cast<uint16_t>(b[at] << 8 | b[at + 1])
               : static_cast<uint16_t>(b[at + 1] << 8 | b[at]);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at, bool big) {
    // Puts two 16-bit halves together, with the half at the lower address on top in big-endian
    // order. The bytes 12 34 56 78 give 0x12345678 there and 0x78563412 in little-endian order.
    return big ? (uint32_t{Get16(b, at, true)} << 16 | Get16(b, at + 2, true))
               : (uint32_t{Get16(b, at + 2, false)} << 16 | Get16(b, at, false));
}

TEST(XpTiffTagManagerMakerNote, WrittenAsUndefinedWithItsSizeAndReadBack) {
    const MakerNoteBlock block = BuildMakerNoteBlock(0);
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(block.bytes.data(), block.bytes.size(), 0));
    const int64_t makerSize = manager.GetMakerNoteIfd()->GetWriteSize(true);
    // 18 is the 12-byte maker-note header, the 2-byte entry count and the 4-byte link to a next
    // IFD. Each of the two entries adds 12 bytes. Their values, one byte and one LONG, fit into
    // the entries, so the total is 42.
    EXPECT_EQ(makerSize, 18 + 2 * 12);
    std::vector<uint8_t> written;
    ASSERT_GT(manager.WriteToBuffer(written), 0);

    TempDir dir;
    const std::string path = dir.File("written.exif");
    tiff_test::WriteBytes(path, written);
    const std::string dump = tiff_test::Run("exiftool -v3 '" + path + "'");
    // In memory the maker note is an IFD, but in the written block its entry must have type
    // UNDEFINED and the size of the whole note as its count, here undef[42]. A LONG pointer
    // instead would show up in this line of the dump.
    const std::string expected = "Tag 0x927c (" + std::to_string(makerSize) + " bytes, undef[" +
                                 std::to_string(makerSize) + "])";
    EXPECT_NE(dump.find(expected), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Warning"), std::string::npos) << dump;

    XpTiffTagManager again;
    ASSERT_TRUE(again.ReadMemory(written.data(), written.size(), 0));
    ASSERT_NE(again.GetMakerNoteIfd(), nullptr);
    EXPECT_EQ(again.GetMakerNoteIfd()->FindLong(8194, false, 0), 0x12345678u);
    EXPECT_TRUE(again.IsMakerNoteFlagSet());
}

// The value field of the first entry with `tag` in the IFD at `ifd` of a little-endian block.
size_t ValueFieldOf(const std::vector<uint8_t>& b, size_t ifd, uint16_t tag) {
    // Entry i starts at ifd + 2 + 12 * i, behind the 2-byte entry count, and its value field 8
    // bytes later: for an IFD at 8 the first value field is at 18. A missing tag is recorded as a
    // test failure and gives 0.
    const uint16_t n = Get16(b, ifd, false);
    for (uint16_t i = 0; i < n; ++i) {
        if (Get16(b, ifd + 2 + 12 * i, false) == tag) {
            return ifd + 2 + 12 * i + 8;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Builds the tree from the inside out, because each AddIfd() or SetTag() takes over the object it
// is given. With a version 2 header, offsets inside the maker note count from its first byte,
// while the offset of the note itself still counts from the TIFF header. Both the note's IFD and
// the preview IFD below it are checked for this.
TEST(XpTiffTagManagerMakerNote, VersionTwoCountsOffsetsFromTheMakerNote) {
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.CreateEmpty());
    manager.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    auto exifList = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagExifIfd);
    auto exif = std::make_unique<XpTiffTagIFD>();
    ASSERT_EQ(exif->SetShort(40961, 1), kXpOk);
    auto makerList = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagMakerNote);
    auto maker = std::make_unique<XpTiffTagIFD>();
    maker->SetMakerNote(true);
    maker->SetMakerNoteVersion(2);
    ASSERT_EQ(maker->SetLong(8194, 7), kXpOk);
    // With its terminator the text takes 9 bytes, more than the 4 that fit into an entry, so the
    // writer has to store an offset. The preview's text is just as long for the same reason: a
    // value inside the entry would not show where offsets count from.
    ASSERT_EQ(maker->SetAscii(4097, "abcdefgh", -1), kXpOk);
    auto previewList = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagMakerNoteSubIfd);
    auto preview = std::make_unique<XpTiffTagIFD>();
    ASSERT_EQ(preview->SetLong(136, 0), kXpOk);
    ASSERT_EQ(preview->SetAscii(137, "xyz12345", -1), kXpOk);
    previewList->AddIfd(std::move(preview));
    maker->SetTag(std::move(previewList));
    // The size must be taken before the next line moves the IFD into its list, after which the
    // local pointer is null. It is compared later with the count in the written entry.
    const int64_t makerSize = maker->GetWriteSize(true);
    makerList->AddIfd(std::move(maker));
    exif->SetTag(std::move(makerList));
    exifList->AddIfd(std::move(exif));
    manager.GetIfd(0)->SetTag(std::move(exifList));
    std::vector<uint8_t> w;
    ASSERT_GT(manager.WriteToBuffer(w), 0);

    // IFD0 stands right behind the 8-byte header. Seen from a value field, the type of the same
    // entry is 6 bytes back and its count 4 bytes back, which the next checks use.
    const size_t exifPos = Get32(w, ValueFieldOf(w, 8, kXpTiffTagExifIfd), false);
    const size_t makerField = ValueFieldOf(w, exifPos, kXpTiffTagMakerNote);
    EXPECT_EQ(Get16(w, makerField - 6, false), 7);  // UNDEFINED
    EXPECT_EQ(Get32(w, makerField - 4, false), static_cast<uint32_t>(makerSize));
    const size_t makerPos = Get32(w, makerField, false);
    ASSERT_EQ(std::memcmp(&w[makerPos], "KIVO DSC \0\x02\0", 12), 0);
    const size_t makerIfd = makerPos + 12;
    EXPECT_EQ(
        std::memcmp(&w[makerPos + Get32(w, ValueFieldOf(w, makerIfd, 4097), false)], "abcdefgh", 9),
        0);
    // Tag 45096 leads to the preview IFD. Its offset is relative to the note, so makerPos is added
    // to get a position in the buffer, and added again for the offset that the preview IFD holds
    // itself.
    const size_t previewPos = makerPos + Get32(w, ValueFieldOf(w, makerIfd, 45096), false);
    EXPECT_EQ(std::memcmp(&w[makerPos + Get32(w, ValueFieldOf(w, previewPos, 137), false)],
                          "xyz12345", 9),
              0);
    // Six bytes are the least an IFD takes, an entry count and a link. The preview IFD has to
    // begin inside the declared size of the note, or a program that copies the note by its count
    // would leave the IFD behind.
    EXPECT_LE(previewPos + 6, makerPos + static_cast<size_t>(makerSize));

    // The in-place writer finds the preview offset the same way and stores it relative too.
    XpMemoryFile stream(w.data(), static_cast<int64_t>(w.size()), XpBufferOwnership::kBorrowed);
    ASSERT_EQ(XpImageIoSetMakerNotePreviewOffset(stream, 0, 5000), kXpOk);
    EXPECT_EQ(Get32(w, ValueFieldOf(w, previewPos, 136), false), 5000 - makerPos);
}

// Another maker's maker note kept as bytes keeps its offset from the TIFF header when the block
// is written again (its own offsets count from there), even when the IFDs before it grew; the
// rest goes around it.
TEST(XpTiffTagManagerMakerNote, AnotherMakersNoteKeepsItsOffsetWhenWritten) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TiffBuilder b(big);
        const int ifd0 = b.AddIfd();
        const int exif = b.AddIfd();
        b.AddAscii(ifd0, 271, "Acme");  // a maker whose notes exiftool does not read
        b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
        b.AddValues<uint16_t>(exif, 40961, 3, {1});
        // 13 is odd, so the first 256 bytes of the pattern i * 13 + 5 (5, 18, 31, ...) all differ,
        // and a note written even one byte off is noticed. The odd length of 301 also leaves the
        // writer to cope with an uneven end.
        std::vector<uint8_t> note(301);
        for (size_t i = 0; i < note.size(); ++i) {
            note[i] = static_cast<uint8_t>(i * 13 + 5);
        }
        b.Add(exif, kXpTiffTagMakerNote, 7, static_cast<uint32_t>(note.size()), note, 1);
        const std::vector<uint8_t> block = b.Build();
        const size_t field = b.EntryPosition(exif, 1) + 8;
        // The place of the note in the original block, taken from the value field of its entry.
        // The written block is later examined at this same position, and the first comparison
        // makes sure that the builder really put the note there.
        const uint32_t at = Get32(block, field, big);
        ASSERT_EQ(std::memcmp(&block[at], note.data(), note.size()), 0);

        XpTiffTagManager manager;
        ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), kXpMakerNoteIfdWithHeader));
        // IFD0 and its values grow beyond where the maker note stands.
        const std::string description(400, 'd');
        ASSERT_EQ(manager.GetIfd(0)->SetAscii(270, description.c_str(), -1), kXpOk);
        ASSERT_EQ(manager.GetIfd(0)->SetAscii(305, "software", -1), kXpOk);
        ASSERT_EQ(manager.GetExifIfd()->SetAscii(36867, "2001:02:03 04:05:06", -1), kXpOk);
        // Writing from a clone tests one thing more: the copy must carry the fixed offset along
        // with the bytes. If it were lost, the note would be laid out like an ordinary value and
        // move behind the longer description.
        const std::unique_ptr<XpTiffTagManager> copy = manager.Clone();
        ASSERT_NE(copy, nullptr);
        std::vector<uint8_t> written;
        const int64_t size = copy->WriteToBuffer(written);
        // The announced size must match what is written even though the layout goes around a fixed
        // block. The next assertion makes sure that the note lies inside the buffer before
        // memcmp() reads it.
        ASSERT_EQ(size, copy->GetWrittenSize());
        ASSERT_GE(static_cast<size_t>(size), at + note.size());
        EXPECT_EQ(std::memcmp(&written[at], note.data(), note.size()), 0);

        XpTiffTagManager again;
        ASSERT_TRUE(again.ReadMemory(written.data(), written.size(), kXpMakerNoteIfdWithHeader));
        const XpTiffTagDataBase* read = again.GetExifIfd()->FindTag(kXpTiffTagMakerNote, false);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetFixedOffset(), at);
        EXPECT_EQ(read->GetDataSize(), static_cast<int64_t>(note.size()));
        EXPECT_EQ(XpToUtf8(again.GetIfd(0)->FindAscii(270, false)), description);
        EXPECT_EQ(XpToUtf8(again.GetIfd(0)->FindAscii(271, false)), "Acme");
        EXPECT_EQ(XpToUtf8(again.GetExifIfd()->FindAscii(36867, false)), "2001:02:03 04:05:06");
        EXPECT_EQ(again.GetExifIfd()->FindShort(40961, false, 0), 1);

        // exiftool reads the written block as the original: no complaint but the one that it
        // does not know the maker note.
        TempDir dir;
        tiff_test::WriteBytes(dir.File("original.exif"), block);
        tiff_test::WriteBytes(dir.File("written.exif"), written);
        const auto warnings = [&](const std::string& name) {
            return tiff_test::Run("exiftool -a -G1 -s -Warning '" + dir.File(name) + "'");
        };
        EXPECT_EQ(warnings("written.exif"), warnings("original.exif"));
        EXPECT_EQ(tiff_test::Run("exiftool -s3 -Make '" + dir.File("written.exif") + "'"),
                  "Acme\n");
    }
}

// The tags are set out of order, 306 first, and one value of each kind is used: longer than an
// entry with an odd length, short enough to stay inside, a single number and a list of two IFDs.
// Positions are then computed by hand: the entries start at 10, behind the 8-byte header and the
// 2-byte count, and are 12 bytes apart.
TEST(XpTiffTagManagerWrite, LayoutIsSortedPaddedAndEven) {
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.CreateEmpty());
    manager.SetByteOrder(1);
    manager.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    XpTiffTagIFD& ifd0 = *manager.GetIfd(0);
    ASSERT_EQ(ifd0.SetAscii(306, "2006:03:09 07:05:01", -1), kXpOk);
    ASSERT_EQ(ifd0.SetAscii(271, "ABCD", -1), kXpOk);  // 5 bytes
    ASSERT_EQ(ifd0.SetAscii(272, "XY", -1), kXpOk);    // 3 bytes, inline
    ASSERT_EQ(ifd0.SetShort(274, 6), kXpOk);
    auto subs = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagSubIfds);
    for (uint16_t width : {160, 320}) {
        auto sub = std::make_unique<XpTiffTagIFD>();
        ASSERT_EQ(sub->SetLong(256, width), kXpOk);
        subs->AddIfd(std::move(sub));
    }
    ifd0.SetTag(std::move(subs));

    std::vector<uint8_t> w;
    const int64_t size = manager.WriteToBuffer(w);
    ASSERT_EQ(size, static_cast<int64_t>(w.size()));
    EXPECT_EQ(size, 8 + manager.GetIfd(0)->GetWriteSize(true));
    // The header in big-endian order: "MM", the number 42 (which is '*' in ASCII) and the offset 8
    // of the first IFD.
    ASSERT_EQ(std::memcmp(w.data(), "MM\0*\0\0\0\x08", 8), 0);
    ASSERT_EQ(Get16(w, 8, true), 5);
    const uint16_t order[] = {271, 272, 274, 306, 330};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get16(w, 10 + 12 * i, true), order[i]);
    }
    // Make: count 5 out of line, the next value 6 bytes further.
    EXPECT_EQ(Get32(w, 10 + 4, true), 5u);
    const uint32_t make = Get32(w, 10 + 8, true);
    EXPECT_EQ(std::memcmp(&w[make], "ABCD\0\0", 6), 0);
    // 10 + 36 is the fourth entry, tag 306. Its text follows the 5 bytes of tag 271 at a distance
    // of 6, because one zero is added to keep the next offset even, as TIFF asks for.
    EXPECT_EQ(Get32(w, 10 + 36 + 8, true), make + 6);
    // Model: inline with a zero after it.
    EXPECT_EQ(std::memcmp(&w[10 + 12 + 8], "XY\0\0", 4), 0);
    // SubIFDs: LONG, count 2, an array of two offsets.
    EXPECT_EQ(Get16(w, 10 + 48 + 2, true), 4);
    EXPECT_EQ(Get32(w, 10 + 48 + 4, true), 2u);
    const uint32_t array = Get32(w, 10 + 48 + 8, true);
    for (int i = 0; i < 2; ++i) {
        // Each element of the array is the position of one IFD. The widths 160 and 320 tell the
        // two apart, so the check also shows that they are written in the order in which they were
        // added. sub + 2 + 8 is the value field of the first entry.
        const uint32_t sub = Get32(w, array + 4 * i, true);
        EXPECT_EQ(sub % 2, 0u);
        EXPECT_EQ(Get16(w, sub, true), 1);
        EXPECT_EQ(Get32(w, sub + 2 + 8, true), i == 0 ? 160u : 320u);
    }
    EXPECT_EQ(make % 2, 0u);
    EXPECT_EQ(array % 2, 0u);

    TempDir dir;
    const std::string path = dir.File("layout.tif");
    tiff_test::WriteBytes(path, w);
    const std::string dump = tiff_test::Run("exiftool -v3 '" + path + "'");
    // 0x014a is tag 330, and 8 bytes are the two 32-bit offsets. The name SubIFD1 in the next line
    // is exiftool's for the second of them, which proves that it followed both.
    EXPECT_NE(dump.find("Tag 0x014a (8 bytes, int32u[2])"), std::string::npos) << dump;
    EXPECT_NE(dump.find("SubIFD1 directory with 1 entries"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Warning"), std::string::npos) << dump;
}

// A GPS IFD with the given latitude and 139 degrees east.
std::vector<uint8_t> GpsBlock(char ref, std::initializer_list<uint32_t> latitude) {
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int gps = b.AddIfd();
    b.AddPointer(ifd0, kXpTiffTagGpsIfd, gps);
    b.AddAscii(gps, 1, std::string(1, ref));
    // The list is read in pairs of numerator and denominator, so six numbers make three rationals:
    // {35, 1, 3050, 100, 0, 1} is 35 degrees, 30.5 minutes and 0 seconds. The longitude stays
    // fixed to keep the cases about the latitude.
    b.AddValues<uint32_t>(gps, 2, 5, latitude);
    b.AddAscii(gps, 3, "E");
    b.AddValues<uint32_t>(gps, 4, 5, {139, 1, 0, 1, 0, 1});
    return b.Build();
}

TEST(XpTiffTagManagerGps, PositionFromDegreesMinutesAndSeconds) {
    // Two cases differ just in where a zero denominator stands: seconds of 0/0 count as zero,
    // degrees of 35/0 make the position invalid. A latitude beyond 90 and a reference letter other
    // than N or S are refused as well. Fractions may stand in a higher part: 3550/100 degrees is
    // 35.5.
    struct Case {
        char ref;
        std::initializer_list<uint32_t> latitude;
        bool valid;
        double expected;
    } cases[] = {
        {'N', {35, 1, 30, 1, 0, 1}, true, 35.5},
        {'N', {35, 1, 3050, 100, 0, 1}, true, 35.0 + 30.5 / 60.0},
        {'S', {35, 1, 30, 1, 0, 1}, true, -35.5},
        // Each part is its own rational: seconds in hundredths.
        {'N', {35, 1, 30, 1, 1234, 100}, true, 35.5 + 12.34 / 3600.0},
        {'N', {3550, 100, 0, 1, 0, 1}, true, 35.5},
        {'N', {35, 1, 0, 0, 0, 0}, true, 35.0},
        {'N', {91, 1, 0, 1, 0, 1}, false, 0.0},
        {'N', {35, 0, 30, 1, 0, 1}, false, 0.0},
        {'X', {35, 1, 30, 1, 0, 1}, false, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = GpsBlock(c.ref, c.latitude);
        XpTiffTagManager manager;
        ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), 0));
        XpGeoPosition position(1.0, 2.0);
        EXPECT_EQ(manager.GetGeoPosition(&position), c.valid) << c.expected;
        if (c.valid) {
            EXPECT_NEAR(position.GetLatitude(), c.expected, 1e-12);
            EXPECT_DOUBLE_EQ(position.GetLongitude(), 139.0);
        } else {
            // On failure the caller's position must be left as it was, which is why it starts with
            // values that no case would produce.
            EXPECT_EQ(position, XpGeoPosition(1.0, 2.0));
        }
    }
    XpTiffTagManager empty;
    XpGeoPosition position(1.0, 2.0);
    EXPECT_FALSE(empty.GetGeoPosition(&position));
}

TEST(XpTiffTagManagerGps, RecordCopiedIntoANewBlockReadsTheSameInExiftool) {
    TempDir dir;
    const std::string jpeg = MakeExiftoolJpeg(
        dir, false, "-GPSSatellites=7 -GPSDifferential#=1 -GPSSpeedRef=K -GPSSpeed=12.25");
    ASSERT_FALSE(jpeg.empty());
    const std::vector<uint8_t> source = ExifBlock(jpeg);
    XpTiffTagManager manager;
    ASSERT_TRUE(manager.ReadMemory(source.data(), source.size(), 0));
    ASSERT_NE(manager.GetGpsIfd(), nullptr);
    XpGPSInfo info;
    manager.GetGpsIfd()->ReadGpsData(info);
    EXPECT_TRUE(info.latitude.present);
    // The seconds of 35.50342 degrees are stored as 1539/125. Finding 125 here means that the
    // record keeps the rational itself and not a number that would have to be turned into a new
    // fraction when written.
    EXPECT_EQ(info.latitude.denominators[2], 125u);
    EXPECT_EQ(info.dateStamp.value, XpStringA("2006:03:09"));

    XpTiffTagManager copy;
    ASSERT_TRUE(copy.CreateEmpty());
    copy.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    // WriteGpsData() is called on an IFD, so an empty GPS IFD has to hang below IFD0 first.
    // GetGpsIfd() then finds it through the pointer tag.
    auto list = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagGpsIfd);
    list->AddIfd(std::make_unique<XpTiffTagIFD>());
    copy.GetIfd(0)->SetTag(std::move(list));
    ASSERT_EQ(copy.GetGpsIfd()->WriteGpsData(info), kXpOk);
    std::vector<uint8_t> written;
    ASSERT_GT(copy.WriteToBuffer(written), 0);

    const std::string a = dir.File("a.exif");
    const std::string b = dir.File("b.exif");
    tiff_test::WriteBytes(a, source);
    tiff_test::WriteBytes(b, written);
    auto gpsTags = [](const std::string& path) {
        std::string out;
        for (const ReportedTag& t : ExiftoolTags(path)) {
            if (t.group == "GPS") {
                out += std::to_string(t.id) + "=" + t.value + "\n";
            }
        }
        return out;
    };
    const std::string expected = gpsTags(a);
    // Tag 8 holds the satellites and tag 30 the differential correction, both passed to exiftool
    // as extra arguments. Finding them in the source first makes sure that the comparison is not
    // between two lists that both lack them.
    EXPECT_NE(expected.find("8=7"), std::string::npos) << expected;
    EXPECT_NE(expected.find("30=1"), std::string::npos) << expected;
    EXPECT_EQ(gpsTags(b), expected);
}

TEST(XpTiffTagManagerLookups, ImageUniqueId) {
    // The id has to be 32 hex digits in either case. The first 16 become the high half and the
    // last 16 the low half. One digit too few or a letter beyond f is an unsupported layout, while
    // an empty text counts as missing, the same as having no EXIF IFD at all.
    struct Case {
        const char* text;  // null: no EXIF IFD
        XpResult result;
        uint64_t high, low;
    } cases[] = {
        {"0123456789abcdefFEDCBA9876543210", kXpOk, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull},
        {"0123456789abcdef0123456789abcde", kXpErrUnsupportedLayout, 0, 0},
        {"0123456789abcdeg0123456789abcdef", kXpErrUnsupportedLayout, 0, 0},
        {"", kXpErrMarkerNotFound, 0, 0},
        {nullptr, kXpErrMarkerNotFound, 0, 0},
    };
    for (const Case& c : cases) {
        XpTiffTagManager manager;
        ASSERT_TRUE(manager.CreateEmpty());
        manager.GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
        if (c.text) {
            auto list = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagExifIfd);
            auto exif = std::make_unique<XpTiffTagIFD>();
            ASSERT_EQ(exif->SetAscii(42016, c.text, -1), kXpOk);
            list->AddIfd(std::move(exif));
            manager.GetIfd(0)->SetTag(std::move(list));
        }
        uint64_t high = 0;
        uint64_t low = 0;
        EXPECT_EQ(manager.GetImageUniqueId(&high, &low), c.result) << (c.text ? c.text : "none");
        EXPECT_EQ(high, c.high);
        EXPECT_EQ(low, c.low);
    }
}

// IFDs in a tree and the depth of its deepest path.
void Measure(const XpTiffTagIFD& ifd, int depth, int* count, int* maxDepth) {
    // Counts the IFD itself and then goes down into each list entry. An entry whose list is empty
    // adds nothing, so pointers that the reader refused to follow do not show in the count. The
    // caller has to set both results to zero first.
    ++*count;
    *maxDepth = std::max(*maxDepth, depth);
    for (int i = 0; i < ifd.GetEntryCount(); ++i) {
        const XpTiffTagDataBase* e = ifd.GetEntry(i);
        if (e->IsIfdList()) {
            const auto* list = static_cast<const XpTiffTagDataIFD*>(e);
            for (int j = 0; j < list->GetIfdCount(); ++j) {
                Measure(*list->GetIfd(j), depth + 1, count, maxDepth);
            }
        }
    }
}

int CountIfds(const XpTiffTagManager& m, int* maxDepth) {
    int count = 0;
    *maxDepth = 0;
    // The IFDs of the top-level chain have depth 1, so an EXIF IFD has depth 2 and its maker note
    // 3. A manager without IFDs gives 0 for both numbers.
    for (int i = 0; i < m.GetIfdCount(); ++i) {
        Measure(*m.GetIfd(i), 1, &count, maxDepth);
    }
    return count;
}

TEST(XpTiffTagManagerDamage, CyclesEndTheRead) {
    struct Case {
        const char* name;
        int ifds;   // expected top-level IFDs
        int total;  // expected IFDs in the tree
    };
    // IFD0 pointing at itself as its next IFD.
    {
        TiffBuilder b(false);
        const int ifd0 = b.AddIfd();
        b.AddValues<uint16_t>(ifd0, 274, 3, {1});
        b.Chain(ifd0, ifd0);
        const std::vector<uint8_t> block = b.Build();
        XpTiffTagManager m;
        ASSERT_TRUE(m.ReadMemory(block.data(), block.size(), 0));
        EXPECT_EQ(m.GetIfdCount(), 1);
    }
    // IFD1 leading back to IFD0; the EXIF IFD of IFD0 pointing at IFD0 and its interoperability
    // pointer at itself.
    {
        TiffBuilder b(true);
        const int ifd0 = b.AddIfd();
        const int ifd1 = b.AddIfd();
        const int exif = b.AddIfd();
        // Three links lead back to places already read: IFD1 to IFD0 as its next IFD, the EXIF IFD
        // to itself, and the EXIF IFD to IFD0 through SubIFDs, this one with type 13, the IFD
        // type. Three different IFDs exist, so three are expected in the tree.
        b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
        b.AddPointer(exif, kXpTiffTagInteropIfd, exif);
        b.AddPointer(exif, kXpTiffTagSubIfds, ifd0, 13);
        b.AddValues<uint16_t>(exif, 40961, 3, {1});
        b.AddValues<uint16_t>(ifd1, 259, 3, {6});
        b.Chain(ifd0, ifd1);
        b.Chain(ifd1, ifd0);
        const std::vector<uint8_t> block = b.Build();
        XpTiffTagManager m;
        ASSERT_TRUE(m.ReadMemory(block.data(), block.size(), 0));
        EXPECT_EQ(m.GetIfdCount(), 2);
        int depth = 0;
        EXPECT_EQ(CountIfds(m, &depth), 3);
        ASSERT_NE(m.GetExifIfd(), nullptr);
        EXPECT_EQ(m.GetExifIfd()->FindShort(40961, false, 0), 1);
        // The pointer entries stay, without IFDs, and are not written.
        std::vector<uint8_t> written;
        ASSERT_GT(m.WriteToBuffer(written), 0);
        XpTiffTagManager again;
        ASSERT_TRUE(again.ReadMemory(written.data(), written.size(), 0));
        EXPECT_EQ(CountIfds(again, &depth), 3);
        EXPECT_FALSE(again.GetExifIfd()->HasTag(kXpTiffTagInteropIfd, false));
    }
}

TEST(XpTiffTagManagerDamage, SharedSubIfdsAreBoundedInNumberAndDepth) {
    // Every IFD of a chain of ten points 200 times at the next: read naively that is 200^9 IFDs.
    TiffBuilder b(false);
    std::vector<int> ifds;
    for (int i = 0; i < 10; ++i) {
        ifds.push_back(b.AddIfd());
    }
    for (int i = 0; i + 1 < 10; ++i) {
        std::vector<uint32_t> none;
        b.AddValues<uint16_t>(ifds[i], 274, 3, {1});
        // 800 zero bytes are room for 200 LONG offsets. The positions of the IFDs are not known
        // until Build() has laid out the block, so the real offsets are patched in afterwards.
        b.Add(ifds[i], kXpTiffTagSubIfds, 4, 200, std::vector<uint8_t>(800), 4);
    }
    std::vector<uint8_t> block = b.Build();
    // Point every offset of each SubIFDs entry at the next IFD.
    for (int i = 0; i + 1 < 10; ++i) {
        // Entry 1 is the SubIFDs entry, behind the orientation, and its value field holds the
        // position of the array. The last IFD of the chain stays out of the loop, as it points
        // nowhere.
        const uint32_t entry = b.EntryPosition(ifds[i], 1);
        const uint32_t array = Get32(block, entry + 8, false);
        for (int j = 0; j < 200; ++j) {
            b.Patch32(block, array + 4 * j, b.IfdPosition(ifds[i + 1]));
        }
    }
    XpTiffTagManager m;
    ASSERT_TRUE(m.ReadMemory(block.data(), block.size(), 0));
    int depth = 0;
    // Two limits are needed: the depth limit alone would still allow hundreds of IFDs on each
    // level to multiply, and the limit on their number alone would not bound the recursion by
    // itself as tightly.
    EXPECT_LE(CountIfds(m, &depth), kXpTiffMaxIfdsPerBlock);
    EXPECT_LE(depth, kXpTiffMaxIfdDepth);
}

// Blocks the fuzzer found: whatever was read, written and read again gives the same block when
// written once more.
TEST(XpTiffTagManagerDamage, WhatIsWrittenReadsBackToTheSameBlock) {
    const char* const blocks[] = {
        // The EXIF IFD's maker note of 51 bytes stands at offset 0, over the header (so it is
        // laid out anew, padded to an even size, and keeps that place when read back), and
        // IFD0's SubIFDs pointer leads past the end.
        "49492a000800000004000f010200050000003e0000000901030001000000080000006987040001000000"
        "440000004a01040001000000c0000000000000004b49564f0000040001a0030001000000ffff00009a82"
        "0500010000007a00000001920a0001000000820000007c92070033000000000000004b49564f00000400"
        "01a0030001000000ffff00009a820500010000007a0000000192080001000000820000007c920700",
    };
    for (const char* hex : blocks) {
        std::vector<uint8_t> block;
        // Two hex digits make one byte, so "2a" becomes 42. The loop looks at both characters of a
        // pair before it converts them and ends at the terminator.
        for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2) {
            block.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        }
        for (int mode = kXpMakerNoteIfdWithHeader; mode <= kXpMakerNoteAlwaysIfd; ++mode) {
            SCOPED_TRACE(mode);
            XpTiffTagManager m;
            ASSERT_TRUE(m.ReadMemory(block.data(), block.size(), mode));
            std::vector<uint8_t> first;
            ASSERT_GT(m.WriteToBuffer(first), 0);
            XpTiffTagManager again;
            ASSERT_TRUE(again.ReadMemory(first.data(), first.size(), mode));
            std::vector<uint8_t> second;
            ASSERT_GT(again.WriteToBuffer(second), 0);
            // The result is compared with the first writing and not with the damaged input, whose
            // faults are not carried over. What counts is that the layout settles at once: a
            // second pass must not move or lose anything.
            EXPECT_EQ(second, first);
        }
    }
}

TEST(XpTiffTagManagerDamage, AbsurdCountsEndTheirIfd) {
    TiffBuilder b(true);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    const int maker = b.AddIfd();
    b.AddAscii(ifd0, 271, "KIVO");
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddValues<uint16_t>(exif, 40961, 3, {1});
    b.AddMakerNote(exif, maker);
    b.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
    b.AddValues<uint8_t>(maker, 4096, 7, {1});
    b.AddValues<uint32_t>(maker, 8194, 4, {7});
    const std::vector<uint8_t> block = b.Build();
    // Each entry in turn gets the count 0xFFFFFFFF. IFD0 and the maker note keep the entries
    // before it; an EXIF IFD that cannot be read whole is dropped.
    struct Case {
        int ifd;
        int entry;
        int ifd0Entries;
        bool exif;
        int makerEntries;  // -1: no maker-note IFD
    } cases[] = {
        {ifd0, 0, 0, false, -1}, {ifd0, 1, 1, false, -1}, {exif, 0, 2, false, -1},
        {exif, 1, 2, false, -1}, {maker, 0, 2, true, 0},  {maker, 1, 2, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = block;
        // The count field stands 4 bytes into the entry. The patch goes into a fresh copy for each
        // case, so the damage of one case does not add to that of the next.
        b.Patch32(damaged, b.EntryPosition(c.ifd, c.entry) + 4, 0xFFFFFFFF);
        XpTiffTagManager m;
        ASSERT_TRUE(m.ReadMemory(damaged.data(), damaged.size(), 0));
        ASSERT_EQ(m.GetIfdCount(), 1);
        EXPECT_EQ(m.GetIfd(0)->GetEntryCount(), c.ifd0Entries) << c.ifd << c.entry;
        EXPECT_EQ(m.GetExifIfd() != nullptr, c.exif) << c.ifd << c.entry;
        const XpTiffTagIFD* makerNote = m.GetMakerNoteIfd();
        EXPECT_EQ(makerNote ? makerNote->GetEntryCount() : -1, c.makerEntries) << c.ifd << c.entry;
    }
}

TEST_P(ExiftoolBlockTest, BlockCutAnywhereReadsWhatFitsAndWritesConsistently) {
    // Goes through each length from nothing to the whole block, so a cut falls inside the header,
    // entries, values and links in turn.
    for (size_t size = 0; size <= block_.size(); ++size) {
        const std::vector<uint8_t> cut(block_.begin(), block_.begin() + static_cast<long>(size));
        XpTiffTagManager m;
        const bool read = m.ReadMemory(cut.data(), cut.size(), kXpMakerNoteAlwaysIfd);
        // Nine bytes are enough for a successful read, although no IFD can be complete by then.
        // Success therefore says that the header was accepted, and callers still have to look at
        // how many IFDs there are.
        ASSERT_EQ(read, size > 8) << size;
        if (!read) {
            continue;
        }
        // What was read writes out as a block that reads back with the same entries.
        std::vector<uint8_t> written;
        m.WriteToBuffer(written);
        XpTiffTagManager again;
        ASSERT_TRUE(again.ReadMemory(written.data(), written.size(), kXpMakerNoteAlwaysIfd));
        int depthA = 0;
        int depthB = 0;
        ASSERT_EQ(CountIfds(again, &depthB), CountIfds(m, &depthA)) << size;
        // Pointer entries whose IFD could not be read are left out.
        for (int i = 0; i < m.GetIfdCount(); ++i) {
            int written = 0;
            for (int e = 0; e < m.GetIfd(i)->GetEntryCount(); ++e) {
                // Asks the writer's own rule which entries it puts out, instead of repeating that
                // rule here. The total is the entry count that the IFD must have after reading it
                // back.
                written += XpTiffIsWrittenEntry(*m.GetIfd(i)->GetEntry(e)) ? 1 : 0;
            }
            ASSERT_EQ(again.GetIfd(i)->GetEntryCount(), written) << size;
        }
    }
}

TEST(XpTiffTagManagerLookups, AdobeRgbTest) {
    const std::vector<uint8_t> adobe = XpIccMakeStockProfile(XpIccStockProfile::kAdobeRgb);
    const std::vector<uint8_t> srgb = XpIccMakeStockProfile(XpIccStockProfile::kSrgb);
    ASSERT_FALSE(adobe.empty());
    ASSERT_FALSE(srgb.empty());
    std::vector<uint8_t> lowerCase = adobe;
    const std::string name = "Adobe RGB 1998 (Kivo Corporation)";
    // Finds the description inside the profile and lowers its letters in place. The length stays
    // the same, so the offsets in the profile's tag table remain right and just the text changes.
    const auto at = std::search(lowerCase.begin(), lowerCase.end(), name.begin(), name.end());
    ASSERT_NE(at, lowerCase.end());
    for (size_t i = 0; i < name.size(); ++i) {
        at[static_cast<long>(i)] = static_cast<uint8_t>(std::tolower(name[i]));
    }
    // An ICC profile starts with a header of 128 bytes, so 100 bytes are not even a complete
    // header.
    const std::vector<uint8_t> broken(adobe.begin(), adobe.begin() + 100);
    // The maker's profile in version 4 form (its description as "mluc"), and the system's
    // version 4 sRGB profile.
    cmsHPROFILE v4 =
        cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
    ASSERT_NE(v4, nullptr);
    cmsSetProfileVersion(v4, 4.3);
    cmsUInt32Number v4Size = 0;
    // Little CMS is called twice: with a null buffer it reports the size needed, then it fills the
    // buffer of that size.
    ASSERT_TRUE(cmsSaveProfileToMem(v4, nullptr, &v4Size));
    std::vector<uint8_t> adobeV4(v4Size);
    ASSERT_TRUE(cmsSaveProfileToMem(v4, adobeV4.data(), &v4Size));
    cmsCloseProfile(v4);
    // This profile comes from the system and must be installed for the test to run: if the file
    // cannot be opened, the text is empty and the assertion below ends the test.
    std::ifstream colordFile("/usr/share/color/icc/colord/sRGB.icc", std::ios::binary);
    const std::string colord((std::istreambuf_iterator<char>(colordFile)),
                             std::istreambuf_iterator<char>());
    ASSERT_FALSE(colord.empty());
    const std::vector<uint8_t> srgbV4(colord.begin(), colord.end());

    // The table gives the order of decision. A colour space other than 0xFFFF, or no EXIF IFD,
    // means no. Then a profile decides by its description, whatever the case of its letters. The
    // interoperability index counts just when there is no profile: an unreadable profile with the
    // index R03 still gives false, as does an sRGB profile with that index.
    struct Case {
        const char* name;
        int colorSpace;  // -1: no EXIF IFD
        const std::vector<uint8_t>* profile;
        const char* interop;  // InteroperabilityIndex, or null for no interoperability IFD
        bool adobeRgb;
        const char* exiftoolDescription;  // what exiftool reads from the block, or null
    } cases[] = {
        {"Adobe RGB profile", 0xFFFF, &adobe, nullptr, true, "Adobe RGB 1998 (Kivo Corporation)"},
        {"Adobe RGB profile of version 4", 0xFFFF, &adobeV4, nullptr, true,
         "Adobe RGB 1998 (Kivo Corporation)"},
        {"sRGB profile", 0xFFFF, &srgb, "R03", false, "sRGB IEC61966-2.1"},
        {"sRGB profile of version 4", 0xFFFF, &srgbV4, nullptr, false, "sRGB"},
        {"no profile, the Adobe RGB index", 0xFFFF, nullptr, "R03", true, nullptr},
        {"no profile, the sRGB index", 0xFFFF, nullptr, "R98", false, nullptr},
        {"no profile, no index", 0xFFFF, nullptr, nullptr, false, nullptr},
        {"unreadable profile", 0xFFFF, &broken, "R03", false, nullptr},
        {"description in lower case", 0xFFFF, &lowerCase, nullptr, true,
         "adobe rgb 1998 (kivo corporation)"},
        {"sRGB colour space", 1, &adobe, "R03", false, nullptr},
        {"no EXIF IFD", -1, &adobe, nullptr, false, nullptr},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TiffBuilder b(false);
        const int ifd0 = b.AddIfd();
        b.AddValues<uint16_t>(ifd0, 274, 3, {1});
        if (c.profile) {
            b.Add(ifd0, 34675, 7, static_cast<uint32_t>(c.profile->size()), *c.profile, 1);
        }
        if (c.colorSpace >= 0) {
            const int exif = b.AddIfd();
            b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
            b.AddValues<uint16_t>(exif, 40961, 3, {static_cast<uint16_t>(c.colorSpace)});
            // Nested under the colour space, because the interoperability IFD is reached through
            // the EXIF IFD and cannot be attached without one.
            if (c.interop) {
                const int interop = b.AddIfd();
                b.AddPointer(exif, kXpTiffTagInteropIfd, interop);
                b.AddAscii(interop, 1, c.interop);
            }
        }
        const std::vector<uint8_t> block = b.Build();
        const std::string path = dir.File("icc.tif");
        tiff_test::WriteBytes(path, block);
        if (c.exiftoolDescription) {
            std::string description =
                tiff_test::Run("exiftool -q -s3 -ProfileDescription '" + path + "'");
            description.erase(description.find_last_not_of('\n') + 1);
            EXPECT_EQ(description, c.exiftoolDescription) << c.name;
        }
        if (c.interop) {
            // exiftool's reading of the index ("R03 - DCF option file (Adobe RGB)") decides a
            // picture without a profile.
            const std::string meaning =
                tiff_test::Run("exiftool -q -s3 -InteropIndex '" + path + "'");
            EXPECT_EQ(meaning.substr(0, 3), c.interop) << c.name;
            // Where the index has the last word, the expectation in the table is itself checked
            // against exiftool's wording, so the two cannot drift apart.
            if (!c.profile && c.colorSpace == 0xFFFF) {
                EXPECT_EQ(meaning.find("Adobe RGB") != std::string::npos, c.adobeRgb) << c.name;
            }
        }
        XpTiffTagManager manager;
        ASSERT_TRUE(manager.ReadMemory(block.data(), block.size(), 0));
        EXPECT_EQ(manager.GetIccDescription(), c.adobeRgb) << c.name;
    }
    // A manager that has read nothing must answer as well, and the answer is no.
    EXPECT_FALSE(XpTiffTagManager().GetIccDescription());
}

// Takes the block through four ways, from memory, from a disk file, into a memory stream and back
// from it, and expects the same bytes each time. In the two streams the TIFF header is not at the
// start, so offsets have to count from where the stream stood when the call was made.
TEST_P(ExiftoolBlockTest, StreamsReadAndWriteTheSameBlock) {
    XpTiffTagManager fromMemory;
    ASSERT_TRUE(fromMemory.ReadMemory(block_.data(), block_.size(), 0));
    std::vector<uint8_t> expected;
    ASSERT_GT(fromMemory.WriteToBuffer(expected), 0);

    // The block inside the JPEG file, read through a disk file standing at its header.
    size_t length = 0;
    // FindExif() gives the position of the TIFF header within the JPEG file. Behind the block the
    // file goes on with the picture, so the reader cannot take the end of the stream for the end
    // of the block.
    const size_t base = tiff_test::FindExif(tiff_test::ReadBytes(jpeg_), &length);
    ASSERT_GT(base, 0u);
    XpFile file(XpFromUtf8(jpeg_));
    ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
    ASSERT_EQ(file.Seek(static_cast<int64_t>(base), kXpSeekBegin), kXpOk);
    XpTiffTagManager fromFile;
    ASSERT_TRUE(fromFile.Read(file, 0));
    EXPECT_EQ(fromFile.IsBigEndian(), GetParam());

    XpMemoryFile out;
    ASSERT_EQ(out.Open(kXpFileWrite), kXpOk);
    // The six bytes shift the block in the stream. If the writer counted its offsets from the
    // start of the stream, each one would be 6 too large and the comparison with the block written
    // to memory would fail.
    ASSERT_EQ(out.Write("Exif\0\0", 6, nullptr), kXpOk);
    ASSERT_EQ(fromFile.Write(out), static_cast<int64_t>(expected.size()));
    ASSERT_EQ(out.GetSize(), static_cast<int64_t>(expected.size()) + 6);
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer() + 6, out.GetBuffer() + out.GetSize()), expected);

    // And read back from the memory stream, its header 6 bytes in.
    ASSERT_EQ(out.Seek(6, kXpSeekBegin), kXpOk);
    XpTiffTagManager fromStream;
    ASSERT_TRUE(fromStream.Read(out, 0));
    std::vector<uint8_t> again;
    ASSERT_GT(fromStream.WriteToBuffer(again), 0);
    EXPECT_EQ(again, expected);
}

}  // namespace

namespace {

// The directories exiftool -v3 lists in a block, by name and entry count, in order.
std::string Directories(const std::vector<uint8_t>& block) {
    TempDir dir;
    tiff_test::WriteBytes(dir.File("block.exif"), block);
    std::istringstream lines(tiff_test::Run("exiftool -v3 '" + dir.File("block.exif") + "'"));
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        // Picks the lines such as "+ [IFD0 directory with 5 entries]" and cuts off what stands
        // before the plus sign. What remains is name, entry count and order, without offsets, so
        // blocks with different layouts can be compared.
        const size_t plus = line.find("+ [");
        if (plus != std::string::npos && line.find("directory") != std::string::npos) {
            out += line.substr(plus) + "\n";
        }
    }
    return out;
}

// Blocks laid out by the tag tests' builder in shapes that cameras and damaged files give:
// written, read back and written again, each gives the same bytes, in every maker-note mode.
TEST(XpTiffTagManagerWrite, EveryLayoutReadsBackToTheSameBlock) {
    // A layout is a function and not a finished block, because each one is built in both byte
    // orders, and patches made after Build() have to follow the order as well.
    struct Layout {
        const char* name;
        std::function<std::vector<uint8_t>(bool big)> build;
    };
    const Layout layouts[] = {
        {"a maker note of another maker inside a maker-note IFD",
         [](bool big) {
             TiffBuilder b(big);
             const int ifd0 = b.AddIfd();
             const int exif = b.AddIfd();
             const int maker = b.AddIfd();
             b.AddAscii(ifd0, 271, "KIVO");
             b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
             b.AddMakerNote(exif, maker);
             b.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
             b.AddValues<uint8_t>(maker, 4096, 7, {1});
             // These 23 bytes are not an IFD and the tag stands inside another maker note, so the
             // reader meets the maker-note tag a second time, one level deeper. The entry behind
             // it shows whether reading and writing go on properly after it.
             std::vector<uint8_t> inner(23);
             for (size_t i = 0; i < inner.size(); ++i) {
                 inner[i] = static_cast<uint8_t>(i * 11 + 1);
             }
             b.Add(maker, kXpTiffTagMakerNote, 7, static_cast<uint32_t>(inner.size()), inner, 1);
             b.AddValues<uint32_t>(maker, 8194, 4, {0x12345678});
             return b.Build();
         }},
        {"a maker note of another maker with values beyond its count, then IFD1",
         [](bool big) {
             TiffBuilder b(big);
             const int ifd0 = b.AddIfd();
             const int exif = b.AddIfd();
             const int ifd1 = b.AddIfd();
             b.AddAscii(ifd0, 271, "NIKON");
             b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
             b.Chain(ifd0, ifd1);
             std::vector<uint8_t> note(41);
             for (size_t i = 0; i < note.size(); ++i) {
                 note[i] = static_cast<uint8_t>(i * 7 + 3);
             }
             b.Add(exif, kXpTiffTagMakerNote, 7, static_cast<uint32_t>(note.size()), note, 1);
             b.AddValues<uint16_t>(ifd1, 259, 3, {6});
             std::vector<uint8_t> block = b.Build();
             // The entry declares 24 of the 41 bytes: the rest lies beyond its count.
             b.Patch32(block, b.EntryPosition(exif, 0) + 4, 24);
             return block;
         }},
        {"a maker note of two IFDs",
         [](bool big) {
             TiffBuilder b(big);
             const int ifd0 = b.AddIfd();
             const int exif = b.AddIfd();
             const int first = b.AddIfd();
             const int second = b.AddIfd();
             b.AddAscii(ifd0, 271, "KIVO");
             b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
             // The maker note as a LONG list of the two IFDs' offsets.
             b.Add(exif, kXpTiffTagMakerNote, 4, 2, std::vector<uint8_t>(8), 4);
             b.AddValues<uint16_t>(exif, 40961, 3, {1});
             b.AddValues<uint32_t>(first, 8194, 4, {0x12345678});
             b.AddValues<uint32_t>(second, 8195, 4, {0x9abcdef0});
             std::vector<uint8_t> block = b.Build();
             const uint32_t list = Get32(block, b.EntryPosition(exif, 0) + 8, big);
             b.Patch32(block, list, b.IfdPosition(first));
             b.Patch32(block, list + 4, b.IfdPosition(second));
             return block;
         }},
    };
    for (const Layout& layout : layouts) {
        for (const bool big : {false, true}) {
            const std::vector<uint8_t> block = layout.build(big);
            for (int mode = kXpMakerNoteIfdWithHeader; mode <= kXpMakerNoteAlwaysIfd; ++mode) {
                SCOPED_TRACE(std::string(layout.name) + (big ? " MM" : " II") + " mode " +
                             std::to_string(mode));
                XpTiffTagManager m;
                ASSERT_TRUE(m.ReadMemory(block.data(), block.size(), mode));
                std::vector<uint8_t> first;
                ASSERT_GT(m.WriteToBuffer(first), 0);
                XpTiffTagManager again;
                ASSERT_TRUE(again.ReadMemory(first.data(), first.size(), mode));
                std::vector<uint8_t> second;
                ASSERT_GT(again.WriteToBuffer(second), 0);
                // The original block is not the yardstick for the bytes, since the writer may
                // order things differently. The first writing is, and reading it with the same
                // mode must lead to the same layout again.
                EXPECT_EQ(second, first);
                // Every IFD that was read is written; read as pictures are read for a change
                // (the maker-note mode that drops none), exiftool finds every directory of the
                // original in it.
                int depth = 0;
                EXPECT_EQ(CountIfds(again, &depth), CountIfds(m, &depth));
                if (mode == kXpMakerNoteIfdWithHeader) {
                    EXPECT_EQ(Directories(second), Directories(block));
                }
            }
        }
    }
}

}  // namespace
