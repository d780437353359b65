/*
 * Fills the About box's module list from the registry. OnInitDialog runs two walks below the
 * suite's root key, one for programs and one for shared modules; both recurse through grouping
 * keys and append to `rows`. The rows are then sorted and FillList copies them into the list
 * control. The image list must exist before the walks, because each row's icon is added to it as
 * the row is made.
 */
#include "app/CAboutDlg.h"

#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/GridListCtrl.h"
#include "app/LicenseNoticeText.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIcon.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileVersion.h"
#include "platform/XpPath.h"
#include "platform/XpRegistry.h"
#include "ui/DlgLicenseInfo.h"
#include "ui/DlgPictureInfo.h"

namespace {

using Key = XfRegistryKeyPtr;

// Opens for reading only; callers test the result and skip a key that can't be opened.
Key OpenMachineKey(const XpStringT& path) {
    return Key(XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead));
}

XpStringT SubKey(const XpStringT& key, const XpStringT& name) {
    return key + u"/" + name;
}

std::u16string ResourceString(uint32_t id) {
    const HostApplication* application = HostApplication::Instance();
    return application != nullptr ? application->Resources().String(id) : std::u16string();
}

// The module id's number: its decimal text, 0 when it is not a number.
long IdNumber(const XpStringT& id) {
    const std::string text = XpToUtf8(id);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, while "12a" and the empty text give 0.
    return end != nullptr && end != text.c_str() && *end == '\0' ? value : 0;
}

// The JPEG library's shared object as the process loaded it; empty when it is not loaded. It
// stands for the shared modules that have no file of their own.
XpStringT JpegLibraryPath() {
    std::string found;
    // The lambda must not capture, as it is passed as a plain function pointer; the result goes
    // out through `data`. Returning 1 ends the walk at the first match, 0 goes on to the next
    // loaded object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "/libjpeg.so") != nullptr) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    return XpFromUtf8(found);
}

}  // namespace

CAboutDlg::CAboutDlg() : HostDialog(kTemplateId) {
    moduleList = BindControl<GridListCtrl>(kIdModuleList);
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (moduleList != nullptr) {
        // The indexes 0, 1 and 2 stay name, version and id for all later calls; only the display
        // order set below puts the id first.
        moduleList->InsertColumn(0, ResourceString(kStringColumnName), 100);
        moduleList->InsertColumn(1, ResourceString(kStringColumnVersion), 100);
        moduleList->InsertColumn(2, ResourceString(kStringColumnId), 100);
        (void)moduleList->SetColumnOrderArray({2, 0, 1});
    }
    // Created before the rows are collected, since AddImage uses it without a check.
    imageList = std::make_shared<HostImageList>(16, 16);
    XpStringT version;
    // The control's own text serves as the format and is replaced by the result.
    version.Format(XpStringT(GetItemText(kIdVersionText)).GetCStr(),
                   SfGetSuiteVersionText().GetCStr());
    SetItemText(kIdVersionText, version.GetView());

    AddSuitePrograms();
    AddSharedInfoModules();
    // Ids that are not numbers count as 0 and so come before the positive ones. Being stable, the
    // sort keeps rows with equal numbers in the order found, programs before shared modules.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AboutModuleRow& a, const AboutModuleRow& b) {
                         return IdNumber(a.moduleId) < IdNumber(b.moduleId);
                     });
    FillList();
    return true;
}

void CAboutDlg::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdLicenseInfo && code == HostNotify::kClicked) {
        // The dialog gets a function that builds the notice page, not the text itself.
        DlgLicenseInfo licence(this,
                               [](XpStringT* page) { return LicenseNoticeText().Build(page); });
        (void)licence.DoModal();
        return;
    }
    if (id == kIdPictureInfo && code == HostNotify::kClicked) {
        DlgPictureInfo types(this);
        (void)types.DoModal();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

void CAboutDlg::FillList() {
    if (moduleList == nullptr) {
        return;
    }
    moduleList->SetImageList(imageList, HostListCtrl::kSmallImages);
    const HostFont font = GetFont();
    // Texts are measured in the dialog's font, in which the widths below are reckoned.
    const auto width = [&](const XpStringT& text) { return font.TextExtent(text.GetView()).x; };
    int w0 = 0;
    int w1 = 0;
    // Only the id column starts from its title's width; the other two depend on their rows alone.
    int w2 = width(XpStringT(ResourceString(kStringColumnId))) + 20;
    int n = 0;
    for (const AboutModuleRow& row : rows) {
        const int item = moduleList->InsertItem(n++, row.name.GetView());
        (void)moduleList->SetItemImage(item, row.imageIndex);
        (void)moduleList->SetItemText(item, 1, row.version.GetView());
        (void)moduleList->SetItemText(item, 2, row.moduleId.GetView());
        // The first column also shows the row's icon, hence the larger addition.
        w0 = std::max(w0, width(row.name) + 30);
        w1 = std::max(w1, width(row.version) + 14);
        w2 = std::max(w2, width(row.moduleId) + 14);
    }
    const int client = moduleList->GetRowsWidth();
    // The name column takes the space that is left. With 500 available and 80 and 60 for the
    // others, a name width of 300 grows to 360, while one of 400 stays and the columns exceed the
    // visible width.
    if (client - w1 - w2 >= w0) {
        w0 = client - w1 - w2;
    }
    (void)moduleList->SetColumnWidth(0, w0);
    (void)moduleList->SetColumnWidth(1, w1);
    (void)moduleList->SetColumnWidth(2, w2);
}

void CAboutDlg::AddSuitePrograms() {
    const XpStringT root(kSfSuiteRootKey);
    const Key key = OpenMachineKey(root);
    if (!key) {
        return;
    }
    // This walk enters "SharedInfo" as well if it lies under the root, but makes a row only where
    // a key has "CurrentVersion".
    for (const XpStringT& name : key->EnumSubKeys()) {
        AddProgramKey(SubKey(root, name));
    }
}

void CAboutDlg::AddProgramKey(const XpStringT& key) {
    const Key opened = OpenMachineKey(key);
    if (!opened) {
        return;
    }
    const XpStringT current = opened->GetString(u"CurrentVersion", XpStringT());
    // A grouping key: its subkeys are tried in turn, and the recursion ends at a key without
    // subkeys.
    if (current.IsEmpty()) {
        for (const XpStringT& name : opened->EnumSubKeys()) {
            AddProgramKey(SubKey(key, name));
        }
        return;
    }
    // The value is both the name of the subkey and the version of last resort: "2.0" under the key
    // App leads to App/2.0.
    AddProgramModule(SubKey(key, current), current);
}

void CAboutDlg::AddProgramModule(const XpStringT& key, const XpStringT& defaultVersion) {
    const Key opened = OpenMachineKey(key);
    // Only the value 1 hides a program; a missing value reads as 0 and the program is listed.
    if (!opened || opened->GetDword(u"IgnoreVersion", 0) == 1) {
        return;
    }
    AddModuleRow(XpPathCombine(opened->GetString(u"InstalledLocation", XpStringT()),
                               opened->GetString(u"ExeName", XpStringT())),
                 defaultVersion, true, opened->GetString(u"ModuleID", XpStringT()));
}

void CAboutDlg::AddSharedInfoModules() {
    AddSharedModules(SubKey(XpStringT(kSfSuiteRootKey), u"SharedInfo"));
}

// Each subkey is taken as one of three kinds: a group without an id, a module with a file of its
// own, or a module described by registry values alone.
void CAboutDlg::AddSharedModules(const XpStringT& key) {
    const Key opened = OpenMachineKey(key);
    if (!opened) {
        return;
    }
    for (const XpStringT& name : opened->EnumSubKeys()) {
        const XpStringT path = SubKey(key, name);
        const Key module = OpenMachineKey(path);
        if (!module) {
            continue;
        }
        const XpStringT id = module->GetString(u"ModuleID", XpStringT());
        if (id.IsEmpty()) {
            AddSharedModules(path);
            continue;
        }
        const XpStringT versionPath = module->GetString(u"VersionPath", XpStringT());
        // The name, version and icon come from the file, so the module gets no row when that file
        // does not exist.
        if (!versionPath.IsEmpty()) {
            AddModuleRow(versionPath, XpStringT(), false, id);
            continue;
        }
        // With no file to ask, the name and version are taken from the key, and `path` stays
        // empty.
        AboutModuleRow row;
        row.moduleId = id;
        row.name = module->GetString(u"Description", XpStringT());
        row.version = module->GetString(u"VersionNum", XpStringT());
        const XpStringT library = JpegLibraryPath();
        // The icon is that of the loaded JPEG library, or the theme's shared library icon when
        // none is loaded.
        row.imageIndex =
            AddImage(library.IsEmpty() ? HostIcon::FromThemeName("application-x-sharedlib")
                                       : HostIcon::ForFile(library));
        rows.push_back(row);
    }
}

void CAboutDlg::AddModuleRow(const XpStringT& path, const XpStringT& defaultVersion,
                             bool readVersionFile, const XpStringT& moduleId) {
    if (path.IsEmpty() || !XpFileExists(path)) {
        return;
    }
    AboutModuleRow row;
    row.path = path;
    row.name = XpGetFileDescription(path);
    if (row.name.IsEmpty()) {
        row.name = XpPathGetTitle(path);
    }
    // The version is sought in turn in version.txt beside the file (programs only), in the file
    // itself and in the default. Shared modules pass an empty default, so theirs may stay empty.
    if (readVersionFile) {
        row.version = SfReadFirstLine(XpPathCombine(XpPathGetDirectory(path), u"version.txt"));
    }
    if (row.version.IsEmpty()) {
        row.version = XpGetFileVersion(path);
    }
    if (row.version.IsEmpty()) {
        row.version = defaultVersion;
    }
    row.imageIndex = AddImage(HostIcon::ForFile(path));
    // Only programs can arrive here without an id, since the shared walk treats such keys as
    // groups.
    row.moduleId = moduleId.IsEmpty() ? XfGetString(u"Messages/Unknwon") : moduleId;
    rows.push_back(row);
}

int CAboutDlg::AddImage(const HostIcon& icon) {
    // -1 is also the default of `imageIndex`, and stands for a row without an icon.
    return icon.IsNull() ? -1 : imageList->AddIcon(icon);
}
