// The base of the contents viewer's edit tools: a dialog of a tool's template with the program's
// icon, a tooltip control over its controls and the viewer's controller, through which the tool
// previews and applies its edit. A control's tooltip is the text AddToolTip gave its id, else
// the tip part of the string resource of its id (after a line break that is not the first
// character; the whole string without one), at most 79 characters; a scrolling view gets none.
// UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/ui/HostDialog.h"
#include "host/ui/HostIcon.h"

class FfContentsViewerController;
class HostToolTipCtrl;

class DlgContentsEditTool : public HostDialog {
  public:
    static constexpr uint32_t kIconId = 128;
    // A tooltip holds at most 80 characters with the terminator.
    static constexpr size_t kToolTipMaxChars = 79;

    // The dialog of the template owned by `parent`; the controller is not owned.
    DlgContentsEditTool(uint32_t templateId, FfContentsViewerController* controller,
                        HostWindow* parent);
    ~DlgContentsEditTool() override;

    // The control's tooltip is the text of the key under "Strings/ToolTips/ContentsEdit"; an id
    // already given keeps its text.
    void AddToolTip(uint32_t id, std::u16string_view key);
    // The child's window rectangle in the dialog's client coordinates; empty for a missing one.
    HostRect GetChildRect(const HostWindow& child) const;
    HostRect GetDlgItemRect(uint32_t id) const;
    // The tooltip of the control (empty: none).
    std::u16string GetToolTipText(uint32_t id) const;
    // The tip part of a string resource: after its first line break unless that is its first
    // character, else the whole text.
    static std::u16string TipOfResourceString(std::u16string_view text);

    HostToolTipCtrl* ToolTip() const { return toolTip_.get(); }
    FfContentsViewerController* GetViewerController() const { return controller_; }
    HostWindow* GetParentWindow() const { return parent_; }

  protected:
    // The template's controls, the icons, and the tooltips of every control with an id.
    bool OnInitDialog() override;
    void OnDestroy() override;

    FfContentsViewerController* controller_;
    HostWindow* parent_;

  private:
    std::unique_ptr<HostToolTipCtrl> toolTip_;
    std::map<uint32_t, std::u16string> toolTipTexts_;
    HostIcon largeIcon_;
    HostIcon smallIcon_;
};
