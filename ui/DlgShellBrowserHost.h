// What the two folder-browsing dialogs (DlgRegisterViewedFolder, DlgSelectFolderEx) share: the
// program's icon, the browsing panel (DlgShellBrowser) in the template's placeholder, the grip
// in the corner, a minimum size, OK enabled exactly while the panel's location is a folder path,
// Enter that never ends the dialog (only the OK button's own command does), and the window's
// normal rectangle and the splitter position kept in the registry under the dialog's section.
// The first opening is 650 x 500 pixels centred on the parent; a stored rectangle of which less
// than a tenth lies on the monitors (a monitor that is gone) is fitted into the primary work
// area, and coordinates are stored as signed 32-bit values. Each dialog lays out its buttons
// and answers its OK button. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "contentdb/RegisteredFoldersManager.h"
#include "host/ui/HostDialog.h"
#include "platform/XpStringT.h"

class DlgShellBrowser;
class GripCtrl;
class HostDeferredPositions;

class DlgShellBrowserHost : public HostDialog {
  public:
    static constexpr uint32_t kIdGrip = 1130;
    static constexpr uint32_t kIconProgram = 128;
    static constexpr int kDefaultWidth = 650;
    static constexpr int kDefaultHeight = 500;
    static constexpr int kPanelInset = 12;
    // Less of a stored rectangle on the monitors than this share moves it into the work area.
    static constexpr double kMinVisibleFraction = 0.1;

    // What tells the two dialogs apart.
    struct Kind {
        uint32_t templateId;
        uint32_t placeholderId;
        uint32_t okId;
        const char16_t* section;  // the registry section of the placement
        int minWidth;
        int minHeight;
    };

    DlgShellBrowserHost(const Kind& kind, HostWindow* parent);
    ~DlgShellBrowserHost() override;

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }
    DlgShellBrowser* GetPanel() const { return panel_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    intptr_t OnMessage(HostMessage& message) override;
    // Enter does not end the dialog.
    void OnOK() override {}

    // Places OK, Cancel and the static texts for the new client size (the change from the last
    // one in dx, dy).
    virtual void LayoutControls(HostDeferredPositions& positions, int cx, int cy, int dx,
                                int dy) = 0;
    // The panel's top for the layout, given the inset one.
    virtual int PanelTop(int insetTop) const = 0;
    // The OK button's command.
    virtual void OnOkButton() = 0;

    RegisteredFoldersManager& Manager() { return manager_; }
    // A child's rectangle in client coordinates.
    HostRect ChildRect(const HostWindow& child) const;

  private:
    void CreatePanel();
    void RestorePlacement();
    void SavePlacement();
    void Layout(int cx, int cy);

    Kind kind_;
    HostWindow* parent_;
    std::unique_ptr<DlgShellBrowser> panel_;
    GripCtrl* grip_ = nullptr;  // a control of the dialog
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    RegisteredFoldersManager manager_;
};
