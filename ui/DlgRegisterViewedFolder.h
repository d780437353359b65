// Registering a folder for viewing (template 300): the user browses to a folder in the panel
// and OK registers it with its sub-folders, after the user confirmed. Refused with a message,
// the dialog staying open: a volume root, a folder that no longer exists (the tree then lists
// its parent again), a folder that a registered one holds or is. Registered folders inside the
// new one are taken over by it (removed from the list). On Yes the list is saved and the
// content commands for the change are posted, and the dialog ends with OK. OK and Cancel stay
// at the bottom, either side of the centre; the static texts follow the width. UI thread only.
#pragma once

#include <cstdint>

#include "ui/DlgShellBrowserHost.h"

class DlgRegisterViewedFolder : public DlgShellBrowserHost {
  public:
    static constexpr uint32_t kTemplateId = 300;
    static constexpr uint32_t kIdPlaceholder = 4072;
    static constexpr uint32_t kIdOk = 4073;
    static constexpr int kMinWidth = 550;
    static constexpr int kMinHeight = 300;
    static constexpr int kButtonGap = 6;
    static constexpr int kStaticMargin = 30;

    explicit DlgRegisterViewedFolder(HostWindow* parent = nullptr);
    ~DlgRegisterViewedFolder() override;

  protected:
    void LayoutControls(HostDeferredPositions& positions, int cx, int cy, int dx, int dy) override;
    int PanelTop(int insetTop) const override;
    void OnOkButton() override;
};
