/*
 * Places a modeless tool window beside the viewer and ends its edit. CreateAndPlace creates the
 * window, then Place turns GetInitialRect's rectangle into one inside the given area; OnMove
 * repeats this once if the window's size changes after it is shown. OK and Cancel both go through
 * Close, which settles the edit with the controller, posts the closed message and only hides the
 * window. The edges are saved later, in OnDestroy, for the next tool to read.
 */
#include "viewer/ui/DlgContentsFloatingEditTool.h"

#include "framework/XfRegistryKeys.h"
#include "host/ui/HostCursor.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostRegisteredNames.h"
#include "viewer/FfContentsViewerController.h"

namespace {

constexpr char16_t kSection[] = u"ContentsViewer";
constexpr char16_t kRightValue[] = u"EditTool_Right";
constexpr char16_t kBottomValue[] = u"EditTool_Bottom";

}  // namespace

uint32_t DlgContentsFloatingEditTool::ClosedMessage() {
    // The static is set on the first call, so later calls return the same id without registering
    // again.
    static const uint32_t id =
        HostRegisteredNames::RegisterMessage(u"WM_CONTENTS_FLOATING_EDIT_TOOL_CLOSED");
    return id;
}

uint32_t DlgContentsFloatingEditTool::RedrawActivateStateMessage() {
    static const uint32_t id =
        HostRegisteredNames::RegisterMessage(u"WM_FLOATING_TOOL_REDRAW_ACTIVATE_STATE");
    return id;
}

DlgContentsFloatingEditTool::DlgContentsFloatingEditTool(uint32_t templateId,
                                                         FfContentsViewerController* controller,
                                                         HostWindow* parent)
    : DlgContentsEditTool(templateId, controller, parent) {}

DlgContentsFloatingEditTool::~DlgContentsFloatingEditTool() {
    // Destroyed here while the object is still of this class: virtual calls made from a base
    // destructor would no longer reach OnDestroy and SavePosition.
    Destroy();
}

bool DlgContentsFloatingEditTool::CreateAndPlace(const HostRect& area) {
    // The window has to exist before Place, because GetInitialRect takes width and height from the
    // created window.
    if (!CreateModeless(parent_)) {
        return false;
    }
    placeArea_ = area;
    Place();
    Show(HostShow::Show);
    // The frame may be known at once when the window is shown.
    placing_ = true;
    if (GetWindowRect().Width() != placed_.Width() ||
        GetWindowRect().Height() != placed_.Height()) {
        // Cleared before Place, whose Move can lead back into OnMove; otherwise the tool could be
        // placed a second time.
        placing_ = false;
        Place();
    }
    return true;
}

void DlgContentsFloatingEditTool::Place() {
    placed_ = PlaceInside(GetInitialRect(), placeArea_);
    Move(placed_);
}

void DlgContentsFloatingEditTool::OnMove(int x, int y) {
    DlgContentsEditTool::OnMove(x, y);
    // Only a change of size places the tool again, and only while placing_ is set. After that the
    // user can drag the tool freely.
    if (placing_ && (GetWindowRect().Width() != placed_.Width() ||
                     GetWindowRect().Height() != placed_.Height())) {
        placing_ = false;
        Place();
    }
}

// With area {0, 0, 1000, 800}, the rectangle {900, 700, 1100, 900} first moves left by 100, then
// up by 101, giving {800, 599, 1000, 799}. Right and bottom are checked last, so they win over
// left and top when the rectangle is larger than the area.
HostRect DlgContentsFloatingEditTool::PlaceInside(HostRect rect, const HostRect& area) {
    const auto offset = [&rect](int dx, int dy) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    };
    if (rect.left < area.left) {
        offset(area.left - rect.left, 0);
    }
    if (rect.top <= area.top) {
        offset(0, area.top + 1 - rect.top);
    }
    if (rect.right > area.right) {
        offset(area.right - rect.right, 0);
    }
    if (rect.bottom >= area.bottom) {
        offset(0, area.bottom - 1 - rect.bottom);
    }
    return rect;
}

HostRect DlgContentsFloatingEditTool::GetInitialRect() {
    const HostRect window = GetWindowRect();
    const int width = window.Width();
    const int height = window.Height();
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    // Both edges must be stored, else the viewer's position is used. Saved edges 900 and 700 with
    // a 300 x 200 window give {600, 500, 900, 700}, so tools of different sizes share the same
    // bottom right corner.
    if (key && key->HasValue(kRightValue) && key->HasValue(kBottomValue)) {
        // The cast back to a signed value restores negative coordinates, as on a monitor left of
        // the main one: -100 is stored as 0xFFFFFF9C.
        const int right = static_cast<int32_t>(key->GetDword(kRightValue, 0));
        const int bottom = static_cast<int32_t>(key->GetDword(kBottomValue, 0));
        return {right - width, bottom - height, right, bottom};
    }
    const HostRect viewer = parent_ != nullptr ? parent_->GetWindowRect() : HostRect{};
    // A viewer at {100, 100, 900, 700} and a 300 x 200 tool give {900, 500, 1200, 700}.
    return {viewer.right, viewer.bottom - height, viewer.right + width, viewer.bottom};
}

void DlgContentsFloatingEditTool::SavePosition() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSection));
    if (!key) {
        return;
    }
    const HostRect window = GetWindowRect();
    (void)key->SetDword(kRightValue, static_cast<uint32_t>(window.right));
    (void)key->SetDword(kBottomValue, static_cast<uint32_t>(window.bottom));
}

void DlgContentsFloatingEditTool::Close(intptr_t result) {
    {
        HostWaitCursor wait;
        if (controller_ != nullptr) {
            if (result == HostDialogId::kOk) {
                controller_->CommitEdit();
            } else {
                controller_->RevertEdit();
            }
        }
    }
    // Set before the viewer is told, so IsClosed is already true when it handles the posted
    // message.
    closed_ = true;
    if (parent_ != nullptr) {
        (void)HostMessageQueue::Instance().Post(parent_->Handle(), ClosedMessage());
    }
    Show(HostShow::Hide);
}

void DlgContentsFloatingEditTool::OnOK() {
    Close(HostDialogId::kOk);
}

void DlgContentsFloatingEditTool::OnCancel() {
    Close(HostDialogId::kCancel);
}

void DlgContentsFloatingEditTool::OnDestroy() {
    DlgContentsEditTool::OnDestroy();
    SavePosition();
}

// The argument is ignored, as it describes this window alone. A disabled viewer makes both look
// inactive, even with the tool in front.
void DlgContentsFloatingEditTool::OnNcActivate(bool /*active*/) {
    // The tool and the viewer look active together while either is in front.
    const HostWindow* front = HostWindow::GetActiveWindow();
    const bool active =
        parent_ != nullptr && parent_->IsEnabled() && (front == this || front == parent_);
    if (parent_ != nullptr) {
        (void)HostMessageQueue::Instance().Send(parent_->Handle(), RedrawActivateStateMessage(),
                                                active ? 1 : 0, 0);
    }
    captionActive_ = active;
}

intptr_t DlgContentsFloatingEditTool::OnMessage(HostMessage& message) {
    // Message 0 is never taken for this one, even if the registered id were 0.
    if (message.id == RedrawActivateStateMessage() && message.id != 0) {
        captionActive_ = message.wParam != 0;
        return 1;
    }
    return DlgContentsEditTool::OnMessage(message);
}
