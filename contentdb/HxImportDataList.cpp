/*
 * Turns the XML documents found in one folder into content commands. A document that loads and
 * passes the source filter goes one of three ways: an update is posted to the content-command
 * thread, an import is posted as well when the caller wants it later, and otherwise the import
 * runs here before the loop goes on. Imports run here feed contents_ and the caller's keyword ID,
 * while namedFiles_ is filled for both kinds of import.
 */
#include "contentdb/HxImportDataList.h"

#include <sys/stat.h>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "framework/SfContentInfoXML.h"
#include "framework/SfSuiteEnvironment.h"
#include "platform/XpDir.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

XpStringT HxImportDataList::GetFolder() {
    const XpStringT folder = SfGetImportDataFolder();
    if (folder.IsEmpty() || !XpDirectoryExists(folder)) {
        return XpStringT();
    }
    // Any program of the user may leave documents here, nobody else. A folder whose mode cannot
    // be changed is still read: every path of its documents is checked before it is used.
    (void)::chmod(XpToUtf8(folder).c_str(), 0700);
    return folder;
}

// Results add up: neither list is cleared here, so a second call on the same object appends to
// what the first one left.
bool HxImportDataList::Collect(bool later, int32_t* keywordId) {
    const XpStringT folder = GetFolder();
    if (folder.IsEmpty()) {
        return false;
    }
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirFiles, XpStringT()) != kXpOk) {
        return false;
    }
    bool handedOn = false;
    while (const XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
        const XpStringT path = entry->GetPath();
        if (XpPathGetExtension(path).CompareNoCase(u".xml") != 0) {
            continue;
        }
        SfContentInfoXML document;
        if (document.LoadFile(path) != kXpOk) {
            continue;
        }
        const XpStringT source = document.GetSourceApp();
        if (!sourceFilter_.IsEmpty()) {
            // With the filter "Importer" a document without a source is taken; with
            // "ContentAnalyzer" the same document is skipped.
            const bool taken = source.IsEmpty() ? sourceFilter_ == XpStringT(u"Importer")
                                                : source == sourceFilter_;
            if (!taken) {
                continue;
            }
        }
        // Set before the command exists, so true means a document was taken, not that its command
        // was accepted or succeeded.
        handedOn = true;
        const bool isUpdate = document.GetElement(u"GPSUpdate") != nullptr ||
                              document.GetElement(u"Update") != nullptr;
        if (!isUpdate) {
            if (const XpIniElement* objects = document.GetElement(u"ImportedDCFObjects")) {
                for (int32_t i = 0; i < objects->GetCount(); ++i) {
                    XpStringT main;
                    // An object whose first file cannot be had is left out, so positions in
                    // namedFiles_ need not match object positions.
                    if (document.GetFile(objects->GetAt(i), 0, &main) == kXpOk) {
                        namedFiles_.push_back(main);
                    }
                }
            }
        }
        // Updates are posted even when `later` is false, so they may still be pending when Collect
        // returns.
        if (isUpdate) {
            XpSharedPtr<HxContentCmd> update = XpMakeShared<HxContentCmdUpdateFromXML>(path);
            update->kind = source == XpStringT(u"ContentAnalyzer")
                               ? HxContentCmdKind::kUpdateFromAnalyzer
                               : HxContentCmdKind::kUpdateFromDocument;
            // Refused only without a running thread; the document stays for the next pick-up.
            (void)HxContentCmdThreadPost(update);
        } else if (later) {
            XpSharedPtr<HxContentCmd> import = XpMakeShared<HxContentCmdImportFromXML>(path);
            import->kind = HxContentCmdKind::kImportData;
            // Refused only without a running thread; the document stays for the next pick-up.
            (void)HxContentCmdThreadPost(import);
        } else {
            HxContentCmdImportFromXML import(path);
            import.kind = HxContentCmdKind::kImportDataAtOnce;
            import.askAnalysis = false;
            import.Execute();
            // -1 stands for no result. `*keywordId` is then left alone, so the caller has to give
            // it a starting value.
            if (import.GetResultID() != -1 && keywordId != nullptr) {
                *keywordId = import.GetResultID();
            }
            const std::list<HxDBContentData>* found = import.GetContentList();
            contents_.insert(contents_.end(), found->begin(), found->end());
        }
    }
    return handedOn;
}
