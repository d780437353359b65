// The GIF reader over giflib 5: the decode of one frame over the frames before it, onto the
// part of the logical screen that those frames cover, filled with the background colour
// (transparent pixels keep what is below them, images reaching outside the screen are
// clipped, a screen without width or height shows nothing); the size of what the first frame
// covers, so that a screen far larger than its frames costs nothing; reduced reads that hold
// only the reduced picture, and frames that claim more pixels than their data could fill
// refused, so that a read costs what the file holds and what it returns; and the type probe that
// tells a single picture from an animation, which steps over the frames' data without decoding it.
// One thread uses a reader at a time; the probes are safe from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpFileType.h"
#include "imaging/XpImageIo.h"

class XpImageIoGIF : public XpImageIo {
  public:
    XpImageIoGIF() = default;
    ~XpImageIoGIF() override;

    // The first frame holding every scale-th row and column of it (a scale below 2 gives it
    // whole); progress and the flags are not used.
    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;
    // The first frame; with a box of nonzero width and height fitted into it keeping its
    // aspect (small pictures are enlarged), decoded reduced first when it is at least twice the
    // fitted size.
    std::unique_ptr<XpPixmapBase> ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                   int32_t maxWidth, int32_t maxHeight,
                                                   XpImageIoProgressCallback* progress,
                                                   bool convertToSrgb,
                                                   bool applyOrientation) override;
    // GIF files have no thumbnail: null with kXpErrNotPossible.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;

    // Frame `frameIndex` drawn over the frames before it, in a pixmap of the rectangle the
    // screen shows of them (kXpErrImageDecode when they show nothing, kXpErrNotPossible above
    // the pixel budget, kXpErrImageDecode too when they claim more pixels than their LZW data
    // could fill); with probeOnly only `type` is wanted and no pixmap is made. `type` becomes
    // unknown, a GIF picture once giflib opened the file, and a GIF animation when a graphic
    // control block has a nonzero delay.
    std::unique_ptr<XpPixmapBase> Decode(XpAbstractFile& stream, int64_t offset, bool probeOnly,
                                         XpFileType* type, uint64_t frameIndex);

    // The type by content: unknown when the file cannot be opened or read as a GIF.
    static XpFileType ProbeType(const XpStringT& path);
    static XpFileType ProbeTypeInStream(XpAbstractFile& stream, int64_t offset);

  protected:
    // Decode, into a pixmap of every scale-th row and column of the frames' cover.
    std::unique_ptr<XpPixmapBase> DecodeScaled(XpAbstractFile& stream, int64_t offset,
                                               bool probeOnly, XpFileType* type,
                                               uint64_t frameIndex, int scale);
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;
};

// The two facts of a graphic control block as giflib gives it (length byte first): the
// transparent index (-1 for none) and the type (a nonzero delay makes it an animation; else
// it is left as it is). A block shorter than four bytes changes nothing.
void XpGifParseGraphicControl(const uint8_t* block, int* transparentIndex, XpFileType* type);

// Test seam: with false, giflib counts as missing and every operation fails as without it.
void XpGifLibrarySetAvailable(bool available);
