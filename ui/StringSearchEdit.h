// The text search box of the browser's control bar: an edit with a menu button at its left (the
// fields searched in: file name, maker, model) and a clear button at its right that shows only
// while there is text. Every change of the text or the fields is handed to the contents filter
// as its pending search and posts kMsgSearchChanged to the parent. The last ticked field cannot
// be unticked. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostControls.h"
#include "ui/SfPixmapButton.h"

class BbFilterManagerForContents;

class StringSearchEdit : public HostEdit {
  public:
    static constexpr uint32_t kIdClear = 1260;
    static constexpr uint32_t kIdMenu = 1261;
    static constexpr uint32_t kBitmapClear = 310;
    static constexpr uint32_t kBitmapMenu = 311;
    static constexpr uint32_t kMsgSearchChanged = HostMsg::App(110);
    // The search fields' bits.
    static constexpr int32_t kSearchFileName = 1;
    static constexpr int32_t kSearchMaker = 2;
    static constexpr int32_t kSearchModel = 4;
    static constexpr int kButtonGap = 4;

    StringSearchEdit() = default;
    ~StringSearchEdit() override;
    StringSearchEdit(const StringSearchEdit&) = delete;
    StringSearchEdit& operator=(const StringSearchEdit&) = delete;

    // Empties the box and the filter's pending text.
    void ClearText();
    // The menu of the fields below the menu button.
    void ShowFieldMenu();
    // Ticks or unticks a field (34030-34032); the only ticked one stays ticked.
    void ToggleField(uint32_t command);
    // The bits after toggling `bit`: `bit` alone when it is the only one set, else bits ^ bit.
    static int32_t ToggledBits(int32_t bits, int32_t bit);

    SfPixmapButton& ClearButton() { return clear_; }
    SfPixmapButton& MenuButton() { return menu_; }
    // The text's rectangle inside the box, as last laid out.
    HostRect TextRect() const { return textRect_; }

  protected:
    int OnCreate() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnTextChanged() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    const HostCommandMapBase* Commands() const override;

  private:
    static const HostCommandMap<StringSearchEdit> kCommands;

    void Layout();
    void PostToParent() const;
    void OnFieldCommand(uint32_t id);
    void OnUpdateFieldCommand(HostCommandUi& ui);

    SfPixmapButton clear_;
    SfPixmapButton menu_;
    int quiet_ = 0;  // the box changes its own text
    HostRect textRect_;
};
