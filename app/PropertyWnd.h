// The body of the information panel: the four groups of the panel's controller (FfViewProperty)
// as a two-column list of names and values under collapsible group headers, with a movable
// column splitter, tips that show a truncated text whole exactly over it, and an in-place date
// or time editor for the editable dates of shooting. The host bar creates it over its
// placeholder and tells it when the controller has published new rows (Refresh).
//
// Threads: UI thread only. Every read of the controller's groups is made between its Lock and
// Unlock, because its reader thread replaces the rows under that lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/VScrollWnd.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostDateTimeCtrl.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"

class BbContents;
class FfViewProperty;
class HostCanvas;

// What the panel asks of the bar that holds it.
class IPropertyWndHost {
  public:
    virtual ~IPropertyWndHost() = default;
    // Floats the bar so that its client area takes the panel's rectangle (client coordinates).
    virtual void FloatInRect(const HostRect& clientRect) = 0;
};

class PropertyWnd final : public VScrollWnd {
  public:
    static constexpr uint32_t kControlId = 1205;
    static constexpr uint32_t kEditorId = 100;
    static constexpr uintptr_t kToolId = 1;
    static constexpr uint32_t kMsgCommitEdit = HostMsg::App(111);
    static constexpr uint32_t kMsgDestroyEditor = HostMsg::App(108);
    static constexpr uint32_t kBitmapExpanded = 261;
    static constexpr uint32_t kBitmapCollapsed = 262;
    static constexpr uint32_t kCursorSplitter = 211;
    static constexpr int kToolTipDelayMs = 100;
    static constexpr int kDefaultSplitterPos = 100;
    static constexpr int kMinSplitterPos = 5;
    static constexpr int kSplitterWidth = 4;
    static constexpr int kEmptyGlyphAlpha = 64;
    // A tip region's key: (item + group x kRegionGroupStep) x 2, + 1 for the value.
    static constexpr int kRegionGroupStep = 500;
    static constexpr const char16_t* kPlacementKey = u"WindowPlacement";
    static constexpr const char16_t* kSplitterValue = u"Property_SplitterPos";

    static constexpr XpColorRef kBackground = 0xFFF8F8;  // 248, 248, 255
    static constexpr XpColorRef kWhite = 0xFFFFFF;
    static constexpr XpColorRef kBlack = 0x000000;
    static constexpr XpColorRef kLightGrey = 0xD2D2D2;
    static constexpr XpColorRef kGrey = 0x808080;
    static constexpr XpColorRef kHotValue = 0xFF0000;  // pure blue

    // The glyphs: (expanded ? 3 : 0) + (hot ? 1 : 0) + (empty ? 2 : 0).
    enum Glyph : int {
        kGlyphCollapsed = 0,
        kGlyphCollapsedHot = 1,
        kGlyphCollapsedEmpty = 2,
        kGlyphExpanded = 3,
        kGlyphExpandedHot = 4,
        kGlyphExpandedEmpty = 5,
        kGlyphCount = 6,
    };

    struct Cell {
        HostRect rect;  // content coordinates
        int group = 0;
        int item = 0;
    };
    struct Header {
        HostRect rect;  // content coordinates
        bool empty = true;
    };
    struct TipRegion {
        bool truncated = false;
        HostRect rect;  // content coordinates
        std::u16string text;
    };

    // The controller is the host's and outlives the window.
    explicit PropertyWnd(FfViewProperty* controller);
    ~PropertyWnd() override;
    PropertyWnd(const PropertyWnd&) = delete;
    PropertyWnd& operator=(const PropertyWnd&) = delete;

    // A visible child with clipped children over the rectangle.
    bool Create(HostWindow& parent, const HostRect& rect, uint32_t id = kControlId);
    void SetHost(IPropertyWndHost* host) { host_ = host; }

    // The rows of one picture with EXIF data, headers included: 36 rows.
    int GetPreferredHeight() const;
    // When the frame that holds the panel is visible: the layout again and a whole repaint.
    void Refresh();
    void RecalcLayout();
    // Clamped to 5 .. client right - 1.
    void SetSplitterPos(int x);
    // The date editor over an editable cell; the time part when clickX lies right of the date.
    void BeginEdit(int cell, int clickX);

    int GetSplitterPos() const { return splitter_.left; }
    int GetRowHeight() const { return rowHeight_; }
    int GetTextHeight() const { return textHeight_; }
    const Header& GetHeader(int group) const { return headers_[static_cast<size_t>(group)]; }
    const std::vector<Cell>& GetEditableCells() const { return cells_; }
    HostDateTimeCtrl* GetEditor() const { return editor_.get(); }
    HostToolTipCtrl& GetToolTip() { return toolTip_; }
    const std::map<int, TipRegion>& GetTipRegions() const { return regions_; }
    int GetHotHeader() const { return hotHeader_; }
    int GetHotCell() const { return hotCell_; }
    const XpPixmapBase& GetGlyph(int glyph) const { return glyphs_[static_cast<size_t>(glyph)]; }
    // How many item rows the last paint drew (those that met its clip box).
    int GetRowsDrawnForTesting() const { return rowsDrawn_; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseLeave() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    // The edit in progress: the cell's group and item and the content shown when it began.
    struct Edit {
        int group = -1;
        int item = -1;
        int tag = 0;
        XpSharedPtr<BbContents> content;
    };

    void MakeGlyphs();
    void Press(const HostMouse& mouse);
    // Paints group i at y (content coordinates) into the canvas; returns the next y.
    int DrawGroup(HostCanvas& canvas, int group, int y, const HostRect& clip);
    // A text from x to right in its row, with an ellipsis when it does not fit, and its region.
    void DrawCellText(HostCanvas& canvas, const std::u16string& text, const HostRect& box, int key,
                      const HostFont& font, XpColorRef color);
    void CommitEdit();
    void DestroyEditor();
    HostRect ToClient(const HostRect& content) const;
    HostPoint ToContent(HostPoint client) const;
    int HeaderAt(HostPoint content) const;
    int CellAt(HostPoint content) const;
    bool FrameVisible();

    FfViewProperty* controller_;
    IPropertyWndHost* host_ = nullptr;
    std::vector<Cell> cells_;
    std::unique_ptr<HostDateTimeCtrl> editor_;
    bool droppedDown_ = false;
    HostSystemTime startValue_;
    Edit edit_;
    int rowHeight_ = 1;
    int textHeight_ = 1;
    HostFont font_;
    HostFont underlined_;
    HostRect splitter_;
    std::array<Header, 4> headers_{};
    HostCursor splitterCursor_;
    bool dragging_ = false;
    HostPoint dragStart_;
    int pressedHeader_ = -1;
    int hotHeader_ = -1;
    int editedCell_ = -1;
    int hotCell_ = -1;
    std::array<XpPixmapBgr24, kGlyphCount> glyphs_;
    HostToolTipCtrl toolTip_;
    HostRect tipRect_;
    HostPoint lastPointer_;  // client coordinates of the last mouse input seen
    bool tipPlaced_ = false;
    std::map<int, TipRegion> regions_;
    int rowsDrawn_ = 0;
};
