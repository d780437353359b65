// The list of the file types the program reads (template 1285, list box 1286): for each
// supported type code, in order, its text in the folder "FileTypeForVersionDialog" of the common
// string table (else that folder's "Other"); empty and repeated texts are left out. The movie
// types count only when a movie plug-in of the suite's shared folder reads them. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ui/HostDialog.h"
#include "platform/XpStringT.h"

class DlgPictureInfo : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 1285;
    static constexpr uint32_t kIdList = 1286;

    explicit DlgPictureInfo(HostWindow* parent = nullptr);

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }
    // The texts in the list's order.
    static std::vector<XpStringT> CollectTexts();

  protected:
    bool OnInitDialog() override;

  private:
    HostWindow* parent_;
};
