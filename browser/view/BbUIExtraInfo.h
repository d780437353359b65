// The extra information the window hands to every arrangement pass: BbUIExtraInfo is the empty
// base, BbUIExtraInfoThumbnailDetail the columns of the detail list as the window's column header
// shows them and the extra room below its last row. The window owns one and fills it on the UI
// thread before each pass; the arranger reads it during the pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class BbUIExtraInfo {
  public:
    BbUIExtraInfo() = default;
    virtual ~BbUIExtraInfo();
};

// One column of the detail list: the property id it shows and its width in pixels.
using BbUIDetailColumn = std::pair<int32_t, int32_t>;
using BbUIDetailColumns = std::vector<BbUIDetailColumn>;

class BbUIExtraInfoThumbnailDetail : public BbUIExtraInfo {
  public:
    BbUIExtraInfoThumbnailDetail() = default;
    ~BbUIExtraInfoThumbnailDetail() override;

    BbUIDetailColumns columns;  // in display order
    int32_t bottomMargin = 0;   // pixels added below the last row
};
