/*
 * Holds the fixed choices of one resizing export: the folder root, the crop flag and the box in
 * pixels, all settled in the constructor.
 */
#include "output/gui/FfDCFExporterWithResizeConfig.h"

#include "platform/XpDCFRootDir.h"

// An empty destination leaves the root null; the exporter's MakeDestinationPath then answers
// kXpErrDirCreateFailed for the first picture.
FfDCFExporterWithResizeConfig::FfDCFExporterWithResizeConfig(const XpStringT& destination,
                                                             bool crop, int32_t sizeKind)
    : root_(destination.IsEmpty() ? XpSharedPtr<XpDCFRootDir>()
                                  : XpDCFCreateRoots(destination, true)),
      crop_(crop),
      size_(sizeKind == kSizeKindHdtv ? XpPointTemplate<int32_t>(1920, 1080)
                                      : XpPointTemplate<int32_t>(640, 480)) {}

FfDCFExporterWithResizeConfig::~FfDCFExporterWithResizeConfig() = default;

XpSharedPtr<XpDCFRootDir> FfDCFExporterWithResizeConfig::GetRootDir() const {
    return root_;
}

bool FfDCFExporterWithResizeConfig::IsCrop() const {
    return crop_;
}

// A null pointer is ignored.
void FfDCFExporterWithResizeConfig::GetSize(XpPointTemplate<int32_t>* size) const {
    if (size != nullptr) {
        *size = size_;
    }
}

int32_t FfDCFExporterWithResizeConfig::GetWidth() const {
    return size_.x;
}

int32_t FfDCFExporterWithResizeConfig::GetHeight() const {
    return size_.y;
}
