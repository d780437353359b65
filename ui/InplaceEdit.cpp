/*
 * Turns Enter, Esc and loss of focus into messages for the parent. They are posted, so the parent
 * acts on them after the edit's handler has returned.
 */
#include "ui/InplaceEdit.h"

#include "host/qtdraw/HostFont.h"
#include "host/uicore/HostMessageQueue.h"

InplaceEdit::~InplaceEdit() {
    // Destroyed here, while this class's overrides still apply; in the base destructor virtual
    // calls would no longer reach them.
    Destroy();
}

int InplaceEdit::OnCreate() {
    if (HostEdit::OnCreate() == -1) {
        return -1;
    }
    (void)ModifyStyle(0, HostStyle::kClientEdge);
    SetMargins(0, 0);
    SetFont(HostFonts::Stock(HostStockFont::Gui));
    return 0;
}

uint32_t InplaceEdit::WantedKeys() const {
    // Claims all keys so that dialog navigation leaves Enter and Esc to the edit.
    return HostEdit::WantedKeys() | HostWantedKeys::kAllKeys;
}

bool InplaceEdit::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::KeyDown && input.target == this) {
        if (input.key == HostKey::Return) {
            PostToParent(kMsgCommit);
            return true;
        }
        if (input.key == HostKey::Escape) {
            PostToParent(kMsgCancel);
            return true;
        }
    }
    return HostEdit::PreTranslateInput(input);
}

void InplaceEdit::OnKillFocus() {
    HostEdit::OnKillFocus();
    Show(HostShow::Hide);
    PostToParent(kMsgCommit);
}

void InplaceEdit::PostToParent(uint32_t message) const {
    if (const HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), message);
    }
}
