// The main window's contents pane: a content view window over the main browser's contents view
// (thumbnails, the detail list under its column header, the calendar) that follows the zoom
// controller. On top of the base it shows the detail list's header (BrowserViewHeader) at the
// top while the arrangement is the detail list, shifting the picture and the mouse by its
// height; ties the header's thumbnail column to the zoom; draws the rubber band's animated
// outline (eight striped pattern brushes cycled by a 500 ms timer), zooms with Ctrl and the
// wheel, pages the calendar by the wheel and the scroll bar, names the groups in view in a tip
// beside the cursor while the vertical thumb is dragged (GroupInfoPanel), shows the hand and the
// I-beam over the engine's link and text areas, opens the context menus of contents, background
// and group headers (and the keyboard's one), runs the group selection commands, sorts the view
// and edits a content's comment in place (InplaceEdit); it copies the selection's files to
// the clipboard (Ctrl+C) and carries the calendar, in-place and contents tips. Its back buffer
// is as large as the largest monitor less the folder pane, made again when the display changes.
//
// Threads: OnControllerNotify and OnZoomChanged run on bus dispatcher threads and only post to
// the window; everything else on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "app/BaseView.h"
#include "app/BrowserViewHeader.h"
#include "app/GroupInfoPanel.h"
#include "app/ZoomController.h"
#include "browser/view/BbUIExtraInfo.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"

class BbUIObject;
class BbUIObjectGroup;
class HostMenu;
class InplaceEdit;
struct FfSortPair;

class BrowserView : public BaseView, public IZoomObserver {
  public:
    static constexpr uint32_t kMsgHeaderColumnsChanged = HostMsg::App(206);
    static constexpr uint32_t kMsgHeaderReload = HostMsg::App(209);
    static constexpr uint32_t kMsgBeginCommentEdit = HostMsg::App(210);
    // The comment editor posts InplaceEdit::kMsgCommit and kMsgCancel to the view.

    static constexpr uint32_t kOutlineTimer = 200;
    static constexpr uint32_t kOutlinePeriodMs = 500;
    static constexpr int kOutlineBrushCount = 8;
    // The folder pane's share of the largest monitor's width.
    static constexpr int kFolderPaneWidth = 200;

    // The property id of the detail list's thumbnail column, whose width follows the zoom.
    static constexpr int32_t kThumbnailColumn = 0x30001;
    static constexpr int kThumbnailColumnUnit = 60;
    static constexpr int kMinThumbnailColumnWidth = 30;
    static constexpr int kMaxThumbnailColumnWidth = 240;
    static constexpr int kMinColumnWidth = 3;
    // The scroll tip stands this far left of the cursor.
    static constexpr int kScrollTipOffset = 20;
    static constexpr uint32_t kCommentEditId = 100;

    explicit BrowserView(XpSharedPtr<BbUIView> view);
    ~BrowserView() override;
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    // IZoomObserver: the thumbnail column takes the zoom's width and the window lays out again,
    // both on the UI thread.
    void OnZoomChanged(double zoom) override;

    // The configuration's sort of the contents view.
    FfSortPair GetViewSort() const;
    // Shows the contents sorted by `sort`; a given `group` is stored as the view's grouping
    // first. Lays out again.
    void ApplySort(const FfSortPair& sort, const FfSortPair* group);

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void UpdateLayout() override;
    void ScrollBy(int dx, int dy) override;
    // The header's commands first, while it exists; then the normal route.
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override;

    // The height the detail-list header takes at the top of the client area; 0 while hidden.
    int HeaderHeight() const { return headerHeight_; }
    const BbUIDetailColumns& DetailColumns() const { return detail_.columns; }
    BrowserViewHeader& Header() { return header_; }
    GroupInfoPanel& ScrollTip() { return scrollTip_; }
    // The comment editor while it is open; null otherwise.
    InplaceEdit* CommentEditor() const { return commentEdit_.get(); }
    // The names of the groups that meet the view at vertical position `y`, one per line.
    std::u16string GroupNamesAt(int y) const;
    int OutlineBrushIndex() const { return brushIndex_; }
    // Row `row` (0 at the top) of outline brush `brush`: 0xF0 rotated left by (row + brush) % 8.
    static uint8_t OutlineBrushRow(int brush, int row);
    // The size of the back buffer for the largest monitor and the frame's minimum tracking size.
    static HostSize BackBufferSize(HostSize largestMonitor, HostSize minTrackSize);
    // The thumbnail column's width for a zoom factor.
    static int ThumbnailColumnWidth(double zoom);

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    bool OnMouseWheel(const HostMouse& mouse, int delta) override;
    void OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnContextMenu(HostWindow* from, HostPoint screen) override;
    void OnTimer(uint32_t id) override;
    void OnDisplayChange() override;
    intptr_t OnMessage(HostMessage& message) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    // The tips' hit tests leave out the header: the offset is (0, header height).
    bool OnToolTipNeedText(HostPoint offset, HostToolTipNotification& request) override;
    const HostCommandMapBase* Commands() const override;

  private:
    static const HostCommandMap<BrowserView> kCommands;

    bool CreateBackBuffer();
    void OnRButtonDown(const HostMouse& mouse);
    // Loads the menu, removes what the configuration and the installed modules rule out and
    // tracks its first sub-menu at `screen`, owned by the main window.
    void TrackContextMenu(uint32_t menuId, HostPoint screen);
    // The object the keyboard's menu is about: the style's current object, else the first
    // opaque object in view; null when there is none.
    XpSharedPtr<BbUIObject> KeyboardMenuObject() const;
    bool IsCalendarView() const;
    // Posts the calendar's previous or next page command to the main browser; false when the
    // view's browser is not the main one.
    bool PostCalendarPage(bool next);
    // The rubber band in client coordinates (before the header's shift).
    XpRect OutlineRect() const;
    HostMouse WithoutHeader(const HostMouse& mouse) const;
    // The header's columns into the detail information.
    void CopyHeaderColumns();
    // The header's width change of the thumbnail column (the zoom follows) or another column;
    // true when the layout is to be redone.
    bool OnHeaderWidthChanging(HostHeaderNotification& n);
    void OnHeaderColumnsChanged();
    // Ends a visible comment editor by taking the focus back (it commits on losing it).
    void EndCommentEdit();
    void OnBeginCommentEdit(HostMessage& message);
    void OnCommitCommentEdit();
    void OnCancelCommentEdit();

    // Ctrl+C: the selection's files on the clipboard, when one is there.
    void OnEditCopy();
    void OnSelectGroup();
    void OnUpdateSelectGroup(HostCommandUi& ui);
    void OnInvertGroupSelection();
    void OnUpdateInvertGroupSelection(HostCommandUi& ui);

    std::array<std::array<uint8_t, 8>, kOutlineBrushCount> brushes_{};
    int brushIndex_ = 0;
    uint32_t outlineTimer_ = 0;
    int headerHeight_ = 0;
    bool layingOut_ = false;
    // The header's columns and height, handed to every layout.
    BbUIExtraInfoThumbnailDetail detail_;
    XpWeakPtr<BbUIObjectGroup> contextGroup_;
    bool contextShift_ = false;
    bool contextCtrl_ = false;
    BrowserViewHeader header_;
    GroupInfoPanel scrollTip_;
    std::unique_ptr<InplaceEdit> commentEdit_;
};
