/*
 * Lets the user choose and order the header's columns in a check list. The chooser loads the
 * configured columns as checked rows, adds the remaining known columns unchecked, and posts a
 * message to its parent when the checked result changes. It never writes the configuration itself:
 * its owner calls GetCheckedColumns, and the popup dialog at the end does so on OK and stores the
 * result. `initialized_` is false while the code itself changes rows, so that those changes are
 * not taken for the user's.
 */
#include "app/DlgBrowserViewHeaderSettings.h"

#include <algorithm>

#include "app/BrowserViewHeader.h"
#include "framework/FfApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostMessageQueue.h"

// The settings dialog's folder-view page hears the chooser's changes by this number.
static_assert(DlgBrowserViewHeaderSettings::kMsgCheckedColumnsChanged ==
              DlgSettingsPageFolderView::kMsgColumnsChanged);

namespace {

FfConfiguration* Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

// The title of a column property in the chooser (the thumbnail column's too).
std::u16string ChooserTitle(int32_t property) {
    return std::u16string(BrowserViewHeader::LookUpTitle(property).GetView());
}

}  // namespace

DlgBrowserViewHeaderSettings::DlgBrowserViewHeaderSettings() : HostDialog(kTemplate) {
    list_ = BindControl<HostListCtrl>(
        kIdList, HostListCtrl::kSingleSelection | HostListCtrl::kNoColumnHeader);
}

DlgBrowserViewHeaderSettings::~DlgBrowserViewHeaderSettings() {
    Destroy();
}

SettingsColumnChooser DlgBrowserViewHeaderSettings::MakeForSettings() {
    SettingsColumnChooser chooser;
    chooser.dialog = std::make_unique<DlgBrowserViewHeaderSettings>();
    // The cast holds because the function is handed out together with the dialog made here; it
    // must not be called with a dialog of another type.
    chooser.getCheckedColumns = [](HostDialog& dialog, std::vector<FfColumn>* columns) {
        static_cast<DlgBrowserViewHeaderSettings&>(dialog).GetCheckedColumns(columns);
    };
    return chooser;
}

bool DlgBrowserViewHeaderSettings::OnInitDialog() {
    // Cleared first, so that the inserts and checks below cause no messages to the parent.
    initialized_ = false;
    columns_.clear();
    if (const FfConfiguration* config = Configuration()) {
        config->GetColumns(&columns_);
    }
    if (list_ == nullptr) {
        return HostDialog::OnInitDialog();
    }
    // A first width only; the column is sized to its texts once the rows are in.
    const HostRect r = list_->GetClientRect();
    (void)list_->InsertColumn(0, u"", r.Width() - 2 * HostMetrics::Get(HostMetric::FrameWidth));
    list_->SetExtendedStyle(HostListCtrl::kExCheckBoxes);
    // Configured columns come first, in their configured order. Each row carries its property id
    // as data, by which it is recognised later wherever it has been moved.
    for (const FfColumn& column : columns_) {
        const int item = list_->InsertItem(list_->GetItemCount(), ChooserTitle(column.propertyId),
                                           column.propertyId);
        (void)list_->SetCheck(item, true);
    }
    // The columns not configured follow in the table's order. With two of the fourteen configured,
    // twelve unchecked rows are added.
    for (const BrowserViewHeader::Toggle& toggle : BrowserViewHeader::ColumnProperties()) {
        const bool listed = std::any_of(columns_.begin(), columns_.end(), [&](const FfColumn& c) {
            return c.propertyId == toggle.property;
        });
        if (!listed) {
            const int item = list_->InsertItem(list_->GetItemCount(), ChooserTitle(toggle.property),
                                               toggle.property);
            (void)list_->SetCheck(item, false);
        }
    }
    (void)list_->SetItemState(0, HostListCtrl::kSelected | HostListCtrl::kFocused,
                              HostListCtrl::kSelected | HostListCtrl::kFocused);
    (void)list_->SetColumnWidth(0, HostListCtrl::kAutoSize);
    // Row 0 is selected while notifications are still ignored, so UpdateMoveButtons has not run
    // and the button is disabled by hand.
    if (HostWindow* up = GetDlgItem(kIdMoveUp)) {
        up->Enable(false);
    }
    initialized_ = true;
    return HostDialog::OnInitDialog();
}

void DlgBrowserViewHeaderSettings::PostToParent() const {
    // The message carries no columns; the receiver has to fetch them with GetCheckedColumns.
    if (const HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), kMsgCheckedColumnsChanged);
    }
}

void DlgBrowserViewHeaderSettings::UpdateMoveButtons(int item) {
    HostWindow* up = GetDlgItem(kIdMoveUp);
    HostWindow* down = GetDlgItem(kIdMoveDown);
    if (up == nullptr || down == nullptr) {
        return;
    }
    // Read before the buttons change, so that the tests below know which of them had the focus.
    const HostWindowHandle focus = HostWindow::GetFocus();
    // The first row can't go up and the last can't go down: of fourteen rows these are 0 and 13.
    up->Enable(item != 0);
    down->Enable(item != list_->GetItemCount() - 1);
    // The focus leaves a button that became disabled for the other one.
    if (focus == up->Handle() && !up->IsEnabled()) {
        down->SetFocus();
    } else if (focus == down->Handle() && !down->IsEnabled()) {
        up->SetFocus();
    }
}

bool DlgBrowserViewHeaderSettings::OnNotify(HostNotification& notification, intptr_t& result) {
    // While `initialized_` is false, notifications of the list go to the base class only.
    if (notification.from != list_ || list_ == nullptr || !initialized_) {
        return HostDialog::OnNotify(notification, result);
    }
    if (notification.code == HostListCtrl::kItemChanged) {
        const auto& n = static_cast<const HostListNotification&>(notification);
        if ((n.changed & HostListCtrl::kChangedState) != 0) {
            constexpr uint32_t kSelection = HostListCtrl::kSelected | HostListCtrl::kFocused;
            // Acts for a row that has the selection or focus after a change of these bits. A row
            // that has lost both is skipped, so the buttons follow the row that took over.
            if ((n.newState & kSelection) != 0 &&
                (n.newState & kSelection) != (n.oldState & kSelection)) {
                UpdateMoveButtons(n.item);
            }
            // The check box is kept in the state image bits, so a difference there means that the
            // row was checked or unchecked.
            if ((n.newState & HostListCtrl::kStateImageMask) !=
                (n.oldState & HostListCtrl::kStateImageMask)) {
                if (list_->GetItemData(n.item) == BrowserViewHeader::kThumbnailColumn) {
                    // The thumbnail column can't be left out, so its row is checked again at once.
                    // A notification caused by that finds the row checked and does nothing more,
                    // and the parent is told nothing.
                    if (!list_->GetCheck(n.item)) {
                        (void)list_->SetCheck(n.item, true);
                    }
                } else if ((n.changed & HostListCtrl::kChangedData) == 0) {
                    // Reached only when the row's data did not change along with its state.
                    PostToParent();
                }
            }
        }
        return true;
    }
    if (notification.code == HostListCtrl::kCustomDraw) {
        auto& draw = static_cast<HostListCustomDraw&>(notification);
        // Matched by data and not by position, so the colour stays with the row when it is moved.
        if (draw.data == BrowserViewHeader::kThumbnailColumn) {
            draw.textColor = kFixedRowColor;
        }
        return true;
    }
    return HostDialog::OnNotify(notification, result);
}

void DlgBrowserViewHeaderSettings::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if ((id == kIdMoveUp || id == kIdMoveDown) && code == HostNotify::kClicked) {
        MoveItem(id == kIdMoveUp);
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

void DlgBrowserViewHeaderSettings::MoveItem(bool up) {
    if (list_ == nullptr) {
        return;
    }
    // The focused row is the one that moves; without one nothing happens.
    const int item = list_->GetNextItem(-1, HostListCtrl::kNextFocused);
    if (item < 0) {
        return;
    }
    (void)list_->SetItemState(item, HostListCtrl::kSelected, HostListCtrl::kSelected);
    const int target = up ? item - 1 : item + 1;
    if (target < 0 || target >= list_->GetItemCount()) {
        return;
    }
    // Only an exchange of two checked rows alters the result. With A checked, B unchecked and C
    // checked, exchanging A and B still gives A, C. The message is posted before the exchange, so
    // it relies on the parent reading the columns only afterwards.
    if (list_->GetCheck(item) && list_->GetCheck(target)) {
        PostToParent();
    }
    // The two rows exchange their texts, data and states; the exchange itself tells nothing.
    constexpr uint32_t kStates =
        HostListCtrl::kSelected | HostListCtrl::kFocused | HostListCtrl::kStateImageMask;
    // Both rows are read completely before either is written, as the first writes would overwrite
    // what the second row needs. The states include selection and focus, which therefore move with
    // the row and let the user press the button repeatedly.
    const std::u16string text = list_->GetItemText(item, 0);
    const intptr_t data = list_->GetItemData(item);
    const uint32_t state = list_->GetItemState(item, kStates);
    const std::u16string otherText = list_->GetItemText(target, 0);
    const intptr_t otherData = list_->GetItemData(target);
    const uint32_t otherState = list_->GetItemState(target, kStates);
    // Without this the state changes below would reach OnNotify and be reported as checks made by
    // the user.
    initialized_ = false;
    (void)list_->SetItemText(item, 0, otherText);
    (void)list_->SetItemData(item, otherData);
    (void)list_->SetItemState(item, otherState, kStates);
    (void)list_->SetItemText(target, 0, text);
    (void)list_->SetItemData(target, data);
    (void)list_->SetItemState(target, state, kStates);
    initialized_ = true;
    (void)list_->EnsureVisible(target);
    // Called by hand, because the notification that normally does it was ignored during the
    // exchange.
    UpdateMoveButtons(target);
}

// Gives the checked rows from top to bottom, which is the new column order; without a list the
// result is empty.
void DlgBrowserViewHeaderSettings::GetCheckedColumns(std::vector<FfColumn>* columns) {
    columns->clear();
    for (int i = 0; list_ != nullptr && i < list_->GetItemCount(); ++i) {
        if (!list_->GetCheck(i)) {
            continue;
        }
        const auto property = static_cast<int32_t>(list_->GetItemData(i));
        const auto found = std::find_if(columns_.begin(), columns_.end(), [&](const FfColumn& c) {
            return c.propertyId == property;
        });
        // A column known from before keeps its width, a newly checked one gets 140.
        columns->push_back(found != columns_.end()
                               ? *found
                               : FfColumn{property, BrowserViewHeader::kShownColumnWidth});
    }
    // The result becomes the basis for the next call. A column of width 200 that is unchecked
    // during one call and checked again by the next comes back with 140.
    columns_ = *columns;
}

DlgPopupBrowserViewHeaderSettings::DlgPopupBrowserViewHeaderSettings() : HostDialog(kTemplate) {}

DlgPopupBrowserViewHeaderSettings::~DlgPopupBrowserViewHeaderSettings() {
    Destroy();
}

bool DlgPopupBrowserViewHeaderSettings::OnInitDialog() {
    chooser_ = std::make_unique<DlgBrowserViewHeaderSettings>();
    // Without its window the chooser is dropped; the popup still opens, and OK then leaves the
    // configuration untouched.
    if (!chooser_->CreateChild(*this, kIdPlaceholder)) {
        chooser_.reset();
    }
    return HostDialog::OnInitDialog();
}

void DlgPopupBrowserViewHeaderSettings::OnOK() {
    // The columns are read before the base class handles OK, since OnDestroy drops the chooser and
    // its rows.
    if (chooser_) {
        std::vector<FfColumn> columns;
        chooser_->GetCheckedColumns(&columns);
        if (FfConfiguration* config = Configuration()) {
            config->SetColumns(columns);
            // Comes after SetColumns, so that whoever reacts to the change reads the new columns.
            config->PostChanged();
        }
    }
    HostDialog::OnOK();
}

void DlgPopupBrowserViewHeaderSettings::OnDestroy() {
    if (chooser_) {
        // The child goes before its parent window does, and the empty pointer keeps later calls
        // away from it.
        chooser_->Destroy();
        chooser_.reset();
    }
    HostDialog::OnDestroy();
}
