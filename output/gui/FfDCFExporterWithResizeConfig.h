// What a resizing export to camera media writes to: the DCF root of the destination volume
// (found or created), whether pictures are cut to fill the box, and the box. Made by the export
// dialog and shared with the exporter; read-only once made, so any thread may read it.
#pragma once

#include <cstdint>

#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpDCFRootDir;

class FfDCFExporterWithResizeConfig {
  public:
    // The size kinds of the dialog's list.
    static constexpr int32_t kSizeKindVga = 0;   // 640 x 480
    static constexpr int32_t kSizeKindHdtv = 1;  // 1920 x 1080
    // The string keys naming them.
    static constexpr const char16_t* kSizeNameVgaKey = u"Strings/ExportDCF/SizeName/VGA";
    static constexpr const char16_t* kSizeNameHdtvKey = u"Strings/ExportDCF/SizeName/HDTV";

    // The root is the volume's "DCIM" root, created when missing (none for an empty path); kind
    // 1 gives 1920 x 1080, every other kind 640 x 480.
    FfDCFExporterWithResizeConfig(const XpStringT& destination, bool crop, int32_t sizeKind);
    virtual ~FfDCFExporterWithResizeConfig();

    virtual XpSharedPtr<XpDCFRootDir> GetRootDir() const;
    virtual bool IsCrop() const;
    virtual void GetSize(XpPointTemplate<int32_t>* size) const;
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;

  private:
    XpSharedPtr<XpDCFRootDir> root_;
    bool crop_;
    XpPointTemplate<int32_t> size_;
};
