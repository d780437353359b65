// The program's About box (template 100): the suite's version in the text of 1001 (a format
// of the version text), and the list 1262 of the suite's programs and shared modules that the
// machine hive names under the suite's root key, each with its name, version, module id and the
// desktop's icon for its file, sorted by the id's number. The buttons 1282 and 1283 open the
// licence notices (the page of LicenseNoticeText) and the supported file types. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/ui/HostDialog.h"
#include "host/ui/HostImageList.h"
#include "platform/XpStringT.h"

class GridListCtrl;

struct AboutModuleRow {
    XpStringT moduleId;
    XpStringT name;
    XpStringT path;  // not shown
    XpStringT version;
    int imageIndex = -1;
};

class CAboutDlg : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 100;
    static constexpr uint32_t kIdVersionText = 1001;
    static constexpr uint32_t kIdModuleList = 1262;
    static constexpr uint32_t kIdLicenseInfo = 1282;
    static constexpr uint32_t kIdPictureInfo = 1283;
    // The string resources of the column titles.
    static constexpr uint32_t kStringColumnId = 10029;
    static constexpr uint32_t kStringColumnName = 10030;
    static constexpr uint32_t kStringColumnVersion = 10031;

    CAboutDlg();
    ~CAboutDlg() override;

    const std::vector<AboutModuleRow>& GetRows() const { return rows; }
    GridListCtrl* GetModuleList() const { return moduleList; }

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

    // Every subkey of the suite's root key.
    void AddSuitePrograms();
    // A key with "CurrentVersion" names its version subkey; without it, it groups further keys.
    void AddProgramKey(const XpStringT& key);
    void AddProgramModule(const XpStringT& key, const XpStringT& defaultVersion);
    void AddSharedInfoModules();
    // A subkey with an empty "ModuleID" groups further module keys.
    void AddSharedModules(const XpStringT& key);
    // Nothing when the file does not exist.
    void AddModuleRow(const XpStringT& path, const XpStringT& defaultVersion, bool readVersionFile,
                      const XpStringT& moduleId);

  private:
    // The image of the list for the icon; -1 when the icon is empty.
    int AddImage(const class HostIcon& icon);
    void FillList();

    std::vector<AboutModuleRow> rows;
    std::shared_ptr<HostImageList> imageList;
    GridListCtrl* moduleList = nullptr;  // a control of the dialog
};
