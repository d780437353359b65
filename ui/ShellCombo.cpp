/*
 * Keeps an address box in step with the folder on view. Programmatic selections, list picks and
 * typed text come together in ShowLocation, which finds or inserts the entry, selects it, records
 * its text and, for the user's choices, posts a notice to the parent. Registered folders have to
 * be set before AttachIconManager, which fills the list and queues icon requests; the answers come
 * back later through OnMessage and find their entry by key, since positions shift. Typed text
 * passes through InterpretTypedText first, where an empty result leaves the location as it was.
 */
#include "ui/ShellCombo.h"

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSpecialFolder.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItem.h"
#include "ui/ShellTree.h"

namespace {

// Has to match the overlay number that ShellIconManager gives its bitmap; 0 means no mark.
constexpr int kOverlayRegistered = 1;

bool StartsWith(const XpStringT& text, std::u16string_view prefix) {
    return text.GetView().substr(0, prefix.size()) == prefix;
}

}  // namespace

ShellCombo::ShellCombo()
    : HostComboBox(Kind::Edit), availability_(std::make_unique<XpFileAvailableChecker>(false)) {
    EnableFolderCompletion();
}

// Defined here, where XpFileAvailableChecker is a complete type: the header only declares it, and
// the unique_ptr has to delete it.
ShellCombo::~ShellCombo() = default;

void ShellCombo::SetRegisteredFolders(std::vector<XpStringT> folders) {
    XP_DCHECK_ON_THREAD(thread_);
    registered_ = std::move(folders);
}

void ShellCombo::SetAvailabilityForTesting(std::unique_ptr<XpFileAvailableChecker> checker) {
    availability_ = std::move(checker);
}

void ShellCombo::AttachIconManager(ShellIconManager* icons) {
    XP_DCHECK_ON_THREAD(thread_);
    const XpStringT desktop = XpGetSpecialFolderPath(kXpSpecialFolderDesktop, false);
    if (!desktop.IsEmpty()) {
        desktopPath_ = desktop;
    }
    icons_ = icons;
    if (icons_ != nullptr) {
        SetImageList(icons_->GetImageList());
    }
    FillRegisteredFolders();
    currentText_ = GetCount() > 0 ? XpStringT(std::u16string_view(GetItemText(0))) : XpStringT();
}

void ShellCombo::FillRegisteredFolders() {
    if (icons_ == nullptr) {
        return;
    }
    std::vector<ShellIconRequest> requests;
    int index = 0;
    // Walks from the newest end: of twelve folders A to L, L becomes entry 0 and C entry 9, while
    // A and B are left out.
    for (auto it = registered_.rbegin(); it != registered_.rend() && index < kMaxRegisteredShown;
         ++it, ++index) {
        int image = icons_->GetDefaultFolderIcon();
        int selected = icons_->GetDefaultOpenFolderIcon();
        if (!desktopPath_.IsEmpty() && *it == desktopPath_) {
            image = ShellGetSpecialFolderIconIndex(this, kShellCsidlDesktopDirectory, false);
            selected = ShellGetSpecialFolderIconIndex(this, kShellCsidlDesktopDirectory, true);
        }
        InsertEntry(index, *it, image, selected, kOverlayRegistered);
        // The request carries the entry's key, not its index, and no PIDL, so the worker parses
        // the path itself.
        requests.push_back(
            {Handle(), static_cast<uint64_t>(GetItemData(index)), ShellPidlPtr(), *it});
    }
    icons_->QueueRequests(std::move(requests));
}

// Keys count up and are not reused after a deletion, so a late icon answer cannot reach a newer
// entry.
int ShellCombo::InsertEntry(int index, const XpStringT& text, int image, int selectedImage,
                            int overlay) {
    const int at = InsertString(index, text.GetView());
    SetItemData(at, nextKey_++);
    (void)SetItemImage(at, image, selectedImage, overlay);
    return at;
}

int ShellCombo::FindKey(intptr_t key) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemData(i) == key) {
            return i;
        }
    }
    return -1;
}

// Moves only the selection in the normal case; currentText_ follows when ShowLocation is the
// caller. On an empty list it returns false even though a default folder is then shown and
// selected.
bool ShellCombo::SelectIndex(int index) {
    XP_DCHECK_ON_THREAD(thread_);
    if (index >= 0 && index < GetCount()) {
        SetCurSel(index);
        return true;
    }
    if (GetCount() == 0) {
        XpStringT path = XpGetSpecialFolderPath(kXpSpecialFolderPictures, false);
        if (path.IsEmpty() || !XpDirectoryExists(path)) {
            path = XpGetSpecialFolderPath(kXpSpecialFolderDocuments, false);
            if (path.IsEmpty() || !XpDirectoryExists(path)) {
                path = XpGetSpecialFolderPath(kXpSpecialFolderProgramFile, false);
            }
        }
        (void)SelectPath(path);
    }
    return false;
}

bool ShellCombo::SelectShellItem(ShellItem* item) {
    XP_DCHECK_ON_THREAD(thread_);
    if (item == nullptr) {
        return false;
    }
    XpStringT text = item->GetPath();
    int icon = 0;
    if (!desktopPath_.IsEmpty() && text == desktopPath_) {
        icon = ShellGetSpecialFolderIconIndex(this, kShellCsidlDesktopDirectory, true);
    } else if (item->GetAbsolutePidl() != nullptr) {
        icon = ShellGetIconIndex(*item->GetAbsolutePidl(), true);
    }
    // Comes after the desktop test, which needs the real path; GetPath gives an empty text for a
    // link that does not resolve.
    if (text.IsEmpty()) {
        text = item->GetDisplayName();
    }
    ShowLocation(icon, text, Notify::No);
    return true;
}

bool ShellCombo::SelectPath(const XpStringT& path) {
    XP_DCHECK_ON_THREAD(thread_);
    ShowLocation(ShellGetPathIconIndex(this, path, true), path, Notify::No);
    return true;
}

// Drops the old typed entry before searching, so text equal to it is inserted afresh with a new
// key. With /a typed and B, C registered, showing C removes /a and selects C, now at index 1.
void ShellCombo::ShowLocation(int icon, const XpStringT& text, Notify notify) {
    // One typed entry at most: the one shown before goes.
    if (GetCount() > 0 && !typedEntry_.IsEmpty() &&
        XpStringT(std::u16string_view(GetItemText(0))) == typedEntry_) {
        DeleteString(0);
        typedEntry_ = XpStringT();
    }
    const int found = FindText(text);
    if (found < 0) {
        const XpStringT shown = text.Left(static_cast<int32_t>(kShellMaxPath));
        const int overlay = IsInRegisteredFolder(shown) ? kOverlayRegistered : 0;
        InsertEntry(0, shown, icon, icon, overlay);
        // Remembers the shortened text, since the test above compares it with what entry 0 holds.
        typedEntry_ = shown;
        SetCurSel(0);
    } else {
        (void)SelectIndex(found);
    }
    const int selected = GetCurSel();
    currentText_ =
        selected >= 0 ? XpStringT(std::u16string_view(GetItemText(selected))) : XpStringT();
    if (notify == Notify::Yes) {
        if (HostWindow* parent = GetParent()) {
            (void)HostMessageQueue::Instance().Post(
                parent->Handle(), ShellTree::kMsgLocationChanged, GetControlId(), 0);
        }
    }
}

int ShellCombo::FindText(const XpStringT& text) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (XpStringT(std::u16string_view(GetItemText(i))) == text) {
            return i;
        }
    }
    return -1;
}

// A registered /home/u/pics marks itself and /home/u/pics/2020, but not /home/u.
bool ShellCombo::IsInRegisteredFolder(const XpStringT& path) const {
    for (const XpStringT& folder : registered_) {
        const int relation = XpPathCompareHierarchy(folder, path);
        if (relation == kXpPathEqual || relation == kXpPathFirstContainsSecond) {
            return true;
        }
    }
    return false;
}

void ShellCombo::CommitEditText() {
    XP_DCHECK_ON_THREAD(thread_);
    SetFocus();
    HostWindow* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    const uintptr_t wParam = GetControlId() | (static_cast<uintptr_t>(HostNotify::kSelEndOk) << 16);
    (void)HostMessageQueue::Instance().Post(parent->Handle(), HostMsg::kCommand, wParam,
                                            static_cast<intptr_t>(Handle().Value()));
}

void ShellCombo::OnOwnNotify(HostNotifyCode code) {
    if (code == HostNotify::kSelEndOk) {
        OnSelEndOk();
    }
}

void ShellCombo::OnSelEndOk() {
    const std::u16string edit = GetText();
    int index = GetCurSel();
    // An edit that no longer shows the selected entry's text was typed in.
    if (index >= 0 && GetItemText(index) != edit) {
        index = -1;
    }
    if (index == 0) {
        return;
    }
    if (index > 0) {
        // Copied before ShowLocation runs, which may delete entry 0 and move the pick from index 3
        // to 2; it is then found again by its text.
        const XpStringT text(std::u16string_view(GetItemText(index)));
        ShowLocation(ShellGetPathIconIndex(this, text, true), text, Notify::Yes);
        return;
    }
    const XpStringT text = InterpretTypedText(XpStringT(std::u16string_view(edit)));
    if (text.IsEmpty()) {
        // The edit shows the previous location again.
        const int previous = FindText(currentText_);
        if (previous >= 0) {
            SetCurSel(previous);
        }
        return;
    }
    ShowLocation(ShellGetPathIconIndex(this, text, true), text, Notify::Yes);
}

// With home /home/u, the text ~/pics/2021x becomes /home/u/pics/2021x and, if only pics exists,
// ends as /home/u/pics. Empty text passes through unchanged, and ~bob is an ordinary name below
// home.
XpStringT ShellCombo::InterpretTypedText(XpStringT text) {
    // The user's forms: "~" and "~/..." are the home folder, a relative text lies below it.
    const XpStringT home = XpGetSpecialFolderPath(kXpSpecialFolderProfile, false);
    if (text == u"~") {
        text = home;
    } else if (StartsWith(text, u"~/")) {
        text = XpPathCombine(home, text.Mid(2, text.GetLength()));
    } else if (!text.IsEmpty() && !StartsWith(text, u"/")) {
        text = XpPathCombine(home, text);
    }
    // A folder on a network file system: its share has a second to answer, so that a lost
    // server holds nothing up (nor the existence tests below).
    if (!text.IsEmpty() && XpPathIsNetworkPath(text)) {
        XpStringT share = XpPathGetRoot(text);
        if (share.IsEmpty()) {
            share = text;
        }
        // Asked before the existence loop, which has no time limit of its own; a null checker
        // counts as no answer.
        if (availability_ == nullptr ||
            !availability_->IsDirectoryAvailable(share, kAvailabilitySeconds)) {
            return XpStringT();
        }
    }
    // A mistyped tail is cut back to the nearest existing folder.
    while (!text.IsEmpty() && !XpDirectoryExists(text)) {
        const XpStringT parent = XpPathGetDirectory(text);
        // A path without a further parent would keep the loop running for ever.
        if (parent == text) {
            return XpStringT();
        }
        text = parent;
    }
    // The root keeps its slash, because an empty result would mean no change of location; other
    // paths lose theirs so that FindText can match a list entry.
    if (text != u"/") {
        XpPathRemoveTrailingSeparator(text);
    }
    return text;
}

intptr_t ShellCombo::OnMessage(HostMessage& message) {
    if (message.id == ShellIconManager::kMsgIconAnswer) {
        if (!IsCreated() || icons_ == nullptr) {
            return 0;
        }
        int normal = 0;
        int open = 0;
        // Comes first because the answer's indices may lie beyond the present image list;
        // TakeAnswer then rebuilds it before SetItemImage uses them.
        if (icons_->TakeAnswer(message.lParam, &normal, &open)) {
            SetImageList(icons_->GetImageList());
        }
        const int index = FindKey(static_cast<intptr_t>(message.wParam));
        if (index >= 0) {
            const XpStringT text(std::u16string_view(GetItemText(index)));
            (void)SetItemImage(index, normal, open,
                               IsInRegisteredFolder(text) ? kOverlayRegistered : 0);
        }
        return 0;
    }
    return HostComboBox::OnMessage(message);
}
