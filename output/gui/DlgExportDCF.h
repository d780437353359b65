// The dialog of the export to camera media (template 286): the destination volume (memory
// cards and removable disks first), the number of pictures and their size, the volume's use
// after the export, and whether the pictures are resized, to which size and whether they are cut
// to fill it. It watches the mount table while it is open and rebuilds its list when a volume
// comes or goes; the choice is kept while the chosen volume stays. OK is refused while the
// chosen volume is gone or has no more free space than the export needs.
//
// Threads: everything runs on the UI thread except the watch-dog's callbacks, which only post
// kMsgVolumesChanged to the dialog's window. The results stay readable after the window is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ui/HostDialog.h"
#include "output/gui/FfDCFExporterWithResizeConfig.h"
#include "platform/IXpVolumeWatchDogCallback.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpVolumeWatchDogEx.h"

class FfDCFExporter;
class XpVolume;

class DlgExportDCF : public HostDialog,
                     public XpVolumeWatchDogWrapper,
                     public IXpVolumeWatchDogCallback {
  public:
    static constexpr uint32_t kTemplateId = 286;
    static constexpr uint32_t kIdVolumes = 287;
    static constexpr uint32_t kIdCount = 288;
    static constexpr uint32_t kIdSize = 289;
    static constexpr uint32_t kIdDiskUsage = 290;
    static constexpr uint32_t kIdResize = 1308;
    static constexpr uint32_t kIdSizeLabel = 1309;
    static constexpr uint32_t kIdSizeList = 1310;
    static constexpr uint32_t kIdCrop = 1311;
    // Posted by the watch-dog's callbacks.
    static constexpr uint32_t kMsgVolumesChanged = HostMsg::App(101);

    // The exporter is the command's (not owned; may be null).
    explicit DlgExportDCF(FfDCFExporter* exporter, HostWindow* parent = nullptr);
    ~DlgExportDCF() override;

    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

    virtual void OnVolumeSelChange();
    virtual void OnVolumesChanged();
    virtual bool IsResizeChecked() const;
    virtual XpSharedPtr<FfDCFExporterWithResizeConfig> CreateResizeConfig();
    virtual void RefreshVolumeList();
    virtual void FillSizeList();
    virtual void UpdateInfo();
    virtual void UpdateDiskUsage();
    virtual bool IsCropChecked() const;
    virtual int32_t GetSizeKind() const;
    // The crop box's text wraps to the box's width; the box grows by whole lines of the
    // dialog's font until the text fits, the dialog with it, and OK and Cancel move down.
    virtual void FitCropCheckHeight();

    // The root of the chosen volume; empty when the list is empty.
    XpStringT GetSelectedVolumePath() const;
    // The name the export command uses.
    XpStringT GetDestination() const { return GetSelectedVolumePath(); }

    // The watch-dog's callbacks (its thread): both post kMsgVolumesChanged.
    void OnVolumeArrived(const XpStringT& root) override;
    void OnVolumeRemoved(const XpStringT& root) override;

    // The listed volumes' roots, in list order (tests).
    std::vector<XpStringT> VolumePathsForTesting() const;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    // Whether the drive of the path is still mounted.
    static bool IsDrivePresent(const XpStringT& path);
    // Posts a warning with the OK button and the key's text and waits for the answer.
    static void Warn(const XpStringT& key);
    bool IsChecked(uint32_t id) const;
    // Moves the control down by dy in the dialog's client area.
    void MoveItemBy(uint32_t id, int32_t dy);
    void PostVolumesChanged();

    HostWindow* parent_;
    std::vector<XpSharedPtr<XpVolume>> volumes_;
    FfDCFExporter* exporter_;
    int selected_ = 0;
    int32_t resizeAreaHeight_ = 0;
    bool resize_ = false;
    bool crop_ = false;
    int32_t sizeKind_ = FfDCFExporterWithResizeConfig::kSizeKindVga;
    bool watching_ = false;  // the callback is registered (OnInitDialog ran)
};
