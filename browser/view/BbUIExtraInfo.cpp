/*
 * Defines the virtual destructors of the extra information classes out of line.
 */
#include "browser/view/BbUIExtraInfo.h"

BbUIExtraInfo::~BbUIExtraInfo() = default;

BbUIExtraInfoThumbnailDetail::~BbUIExtraInfoThumbnailDetail() = default;
