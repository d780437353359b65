/*
 * Runs a dialog around a browsing panel, from its creation to the saving of its position.
 * OnInitDialog makes the panel and then restores the placement, size changes pass through OnSize
 * to Layout, and OnDestroy saves the placement before the panel goes. The ids, registry section
 * and minimum size come from kind_, so subclasses differ in data and in a few layout and OK hooks.
 * The panel is optional: without it the dialog still opens, sizes and stores its rectangle.
 */
#include "ui/DlgShellBrowserHost.h"

#include "framework/SfMonitorManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostIcon.h"
#include "platform/XpRegistry.h"
#include "ui/DlgShellBrowser.h"
#include "ui/GripCtrl.h"
#include "ui/ShellTree.h"

namespace {

constexpr char16_t kNormalLeft[] = u"NormalPosition_Left";
constexpr char16_t kNormalTop[] = u"NormalPosition_Top";
constexpr char16_t kNormalRight[] = u"NormalPosition_Right";
constexpr char16_t kNormalBottom[] = u"NormalPosition_Bottom";
constexpr char16_t kSplitterPos[] = u"SplitterPos";

// A value that can't be read counts as 0, so callers that must tell a missing value from a stored
// 0 check HasValue first.
int32_t ReadLong(const XpRegistry* key, const char16_t* name) {
    int32_t value = 0;
    return XfRegistryReadLong(key, name, &value) ? value : 0;
}

}  // namespace

DlgShellBrowserHost::DlgShellBrowserHost(const Kind& kind, HostWindow* parent)
    : HostDialog(kind.templateId), kind_(kind), parent_(parent) {
    grip_ = BindControl<GripCtrl>(kIdGrip);
}

DlgShellBrowserHost::~DlgShellBrowserHost() {
    // OnDestroy has normally reset the panel by now; this covers a dialog deleted while the
    // panel's window still exists.
    if (panel_ && panel_->IsCreated()) {
        panel_->Destroy();
    }
}

// Just the top-left corner is converted and the size is carried over. With the client origin at
// screen (100, 200), a child at 110, 220, 210, 250 becomes 10, 20, 110, 50.
HostRect DlgShellBrowserHost::ChildRect(const HostWindow& child) const {
    const HostRect screen = child.GetWindowRect();
    const HostPoint topLeft = ScreenToClient({screen.left, screen.top});
    return {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
}

bool DlgShellBrowserHost::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    const HostIcon icon = HostIcon::FromResource(kIconProgram);
    SetIcons(icon, icon);
    // The panel must exist before the placement is restored, because RestorePlacement hands it the
    // stored splitter position.
    CreatePanel();
    RestorePlacement();
    return true;
}

void DlgShellBrowserHost::CreatePanel() {
    if (GetDlgItem(kind_.placeholderId) == nullptr) {
        return;
    }
    panel_ = std::make_unique<DlgShellBrowser>();
    // A panel whose window could not be made is dropped, so a non-null panel_ means that
    // CreateChild succeeded.
    if (!panel_->CreateChild(*this, kind_.placeholderId)) {
        panel_.reset();
    }
}

void DlgShellBrowserHost::RestorePlacement() {
    // Starting from the current placement keeps its other fields; just normalRect is replaced
    // below.
    HostPlacement placement = GetPlacement();
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kind_.section));
    // The left edge stands for the whole set: if it is present, the stored rectangle is used and a
    // missing edge reads as 0.
    if (key && key->HasValue(kNormalLeft)) {
        XpRect rect(ReadLong(key.get(), kNormalLeft), ReadLong(key.get(), kNormalTop),
                    ReadLong(key.get(), kNormalRight), ReadLong(key.get(), kNormalBottom));
        // A rectangle on a monitor that is gone would leave the dialog out of reach.
        SfMonitorManager monitors;
        monitors.Refresh();
        // With 60 of 650 columns visible at full height the share is about 0.092, so the rectangle
        // is moved; with 70 it is about 0.108 and stays. When no monitor is reported there is no
        // work area to fit into, and the rectangle is used as stored.
        if (monitors.GetCount() > 0 && monitors.GetVisibleFraction(rect) < kMinVisibleFraction) {
            monitors.FitIntoWorkArea(monitors.GetPrimaryIndex(), rect);
        }
        placement.normalRect = {rect.left, rect.top, rect.right, rect.bottom};
        SetPlacement(placement);
        if (panel_ && key->HasValue(kSplitterPos)) {
            panel_->SetSplitterLeft(ReadLong(key.get(), kSplitterPos));
        }
        return;
    }
    HostWindow* parent = parent_;
    if (parent == nullptr && HostApplication::Instance() != nullptr) {
        parent = HostApplication::Instance()->MainWindow();
    }
    HostRect& r = placement.normalRect;
    // A parent 1000 wide with its left edge at 100 gives 100 + (1000 - 650) / 2 = 275. Without a
    // created parent the left and top of the current placement stay and just the size is set.
    if (parent != nullptr && parent->IsCreated()) {
        const HostRect p = parent->GetWindowRect();
        r.left = p.left + (p.Width() - kDefaultWidth) / 2;
        r.top = p.top + (p.Height() - kDefaultHeight) / 2;
    }
    r.right = r.left + kDefaultWidth;
    r.bottom = r.top + kDefaultHeight;
    SetPlacement(placement);
}

// Stores the normal rectangle, so a dialog closed while maximized keeps the size it would restore
// to. If the key can't be opened, nothing is saved and closing goes on.
void DlgShellBrowserHost::SavePlacement() {
    const HostPlacement placement = GetPlacement();
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kind_.section));
    if (!key) {
        return;
    }
    // Edges left of or above the primary monitor are negative; the cast keeps their 32 bits, so -8
    // is written as 4294967288.
    const HostRect& r = placement.normalRect;
    (void)key->SetDword(kNormalLeft, static_cast<uint32_t>(r.left));
    (void)key->SetDword(kNormalTop, static_cast<uint32_t>(r.top));
    (void)key->SetDword(kNormalRight, static_cast<uint32_t>(r.right));
    (void)key->SetDword(kNormalBottom, static_cast<uint32_t>(r.bottom));
    if (panel_) {
        (void)key->SetDword(kSplitterPos, static_cast<uint32_t>(panel_->GetSplitterRect().left));
    }
}

void DlgShellBrowserHost::OnDestroy() {
    // Saving comes first because it reads the window's placement and the panel's splitter, both of
    // which are about to go.
    SavePlacement();
    HostDialog::OnDestroy();
    if (panel_) {
        panel_->Destroy();
        panel_.reset();
    }
}

void DlgShellBrowserHost::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    // The first size is the one the controls were made for.
    if (lastWidth_ != 0 || lastHeight_ != 0) {
        Layout(cx, cy);
    }
    // Updated after Layout, which takes the change from the old values: going from 640 x 460 to
    // 700 x 480 gives dx = 60 and dy = 20.
    lastWidth_ = cx;
    lastHeight_ = cy;
}

void DlgShellBrowserHost::Layout(int cx, int cy) {
    HostDeferredPositions positions;
    LayoutControls(positions, cx, cy, cx - lastWidth_, cy - lastHeight_);
    if (grip_ != nullptr) {
        if (IsZoomed()) {
            grip_->Show(HostShow::Hide);
        } else {
            grip_->Show(HostShow::Normal);
            const HostRect g = grip_->GetWindowRect();
            positions.Add(grip_, {cx - g.Width(), cy - g.Height(), cx, cy});
        }
    }
    // The moves must be applied before Cancel's rectangle is read below, or the panel would be
    // fitted to the button's former place.
    positions.End();
    if (!panel_) {
        return;
    }
    // The panel fills the client area above Cancel, less the inset. In a 700 x 480 client with
    // Cancel's top at 440 it spans 12, 12 to 688, 428, before PanelTop adjusts the top.
    HostRect place{0, 0, cx, cy};
    if (HostWindow* cancel = GetDlgItem(HostDialogId::kCancel)) {
        place.bottom = ChildRect(*cancel).top;
    }
    place = {place.left + kPanelInset, place.top + kPanelInset, place.right - kPanelInset,
             place.bottom - kPanelInset};
    place.top = PanelTop(place.top);
    panel_->Move(place);
    panel_->Invalidate(nullptr, true);
}

void DlgShellBrowserHost::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    info.minTrackSize = {kind_.minWidth, kind_.minHeight};
}

void DlgShellBrowserHost::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kind_.okId && code == HostNotify::kClicked) {
        OnOkButton();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

intptr_t DlgShellBrowserHost::OnMessage(HostMessage& message) {
    if (message.id == ShellTree::kMsgLocationChanged) {
        // The path is asked of the panel, not taken from the message, so the button reflects the
        // panel's location at this moment.
        if (HostWindow* ok = GetDlgItem(kind_.okId); ok != nullptr && panel_) {
            ok->Enable(RegisteredFoldersManager::IsFolderPath(panel_->GetCurrentPath()));
        }
        return 0;
    }
    return HostDialog::OnMessage(message);
}
