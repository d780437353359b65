// The tab control over Qt's tab bar: a row of tabs along the top of the control and a framed
// display area below them, which the parent covers with sibling windows (the control stays
// below its siblings for that). The parent hears a selection the user makes as kSelChanging
// (a non-zero result puts the old tab back) and then kSelChange, both plain HostNotification
// records; a selection the program makes tells nothing. The display area follows from the
// control's rectangle and back (DisplayRect, WindowRect), the way a parent lays out the page.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ui/HostWindow.h"

class HostTabCtrl : public HostWindow {
  public:
    // Notification codes, with their conventional values.
    static constexpr int32_t kSelChange = -551;
    static constexpr int32_t kSelChanging = -552;
    // Control styles.
    static constexpr uint32_t kHotTrack = 0x0040;
    static constexpr uint32_t kFocusNever = 0x8000;  // a click never gives it the focus

    explicit HostTabCtrl(uint32_t tabStyle = 0);
    ~HostTabCtrl() override;

    // Inserts before `index` (the count or more: at the end); the new index, -1 on failure.
    int InsertItem(int index, std::u16string_view text, intptr_t data = 0);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int index, std::u16string_view text);
    std::u16string GetItemText(int index) const;
    bool SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;

    // -1 when no tab is selected.
    int GetCurSel() const;
    // Selects without telling the parent; the tab selected before, -1 for none or a bad index.
    int SetCurSel(int index);
    // The narrowest a tab may be (0: as wide as its text needs); the width before.
    int SetMinTabWidth(int width);

    // The display area of a control placed at `window` (both in the parent's coordinates),
    // and the control's rectangle for a display area.
    HostRect DisplayRect(const HostRect& window) const;
    HostRect WindowRect(const HostRect& display) const;
    // A tab's rectangle in client coordinates; empty for no such tab.
    HostRect GetItemRect(int index) const;
    // The tab under the point; -1 for none.
    int HitTest(HostPoint point) const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    int OnCreate() override;

  private:
    struct Impl;
    bool Valid(int index) const { return index >= 0 && index < GetItemCount(); }
    int TabBarHeight() const;

    uint32_t tabStyle_;
    std::vector<intptr_t> data_;
    std::unique_ptr<Impl> impl_;
};
