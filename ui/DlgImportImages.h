// The choice of the importer module that imports pictures from a camera or a medium (template
// 291): the modules of the application's importer manager by name in list 1292, the module
// chosen last time ("SelectImporter_LastSelectedImporter" of the program's section "Settings")
// preselected, else the first; the chosen module's comment in 1294 and its picture, flattened on
// the button face, centred where placeholder 1293 was. OK remembers the choice; a colour or
// setting change rebuilds the picture on the new face colour. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/SfImporterModuleManager.h"
#include "host/ui/HostDialog.h"
#include "imaging/XpPixmap.h"
#include "platform/XpResult.h"

class HostComboBox;

class DlgImportImages : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 291;
    static constexpr uint32_t kIdList = 1292;
    static constexpr uint32_t kIdPicturePlace = 1293;
    static constexpr uint32_t kIdComment = 1294;
    static constexpr char16_t kSection[] = u"Settings";
    static constexpr char16_t kLastSelected[] = u"SelectImporter_LastSelectedImporter";
    // A module whose picture has no pixels.
    static constexpr XpResult kNoPicture = static_cast<XpResult>(0x8600);

    explicit DlgImportImages(HostWindow* parent = nullptr);
    ~DlgImportImages() override;

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }
    // The module chosen by OK; null before.
    SfImporterModulePtr GetSelectedImporter() const;

    // The picture shown (BGR on the face colour) and its rectangle; null without one.
    const XpPixmapBase* GetShownPicture() const { return picture_.get(); }
    HostRect GetPictureRect() const;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSettingChange() override;

  private:
    void Update();
    // The chosen module's picture on the face colour; kNoPicture without pixels.
    XpResult RebuildPicture(int index);

    HostWindow* parent_;
    std::vector<SfImporterModulePtr> modules_;
    HostComboBox* list_ = nullptr;  // a control of the dialog
    int chosen_ = -1;
    HostPoint centre_;
    std::unique_ptr<XpPixmapBase> picture_;
};
