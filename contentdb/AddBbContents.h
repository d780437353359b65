// The contents loader: the sink of an enumeration of contents (all contents, the calendar or a
// keyword, through DBAccessThread::RunManualQuery). It runs on the database thread inside the
// enumeration's transaction and hands each row, as a record, to the parent node it fills. The
// node's side (making a contents item named after the ContentID with its path, type, size, dates,
// ranking and image size, and appending it) belongs to the browser model, which implements
// IHxContentsParent; the parent is called on the database thread.
#pragma once

#include <cstdint>
#include <utility>

#include "contentdb/HxDBContentQueries.h"
#include "platform/XpSharedPtr.h"

// What the node answers for a row: take the next one, or end the enumeration here.
enum class HxEnumerationStep { kGoOn, kStop };

// The node that the loader fills. Its calls throw nothing: a node that cannot or will not take
// more rows answers kStop.
class IHxContentsParent {
  public:
    virtual ~IHxContentsParent() = default;
    // Called once, before the first row, with the number of rows the command counted.
    virtual void ReserveChildren(int32_t count) = 0;
    // Called for every row, in the order SQLite returns them.
    virtual HxEnumerationStep AppendContent(const HxDBContentData& content) = 0;
};

class AddBbContents {
  public:
    explicit AddBbContents(XpSharedPtr<IHxContentsParent> parent) : parent_(std::move(parent)) {}

    // Reads every row of the command's kept recordset into the parent and then drops the
    // recordset. True when all rows were read; false when anything failed on the way (a failed
    // step, a conversion) or the parent stopped it, so that a broken enumeration never looks
    // complete.
    template <typename Enumerator>
    bool operator()(Enumerator& command) const {
        if (!parent_) {
            command.DropRecordset();
            return false;
        }
        return HxDBStreamContents(
            command, [this](int32_t count) { parent_->ReserveChildren(count); },
            [this](const HxDBContentData& content) {
                return parent_->AppendContent(content) == HxEnumerationStep::kGoOn;
            });
    }

  private:
    XpSharedPtr<IHxContentsParent> parent_;
};
