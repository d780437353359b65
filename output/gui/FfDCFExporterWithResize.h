// The export to camera media that writes every picture anew: decoded whole, upright and in
// sRGB, scaled to the configuration's box (cut to fill it, or fitted inside it; small pictures
// are enlarged) and saved as a JPEG of quality 96 with the source's tags under a DCF name.
// Export starts the job thread and returns; the job reports its percent (40025) and its end
// (40026) for the caller's progress dialog, whose cancel request (20027) this view hears.
//
// Threads: the setters and Export belong to the caller's thread before the job starts; RunExport
// and ResizeOne run on the job thread; OnNotify on the bus's dispatcher threads, which only set
// the atomic cancel flag. Made by XfMakeSharedView and released through XfReleaseView; the
// destructor joins the job thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/XfView.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/FfDCFExporterWithResizeConfig.h"

class XpThread;

class FfDCFExporterWithResize : public FfDCFExporter, public XfView {
  public:
    static constexpr int kJpegQuality = 96;
    static constexpr const char* kSoftware = "Lumivane";
    // The string-table prefix of the caller's progress dialog.
    static constexpr const char16_t* kResizeProgressTitleKey = u"Messages/ExportDCFResize";

    FfDCFExporterWithResize();
    ~FfDCFExporterWithResize() override;

    // Starts the job: 0, or kXpErrThread (reported to the user too) when it cannot start; then
    // no end notification comes, so the caller shows no progress dialog.
    XpResult Export() override;
    // Always 0.
    virtual XpResult SetResizeConfig(XpSharedPtr<FfDCFExporterWithResizeConfig> config);
    // The job: each exportable content in order until the first failure or a cancel (tested
    // before each picture), then the failure reported and waited on, then 100 % and the end.
    virtual XpResult RunExport();
    // Writes one picture into the layout of the configuration's root.
    virtual XpResult ResizeOne(const XpStringT& path);

    // Sets the cancel flag on the progress dialog's cancel request.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

  private:
    XpSharedPtr<FfDCFExporterWithResizeConfig> config_;
    XpThread* job_ = nullptr;  // joined (and deleted) by the destructor
    std::atomic<bool> cancel_{false};
};

// The job thread's procedure: RunExport of the exporter; kXpErrGeneral for none.
uint32_t FfDCFExporterWithResizeThreadProc(void* exporter);
