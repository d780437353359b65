/*
 * Provides the common ground of the edit tool dialogs: icons, tooltips and the client rectangles
 * of child controls. OnInitDialog registers the controls with a tooltip control that holds no
 * texts; when a tip is due, it asks the dialog's GetToolTipText, which looks first among the texts
 * given to AddToolTip and then in the string resources.
 */
#include "viewer/ui/DlgContentsEditTool.h"

#include "app/VScrollWnd.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// The tooltip control of an edit tool: the texts of its tools come from the dialog.
class EditToolTipCtrl final : public HostToolTipCtrl {
  public:
    explicit EditToolTipCtrl(const DlgContentsEditTool& tool) : tool_(tool) {}

  protected:
    std::u16string OnGetText(const HostToolInfo& info) override {
        return tool_.GetToolTipText(static_cast<uint32_t>(info.id));
    }

  private:
    // The dialog must outlive this reference; it owns the tooltip control through toolTip_.
    const DlgContentsEditTool& tool_;
};

}  // namespace

DlgContentsEditTool::DlgContentsEditTool(uint32_t templateId,
                                         FfContentsViewerController* controller, HostWindow* parent)
    : HostDialog(templateId),
      controller_(controller),
      parent_(parent),
      largeIcon_(HostIcon::FromResource(kIconId)),
      smallIcon_(largeIcon_) {}

DlgContentsEditTool::~DlgContentsEditTool() = default;

bool DlgContentsEditTool::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    SetIcons(largeIcon_, smallIcon_);
    toolTip_ = std::make_unique<EditToolTipCtrl>(*this);
    if (toolTip_->CreateToolTip(this, 0)) {
        for (HostWindow* control : GetControls()) {
            // Controls without an id are left out, because the id is the key by which a tip's text
            // is found.
            if (control->GetControlId() == 0) {
                continue;
            }
            HostToolInfo info;
            info.flags = HostToolFlags::kIdIsWindow | HostToolFlags::kSubclass;
            info.window = control;
            info.id = control->GetControlId();
            // The text is fetched on demand, so AddToolTip also takes effect when called after
            // this loop.
            info.textCallback = true;
            toolTip_->AddTool(info);
        }
    }
    return true;
}

void DlgContentsEditTool::OnDestroy() {
    // The pointer is empty if the dialog was never initialised.
    if (toolTip_) {
        toolTip_->Destroy();
    }
    HostDialog::OnDestroy();
}

void DlgContentsEditTool::AddToolTip(uint32_t id, std::u16string_view key) {
    // The first text for an id wins; later calls for the same id change nothing.
    if (toolTipTexts_.count(id) != 0) {
        return;
    }
    toolTipTexts_[id] = std::u16string(
        XfGetStringOrOther(u"Strings/ToolTips/ContentsEdit", XpStringT(key)).GetView());
}

HostRect DlgContentsEditTool::GetChildRect(const HostWindow& child) const {
    if (!child.IsCreated()) {
        return {};
    }
    const HostRect screen = child.GetWindowRect();
    // Both corners are converted from screen to client coordinates, which puts the result in the
    // space this dialog draws and lays out in.
    const HostPoint topLeft = ScreenToClient({screen.left, screen.top});
    const HostPoint bottomRight = ScreenToClient({screen.right, screen.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

HostRect DlgContentsEditTool::GetDlgItemRect(uint32_t id) const {
    const HostWindow* child = GetDlgItem(id);
    return child != nullptr ? GetChildRect(*child) : HostRect{};
}

std::u16string DlgContentsEditTool::TipOfResourceString(std::u16string_view text) {
    const size_t lineBreak = text.find(u'\n');
    // Keeps what follows the first line break: "Zoom\nEnlarge the picture" gives "Enlarge the
    // picture". Text without a break, or starting with one, is returned whole.
    if (lineBreak != std::u16string_view::npos && lineBreak > 0) {
        return std::u16string(text.substr(lineBreak + 1));
    }
    return std::u16string(text);
}

std::u16string DlgContentsEditTool::GetToolTipText(uint32_t id) const {
    // A scrolling view shows its own tips.
    if (dynamic_cast<const VScrollWnd*>(GetDlgItem(id)) != nullptr) {
        return {};
    }
    std::u16string text;
    if (const auto found = toolTipTexts_.find(id); found != toolTipTexts_.end()) {
        text = found->second;
    } else if (HostApplication* application = HostApplication::Instance()) {
        text = TipOfResourceString(application->Resources().String(id));
    }
    // Cuts the text by UTF-16 units, whichever source it came from.
    if (text.size() > kToolTipMaxChars) {
        text.resize(kToolTipMaxChars);
    }
    return text;
}
