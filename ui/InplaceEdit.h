// The in-place edit that the browser shows over an item (a comment, a name): a framed line with
// no margins in the GUI font. Enter posts kMsgCommit to the parent and Esc kMsgCancel (neither
// key goes further); losing the focus hides it and posts kMsgCommit, so a parent that hid it
// after a cancel also hears a commit and ignores it. The target is the parent's record of what
// is edited, kept for it. UI thread only.
#pragma once

#include <cstdint>

#include "framework/XfObject.h"
#include "host/ui/HostControls.h"
#include "platform/XpSharedPtr.h"

class InplaceEdit : public HostEdit {
  public:
    static constexpr uint32_t kMsgCommit = HostMsg::App(211);
    static constexpr uint32_t kMsgCancel = HostMsg::App(212);

    InplaceEdit() = default;
    ~InplaceEdit() override;
    InplaceEdit(const InplaceEdit&) = delete;
    InplaceEdit& operator=(const InplaceEdit&) = delete;

    void SetTarget(XpSharedPtr<XfObject> target) { target_ = std::move(target); }
    XpSharedPtr<XfObject> GetTarget() const { return target_; }

  protected:
    int OnCreate() override;
    // Enter and Esc before the edit sees them.
    bool PreTranslateInput(HostInput& input) override;
    uint32_t WantedKeys() const override;
    void OnKillFocus() override;

  private:
    void PostToParent(uint32_t message) const;

    XpSharedPtr<XfObject> target_;
};
