/*
 * Holds the files and contents of a drag or copy and builds the contents-info document when the
 * registered callback runs. The callback reads contents_ at that moment, so the document describes
 * what SetContents stored last.
 */
#include "app/DropSourceForDelayRendering.h"

#include <utility>

#include "app/ExtProgramLauncher.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPointTemplate.h"

DropSourceForDelayRendering::DropSourceForDelayRendering() = default;

void DropSourceForDelayRendering::SetFilePaths(const std::vector<XpStringT>& paths) {
    filePaths_ = paths;
    (void)SetFileList(paths);
}

void DropSourceForDelayRendering::SetContents(const BbContentsVector& contents) {
    contents_ = contents;
}

void DropSourceForDelayRendering::DelayRenderContentInfo() {
    (void)SetDelayed(SfGetContentInfoClipboardFormat(), [this](std::vector<uint8_t>* bytes) {
        XpMemoryFile file;
        if (!OnRenderFileData(SfGetContentInfoClipboardFormat(), file)) {
            return false;
        }
        // The bytes are copied out because the memory file ends with this callback.
        const uint8_t* data = file.GetBuffer();
        bytes->assign(data, data + file.GetSize());
        return true;
    });
}

bool DropSourceForDelayRendering::OnRenderFileData(uint32_t format, XpAbstractFile& file) const {
    if (format != SfGetContentInfoClipboardFormat()) {
        return false;
    }
    // Counted on request, before the document is written, so a failed build counts too.
    renderCount_.fetch_add(1);
    std::vector<SfContentInfoRecord> records;
    records.reserve(contents_.size());
    for (const XpSharedPtr<BbContents>& contents : contents_) {
        if (contents) {
            records.push_back(ExtProgramLauncher::RecordOf(*contents));
        }
    }
    // Building in memory first leaves `file` untouched when the writer fails.
    XpMemoryFile document;
    SfContentInfoWriter writer;
    if (!writer.WriteToStream(records, {}, false, document) || document.GetBuffer() == nullptr) {
        return false;
    }
    return file.Write(document.GetBuffer(), document.GetSize(), nullptr) == kXpOk &&
           file.Seek(0, kXpSeekBegin) == kXpOk;
}
