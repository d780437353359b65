// The notice after a folder was registered (template 301), captioned with the application's
// name; OK and Cancel end it as a plain dialog does. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"

class DlgRegisterViewedFolderMessage : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 301;

    explicit DlgRegisterViewedFolderMessage(HostWindow* parent = nullptr);

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }

  protected:
    bool OnInitDialog() override;

  private:
    HostWindow* parent_;
};
