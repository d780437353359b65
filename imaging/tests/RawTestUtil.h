// Generators of camera raw fixtures for the tests: a KXR-style TIFF file whose IFD0 (or IFD1)
// points at a preview JPEG appended to it, and an MRW container (MRM block with PRD, TTW and a
// block holding the preview) whose TIFF block is laid out by hand. The preview JPEG itself is
// made by an outside encoder (cjpeg) in the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/tests/TiffTestUtil.h"

namespace raw_test {

// What a KXR-style file says about itself; zero or empty fields are left out.
struct KxrSpec {
    int32_t rawWidth = 3000;
    int32_t rawHeight = 2000;
    uint16_t orientation = 0;
    bool previewInIfd1 = false;
    bool sizeInSubIfd = false;  // the raw size (and orientation) in a single SubIFD
    std::string model;
    std::string software;
    std::string dateTimeOriginal;
    uint16_t makerNoteSensorKind = 0;       // maker-note tag 45057
    uint32_t makerNoteRawSize[2] = {0, 0};  // maker-note tag 45099: height, width
    bool bigEndian = false;
};

// The TIFF structure followed by the preview; the preview offset is the TIFF block's size.
inline std::string MakeKxr(const std::string& preview, const KxrSpec& spec) {
    tiff_test::TiffBuilder b(spec.bigEndian);
    const int ifd0 = b.AddIfd();
    int sizeIfd = ifd0;
    if (spec.sizeInSubIfd) {
        sizeIfd = b.AddIfd();
    }
    if (spec.rawWidth != 0) {
        b.AddValues<uint32_t>(sizeIfd, 256, 4, {static_cast<uint32_t>(spec.rawWidth)});
        b.AddValues<uint32_t>(sizeIfd, 257, 4, {static_cast<uint32_t>(spec.rawHeight)});
    }
    if (!spec.model.empty()) {
        b.AddAscii(ifd0, 272, spec.model);
    }
    if (spec.orientation != 0) {
        b.AddValues<uint16_t>(sizeIfd, 274, 3, {spec.orientation});
        if (sizeIfd != ifd0) {
            b.AddValues<uint16_t>(ifd0, 274, 3, {spec.orientation});
        }
    }
    if (!spec.software.empty()) {
        b.AddAscii(ifd0, 305, spec.software);
    }
    if (spec.sizeInSubIfd) {
        b.AddPointer(ifd0, 330, sizeIfd);
    }
    int previewIfd = ifd0;
    if (spec.previewInIfd1) {
        previewIfd = b.AddIfd();
        b.Chain(ifd0, previewIfd);
    }
    b.AddValues<uint32_t>(previewIfd, 513, 4, {0});
    const int previewEntry = spec.previewInIfd1 ? 0 : -1;
    b.AddValues<uint32_t>(previewIfd, 514, 4, {static_cast<uint32_t>(preview.size())});
    const bool withMakerNote = spec.makerNoteSensorKind != 0 || spec.makerNoteRawSize[0] != 0;
    if (!spec.dateTimeOriginal.empty() || withMakerNote) {
        const int exif = b.AddIfd();
        b.AddPointer(ifd0, 34665, exif);
        if (!spec.dateTimeOriginal.empty()) {
            b.AddAscii(exif, 36867, spec.dateTimeOriginal);
        }
        if (withMakerNote) {
            const int note = b.AddIfd();
            if (spec.makerNoteSensorKind != 0) {
                b.AddValues<uint16_t>(note, 45057, 3, {spec.makerNoteSensorKind});
            }
            if (spec.makerNoteRawSize[0] != 0) {
                b.AddValues<uint32_t>(note, 45099, 4,
                                      {spec.makerNoteRawSize[0], spec.makerNoteRawSize[1]});
            }
            b.AddMakerNote(exif, note);
        }
    }
    std::vector<uint8_t> block = b.Build();
    // The entry 513 is the first of IFD1, or follows the size, model, orientation and software
    // entries of IFD0.
    int index = previewEntry;
    if (index < 0) {
        index = (spec.rawWidth != 0 && !spec.sizeInSubIfd ? 2 : 0) + (spec.model.empty() ? 0 : 1) +
                (spec.orientation != 0 ? 1 : 0) + (spec.software.empty() ? 0 : 1) +
                (spec.sizeInSubIfd ? 1 : 0);
    }
    b.Patch32(block, b.EntryPosition(previewIfd, index) + 8, static_cast<uint32_t>(block.size()));
    std::string file(block.begin(), block.end());
    return file + preview;
}

// How an MRW file stores its preview.
enum class MrwPreview {
    kBlock,   // maker-note tags 136 and 137 name a block of the file
    kTag2,    // the value of maker-note tag 2
    kTag128,  // the value of maker-note tag 128
};

struct MrwSpec {
    bool bigEndian = false;
    MrwPreview preview = MrwPreview::kBlock;
    uint16_t rawWidth = 3000;
    uint16_t rawHeight = 2000;
    uint32_t prdLength = 24;
    uint16_t orientation = 0;
    std::string dateTimeOriginal = "2006:07:08 09:10:11";
    bool withTtw = true;
    bool withPrd = true;
};

inline void Put32(std::string& out, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i)));
    }
}

inline void PutBlock(std::string& out, const char* id, const std::string& data, bool big) {
    out.push_back('\0');
    out.append(id, 3);
    Put32(out, static_cast<uint32_t>(data.size()), big);
    out += data;
}

// The container: PRD, TTW, then (for kBlock) a block "PAD" whose data is the preview. The
// preview's first byte is stored as 0x00, as the cameras store it.
inline std::string MakeMrw(std::string preview, const MrwSpec& spec) {
    preview[0] = '\0';
    const bool big = spec.bigEndian;
    std::string prd(spec.prdLength, '\0');
    if (spec.prdLength >= 16) {
        prd[12] = static_cast<char>(big ? spec.rawHeight >> 8 : spec.rawHeight);
        prd[13] = static_cast<char>(big ? spec.rawHeight : spec.rawHeight >> 8);
        prd[14] = static_cast<char>(big ? spec.rawWidth >> 8 : spec.rawWidth);
        prd[15] = static_cast<char>(big ? spec.rawWidth : spec.rawWidth >> 8);
    }
    tiff_test::TiffBuilder b(big);
    const int ifd0 = b.AddIfd();
    if (spec.orientation != 0) {
        b.AddValues<uint16_t>(ifd0, 274, 3, {spec.orientation});
    }
    const int exif = b.AddIfd();
    b.AddPointer(ifd0, 34665, exif);
    b.AddAscii(exif, 36867, spec.dateTimeOriginal);
    const int note = b.AddIfd();
    b.SetPrefix(note, tiff_test::MakerNoteHeader(0));
    if (spec.preview == MrwPreview::kBlock) {
        b.AddValues<uint32_t>(note, 136, 4, {0});
        b.AddValues<uint32_t>(note, 137, 4, {static_cast<uint32_t>(preview.size())});
    } else {
        b.Add(note, spec.preview == MrwPreview::kTag2 ? 2 : 128, 7,
              static_cast<uint32_t>(preview.size()),
              std::vector<uint8_t>(preview.begin(), preview.end()), 1);
    }
    b.AddMakerNote(exif, note);
    std::vector<uint8_t> tiff = b.Build();

    std::string blocks;
    if (spec.withPrd) {
        PutBlock(blocks, "PRD", prd, big);
    }
    const size_t tiffHeader = 8 + blocks.size() + 8;
    if (spec.preview == MrwPreview::kBlock) {
        const size_t previewAt = tiffHeader + tiff.size() + 8;
        b.Patch32(tiff, b.EntryPosition(note, 0) + 8,
                  static_cast<uint32_t>(previewAt - tiffHeader));
    }
    if (spec.withTtw) {
        PutBlock(blocks, "TTW", std::string(tiff.begin(), tiff.end()), big);
    }
    if (spec.preview == MrwPreview::kBlock) {
        PutBlock(blocks, "PAD", preview, big);
    }
    std::string file;
    file.push_back('\0');
    file += "MR";
    file.push_back(big ? 'M' : 'I');
    Put32(file, static_cast<uint32_t>(blocks.size()), big);
    return file + blocks;
}

}  // namespace raw_test
