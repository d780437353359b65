// The export of browser contents into the camera folder layout (DCF) of a volume, usually a
// memory card: every plain JPEG picture with EXIF data lands in a numbered folder of the
// volume's "DCIM" root under a DCF file name, copied unchanged. Export runs on the UI thread: a
// job thread copies the files while the UI thread shows the progress dialog, which may cancel
// the copy; the numbering is claimed by empty placeholders before the copy, and the copied files
// are recorded in the volume's import history. The contents are only read (each accessor takes
// the node's own lock). One thread uses an exporter at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/XpFileType.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContents;
class XpDCFRootDir;

class FfDCFExporter {
  public:
    // The type code of an exportable picture: a JPEG (one with the maker-note flag has another).
    static constexpr XpFileType kFileTypeExportable = kXpFileTypeJpegPicture;
    static constexpr const char16_t* kFolderSuffix = u"MVDCF";
    // The prefix of a source whose title is no DCF file name.
    static constexpr const char16_t* kDefaultPrefix = u"DSC0";
    // A reused destination folder holds fewer entries than this.
    static constexpr int64_t kFolderEntryLimit = 4000;
    // The notifications of an export: its progress (percent), its end, and the progress
    // dialog's cancel request.
    static constexpr int32_t kIdProgress = 40025;
    static constexpr int32_t kIdEnd = 40026;
    static constexpr int32_t kIdCancelRequest = 20027;
    // The string-table prefix of the plain export's progress dialog.
    static constexpr const char16_t* kProgressTitleKey = u"Messages/ExportDCF";

    FfDCFExporter();
    virtual ~FfDCFExporter();
    FfDCFExporter(const FfDCFExporter&) = delete;
    FfDCFExporter& operator=(const FfDCFExporter&) = delete;

    // Replaces the contents (in the caller's order), then Recalculate.
    virtual void SetContents(std::vector<XpSharedPtr<BbContents>> contents);
    // Replaces the destination (a path on the volume, usually its root), then Recalculate.
    virtual void SetDestination(const XpStringT& path);
    // No content is exportable.
    virtual bool HasNoExifContents() const;
    // Some content is not exportable.
    virtual bool HasNonExifContents() const;
    // The exportable files' sizes, each rounded up to whole clusters of the destination volume.
    virtual uint64_t GetTotalSize() const;
    virtual int GetCount() const;
    // Copies the exportable contents into the layout and returns when the copy has ended. A
    // failure is shown to the user (an error notification, waited on) and returned; a cancel
    // (kXpErrCancelled) is silent. Files copied before a failure stay; placeholders left empty
    // are deleted; the import history is written only after a whole copy.
    virtual XpResult Export();
    // The path the source gets in the layout below `root`: the folder is chosen (and created);
    // nothing is reserved. kXpErrFileInvalidArg without an output, kXpErrFile when the layout is
    // full, kXpErrDirCreateFailed when the folder cannot be created.
    virtual XpResult MakeDestinationPath(const XpStringT& source,
                                         const XpSharedPtr<XpDCFRootDir>& root,
                                         XpStringT* destination);
    // "%04s%04d%s" of the prefix (the title's first four characters for a DCF-named source,
    // else "DSC0"), the number and the source's extension in its own case, in the folder.
    virtual XpStringT MakeFileName(const XpStringT& source, const XpStringT& folder, int number);
    // Counts the exportable contents and sums their allocation on the destination volume.
    virtual void Recalculate();
    // A JPEG picture of one file that carries EXIF data: known from the record (size and maker)
    // or read from the file.
    virtual bool IsExportable(const XpSharedPtr<BbContents>& content);

    // The name the export command uses.
    XpResult Start() { return Export(); }

  protected:
    // Posts an error notification with the code's text and waits for the answer.
    static void ReportError(XpResult result);
    // The progress report (kIdProgress) with the percent, and the end (kIdEnd, broadcast); no
    // document, sender or payload.
    static void PostProgress(int32_t percent);
    static void PostEnd();

    std::vector<XpSharedPtr<BbContents>> contents_;
    XpStringT destination_;
    int count_ = 0;
    uint64_t totalSize_ = 0;

  private:
    // Copies each source onto its destination on a job thread while the progress dialog runs.
    XpResult CopyPairs(const std::vector<XpStringT>& sources,
                       const std::vector<XpStringT>& destinations);
};
