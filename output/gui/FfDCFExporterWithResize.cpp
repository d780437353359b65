/*
 * Scales pictures to a fixed box and saves them as new JPEGs on one job thread. Export only starts
 * the thread; the job walks the contents, passes each exportable picture to ResizeOne and posts
 * progress and end through the base class. The configuration must be set before Export, since
 * ResizeOne refuses to work without it.
 */
#include "output/gui/FfDCFExporterWithResize.h"

#include <memory>
#include <utility>

#include "browser/core/BbContents.h"
#include "framework/XfNotification.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpPixmapTransform.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpThread.h"

FfDCFExporterWithResize::FfDCFExporterWithResize() : XfView(Registration::kByMaker) {}

// The job uses this object throughout, so the members may go only after the join. The join also
// waits for an error message that the user has not answered yet.
FfDCFExporterWithResize::~FfDCFExporterWithResize() {
    if (job_ != nullptr) {
        (void)XpThread::Join(job_);
    }
}

XpResult FfDCFExporterWithResize::SetResizeConfig(
    XpSharedPtr<FfDCFExporterWithResizeConfig> config) {
    config_ = std::move(config);
    return kXpOk;
}

XpResult FfDCFExporterWithResize::Export() {
    // The thread pointer is never reset after a successful start, so another call starts nothing
    // and returns kXpOk.
    if (job_ == nullptr) {
        job_ = XpThread::Create(&FfDCFExporterWithResizeThreadProc, this);
    }
    if (job_ == nullptr) {
        ReportError(kXpErrThread);
        return kXpErrThread;
    }
    return kXpOk;
}

XpResult FfDCFExporterWithResize::RunExport() {
    XpResult result = kXpOk;
    int done = 0;
    const int count = GetCount();
    for (const XpSharedPtr<BbContents>& content : contents_) {
        if (result != kXpOk || cancel_.load()) {
            break;
        }
        if (!IsExportable(content)) {
            continue;
        }
        // Counts the pictures already finished: four of them give 0, 25, 50 and 75, and the 100
        // follows after the loop.
        PostProgress(count > 0 ? done * 100 / count : 0);
        ++done;
        result = ResizeOne(content->GetFilePath());
    }
    if (result != kXpOk) {
        ReportError(result);
    }
    PostProgress(100);
    PostEnd();
    return result;
}

XpResult FfDCFExporterWithResize::ResizeOne(const XpStringT& path) {
    if (path.IsEmpty() || !config_) {
        return kXpErrFileInvalidArg;
    }
    const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
    if (!reader) {
        return kXpErrImageEncode;
    }
    std::unique_ptr<XpPixmapBase> picture =
        reader->ReadReducedPixmapFromPath(path, 1, nullptr, true, true);
    if (!picture) {
        return reader->GetResult();
    }
    const int32_t boxWidth = config_->GetWidth();
    const int32_t boxHeight = config_->GetHeight();
    int32_t width = 0;
    int32_t height = 0;
    XpResult result = kXpOk;
    // A 4000 x 2000 picture for a 640 x 480 box becomes 960 x 480 when cropped, and the centred
    // cut keeps columns 160 to 800. Without the crop it becomes 640 x 320.
    if (config_->IsCrop()) {
        XpFitSizeOutside(picture->GetWidth(), picture->GetHeight(), boxWidth, boxHeight, width,
                         height);
        result = XpPixmapResize(*picture, width, height);
        if (result == kXpOk) {
            XpRectTemplate<int32_t> cut(0, 0, boxWidth, boxHeight);
            cut.CenterIn(XpRectTemplate<int32_t>(0, 0, width, height));
            result = XpPixmapCrop(*picture, cut.left, cut.top, cut.right, cut.bottom);
        }
    } else {
        XpFitSizeInside(picture->GetWidth(), picture->GetHeight(), boxWidth, boxHeight, width,
                        height);
        result = XpPixmapResize(*picture, width, height);
    }
    if (result != kXpOk) {
        return result;
    }
    const XpSharedPtr<XpTiffTagManager> tags = reader->ReadExifTagsFromPath(path);
    XpImageIoJpeg writer(kJpegQuality, kSoftware);
    XpStringT destination;
    // The name is chosen only now, so a picture that cannot be decoded or scaled uses up no
    // number. No placeholder is needed, as each picture is saved before the next one asks for a
    // name.
    result = MakeDestinationPath(path, config_->GetRootDir(), &destination);
    if (result == kXpOk) {
        // The picture was turned upright, so the copy says Orientation 1.
        result = writer.SaveViaTempFile(*picture, tags, destination, nullptr,
                                        XpRectTemplate<int32_t>(), false, true);
    }
    return result;
}

int32_t FfDCFExporterWithResize::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification->GetId() == kIdCancelRequest) {
        cancel_.store(true);
    }
    return 0;
}

uint32_t FfDCFExporterWithResizeThreadProc(void* exporter) {
    if (exporter == nullptr) {
        return static_cast<uint32_t>(kXpErrGeneral);
    }
    return static_cast<uint32_t>(static_cast<FfDCFExporterWithResize*>(exporter)->RunExport());
}
