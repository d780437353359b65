/*
 * Turns database rows into contents items: for each row a new item is made with the parent as an
 * argument, filled by the single-row copy, and only then appended, so the parent receives it
 * complete.
 */
#include "browser/core/BbFillContentsFromRow.h"

#include "browser/core/BbContents.h"
#include "platform/XpPointTemplate.h"

void BbFillContentsFromRow(const HxDBContentData& row, const XpSharedPtr<BbContents>& contents) {
    if (contents) {
        contents->SetFromRow(row);
    }
}

void BbBuildContentsItemsFromRows(const std::vector<HxDBContentData>& rows,
                                  const XpSharedPtr<BbContents>& parent) {
    if (!parent) {
        return;
    }
    for (const HxDBContentData& row : rows) {
        XpStringT name;
        name.Format(u"%d", row.ContentID);
        XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(name, parent);
        BbFillContentsFromRow(row, item);
        (void)parent->AppendChild(item);
    }
}
