// The folder-browsing panel that the folder registration and selection dialogs place in their
// placeholder: the address box (ShellCombo) with a Back and Up bar along the top, the folder
// tree (ShellTree) on the left and the folder view (ShellView) on the right of a splitter bar.
// It keeps the current location, a history of the distinct consecutive locations (Back walks
// it), and the registered folders (those that still exist), and posts kMsgLocationChanged
// (wParam its control id) to its parent after every change of location. A change made in the
// address box selects the location in the tree and shows it in the view at once; the tree's own
// report 200 ms later shows its item in the address box. Enter in the address box's edit takes
// the typed text as a choice. The icon worker runs from initialisation until the panel is
// destroyed, and stops before the tree and the view go. UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "contentdb/RegisteredFoldersManager.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"
#include "ui/DlgVerticalSplitter.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItemFilter.h"

class HostImageList;
class HostToolBarCtrl;
class ShellCombo;
class ShellTree;
class ShellView;

class DlgShellBrowser : public DlgVerticalSplitter {
  public:
    static constexpr uint32_t kTemplateId = 284;
    static constexpr uint32_t kIdToolBar = 5010;
    static constexpr uint32_t kBitmapToolBar = 314;
    static constexpr int kTopMargin = 40;
    static constexpr int kToolBarGap = 10;
    static constexpr int kMaxTipLength = 80;

    DlgShellBrowser();
    ~DlgShellBrowser() override;

    XpStringT GetCurrentPath() const { return currentPath_; }
    // The tree lists the children of the selected item's parent again (a folder went away).
    void RefreshSelectedParent();

    ShellCombo* GetCombo() const { return combo_; }
    ShellTree* GetTree() const { return tree_.get(); }
    ShellView* GetView() const { return view_.get(); }
    HostToolBarCtrl* GetToolBar() const;
    const std::deque<XpStringT>& GetHistory() const { return history_; }
    // The registered folders that still exist.
    const std::vector<XpStringT>& GetRegisteredFolders() const { return registered_; }
    // The tool bar's pictures: Back and Up, normal and hot.
    const HostImageList& GetNormalImages() const { return *normalImages_; }
    const HostImageList& GetHotImages() const { return *hotImages_; }
    // The tip the bar shows for a command; empty when none.
    std::u16string GetTipForTesting(uint32_t command);
    // A command of the bar, as its click gives it.
    void SendCommandForTesting(uint32_t command);

  protected:
    int OnCreate() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;
    intptr_t OnMessage(HostMessage& message) override;
    bool PreTranslateInput(HostInput& input) override;
    void RecalcLayout() override;

  private:
    class ToolBar;

    void BuildToolBarImages();
    void CreateToolBar();
    void OnLocationChanged(uint32_t childId);
    void OnBack();
    void OnUp();

    XpThreadChecker thread_;
    // The filter and the icons outlive the tree and the view that borrow them.
    ShellItemFilter filter_;
    ShellIconManager icons_;
    std::unique_ptr<ShellView> view_;
    std::unique_ptr<ShellTree> tree_;
    ShellCombo* combo_ = nullptr;  // a control of the panel
    std::unique_ptr<ToolBar> toolBar_;
    std::shared_ptr<HostImageList> normalImages_;
    std::shared_ptr<HostImageList> hotImages_;
    std::deque<XpStringT> history_;
    XpStringT currentPath_;
    std::vector<XpStringT> registered_;
    RegisteredFoldersManager manager_;
};
