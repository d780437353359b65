/*
 * Defines the records' destructors where BbContents is a complete type.
 */
#include "browser/view/BbHitTestData.h"

#include "browser/core/BbContents.h"

BbHitTestData::~BbHitTestData() = default;
BbTextData::~BbTextData() = default;
BbRankingData::~BbRankingData() = default;
BbCommentData::~BbCommentData() = default;
