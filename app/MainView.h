// The one view of the main frame: it owns the main browser, which drives the contents pane on
// the right (BrowserView, child 100) and the folder pane on the left (FolderView, child 101)
// inside the tab control (child 208: "Folder", "Calendar"), with the folder group bar above
// it (child 102); a splitter the user drags lies between the two sides. The view draws only
// the splitter and the background, restores the last location and the splitter position at
// start-up and saves them when destroyed, turns the browser's notifications into messages of
// its window and carries the command table of the main window: a command goes to the contents
// pane first, then to this table. Opening the contents viewer ends in one seam
// (MainViewSetOpenViewerFn), which the viewer dialog fills once it exists.
//
// Threads: OnControllerNotify runs on the bus's dispatcher threads and only posts to the
// window; RequestRedraw on any thread; everything else on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/ui/HostCursor.h"
#include "host/ui/HostWindow.h"
#include "imaging/XpColor.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "ui/UIAdapterForWin.h"

class BbBrowserForMainView;
class BbContents;
class BbContentsVector;
class BbUIObject;
class BrowserControlWnd;
class BrowserView;
class FolderGroupWnd;
class FolderView;
class HostCanvas;
class HostTabCtrl;
class XpFileAvailableChecker;
struct SfExtProgramEntry;

// The viewer's construction: (list, start index, start time in seconds, full screen); the
// dialog runs modally without a parent before it returns. Empty: nothing is shown.
using MainViewOpenViewerFn = std::function<void(const BbContentsVector& list, int32_t index,
                                                double startTime, bool fullScreen)>;
// Installs the viewer (UI thread); the previous one is returned.
MainViewOpenViewerFn MainViewSetOpenViewerFn(MainViewOpenViewerFn fn);

// The start of the viewer from a target list: `list` is what the command offers (the
// selection, or the whole pane when the contents pane is not active), `shown` every contents
// of the pane (include-filtered), `start` the activated contents or null. The list the viewer
// steps through goes to `out`; the answer is the start index, clamped (0 for an empty list).
int32_t MainViewChooseViewerList(const BbContentsVector& list, const BbContentsVector& shown,
                                 const BbContents* start, BbContentsVector& out);

// Whether any listed contents' main file lies on a network share (which has no Trash), for the
// delete question at `location`. The mount table is read once and every contents is looked up
// in it; no file is touched. In the library's all-contents and calendar locations the
// registered folders are tried first when they are fewer than the list.
bool MainViewSelectionHasNetworkFiles(const BbContentsVector& list, const XpStringT& location);

class MainView : public HostWindow, public UIAdapterForWin<MainView> {
  public:
    static constexpr uint32_t kIdContentsPane = 100;
    static constexpr uint32_t kIdFolderPane = 101;
    static constexpr uint32_t kIdFolderGroup = 102;
    static constexpr uint32_t kIdControlStrip = 103;
    static constexpr uint32_t kIdTabs = 208;
    static constexpr uint32_t kSplitterCursorId = 211;
    static constexpr int kSplitterWidth = 10;
    static constexpr int kDefaultSplitter = 200;
    static constexpr int kSplitterMargin = 200;
    static constexpr int kSplitterMax = 600;
    static constexpr int kStripHeight = 32;

    // HostMsg::kUpdateControls, posted to itself when the contents view switched its style
    // (wParam 1) or its arrangement (0): OnControllerChanged.
    static constexpr uint32_t kMsgOpenObject = HostMsg::App(205);
    static constexpr uint32_t kMsgBusyStateChanged = HostMsg::App(208);

    static constexpr int32_t kIdDataBaseQuestion = 40015;

    MainView();
    ~MainView() override;
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    // A child of the frame with the frame's rectangle; clips its siblings and children.
    bool Create(HostWindow* frame, const HostRect& rect, uint32_t id);

    // Once, at the end of the frame's creation: the zoom controller follows the contents pane
    // and the browser, and the browser opens the start location.
    void RestoreLocation();

    // Contents pane first, then the view's own table.
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override;

    // UIAdapterForWin.
    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override;
    void RequestRedraw() override;

    // Opens the contents viewer at `start` (null: the target's rule).
    void OpenViewer(const BbContents* start, bool fullScreen);

    // The splitter limits for a client rectangle.
    static int ClampSplitter(int left, const HostRect& client);
    // The splitter bar's pixels over `canvas` (face: the button face).
    static void DrawSplitter(HostCanvas& canvas, const HostRect& splitter, XpColorRef face);

    // The parts, for the frame and tests.
    BrowserView* GetContentsPane() const { return contentsPane.get(); }
    FolderView* GetFolderPane() const { return folderPane.get(); }
    FolderGroupWnd* GetFolderGroup() const { return folderGroup.get(); }
    BrowserControlWnd* GetControlStrip() const { return controlStrip.get(); }
    HostTabCtrl* GetTabs() const { return tabs.get(); }
    const XpSharedPtr<BbBrowserForMainView>& GetBrowser() const { return browser; }
    HostRect GetSplitter() const { return splitter; }
    void SetSplitterPos(int left);
    // The file test of a single contents; tests replace it (null: the view's own).
    void SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker);

  protected:
    const HostCommandMapBase* Commands() const override;
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    bool PreTranslateInput(HostInput& input) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    void LayoutChildren();
    // The update handlers of the children's ids, applied to the children (no auto-disable).
    void UpdateDialogControls();
    void OnTabSelChange();
    void OnControllerChanged(bool layout);
    void OnBusyStateChanged(bool busy);
    void OnOpenObject(const XpSharedPtr<BbUIObject>& object);
    // APPCOMMAND: true when handled.
    bool OnAppCommand(int32_t command);
    XpStringT CurrentViewState() const;

    // The commands (the table is in MainViewCommands.cpp).
    void OnOpenViewer();
    void OnOpenViewerFullScreen();
    // The column settings, modal.
    void OnHeaderSettings();
    void OnUpdateOpenViewer(HostCommandUi& ui);
    void OnZoomOut();
    void OnZoomIn();
    void OnUpdateZoom(HostCommandUi& ui);
    void OnHistoryBack();
    void OnHistoryForward();
    void OnUpdateHistoryBack(HostCommandUi& ui);
    void OnUpdateHistoryForward(HostCommandUi& ui);
    void OnShowInCalendar();
    void OnShowInFolder();
    void OnUpdateShowInCalendar(HostCommandUi& ui);
    void OnUpdateShowInFolder(HostCommandUi& ui);
    void OnShowYears();
    void OnShowMonths();
    void OnUpdateShowYears(HostCommandUi& ui);
    void OnUpdateShowMonths(HostCommandUi& ui);
    void OnShowTiles();
    void OnShowDetails();
    void OnUpdateShowTiles(HostCommandUi& ui);
    void OnUpdateShowDetails(HostCommandUi& ui);
    void OnFind();
    void OnUpdateSelectionNeeded(HostCommandUi& ui);
    void OnSelectAll();
    void OnSelectNone();
    void OnInvertSelection();
    void OnSelectGroups();
    void OnInvertGroups();
    void OnUpdateGroupSelection(HostCommandUi& ui);
    void OnSetSortKey(uint32_t id);
    void OnUpdateSetSortKey(HostCommandUi& ui);
    void OnSortOrderAscending();
    void OnSortOrderDescending();
    void OnUpdateSortOrderAscending(HostCommandUi& ui);
    void OnUpdateSortOrderDescending(HostCommandUi& ui);
    void OnSetGroupKey(uint32_t id);
    void OnUpdateSetGroupKey(HostCommandUi& ui);
    void OnGroupOrderAscending();
    void OnGroupOrderDescending();
    void OnUpdateGroupOrderAscending(HostCommandUi& ui);
    void OnUpdateGroupOrderDescending(HostCommandUi& ui);
    void OnSetFolderGroupKey(uint32_t id);
    void OnUpdateSetFolderGroupKey(HostCommandUi& ui);
    void OnFolderGroupSortAscending();
    void OnFolderGroupSortDescending();
    void OnUpdateFolderGroupSortAscending(HostCommandUi& ui);
    void OnUpdateFolderGroupSortDescending(HostCommandUi& ui);
    void OnFolderTree();
    void OnUpdateFolderTree(HostCommandUi& ui);
    void OnYearOrderAscending();
    void OnYearOrderDescending();
    void OnMonthOrderAscending();
    void OnMonthOrderDescending();
    void OnUpdateYearOrderAscending(HostCommandUi& ui);
    void OnUpdateYearOrderDescending(HostCommandUi& ui);
    void OnUpdateMonthOrderAscending(HostCommandUi& ui);
    void OnUpdateMonthOrderDescending(HostCommandUi& ui);
    void OnSetMetaBrowseMode(uint32_t id);
    void OnUpdateSetMetaBrowseMode(HostCommandUi& ui);
    void OnToggleMoviesOnly();
    void OnTogglePhotosOnly();
    void OnUpdateToggleMoviesOnly(HostCommandUi& ui);
    void OnUpdateTogglePhotosOnly(HostCommandUi& ui);
    void OnRefresh();
    void OnUpdateAlwaysEnabled(HostCommandUi& ui);
    void OnCheckDatabase();

    // Content operations (MainViewContentOperations.cpp).
    void OnDelete();
    void OnRotateRight();
    void OnRotateLeft();
    // `rotation` in the browser core's kinds: 3 a quarter turn clockwise, 1 counter-clockwise.
    void RotateSelection(int32_t rotation);
    // Drops the movies (and the raw files when `excludeRaw`) from `list` and says so with the
    // texts of the key folder; false when nothing is left.
    bool ExcludeUnsupportedContents(BbContentsVector& list, const XpStringT& folder,
                                    bool excludeRaw);
    void ChangeRankingOfSelection(int32_t ranking);
    void OnSetRanking(uint32_t id);
    void OnHideContents();
    void OnUnhideContents();
    void OnToggleShowHidden();
    void OnChangeDateTime();
    void OnUpdateHideContents(HostCommandUi& ui);
    void OnUpdateUnhideContents(HostCommandUi& ui);
    void OnUpdateToggleShowHidden(HostCommandUi& ui);

    // Output commands (MainViewOutputCommands.cpp).
    void OnPrint();
    void OnSendMail();
    void OnFileConversion();
    void OnCopyToFolder();
    void OnExportDcf();
    void OnExportDcf2();
    void ExportDcf(const BbContentsVector& list);
    // A warning of this view about the browser, waited for.
    void Warn(const XpStringT& message);

    // The target contents of the commands (the selection when the contents pane is active).
    bool GetTargetContents(BbContentsVector& out, bool includeFiltered) const;
    // Whether the target contents would not be empty (the pane's objects counted otherwise).
    bool HasTargetContents(bool includeFiltered) const;
    // Every contents of the contents pane that the filter does not hide.
    bool GetVisiblePaneContents(BbContentsVector& out) const;

    // Import, importer modules, folders and settings (MainViewImporters.cpp).
    void OnImport();
    void OnImportSettings();
    void OnDcfImporterSettings();
    // Starts the DCF importer program with the arguments, not waiting for it.
    void RunDcfImporter(const std::vector<XpStringT>& arguments);
    void OnImporterModuleSettings(uint32_t id);
    void OnRegisterFolder();
    void OnSettings();

    // The volume watcher (MainViewVolumeWatcher.cpp), help and web pages (MainViewWebPages.cpp).
    void OnStartVolumeWatcher();
    void OnStopVolumeWatcher();
    void OnUpdateStartVolumeWatcher(HostCommandUi& ui);
    void OnUpdateStopVolumeWatcher(HostCommandUi& ui);
    void OnHelp();
    void OnUpdateHelp(HostCommandUi& ui);
    void OnSupportPage();
    void OnFeedbackPage();

    // External programs (MainViewExtPrograms.cpp).
    void OnLaunchExternalProgram(uint32_t id);
    void OnUpdateLaunchExternalProgram(HostCommandUi& ui);
    void OnRegisterExternalProgram();
    void OnExportWithProgram(uint32_t id);
    void OnExportWithProgram2(uint32_t id);
    void OnExportToAccessor();
    void OnExportToAccessor2();
    void OnUpdateTargetContentsNeeded(HostCommandUi& ui);
    void OnUpdateVisiblePaneContentsNeeded(HostCommandUi& ui);
    static bool WriteExportDocument(const BbContentsVector& contents, XpStringT* path);
    void ExportWithProgram(const BbContentsVector& contents, const SfExtProgramEntry& entry);
    void ExportToAccessor(const BbContentsVector& contents);
    // While the contents pane's grid awaits the rest of its rows (or input waits for them):
    // `again` runs on the UI thread once they have joined, behind that input, and true
    // (MainViewAwaitedRows.cpp).
    bool WaitForRows(std::function<void()> again);
    // Whether the command takes the selection or every contents of the pane.
    static bool TakesContents(uint32_t id);
    // The folder group pair applied to the folder pane, then the group bar told.
    void ApplyFolderGroupKey(int32_t key);
    void PostToControlStrip();
    void PostToFolderGroup();
    void RecordAndNavigate(bool back);

    std::unique_ptr<BrowserView> contentsPane;
    std::unique_ptr<FolderView> folderPane;
    XpSharedPtr<BbBrowserForMainView> browser;
    std::unique_ptr<HostTabCtrl> tabs;
    HostRect splitter{kDefaultSplitter, 0, kDefaultSplitter, 0};
    bool dragging = false;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    HostCursor splitterCursor;
    std::unique_ptr<FolderGroupWnd> folderGroup;
    std::unique_ptr<BrowserControlWnd> controlStrip;
    std::unique_ptr<XpFileAvailableChecker> availability;
    bool restored_ = false;
};
