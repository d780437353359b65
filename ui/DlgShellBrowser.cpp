/*
 * Builds the browsing panel and keeps its address box, folder tree and folder view on one
 * location. A child reports a change by message with its control id; OnLocationChanged reads the
 * new location from that child, brings the others into line, extends the history and tells the
 * parent. Back and Up only move the tree's selection, and the tree's own report then does the
 * rest. Children that could not be created are left null, so the code tests them before use.
 */
#include "ui/DlgShellBrowser.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpFileOperations.h"
#include "ui/SfBitmapResource.h"
#include "ui/ShellCombo.h"
#include "ui/ShellItem.h"
#include "ui/ShellTree.h"
#include "ui/ShellView.h"

namespace {

constexpr int kImageSize = 16;
constexpr HostSize kButtonSize{23, 22};
constexpr HostRect kToolBarStart{0, 0, 80, 20};

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// A child's rectangle in its parent's client coordinates.
HostRect RectInParent(const HostWindow& parent, const HostWindow& child) {
    // Only the corner is converted and the size is kept: a 50 by 20 child at screen (110, 60), in
    // a parent whose client area starts at (100, 50), gives {10, 10, 60, 30}.
    const HostRect screen = child.GetWindowRect();
    const HostPoint topLeft = parent.ScreenToClient({screen.left, screen.top});
    return {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
}

}  // namespace

// The Back and Up bar: the bar's own list holds the normal pictures (and fades them for a
// disabled button); the hot button is drawn with its picture of the hot list.
class DlgShellBrowser::ToolBar final : public HostToolBarCtrl {
  public:
    explicit ToolBar(std::shared_ptr<const HostImageList> hot) : hot_(std::move(hot)) {}

  protected:
    bool OnCustomDraw(HostCanvas& canvas, const HostToolBarDraw& draw) override {
        const HostToolButton& b = *draw.button;
        const bool enabled = (b.state & HostToolState::kEnabled) != 0;
        // False leaves the button to the bar's own drawing. The index test also covers a hot list
        // left empty because the bitmap did not load.
        if (!draw.hot || !enabled || hot_ == nullptr || b.image < 0 || b.image >= hot_->Count()) {
            return false;
        }
        const bool pressed = (b.state & HostToolState::kPressed) != 0;
        canvas.DrawEdge(ToXp(draw.rect), pressed ? HostEdge::kSunkenOuter : HostEdge::kRaisedInner);
        const HostSize size = hot_->ImageSize();
        const int shift = pressed ? 1 : 0;
        // The picture is centred, and a pressed button moves it one pixel right and down. In a 23
        // by 22 rectangle a 16 pixel picture starts 3 pixels in on both axes, or 4 when pressed.
        const int x = draw.rect.left + (draw.rect.Width() - size.cx) / 2 + shift;
        const int y = draw.rect.top + (draw.rect.Height() - size.cy) / 2 + shift;
        hot_->Draw(canvas, b.image, XpPoint(x, y));
        return true;
    }

  public:
    std::u16string TipForTesting(uint32_t command) { return GetTipText(command); }

  private:
    std::shared_ptr<const HostImageList> hot_;
};

DlgShellBrowser::DlgShellBrowser()
    : DlgVerticalSplitter(kTemplateId),
      normalImages_(std::make_shared<HostImageList>(kImageSize, kImageSize)),
      hotImages_(std::make_shared<HostImageList>(kImageSize, kImageSize)) {
    combo_ = BindControl<ShellCombo>(ShellCombo::kControlId);
}

DlgShellBrowser::~DlgShellBrowser() {
    // The window must go while this object is still whole: OnDestroy is reached as this class's
    // override and uses the tree, the view and the icon worker, which are members.
    if (IsCreated()) {
        Destroy();
    }
}

HostToolBarCtrl* DlgShellBrowser::GetToolBar() const {
    return toolBar_.get();
}

// A non-zero result from the base is passed on and nothing more is set up. The filter gets its
// rules here, before OnInitDialog lends it to the view and the tree.
int DlgShellBrowser::OnCreate() {
    const int result = DlgVerticalSplitter::OnCreate();
    if (result != 0) {
        return result;
    }
    BuildToolBarImages();
    filter_.AddStandardExclusions();
    filter_.HideHiddenAndBrowsable();
    return 0;
}

void DlgShellBrowser::BuildToolBarImages() {
    // The strip holds four 16 pixel pictures side by side: those at x 0 and 16 go to the normal
    // list, those at 32 and 48 to the hot list. Both lists thus use index 0 for Back and 1 for Up,
    // which lets ToolBar take a button's image index into either.
    const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(kBitmapToolBar);
    if (!strip) {
        return;  // the lists stay empty
    }
    (void)normalImages_->Add(*strip, 0, 0);
    (void)normalImages_->Add(*strip, kImageSize, 0);
    (void)hotImages_->Add(*strip, 2 * kImageSize, 0);
    (void)hotImages_->Add(*strip, 3 * kImageSize, 0);
}

bool DlgShellBrowser::OnInitDialog() {
    XP_DCHECK_ON_THREAD(thread_);
    const bool result = DlgVerticalSplitter::OnInitDialog();
    (void)manager_.LoadFolders(registered_);
    // Folders gone from the disk are dropped before the address box and the tree receive the list.
    std::erase_if(registered_, [](const XpStringT& folder) { return !XpDirectoryExists(folder); });
    SetMargins(kTopMargin, 0);
    (void)icons_.AddOverlayBitmap(ShellIconManager::kOverlayBitmapRegistered);
    (void)icons_.StartWorker();
    // The bar has to exist before the RecalcLayout below, which does nothing without it.
    CreateToolBar();

    XpStringT start;
    if (combo_ != nullptr) {
        combo_->SetRegisteredFolders(registered_);
        combo_->AttachIconManager(&icons_);
        (void)combo_->SelectIndex(0);
        start = combo_->GetCurrentText();
    }
    // The view comes before the tree because the tree is constructed with a pointer to it; that
    // pointer is null when the view could not be created.
    view_ = std::make_unique<ShellView>();
    if (view_->Create(HostRect{}, this, ShellView::kControlId)) {
        view_->SetFilter(&filter_);
    } else {
        view_.reset();
    }
    tree_ = std::make_unique<ShellTree>(view_.get());
    if (tree_->Create(HostRect{}, this, ShellTree::kControlId)) {
        tree_->SetRegisteredFolders(registered_);
        tree_->SetFilter(&filter_);
        // The tree is filled only after it has its registered folders and filter.
        tree_->Populate(&icons_);
    } else {
        tree_.reset();
    }
    RecalcLayout();
    if (tree_) {
        (void)tree_->SelectPath(start);
    }
    // The view is sent to the start folder directly, without waiting for the tree's delayed
    // report.
    if (view_) {
        (void)view_->NavigateToPath(start);
    }
    return result;
}

void DlgShellBrowser::CreateToolBar() {
    toolBar_ = std::make_unique<ToolBar>(hotImages_);
    if (!toolBar_->CreateBar(*this, kIdToolBar)) {
        toolBar_.reset();
        return;
    }
    // A provisional place; RecalcLayout sets the real one.
    toolBar_->Move(kToolBarStart);
    toolBar_->SetImageList(normalImages_);
    toolBar_->SetButtonSize(kButtonSize);
    HostToolButton back;
    back.image = 0;
    back.command = kCmdBack;
    // Back starts disabled because there is no earlier location yet; OnLocationChanged enables it
    // once the history holds two entries.
    back.state = 0;
    back.style = HostToolStyle::kAutoSize;
    HostToolButton up;
    up.image = 1;
    up.command = kCmdFolderUp;
    up.state = HostToolState::kEnabled;
    up.style = HostToolStyle::kAutoSize;
    toolBar_->InsertButton(0, back);
    toolBar_->InsertButton(1, up);
}

// The worker stops first, while the tree and the view still exist. The tree then goes before the
// view, since it was given a pointer to the view.
void DlgShellBrowser::OnDestroy() {
    DlgVerticalSplitter::OnDestroy();
    icons_.StopWorker();
    if (tree_) {
        tree_->Destroy();
        tree_.reset();
    }
    if (view_) {
        view_->Destroy();
        view_.reset();
    }
    if (toolBar_) {
        toolBar_->Destroy();
        toolBar_.reset();
    }
}

void DlgShellBrowser::OnSize(HostSizeKind kind, int cx, int cy) {
    DlgVerticalSplitter::OnSize(kind, cx, cy);
    RecalcLayout();
}

void DlgShellBrowser::RecalcLayout() {
    // Sizes can arrive before the bar is created or after it is gone; such calls change nothing
    // here.
    if (!toolBar_ || !toolBar_->IsCreated()) {
        return;
    }
    const HostRect c = GetClientRect();
    const HostRect s = GetSplitterRect();
    const HostSize button = toolBar_->GetButtonSize();
    // The bar sits at the right edge, level with the address box, which keeps its left edge and
    // gives up width. With a client width of 400 and buttons 23 wide, the bar spans 344 to 390 and
    // the box ends at 334.
    HostRect combo = combo_ != nullptr ? RectInParent(*this, *combo_) : HostRect{};
    HostRect bar;
    bar.right = c.right - kToolBarGap;
    bar.left = bar.right - 2 * button.cx;
    bar.top = combo.top;
    bar.bottom = bar.top + button.cy;
    combo.right = bar.left - kToolBarGap;

    // The four moves are collected and carried out together at End.
    HostDeferredPositions positions;
    positions.Add(toolBar_.get(), bar);
    positions.Add(tree_.get(), {c.left, c.top + kTopMargin, s.left, c.bottom});
    positions.Add(view_.get(), {s.right, c.top + kTopMargin, c.right, c.bottom});
    positions.Add(combo_, combo);
    positions.End();
}

std::u16string DlgShellBrowser::GetTipForTesting(uint32_t command) {
    return toolBar_ ? toolBar_->TipForTesting(command) : std::u16string();
}

void DlgShellBrowser::SendCommandForTesting(uint32_t command) {
    OnCommand(command, HostNotify::kClicked, toolBar_.get());
}

void DlgShellBrowser::RefreshSelectedParent() {
    if (tree_) {
        tree_->RefreshSelectedParent();
    }
}

intptr_t DlgShellBrowser::OnMessage(HostMessage& message) {
    // wParam holds the control id of the child that reports, which decides where the new location
    // is read from.
    if (message.id == ShellTree::kMsgLocationChanged) {
        OnLocationChanged(static_cast<uint32_t>(message.wParam));
        return 0;
    }
    return DlgVerticalSplitter::OnMessage(message);
}

void DlgShellBrowser::OnLocationChanged(uint32_t childId) {
    XpStringT location;
    ShellItem* item = nullptr;
    if (childId == ShellTree::kControlId && tree_) {
        location = tree_->GetCurrentPath();
        // When the tree has a current item, the address box and the view receive the item itself;
        // the path serves only when there is none.
        item = tree_->GetCurrentItem();
        if (combo_ != nullptr) {
            (void)(item != nullptr ? combo_->SelectShellItem(item) : combo_->SelectPath(location));
        }
    } else {
        if (childId == ShellCombo::kControlId && combo_ != nullptr) {
            location = XpStringT(std::u16string_view(combo_->GetText()));
        }
        // A location the tree cannot find gives way to the current one.
        if (tree_ && !tree_->SelectPath(location)) {
            location = currentPath_;
        }
        // This holds after a failed lookup and also when the text names the current location.
        // Either way the box is set back to the current location explicitly.
        if (location == currentPath_ && combo_ != nullptr) {
            (void)combo_->SelectPath(location);
        }
    }
    if (view_) {
        (void)(item != nullptr ? view_->NavigateToItem(item) : view_->NavigateToPath(location));
    }
    // Only a repeat of the last entry is left out. After A and B, the tree's later report of B
    // adds nothing, while going to A again gives A, B, A.
    if (history_.empty() || history_.back() != location) {
        history_.push_back(location);
    }
    currentPath_ = location;
    // The last history entry is the current location, so Back needs a second one. Up is disabled
    // while a top-level item is selected.
    if (toolBar_ && toolBar_->IsCreated()) {
        (void)toolBar_->EnableButton(kCmdBack, history_.size() > 1);
        if (tree_) {
            (void)toolBar_->EnableButton(kCmdFolderUp, !tree_->IsSelectedTopLevel());
        }
    }
    // The message is posted, not sent, so the parent handles it after this method has finished and
    // currentPath_ is up to date.
    if (HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), ShellTree::kMsgLocationChanged,
                                                GetControlId(), 0);
    }
}

void DlgShellBrowser::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // The address box's notifications arrive here as its parent and are handed back to it; they do
    // not go on to the base class.
    if (id == ShellCombo::kControlId) {
        if (combo_ != nullptr) {
            combo_->OnOwnNotify(code);
        }
        return;
    }
    if (code == HostNotify::kClicked && id == kCmdBack) {
        OnBack();
        return;
    }
    if (code == HostNotify::kClicked && id == kCmdFolderUp) {
        OnUp();
        return;
    }
    DlgVerticalSplitter::OnCommand(id, code, from);
}

// The current location is removed before the tree moves. With A, B, C the history becomes A, B and
// the tree selects B; its report then matches the last entry and adds nothing. Selecting first
// would let B be added again as a new location.
void DlgShellBrowser::OnBack() {
    if (history_.size() < 2) {
        return;
    }
    history_.pop_back();
    const XpStringT target = history_.back();
    if (toolBar_) {
        (void)toolBar_->EnableButton(kCmdBack, history_.size() > 1);
    }
    if (tree_) {
        (void)tree_->SelectPath(target);
    }
}

// The parent folder enters the history as a new location through the tree's report, so Back after
// Up returns to the child.
void DlgShellBrowser::OnUp() {
    if (tree_) {
        tree_->SelectTreeItem(tree_->GetParentItem(tree_->GetSelectedItem()));
    }
}

bool DlgShellBrowser::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.code == HostToolBarNotification::kGetInfoTip && toolBar_ &&
        notification.from == toolBar_.get()) {
        auto& tip = static_cast<HostToolBarNotification&>(notification);
        const HostApplication* app = HostApplication::Instance();
        // A command's tip is the string resource with the command's own id. Without an application
        // or such a string the bar gets no tip; longer texts are cut to 80 characters.
        if (app == nullptr || !app->Resources().HasString(tip.command)) {
            return false;  // no tip
        }
        tip.text = app->Resources().String(tip.command).substr(0, kMaxTipLength);
        result = 0;
        return true;
    }
    return DlgVerticalSplitter::OnNotify(notification, result);
}

bool DlgShellBrowser::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::KeyDown && input.key == HostKey::Return &&
        combo_ != nullptr) {
        HostWindow* focus = HostWindow::FromHandle(HostWindow::GetFocus());
        // The focus may be on the box itself or on a window inside it, such as its edit. The key
        // is not consumed: after the text is committed, Return still goes through the base class.
        if (focus != nullptr && (focus == combo_ || focus->IsDescendantOf(*combo_))) {
            combo_->CommitEditText();
        }
    }
    return DlgVerticalSplitter::PreTranslateInput(input);
}
