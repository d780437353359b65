/*
 * Runs the main window's client area: a tabbed folder pane on the left, a contents pane on the
 * right and a draggable splitter between them, all driven by one shared browser. OnCreate builds
 * the engine views, the browser and the child windows; RestoreLocation then needs them to choose a
 * tab and navigate. Controller notifications become posted messages that are handled later. The
 * splitter's left edge drives the layout, which rebuilds the rest of its rectangle for painting
 * and hit tests. OnDestroy saves that edge and the location before taking the children apart.
 */
#include "app/MainView.h"

#include <algorithm>
#include <utility>

#include "app/BrowserControlWnd.h"
#include "app/BrowserView.h"
#include "app/FolderGroupWnd.h"
#include "app/FolderView.h"
#include "app/MainFrame.h"
#include "app/ZoomController.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbUrl.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/BbUIViewFolder.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostTabCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpSingleLock.h"
#include "ui/MouseCursorManager.h"

namespace {

constexpr const char16_t* kPlacementKey = u"WindowPlacement";
constexpr const char16_t* kSplitterValue = u"MainView_SplitterPos";
// Holds a location whose viewdata query value carries the view state, so one string restores both.
constexpr const char16_t* kLocationValue = u"BrowserView_CTP";
constexpr const char16_t* kCalendarLocation = u"hxdb:///Calendar/";
constexpr const char16_t* kTagLocation = u"hxdb:///Tag/";
// Children clip their siblings and the view clips its children under Qt anyway; the view
// paints every pixel of its client area itself.
constexpr uint32_t kStyleView = HostStyle::kChild | HostStyle::kVisible | HostStyle::kOpaquePaint;
constexpr uint32_t kStyleTabs = HostStyle::kChild | HostStyle::kVisible;
// Lacks kVisible on purpose: OnCreate adds it only when the configuration shows the strip.
constexpr uint32_t kStyleStrip = HostStyle::kChild;
constexpr int32_t kStyleTypeFolders = 3;

MainViewOpenViewerFn& ViewerFn() {
    // A function-local static is built on first use, so a setter called during static
    // initialisation still finds a constructed object.
    static MainViewOpenViewerFn fn;
    return fn;
}

MainFrame* FrameOf(HostWindow* window) {
    return window != nullptr ? dynamic_cast<MainFrame*>(window->GetParent()) : nullptr;
}

// A pane object can exist without a window, because OnCreate ignores the result of creating the
// panes; a null test alone is not enough.
bool IsLive(const HostWindow* window) {
    return window != nullptr && window->IsCreated();
}

int32_t IndexOf(const BbContentsVector& list, const BbContents* contents) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == contents) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Red sits in the low byte, so Rgb(0xA1, 0xA1, 0x92) gives 0x0092A1A1.
constexpr XpColorRef Rgb(int r, int g, int b) {
    return static_cast<XpColorRef>(r) | (static_cast<XpColorRef>(g) << 8) |
           (static_cast<XpColorRef>(b) << 16);
}

// The splitter's blend, per channel: face + (((c - face) * k) >> 8).
XpColorRef BlendColour(XpColorRef face, XpColorRef c, int k) {
    XpColorRef out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int f = static_cast<int>((face >> shift) & 0xFF);
        const int v = static_cast<int>((c >> shift) & 0xFF);
        // The shift rounds down, also for negative differences. With a face channel of 200, white
        // at 170 gives 200 + (9350 >> 8) = 236, and black at 54 gives 200 + (-10800 >> 8) = 157. A
        // k from 0 to 256 keeps the result within one byte, so channels cannot spill into each
        // other.
        out |= static_cast<XpColorRef>(f + (((v - f) * k) >> 8)) << shift;
    }
    return out;
}

}  // namespace

// Hands back the previous function so that a caller can put it back later. An empty function is
// allowed; OpenViewer then opens nothing.
MainViewOpenViewerFn MainViewSetOpenViewerFn(MainViewOpenViewerFn fn) {
    return std::exchange(ViewerFn(), std::move(fn));
}

// Two or more selected contents become the viewer's list themselves. With fewer, the shown
// contents are the list, and the start item or the single selected one only sets the position.
// With A selected, A, B, C shown and B as start, the result is the shown list at index 1.
int32_t MainViewChooseViewerList(const BbContentsVector& list, const BbContentsVector& shown,
                                 const BbContents* start, BbContentsVector& out) {
    int32_t index = 0;
    if (start != nullptr) {
        if (list.size() >= 2) {
            out = list;
            index = IndexOf(out, start);
        } else {
            out = shown;
            index = IndexOf(out, start);
        }
    } else if (list.size() == 1) {
        out = shown;
        index = IndexOf(out, list.front().get());
    } else if (!list.empty()) {
        out = list;
    } else {
        out = shown;
    }
    // Must come before the clamp, whose upper bound would be -1 for an empty list, below its lower
    // bound.
    if (out.empty()) {
        return 0;
    }
    // An item that was not found has index -1 and becomes 0. With A and C selected and B as start,
    // the viewer begins at A.
    return std::clamp<int32_t>(index, 0, static_cast<int32_t>(out.size()) - 1);
}

MainView::MainView() : availability(std::make_unique<XpFileAvailableChecker>(false)) {}

MainView::~MainView() {
    // Destroying the window here, and not in the base destructor, lets OnDestroy run as this
    // class's override while the members it saves and frees still exist.
    if (IsCreated()) {
        Destroy();
    }
}

bool MainView::Create(HostWindow* frame, const HostRect& rect, uint32_t id) {
    XP_DCHECK(HostUiWait::IsUiThread());
    HostCreateParams params;
    params.parent = frame;
    params.rect = rect;
    params.style = kStyleView;
    params.controlId = id;
    return HostWindow::Create(params);
}

void MainView::SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Null puts the default checker back, so the pointer stays usable; OpenViewer dereferences it
    // without a test.
    availability = checker ? std::move(checker) : std::make_unique<XpFileAvailableChecker>(false);
}

// ---- creation and destruction ----

int MainView::OnCreate() {
    if (HostWindow::OnCreate() == -1) {
        return -1;
    }
    // Any frame window will do here, not just MainFrame, so the cast is wider than the one in
    // FrameOf.
    if (auto* frame = dynamic_cast<HostFrameWindow*>(GetParent())) {
        frame->SetActiveView(this);
    }
    splitterCursor = HostCursor::FromResource(kSplitterCursorId);

    FfApplication* application = FfGetApplication();
    // The application and its configuration may both be missing. The code below then falls back to
    // an empty filter manager, a default sort and a visible control strip.
    FfConfiguration* configuration =
        application != nullptr ? application->GetConfiguration() : nullptr;
    // The engine views join the bus (XfMakeSharedView), which carries their notifications.
    XpSharedPtr<BbUIView> contentsView(XfMakeSharedView<BbUIViewContents>(
        application != nullptr ? application->GetContentsFilterManagerShared()
                               : XpSharedPtr<BbFilterManagerForContents>()));
    const FfSortPair folderSort =
        configuration != nullptr ? configuration->GetFolderGroupSort() : FfSortPair{};
    XpSharedPtr<BbUIView> folderView(
        XfMakeSharedView<BbUIViewFolder>(BbSortSpec{folderSort.key, folderSort.ascending}));

    // The browser stays null when there is no manager or the cast fails. The panes are still
    // built, which is why later uses of it test it first.
    if (application != nullptr && application->GetBrowserManager() != nullptr) {
        browser = XpDynamicPointerCast<BbBrowserForMainView>(
            application->GetBrowserManager()->CreateBrowserForMainView());
    }
    if (browser) {
        // The contents view is the first view and the folder view the second. PreTranslateInput
        // relies on this order when Tab moves between the panes.
        browser->SetView(contentsView);
        browser->SetSecondView(folderView);
        BindController(*browser);
    }

    // The pane shares its engine view with the browser, so navigation in the browser and drawing
    // in the pane work on the same object.
    contentsPane = std::make_unique<BrowserView>(contentsView);
    (void)contentsPane->Create(HostRect{}, this, kIdContentsPane);
    folderPane = std::make_unique<FolderView>(folderView);
    (void)folderPane->Create(HostRect{}, this, kIdFolderPane);

    tabs = std::make_unique<HostTabCtrl>(HostTabCtrl::kFocusNever | HostTabCtrl::kHotTrack);
    HostCreateParams tabParams;
    tabParams.parent = this;
    tabParams.style = kStyleTabs;
    tabParams.controlId = kIdTabs;
    // The positions matter: 0 is Folder and 1 is Calendar in OnTabSelChange, RestoreLocation and
    // OnControllerChanged, and the same numbers are passed to the folder group's ShowMenu.
    if (tabs->Create(tabParams)) {
        (void)tabs->InsertItem(0, XfGetString(u"Strings/TabTitle/Folder").GetView());
        (void)tabs->InsertItem(1, XfGetString(u"Strings/TabTitle/Calendar").GetView());
    }

    const bool show = configuration == nullptr || configuration->IsShowBrowserController();
    folderGroup = std::make_unique<FolderGroupWnd>();
    // Created visible; hidden when the control strip is switched off in the configuration.
    if (folderGroup->Create(HostRect{}, this, kIdFolderGroup) && !show) {
        folderGroup->Show(HostShow::Hide);
    }
    controlStrip = std::make_unique<BrowserControlWnd>();
    if (!controlStrip->Create(HostRect{}, this, kIdControlStrip,
                              kStyleStrip | (show ? HostStyle::kVisible : 0))) {
        // Dropped when its window could not be made, so the layout does not try to place it.
        controlStrip.reset();
    }

    if (configuration != nullptr) {
        SfExtProgramList& programs = configuration->GetExtProgramList();
        // The id bases and the limit are set before the ids are handed out from them.
        programs.SetCommandIdBases(41000, 41031, 41060, 41051, 41090, 41095);
        programs.SetLimit(20);
        programs.AssignCommandIds();
    }

    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    uint32_t saved = 0;
    if (key && XfRegistryReadULong(key.get(), kSplitterValue, &saved)) {
        // Only the left edge is stored. It is taken unclamped, since the client size may not be
        // known yet; OnSize clamps it and LayoutChildren fills in the other edges. Without a saved
        // value the member keeps what it had.
        splitter.left = static_cast<int32_t>(saved);
    }
    SetFocus();
    return 0;
}

// The order matters. The position and location are saved first, while the browser and the contents
// pane can still be asked; then the observers are detached, the child windows go, and the browser
// is released last.
void MainView::OnDestroy() {
    HostWindow::OnDestroy();
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kPlacementKey)}) {
        (void)key->SetDword(kSplitterValue, static_cast<uint32_t>(splitter.left));
        if (browser) {
            // The old query is stripped first, so the saved string carries the view state as it is
            // now and not the one it was opened with.
            XpStringT location = BbUrlRemoveQuery(browser->GetLocation());
            BbUrlSetQueryValue(location, u"viewdata", CurrentViewState());
            (void)key->SetString(kLocationValue, location);
        }
    }
    if (MainFrame* frame = FrameOf(this); frame != nullptr && contentsPane) {
        // Undoes the AddObserver in RestoreLocation. The controller was given a raw pointer, which
        // would dangle once the pane is reset below.
        frame->GetZoomController().RemoveObserver(contentsPane.get());
    }
    // Matches the BindController in OnCreate and has to happen while the browser is still held.
    if (browser) {
        UnbindController(*browser);
    }
    // Children in the Part's order; each window goes before its object.
    if (contentsPane) {
        contentsPane->Destroy();
        contentsPane.reset();
    }
    if (folderPane) {
        folderPane->Destroy();
        folderPane.reset();
    }
    if (folderGroup) {
        folderGroup->Destroy();
        folderGroup.reset();
    }
    if (controlStrip) {
        controlStrip->Destroy();
        controlStrip.reset();
    }
    if (tabs) {
        tabs->Destroy();
        tabs.reset();
    }
    if (browser) {
        FfApplication* application = FfGetApplication();
        // Looked up again because the application or its manager may be gone by now. The manager
        // gets a raw pointer, so this view's own reference is kept until the call has returned.
        if (application != nullptr && application->GetBrowserManager() != nullptr) {
            application->GetBrowserManager()->RemoveBrowser(browser.get());
        }
        browser.Reset();
    }
}

// Gives an empty string when there is no pane or no style. RestoreLocation treats an empty
// viewdata as nothing to restore, so such a value can be saved without harm.
XpStringT MainView::CurrentViewState() const {
    if (contentsPane) {
        if (BbUIStyle* style = contentsPane->View().GetStyle()) {
            return style->SaveViewState();
        }
    }
    return XpStringT();
}

// ---- start-up location and tabs ----

void MainView::RestoreLocation() {
    // Call this after the window has been created, since it works on the browser, panes and tabs
    // that OnCreate makes.
    XP_DCHECK(HostUiWait::IsUiThread());
    MainFrame* frame = FrameOf(this);
    if (frame != nullptr && contentsPane) {
        frame->GetZoomController().AddObserver(contentsPane.get());
        frame->GetZoomController().SetBrowser(browser);
    }
    // Without a browser the tabs and menus stay as they are and restored_ is not set.
    if (!browser) {
        return;
    }
    XpStringT location = frame != nullptr ? frame->GetStartLocation() : XpStringT();
    // A start location from the frame wins; the saved one is read only when the frame gives none.
    if (location.IsEmpty()) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
        XpStringT saved;
        if (key && XfRegistryReadString(key.get(), kLocationValue, &saved)) {
            location = saved;
        }
    }
    const XpStringT viewdata = BbUrlGetQueryValue(location, u"viewdata");
    // The view state is applied before the final navigation, so the target is opened with the
    // restored state already in place.
    if (!viewdata.IsEmpty()) {
        (void)browser->RestoreViewState(viewdata);
    }
    bool calendar = false;
    if (location.IsEmpty()) {
        location = kCalendarLocation;
        BbUrlSetQueryValue(location, u"viewdata", CurrentViewState());
        calendar = true;
    } else if (BbUrlRemoveQuery(location) == XpStringT(kCalendarLocation)) {
        calendar = true;
    } else {
        (void)browser->Navigate(kTagLocation, false);
    }
    // The tab and the folder group's menu take the same index, so they must be set together.
    const int index = calendar ? 1 : 0;
    if (tabs) {
        (void)tabs->SetCurSel(index);
    }
    if (folderGroup) {
        folderGroup->ShowMenu(index);
    }
    if (controlStrip) {
        // A first setting, made from the location; OnControllerChanged later sets it again from
        // the browser's thumbnail state.
        controlStrip->EnableSortControl(!calendar);
    }
    (void)browser->Navigate(location, true);
    restored_ = true;
}

void MainView::OnTabSelChange() {
    if (!tabs) {
        return;
    }
    // The tab control has already changed its selection when it notifies, so the new tab is read
    // from it.
    const int item = tabs->GetCurSel();
    if (browser) {
        (void)browser->Navigate(item == 0 ? kTagLocation : kCalendarLocation, false);
    }
    // Posted and not called directly, so that the folder pane lays itself out after this handler
    // has returned.
    if (folderPane) {
        (void)HostMessageQueue::Instance().Post(folderPane->Handle(), BaseView::kMsgLayoutRequest,
                                                0, 0);
    }
    // The test avoids showing a menu that is already up.
    if (folderGroup && folderGroup->GetMenuIndex() != item) {
        folderGroup->ShowMenu(item);
    }
}

bool MainView::OnNotify(HostNotification& notification, intptr_t& result) {
    // Both the control id and the code have to match; other notifications go to the base class.
    if (notification.idFrom == kIdTabs && notification.code == HostTabCtrl::kSelChange) {
        OnTabSelChange();
        result = 0;
        return true;
    }
    return HostWindow::OnNotify(notification, result);
}

// Asks the command routing for the state of each child, using the child's control id as the
// command id. A child whose update gets no answer keeps its state, and only a state that was
// actually set is applied.
void MainView::UpdateDialogControls() {
    HostWindow* const children[] = {contentsPane.get(), folderPane.get(), folderGroup.get(),
                                    controlStrip.get(), tabs.get()};
    for (HostWindow* child : children) {
        if (!IsLive(child)) {
            continue;
        }
        HostCommandUi ui(child->GetControlId());
        if (!ui.Update(*this, HostAutoDisable::No)) {
            continue;
        }
        if (ui.EnableChanged()) {
            child->Enable(ui.IsEnabled());
        }
        if (auto* button = dynamic_cast<HostButton*>(child);
            button != nullptr && ui.CheckChanged()) {
            button->SetCheck(ui.Check());
        }
    }
}

void MainView::OnControllerChanged(bool layout) {
    UpdateDialogControls();
    // The second tool bar shows its thumbnail page (0) or the other one.
    const bool thumbnail = browser && browser->IsThumbnailView();
    // The page is left alone without a browser, because thumbnail is then false merely by default.
    if (MainFrame* frame = FrameOf(this); frame != nullptr && browser) {
        frame->GetSecondToolBar().SelectPage(thumbnail ? 0 : 1);
    }
    // The folder pane's style decides the tab, so a navigation that did not start with a tab
    // click, such as going back, also moves the selection. Style type 3 means tab 0, and any other
    // type or a missing pane means tab 1.
    const bool folderTab = folderPane && folderPane->View().GetStyleType() == kStyleTypeFolders;
    const int wanted = folderTab ? 0 : 1;
    // After a click on a tab the selection normally matches already, and the menu is not shown a
    // second time.
    if (tabs && tabs->GetCurSel() != wanted) {
        (void)tabs->SetCurSel(wanted);
        if (folderGroup) {
            folderGroup->ShowMenu(wanted);
        }
    }
    if (controlStrip) {
        controlStrip->EnableSortControl(thumbnail);
    }
    if (layout) {
        LayoutChildren();
    }
}

void MainView::OnBusyStateChanged(bool busy) {
    MouseCursorManager::Main().SetBusy(busy);
}

// ---- the controller adapter ----

bool MainView::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    // No case does its work here. Each handled one posts a message, so the work runs from the
    // message queue and not inside the sender's call.
    switch (notification->GetId()) {
        case kBbBrowserEnumBegun:
            (void)PostToWindow(kMsgBusyStateChanged, 1, 0);
            break;
        case kBbBrowserEnumEnded:
            (void)PostToWindow(kMsgBusyStateChanged, 0, 0);
            break;
        // The 1 asks OnControllerChanged for a new layout as well; an arrangement change sends 0
        // and only refreshes the controls.
        case kBbUIViewStyleSwitched:
            (void)PostToWindow(HostMsg::kUpdateControls, 1, 0);
            break;
        case kBbUIViewArrangementChanged:
            (void)PostToWindow(HostMsg::kUpdateControls, 0, 0);
            break;
        case kBbBrowserRefreshRequested:
            (void)PostToWindow(HostMsg::kCommand, kCmdRefresh, 0);
            break;
        // The rating is added to the first rating command, so a ranking of 3 posts kCmdRatingNone
        // + 3. The rating command ids must therefore stay consecutive and in ranking order. Data
        // of another type posts nothing.
        case kBbUIRankingReleased:
            if (const auto ranking =
                    XpDynamicPointerCast<XfData<BbRanking>>(notification->GetData())) {
                (void)PostToWindow(HostMsg::kCommand,
                                   kCmdRatingNone + static_cast<uint32_t>(ranking->value), 0);
            }
            break;
        case kBbUICommandContentsClicked: {
            // The sender holds the activated object's address only; the message carries the
            // object itself, found in the contents view's tree while the view is locked, so
            // that a rebuild before the message is handled cannot free it under the handler.
            const auto sender = XpDynamicPointerCast<XfPointer>(notification->GetSender());
            XpSharedPtr<BbUIObject> object;
            // If the sender or the object is not found, the message still goes out with an empty
            // pointer, and the viewer then works from the selection alone.
            if (sender && contentsPane) {
                object = contentsPane->FindViewObject(sender->GetPointer());
            }
            (void)HostMessageQueue::Instance().Post(
                Handle(), kMsgOpenObject, 0, 0,
                HostPayload::Make<XpSharedPtr<BbUIObject>>(std::move(object)));
            break;
        }
        default:
            break;
    }
    return false;
}

void MainView::RequestRedraw() {
    (void)InvalidateWindow();
}

intptr_t MainView::OnMessage(HostMessage& message) {
    switch (message.id) {
        case HostMsg::kUpdateControls:
            OnControllerChanged(message.wParam != 0);
            return 0;
        case kMsgBusyStateChanged:
            OnBusyStateChanged(message.wParam != 0);
            return 0;
        case kMsgOpenObject: {
            const auto* object = message.payload.Get<XpSharedPtr<BbUIObject>>();
            // A message without a payload is treated like one with an empty object.
            OnOpenObject(object != nullptr ? *object : XpSharedPtr<BbUIObject>());
            return 0;
        }
        default:
            return HostWindow::OnMessage(message);
    }
}

// ---- layout and the splitter ----

int MainView::ClampSplitter(int left, const HostRect& client) {
    // The order of the tests settles conflicts. In a client narrower than two margins the right
    // limit is applied first and the left margin then overrides it, so the bar stays on the
    // client's left side instead of going negative. The maximum is applied last and wins over
    // both.
    if (left > client.right - kSplitterMargin) {
        left = client.right - kSplitterMargin;
    }
    if (left < client.left + kSplitterMargin) {
        left = client.left + kSplitterMargin;
    }
    if (left > client.left + kSplitterMax) {
        left = client.left + kSplitterMax;
    }
    return left;
}

// Repaints as well as laying out, because the bar and the face around it are drawn by this view
// and not by a child.
void MainView::SetSplitterPos(int left) {
    XP_DCHECK(HostUiWait::IsUiThread());
    splitter.left = ClampSplitter(left, GetClientRect());
    LayoutChildren();
    Invalidate();
}

void MainView::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    // An empty size is skipped. Clamping against a client of width 0 would pull the bar to the
    // left margin, and that position would replace the user's and be saved.
    if (cx > 0 && cy > 0) {
        splitter.left = ClampSplitter(splitter.left, GetClientRect());
        LayoutChildren();
    }
}

void MainView::LayoutChildren() {
    const HostRect client = GetClientRect();
    // Read before the splitter rectangle is rebuilt from it. Callers change only the left edge and
    // clamp it themselves.
    const int l = splitter.left;
    FfConfiguration* configuration =
        FfGetApplication() != nullptr ? FfGetApplication()->GetConfiguration() : nullptr;
    const bool show = configuration == nullptr || configuration->IsShowBrowserController();
    splitter = HostRect{l, client.top, l + kSplitterWidth, client.bottom};
    const int stripBottom = show ? client.top + kStripHeight : client.top;

    const int x = client.left + 4;
    const int y = show ? client.top + kStripHeight : client.top + 2;
    // With the strip hidden, a client of 800 x 600 at 0, 0 and the bar at 200 give x = 4, y = 2, a
    // width of 194, a height of 594 and a minimum tab width of 95.
    const int width = l - x - 2;
    const int height = client.bottom - 4 - y;
    HostRect display;
    if (tabs) {
        (void)tabs->SetMinTabWidth(width / 2 - 2);
        const HostRect tabRect{x, y, x + width, y + height};
        tabs->Move(tabRect);
        // The tabs are moved outside the batch, and the folder pane gets the area inside them.
        // Without tabs this rectangle stays empty, which is why the pane is placed only when they
        // exist.
        display = tabs->DisplayRect(tabRect);
    }

    HostDeferredPositions batch;
    if (contentsPane) {
        batch.Add(contentsPane.get(),
                  HostRect{l + kSplitterWidth, stripBottom, client.right, client.bottom});
    }
    if (folderPane && tabs) {
        batch.Add(folderPane.get(), display);
    }
    if (folderGroup) {
        batch.Add(folderGroup.get(), HostRect{client.left, client.top, l, y});
    }
    // With the strip switched off, stripBottom equals client.top, so this rectangle has no height
    // and the contents pane takes the full height.
    if (controlStrip) {
        batch.Add(controlStrip.get(),
                  HostRect{l + kSplitterWidth, client.top, client.right, stripBottom});
    }
    batch.End();
}

void MainView::DrawSplitter(HostCanvas& canvas, const HostRect& r, XpColorRef face) {
    const int l = r.left;
    const int t = r.top;
    const int right = r.right;
    const int b = r.bottom;
    const XpColorRef white = Rgb(255, 255, 255);
    const XpColorRef black = Rgb(0, 0, 0);
    canvas.FillRect(XpRect(l, t, right, b), face);
    // Two lighter columns on the left and two darker ones on the right give the bar a raised look;
    // the face shows between them.
    canvas.FillRect(XpRect(l, t, l + 1, b), BlendColour(face, white, 170));
    canvas.FillRect(XpRect(l + 1, t, l + 2, b), BlendColour(face, white, 29));
    canvas.FillRect(XpRect(right - 2, t, right - 1, b), BlendColour(face, black, 29));
    canvas.FillRect(XpRect(right - 1, t, right, b), BlendColour(face, black, 54));
    const int gx = (l + right) / 2 - 1;
    const int m = (t + b) / 2;
    // Five grip dots, 2 x 2 pixels each and 4 apart, reach from m - 9 to m + 9 and so lie evenly
    // around the middle. The top left pixel of each is white.
    for (const int top : {m - 9, m - 5, m - 1, m + 3, m + 7}) {
        canvas.FillRect(XpRect(gx, top, gx + 2, top + 2), Rgb(0xA1, 0xA1, 0x92));
        canvas.FillRect(XpRect(gx, top, gx + 1, top + 1), white);
    }
}

bool MainView::OnEraseBackground(HostCanvas& canvas) {
    // Painting covers every pixel.
    (void)canvas;
    return true;
}

void MainView::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    // The pane's area is cut out of the clip first, so the fills below do not paint over it and
    // make it flicker. Its rectangle comes in screen coordinates and has to be converted.
    if (IsLive(contentsPane.get())) {
        const HostRect pane = contentsPane->GetWindowRect();
        const HostPoint origin = ScreenToClient(HostPoint{pane.left, pane.top});
        canvas.ExcludeClip(
            XpRect(origin.x, origin.y, origin.x + pane.Width(), origin.y + pane.Height()));
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    DrawSplitter(canvas, splitter, face);
    // Without this the last fill would cover the splitter just drawn.
    canvas.ExcludeClip(XpRect(splitter.left, splitter.top, splitter.right, splitter.bottom));
    canvas.FillRect(XpRect(client.left, client.top, client.right, client.bottom), face);
}

void MainView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && splitter.Contains(mouse.point)) {
        // Capture keeps the moves coming when the pointer leaves the bar for a child pane during a
        // fast drag.
        SetCapture();
        dragging = true;
        // Remembers where the bar was gripped so that it does not jump. Pressed at 203 with the
        // bar at 200, the offset is 3, and a move to 250 puts the edge at 247 before clamping.
        dragOffsetX = mouse.point.x - splitter.left;
        dragOffsetY = mouse.point.y - splitter.top;
        MouseCursorManager::SetCursor(splitterCursor);
    }
    HostWindow::OnMouseDown(button, mouse);
}

void MainView::OnMouseMove(const HostMouse& mouse) {
    if (dragging) {
        const int left = ClampSplitter(mouse.point.x - dragOffsetX, GetClientRect());
        // Moves that leave the clamped position unchanged, such as those past a limit, cost no
        // layout or repaint.
        if (left != splitter.left) {
            splitter.left = left;
            LayoutChildren();
            Invalidate();
            // Paints at once, so the bar keeps up with the pointer instead of waiting for the
            // queue.
            UpdateNow();
        }
    }
    if (splitter.Contains(mouse.point)) {
        MouseCursorManager::SetCursor(splitterCursor);
    }
    HostWindow::OnMouseMove(mouse);
}

void MainView::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (HasCapture()) {
        ReleaseCapture();
        dragging = false;
    }
    HostWindow::OnMouseUp(button, mouse);
}

void MainView::OnCaptureLost() {
    // Capture can also be taken away without a button release. Ending the drag here stops later
    // moves from dragging the bar with no button held.
    dragging = false;
    HostWindow::OnCaptureLost();
}

void MainView::OnMouseLeave() {
    // OnMouseMove sets the splitter cursor but does not set it back, so leaving the view restores
    // the arrow.
    MouseCursorManager::SetCursor(HostCursor(HostCursorShape::Arrow));
    HostWindow::OnMouseLeave();
}

bool MainView::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::KeyDown) {
        switch (input.key) {
            case HostKey::Tab:
                // Tab moves the focus to the other pane and makes its view the browser's active
                // one, so the two stay in step. The target may be the pane or a window inside it.
                // The key still goes on to the base class afterwards.
                if (browser && input.target != nullptr) {
                    if (contentsPane && (input.target == contentsPane.get() ||
                                         input.target->IsDescendantOf(*contentsPane))) {
                        browser->SetActiveView(browser->GetSecondView());
                        if (folderPane) {
                            folderPane->SetFocus();
                        }
                    } else if (folderPane && (input.target == folderPane.get() ||
                                              input.target->IsDescendantOf(*folderPane))) {
                        browser->SetActiveView(browser->GetView());
                        if (contentsPane) {
                            contentsPane->SetFocus();
                        }
                    }
                }
                break;
            case HostKey::BrowserBack:
                // These keys share the handling of the application commands and return its result
                // without reaching the base class.
                return OnAppCommand(1);
            case HostKey::BrowserForward:
                return OnAppCommand(2);
            case HostKey::LaunchMail:
                return OnAppCommand(15);
            case HostKey::Help:
                return OnAppCommand(27);
            default:
                break;
        }
    }
    return HostWindow::PreTranslateInput(input);
}

// Returns true for a command it knows even when there was nothing to do, for example without a
// browser or a selection, and false for others. Mail and print need a selection.
bool MainView::OnAppCommand(int32_t command) {
    switch (command) {
        case 1:
            if (browser) {
                browser->GoBack();
            }
            return true;
        case 2:
            if (browser) {
                browser->GoForward();
            }
            return true;
        case 15:
        case 41:
            // Launch mail (the mail key) and send mail (no key here sends it).
            if (browser && browser->HasSelection()) {
                OnCommand(kCmdSendByMail, HostNotify::kMenu, nullptr);
            }
            return true;
        case 27:
            // The help key: the help command, when the help file is there.
            if (HostCommandUi help(kCmdHelp); help.Update(*this) && help.IsEnabled()) {
                OnCommand(kCmdHelp, HostNotify::kMenu, nullptr);
            }
            return true;
        case 33:
            // The program's own print command, not the framework's preview of this view.
            if (browser && browser->HasSelection()) {
                OnCommand(kCmdPrint, HostNotify::kMenu, nullptr);
            }
            return true;
        default:
            return false;
    }
}

// ---- the viewer ----

void MainView::OnOpenObject(const XpSharedPtr<BbUIObject>& object) {
    // An empty object or one of another kind gives no contents, and the viewer then opens from the
    // selection. The shared pointer below keeps the contents alive during the call, which takes
    // only a raw pointer.
    const auto* shown = dynamic_cast<const BbUIObjectContents*>(object.get());
    const XpSharedPtr<BbContents> contents =
        shown != nullptr ? shown->GetContents() : XpSharedPtr<BbContents>();
    OpenViewer(contents.get(), false);
}

// Waits for missing rows, gathers the target contents, checks that a single file is available,
// chooses the list and start index, and hands them to the installed viewer function. A null start
// means no particular item was activated.
void MainView::OpenViewer(const BbContents* start, bool fullScreen) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!browser) {
        return;
    }
    // The viewer's list is every contents shown: with a part of the rows, it opens once the
    // rest has joined.
    XpSharedPtr<BbContents> kept;
    // The raw start pointer may not outlive the wait, so the matching shared pointer is looked up
    // among the contents shown so far and captured by the callback. If it is not there, the later
    // call runs without a start.
    if (start != nullptr && contentsPane && contentsPane->View().IsWaitingForRows()) {
        BbContentsVector first;
        (void)browser->GetShownContents(first, 0, 1, nullptr);
        const auto found = std::find_if(first.begin(), first.end(), [start](const auto& shown) {
            return shown.get() == start;
        });
        kept = found != first.end() ? *found : XpSharedPtr<BbContents>();
    }
    // True means the callback will call this method again from the top once the rows are in, so
    // this call stops here.
    if (WaitForRows([this, kept, fullScreen] { OpenViewer(kept.get(), fullScreen); })) {
        return;
    }
    BbContentsVector list;
    (void)GetTargetContents(list, true);
    // Only a single target is checked; a longer list goes to the viewer without this test.
    if (list.size() == 1) {
        const XpStringT path = list.front()->GetFilePath();
        if (!availability->IsFileAvailable(path, 1)) {
            auto question = XpMakeShared<XfNotificationInformation>(
                XpSharedPtr<XfDocument>(browser),
                XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), 0, XpSharedPtr<XfObject>());
            question->SetMessage(XfGetString(u"Messages/DataBase/SuggestedToUpdateDB"));
            question->SetButtons(kXfButtonYes | kXfButtonNo);
            XfPostNotification(question);
            (void)question->WaitForAnswer(-1);
            if (question->GetAnswer() == kXfButtonYes) {
                OnRefresh();
            }
            return;
        }
    }
    BbContentsVector shown;
    // Fetched only when MainViewChooseViewerList can use it; with no start and two or more
    // selected contents it reads just the selection.
    if (start != nullptr || list.size() <= 1) {
        (void)browser->GetShownContents(shown, 0, 1, nullptr);
    }
    BbContentsVector viewerList;
    const int32_t index = MainViewChooseViewerList(list, shown, start, viewerList);

    // Stays at 0 unless the selection is one scene, whose start time then becomes the viewer's
    // starting point.
    double startTime = 0.0;
    if (contentsPane) {
        BbUIObjectVector checked;
        // One scene alone: the grid keeps no objects for far rows, so the count of selected
        // contents says whether anything else is selected.
        if (contentsPane->View().GetCheckedContents(checked) && checked.size() == 1 &&
            contentsPane->View().GetSelectionCount() == 1) {
            if (const auto* scene = dynamic_cast<const BbUIObjectContentsMeta*>(checked[0].get())) {
                startTime = scene->GetStartTime();
            }
        }
    }
    if (viewerList.empty()) {
        return;
    }
    // Kept as a handle and not a pointer, because the window may be gone when the viewer function
    // returns; the lookup below then gives null and the focus is left alone.
    const HostWindowHandle focus = GetFocus();
    if (const MainViewOpenViewerFn& fn = ViewerFn()) {
        fn(viewerList, index, startTime, fullScreen);
    }
    FfApplication* application = FfGetApplication();
    if (application != nullptr && application->GetCore() != nullptr) {
        if (const XpSharedPtr<BbPixmapKeeper> keeper = application->GetCore()->GetPixmapKeeper()) {
            // Runs after the viewer function has returned and drops the large images held by the
            // keeper, even when no function is installed.
            keeper->ClearLargeImages();
        }
    }
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
}
