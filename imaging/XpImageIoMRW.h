// The reader of MRW camera raw files, a block container ("MRM" with sub-blocks) holding a TIFF
// block with the EXIF tags ("TTW") and the picture description ("PRD"). The raw data is not
// developed: the reader shows the preview JPEG stored in the maker note (trimmed to the raw
// picture's aspect), reports the raw size and reads the EXIF tags. Every block length and
// offset read from the file is checked against the file. Only the shooting-date check creates
// this reader. One thread uses a reader at a time; the helpers are safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/XpImageIoRawPreview.h"

class XpImageIoMRW : public XpImageIoRawPreview {
  public:
    // The thumbnail fits larger previews only.
    XpImageIoMRW() : XpImageIoRawPreview(XpRawThumbnailFit::kLargerOnly) {}
    ~XpImageIoMRW() override;

    // The stored preview's size, width and height exchanged for the orientations 5 to 8.
    [[nodiscard]] XpResult GetPreviewSizeFromPath(const XpStringT& path,
                                                  XpPointTemplate<int32_t>* size) override;
    int GetRawKind() override { return 1; }
    // Positions the stream on the TIFF header inside the "TTW" block: kXpErrImageDecode without
    // the MRM header, kXpErrMarkerNotFound without the block.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

    // The preview that the maker note names, in the "TTW" block's TIFF data.
    std::unique_ptr<XpPixmapBase> DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                int* orientation, bool convertToSrgb) override;
    // The preview bytes as stored (their first byte is not 0xFF in the file): the first byte is
    // set to 0xFF and the JPEG decoded upright in sRGB. The JPEG reader's code on failure.
    std::unique_ptr<XpPixmapBase> DecodePreviewFromMemory(size_t size, uint8_t* buffer);
    [[nodiscard]] XpResult GetPreviewSizeFromMemory(size_t size, uint8_t* buffer,
                                                    XpPointTemplate<int32_t>* stored);

  protected:
    // The raw size of the "PRD" block: kXpErrMarkerNotFound without one, kXpErrImageDecode
    // when it is shorter than 24 bytes.
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;
};

// A 16- or 32-bit value from bytes in the file's order.
uint16_t XpMrwReadUInt16(const uint8_t* bytes, bool bigEndian);
uint32_t XpMrwReadUInt32(const uint8_t* bytes, bool bigEndian);
// The 8-byte container header: its byte order and the length of the MRM block's data;
// kXpErrImageDecode for another block id.
[[nodiscard]] XpResult XpMrwReadHeader(const uint8_t* header, bool* bigEndian, uint32_t* length);
// The raw picture's width and height from the "PRD" block of the container at `offset`.
[[nodiscard]] XpResult XpMrwGetImageSize(XpAbstractFile& stream, int64_t offset, int32_t* width,
                                         int32_t* height);
