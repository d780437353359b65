// The window of the folder picker (SfDlgSelectFolder), template 4130: the prompt, the folder
// tree (ShellTree: the user folders and the mount points, the root's branch open at start),
// the optional new-folder button, OK and Cancel. OK is enabled exactly while the selected
// folder passes the picker's rules, and pressing it (or Enter) on any other folder does
// nothing. The new-folder button makes "FileBrowser/NewFolder" in the selected folder,
// numbered " (2)", " (3)", ... when the name is taken, and selects it; a failure shows its
// error text. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class SfDlgSelectFolder;
class ShellTree;

class SfSelectFolderDialog final : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 4130;
    static constexpr uint32_t kIdPrompt = 4131;
    static constexpr uint32_t kIdTree = 4132;
    static constexpr uint32_t kIdNewFolder = 4133;

    explicit SfSelectFolderDialog(SfDlgSelectFolder& picker);
    ~SfSelectFolderDialog() override;

    // The folder OK was pressed on; empty before.
    const XpStringT& GetChosenFolder() const { return chosen_; }
    ShellTree* GetTree() const { return tree_; }
    // The selected folder's path; empty without a selection.
    XpStringT GetSelectedPath() const;
    // Makes the new folder in the selected one and selects it (the new-folder button).
    [[nodiscard]] XpResult MakeNewFolder(XpStringT* made);

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    void UpdateOk(const XpStringT& path);

    SfDlgSelectFolder& picker_;
    ShellTree* tree_ = nullptr;
    XpStringT chosen_;
};
