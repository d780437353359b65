// The licence notices of the components used, as an HTML page in a resizable window (template
// 1284): the page the opener's assembler makes, shown from memory with its relative references
// (the notices' logos) resolved in the "license" folder beside the program; without a page, that
// folder's "license.html". No file is written. The view fills the client area inset 15 pixels
// left and right and 20 from the top, ending 20 pixels above OK, which is centred 10 pixels above
// the bottom; the grip sits in the bottom-right corner; the window is kept between 320 x 240 and
// 1024 x 768. Whatever is thrown while the view is made or filled is caught there: the dialog
// then stays empty. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "host/ui/HostDialog.h"
#include "platform/XpStringT.h"

class GripCtrl;
class HtmlCtrl;

class DlgLicenseInfo : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 1284;
    static constexpr uint32_t kIdGrip = 1130;
    static constexpr uint32_t kIconProgram = 128;
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 240;
    static constexpr int kMaxWidth = 1024;
    static constexpr int kMaxHeight = 768;

    // Makes the page into its argument; false when it cannot (a throw is taken as a failure
    // that leaves the dialog empty).
    using Assembler = std::function<bool(XpStringT* page)>;

    DlgLicenseInfo(HostWindow* parent, Assembler assembler);
    ~DlgLicenseInfo() override;

    intptr_t DoModal() { return HostDialog::DoModal(parent_); }
    HtmlCtrl* GetView() const { return view_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnGetMinMaxInfo(HostMinMaxInfo& info) override;

  private:
    void CreateAndFillView();
    void Layout(int width, int height);

    HostWindow* parent_;
    Assembler assembler_;
    GripCtrl* grip_ = nullptr;  // a control of the dialog
    std::unique_ptr<HtmlCtrl> view_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};
