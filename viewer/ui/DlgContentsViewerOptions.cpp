// The contents viewer's options button: a menu with the fit toggle, the scene strip's toggle
// (only with the content analyzer) and the help, which opens the help file in the desktop's
// viewer for it.
#include "framework/SfSuiteEnvironment.h"
#include "host/ui/HostShell.h"
#include "host/uicore/HostMenu.h"
#include "platform/XpFileOperations.h"
#include "viewer/ui/DlgContentsViewer.h"

namespace {

bool HelpFileExists() {
    const XpStringT path = SfGetHelpFilePath();
    return !path.IsEmpty() && XpFileExists(path);
}

// Removes the item and, when that leaves two separators side by side, the second of them.
void RemoveItem(HostMenu& menu, uint32_t id) {
    const int position = menu.PositionOf(id);
    if (position < 0) {
        return;
    }
    menu.Remove(position);
    if (position > 0 && position < menu.Count() &&
        menu.At(position - 1).kind == HostMenuItemKind::Separator &&
        menu.At(position).kind == HostMenuItemKind::Separator) {
        menu.Remove(position);
    }
}

}  // namespace

void DlgContentsViewer::OnOptionsMenu() {
    if (!IsButtonEnabled(kBtnOptions)) {
        return;
    }
    HostMenu menu = LoadFirstSubMenu(kMenuViewerOptions);
    if (menu.Count() == 0) {
        return;
    }
    // The items' states come from their update handlers as the menu opens.
    if (!HasContentAnalyzer()) {
        RemoveItem(menu, kBtnSceneStrip);
    }
    TrackMenuUnderButton(menu, kBtnOptions);
}

void DlgContentsViewer::OnUpdateToggleFitMode(HostCommandUi& ui) {
    ui.SetCheck(fitToWindow_ != 0 ? 1 : 0);
}

void DlgContentsViewer::OnUpdateSceneStrip(HostCommandUi& ui) {
    ui.SetCheck(sceneStripHidden_ ? 0 : 1);
    ui.Enable(sceneButtonEnabled_);
}

void DlgContentsViewer::OnUpdateHelp(HostCommandUi& ui) {
    ui.Enable(HelpFileExists());
}

void DlgContentsViewer::OnHelp() {
    if (HelpFileExists()) {
        (void)HostShell::OpenDocument(SfGetHelpFilePath());
    }
}
