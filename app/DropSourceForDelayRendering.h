// The data that a drag out of a content view or the copy command offers to other programs: the
// files (the file list), the target names where names would collide ("FileNameMap" in UTF-8 and
// "FileNameMapW" in UTF-16, both cached) and the contents-info document of the contents
// ("ContentInfoXML"), which is built only when a receiver asks for it, anew for each request.
// BaseView::FillDataSource decides the files and the names. Filled and served on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/SfContentInfoXML.h"
#include "host/ui/HostDataSource.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpStringT.h"

class DropSourceForDelayRendering : public HostDataSource {
  public:
    DropSourceForDelayRendering();
    // The renderer of the contents-info document points at this source: it stays where it is.
    DropSourceForDelayRendering(const DropSourceForDelayRendering&) = delete;
    DropSourceForDelayRendering& operator=(const DropSourceForDelayRendering&) = delete;

    // The files offered, also put into the file list.
    void SetFilePaths(const std::vector<XpStringT>& paths);
    const std::vector<XpStringT>& GetFilePaths() const { return filePaths_; }
    // The contents the files belong to, for the contents-info document.
    void SetContents(const BbContentsVector& contents);
    const BbContentsVector& GetContents() const { return contents_; }
    // Offers "ContentInfoXML" for rendering on request.
    void DelayRenderContentInfo();

    // For "ContentInfoXML": the document of the stored contents written into `file`, whose
    // position is then set back to its beginning; true when it was built and written. Any
    // other format fails.
    bool OnRenderFileData(uint32_t format, XpAbstractFile& file) const;
    // How often the document was built for a receiver.
    int GetRenderCount() const { return renderCount_.load(); }

  private:
    std::vector<XpStringT> filePaths_;
    BbContentsVector contents_;
    mutable std::atomic<int> renderCount_{0};
};
