/*
 * Draws the label and face of a small bar and hosts the pull-down button beside the label.
 * OnCreate gathers what the other methods depend on: the calendar menu, the font, the label's
 * extent and the button with its two menus. The shown choice is not kept here: RefreshChoice
 * derives it from the configuration's sort key each time. ShowMenu switches menus, then refreshes
 * the choice and lays out again, while a size change only lays out.
 */
#include "app/FolderGroupWnd.h"

#include <algorithm>
#include <cstdlib>

#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostResourceLibrary.h"
#include "ui/PullDownButton.h"

namespace {

constexpr XpColorRef kBlack = 0x000000;
constexpr int kButtonPadding = 10;

}  // namespace

FolderGroupWnd::FolderGroupWnd() = default;

FolderGroupWnd::~FolderGroupWnd() {
    // Destroyed while the object is still a FolderGroupWnd: a virtual call made from the base's
    // destructor would no longer reach the OnDestroy of this class.
    Destroy();
}

bool FolderGroupWnd::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    HostCreateParams p;
    p.parent = parent;
    p.rect = rect;
    p.controlId = id;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    return HostWindow::Create(p);
}

void FolderGroupWnd::ShowMenu(int index) {
    if (button_) {
        button_->SelectMenu(index);
    }
    RefreshChoice();
    Layout();
}

int FolderGroupWnd::GetMenuIndex() const {
    return button_ ? button_->GetMenuIndex() : -1;
}

void FolderGroupWnd::RefreshChoice() {
    if (!button_ || button_->GetMenuIndex() != 0) {
        return;
    }
    const FfConfiguration* configuration =
        FfGetApplication() != nullptr ? FfGetApplication()->GetConfiguration() : nullptr;
    // Without an application or a configuration the key is 0, which ChoiceOfFolderGroupKey turns
    // into command 0.
    const int32_t key = configuration != nullptr ? configuration->GetFolderGroupSort().key : 0;
    button_->SelectCommand(static_cast<int32_t>(ChoiceOfFolderGroupKey(key)));
}

void FolderGroupWnd::Layout() {
    if (!button_ || !button_->IsCreated()) {
        return;
    }
    const HostRect c = GetClientRect();
    const int x = c.left + labelWidth_;
    // With the label taking 60 of a 300 pixel wide client, an ideal width of 280 is cut to 240, so
    // the button ends at the client's right edge.
    const int width = std::min(button_->GetIdealWidth(), c.right - x);
    // A client 30 high and a button 23 high give an offset of 3, the odd pixel falling below the
    // button.
    const int top = c.top + (c.Height() - buttonHeight_) / 2;
    button_->Move(HostRect{x, top, x + width, top + buttonHeight_});
    button_->Invalidate();
}

uint32_t FolderGroupWnd::ChoiceOfFolderGroupKey(int32_t key) {
    switch (key) {
        case 0x10001:
            return kCmdFolderGroupByName;
        case 0x4000B:
            return kCmdFolderGroupByDate;
        case 0x40009:
            return kCmdFolderGroupByPlace;
        case 0x41001:
            return kCmdFolderTree;
        default:
            return 0;
    }
}

int FolderGroupWnd::OnCreate() {
    if (HostWindow::OnCreate() == -1) {
        return -1;
    }
    HostApplication* app = HostApplication::Instance();
    auto menu = std::make_unique<HostMenu>();
    // The menu is filled in a local and kept only when loading succeeds, so a non-null menu_ means
    // a loaded one.
    if (app != nullptr && app->Resources().LoadMenu(kMenuCalendarOrder, *menu)) {
        if (menu->Count() > 0 && !menu->At(0).text.empty()) {
            calendarCaption_ = u" " + menu->At(0).text;
        }
        menu_ = std::move(menu);
    }
    font_ = std::make_unique<HostFont>(HostFonts::Stock(HostStockFont::Gui));
    // The sign of the font height does not matter: -13 and 13 both give a button 23 high.
    buttonHeight_ = std::abs(font_->Height()) + kButtonPadding;
    auto button = std::make_unique<PullDownButtonEx>();
    // The width is 0 for now because Layout sets the real one. button_ is assigned only after
    // creation succeeds, which is why the other methods need just a null test.
    if (button->CreateButton(HostRect{0, 0, 0, buttonHeight_}, this, kButtonId, 0, 0)) {
        // The calendar's menu stays menu 1 even when the main menu lacks the grouping one.
        if (button->AddMainMenuSubmenu(kCmdFolderGroupByName, kMenuMinimumWidth, u"") < 0) {
            (void)button->AddMenu(nullptr, kMenuMinimumWidth, u"");
        }
        (void)button->AddMenu(menu_ ? menu_->SubMenuAt(0) : nullptr, kMenuMinimumWidth,
                              calendarCaption_);
        // Menu 0 has to be current for the RefreshChoice at the end of this method to apply the
        // configured key.
        button->SelectMenu(0);
        button_ = std::move(button);
    }
    if (app != nullptr) {
        label_ = app->Resources().String(kLabelStringId);
    }
    const XpPoint extent = font_->TextExtent(label_);
    // A text 52 wide gets 60: it starts at kLabelLeft, 4, and leaves 4 before the button.
    labelWidth_ = extent.x + kLabelPadding;
    labelHeight_ = extent.y;
    RefreshChoice();
    return 0;
}

void FolderGroupWnd::OnDestroy() {
    HostWindow::OnDestroy();
    if (button_) {
        button_->Destroy();
        button_.reset();
    }
}

void FolderGroupWnd::OnPaint(HostCanvas& canvas) {
    const HostRect c = GetClientRect();
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    const int top = (c.Height() - labelHeight_) / 2;
    const XpRect label(0, top, labelWidth_, top + labelHeight_);
    if (font_) {
        canvas.SelectFont(*font_);
    }
    canvas.SetBackMode(HostBackMode::Opaque);
    canvas.SetTextColor(kBlack);
    canvas.SetBackColor(face);
    canvas.FillRect(label, face);
    canvas.TextOut(XpPoint(kLabelLeft, top), label_);
    // With the label clipped out, the fill of the whole client that follows cannot paint over the
    // text just drawn.
    canvas.ExcludeClip(label);
    canvas.FillRect(XpRect(c.left, c.top, c.right, c.bottom), face);
}

void FolderGroupWnd::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    Layout();
}

intptr_t FolderGroupWnd::OnMessage(HostMessage& message) {
    if (message.id == HostMsg::kUpdateControls) {
        RefreshChoice();
        return 0;
    }
    return HostWindow::OnMessage(message);
}
