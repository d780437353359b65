// Contents items from content records of the database: the copy of one row into a contents and
// the list of items made from rows below a parent, for hand-over to other programs. Used on the
// thread that owns the rows and the parent.
#pragma once

#include <vector>

#include "contentdb/HxDBContentData.h"
#include "platform/XpSharedPtr.h"

class BbContents;

// Copies the row into the contents, the comment excepted; the optional camera values only when
// the row holds them (not negative), and each non-empty side-file path as a further file.
void BbFillContentsFromRow(const HxDBContentData& row, const XpSharedPtr<BbContents>& contents);
// Appends to the parent one item per row, in row order, named by its ContentID in decimal.
void BbBuildContentsItemsFromRows(const std::vector<HxDBContentData>& rows,
                                  const XpSharedPtr<BbContents>& parent);
