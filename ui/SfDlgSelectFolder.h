// The folder picker: the caller switches rules on, the user chooses a folder in a tree of the
// folders (SfSelectFolderDialog), and OK is enabled exactly while the selected folder passes
// IsValidFolder. No messages: an unsuitable folder simply cannot be confirmed. The rules, each
// refusing unless its permission is given: not an existing folder; camera memory (the volume's
// media kind kXpMediaBuiltInMemory); a folder the effective user does not own (unless the user
// is root); a removable drive (the volume's drive kind, or with the device check a USB or IEEE
// 1394 storage device); a network file system; a mount point; a dot name on the path below its
// mount point; the installed programs' and the operating system's folders; the profiles area
// (the folder that holds the home folder) outside the user's data folders, with or without
// the temporary folder; a drive kind outside the allowed list (an unknown kind never passes);
// an excluded folder (the path is or holds one); a path longer than the maximum (UTF-16 code
// units); and last a folder in which no file can be created. The rules stop at the first
// refusal, so the write probe runs only for folders every other rule accepts; its answer is
// kept per path while the dialog runs. A folder on a network mount counts as existing only
// when the availability check answers within a second, so a lost server holds nothing up and
// is never probed. A rule that cannot be evaluated does not refuse. The settings and
// IsValidFolder need no window. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class HostWindow;
class XpFileAvailableChecker;

class SfDlgSelectFolder {
  public:
    static constexpr int32_t kMaxDriveTypes = 10;

    explicit SfDlgSelectFolder(HostWindow* parent = nullptr);
    virtual ~SfDlgSelectFolder();
    SfDlgSelectFolder(const SfDlgSelectFolder&) = delete;
    SfDlgSelectFolder& operator=(const SfDlgSelectFolder&) = delete;

    // Empty texts keep the dialog's own; an empty prompt shows "FileBrowser/SelectFolder".
    void SetCaption(const XpStringT& text) { caption_ = text; }
    void SetPrompt(const XpStringT& text) { prompt_ = text; }
    void SetOkText(const XpStringT& text) { okText_ = text; }
    void SetInitialFolder(const XpStringT& path) { initialFolder_ = path; }
    void SetNewFolderButton(bool show) { newFolderButton_ = show; }
    // Kept for the callers; there is no network namespace to stay above.
    void SetAllowNetworkBrowsing(bool allow) { allowNetworkBrowsing_ = allow; }
    void SetAllowRemovable(bool allow, bool deviceCheck) {
        allowRemovable_ = allow;
        deviceCheck_ = deviceCheck;
    }
    void SetAllowNetworkPath(bool allow) { allowNetworkPath_ = allow; }
    void SetAllowDriveRoot(bool allow) { allowDriveRoot_ = allow; }
    void SetAllowHidden(bool allow) { allowHidden_ = allow; }
    void SetAllowProgramFiles(bool allow) { allowProgramFiles_ = allow; }
    void SetAllowWindowsFolder(bool allow) { allowWindowsFolder_ = allow; }
    void SetAllowReadOnly(bool allow) { allowReadOnly_ = allow; }
    void SetAllowProfileArea(bool allow) { allowProfileArea_ = allow; }
    void SetAllowTemporaryFolder(bool allow) { allowTemporaryFolder_ = allow; }
    void SetAllowNoAclWrite(bool allow) { allowNoAclWrite_ = allow; }
    void SetAllowCameraMedia(bool allow) { allowCameraMedia_ = allow; }
    // Drive kinds (kXpDrive...); more than kMaxDriveTypes leaves the list unchanged, 0 lifts
    // the restriction.
    void SetDriveTypes(const int32_t* codes, int32_t count);
    // 0: no limit.
    void SetMaxPathLength(int32_t length) { maxPathLength_ = length; }
    void SetExcludedFolders(std::vector<XpStringT> folders) {
        excludedFolders_ = std::move(folders);
    }

    // 1 (OK) with the chosen folder in GetFolder, or 2 (Cancel), which keeps the previous one.
    virtual int32_t DoModal();
    XpStringT GetFolder() const { return folder_; }
    bool IsValidFolder(const XpStringT& path);

    const XpStringT& GetCaption() const { return caption_; }
    // The set prompt or the localized default.
    XpStringT GetPromptText() const;
    const XpStringT& GetOkText() const { return okText_; }
    const XpStringT& GetInitialFolder() const { return initialFolder_; }
    bool HasNewFolderButton() const { return newFolderButton_; }
    bool AllowsNetworkBrowsing() const { return allowNetworkBrowsing_; }
    int32_t GetDriveTypeCount() const { return static_cast<int32_t>(driveTypes_.size()); }
    // How often the write probe ran since the dialog opened (tests).
    int32_t GetWriteProbeCountForTesting() const { return writeProbes_; }
    // The availability check of network folders (tests give one whose server never answers);
    // none: a new check each time.
    void SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker);

  private:
    friend class SfSelectFolderDialog;

    // Whether a folder on a network mount answers within a second.
    bool IsAvailable(const XpStringT& path);
    bool IsRemovableDrive(const XpStringT& path) const;
    bool IsInsideHiddenFolder(const XpStringT& path) const;
    bool IsWritable(const XpStringT& path);
    // False when the profile rule refuses the path.
    bool PassesProfileRule(const XpStringT& path, bool temporaryAllowed) const;
    bool IsAllowedDriveType(const XpStringT& path) const;
    bool IsExcluded(const XpStringT& path) const;
    // The answers of the write probe are kept from here to EndProbeCache.
    void BeginProbeCache();
    void EndProbeCache();

    XpThreadChecker thread_;
    HostWindow* parent_;
    XpStringT caption_;
    XpStringT prompt_;
    XpStringT okText_;
    XpStringT initialFolder_;
    XpStringT folder_;
    bool newFolderButton_ = false;
    bool allowNetworkBrowsing_ = true;
    bool allowRemovable_ = true;
    bool deviceCheck_ = true;
    bool allowNetworkPath_ = true;
    bool allowDriveRoot_ = true;
    bool allowHidden_ = true;
    bool allowProgramFiles_ = true;
    bool allowWindowsFolder_ = true;
    bool allowReadOnly_ = true;
    bool allowProfileArea_ = true;
    bool allowTemporaryFolder_ = true;
    bool allowNoAclWrite_ = true;
    bool allowCameraMedia_ = true;
    std::vector<int32_t> driveTypes_;
    int32_t maxPathLength_ = 0;
    std::vector<XpStringT> excludedFolders_;
    bool cacheProbes_ = false;
    std::map<XpStringT, bool> probed_;
    int32_t writeProbes_ = 0;
    std::unique_ptr<XpFileAvailableChecker> availability_;
};
