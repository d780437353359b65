// The print dialog (template 146), modal and resizable: on the left the strip of page
// thumbnails, at the top the previous and next page buttons with the shown page's number and
// shooting date, in the middle the page on the paper as it will print, and in a band at the
// bottom the print settings: printer, paper size (a list for the maker's printers, else the
// paper's name), media type, fill the page, date print with its settings, borderless and EXIF
// printing where the printer offers them, the printer's own properties, Print and Cancel. It
// owns the preview controller and the print renderer and uses the application's printer
// manager. Its settings and window position live in the settings section "Print", written
// when the window goes (also after Cancel); after a print job, finished or cancelled, it
// closes itself.
//
//   DlgPrintPreview dialog(printers, mainWindow);
//   dialog.SetContents(selection);                 // or SetViewerImage and SetWaitEvent
//   dialog.DoModal();
//
// The strip is a thumbnail window of the main window's layer, which this layer cannot link: the
// program installs its maker (SetStripMaker); without one the pages are stepped through by the
// buttons alone.
//
// Threads: everything on the UI thread but OnControllerNotify and RequestRedraw, which the
// controller's and the strip browser's plugs call on dispatcher threads and which only ask the
// renderer to cancel, invalidate or post.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/core/BbContents.h"
#include "host/ui/HostDialog.h"
#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "output/FfViewPrintPreview.h"
#include "output/gui/PrintManager.h"
#include "output/gui/PrintPreviewViewerLink.h"
#include "output/gui/WindowDisplayer.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "ui/UIAdapterForWin.h"

class BbBrowser;
class BbUIView;
class HostButton;
class FfContentsViewDecodeEvent;
class HostImageList;
class HostToolBarCtrl;
class IFfPrintViewerLink;
class XpPrinter;
class XpPrinterManager;

class DlgPrintPreview : public HostDialog, public UIAdapterForWin<DlgPrintPreview> {
  public:
    static constexpr uint32_t kTemplateId = 146;
    // Controls.
    static constexpr uint32_t kIdPrint = 1041;
    static constexpr uint32_t kIdCancel = 2;
    static constexpr uint32_t kIdPrinter = 1042;
    static constexpr uint32_t kIdProperties = 1043;
    static constexpr uint32_t kIdPaperList = 1046;
    static constexpr uint32_t kIdDateSettings = 1047;
    static constexpr uint32_t kIdFillPage = 1049;
    static constexpr uint32_t kIdDatePrint = 1050;
    static constexpr uint32_t kIdBorderless = 1051;
    static constexpr uint32_t kIdExifPrint = 1052;
    static constexpr uint32_t kIdPaperName = 1053;
    static constexpr uint32_t kIdMediaType = 1054;
    static constexpr uint32_t kIdMediaLabel = 1059;
    static constexpr uint32_t kIdGrip = 1130;
    static constexpr uint32_t kIdPageNumber = 1210;
    static constexpr uint32_t kIdBandTop = 1211;
    static constexpr uint32_t kIdPrinterLabel = 1247;
    static constexpr uint32_t kIdOptionsLabel = 1248;
    static constexpr uint32_t kIdSeparator1 = 1249;
    static constexpr uint32_t kIdSeparator2 = 1250;
    static constexpr uint32_t kIdShootingDate = 1251;
    static constexpr uint32_t kIdToolBar = 5010;
    static constexpr uint32_t kIdStrip = 200;
    static constexpr uint32_t kBtnPrevious = 5018;
    static constexpr uint32_t kBtnNext = 5019;
    // Resources.
    static constexpr uint32_t kIconId = 128;
    static constexpr uint32_t kToolBitmapId = 239;
    static constexpr size_t kTipMaxChars = 80;
    // The strip's selection changed (posted by OnControllerNotify).
    static constexpr uint32_t kMsgThumbnailSelected = HostMsg::App(203);
    // Geometry.
    static constexpr int kMinWidth = 650;
    static constexpr int kMinHeight = 500;
    static constexpr int kStripWidth = 130;
    static constexpr int kSplitterWidth = 10;
    static constexpr int kPreviewLeft = kStripWidth + kSplitterWidth;
    static constexpr int kPreviewGap = 20;
    static constexpr int kToolImageSize = 32;
    static constexpr int kToolBarOffsetX = 150;
    static constexpr int kToolBarOffsetY = 2;
    static constexpr int kPageInfoRowHeight = 40;
    // The alpha of the disabled tool images (of 255).
    static constexpr int kDisabledAlpha = 64;

    // The window of the page strip over `view`, a child of `parent` with that id and rectangle;
    // null when it cannot be made.
    using StripMaker = std::unique_ptr<HostWindow> (*)(const XpSharedPtr<BbUIView>& view,
                                                       HostWindow& parent, uint32_t id,
                                                       const HostRect& rect);
    // The program's strip maker for every dialog made later; null for none.
    static void SetStripMaker(StripMaker maker);

    // Borrows `printers` (the application's) for the dialog's life; `parent` owns the dialog
    // (null: the program's main window).
    DlgPrintPreview(XpPrinterManager& printers, HostWindow* parent);
    ~DlgPrintPreview() override;

    int32_t DoModal();

    // ---- opening ----
    // The pages, taken over (the argument gets an empty list); the first is shown.
    void SetContents(BbContentsVector& contents);
    // A viewer controller that serves the picture itself (and reports its changes by 20035).
    void SetViewerLink(IFfPrintViewerLink* link);
    void SetViewerPicture(const XpSharedPtr<BbContents>& contents,
                          const XpSharedPtr<XpPixmapBase>& picture, const XpRect& rectangle);
    // The viewer's own picture (shared, not copied, so that the viewer's queued changes reach
    // the print), its display rectangle and its content.
    void SetViewerImage(const XpSharedPtr<XpPixmapBase>& picture, const XpRect& rectangle,
                        const XpSharedPtr<BbContents>& contents);
    // The viewer controller's queue-drained event: before each job the print waits on it and
    // takes the handed-over picture again.
    void SetWaitEvent(FfContentsViewDecodeEvent* event);

    // ---- the adapter ----
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

    // ---- what tests read ----
    FfViewPrintPreview& GetController() { return *controller_; }
    PrintManager& GetPrintManager() { return *printManager_; }
    HostToolBarCtrl* GetToolBar() const { return toolBar_.get(); }
    HostWindow* GetThumbnailStrip() const { return strip_.get(); }
    const XpSharedPtr<BbUIView>& GetThumbnailView() const { return stripView_; }
    uint32_t GetPrintType() const { return printType_; }
    bool GetDatePrint() const { return datePrint_; }
    bool GetExifPrint() const { return exifPrint_; }
    bool GetBorderless() const { return borderless_; }
    uint16_t GetPaperSizeId() const { return paperSizeId_; }
    XpRect GetPreviewRect() const;
    // The tip of a tool button: its command's string, at most 80 characters.
    std::u16string OnToolTipText(uint32_t command) const;
    // Where the page-info row puts a text `textHeight` high: (row - height) / 2 + 2, never
    // above the row's top.
    static int32_t PageInfoTop(int32_t textHeight);
    // One edge column of the band: c + ((t - c) * k >> 8) per channel.
    static XpColorRef SplitterColumnColor(XpColorRef face, XpColorRef toward, int weight);

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    bool OnSysCommand(HostSysCommand command, intptr_t lParam) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    // The six controls that are shown and hidden.
    enum Displayer {
        kShownMediaLabel,
        kShownMediaType,
        kShownPaperName,
        kShownPaperList,
        kShownBorderless,
        kShownExifPrint
    };

    void LoadSettings();
    void SaveSettings();
    void SavePlacement();
    void RestorePlacement();
    void LayoutInitial();
    // Moves the controls by the change of the client size since the last call (OnSize's rules)
    // and places the strip, the grip and the shown controls' sizes.
    void FollowClientSize(int cx, int cy);
    // The right edges of the stretched controls for the client width.
    void ApplyRightEdges(int width);
    void ApplyPrinterOptions();
    void FillPrinterList();
    void UpdateExifPrintOption();
    void UpdateBorderlessOption();
    void UpdatePaperSizes();
    void UpdateMediaType();
    void UpdatePrinterControls();
    void EnableBorderlessBox(XpPrinter& printer);
    void UpdatePageInfo();
    void CreateThumbnailList();
    void CreateToolbarImages();
    void CreateToolbar();
    void DrawSplitter(HostCanvas& canvas);
    void MarkStripItem(int32_t index);
    HostWindow* Owner() const;
    // The main window back at its remembered placement, which is then forgotten.
    void GiveBackOwnerPlacement(HostWindow& owner);
    HostButton* Check(uint32_t id) const;
    // The control's rectangle in client coordinates.
    HostRect ClientRectOf(const HostWindow& control) const;
    HostRect ClientRectOf(uint32_t id) const;
    void MoveControl(uint32_t id, const HostRect& rect);

    // Handlers.
    void OnPrint();
    void OnPrinterProperties();
    void OnDateSettings();
    void OnPrinterChanged();
    void OnPaperSizeChanged();
    void OnFillPage();
    void OnDatePrint();
    void OnBorderless();
    void OnExifPrint();
    void OnPreviousPage();
    void OnNextPage();
    void ShowPage(int32_t index);
    void OnThumbnailSelected();

    static inline StripMaker stripMaker_ = nullptr;

    XpPrinterManager& printers_;
    HostWindow* parent_;
    std::unique_ptr<PrintManager> printManager_;
    XpSharedPtr<FfViewPrintPreview> controller_;
    // The pages as handed over, for the strip (the controller keeps them to itself).
    BbContentsVector pages_;
    PrintPreviewViewerLink ownViewerLink_;

    // The options.
    uint32_t printType_ = 0;
    bool datePrint_ = false;
    bool exifPrint_ = false;
    bool borderless_ = false;
    uint16_t paperSizeId_ = 0;

    std::unique_ptr<HostToolBarCtrl> toolBar_;
    std::shared_ptr<const HostImageList> toolImages_;
    std::shared_ptr<const HostImageList> disabledToolImages_;
    XpStringT pageNumberFormat_;
    XpSharedPtr<BbUIView> stripView_;
    XpSharedPtr<BbBrowser> stripBrowser_;
    std::unique_ptr<HostWindow> strip_;
    std::array<WindowDisplayer, 6> displayers_;

    HostPlacement ownerPlacement_;
    bool ownerPlacementSaved_ = false;
    // The client size of the previous OnSize (0 by 0 before the controls exist).
    HostSize lastClientSize_;
    bool controlsReady_ = false;
};
