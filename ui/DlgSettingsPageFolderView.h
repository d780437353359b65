// The settings dialog's folder-view page (template 3107): the detail list's column chooser
// embedded in the page's placeholder 1005. The chooser belongs to the program's window layer,
// so the page gets it from a factory its opener passes; without one the page shows no chooser
// and applies nothing. The chooser tells the page of every change with kMsgColumnsChanged, and
// Apply makes the chooser's checked columns, in list order, the configuration's column list.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/FfConfiguration.h"
#include "host/uicore/HostMessage.h"
#include "ui/DlgSettingsPage.h"

// A column chooser as the page embeds it: the child dialog and how its checked columns are read.
struct SettingsColumnChooser {
    std::unique_ptr<HostDialog> dialog;
    std::function<void(HostDialog& dialog, std::vector<FfColumn>* columns)> getCheckedColumns;
};
using SettingsColumnChooserFactory = std::function<SettingsColumnChooser()>;

class DlgSettingsPageFolderView : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 3107;
    static constexpr uint32_t kIdPlaceholder = 1005;
    // Posted by the chooser to its parent when the user changes the columns.
    static constexpr uint32_t kMsgColumnsChanged = HostMsg::App(109);

    explicit DlgSettingsPageFolderView(SettingsColumnChooserFactory factory = {});
    ~DlgSettingsPageFolderView() override;

    bool Apply() override;
    // The embedded chooser; null without one.
    HostDialog* GetChooser() const { return chooser_.dialog.get(); }

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    SettingsColumnChooserFactory factory_;
    SettingsColumnChooser chooser_;
};
