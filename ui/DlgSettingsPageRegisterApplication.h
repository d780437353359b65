// The settings dialog's external programs page (template 3108): the programs the browser
// offers for opening contents (list 1272, one column, each with its 32 x 32 icon), and Add
// (1271), Edit (1030, and a double click), Remove (1031), Up (4098) and Down (4099). The page
// edits a copy of the configuration's registered programs and hands the whole list back when the
// settings are applied. At most 20 programs: Add past that shows a warning and adds nothing; a
// program already listed is only selected. Programs of the suite's groups are drawn grey and
// cannot be edited or removed, but can be moved. Removing a suite description remembers it in
// the ignore records at once (so the suite does not add it again), whatever the dialog's end.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/SfExtProgramList.h"
#include "imaging/XpColor.h"
#include "ui/DlgSettingsPage.h"
#include "ui/SfDesktopEntry.h"

class HostImageList;
class HostListCtrl;

class DlgSettingsPageRegisterApplication : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 3108;
    static constexpr uint32_t kIdPrograms = 1272;
    static constexpr uint32_t kIdAdd = 1271;
    static constexpr uint32_t kIdEdit = 1030;
    static constexpr uint32_t kIdRemove = 1031;
    static constexpr uint32_t kIdUp = 4098;
    static constexpr uint32_t kIdDown = 4099;
    static constexpr int kMaxPrograms = 20;
    static constexpr XpColorRef kGroupTextColor = 0x808080;  // RGB(128, 128, 128)

    DlgSettingsPageRegisterApplication();
    ~DlgSettingsPageRegisterApplication() override;

    bool Apply() override;

    void Add();
    void Edit();
    void Remove();
    void Move(bool up);
    void UpdateButtons();

    const std::vector<SfExtProgramEntry>& GetEntries() const { return entries_; }
    HostListCtrl* GetList() const { return list_; }
    int GetSelectedIndex() const;
    // Makes the item the only selected and focused one.
    void SelectItem(int index);

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    int ImageOf(const SfExtProgramEntry& entry);
    // After a button's action: when it had the focus and is disabled now, the page's first
    // control takes it.
    void KeepFocus(uint32_t button, bool hadFocus);
    bool HasFocus(uint32_t button) const;

    HostListCtrl* list_ = nullptr;
    std::shared_ptr<HostImageList> images_;
    std::vector<SfExtProgramEntry> entries_;
    std::vector<SfDesktopApplication> desktop_;
    bool desktopRead_ = false;
};
