// The contents viewer's question before it leaves an edited picture (dialog template 3104):
// save over the file (6, offered only where the file can be written again as it is), save as a
// new file (1213), do not save (7), or stay (Cancel, 2, the default button with the focus, as
// Esc and the close box are). It saves nothing: DoModal gives the choice, 100, 101, 102 or 2,
// and -1 when the template cannot be found. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"

class DlgSaveImage : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 3104;
    static constexpr uint32_t kIdSave = 6;
    static constexpr uint32_t kIdSaveAs = 1213;
    static constexpr uint32_t kIdDoNotSave = 7;
    // The DoModal results of the three buttons.
    static constexpr intptr_t kResultSave = 100;
    static constexpr intptr_t kResultSaveAs = 101;
    static constexpr intptr_t kResultDoNotSave = 102;

    DlgSaveImage(bool canSaveInPlace, HostWindow* parent);

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    bool canSaveInPlace_;
    HostWindow* parent_;
};
