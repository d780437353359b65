/*
 * Keeps a list of items in step with a Qt header view and its one-row model, where each item is
 * one model column and one section. Program edits go to the list and to the view or model under a
 * quiet flag, so the view's resize and move signals are not mistaken for the user's. User actions
 * come back as those signals or through an event filter and are turned into notifications to the
 * parent. A width change from either origin meets in ChangeWidth. Handlers may destroy the
 * control, so code that goes on after a notification looks the window up by handle again before
 * touching members.
 */
#include "host/ui/HostHeaderCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>

#include <algorithm>

#include "host/ui/HostQt.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The two low bits decide and sort bits are masked off: 0x0402 & 0x3 is 2, so centred. The unused
// value 3 falls to the left alignment.
Qt::Alignment AlignmentOf(uint32_t format) {
    switch (format & HostHeaderCtrl::kFormatAlignMask) {
        case HostHeaderCtrl::kFormatRight:
            return Qt::AlignRight | Qt::AlignVCenter;
        case HostHeaderCtrl::kFormatCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Right-button presses and releases on the header reach the control's mouse handlers, and a
// release tells the parent of the right click.
class RightClickFilter final : public QObject {
  public:
    // Holds the handle instead of a pointer, so each event finds out whether the control still
    // exists.
    explicit RightClickFilter(HostWindowHandle control) : control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* header = dynamic_cast<HostHeaderCtrl*>(HostWindow::FromHandle(control_));
        if (mouse->button() != Qt::RightButton || header == nullptr) {
            return false;
        }
        // The mouse handler may destroy the control, so the next line compares the handle's window
        // with the old pointer before using it.
        HostWindowAccess::Mouse(*header, *mouse, *static_cast<QWidget*>(watched));
        if (t == QEvent::MouseButtonRelease && HostWindow::FromHandle(control_) == header) {
            HostHeaderNotification n;
            n.code = HostHeaderCtrl::kRightClick;
            n.button = 1;
            // The event's own position is relative to the viewport, while HitTest wants client
            // coordinates, hence the way through the global position.
            const QPoint p =
                header->ClientWidget()->mapFromGlobal(mouse->globalPosition().toPoint());
            n.item = header->HitTest({p.x(), p.y()});
            header->NotifyParent(n);
        }
        // The event is not eaten, so Qt's own handling still follows.
        return false;
    }

  private:
    HostWindowHandle control_;
};

}  // namespace

// The pointers turn null when Qt deletes the widget, which is why the methods test the header
// before using it.
struct HostHeaderCtrl::Impl {
    QPointer<QHeaderView> header;
    QPointer<QStandardItemModel> model;
    bool quiet = false;      // the layer itself changes sections: the signals are not the user's
    bool notifying = false;  // a width change is being told to the parent

    // Runs `f` with the section signals treated as the layer's own.
    template <class F>
    void Quietly(F f) {
        // The earlier value is put back rather than false, so a nested call does not end the quiet
        // of the outer one.
        const bool before = quiet;
        quiet = true;
        f();
        quiet = before;
    }
};

HostHeaderCtrl::HostHeaderCtrl(uint32_t headerStyle)
    : headerStyle_(headerStyle), impl_(std::make_unique<Impl>()) {}

// Destroys the window while the items and impl_ still exist; in the base destructor they would
// already be gone.
HostHeaderCtrl::~HostHeaderCtrl() {
    Destroy();
}

QWidget* HostHeaderCtrl::OnCreateWidget(QWidget* parent) {
    auto* header = new QHeaderView(Qt::Horizontal, parent);
    // Starts with no columns, matching the cleared item list below. The header owns the model, so
    // both go together.
    auto* model = new QStandardItemModel(1, 0, header);
    header->setModel(model);
    header->setFocusPolicy(Qt::NoFocus);
    // With a larger minimum Qt would raise narrow widths, and the view's sizes would part from the
    // stored ones.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setCascadingSectionResizes(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable((headerStyle_ & kButtons) != 0);
    header->setSectionsMovable((headerStyle_ & kDragDrop) != 0);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    impl_->header = header;
    impl_->model = model;
    impl_->quiet = false;
    // Must be reset for a new widget: ChangeWidth leaves it set when a handler destroys the
    // window, and later width changes would then go untold.
    impl_->notifying = false;
    items_.clear();

    const HostWindowHandle handle = Handle();
    auto self = [handle]() {
        return dynamic_cast<HostHeaderCtrl*>(HostWindow::FromHandle(handle));
    };
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [self](int logical, int oldSize, int newSize) {
                         HostHeaderCtrl* h = self();
                         if (h == nullptr || h->impl_->quiet || !h->Valid(logical)) {
                             return;
                         }
                         // The view already has the new size here, so the old one must come from
                         // the signal; GetItemWidth would return the new width, and a refusal
                         // could not restore anything.
                         h->ChangeWidth(logical, newSize, oldSize);
                     });
    QObject::connect(header, &QHeaderView::sectionClicked, header, [self](int logical) {
        HostHeaderCtrl* h = self();
        if (h == nullptr || !h->Valid(logical)) {
            return;
        }
        // The view moved the sort mark by itself; the mark is the program's.
        h->ApplySortMark();
        HostHeaderNotification n;
        n.code = kItemClick;
        n.item = logical;
        h->NotifyParent(n);
    });
    QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, header, [self](int logical) {
        HostHeaderCtrl* h = self();
        if (h == nullptr || !h->Valid(logical)) {
            return;
        }
        HostHeaderNotification n;
        n.code = kDividerDblClick;
        n.item = logical;
        h->NotifyParent(n);
    });
    QObject::connect(
        header, &QHeaderView::sectionMoved, header,
        [self, handle](int logical, int oldVisual, int newVisual) {
            HostHeaderCtrl* h = self();
            if (h == nullptr || h->impl_->quiet || !h->Valid(logical)) {
                return;
            }
            HostHeaderNotification n;
            n.code = kEndDrag;
            n.item = logical;
            const intptr_t refused = h->NotifyParent(n);
            if (refused != 0 && HostWindow::FromHandle(handle) == h) {
                // Positions are swapped to undo the move: an item dragged from 0 to 2 goes from 2
                // back to 0. Quiet keeps this second move from sending another kEndDrag.
                h->impl_->Quietly([&] { h->impl_->header->moveSection(newVisual, oldVisual); });
            }
        });
    auto* filter = new RightClickFilter(handle);
    filter->setParent(header);
    // Mouse events of a scroll area arrive at its viewport, so a filter on the header itself would
    // miss them.
    header->viewport()->installEventFilter(filter);
    return header;
}

int HostHeaderCtrl::InsertItem(int index, const HostHeaderItem& item) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!impl_->header) {
        return -1;
    }
    // A negative index appends too: with three items, -1 becomes 3.
    if (index < 0 || index > GetItemCount()) {
        index = GetItemCount();
    }
    items_.insert(items_.begin() + index, item);
    items_[static_cast<size_t>(index)].width = std::max(0, item.width);
    // The column has to exist before its text, alignment and size can be set. Quiet matters
    // because the resize would otherwise be told to the parent as a width change.
    impl_->Quietly([&] {
        impl_->model->insertColumns(index, 1);
        impl_->model->setHeaderData(index, Qt::Horizontal, HostToQString(item.text));
        impl_->model->setHeaderData(index, Qt::Horizontal,
                                    QVariant::fromValue(AlignmentOf(item.format)),
                                    Qt::TextAlignmentRole);
        impl_->header->resizeSection(index, std::max(0, item.width));
    });
    // Insertion shifts indexes: a mark on item 1 belongs on item 2 after an insertion at 0.
    ApplySortMark();
    return index;
}

bool HostHeaderCtrl::DeleteItem(int index) {
    if (!Valid(index) || !impl_->header) {
        return false;
    }
    items_.erase(items_.begin() + index);
    impl_->Quietly([&] { impl_->model->removeColumns(index, 1); });
    // The marked item may be gone or have moved down by one; another item with a sort bit may now
    // be the first.
    ApplySortMark();
    return true;
}

void HostHeaderCtrl::DeleteAllItems() {
    if (!impl_->header) {
        return;
    }
    items_.clear();
    impl_->Quietly([&] { impl_->model->setColumnCount(0); });
    ApplySortMark();
}

int HostHeaderCtrl::GetItemCount() const {
    return static_cast<int>(items_.size());
}

bool HostHeaderCtrl::GetItem(int index, HostHeaderItem* item) const {
    if (!Valid(index) || item == nullptr) {
        return false;
    }
    *item = items_[static_cast<size_t>(index)];
    // The view's width replaces the stored copy, which is behind while a user's drag is still
    // being notified.
    item->width = GetItemWidth(index);
    return true;
}

// The width goes last because its notifications may destroy the control. The result says whether
// the control survived, not whether the width was accepted: a refused width still gives true.
bool HostHeaderCtrl::SetItem(int index, const HostHeaderItem& item) {
    if (!Valid(index)) {
        return false;
    }
    const HostWindowHandle handle = Handle();
    SetItemText(index, item.text);
    items_[static_cast<size_t>(index)].data = item.data;
    SetItemFormat(index, item.format);
    if (item.width != GetItemWidth(index)) {
        SetItemWidth(index, item.width);
    }
    return HostWindow::FromHandle(handle) == this;
}

bool HostHeaderCtrl::SetItemText(int index, std::u16string_view text) {
    if (!Valid(index) || !impl_->header) {
        return false;
    }
    items_[static_cast<size_t>(index)].text.assign(text);
    impl_->model->setHeaderData(index, Qt::Horizontal, HostToQString(text));
    return true;
}

bool HostHeaderCtrl::SetItemWidth(int index, int width) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!Valid(index) || !impl_->header) {
        return false;
    }
    // An unchanged width is notified as well; SetItem avoids that by comparing first.
    return ChangeWidth(index, std::max(0, width), GetItemWidth(index));
}

// With a width going from 100 to 150, a refusal applies 100, reports 100 in kItemChanged and
// returns false; a parent that adjusts it to 120 gets 120 applied and true returned. False also
// means that the control or the item went away during the notifications.
bool HostHeaderCtrl::ChangeWidth(int index, int width, int before) {
    Impl& d = *impl_;
    auto apply = [&](int w) {
        // Without quiet, resizeSection would come back here through the sectionResized signal.
        d.Quietly([&] { d.header->resizeSection(index, w); });
        items_[static_cast<size_t>(index)].width = w;
    };
    // The flag belongs to the control, not to an item, so a handler of item 0's change that sets
    // item 3's width is covered too.
    if (d.notifying) {
        // A handler's own change while a change is being told: applied, not told.
        apply(width);
        return true;
    }
    const HostWindowHandle handle = Handle();
    d.notifying = true;
    HostHeaderNotification changing;
    changing.code = kItemChanging;
    changing.item = index;
    changing.mask = HostHeaderNotification::kWidth;
    changing.width = width;
    const intptr_t refused = NotifyParent(changing);
    // The object itself may be deleted by now, so no member is touched on this path, not even the
    // flag.
    if (HostWindow::FromHandle(handle) != this) {
        return false;
    }
    // The handler may have deleted items: index 2 of three is invalid once one is removed. The
    // flag is cleared, or later changes would stay silent.
    if (!Valid(index)) {
        impl_->notifying = false;
        return false;
    }
    const int applied = refused != 0 ? before : std::max(0, changing.width);
    apply(applied);
    HostHeaderNotification changed;
    changed.code = kItemChanged;
    changed.item = index;
    changed.mask = HostHeaderNotification::kWidth;
    changed.width = applied;
    // The flag is still set, so a width set by this handler is applied without starting another
    // round.
    NotifyParent(changed);
    if (HostWindow::FromHandle(handle) != this) {
        return false;
    }
    impl_->notifying = false;
    return refused == 0;
}

int HostHeaderCtrl::GetItemWidth(int index) const {
    if (!Valid(index)) {
        return 0;
    }
    // During kItemChanging this is already the new width for a user's drag, but still the old one
    // for a program's change.
    return impl_->header ? impl_->header->sectionSize(index)
                         : items_[static_cast<size_t>(index)].width;
}

bool HostHeaderCtrl::SetItemFormat(int index, uint32_t format) {
    if (!Valid(index) || !impl_->header) {
        return false;
    }
    items_[static_cast<size_t>(index)].format = format;
    impl_->model->setHeaderData(index, Qt::Horizontal, QVariant::fromValue(AlignmentOf(format)),
                                Qt::TextAlignmentRole);
    // The new format replaces the sort bits as well, so the mark may appear, vanish or pass to
    // another item.
    ApplySortMark();
    return true;
}

// An invalid index gives 0, which is also kFormatLeft without a mark.
uint32_t HostHeaderCtrl::GetItemFormat(int index) const {
    return Valid(index) ? items_[static_cast<size_t>(index)].format : 0;
}

intptr_t HostHeaderCtrl::GetItemData(int index) const {
    return Valid(index) ? items_[static_cast<size_t>(index)].data : 0;
}

// Searches by item index, not display position. If an item has both sort bits, kSortUp wins; with
// no sort bit anywhere, -1 removes the mark. Signals are blocked during the change and then put
// back to their earlier state.
void HostHeaderCtrl::ApplySortMark() {
    QHeaderView* header = impl_->header;
    if (header == nullptr) {
        return;
    }
    int marked = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < GetItemCount(); ++i) {
        const uint32_t f = items_[static_cast<size_t>(i)].format;
        if (f & (kSortUp | kSortDown)) {
            marked = i;
            order = (f & kSortUp) ? Qt::AscendingOrder : Qt::DescendingOrder;
            break;
        }
    }
    const bool blocked = header->blockSignals(true);
    header->setSortIndicator(marked, order);
    header->blockSignals(blocked);
}

std::vector<int> HostHeaderCtrl::GetOrderArray() const {
    std::vector<int> order;
    if (!impl_->header) {
        return order;
    }
    for (int visual = 0; visual < GetItemCount(); ++visual) {
        order.push_back(impl_->header->logicalIndex(visual));
    }
    return order;
}

bool HostHeaderCtrl::SetOrderArray(const std::vector<int>& order) {
    if (!impl_->header || static_cast<int>(order.size()) != GetItemCount()) {
        return false;
    }
    // Accepts a permutation of 0 to count - 1 and nothing else: {0, 0, 2} fails at position 1,
    // before any section has moved.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < GetItemCount(); ++i) {
        if (sorted[static_cast<size_t>(i)] != i) {
            return false;
        }
    }
    impl_->Quietly([&] {
        // Fills positions from the left; each item comes from its place or further right, so
        // finished positions stay put. For {2, 0, 1} from the initial order, moving item 2 to the
        // front already gives the result.
        for (int visual = 0; visual < GetItemCount(); ++visual) {
            const int logical = order[static_cast<size_t>(visual)];
            impl_->header->moveSection(impl_->header->visualIndex(logical), visual);
        }
    });
    return true;
}

HostRect HostHeaderCtrl::GetItemRect(int index) const {
    if (!Valid(index) || !impl_->header) {
        return {};
    }
    const QHeaderView& h = *impl_->header;
    // Qt's position is relative to the viewport; adding the viewport's offset makes it a client
    // coordinate, and HitTest subtracts the same offset.
    const int x = h.sectionViewportPosition(index) + h.viewport()->x();
    return {x, 0, x + h.sectionSize(index), h.height()};
}

int HostHeaderCtrl::HitTest(HostPoint point) const {
    if (!impl_->header || point.y < 0 || point.y >= impl_->header->height()) {
        return -1;
    }
    return impl_->header->logicalIndexAt(point.x - impl_->header->viewport()->x());
}

int HostHeaderCtrl::GetPreferredHeight() const {
    if (!impl_->header) {
        return 0;
    }
    return impl_->header->sizeHint().height();
}
