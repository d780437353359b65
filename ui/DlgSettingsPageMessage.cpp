/*
 * Shows the disk cache's folder, moves the cache when the applied folder differs, and resets
 * stored message answers. The folder goes from the configuration into the edit field, where typing
 * or Browse can change it, and Apply hands it to the application. ResetMessages stands apart: it
 * acts on the registry at the click and does not wait for Apply. The flag filling_ is shared by
 * the code that sets the text and by OnCommand, which must tell the page's own writes from the
 * user's.
 */
#include "ui/DlgSettingsPageMessage.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "framework/FfApplication.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "platform/XpFile.h"
#include "platform/XpLog.h"
#include "ui/SfDlgSelectFolder.h"

namespace {

// N picks the kind of notification; it must convert to XfNotificationWithPrompt, through which the
// text is set. No document or object is attached.
template <class N>
void PostMessageNotification(int32_t id, const XpStringT& message) {
    XpSharedPtr<XfNotificationWithPrompt> n(XpMakeShared<N>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), id, XpSharedPtr<XfObject>()));
    n->SetMessage(message);
    XfPostNotification(XpSharedPtr<XfNotification>(n));
}

}  // namespace

DlgSettingsPageMessage::DlgSettingsPageMessage() : DlgSettingsPage(kTemplateId) {}

DlgSettingsPageMessage::~DlgSettingsPageMessage() {
    Destroy();
}

XpStringT DlgSettingsPageMessage::CanonicalFolder(const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    std::error_code error;
    std::string canonical = std::filesystem::weakly_canonical(bytes, error).string();
    // With an error code passed in, a file system failure is reported there instead of thrown. The
    // path as given then stands in, so the caller still has something to compare.
    if (error || canonical.empty()) {
        canonical = bytes;
    }
    // A canonical "/data/cache/" becomes "/data/cache"; a lone "/" stops at the size test and
    // stays.
    while (canonical.size() > 1 && canonical.back() == '/') {
        canonical.pop_back();
    }
    return XpFromUtf8(canonical);
}

bool DlgSettingsPageMessage::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    if (const FfConfiguration* config = Configuration()) {
        // While the flag is up, OnCommand swallows change notices from the edit field, so filling
        // it does not mark the page as modified.
        filling_ = true;
        SetItemText(kIdCacheFolder, config->GetDiskCachePath().GetView());
        filling_ = false;
    }
    return result;
}

void DlgSettingsPageMessage::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdCacheFolder && code == HostNotify::kChange) {
        if (!filling_) {
            SetModified(true);
        }
        return;
    }
    if (code == HostNotify::kClicked && id == kIdBrowse) {
        Browse();
        return;
    }
    if (code == HostNotify::kClicked && id == kIdResetMessages) {
        ResetMessages();
        return;
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

void DlgSettingsPageMessage::Browse() {
    SfDlgSelectFolder picker;
    picker.SetInitialFolder(XpStringT(std::u16string_view(GetItemText(kIdCacheFolder))));
    // The disk cache's rules: a local, fixed, writable folder of the user's own.
    picker.SetAllowNetworkBrowsing(false);
    picker.SetAllowRemovable(false, true);
    picker.SetAllowNetworkPath(false);
    picker.SetAllowDriveRoot(false);
    picker.SetAllowProgramFiles(false);
    picker.SetAllowReadOnly(false);
    picker.SetAllowProfileArea(false);
    picker.SetAllowTemporaryFolder(true);
    picker.SetAllowCameraMedia(false);
    if (picker.DoModal() == HostDialogId::kOk) {
        filling_ = true;
        SetItemText(kIdCacheFolder, picker.GetFolder().GetView());
        filling_ = false;
        // Set directly, since a change notice for the text above is swallowed while the flag is
        // up.
        SetModified(true);
    }
}

void DlgSettingsPageMessage::ResetMessages() {
    XfApplication* app = XfGetApplication();
    const XpRegistry* programKey = app != nullptr ? app->GetRegistry() : nullptr;
    if (programKey != nullptr && programKey->IsOpen()) {
        // Checked before the deletion, so that a key which was not there does not count as a
        // failed delete.
        const bool exists = XfRegistryKeyPtr(XfOpenRegistryKeyForRead(u"CheckFlags")) != nullptr;
        const XpResult deleted = XpRegistry::DeleteKey(
            XpRegistry::ToNativePath(programKey->GetPath() + u"/CheckFlags"), kXpRegistryRootUser);
        if (exists && deleted != kXpOk) {
            XpLogError("the key \"CheckFlags\" could not be deleted");
        }
    }
    {
        const XfRegistryKeyPtr watcher(XfOpenRegistryKeyForWrite(u"VolumeWatcher"));
        if (watcher == nullptr ||
            watcher->SetDword(u"StartWatchingWithoutConfirmation", 0) != kXpOk ||
            watcher->SetDword(u"StopWatchingWithoutConfirmation", 0) != kXpOk) {
            XpLogError("the answers under \"VolumeWatcher\" could not be written");
        }
    }
    PostMessageNotification<XfNotificationInformation>(
        0, XfGetString(u"Messages/Batch/CompleteProcessing"));
}

bool DlgSettingsPageMessage::Apply() {
    FfApplication* app = FfGetApplication();
    const FfConfiguration* config = Configuration();
    if (app == nullptr || config == nullptr) {
        return true;
    }
    const XpStringT typed(std::u16string_view(GetItemText(kIdCacheFolder)));
    // Both sides take the same form, so "/data/cache/" typed for a configured "/data/cache" is no
    // change and moves nothing.
    const XpStringT wanted = CanonicalFolder(typed);
    if (wanted == CanonicalFolder(config->GetDiskCachePath())) {
        return true;
    }
    // A typed folder that does not exist yet is made first.
    XpResult result = XpDirectoryCreateRecursive(wanted);
    // A folder that exists already is as good as a new one; any other creation error skips the
    // move and goes straight to the report below.
    if (result == kXpOk || result == kXpErrAlreadyExists) {
        result = app->SetDiskCacheFolder(wanted);
    }
    if (result != kXpOk) {
        PostMessageNotification<XfNotificationError>(kIdCacheMoveError,
                                                     XfGetErrorStringWithPath(result, typed));
    }
    return true;
}
