// The preview of the date and time change dialog: the thumbnail strip (ThumbnailView) of the
// contents' copies in the detail arrangement, one row per copy with its picture in a column 80
// pixels wide and its date taken in a column over the rest of the width. The columns are set
// again and the rows laid out on every resize. UI thread, as ThumbnailView.
#pragma once

#include <cstdint>

#include "app/ThumbnailView.h"
#include "browser/view/BbUIExtraInfo.h"

class ModifyDateTimeThumbnailView : public ThumbnailView {
  public:
    static constexpr int32_t kPictureColumn = 0x30001;
    static constexpr int32_t kPictureColumnWidth = 80;
    static constexpr int32_t kDateTakenColumn = 0x9003;

    explicit ModifyDateTimeThumbnailView(XpSharedPtr<BbUIView> view);
    ~ModifyDateTimeThumbnailView() override;

    const BbUIDetailColumns& Columns() const { return detail_.columns; }

  protected:
    void OnSize(HostSizeKind kind, int cx, int cy) override;

  private:
    BbUIExtraInfoThumbnailDetail detail_;
};
