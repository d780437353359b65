// The address box of the folder-browsing panel: an edit combo whose list offers the ten most
// recently registered folders (newest first, with the registration mark) and whose edit shows
// the current location and takes a typed path, with folder completion on Tab. What the user
// picks or types becomes the location: a typed path is read as the user's ("~" and "~/..." are
// the home folder, any other text not starting with "/" lies below it), cut back to its nearest
// existing folder, and loses one trailing "/" (not "/" itself); a path on a network file system
// is first given one second to answer, and one that does not leaves the previous location. The
// location is shown as entry 0 when it is not in the list (one such typed entry at most) and
// the parent hears kMsgLocationChanged (wParam the control id). Icons come from the panel's
// icon worker as posted answers. Entries are told apart by case, as the file system tells
// folders apart. The window layer does not reflect a combo's notices to it: the parent hands
// them back through OnOwnNotify. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/ui/HostControls.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class ShellIconManager;
class ShellItem;
class XpFileAvailableChecker;

class ShellCombo : public HostComboBox {
  public:
    static constexpr uint32_t kControlId = 1279;
    static constexpr int kMaxRegisteredShown = 10;
    // How long a network folder may take to answer.
    static constexpr int kAvailabilitySeconds = 1;

    ShellCombo();
    ~ShellCombo() override;

    virtual void SetRegisteredFolders(std::vector<XpStringT> folders);
    // Shows the item's path (its display name when it has none), without notice.
    virtual bool SelectShellItem(ShellItem* item);
    // Shows the path, without notice.
    virtual bool SelectPath(const XpStringT& path);
    // Selects an entry; false outside the list. An empty list first shows the pictures folder,
    // else the documents folder, else the program's own file.
    virtual bool SelectIndex(int index);
    // Takes the icon manager's image list and fills the registered folders.
    virtual void AttachIconManager(ShellIconManager* icons);

    XpStringT GetCurrentText() const { return currentText_; }
    // The typed entry's text (entry 0 when not empty).
    XpStringT GetTypedEntry() const { return typedEntry_; }
    // Enter in the edit: the text is handled as a choice, through a posted kSelEndOk.
    void CommitEditText();
    // The combo's own notices (kSelEndOk), as its parent heard them.
    void OnOwnNotify(HostNotifyCode code);

    // The checker of network folders (the one made at construction otherwise).
    void SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker);

  protected:
    intptr_t OnMessage(HostMessage& message) override;

  private:
    enum class Notify { No, Yes };

    void FillRegisteredFolders();
    void ShowLocation(int icon, const XpStringT& text, Notify notify);
    void OnSelEndOk();
    // The typed text as a folder to show; empty: the previous location stays.
    XpStringT InterpretTypedText(XpStringT text);
    int FindText(const XpStringT& text) const;
    bool IsInRegisteredFolder(const XpStringT& path) const;
    int InsertEntry(int index, const XpStringT& text, int image, int selectedImage, int overlay);
    int FindKey(intptr_t key) const;

    XpThreadChecker thread_;
    std::vector<XpStringT> registered_;
    ShellIconManager* icons_ = nullptr;
    XpStringT currentText_;
    XpStringT typedEntry_;
    XpStringT desktopPath_;
    std::unique_ptr<XpFileAvailableChecker> availability_;
    // Each entry's data is a key of its own, so that an icon answer finds its entry after
    // entries were inserted before it.
    intptr_t nextKey_ = 1;
};
