// The rows of the folder pane's tree without UI objects: one small record per folder and per
// level without contents of its own, kept in display order (depth first, a level before its
// subfolders), each knowing its parent, the end of its subtree and its fold state. Which rows the
// folds leave shown is found from the records, so a shown row's place is its position among
// them; the pane makes objects only for the rows near its view. Used under the owning style's
// lock or on the view's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

struct BbUIFolderRow {
    XpStringT path;  // ends in "/"
    XpStringT label;
    XpStringT location;                // empty for a level without contents
    XpSharedPtr<BbContents> contents;  // the folder's node; null for a level
    int32_t parent = -1;               // -1 for a row at the top
    int32_t end = 0;                   // the index past the last row of its subtree
    int32_t labelWidth = -1;           // the label's measured width; -1 before it is measured
    uint16_t depth = 0;
    bool folded = false;
    bool network = false;
    bool selected = false;
};

class BbUIFolderRows {
  public:
    BbUIFolderRows() = default;

    // Appends a row below `parent` (-1: at the top), which must be the last row added or one of
    // its ancestors, so the rows stay in display order; the new row's index.
    int32_t Add(int32_t parent, BbUIFolderRow row);
    void Clear();

    int32_t GetCount() const { return static_cast<int32_t>(rows_.size()); }
    const BbUIFolderRow& Get(int32_t index) const { return rows_[index]; }
    // A row to change in place; a change of its fold goes through SetFolded.
    BbUIFolderRow& GetMutable(int32_t index) { return rows_[index]; }
    bool HasChildren(int32_t index) const { return rows_[index].end > index + 1; }
    // The index of the `n`th child of `parent` (-1: the `n`th row at the top); -1 when none.
    int32_t ChildAt(int32_t parent, int32_t n) const;

    void SetFolded(int32_t index, bool folded);
    // Unfolds every ancestor of the row; whether one was folded.
    bool UnfoldAncestors(int32_t index);
    // The paths of the folded rows, in display order.
    std::vector<XpStringT> GetFoldedPaths() const;

    // The rows no folded ancestor hides, in display order.
    const std::vector<int32_t>& GetShown() const;
    // The row's position among the shown ones; -1 while a fold hides it.
    int32_t ShownPosition(int32_t index) const;

    // The row of the location, without regard to case; -1 when none has it.
    int32_t IndexOfLocation(const XpStringT& location) const;
    // The row with a location `offset` such rows after (before, when negative) the row, in
    // display order whatever the folds; -1 past either end.
    int32_t StepWithLocation(int32_t index, int32_t offset) const;

    // Takes the folder of the location out: a row with subfolders stays as a level without
    // contents, one without goes, and with it each level above it left without contents and
    // subfolders. Whether a row had the location.
    bool RemoveLocation(const XpStringT& location);

  private:
    void Erase(int32_t index);

    std::vector<BbUIFolderRow> rows_;
    mutable std::vector<int32_t> shown_;
    mutable bool shownKnown_ = false;
};
