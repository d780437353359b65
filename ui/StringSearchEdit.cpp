/*
 * Turns edits of the box and choices of search fields into pending state on the contents filter,
 * and places two child buttons inside the box. A change goes to the filter first and then to the
 * parent as a posted message, so the filter already holds the new search when the parent handles
 * it. Button clicks arrive through OnCommand, while choices in the field menu come back through
 * the command map. The ticks are read from the filter and not kept here.
 */
#include "ui/StringSearchEdit.h"

#include <cstdlib>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "framework/FfApplication.h"
#include "framework/SfMenuUtilities.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// Looked up at each use; null without an application object, so callers check the result.
BbFilterManagerForContents* Filter() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetContentsFilterManager() : nullptr;
}

struct Field {
    uint32_t command;
    int32_t bit;
};
constexpr Field kFields[] = {
    {kCmdSearchFileName, StringSearchEdit::kSearchFileName},
    {kCmdSearchMaker, StringSearchEdit::kSearchMaker},
    {kCmdSearchModel, StringSearchEdit::kSearchModel},
};

// An id outside the table gives 0, which ToggleField takes as nothing to do and the update handler
// as no tick.
int32_t BitOf(uint32_t command) {
    for (const Field& f : kFields) {
        if (f.command == command) {
            return f.bit;
        }
    }
    return 0;
}

}  // namespace

// The window goes while the buttons and this class's overrides still exist; in the base
// destructor, virtual calls would no longer reach them.
StringSearchEdit::~StringSearchEdit() {
    Destroy();
}

int StringSearchEdit::OnCreate() {
    if (HostEdit::OnCreate() == -1) {
        return -1;
    }
    HostCreateParams params;
    params.parent = this;
    params.style = HostStyle::kChild | HostStyle::kVisible;
    params.controlId = kIdClear;
    clear_.SetBitmapStrip(kBitmapClear);
    if (!clear_.Create(params)) {
        return -1;
    }
    params.controlId = kIdMenu;
    menu_.SetBitmaps(kBitmapMenu, kBitmapMenu, kBitmapMenu, kBitmapMenu);
    menu_.SetBackgroundColor(HostSysColors::Get(HostSysColor::Window));
    if (!menu_.Create(params)) {
        return -1;
    }
    clear_.UpdateImages();
    menu_.UpdateImages();
    Layout();
    return 0;
}

// Does nothing until both buttons exist, as a size or text change may come before that. With a
// client width of 200 and buttons 16 wide, the menu button starts at 4 and the text at 4 + 16 + 3
// = 23; with text the clear button starts at 200 - 16 - 4 = 180 and the text ends at 178, without
// text it ends at 198.
void StringSearchEdit::Layout() {
    if (!clear_.IsCreated() || !menu_.IsCreated()) {
        return;
    }
    const HostRect c = GetClientRect();
    // Only the width and height of these rectangles are used; the positions are worked out from
    // the client area.
    const HostRect clear = clear_.GetWindowRect();
    const HostRect menu = menu_.GetWindowRect();
    const bool hasText = !GetText().empty();
    // The clear button is not hidden but moved far to the left, outside the box.
    const int clearX = hasText ? c.right - clear.Width() - kButtonGap : -1000;
    const int clearY = c.top + (c.Height() - clear.Height()) / 2;
    clear_.Move({clearX, clearY, clearX + clear.Width(), clearY + clear.Height()});
    const int menuX = c.left + kButtonGap;
    const int menuY = c.top + (c.Height() - menu.Height()) / 2 + 1;
    menu_.Move({menuX, menuY, menuX + menu.Width(), menuY + menu.Height()});
    const int fontHeight = std::abs(HostFonts::Stock(HostStockFont::Gui).Metrics().height);
    textRect_ = {menuX + menu.Width() + 3, c.top + (c.Height() - fontHeight) / 2,
                 hasText ? clearX - 2 : c.right - 2, c.bottom};
    SetTextRect(textRect_);
}

void StringSearchEdit::OnSize(HostSizeKind kind, int cx, int cy) {
    HostEdit::OnSize(kind, cx, cy);
    // An empty size leaves no room to place anything, so the last layout stays.
    if (cx != 0 && cy != 0) {
        Layout();
    }
}

bool StringSearchEdit::OnSetCursor(const HostHitArea& area) {
    if (area.window == this) {
        (void)HostCursor::Set(HostCursor(HostCursorShape::IBeam));
        return true;
    }
    return HostEdit::OnSetCursor(area);
}

void StringSearchEdit::PostToParent() const {
    if (const HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), kMsgSearchChanged);
    }
}

void StringSearchEdit::OnTextChanged() {
    HostEdit::OnTextChanged();
    // Set while ClearText empties the box; it then updates the filter, the parent and the layout
    // itself.
    if (quiet_ != 0) {
        return;
    }
    if (BbFilterManagerForContents* filter = Filter()) {
        filter->SetPendingSearchText(XpStringT(GetText()));
    }
    PostToParent();
    Layout();
}

void StringSearchEdit::ClearText() {
    // Without the counter, the change notice from SetText could hand the filter an empty text and
    // post a second message.
    ++quiet_;
    SetText(u"");
    --quiet_;
    if (BbFilterManagerForContents* filter = Filter()) {
        filter->ClearPendingSearchText();
    }
    PostToParent();
    Layout();
}

void StringSearchEdit::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (from == &clear_ && code == HostNotify::kClicked) {
        ClearText();
        return;
    }
    if (from == &menu_ && code == HostNotify::kClicked) {
        ShowFieldMenu();
        return;
    }
    HostEdit::OnCommand(id, code, from);
}

void StringSearchEdit::ShowFieldMenu() {
    HostApplication* app = HostApplication::Instance();
    HostMenu menu;
    if (app == nullptr || !app->Resources().LoadMenu(kMenuSearchFields, menu) ||
        menu.SubMenuAt(0) == nullptr) {
        return;
    }
    HostMenu& popup = *menu.SubMenuAt(0);
    const BbFilterManagerForContents* filter = Filter();
    const int32_t bits = filter != nullptr ? filter->GetSearchPropertyBits() : 0;
    // The ticks are set just before showing, from the filter's current bits; without a filter no
    // field is ticked.
    for (const Field& f : kFields) {
        if (HostMenuItem* item = popup.Find(f.command)) {
            item->checked = (bits & f.bit) != 0;
        }
    }
    const HostRect r = menu_.GetWindowRect();
    menu_.SetState(true);
    (void)SfTrackPopupMenu(popup, HostTrack::kVertical | HostTrack::kRightButton,
                           XpRect(r.left, r.top, r.right, r.bottom), Handle());
    // The menu loop handles messages, so the button's window may be gone by now.
    if (menu_.IsCreated()) {
        menu_.SetState(false);
    }
}

// With bits 3, toggling 1 gives 2; with bits 1, toggling 4 gives 5, but toggling 1 gives 1 again,
// so a search keeps at least one field.
int32_t StringSearchEdit::ToggledBits(int32_t bits, int32_t bit) {
    return bits == bit ? bit : bits ^ bit;
}

void StringSearchEdit::ToggleField(uint32_t command) {
    const int32_t bit = BitOf(command);
    BbFilterManagerForContents* filter = Filter();
    if (bit == 0 || filter == nullptr) {
        return;
    }
    filter->SetPendingSearchPropertyBits(ToggledBits(filter->GetSearchPropertyBits(), bit));
    PostToParent();
}

// One entry covers the range from the first to the last field command; BitOf then tells the fields
// apart.
const HostCommandMap<StringSearchEdit> StringSearchEdit::kCommands = {
    {kCmdSearchFileName, kCmdSearchModel, nullptr, &StringSearchEdit::OnFieldCommand,
     &StringSearchEdit::OnUpdateFieldCommand},
};

const HostCommandMapBase* StringSearchEdit::Commands() const {
    return &kCommands;
}

void StringSearchEdit::OnFieldCommand(uint32_t id) {
    ToggleField(id);
}

void StringSearchEdit::OnUpdateFieldCommand(HostCommandUi& ui) {
    const BbFilterManagerForContents* filter = Filter();
    ui.SetCheck(filter != nullptr && (filter->GetSearchPropertyBits() & BitOf(ui.Id())) != 0);
}
