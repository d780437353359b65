// The owner-drawn list of the settings dialog's page titles: rows 36 pixels high, each title
// broken between words from x = 3 to the row's right edge - 1 and centred as a block in its
// row; grey text on the window colour when the box is disabled, the highlight colours when
// selected, the window colours otherwise; a focus rectangle around the row with the focus.
// UI thread only.
#pragma once

#include <string_view>

#include "host/ui/HostListBox.h"
#include "platform/XpRectTemplate.h"

class ListBoxEx : public HostListBox {
  public:
    static constexpr int kItemHeight = 36;

    ListBoxEx();

    // Where the row's text goes (client coordinates), as measured for the row.
    XpRect TextRect(HostCanvas& canvas, const HostRect& row, std::u16string_view text) const;

  protected:
    void OnMeasureItem(int index, int& height) override;
    void OnDrawItem(HostCanvas& canvas, const HostListBoxDrawItem& item) override;
};
