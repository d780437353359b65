// The main view's command table and its handlers: viewing and navigation, selection, sorting
// and grouping, filters, the refresh and the database check; the rows of the content operations
// and the output commands, whose handlers lie in files of their own. Commands of windows and
// dialogs not built yet have no entry, so their items stay disabled.
#include <array>
#include <utility>

#include "app/BrowserControlWnd.h"
#include "app/BrowserView.h"
#include "app/DlgBrowserViewHeaderSettings.h"
#include "app/ExtProgramLauncher.h"
#include "app/FolderGroupWnd.h"
#include "app/FolderView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/ZoomController.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "platform/XpFileTypeCodes.h"
#include "ui/DlgProgress.h"

namespace {

// OnRefresh compares this with the start of the browser's location: a location that begins with it
// is refreshed without the database check.
constexpr const char16_t* kTagLocation = u"hxdb:///Tag/";
// The folder group items are enabled while the folder pane's view reports this style type; with
// another style they are greyed.
constexpr int32_t kStyleTypeFolders = 3;
constexpr int32_t kFolderTreeKey = 0x41001;
// Both bits must be set for a key to count as the tree, so tests compare the masked value with the
// mask instead of with zero. 0x41001 & 0x41000 gives 0x41000, a tree; 0x4000B & 0x41000 gives
// 0x40000, not a tree, although one bit matches.
constexpr int32_t kFolderTreeBits = 0x41000;
constexpr XpFileType kFileTypePhotos = kXpFileTypeFamilyStill;
constexpr XpFileType kFileTypeMovies = kXpFileTypeFamilyMovie;

// Null while there is no application object. The command handlers then return without doing
// anything, and the update handlers leave their radio marks off.
FfConfiguration* Configuration() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetConfiguration() : nullptr;
}

// Null under the same condition as Configuration(), and callers test it the same way before they
// use the filter.
BbFilterManagerForContents* ContentsFilter() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetContentsFilterManager() : nullptr;
}

// The sort keys of kCmdSortByDateTaken to kCmdSortByKind and the group keys of kCmdGroupByDay
// to kCmdGroupByNone.
constexpr std::array<int32_t, 6> kSortKeys = {0x10001, 0x9003, 0x10002, 0x10003, 0x010F, 0x0110};
// Taken from the control strip instead of being repeated here, so the menu and the strip cannot
// drift apart. The index is the command id minus kCmdGroupByDay, so the order of the ids and of
// this array must match.
constexpr const std::array<int32_t, 11>& kGroupKeys = BrowserControlWnd::kGroupKeys;
// kCmdFolderGroupByName to kCmdFolderTree; the two order items between them have a key that is
// never matched.
constexpr std::array<int32_t, 6> kFolderGroupKeys = {0x10001, 0x4000B, 0x40009, -1, -1, 0x41001};

// The meta-browse mode of kCmdWholeMovies to kCmdWholeMoviesSpare3.
int32_t MetaBrowseModeOf(uint32_t id) {
    // Time steps are 0x20000 plus the seconds: five minutes are 300 = 0x12C, hence 0x2012C. Splits
    // into parts are 0x40000 plus the count: 20 parts are 0x14, hence 0x40014. Whole movies and
    // the spare ids fall to the default and give 0.
    switch (id) {
        case kCmdMoviesByScene:
            return 0x10000;
        case kCmdMoviesEvery5Seconds:
            return 0x20005;
        case kCmdMoviesEvery10Seconds:
            return 0x2000A;
        case kCmdMoviesEvery30Seconds:
            return 0x2001E;
        case kCmdMoviesEveryMinute:
            return 0x2003C;
        case kCmdMoviesEvery5Minutes:
            return 0x2012C;
        case kCmdMoviesIn5Parts:
            return 0x40005;
        case kCmdMoviesIn10Parts:
            return 0x4000A;
        case kCmdMoviesIn20Parts:
            return 0x40014;
        default:
            return 0;
    }
}

// Relies on the ids from kCmdMoviesByScene to kCmdMoviesIn20Parts being consecutive. Ids outside
// the range share mode 0, so without this test OnUpdateSetMetaBrowseMode would mark several of
// them at once while the mode is 0.
bool HasMetaBrowseMode(uint32_t id) {
    return id >= kCmdMoviesByScene && id <= kCmdMoviesIn20Parts;
}

// The progress dialog receives the address of this step, so it has static storage and outlives the
// modal run in OnCheckDatabase.
constexpr XfProgressStep kDatabaseStep{40009, 40010, 1.0};

}  // namespace

// Gives the base class the rows to search. The table is static: it is built at the first call,
// shared by later ones, and the returned pointer stays valid afterwards.
const HostCommandMapBase* MainView::Commands() const {
    using Map = HostCommandMap<MainView>;
    // The run-time items of the program lists (MainViewExtPrograms.cpp).
    constexpr auto kExtFirst = static_cast<uint32_t>(ExtProgramLauncher::kFirstMainCommand);
    // One row spans from the first main command to the last fourth command, so every id in between
    // reaches OnLaunchExternalProgram. TakesContents tests the same span; a change to the bounds
    // has to hold for both.
    constexpr auto kExtLast = static_cast<uint32_t>(ExtProgramLauncher::kLastFourthCommand);
    // The two export ranges differ in what they hand over: this one depends on the target
    // contents, the second one on the visible contents of the whole pane, as their update handlers
    // show.
    constexpr auto kExportFirst = static_cast<uint32_t>(ExtProgramLauncher::kFirstFifthCommand);
    constexpr auto kExportLast = static_cast<uint32_t>(ExtProgramLauncher::kLastFifthCommand);
    constexpr auto kExport2First = static_cast<uint32_t>(ExtProgramLauncher::kFirstSixthCommand);
    constexpr auto kExport2Last = static_cast<uint32_t>(ExtProgramLauncher::kLastSixthCommand);
    // The settings items of the importer modules that have a settings dialog.
    constexpr uint32_t kFirstModuleSettings = 42001;
    // The bounds are inclusive, as in the other rows: 42001 to 42059 leaves room for 59 modules.
    constexpr uint32_t kLastModuleSettings = 42059;
    // A row holds the first and last id, a handler without an argument, a handler that gets the
    // id, and the update handler. Rows for ranges use the second kind, which mostly subtracts the
    // first id to index a key array, so widening such a row needs a longer array too. The
    // kCmdInformation row has no execute handler: the view merely decides whether the item is
    // enabled.
    static const Map kCommands = {
        {kCmdOpen, kCmdOpen, &MainView::OnOpenViewer, nullptr, &MainView::OnUpdateOpenViewer},
        {kCmdFullScreen, kCmdFullScreen, &MainView::OnOpenViewerFullScreen, nullptr,
         &MainView::OnUpdateOpenViewer},
        {kCmdZoomOut, kCmdZoomOut, &MainView::OnZoomOut, nullptr, &MainView::OnUpdateZoom},
        {kCmdZoomIn, kCmdZoomIn, &MainView::OnZoomIn, nullptr, &MainView::OnUpdateZoom},
        {kCmdBack, kCmdBack, &MainView::OnHistoryBack, nullptr, &MainView::OnUpdateHistoryBack},
        {kCmdForward, kCmdForward, &MainView::OnHistoryForward, nullptr,
         &MainView::OnUpdateHistoryForward},
        {kCmdShowInCalendar, kCmdShowInCalendar, &MainView::OnShowInCalendar, nullptr,
         &MainView::OnUpdateShowInCalendar},
        {kCmdShowInFolder, kCmdShowInFolder, &MainView::OnShowInFolder, nullptr,
         &MainView::OnUpdateShowInFolder},
        {kCmdCalendarByYears, kCmdCalendarByYears, &MainView::OnShowYears, nullptr,
         &MainView::OnUpdateShowYears},
        {kCmdCalendarByMonths, kCmdCalendarByMonths, &MainView::OnShowMonths, nullptr,
         &MainView::OnUpdateShowMonths},
        {kCmdThumbnails, kCmdThumbnails, &MainView::OnShowTiles, nullptr,
         &MainView::OnUpdateShowTiles},
        {kCmdDetails, kCmdDetails, &MainView::OnShowDetails, nullptr,
         &MainView::OnUpdateShowDetails},
        {kCmdFind, kCmdFind, &MainView::OnFind},
        {kCmdInformation, kCmdInformation, nullptr, nullptr, &MainView::OnUpdateSelectionNeeded},
        {kCmdSelectAll, kCmdSelectAll, &MainView::OnSelectAll},
        {kCmdSelectNone, kCmdSelectNone, &MainView::OnSelectNone},
        {kCmdInvertSelection, kCmdInvertSelection, &MainView::OnInvertSelection},
        {kCmdSelectGroups, kCmdSelectGroups, &MainView::OnSelectGroups, nullptr,
         &MainView::OnUpdateGroupSelection},
        {kCmdInvertInGroups, kCmdInvertInGroups, &MainView::OnInvertGroups, nullptr,
         &MainView::OnUpdateGroupSelection},
        {kCmdSortByDateTaken, kCmdSortByKind, nullptr, &MainView::OnSetSortKey,
         &MainView::OnUpdateSetSortKey},
        {kCmdSortAscending, kCmdSortAscending, &MainView::OnSortOrderAscending, nullptr,
         &MainView::OnUpdateSortOrderAscending},
        {kCmdSortDescending, kCmdSortDescending, &MainView::OnSortOrderDescending, nullptr,
         &MainView::OnUpdateSortOrderDescending},
        {kCmdGroupByDay, kCmdGroupByNone, nullptr, &MainView::OnSetGroupKey,
         &MainView::OnUpdateSetGroupKey},
        {kCmdGroupAscending, kCmdGroupAscending, &MainView::OnGroupOrderAscending, nullptr,
         &MainView::OnUpdateGroupOrderAscending},
        {kCmdGroupDescending, kCmdGroupDescending, &MainView::OnGroupOrderDescending, nullptr,
         &MainView::OnUpdateGroupOrderDescending},
        {kCmdFolderGroupByName, kCmdFolderGroupByPlace, nullptr, &MainView::OnSetFolderGroupKey,
         &MainView::OnUpdateSetFolderGroupKey},
        {kCmdFolderGroupAscending, kCmdFolderGroupAscending, &MainView::OnFolderGroupSortAscending,
         nullptr, &MainView::OnUpdateFolderGroupSortAscending},
        {kCmdFolderGroupDescending, kCmdFolderGroupDescending,
         &MainView::OnFolderGroupSortDescending, nullptr,
         &MainView::OnUpdateFolderGroupSortDescending},
        {kCmdFolderTree, kCmdFolderTree, &MainView::OnFolderTree, nullptr,
         &MainView::OnUpdateFolderTree},
        {kCmdYearsOldestFirst, kCmdYearsOldestFirst, &MainView::OnYearOrderAscending, nullptr,
         &MainView::OnUpdateYearOrderAscending},
        {kCmdYearsNewestFirst, kCmdYearsNewestFirst, &MainView::OnYearOrderDescending, nullptr,
         &MainView::OnUpdateYearOrderDescending},
        {kCmdMonthsJanuaryFirst, kCmdMonthsJanuaryFirst, &MainView::OnMonthOrderAscending, nullptr,
         &MainView::OnUpdateMonthOrderAscending},
        {kCmdMonthsDecemberFirst, kCmdMonthsDecemberFirst, &MainView::OnMonthOrderDescending,
         nullptr, &MainView::OnUpdateMonthOrderDescending},
        {kCmdWholeMovies, kCmdWholeMoviesSpare3, nullptr, &MainView::OnSetMetaBrowseMode,
         &MainView::OnUpdateSetMetaBrowseMode},
        {kCmdMoviesOnly, kCmdMoviesOnly, &MainView::OnToggleMoviesOnly, nullptr,
         &MainView::OnUpdateToggleMoviesOnly},
        {kCmdPhotosOnly, kCmdPhotosOnly, &MainView::OnTogglePhotosOnly, nullptr,
         &MainView::OnUpdateTogglePhotosOnly},
        {kCmdRefresh, kCmdRefresh, &MainView::OnRefresh, nullptr, &MainView::OnUpdateAlwaysEnabled},
        {kCmdCheckLibrary, kCmdCheckLibrary, &MainView::OnCheckDatabase},
        {kCmdColumns, kCmdColumns, &MainView::OnHeaderSettings, nullptr,
         &MainView::OnUpdateAlwaysEnabled},
        // Content operations and output (MainViewContentOperations.cpp,
        // MainViewOutputCommands.cpp).
        {kCmdDelete, kCmdDelete, &MainView::OnDelete, nullptr, &MainView::OnUpdateSelectionNeeded},
        {kCmdRotateRight, kCmdRotateRight, &MainView::OnRotateRight, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdRotateLeft, kCmdRotateLeft, &MainView::OnRotateLeft, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdRatingNone, kCmdRating5, nullptr, &MainView::OnSetRanking,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdHide, kCmdHide, &MainView::OnHideContents, nullptr, &MainView::OnUpdateHideContents},
        {kCmdShowAgain, kCmdShowAgain, &MainView::OnUnhideContents, nullptr,
         &MainView::OnUpdateUnhideContents},
        {kCmdHiddenContents, kCmdHiddenContents, &MainView::OnToggleShowHidden, nullptr,
         &MainView::OnUpdateToggleShowHidden},
        {kCmdChangeDate, kCmdChangeDate, &MainView::OnChangeDateTime, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdPrint, kCmdPrint, &MainView::OnPrint, nullptr, &MainView::OnUpdateSelectionNeeded},
        {kCmdSendByMail, kCmdSendByMail, &MainView::OnSendMail, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdConvert, kCmdConvert, &MainView::OnFileConversion, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdCopyToFolder, kCmdCopyToFolder, &MainView::OnCopyToFolder, nullptr,
         &MainView::OnUpdateSelectionNeeded},
        {kCmdExportToCameraMedia, kCmdExportToCameraMedia, &MainView::OnExportDcf, nullptr,
         &MainView::OnUpdateTargetContentsNeeded},
        {kCmdExportPaneToCameraMedia, kCmdExportPaneToCameraMedia, &MainView::OnExportDcf2, nullptr,
         &MainView::OnUpdateVisiblePaneContentsNeeded},
        {kExtFirst, kExtLast, nullptr, &MainView::OnLaunchExternalProgram,
         &MainView::OnUpdateLaunchExternalProgram},
        {kCmdRegisterProgram, kCmdRegisterProgram, &MainView::OnRegisterExternalProgram},
        {kExportFirst, kExportLast, nullptr, &MainView::OnExportWithProgram,
         &MainView::OnUpdateTargetContentsNeeded},
        {kExport2First, kExport2Last, nullptr, &MainView::OnExportWithProgram2,
         &MainView::OnUpdateVisiblePaneContentsNeeded},
        {kCmdExportToDevice, kCmdExportToDevice, &MainView::OnExportToAccessor, nullptr,
         &MainView::OnUpdateTargetContentsNeeded},
        {kCmdExportPaneToDevice, kCmdExportPaneToDevice, &MainView::OnExportToAccessor2, nullptr,
         &MainView::OnUpdateVisiblePaneContentsNeeded},
        // Import, volume watcher, help and pages (MainViewImporters.cpp,
        // MainViewVolumeWatcher.cpp, MainViewWebPages.cpp).
        {kCmdImport, kCmdImport, &MainView::OnImport},
        {kCmdImportDestination, kCmdImportDestination, &MainView::OnImportSettings},
        {kCmdCameraMediaImport, kCmdCameraMediaImport, &MainView::OnDcfImporterSettings},
        {kFirstModuleSettings, kLastModuleSettings, nullptr, &MainView::OnImporterModuleSettings},
        {kCmdRegisterFolder, kCmdRegisterFolder, &MainView::OnRegisterFolder, nullptr,
         &MainView::OnUpdateAlwaysEnabled},
        {kCmdSettings, kCmdSettings, &MainView::OnSettings},
        {kCmdStartVolumeWatcher, kCmdStartVolumeWatcher, &MainView::OnStartVolumeWatcher, nullptr,
         &MainView::OnUpdateStartVolumeWatcher},
        {kCmdStopVolumeWatcher, kCmdStopVolumeWatcher, &MainView::OnStopVolumeWatcher, nullptr,
         &MainView::OnUpdateStopVolumeWatcher},
        {kCmdHelp, kCmdHelp, &MainView::OnHelp, nullptr, &MainView::OnUpdateHelp},
        {kCmdSupportPage, kCmdSupportPage, &MainView::OnSupportPage, nullptr,
         &MainView::OnUpdateAlwaysEnabled},
        {kCmdFeedbackPage, kCmdFeedbackPage, &MainView::OnFeedbackPage, nullptr,
         &MainView::OnUpdateAlwaysEnabled},
    };
    return &kCommands;
}

// Decides who gets a command. An execute that takes contents may be put off until the pane's rows
// are complete; it then enters here again with the same id and, if rows are awaited once more,
// waits once more. State queries are not put off, so menus and buttons get their state at once.
bool MainView::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // WaitForRows must stay last in this condition, because calling it queues the command. Placed
    // earlier, it would also queue state queries and commands that need no contents, and they
    // would later run as executes.
    if (kind == HostCommandKind::Execute && TakesContents(id) &&
        WaitForRows([this, id] { (void)RouteCommand(id, HostCommandKind::Execute, nullptr); })) {
        // A postponed command counts as handled, so the caller does not offer it to another target
        // while it waits.
        return true;
    }
    // The pane exists as an object before its window does, so both are tested. If it handles the
    // id, the view's own row for that id is not reached.
    if (contentsPane && contentsPane->IsCreated() && contentsPane->RouteCommand(id, kind, ui)) {
        return true;
    }
    return HostWindow::RouteCommand(id, kind, ui);
}

// The dialog runs modally without a parent, and its result is dropped: this view applies nothing
// after it closes.
void MainView::OnHeaderSettings() {
    DlgPopupBrowserViewHeaderSettings dialog;
    (void)dialog.DoModal(nullptr);
}

// Collects what a command works on. If 3 of 120 contents are selected and the contents pane is
// active, `out` gets the 3; if another pane is active, it gets the contents shown in the pane. The
// answer is true just when `out` holds something, so callers may use it without a further test for
// an empty list.
bool MainView::GetTargetContents(BbContentsVector& out, bool includeFiltered) const {
    // Cleared before the first return, so that a caller who ignores the answer does not work on
    // contents of an earlier call.
    out.clear();
    if (!browser) {
        return false;
    }
    // With the contents pane active, `includeFiltered` has no effect, and an empty selection gives
    // false; it does not fall back to the whole pane.
    if (browser->GetActiveView() == browser->GetView()) {
        return browser->GetSelectedContents(out) && !out.empty();
    }
    (void)browser->GetShownContents(out, 0, includeFiltered ? 1 : 0, nullptr);
    // The outcome is judged by the list itself; the return value of the call above is dropped.
    return !out.empty();
}

// ---- viewing and navigation ----

void MainView::OnOpenViewer() {
    OpenViewer(nullptr, false);
}

void MainView::OnOpenViewerFullScreen() {
    OpenViewer(nullptr, true);
}

// Does not depend on a selection: visible contents in the pane are enough, because the viewer can
// start without an activated one.
void MainView::OnUpdateOpenViewer(HostCommandUi& ui) {
    const XpSharedPtr<BbUIView> view = browser ? browser->GetView() : XpSharedPtr<BbUIView>();
    ui.Enable(view && view->HasVisibleContents(0));
}

void MainView::OnZoomOut() {
    if (browser) {
        browser->SetZoom(0.5);
    }
}

void MainView::OnZoomIn() {
    if (browser) {
        browser->SetZoom(4.0);
    }
}

// The zoom controller belongs to the frame. The cast gives null when there is no parent or the
// parent is another kind of window, and the item is then disabled.
void MainView::OnUpdateZoom(HostCommandUi& ui) {
    MainFrame* frame = dynamic_cast<MainFrame*>(GetParent());
    ui.Enable(frame != nullptr && frame->GetZoomController().IsZoomable());
}

// Goes one step through the browse history. With the entries A, B, C and the position on C, going
// back fetches B, records the view while still on C, moves to B and then opens B's location.
void MainView::RecordAndNavigate(bool back) {
    if (!browser) {
        return;
    }
    BbBrowseHistory& history = browser->GetBrowseHistory();
    // Tested here too, so a command that arrives without its update handler having run first
    // cannot move beyond the ends of the history.
    if (back ? !history.CanGoBack() : !history.CanGoForward()) {
        return;
    }
    // Fetched before the position moves: after MoveBack the same question would refer to the entry
    // one step further back, A instead of B.
    const XpSharedPtr<BbBrowseHistoryItem> item =
        back ? history.GetBackItem() : history.GetForwardItem();
    // Must come before the move, while the history still stands on the entry that is being left.
    if (const XpSharedPtr<BbUIView> view = browser->GetView()) {
        view->RecordHistory(false);
    }
    if (back) {
        history.MoveBack();
    } else {
        history.MoveForward();
    }
    if (item) {
        (void)browser->Navigate(item->GetLocation(), true);
    }
}

void MainView::OnHistoryBack() {
    RecordAndNavigate(true);
}

void MainView::OnHistoryForward() {
    RecordAndNavigate(false);
}

void MainView::OnUpdateHistoryBack(HostCommandUi& ui) {
    ui.Enable(browser && browser->GetBrowseHistory().CanGoBack());
}

void MainView::OnUpdateHistoryForward(HostCommandUi& ui) {
    ui.Enable(browser && browser->GetBrowseHistory().CanGoForward());
}

void MainView::OnShowInCalendar() {
    if (browser) {
        browser->ShowInCalendar();
    }
}

void MainView::OnShowInFolder() {
    if (browser) {
        browser->ShowInTag();
    }
}

// Needs exactly one selected content, since the jump leads to a single place; OnUpdateShowInFolder
// has the same rule for the opposite direction.
void MainView::OnUpdateShowInCalendar(HostCommandUi& ui) {
    ui.Enable(browser && browser->IsThumbnailView() && browser->GetSelectionCount() == 1);
}

// View type 2 is the one the calendar commands below require as well, so this item is the
// counterpart of the one offered in the thumbnail view.
void MainView::OnUpdateShowInFolder(HostCommandUi& ui) {
    ui.Enable(browser && browser->GetViewType() == 2 && browser->GetSelectionCount() == 1);
}

// The update handler looks at the arrangement, not at the view type, so the type is tested again
// before the command is posted.
void MainView::OnShowYears() {
    if (browser && browser->GetViewType() == 2) {
        browser->PostCalendarCommand31003();
    }
}

void MainView::OnShowMonths() {
    if (browser && browser->GetViewType() == 2) {
        browser->PostCalendarCommand31004();
    }
}

// Arrangement 5 enables both years and months, 4 enables years alone. Without a browser the value
// is 0 and the item is disabled. The check is cleared each time because these items act as plain
// commands, not as a choice.
void MainView::OnUpdateShowYears(HostCommandUi& ui) {
    const int32_t arrange = browser ? browser->GetArrangeType() : 0;
    ui.Enable(arrange == 4 || arrange == 5);
    ui.SetCheck(0);
}

void MainView::OnUpdateShowMonths(HostCommandUi& ui) {
    ui.Enable(browser && browser->GetArrangeType() == 5);
    ui.SetCheck(0);
}

// Switches by restoring a view state that is put together here: \"1/1\" for tiles, \"1/2\" in
// OnShowDetails. The second number is the arrangement that the update handlers compare with, so
// the two must change together.
void MainView::OnShowTiles() {
    if (browser && browser->IsThumbnailView()) {
        XpStringT state;
        state.Format(u"%d/%d", 1, 1);
        (void)browser->RestoreViewState(state);
    }
}

void MainView::OnShowDetails() {
    if (browser && browser->IsThumbnailView()) {
        XpStringT state;
        state.Format(u"%d/%d", 1, 2);
        (void)browser->RestoreViewState(state);
    }
}

void MainView::OnUpdateShowTiles(HostCommandUi& ui) {
    const bool thumbnail = browser && browser->IsThumbnailView();
    ui.Enable(thumbnail);
    // `thumbnail` is true only with a browser present, so the short circuit also keeps a null
    // browser from being dereferenced here.
    ui.SetRadio(thumbnail && browser->GetArrangeType() == 1);
}

void MainView::OnUpdateShowDetails(HostCommandUi& ui) {
    const bool thumbnail = browser && browser->IsThumbnailView();
    ui.Enable(thumbnail);
    ui.SetRadio(thumbnail && browser->GetArrangeType() == 2);
}

void MainView::OnFind() {
    if (controlStrip) {
        controlStrip->FocusSearchBox();
    }
}

void MainView::OnUpdateSelectionNeeded(HostCommandUi& ui) {
    ui.Enable(browser && browser->HasSelection());
}

// ---- selection ----

void MainView::OnSelectAll() {
    if (browser) {
        // Passes 1, from 513 - 512. OnSelectNone and OnInvertSelection use the same call with 0
        // and 2, so the value alone tells the three apart.
        browser->SetArrangeType(513 - 512);
    }
}

void MainView::OnSelectNone() {
    if (browser) {
        browser->SetArrangeType(512 - 512);
    }
}

void MainView::OnInvertSelection() {
    if (browser) {
        browser->SetArrangeType(514 - 512);
    }
}

void MainView::OnSelectGroups() {
    if (browser) {
        // 1 selects whole groups, and OnInvertGroups passes 2 to the same call; both items are
        // enabled only in the thumbnail view with a selection.
        browser->ApplyViewCommand(1);
    }
}

void MainView::OnInvertGroups() {
    if (browser) {
        browser->ApplyViewCommand(2);
    }
}

void MainView::OnUpdateGroupSelection(HostCommandUi& ui) {
    ui.Enable(browser && browser->IsThumbnailView() && browser->HasSelection());
}

// ---- sorting and grouping ----

void MainView::PostToControlStrip() {
    // Posted instead of called, so the strip refreshes after the running handler has returned.
    // Before its window exists there is no handle to post to, and the request is dropped.
    if (controlStrip && controlStrip->IsCreated()) {
        (void)HostMessageQueue::Instance().Post(controlStrip->Handle(),
                                                BrowserControlWnd::kMsgRefresh, 0, 0);
    }
}

void MainView::PostToFolderGroup() {
    // Works like PostToControlStrip, but the group bar is told with the general kUpdateControls
    // message.
    if (folderGroup && folderGroup->IsCreated()) {
        (void)HostMessageQueue::Instance().Post(folderGroup->Handle(), HostMsg::kUpdateControls, 0,
                                                0);
    }
}

// Replaces the key in a copy of the configured pair and keeps its direction. The third id of the
// range has index 2 and gives 0x10002. Choosing the key already in use does nothing, which avoids
// a needless sort.
void MainView::OnSetSortKey(uint32_t id) {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane) {
        return;
    }
    FfSortPair sort = configuration->GetViewSort();
    // There is no bounds check: the table row from kCmdSortByDateTaken to kCmdSortByKind must
    // cover no more ids than the array has entries.
    const int32_t key = kSortKeys[id - kCmdSortByDateTaken];
    if (sort.key != key) {
        sort.key = key;
        contentsPane->ApplySort(sort, nullptr);
    }
}

// The mark comes from the configuration, not from the pane, so it also shows the stored key while
// the item is disabled.
void MainView::OnUpdateSetSortKey(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr &&
                configuration->GetViewSort().key == kSortKeys[ui.Id() - kCmdSortByDateTaken]);
}

// Acts only on a real change of direction and keeps the key; OnSortOrderDescending is its mirror
// image.
void MainView::OnSortOrderAscending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane) {
        return;
    }
    FfSortPair sort = configuration->GetViewSort();
    if (!sort.ascending) {
        sort.ascending = true;
        contentsPane->ApplySort(sort, nullptr);
    }
}

void MainView::OnSortOrderDescending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane) {
        return;
    }
    FfSortPair sort = configuration->GetViewSort();
    if (sort.ascending) {
        sort.ascending = false;
        contentsPane->ApplySort(sort, nullptr);
    }
}

void MainView::OnUpdateSortOrderAscending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr && configuration->GetViewSort().ascending);
}

void MainView::OnUpdateSortOrderDescending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr && !configuration->GetViewSort().ascending);
}

// Unlike the sort key, the group key is refused outside the thumbnail view. ApplySort gets the
// present sort along with the new group pair, so that the order inside the groups is kept.
void MainView::OnSetGroupKey(uint32_t id) {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane || !browser || !browser->IsThumbnailView()) {
        return;
    }
    FfSortPair group = configuration->GetViewGroupSort();
    const int32_t key = kGroupKeys[id - kCmdGroupByDay];
    if (group.key == key) {
        return;
    }
    group.key = key;
    contentsPane->ApplySort(configuration->GetViewSort(), &group);
    // Comes after ApplySort and goes through the message queue, so the strip refreshes when the
    // new grouping has already been handed to the pane.
    PostToControlStrip();
}

void MainView::OnUpdateSetGroupKey(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr &&
                configuration->GetViewGroupSort().key == kGroupKeys[ui.Id() - kCmdGroupByDay]);
}

// Changes the direction of the groups and leaves their key and the sort inside them as they are.
// The control strip is told about a new group key, but not about a new direction.
void MainView::OnGroupOrderAscending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane) {
        return;
    }
    FfSortPair group = configuration->GetViewGroupSort();
    if (!group.ascending) {
        group.ascending = true;
        contentsPane->ApplySort(configuration->GetViewSort(), &group);
    }
}

void MainView::OnGroupOrderDescending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !contentsPane) {
        return;
    }
    FfSortPair group = configuration->GetViewGroupSort();
    if (group.ascending) {
        group.ascending = false;
        contentsPane->ApplySort(configuration->GetViewSort(), &group);
    }
}

// A group key of 0 counts as not grouped and disables both order items. The mark still follows the
// stored direction, so it is visible again unchanged once a group key is chosen.
void MainView::OnUpdateGroupOrderAscending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    const bool grouped = configuration != nullptr && configuration->GetViewGroupSort().key != 0;
    ui.Enable(grouped && browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr && configuration->GetViewGroupSort().ascending);
}

void MainView::OnUpdateGroupOrderDescending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    const bool grouped = configuration != nullptr && configuration->GetViewGroupSort().key != 0;
    ui.Enable(grouped && browser && browser->IsThumbnailView());
    ui.SetRadio(configuration != nullptr && !configuration->GetViewGroupSort().ascending);
}

// Sets the folder grouping. From the tree (0x41001) to the first id (0x10001) the pane is first
// rearranged and the change announced, then the new pair is applied and the bar told. From 0x10001
// to the second id (0x4000B) just the last two steps run.
void MainView::OnSetFolderGroupKey(uint32_t id) {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !folderPane) {
        return;
    }
    FfSortPair pair = configuration->GetFolderGroupSort();
    const int32_t key = kFolderGroupKeys[id - kCmdFolderGroupByName];
    if ((pair.key & kFolderTreeBits) == kFolderTreeBits) {
        // Leaving the tree: the folder pane goes back to its grouped arrangement.
        folderPane->View().SetArrangeType(6, false);
        // The notification names the browser as its document and carries this view as a wrapped
        // pointer; OnFolderTree sends the same one when the tree is entered.
        XfPostNotification(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
            kBbUIViewContentsChanged, XpSharedPtr<XfObject>(), false, false));
    }
    if (pair.key != key) {
        // Only the key is replaced, so a direction chosen before the tree was opened is still in
        // force after leaving it.
        pair.key = key;
        folderPane->ApplyFolderGroupSort(pair);
        PostToFolderGroup();
    }
}

void MainView::OnUpdateSetFolderGroupKey(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(folderPane && folderPane->View().GetStyleType() == kStyleTypeFolders);
    ui.SetRadio(configuration != nullptr && configuration->GetFolderGroupSort().key ==
                                                kFolderGroupKeys[ui.Id() - kCmdFolderGroupByName]);
}

// The direction goes to the folder pane alone; the group bar is not told, as it is for a new key.
void MainView::OnFolderGroupSortAscending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !folderPane) {
        return;
    }
    FfSortPair pair = configuration->GetFolderGroupSort();
    if (!pair.ascending) {
        pair.ascending = true;
        folderPane->ApplyFolderGroupSort(pair);
    }
}

void MainView::OnFolderGroupSortDescending() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !folderPane) {
        return;
    }
    FfSortPair pair = configuration->GetFolderGroupSort();
    if (pair.ascending) {
        pair.ascending = false;
        folderPane->ApplyFolderGroupSort(pair);
    }
}

// While the stored key is a tree key both order items are disabled, but the mark keeps showing the
// stored direction.
void MainView::OnUpdateFolderGroupSortAscending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    const bool tree = configuration != nullptr && (configuration->GetFolderGroupSort().key &
                                                   kFolderTreeBits) == kFolderTreeBits;
    ui.Enable(folderPane && folderPane->View().GetStyleType() == kStyleTypeFolders && !tree);
    ui.SetRadio(configuration != nullptr && configuration->GetFolderGroupSort().ascending);
}

void MainView::OnUpdateFolderGroupSortDescending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    const bool tree = configuration != nullptr && (configuration->GetFolderGroupSort().key &
                                                   kFolderTreeBits) == kFolderTreeBits;
    ui.Enable(folderPane && folderPane->View().GetStyleType() == kStyleTypeFolders && !tree);
    ui.SetRadio(configuration != nullptr && !configuration->GetFolderGroupSort().ascending);
}

// Enters the tree by setting the arrangement on the view itself. ApplyFolderGroupSort is not used
// here, so the key has to be written to the configuration directly; otherwise the menu mark and
// the tree test in OnSetFolderGroupKey would still see the old grouping.
void MainView::OnFolderTree() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr || !browser || !folderPane) {
        return;
    }
    BbUIView& view = folderPane->View();
    const BbUIStyle* style = view.GetStyle();
    // A view without a style counts as not yet arranged as a tree. Choosing the tree again skips
    // the rearrangement, but the notification and the configuration update still run.
    if (style == nullptr || style->GetArrangeType() != 8) {
        view.SetArrangeType(8, false);
    }
    XfPostNotification(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(browser), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIViewContentsChanged, XpSharedPtr<XfObject>(), false, false));
    // The pair is read back and only its key changed, so the direction survives the time in the
    // tree. The bar is told after the new pair has been stored.
    FfSortPair pair = configuration->GetFolderGroupSort();
    pair.key = kFolderTreeKey;
    configuration->SetFolderGroupSort(pair);
    PostToFolderGroup();
}

void MainView::OnUpdateFolderTree(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.Enable(folderPane && folderPane->View().GetStyleType() == kStyleTypeFolders);
    ui.SetRadio(configuration != nullptr &&
                configuration->GetFolderGroupSort().key == kFolderTreeKey);
}

// The year and month orders live in the configuration alone; no pane is called. The value is set
// before PostChanged, so whoever reacts reads the new order, and an unchanged order sends nothing.
void MainView::OnYearOrderAscending() {
    FfConfiguration* configuration = Configuration();
    if (configuration != nullptr && folderGroup && !configuration->IsAscendingOrderYear()) {
        configuration->SetAscendingOrderYear(true);
        configuration->PostChanged();
    }
}

void MainView::OnYearOrderDescending() {
    FfConfiguration* configuration = Configuration();
    if (configuration != nullptr && folderGroup && configuration->IsAscendingOrderYear()) {
        configuration->SetAscendingOrderYear(false);
        configuration->PostChanged();
    }
}

// Independent of the year order: any combination of the two directions is possible.
void MainView::OnMonthOrderAscending() {
    FfConfiguration* configuration = Configuration();
    if (configuration != nullptr && folderGroup && !configuration->IsAscendingOrderMonth()) {
        configuration->SetAscendingOrderMonth(true);
        configuration->PostChanged();
    }
}

void MainView::OnMonthOrderDescending() {
    FfConfiguration* configuration = Configuration();
    if (configuration != nullptr && folderGroup && configuration->IsAscendingOrderMonth()) {
        configuration->SetAscendingOrderMonth(false);
        configuration->PostChanged();
    }
}

// Sets just the mark and leaves the enabled state alone, like the three handlers below. With a
// configuration exactly one item of each pair is marked; without one, neither is.
void MainView::OnUpdateYearOrderAscending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.SetRadio(configuration != nullptr && configuration->IsAscendingOrderYear());
}

void MainView::OnUpdateYearOrderDescending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.SetRadio(configuration != nullptr && !configuration->IsAscendingOrderYear());
}

void MainView::OnUpdateMonthOrderAscending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.SetRadio(configuration != nullptr && configuration->IsAscendingOrderMonth());
}

void MainView::OnUpdateMonthOrderDescending(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    ui.SetRadio(configuration != nullptr && !configuration->IsAscendingOrderMonth());
}

// ---- filters ----

void MainView::OnSetMetaBrowseMode(uint32_t id) {
    // The mode is first set as pending and takes effect with Commit, so the order of the two calls
    // matters. Choosing five minutes while every ten seconds is active compares 0x2012C with
    // 0x2000A, commits and tells the strip; choosing the active mode again does nothing.
    BbFilterManagerForContents* filter = ContentsFilter();
    if (filter == nullptr) {
        return;
    }
    const int32_t mode = MetaBrowseModeOf(id);
    if (mode != filter->GetMetaBrowseMode()) {
        filter->SetPendingMetaBrowseMode(mode);
        filter->Commit(true);
        PostToControlStrip();
    }
}

void MainView::OnUpdateSetMetaBrowseMode(HostCommandUi& ui) {
    BbFilterManagerForContents* filter = ContentsFilter();
    ui.Enable(filter != nullptr && filter->IsMetaBrowseEnabled());
    // The range test comes before the comparison, so an id that maps to 0 is not marked even while
    // the filter's mode is 0.
    ui.SetRadio(filter != nullptr && HasMetaBrowseMode(ui.Id()) &&
                filter->GetMetaBrowseMode() == MetaBrowseModeOf(ui.Id()));
}

// The strip is told after every toggle, without a comparison, since a toggle changes the state in
// either direction.
void MainView::OnToggleMoviesOnly() {
    if (BbFilterManagerForContents* filter = ContentsFilter()) {
        filter->ToggleMoviesOnly(true);
        PostToControlStrip();
    }
}

void MainView::OnTogglePhotosOnly() {
    if (BbFilterManagerForContents* filter = ContentsFilter()) {
        filter->TogglePhotosOnly(true);
        PostToControlStrip();
    }
}

// Both filter items read the same file type of the filter, so at most one of them is checked; any
// other type leaves both clear.
void MainView::OnUpdateToggleMoviesOnly(HostCommandUi& ui) {
    BbFilterManagerForContents* filter = ContentsFilter();
    ui.SetCheck(filter != nullptr && filter->GetFileType() == kFileTypeMovies ? 1 : 0);
}

void MainView::OnUpdateTogglePhotosOnly(HostCommandUi& ui) {
    BbFilterManagerForContents* filter = ContentsFilter();
    ui.SetCheck(filter != nullptr && filter->GetFileType() == kFileTypePhotos ? 1 : 0);
}

// ---- refresh and the database check ----

void MainView::OnUpdateAlwaysEnabled(HostCommandUi& ui) {
    ui.Enable(true);
}

void MainView::OnRefresh() {
    if (!browser) {
        return;
    }
    if (browser->GetLocation().Find(kTagLocation) != 0) {
        OnCheckDatabase();
    }
    browser->SaveCalendarViewState(true);
}

// Asks first, then runs the check as a command on the content command thread while a modal
// progress window follows it. It returns when that window closes, or earlier on Cancel, without
// registered folders or when the command cannot be posted.
void MainView::OnCheckDatabase() {
    auto question =
        XpMakeShared<XfNotificationInformation>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                kIdDataBaseQuestion, XpSharedPtr<XfObject>());
    question->SetMessage(XfGetString(u"Warnings/DataBase/ConfirmBeforeDBConsistency"));
    question->SetButtons(kXfButtonOk | kXfButtonCancel);
    // `question` is held here while the notification is under way, because the answer is read from
    // the same object. The wait has no time limit.
    XfPostNotification(question);
    (void)question->WaitForAnswer(-1);
    // Only Cancel stops the check; any other answer lets it go on.
    if (question->GetAnswer() == kXfButtonCancel) {
        return;
    }
    // Without a registered folder there is nothing to compare the database with, so no progress
    // window appears.
    if (HxContentScanner::GetRegisteredFolderCount() < 1) {
        return;
    }
    auto command = XpMakeShared<HxContentCmdDBConsistency>();
    command->kind = HxContentCmdKind::kConsistencyCheck;
    command->promptForMissing = true;
    // The dialog gets its document and steps before the command is posted, since the work can
    // begin on the other thread as soon as it is queued.
    DlgProgress dialog(nullptr);
    dialog.SetTitleKey(u"Messages/DBConsistency");
    dialog.SetDocument(HxGetContentDocument());
    dialog.SetSteps(&kDatabaseStep, 1);
    dialog.UseStopButton();
    // The command is handed over by the move and must not be used afterwards. If posting fails,
    // the modal dialog is not opened, as it would have no work to follow.
    if (!HxContentCmdThreadPost(std::move(command))) {
        return;
    }
    (void)dialog.DoModal();
}
