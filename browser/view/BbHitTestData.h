// The records of hit areas that drawing leaves in the hit-test stocker: the common head (the
// rectangle, in view coordinates) and the three kinds the draw code makes: an ellipsized text
// (kind 1), the ranking stars of a contents (kind 2) and its comment line (kind 4). The stocker
// reads only the rectangle; callers turn a record back into its kind by the kind they asked for.
// Records are shared: the drawing thread writes them, the views mark them; each field is written
// by one side at a time under the view's lock.
#pragma once

#include <cstdint>

#include "host/qtdraw/HostFont.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContents;

struct BbHitTestKind {
    static constexpr int32_t kText = 1;
    static constexpr int32_t kRanking = 2;
    static constexpr int32_t kComment = 4;
};

struct BbHitTestData {
    virtual ~BbHitTestData();
    XpRect rect;
};

// A text drawn shortened with an ellipsis: where it was drawn, the full and the shown text and
// the font it was drawn in, so that a tooltip can show the whole text alike.
struct BbTextData : BbHitTestData {
    ~BbTextData() override;
    XpStringT fullText;
    XpStringT shownText;
    HostFont font;
};

// The five ranking stars of one contents.
struct BbRankingData : BbHitTestData {
    ~BbRankingData() override;
    XpWeakPtr<BbContents> contents;
    int32_t ranking = 0;      // as read; negative values kept
    int32_t hoverCount = -2;  // the stars the mouse previews; -2 for none
    int32_t starWidth = 0;
    int32_t starHeight = 0;
    bool selected = false;  // the object was selected when drawn
};

// The comment line of one contents.
struct BbCommentData : BbHitTestData {
    ~BbCommentData() override;
    XpWeakPtr<BbContents> contents;
    XpStringT text;
    bool selected = false;
    bool hot = false;  // the mouse is over it
};
