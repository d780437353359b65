// The base of the settings dialog's pages: a child dialog of its own template with a title band
// (control 1157, whose text is the page's title), a modified flag that re-evaluates the dialog's
// Apply button, and the three operations the dialog calls: the title, the check before applying
// and the apply itself. Every page fills its controls from the stored values when it is made,
// marks itself modified from each change handler and writes its controls back in Apply. Enter
// and Esc inside a page are the settings dialog's OK and Cancel. UI thread only.
#pragma once

#include <cstdint>

#include "framework/FfConfiguration.h"
#include "host/ui/HostDialog.h"
#include "platform/XpStringT.h"

class SettingsPageTitle;

class DlgSettingsPage : public HostDialog {
  public:
    static constexpr uint32_t kIdTitle = 1157;

    explicit DlgSettingsPage(uint32_t templateId);
    ~DlgSettingsPage() override;

    // The title band's text as the page was made.
    virtual XpStringT GetTitle() const;
    // True lets the dialog apply; a page that refuses tells the user why.
    virtual bool Validate();
    // Writes the page's controls back; true once it did. The base does nothing.
    virtual bool Apply();

    // Stores the flag and has the settings dialog enable or disable Apply.
    void SetModified(bool modified);
    bool IsModified() const { return modified_; }

    // The first control of the page that Tab reaches (enabled and shown); null when none.
    HostWindow* GetFirstTabStop() const;

  protected:
    // The page's control of the id as the class it is; null when it is none or another.
    template <class T>
    T* Item(uint32_t id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }

    // The program's configuration, which most pages show; null without an application.
    static FfConfiguration* Configuration();

    bool OnInitDialog() override;
    // The settings dialog's OK and Cancel, posted to it.
    void OnOK() override;
    void OnCancel() override;

  private:
    void PostToSettings(uint32_t command);

    SettingsPageTitle* titleBand_ = nullptr;
    XpStringT title_;
    bool modified_ = false;
};
