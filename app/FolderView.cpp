/*
 * Connects the folder pane's window to its view: it keeps the back buffer sized, passes a new sort
 * to the view and turns a right click into a popup menu. A right press goes to the view first, and
 * only a hit reported as an object menu, with the second view in the registered-folder style,
 * leads to a menu. That menu is loaded afresh for each click and adapted to the programs and
 * modules present at that moment.
 */
#include "app/FolderView.h"

#include "app/MainFrameMetrics.h"
#include "app/ToolTipCtrlForFolder.h"
#include "browser/core/BbContents.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/FfExporterModuleManager.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/SfMenuUtilities.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

constexpr int32_t kRegisteredFolderStyle = 3;

}  // namespace

FolderView::FolderView(XpSharedPtr<BbUIView> view) : BaseView(std::move(view)) {
    SetToolTipsWanted(true, false);
}

FolderView::~FolderView() {
    // Done here so that virtual calls during the destruction still reach this class's overrides.
    Destroy();
}

void FolderView::ApplyFolderGroupSort(const FfSortPair& pair) {
    if (FfApplication* app = FfGetApplication(); app != nullptr && app->GetConfiguration()) {
        app->GetConfiguration()->SetFolderGroupSort(pair);
    }
    // The view is sorted even when there is no configuration to store the pair in.
    const BbSortSpec spec{pair.key, pair.ascending};
    View().SetSortSpec(&spec, &spec);
    UpdateLayout();
}

bool FolderView::CreateBackBuffer() {
    return View().CreateScreen(kBackBufferWidth, MainFrameMetrics::LargestMonitor().cy) == kXpOk;
}

int FolderView::OnCreate() {
    AddToolTip(std::make_unique<ToolTipCtrlForFolder>());
    if (BaseView::OnCreate() == -1) {
        return -1;
    }
    (void)CreateBackBuffer();
    // A back buffer that could not be made does not fail the creation; CreateBackBuffer's result
    // is dropped on purpose.
    return 0;
}

void FolderView::OnDestroy() {
    BaseView::OnDestroy();
}

void FolderView::OnDisplayChange() {
    (void)CreateBackBuffer();
    BaseView::OnDisplayChange();
}

void FolderView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Right) {
        OnRButtonDown(mouse);
        return;
    }
    BaseView::OnMouseDown(button, mouse);
}

void FolderView::OnRButtonDown(const HostMouse& mouse) {
    uint32_t flags = BaseViewInputFlags(mouse.flags);
    const XpRect arranger = View().GetArrangerRect();
    // The view expects arranger coordinates: with the arranger's top left at (0, 300), a click at
    // (10, 20) is passed as (10, 320).
    const BbUIInputResult hit = View().OnRButtonDown(
        flags, XpPoint(mouse.point.x + arranger.left, mouse.point.y + arranger.top));
    // Runs before the result is examined, so a right click that opens no menu activates the pane
    // too.
    Activate();
    if (hit.action != BbUIInputResult::kObjectMenu) {
        return;
    }
    const XpSharedPtr<IBbUIBrowser> browser = View().GetBrowser();
    const XpSharedPtr<BbUIView> second = browser ? browser->GetSecondView() : nullptr;
    if (!second || second->GetStyleType() != kRegisteredFolderStyle) {
        return;
    }
    HostApplication* host = HostApplication::Instance();
    HostMenu menu;
    if (host == nullptr || !host->Resources().LoadMenu(kMenuRegisteredFolder, menu) ||
        menu.SubMenuAt(0) == nullptr) {
        return;
    }
    // The popup is a part of the local menu, which therefore has to live until Track returns.
    HostMenu& popup = *menu.SubMenuAt(0);
    FfApplication* app = FfGetApplication();
    if (HostMenu* programs = SfGetMenuContainingId(popup, kCmdExportPaneToCameraMedia, true);
        programs != nullptr && app != nullptr && app->GetConfiguration() != nullptr) {
        for (const SfExtProgramEntry& entry :
             app->GetConfiguration()->GetExtProgramList().GetSixthList()) {
            const uint32_t id = static_cast<uint32_t>(entry.CommandId);
            // An id the popup already holds is not appended again.
            if (popup.Find(id) == nullptr) {
                programs->Append(HostMenuItem::Command(id, entry.AppName.GetView()));
            }
        }
    }
    // A command with nothing behind it is removed: no exporter modules here, no HDD accessor
    // below.
    if (app == nullptr || app->GetExporterModuleManager() == nullptr ||
        !app->GetExporterModuleManager()->HasModules()) {
        (void)SfRemoveMenuItemById(popup, kCmdExportWithExporter);
    }
    if (app == nullptr || app->GetImporterModuleManager() == nullptr ||
        !app->GetImporterModuleManager()->IsHddAccessorInstalled()) {
        (void)SfRemoveMenuItemById(popup, kCmdExportPaneToDevice);
    }
    HostWindow* owner = host->MainWindow() != nullptr ? host->MainWindow() : GetTopLevel();
    (void)popup.Track(HostTrack::kLeftAlign, ClientToScreen(mouse.point), nullptr, owner->Handle());
}
