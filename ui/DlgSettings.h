// The settings dialog (template 217): the page titles in a list (1156, ListBoxEx) on one side,
// one page at a time in the area of the placeholder 1005, and OK, Cancel and Apply (1155). The
// pages are made in list order when the dialog opens (the content-analysis page only while the
// analyzer is installed); the list's insertion answer is a page's index. OK and Apply first ask
// every page to validate, then apply the modified pages in index order and announce the changed
// configuration once; Cancel applies nothing (what an earlier Apply stored stays). The index of
// the last shown page is stored as "SettingsPage" under "Settings" when the dialog closes,
// unless it was opened on a start page. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "host/ui/HostDialog.h"
#include "ui/DlgSettingsPageFolderView.h"

class DlgSettingsPage;
class ListBoxEx;

class DlgSettings : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 217;
    static constexpr uint32_t kIdList = 1156;
    static constexpr uint32_t kIdApply = 1155;
    static constexpr uint32_t kIdPlaceholder = 1005;

    explicit DlgSettings(HostWindow* parent = nullptr);
    ~DlgSettings() override;

    // The template id of the page to show first (the registered-folders page, 2091, for the
    // register-folder command); 0 shows the page last shown.
    void SetInitialPage(uint32_t templateId) { requestedPage_ = templateId; }
    // How the folder-view page makes its column chooser (the program's window layer holds it).
    void SetColumnChooserFactory(SettingsColumnChooserFactory factory) {
        columnChooserFactory_ = std::move(factory);
    }

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }

    // Shows the page of the list index; the list's selection follows.
    void SelectPage(int index);
    // Apply is enabled exactly while a page is modified.
    void UpdateApplyButton();
    // Every page's Validate in index order, stopping at the first refusal.
    bool ValidateAll();
    // Applies the modified pages in index order; announces the change when one applied.
    void ApplyAll();

    int GetCurrentIndex() const { return current_; }
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    // The page at the list index; null when none.
    DlgSettingsPage* GetPage(int index) const;
    ListBoxEx* GetList() const { return list_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnDestroy() override;

  private:
    void AddPage(std::unique_ptr<DlgSettingsPage> page, int* startIndex);
    void OnApply();

    HostWindow* parent_;
    ListBoxEx* list_ = nullptr;
    std::map<int, std::unique_ptr<DlgSettingsPage>> pages_;
    uint32_t requestedPage_ = 0;
    int current_ = -1;
    SettingsColumnChooserFactory columnChooserFactory_;
};
