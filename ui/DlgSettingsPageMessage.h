// The settings dialog's cache and messages page (template 2090): the folder of the disk cache
// (edit 1265, browse 1007 with the disk cache's folder rules) and the button (4102) that at once
// shows again every message the user chose not to see again. Apply moves the cache when the
// typed folder is another folder than the configured one (both compared in canonical form,
// without a trailing "/"); a move that fails keeps the old folder and says why. UI thread only.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"
#include "ui/DlgSettingsPage.h"

class DlgSettingsPageMessage : public DlgSettingsPage {
  public:
    static constexpr uint32_t kTemplateId = 2090;
    static constexpr uint32_t kIdCacheFolder = 1265;
    static constexpr uint32_t kIdBrowse = 1007;
    static constexpr uint32_t kIdResetMessages = 4102;
    // The error notification of a failed cache move.
    static constexpr int32_t kIdCacheMoveError = 0x8100;

    DlgSettingsPageMessage();
    ~DlgSettingsPageMessage() override;

    bool Apply() override;
    // Forgets every stored do-not-show-again answer and the volume watcher's answers, and
    // tells the user it is done (button 4102).
    void ResetMessages();
    // A folder path in the form two paths of the same folder share: canonical, with the parts
    // that do not exist yet kept as written, and no trailing "/" (except for "/").
    static XpStringT CanonicalFolder(const XpStringT& path);

  protected:
    bool OnInitDialog() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    void Browse();

    bool filling_ = false;
};
