// The settings dialog's registered-folders page (template 2091): the registered folders as a
// flat list (tree 1164), the camera importer's destination folder shown among them with its
// prefix and never removable here, and Add (4096) and Remove (4097). Add refuses a folder that
// is or lies inside a listed one and takes the place of the listed folders inside it; Remove
// asks first. Nothing is stored before the settings are applied: Validate asks before folders
// are added, and Apply stores the new list (dropping folders gone from the disk unless they
// were registered before, as on a volume not present now, and the destination when a listed
// folder covers it) and has the database add and remove the differences. A folder stored with
// the token of a volume not present shows the missing-disk text and the rest of its path. UI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "contentdb/RegisteredFoldersManager.h"
#include "host/ui/HostTreeCtrl.h"
#include "platform/XpStringT.h"
#include "ui/DlgSettingsPage.h"

class DlgSettingsPageRegisterFolder : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 2091;
    static constexpr uint32_t kIdFolders = 1164;
    static constexpr uint32_t kIdAdd = 4096;
    static constexpr uint32_t kIdRemove = 4097;

    // Asks the user for a folder to add: true with the folder, false when none was chosen.
    using FolderChooser = std::function<bool(XpStringT* folder)>;

    DlgSettingsPageRegisterFolder();
    ~DlgSettingsPageRegisterFolder() override;

    // Replaces the folder selection dialog Add opens.
    void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

    bool Validate() override;
    bool Apply() override;

    // Add and Remove (the buttons): Remove works on the selected item.
    void AddFolder();
    void RemoveSelectedFolder();

    const XpStringT& GetImportDestination() const { return importDestination_; }
    HostTreeCtrl* GetTree() const { return tree_; }
    // The shown items' texts, top to bottom.
    std::vector<std::u16string> GetItemTexts() const;
    // Selects the item whose text is `text`; false when none.
    bool SelectItemByText(std::u16string_view text);

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    struct Record {
        HostTreeItem item;
        XpStringT path;
    };

    HostTreeItem AddItem(const XpStringT& text, const XpStringT& path);
    XpStringT ItemText(const XpStringT& folder) const;
    void UpdateRemoveButton();
    void Commit();
    void ForgetAdded(const XpStringT& path);

    HostTreeCtrl* tree_ = nullptr;
    FolderChooser chooser_;
    RegisteredFoldersManager manager_;
    XpStringT importDestination_;
    XpStringT destinationPrefix_;
    XpStringT missingDriveText_;
    std::vector<XpStringT> oldList_;
    std::vector<XpStringT> newList_;
    std::vector<Record> records_;
    std::vector<XpStringT> added_;
    // The item that shows the import destination; it may stay without a record while an added
    // folder covers the destination.
    HostTreeItem destinationItem_ = 0;
    bool dirty_ = false;
};
