// The external-program chooser (template 1273): the applications the desktop has registered
// (SfListDesktopApplications), each with its 32 x 32 icon and name, newest row on top; the name
// the program is registered under (1274), its command-line option (1276, kept as typed: nothing
// here joins it to a command line), the selected program's icon (1277) and Browse (4100), an
// open-file dialog for executable files starting in /usr/bin. OK is enabled exactly while the
// name is not empty and the selected program is an existing file; it fills the caller's record
// (name and description, program path, option, display level 1). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/SfExtProgramList.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostIcon.h"

class HostImageList;
class HostListCtrl;

class DlgSelectExtApp : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 1273;
    static constexpr uint32_t kIdPrograms = 4101;
    static constexpr uint32_t kIdName = 1274;
    static constexpr uint32_t kIdOption = 1276;
    static constexpr uint32_t kIdIcon = 1277;
    static constexpr uint32_t kIdBrowse = 4100;
    static constexpr int kIconSize = 32;

    explicit DlgSelectExtApp(HostWindow* parent = nullptr);
    ~DlgSelectExtApp() override;

    // The record the dialog starts from (before DoModal) and, after OK, the chosen one.
    void SetEntry(const SfExtProgramEntry& entry) { entry_ = entry; }
    const SfExtProgramEntry& GetSelectedEntry() const { return entry_; }

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }

    // The program the rows' selection or Browse chose; empty for none.
    const XpStringT& GetSelectedPath() const { return selectedPath_; }
    HostListCtrl* GetList() const { return list_; }
    // The row of the program path; -1 when none.
    int FindRow(const XpStringT& path) const;
    // Asks for a program file (Browse): a chosen executable regular file becomes the selected
    // program, its title the name.
    void Browse();

    // An icon for a program: the entry's icon name or file when given, else the theme's icon
    // for an executable file; empty when neither gives one.
    static HostIcon ProgramIcon(const XpStringT& iconNameOrFile, const XpStringT& program);

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    struct Row {
        XpStringT path;
        XpStringT name;
        HostIcon icon;
    };

    // A row at the top for an existing file; its index, -1 when the path is no file.
    int AddRow(const XpStringT& path, const XpStringT& name, const XpStringT& iconName);
    void SelectRow(int index);
    void ShowIcon(int index);
    void UpdateOk();

    HostWindow* parent_;
    HostListCtrl* list_ = nullptr;
    std::shared_ptr<HostImageList> images_;
    std::vector<Row> rows_;  // the item data is the index here
    SfExtProgramEntry entry_;
    XpStringT selectedPath_;
    int updating_ = 0;
};
