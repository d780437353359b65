// The detail-list arranger of the thumbnail style (arrangement type 2): one row of height
// int(zoom x 40) per contents with the window's columns, the scenes of a movie in a row below it
// when scene browsing is on, a header above each group. The horizontal scroll position survives
// a pass and the style's anchor keeps the vertical one. Called with the style's lock held (see
// BbUIArranger).
#pragma once

#include <cstdint>

#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIExtraInfo.h"

class BbUIStyleThumbnail;

class BbUIArrangerDetail : public BbUIArranger {
  public:
    // The property id of the thumbnail column.
    static constexpr int32_t kThumbnailColumn = 0x30001;

    explicit BbUIArrangerDetail(BbUIStyleThumbnail* style);
    ~BbUIArrangerDetail() override;

    int32_t GetArrangeType() const override { return BbUIArrangeType::kDetail; }
    // As the grid's, then the view rectangle becomes empty.
    void Prepare(bool resetAllFlags) override;
    // A BbUIExtraInfoThumbnailDetail as `extra` replaces the columns and gives the bottom margin.
    [[nodiscard]] int32_t Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo* extra) override;
    bool SetViewRect(const XpRect& rect) override;
    XpPoint GetScrollDelta(XpPoint& out, BbUIObject* object) override;
    void Draw(BbUIScreen* target, const XpRect& clip, bool final) override;

    const BbUIDetailColumns& GetColumns() const { return columns_; }

  private:
    BbUIStyleThumbnail* thumbnailStyle_;  // not owned: the owner
    BbUIDetailColumns columns_;
};
