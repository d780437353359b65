// The detail list's column chooser and its modal host. DlgBrowserViewHeaderSettings (template
// 173) lists the fourteen column properties with check boxes, the shown ones first in their
// order: the thumbnail column's row stays checked and grey, the move buttons (disabled at the
// ends) exchange whole rows, and every change of the set or the order of checked columns posts
// kMsgCheckedColumnsChanged to the parent. DlgPopupBrowserViewHeaderSettings (template 174)
// hosts it over its placeholder; OK stores the checked columns in the configuration and tells
// the program the settings changed. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/FfConfiguration.h"
#include "host/ui/HostDialog.h"
#include "imaging/XpColor.h"
#include "ui/DlgSettingsPageFolderView.h"

class HostListCtrl;

class DlgBrowserViewHeaderSettings : public HostDialog {
  public:
    static constexpr uint32_t kTemplate = 173;
    static constexpr uint32_t kIdList = 2020;
    static constexpr uint32_t kIdMoveUp = 2017;
    static constexpr uint32_t kIdMoveDown = 2018;
    static constexpr uint32_t kMsgCheckedColumnsChanged = HostMsg::App(109);
    // The grey of the thumbnail column's row.
    static constexpr XpColorRef kFixedRowColor = 0x808080;

    DlgBrowserViewHeaderSettings();
    ~DlgBrowserViewHeaderSettings() override;

    // A new chooser as the settings dialog's folder-view page embeds it.
    static SettingsColumnChooser MakeForSettings();

    // The checked rows in list order: each with its width from the columns the dialog opened
    // with, or 140 when it was not among them; they also become those columns.
    void GetCheckedColumns(std::vector<FfColumn>* columns);
    // Exchanges the focused row with the one above (up) or below.
    void MoveItem(bool up);
    HostListCtrl* List() const { return list_; }

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    void PostToParent() const;
    void UpdateMoveButtons(int item);

    HostListCtrl* list_ = nullptr;
    std::vector<FfColumn> columns_;
    bool initialized_ = false;
};

class DlgPopupBrowserViewHeaderSettings : public HostDialog {
  public:
    static constexpr uint32_t kTemplate = 174;
    static constexpr uint32_t kIdPlaceholder = 1005;

    DlgPopupBrowserViewHeaderSettings();
    ~DlgPopupBrowserViewHeaderSettings() override;

    DlgBrowserViewHeaderSettings* Chooser() const { return chooser_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

  private:
    std::unique_ptr<DlgBrowserViewHeaderSettings> chooser_;
};
