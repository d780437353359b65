/*
 * Shows a page of licence notices in an HTML view that follows the size of the window.
 * OnInitDialog creates the view through CreateAndFillView, which fills it from the assembler or
 * from a file. Layout places the grip, OK and the view, and runs both when the view is created and
 * on each size change. view_ is null until the view is created and again after a failure, and
 * Layout then places only the other controls.
 */
#include "ui/DlgLicenseInfo.h"

#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostIcon.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "ui/GripCtrl.h"
#include "ui/HtmlCtrl.h"

namespace {

constexpr int kSideInset = 15;
constexpr int kTopInset = 20;
constexpr int kAboveOk = 20;
constexpr int kOkBottom = 10;

XpStringT LicenseFolder() {
    return XpPathCombine(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false), u"license");
}

}  // namespace

DlgLicenseInfo::DlgLicenseInfo(HostWindow* parent, Assembler assembler)
    : HostDialog(kTemplateId), parent_(parent), assembler_(std::move(assembler)) {
    grip_ = BindControl<GripCtrl>(kIdGrip);
}

DlgLicenseInfo::~DlgLicenseInfo() {
    // The view is a child window of this dialog, so it is destroyed while the dialog object still
    // exists.
    if (view_) {
        view_->Destroy();
    }
}

bool DlgLicenseInfo::OnInitDialog() {
    const bool result = HostDialog::OnInitDialog();
    const HostIcon icon = HostIcon::FromResource(kIconProgram);
    SetIcons(icon, icon);
    // Nothing thrown while the view is made or filled (the opener's assembler, memory) leaves
    // the dialog: it then stays empty.
    try {
        CreateAndFillView();
    } catch (...) {
        // An exception can leave a view that is created but only half filled. It is removed and
        // view_ cleared, so that later size changes do not touch it.
        if (view_) {
            view_->Destroy();
            view_.reset();
        }
    }
    return result;
}

void DlgLicenseInfo::CreateAndFillView() {
    view_ = std::make_unique<HtmlCtrl>();
    const HostRect client = GetClientRect();
    // The 1 x 1 rectangle is only a start; the Layout call below gives the view its real place.
    if (!view_->Create(this, HostRect{0, 0, 1, 1}, 0)) {
        view_.reset();  // the dialog stays empty
        return;
    }
    Layout(client.Width(), client.Height());
    (void)view_->Navigate(u"about:blank");
    const XpStringT folder = LicenseFolder();
    XpStringT page;
    // An empty assembler is tested first, because calling an empty std::function throws. The base
    // folder is set before the page is loaded, so its relative references can be resolved.
    if (assembler_ && assembler_(&page)) {
        view_->SetBaseFolder(folder);
        (void)view_->LoadHtml(page.GetView());
    } else {
        (void)view_->Navigate(XpPathCombine(folder, u"license.html").GetView());
    }
}

void DlgLicenseInfo::Layout(int width, int height) {
    HostDeferredPositions positions;
    if (grip_ != nullptr) {
        const HostRect g = grip_->GetWindowRect();
        positions.Add(grip_, {width - g.Width(), height - g.Height(), width, height});
    }
    // The view's bottom depends on the top of OK: with a client height of 400 and a button 23
    // high, okTop is 367 and the view ends at 347. Without an OK control okTop is height - 10.
    int okTop = height - kOkBottom;
    if (HostWindow* ok = GetDlgItem(HostDialogId::kOk)) {
        const HostRect r = ok->GetWindowRect();
        okTop = height - kOkBottom - r.Height();
        const int left = (width - r.Width()) / 2;
        positions.Add(ok, {left, okTop, left + r.Width(), okTop + r.Height()});
    }
    if (view_) {
        positions.Add(view_.get(), {kSideInset, kTopInset, width - kSideInset, okTop - kAboveOk});
    }
    positions.End();
}

void DlgLicenseInfo::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    Layout(cx, cy);
    lastWidth_ = cx;
    lastHeight_ = cy;
}

void DlgLicenseInfo::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    info.minTrackSize = {kMinWidth, kMinHeight};
    info.maxTrackSize = {kMaxWidth, kMaxHeight};
}
