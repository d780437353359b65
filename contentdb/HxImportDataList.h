// HxImportDataList, the pickup of the documents that the suite's other programs leave in the
// per-user "ImportData" folder: each document of the folder (optionally only those of one
// source program) becomes a content command, an update command for update documents, else an
// import that runs at once on the calling thread or later on the content-command thread. The
// folder is created private to the user (mode 0700) and its documents are checked by the
// import tasks before any path in them is used. Used on the calling thread (the UI thread).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/HxDBContentData.h"
#include "platform/XpStringT.h"

class HxImportDataList {
  public:
    HxImportDataList() = default;

    // Only documents of this source are taken (an empty source counts as "Importer").
    void SetSourceApp(const XpStringT& source) { sourceFilter_ = source; }
    // The contents offered for the analysis by the documents imported at once.
    const std::list<HxDBContentData>& GetContents() const { return contents_; }
    // The first file of each object of the import documents taken by Collect, in document
    // order; update documents name none.
    const std::vector<XpStringT>& GetNamedFiles() const { return namedFiles_; }

    // Hands every taken document to a command: `later` posts imports to the thread, otherwise
    // they run now and the KeywordID of the last successful one goes to `keywordId` (may be
    // null). True when at least one document was handed on.
    bool Collect(bool later, int32_t* keywordId);

    // The import-data folder, created with mode 0700 when it is missing; empty when it cannot
    // be had.
    static XpStringT GetFolder();

  private:
    XpStringT sourceFilter_;
    std::list<HxDBContentData> contents_;
    std::vector<XpStringT> namedFiles_;
};
