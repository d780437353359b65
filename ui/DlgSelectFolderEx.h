// Choosing a folder for the registered-folders list (template 285): the user browses to a
// folder in the panel and OK hands it to the caller (GetFolder), who registers it. Refused with
// a message, the dialog staying open: a volume root, and a folder that a registered one holds
// or is; a folder that holds registered ones is accepted. OK and Cancel stay in the
// bottom-right corner. UI thread only.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"
#include "ui/DlgShellBrowserHost.h"

class DlgSelectFolderEx : public DlgShellBrowserHost {
  public:
    static constexpr uint32_t kTemplateId = 285;
    static constexpr uint32_t kIdPlaceholder = 1005;
    static constexpr uint32_t kIdOk = 1281;
    static constexpr int kMinWidth = 350;
    static constexpr int kMinHeight = 300;

    explicit DlgSelectFolderEx(HostWindow* parent = nullptr);
    ~DlgSelectFolderEx() override;

    // The chosen folder, after OK.
    XpStringT GetFolder() const { return folder_; }

  protected:
    void LayoutControls(HostDeferredPositions& positions, int cx, int cy, int dx, int dy) override;
    int PanelTop(int insetTop) const override { return insetTop; }
    void OnOkButton() override;

  private:
    XpStringT folder_;
};
