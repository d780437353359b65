// The questions before the suite's volume watcher is started (dialog template 253) or stopped
// (254): box 1237 says whether the watcher starts with the system, box 1238 not to ask again.
// The caller sets the first box before showing and reads both after OK; the "do not ask"
// answers live in the program's registry key, section "VolumeWatcher". UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostDialog.h"

class DlgWatchingConfirm : public HostDialog {
  public:
    static constexpr uint32_t kIdStartWithSystem = 1237;
    static constexpr uint32_t kIdDoNotAsk = 1238;

    // 0 or 1, exchanged with the boxes when the dialog opens and when OK closes it.
    void SetStartWithSystem(int checked) { startWithSystem_ = checked != 0 ? 1 : 0; }
    int GetStartWithSystem() const { return startWithSystem_; }
    void SetDoNotAsk(int checked) { doNotAsk_ = checked != 0 ? 1 : 0; }
    int GetDoNotAsk() const { return doNotAsk_; }

    int32_t DoModal() { return static_cast<int32_t>(HostDialog::DoModal(parent_)); }

  protected:
    DlgWatchingConfirm(uint32_t templateId, HostWindow* parent)
        : HostDialog(templateId), parent_(parent) {}
    bool OnInitDialog() override;
    void OnOK() override;

    // The registry value that skips this question: whether it is set, and storing it.
    static bool ReadSkip(const char16_t* value);
    static void StoreSkip(const char16_t* value, bool skip);

  private:
    HostWindow* parent_;
    int startWithSystem_ = 0;
    int doNotAsk_ = 0;
};

class DlgStartWatching final : public DlgWatchingConfirm {
  public:
    static constexpr uint32_t kTemplateId = 253;
    static constexpr char16_t kSkipValue[] = u"StartWatchingWithoutConfirmation";

    explicit DlgStartWatching(HostWindow* parent = nullptr)
        : DlgWatchingConfirm(kTemplateId, parent) {}
    // "StartWatchingWithoutConfirmation" in the section "VolumeWatcher".
    static bool IsSkipped() { return ReadSkip(kSkipValue); }
    static void SetSkipped(bool skip) { StoreSkip(kSkipValue, skip); }
};

class DlgStopWatching final : public DlgWatchingConfirm {
  public:
    static constexpr uint32_t kTemplateId = 254;
    static constexpr char16_t kSkipValue[] = u"StopWatchingWithoutConfirmation";

    explicit DlgStopWatching(HostWindow* parent = nullptr)
        : DlgWatchingConfirm(kTemplateId, parent) {}
    // "StopWatchingWithoutConfirmation" in the section "VolumeWatcher".
    static bool IsSkipped() { return ReadSkip(kSkipValue); }
    static void SetSkipped(bool skip) { StoreSkip(kSkipValue, skip); }
};
