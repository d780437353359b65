/*
 * Presents a flat QTreeWidget as a multi-column list and turns Qt's signals into notifications for
 * the parent. Row states are not reported signal by signal: told_ holds the state last reported
 * for each row, and Sync compares it with the present one and sends the differences. Methods that
 * rebuild rows or columns raise a counter that keeps Sync still, and those that change states or
 * row positions then bring told_ into line. A row's item data, image number and check box belong
 * to column 0. Callbacks find the list through its window handle, so one that runs late finds
 * nothing.
 */
#include "host/ui/HostListCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "host/ui/HostImageList.h"
#include "host/ui/HostImageListPrivate.h"
#include "host/ui/HostQt.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Both roles are set on column 0 only. Item data is a qlonglong; an invalid image value means that
// the row has no image.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// The lowest byte is red, the next green and the third blue: 0x00102030 gives red 0x30, green 0x20
// and blue 0x10. Higher bits are ignored.
QColor ToQColor(XpColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Only the two lowest bits count: 1 is right, 2 is centred, and both 0 and 3 fall to the left.
Qt::Alignment AlignmentOf(uint32_t format) {
    switch (format & 0x3) {
        case 1:
            return Qt::AlignRight | Qt::AlignVCenter;
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Asks the parent for each cell's colours before it is painted.
class CustomDrawDelegate final : public QStyledItemDelegate {
  public:
    CustomDrawDelegate(HostWindowHandle list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}

  protected:
    // Qt comes here when it measures a cell as well as when it paints one, so auto-sizing a column
    // can also send kCustomDraw to the parent. The handler should therefore be quick and not count
    // on a paint following.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        HostWindow* list = HostWindow::FromHandle(list_);
        if (list == nullptr) {
            return;
        }
        HostListCustomDraw n;
        n.code = HostListCtrl::kCustomDraw;
        n.item = index.row();
        n.subItem = index.column();
        // Whatever cell is being drawn, the item data has to be read from column 0, the one that
        // holds it.
        n.data = static_cast<intptr_t>(index.siblingAtColumn(0).data(kDataRole).toLongLong());
        list->NotifyParent(n);
        // The parent answers by writing into the notification. A colour it leaves at kDefaultColor
        // keeps what the base class set up.
        if (n.textColor != HostListCtrl::kDefaultColor) {
            option->palette.setColor(QPalette::Text, ToQColor(n.textColor));
            option->palette.setColor(QPalette::WindowText, ToQColor(n.textColor));
        }
        if (n.backColor != HostListCtrl::kDefaultColor) {
            option->backgroundBrush = QBrush(ToQColor(n.backColor));
        }
    }

  private:
    HostWindowHandle list_;
};

// A right-button release over the rows tells the parent.
class RightClickFilter final : public QObject {
  public:
    explicit RightClickFilter(HostWindowHandle list) : list_(list) {}
    // Returns false on every path, so Qt still handles the release itself. A release below the
    // last row is also reported, with item -1 and data 0.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* list = dynamic_cast<HostListCtrl*>(HostWindow::FromHandle(list_));
        if (mouse->button() != Qt::RightButton || list == nullptr) {
            return false;
        }
        // HitTest expects client coordinates and takes the viewport's offset off itself, so the
        // point is mapped to the outer widget and not to the viewport that received the event.
        const QPoint p = list->OuterWidget()->mapFromGlobal(mouse->globalPosition().toPoint());
        HostListNotification n;
        n.code = HostListCtrl::kRightClick;
        n.point = {p.x(), p.y()};
        n.item = list->HitTest(n.point);
        n.data = list->GetItemData(n.item);
        list->NotifyParent(n);
        return false;
    }

  private:
    HostWindowHandle list_;
};

}  // namespace

struct HostListCtrl::Impl {
    QPointer<QTreeWidget> tree;
    int quiet = 0;                                   // the layer itself is changing the rows
    std::shared_ptr<const HostImageList> images[2];  // normal, small

    // Redraws the icon from the stored image number, or clears it when there is no small image
    // list or no number. Setting an icon makes Qt emit itemChanged, hence the counter; it nests
    // when InsertItem has raised it already.
    void UpdateIcon(QTreeWidgetItem* item) {
        const HostImageList* small = images[kSmallImages].get();
        const QVariant image = item->data(0, kImageRole);
        ++quiet;
        item->setIcon(0, small != nullptr && image.isValid()
                             ? HostImageListIcon(*small, image.toInt(), -1)
                             : QIcon());
        --quiet;
    }

    // Makes no check of its own: the caller must know that the tree exists and that the index is
    // in range.
    QTreeWidgetItem* Item(int index) const { return tree->topLevelItem(index); }
};

HostListCtrl::HostListCtrl(uint32_t listStyle)
    : listStyle_(listStyle), impl_(std::make_unique<Impl>()) {}

// The window is destroyed while this class's members are still there for anything that runs on the
// way.
HostListCtrl::~HostListCtrl() {
    Destroy();
}

QWidget* HostListCtrl::OnCreateWidget(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSortingEnabled(false);
    tree->setHeaderHidden((listStyle_ & kNoColumnHeader) != 0);
    tree->header()->setSectionsClickable(true);
    tree->header()->setSectionsMovable(false);
    tree->header()->setStretchLastSection(false);
    tree->header()->setMinimumSectionSize(0);
    tree->setSelectionMode((listStyle_ & kSingleSelection) ? QAbstractItemView::SingleSelection
                                                           : QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setFocusPolicy(Qt::StrongFocus);
    impl_->tree = tree;
    impl_->quiet = 0;
    // A newly created tree has no rows or columns, so what was kept for an earlier one must not
    // survive.
    columns_ = 0;
    told_.clear();
    const HostWindowHandle handle = Handle();
    tree->setItemDelegate(new CustomDrawDelegate(handle, tree));
    auto self = [handle]() { return dynamic_cast<HostListCtrl*>(HostWindow::FromHandle(handle)); };
    // All three signals lead to the same comparison, so their order does not matter: the first
    // finds the differences and the next finds only what is left. An itemChanged that came from a
    // text or from item data finds no difference in state and sends nothing.
    auto sync = [self] {
        if (HostListCtrl* l = self()) {
            l->Sync();
        }
    };
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, sync);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [sync](QTreeWidgetItem*, QTreeWidgetItem*) { sync(); });
    QObject::connect(tree, &QTreeWidget::itemChanged, tree,
                     [sync](QTreeWidgetItem*, int) { sync(); });
    // Builds the handler for one code, so single and double clicks fill in the same fields.
    auto click = [self](int32_t code) {
        return [self, code](QTreeWidgetItem* item, int column) {
            HostListCtrl* l = self();
            if (l == nullptr || item == nullptr) {
                return;
            }
            HostListNotification n;
            n.code = code;
            n.item = l->impl_->tree->indexOfTopLevelItem(item);
            n.subItem = column;
            n.data = l->GetItemData(n.item);
            // Qt's click signals carry the item and the column but no mouse position, so the point
            // is the top-left corner of the row.
            const QRect r = l->impl_->tree->visualItemRect(item);
            n.point = {r.left(), r.top()};
            l->NotifyParent(n);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, click(kClick));
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, click(kDoubleClick));
    // The column is Qt's logical index, so it goes on naming the same column after
    // SetColumnOrderArray has moved it to another place. No row is involved, and the item field is
    // left as it was constructed.
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [self](int column) {
        if (HostListCtrl* l = self()) {
            HostListNotification n;
            n.code = kColumnClick;
            n.subItem = column;
            l->NotifyParent(n);
        }
    });
    // The tree owns the filter, which therefore lives as long as the viewport it watches. Being on
    // the viewport, it does not see releases over the header.
    auto* filter = new RightClickFilter(handle);
    filter->setParent(tree);
    tree->viewport()->installEventFilter(filter);
    return tree;
}

uint32_t HostListCtrl::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kChars;
}

// An index outside 0 to the column count means the end. Making room moves texts, header alignments
// and widths; item data, image and check box stay with column 0 even when the new column goes in
// front.
int HostListCtrl::InsertColumn(int index, std::u16string_view title, int width, uint32_t format) {
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr) {
        return -1;
    }
    // The tree keeps one column even without any; the first inserted takes it.
    const int count = GetColumnCount();
    if (index < 0 || index > count) {
        index = count;
    }
    ++impl_->quiet;
    if (count > 0) {
        tree->setColumnCount(count + 1);
        // Texts move right of the new column.
        QTreeWidgetItem* header = tree->headerItem();
        // Runs from the right so that each column is copied before it is overwritten. Inserting at
        // 1 among three columns copies 2 to 3, then 1 to 2, and the loop after it empties column
        // 1.
        for (int c = count; c > index; --c) {
            header->setText(c, header->text(c - 1));
            header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
            tree->setColumnWidth(c, tree->columnWidth(c - 1));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = tree->topLevelItem(i);
                item->setText(c, item->text(c - 1));
            }
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            tree->topLevelItem(i)->setText(index, QString());
        }
    }
    columns_ = count + 1;
    QTreeWidgetItem* header = tree->headerItem();
    header->setText(index, HostToQString(title));
    header->setTextAlignment(index, AlignmentOf(format));
    tree->setColumnWidth(index, std::max(0, width));
    --impl_->quiet;
    return index;
}

// Kept separately because the tree's own count would be 1 for a list that has no columns yet.
int HostListCtrl::GetColumnCount() const {
    return columns_;
}

bool HostListCtrl::SetColumnWidth(int column, int width) {
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr || column < 0 || column >= GetColumnCount()) {
        return false;
    }
    // These two values are requests and not widths, so they are handled before the clamp to 0
    // below. With kAutoSizeUseHeader the title counts too: contents of 60 and a title needing 85
    // give 85.
    if (width == kAutoSize || width == kAutoSizeUseHeader) {
        tree->resizeColumnToContents(column);
        if (width == kAutoSizeUseHeader) {
            tree->setColumnWidth(column, std::max(tree->columnWidth(column),
                                                  tree->header()->sectionSizeHint(column)));
        }
        return true;
    }
    tree->setColumnWidth(column, std::max(0, width));
    return true;
}

int HostListCtrl::GetColumnWidth(int column) const {
    if (!impl_->tree || column < 0 || column >= GetColumnCount()) {
        return 0;
    }
    return impl_->tree->columnWidth(column);
}

// The width left for rows: a tree 200 wide with a frame of 1 and a visible scroll bar of 16 gives
// 200 - 2 - 16 = 182. It never goes below 0.
int HostListCtrl::GetRowsWidth() const {
    const QTreeWidget* tree = impl_->tree;
    if (tree == nullptr) {
        return 0;
    }
    int width = tree->width() - 2 * tree->frameWidth();
    // isVisibleTo asks whether the bar would show if the tree did, so the answer also holds while
    // the window is still hidden.
    if (tree->verticalScrollBar()->isVisibleTo(tree)) {
        width -= tree->verticalScrollBar()->sizeHint().width();
    }
    return std::max(0, width);
}

void HostListCtrl::SetExtendedStyle(uint32_t extendedStyle) {
    const bool checks = (extendedStyle & kExCheckBoxes) != 0;
    const bool hadChecks = (extendedStyle_ & kExCheckBoxes) != 0;
    // Stored before anything else, because StateOf reads it when Resnapshot runs below, and
    // because InsertItem needs it even if there is no tree yet.
    extendedStyle_ = extendedStyle;
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr || checks == hadChecks) {
        return;
    }
    ++impl_->quiet;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (checks) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // Qt draws a check box wherever a check state is present, so dropping the flag would
            // not be enough; the value itself has to go.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    --impl_->quiet;
    // Every row has just gained or lost its check bits. Taking the new states as told keeps the
    // next Sync from reporting each row as changed.
    Resnapshot();
}

// An index outside 0 to the row count appends the row. The parent is not notified; the return
// value is the index actually used.
int HostListCtrl::InsertItem(int index, std::u16string_view text, intptr_t data) {
    XP_DCHECK(HostUiWait::IsUiThread());
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr) {
        return -1;
    }
    if (index < 0 || index > GetItemCount()) {
        index = GetItemCount();
    }
    ++impl_->quiet;
    auto* item = new QTreeWidgetItem;
    item->setText(0, HostToQString(text));
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    item->setData(0, kImageRole, 0);  // the first cell until told otherwise
    impl_->UpdateIcon(item);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                   ((extendedStyle_ & kExCheckBoxes) ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (extendedStyle_ & kExCheckBoxes) {
        item->setCheckState(0, Qt::Unchecked);
    }
    tree->insertTopLevelItem(index, item);
    // told_ runs parallel to the rows, so the new entry goes in at the same index. The other
    // entries stay untouched, and a change still waiting in one of them is found by the next Sync.
    told_.insert(told_.begin() + index, StateOf(index));
    --impl_->quiet;
    return index;
}

bool HostListCtrl::DeleteItem(int index) {
    if (!Valid(index)) {
        return false;
    }
    ++impl_->quiet;
    // takeTopLevelItem hands the item over to the caller, who has to delete it.
    delete impl_->tree->takeTopLevelItem(index);
    told_.erase(told_.begin() + index);
    --impl_->quiet;
    // Removing a row can make Qt pick another current row. The snapshot takes such a change as
    // told, so the parent hears nothing of it.
    Resnapshot();
    return true;
}

void HostListCtrl::DeleteAllItems() {
    if (!impl_->tree) {
        return;
    }
    ++impl_->quiet;
    impl_->tree->clear();
    told_.clear();
    --impl_->quiet;
}

int HostListCtrl::GetItemCount() const {
    return impl_->tree ? impl_->tree->topLevelItemCount() : 0;
}

bool HostListCtrl::SetItemText(int item, int subItem, std::u16string_view text) {
    // Column 0 is accepted even before any column has been inserted, since the rows already have a
    // first text then.
    if (!Valid(item) || subItem < 0 || subItem >= std::max(1, GetColumnCount())) {
        return false;
    }
    QTreeWidgetItem* row = impl_->Item(item);
    const QString q = HostToQString(text);
    // An unchanged text counts as success but sends no notification, which also stops a handler
    // that sets the same text again from looping.
    if (row->text(subItem) == q) {
        return true;
    }
    row->setText(subItem, q);
    // Text is no part of the state Sync compares, so the change is announced from here, with equal
    // old and new states.
    if (impl_->quiet == 0) {
        HostListNotification n;
        n.code = kItemChanged;
        n.item = item;
        n.subItem = subItem;
        n.changed = kChangedText;
        n.newState = n.oldState = StateOf(item);
        n.data = GetItemData(item);
        NotifyParent(n);
    }
    return true;
}

std::u16string HostListCtrl::GetItemText(int item, int subItem) const {
    if (!Valid(item)) {
        return {};
    }
    return HostFromQString(impl_->Item(item)->text(subItem));
}

bool HostListCtrl::SetItemData(int item, intptr_t data) {
    if (!Valid(item)) {
        return false;
    }
    impl_->Item(item)->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    // Unlike SetItemText, this makes no comparison: setting the value a row already has is
    // announced too.
    if (impl_->quiet == 0) {
        HostListNotification n;
        n.code = kItemChanged;
        n.item = item;
        n.changed = kChangedData;
        n.newState = n.oldState = StateOf(item);
        n.data = data;
        NotifyParent(n);
    }
    return true;
}

intptr_t HostListCtrl::GetItemData(int item) const {
    if (!Valid(item)) {
        return 0;
    }
    return static_cast<intptr_t>(impl_->Item(item)->data(0, kDataRole).toLongLong());
}

// Builds the state bits from what Qt holds at this moment. Check bits appear only with
// kExCheckBoxes, and then exactly one of kChecked and kUnchecked is set. The index must be valid.
uint32_t HostListCtrl::StateOf(int item) const {
    QTreeWidgetItem* row = impl_->Item(item);
    uint32_t state = 0;
    if (row->isSelected()) {
        state |= kSelected;
    }
    if (impl_->tree->currentItem() == row) {
        state |= kFocused;
    }
    if (extendedStyle_ & kExCheckBoxes) {
        state |= row->checkState(0) == Qt::Checked ? kChecked : kUnchecked;
    }
    return state;
}

// `mask` says which parts to change and `state` gives their new values; parts outside the mask
// stay. A mask of kSelected | kFocused with state kSelected selects the row and takes the focus
// off it if it had it.
bool HostListCtrl::SetItemState(int item, uint32_t state, uint32_t mask) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!Valid(item)) {
        return false;
    }
    QTreeWidget* tree = impl_->tree;
    QTreeWidgetItem* row = impl_->Item(item);
    if (mask & kFocused) {
        if (state & kFocused) {
            // NoUpdate moves the focus alone; without it, making a row current would change the
            // selection as well.
            tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        } else if (tree->currentItem() == row) {
            tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        }
    }
    if (mask & kSelected) {
        // In a single-selection list the earlier row is let go first, so only this one ends up
        // selected.
        if ((state & kSelected) && (listStyle_ & kSingleSelection)) {
            tree->clearSelection();
        }
        row->setSelected((state & kSelected) != 0);
    }
    if ((mask & kStateImageMask) && (extendedStyle_ & kExCheckBoxes)) {
        row->setCheckState(0, (state & kStateImageMask) == kChecked ? Qt::Checked : Qt::Unchecked);
    }
    // Picks up whatever Qt's signals have not already led Sync to report; when nothing is left it
    // sends nothing.
    Sync();
    return true;
}

uint32_t HostListCtrl::GetItemState(int item, uint32_t mask) const {
    return Valid(item) ? StateOf(item) & mask : 0;
}

bool HostListCtrl::SetCheck(int item, bool checked) {
    return SetItemState(item, checked ? kChecked : kUnchecked, kStateImageMask);
}

bool HostListCtrl::GetCheck(int item) const {
    return GetItemState(item, kStateImageMask) == kChecked;
}

// The search starts after `start`, so -1 covers the whole list. With rows 2 and 5 selected,
// kNextSelected gives 2 from -1, 5 from 2 and -1 from 5. Given both flags, a row must be selected
// and focused; given neither, the next row is returned.
int HostListCtrl::GetNextItem(int start, uint32_t flags) const {
    for (int i = std::max(0, start + 1); i < GetItemCount(); ++i) {
        const uint32_t state = StateOf(i);
        if (((flags & kNextSelected) && !(state & kSelected)) ||
            ((flags & kNextFocused) && !(state & kFocused))) {
            continue;
        }
        return i;
    }
    return -1;
}

bool HostListCtrl::EnsureVisible(int item) {
    if (!Valid(item)) {
        return false;
    }
    impl_->tree->scrollToItem(impl_->Item(item));
    return true;
}

HostRect HostListCtrl::GetItemRect(int item) const {
    if (!Valid(item)) {
        return {};
    }
    QTreeWidget* tree = impl_->tree;
    const QRect r = tree->visualItemRect(impl_->Item(item));
    if (!r.isValid()) {
        return {};
    }
    // The viewport lies inside the frame and below the header. With its corner at (1, 25), a row
    // at y = 0 in the viewport is at y = 25 in the client area.
    return HostFromQRect(r.translated(tree->viewport()->pos()));
}

// The reverse of the shift in GetItemRect: the viewport's position is taken off before Qt looks
// for a row. A point on no row gives -1.
int HostListCtrl::HitTest(HostPoint point) const {
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr) {
        return -1;
    }
    QTreeWidgetItem* item = tree->itemAt(QPoint(point.x, point.y) - tree->viewport()->pos());
    return item != nullptr ? tree->indexOfTopLevelItem(item) : -1;
}

// Takes the present states as already told, without notifying the parent. It also brings told_
// back to the length of the list, which Sync relies on.
void HostListCtrl::Resnapshot() {
    told_.resize(static_cast<size_t>(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) {
        told_[static_cast<size_t>(i)] = StateOf(i);
    }
}

void HostListCtrl::Sync() {
    Impl& d = *impl_;
    if (!d.tree || d.quiet != 0) {
        return;
    }
    // With differing lengths the entries no longer match the rows, so comparing them would report
    // the wrong ones; a fresh start is made instead.
    if (told_.size() != static_cast<size_t>(GetItemCount())) {
        Resnapshot();
        return;
    }
    // The changes are taken as told before the parent hears them, so a handler that changes
    // states again hears only its own changes, after these.
    struct Change {
        int item;
        uint32_t oldState;
        uint32_t newState;
    };
    // Moving a single selection from row 2 to row 5 yields two entries, row 2 losing its bits and
    // row 5 gaining them, sent in row order.
    std::vector<Change> changes;
    for (int i = 0; i < GetItemCount(); ++i) {
        const uint32_t now = StateOf(i);
        uint32_t& told = told_[static_cast<size_t>(i)];
        if (now != told) {
            changes.push_back({i, told, now});
            told = now;
        }
    }
    const HostWindowHandle handle = Handle();
    for (const Change& c : changes) {
        HostListNotification n;
        n.code = kItemChanged;
        n.item = c.item;
        n.oldState = c.oldState;
        n.newState = c.newState;
        n.changed = kChangedState;
        // Read at the time of sending: if an earlier handler has removed rows, an index past the
        // end gives 0.
        n.data = GetItemData(c.item);
        NotifyParent(n);
        // A handler may have destroyed this window. The comparison uses only the local handle and
        // the pointer's value, and no member is touched once it fails.
        if (HostWindow::FromHandle(handle) != this) {
            return;
        }
    }
}

// Any other value of `which` is ignored. The normal list is only kept for GetImageList; the small
// one supplies the icons, so only a change of that one refreshes the rows.
void HostListCtrl::SetImageList(std::shared_ptr<const HostImageList> list, int which) {
    if (which != kNormalImages && which != kSmallImages) {
        return;
    }
    Impl& d = *impl_;
    d.images[which] = std::move(list);
    if (which != kSmallImages || !d.tree) {
        return;
    }
    // Taking the list away with null leaves the icon size as it was, and the loop below clears
    // every icon.
    if (const HostImageList* small = d.images[kSmallImages].get()) {
        const HostSize size = small->ImageSize();
        d.tree->setIconSize(QSize(size.cx, size.cy));
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        d.UpdateIcon(d.Item(i));
    }
}

// The pointer is borrowed: the control keeps its share of the list only until SetImageList
// replaces it, so callers should not hold on to it.
const HostImageList* HostListCtrl::GetImageList(int which) const {
    return which == kNormalImages || which == kSmallImages ? impl_->images[which].get() : nullptr;
}

bool HostListCtrl::SetItemImage(int item, int image) {
    if (!Valid(item)) {
        return false;
    }
    QTreeWidgetItem* i = impl_->Item(item);
    ++impl_->quiet;
    // A negative number is stored as an invalid value, which GetItemImage gives back as -1. The
    // number is kept even without an image list, so a list set later finds it.
    i->setData(0, kImageRole, image >= 0 ? QVariant(image) : QVariant());
    --impl_->quiet;
    impl_->UpdateIcon(i);
    return true;
}

int HostListCtrl::GetItemImage(int item) const {
    if (!Valid(item)) {
        return -1;
    }
    const QVariant image = impl_->Item(item)->data(0, kImageRole);
    return image.isValid() ? image.toInt() : -1;
}

// order[place] names the column to show at that place. The whole array is checked before the first
// move, so a refused order changes nothing.
bool HostListCtrl::SetColumnOrderArray(const std::vector<int>& order) {
    QTreeWidget* tree = impl_->tree;
    const int count = GetColumnCount();
    if (tree == nullptr || static_cast<int>(order.size()) != count) {
        return false;
    }
    std::vector<bool> named(static_cast<size_t>(count), false);
    // Each column must be named exactly once: with three columns {2, 0, 1} passes, while {0, 0, 1}
    // fails at the second 0.
    for (int column : order) {
        if (column < 0 || column >= count || named[static_cast<size_t>(column)]) {
            return false;
        }
        named[static_cast<size_t>(column)] = true;
    }
    QHeaderView* header = tree->header();
    // Places are filled from the left, and a later column always comes from further right, so
    // finished places stay put. For {2, 0, 1}, moving column 2 to place 0 turns 0, 1, 2 into 2, 0,
    // 1, and the other two moves change nothing.
    for (int place = 0; place < count; ++place) {
        const int column = order[static_cast<size_t>(place)];
        header->moveSection(header->visualIndex(column), place);
    }
    return true;
}

// Reads the columns from left to right as shown, in the form SetColumnOrderArray accepts; empty
// without a tree.
std::vector<int> HostListCtrl::GetColumnOrderArray() const {
    std::vector<int> order;
    QTreeWidget* tree = impl_->tree;
    if (tree == nullptr) {
        return order;
    }
    for (int place = 0; place < GetColumnCount(); ++place) {
        order.push_back(tree->header()->logicalIndex(place));
    }
    return order;
}
