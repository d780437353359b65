/*
 * Maps list box calls onto a QListWidget, keeping a row's item data and height under two roles in
 * its item. A delegate reads the height back when Qt lays the rows out and, in owner-drawn boxes,
 * passes the painting to OnDrawItem. Calls that can move Qt's current row raise a counter around
 * the Qt call, and the selection signal reaches the parent only while that counter is zero. Before
 * OnCreateWidget has run, and once the widget is gone, lookups fail or give a default. Rectangles
 * and points pass between Qt's viewport coordinates and client coordinates by a single offset.
 */
#include "host/ui/HostListBox.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostQt.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Item data is stored as a 64-bit qlonglong, wide enough for an intptr_t; code that writes or
// reads this role must keep to that type.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kHeightRole = Qt::UserRole + 2;

// Rows as high as the item says; owner-drawn ones painted by the window, the others by Qt.
class ListBoxDelegate final : public QStyledItemDelegate {
  public:
    using Painter = std::function<void(QPainter&, const QStyleOptionViewItem&, const QModelIndex&)>;
    ListBoxDelegate(QObject* parent, Painter paint)
        : QStyledItemDelegate(parent), paint_(std::move(paint)) {}
    // The height comes from the item's role and would be 0 for a row without one, so InsertString
    // sets the role before the row enters the list.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), index.data(kHeightRole).toInt());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (paint_) {
            paint_(*painter, option, index);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
    }

  private:
    Painter paint_;
};

}  // namespace

struct HostListBox::Impl {
    // Turns null by itself when Qt deletes the widget, so the methods test it before use.
    QPointer<QListWidget> list;
    // Qt emits currentRowChanged from inside the call that causes it, so raising this around the
    // call is enough to silence the signal. Being a counter, it lets such sections nest.
    int quiet = 0;       // the program changes the selection
    int itemHeight = 0;  // owner-drawn fixed: every row's height
    int defaultHeight = 0;

    QListWidgetItem* Item(int index) const {
        return list && index >= 0 && index < list->count() ? list->item(index) : nullptr;
    }
    // Add this to go from viewport to client coordinates, subtract it to go back. With a viewport
    // at (1, 1), a row whose top is 0 in the viewport has top 1 in the client area.
    QPoint Offset() const { return list->viewport()->pos(); }
};

HostListBox::HostListBox(uint32_t listStyle)
    : listStyle_(listStyle), impl_(std::make_unique<Impl>()) {}

// Destroy runs here, while impl_ and the overrides of this class still exist; by the time the base
// destructor runs they are gone.
HostListBox::~HostListBox() {
    Destroy();
}

QWidget* HostListBox::OnCreateWidget(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    list->setUniformItemSizes(false);
    // Rows are as wide as the box: no horizontal scroll bar takes the height of the rows.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Impl& d = *impl_;
    d.list = list;
    d.quiet = 0;
    d.defaultHeight = QFontMetrics(list->font()).height() + 2;
    // The callbacks below hold the handle, not `this`, and look the box up each time they run;
    // when the lookup gives no list box they do nothing.
    const HostWindowHandle handle = Handle();
    auto self = [handle]() { return dynamic_cast<HostListBox*>(HostWindow::FromHandle(handle)); };
    if (!(listStyle_ & (kOwnerDrawFixed | kOwnerDrawVariable))) {
        list->setItemDelegate(new ListBoxDelegate(list, nullptr));
    } else {
        if (listStyle_ & kOwnerDrawFixed) {
            // The default height goes in first, so an OnMeasureItem that leaves its argument alone
            // keeps it. The result serves for the rows added later.
            d.itemHeight = d.defaultHeight;
            OnMeasureItem(0, d.itemHeight);
        }
        list->setItemDelegate(new ListBoxDelegate(list, [self](QPainter& painter,
                                                               const QStyleOptionViewItem& option,
                                                               const QModelIndex& index) {
            HostListBox* box = self();
            if (box == nullptr) {
                return;
            }
            HostListBoxDrawItem item;
            item.index = index.row();
            const QPoint offset = box->impl_->Offset();
            item.rect = HostFromQRect(option.rect.translated(offset));
            // Qt has a flag for enabled and the window one for disabled, so that bit is inverted:
            // a selected, enabled row without the focus gives kSelected alone.
            item.state = ((option.state & QStyle::State_Selected) ? HostOwnerDraw::kSelected : 0) |
                         ((option.state & QStyle::State_HasFocus) ? HostOwnerDraw::kFocus : 0) |
                         ((option.state & QStyle::State_Enabled) ? 0 : HostOwnerDraw::kDisabled);
            item.data = static_cast<intptr_t>(index.data(kDataRole).toLongLong());
            item.text = HostFromQString(index.data(Qt::DisplayRole).toString());
            // The window paints in client coordinates.
            painter.save();
            painter.translate(-offset);
            // The canvas lives only inside this `if`, so it is destroyed before painter.restore()
            // puts back the state Qt expects.
            if (std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter)) {
                box->OnDrawItem(*canvas, item);
            }
            painter.restore();
        }));
    }
    // Tells the parent only of changes made while no method here has raised the counter, which
    // leaves the user's own.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [self](int) {
        HostListBox* box = self();
        if (box != nullptr && box->impl_->quiet == 0 && (box->listStyle_ & kNotify)) {
            box->NotifyParent(HostNotify::kSelChange);
        }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [self](QListWidgetItem*) {
        HostListBox* box = self();
        if (box != nullptr && (box->listStyle_ & kNotify)) {
            box->NotifyParent(HostNotify::kListDoubleClick);
        }
    });
    return list;
}

uint32_t HostListBox::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kChars;
}

void HostListBox::OnMeasureItem(int, int&) {}

void HostListBox::OnDrawItem(HostCanvas&, const HostListBoxDrawItem&) {}

int HostListBox::AddString(std::u16string_view text) {
    return InsertString(-1, text);
}

int HostListBox::InsertString(int index, std::u16string_view text) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Impl& d = *impl_;
    if (!d.list || index < -1 || index > d.list->count()) {
        return -1;
    }
    if (index == -1) {
        index = d.list->count();
    }
    // Owner-drawn rows without kHasStrings keep only their item data.
    const bool strings = HasStrings();
    auto* item = new QListWidgetItem(strings ? HostToQString(text) : QString());
    item->setData(kDataRole, QVariant::fromValue<qlonglong>(0));
    // A measured or set common height wins over the font's default. In a variable box this is only
    // the starting value that OnMeasureItem receives below.
    int height = d.itemHeight > 0 ? d.itemHeight : d.defaultHeight;
    item->setData(kHeightRole, height);
    ++d.quiet;
    d.list->insertItem(index, item);
    --d.quiet;
    // The row is measured after it is in the list, so an override can already look it up by index,
    // though its item data is still 0. A height SetItemHeight refuses, such as 0 or 300, leaves
    // the row at the starting value.
    if (listStyle_ & kOwnerDrawVariable) {
        OnMeasureItem(index, height);
        SetItemHeight(index, height);
    }
    return index;
}

int HostListBox::DeleteString(int index) {
    Impl& d = *impl_;
    QListWidgetItem* item = d.Item(index);
    if (item == nullptr) {
        return -1;
    }
    ++d.quiet;
    // Deleting a QListWidgetItem also takes it out of its list, so the count below is already the
    // new one. The current row may move as a result, hence the counter.
    delete item;
    --d.quiet;
    return d.list->count();
}

void HostListBox::ResetContent() {
    Impl& d = *impl_;
    if (d.list) {
        ++d.quiet;
        d.list->clear();
        --d.quiet;
    }
}

int HostListBox::GetCount() const {
    return impl_->list ? impl_->list->count() : 0;
}

bool HostListBox::SetCurSel(int index) {
    Impl& d = *impl_;
    if (!d.list || (index != -1 && d.Item(index) == nullptr)) {
        return false;
    }
    ++d.quiet;
    d.list->setCurrentRow(index);
    // Clearing the current row and clearing the selection are separate matters in Qt; -1 has to
    // leave neither behind.
    if (index == -1) {
        d.list->clearSelection();
    }
    --d.quiet;
    return true;
}

int HostListBox::GetCurSel() const {
    const Impl& d = *impl_;
    if (!d.list) {
        return -1;
    }
    // Asks the selection and not the current row, since Qt can have a current row that is not
    // selected.
    const QList<QListWidgetItem*> selected = d.list->selectedItems();
    return selected.isEmpty() ? -1 : d.list->row(selected.front());
}

bool HostListBox::SetItemData(int index, intptr_t data) {
    QListWidgetItem* item = impl_->Item(index);
    if (item == nullptr) {
        return false;
    }
    item->setData(kDataRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

intptr_t HostListBox::GetItemData(int index) const {
    QListWidgetItem* item = impl_->Item(index);
    return item != nullptr ? static_cast<intptr_t>(item->data(kDataRole).toLongLong()) : 0;
}

std::u16string HostListBox::GetText(int index) const {
    QListWidgetItem* item = impl_->Item(index);
    return item != nullptr ? HostFromQString(item->text()) : std::u16string();
}

// Accepts heights from 1 to 255. A variable box needs a valid index; the other boxes ignore the
// index and give the height to all rows, present and future.
bool HostListBox::SetItemHeight(int index, int height) {
    Impl& d = *impl_;
    if (!d.list || height <= 0 || height > 255) {
        return false;
    }
    if (listStyle_ & kOwnerDrawVariable) {
        QListWidgetItem* item = d.Item(index);
        if (item == nullptr) {
            return false;
        }
        item->setData(kHeightRole, height);
    } else {
        d.itemHeight = height;
        for (int i = 0; i < d.list->count(); ++i) {
            d.list->item(i)->setData(kHeightRole, height);
        }
    }
    // Changing the role does not by itself place the rows anew, so the layout is asked for here.
    d.list->doItemsLayout();
    if (!(listStyle_ & kOwnerDrawVariable)) {
        // The box is given its present rectangle again because the height that shows whole rows
        // depends on the row height just changed.
        Move(HostFromQRect(OuterWidget()->geometry()));
    }
    return true;
}

bool HostListBox::HasStrings() const {
    return (listStyle_ & kHasStrings) || !(listStyle_ & (kOwnerDrawFixed | kOwnerDrawVariable));
}

void HostListBox::OnWindowPosChanging(HostWindowPos& pos) {
    HostWindow::OnWindowPosChanging(pos);
    const Impl& d = *impl_;
    // Rows of one height show whole: the height is cut to a whole number of them, unless the box
    // is no taller than one row.
    if (!d.list || (listStyle_ & (kNoIntegralHeight | kOwnerDrawVariable))) {
        return;
    }
    const int row = d.itemHeight > 0 ? d.itemHeight : d.defaultHeight;
    const int frame = 2 * d.list->frameWidth();
    const int client = pos.rect.Height() - frame;
    // With a height of 100, a frame of 1 on each side and rows of 18, the client height is 98; 98
    // % 18 = 8 is cut off, which leaves 90, or five whole rows.
    if (row > 0 && client > row) {
        pos.rect.bottom -= client % row;
    }
}

int HostListBox::GetItemHeight(int index) const {
    const Impl& d = *impl_;
    if (QListWidgetItem* item = d.Item(index)) {
        return item->data(kHeightRole).toInt();
    }
    // An index outside the rows gets the height a new row would start with, not an error.
    return d.itemHeight > 0 ? d.itemHeight : d.defaultHeight;
}

HostRect HostListBox::GetItemRect(int index) const {
    const Impl& d = *impl_;
    QListWidgetItem* item = d.Item(index);
    if (item == nullptr) {
        return {};
    }
    return HostFromQRect(d.list->visualItemRect(item).translated(d.Offset()));
}

// An empty or missing list gives -1 with `outside` true. Otherwise some row is always found: the
// first for a point above the rows, the last for one below them.
int HostListBox::ItemFromPoint(HostPoint point, bool* outside) const {
    const Impl& d = *impl_;
    int found = -1;
    bool off = true;
    if (d.list && d.list->count() > 0) {
        const QPoint at = QPoint(point.x, point.y) - d.Offset();
        if (QListWidgetItem* item = d.list->itemAt(at)) {
            found = d.list->row(item);
            off = false;
        } else {
            // The nearest row: the last one that starts above the point.
            found = 0;
            // Tops grow with the index, so the last match is the nearest row. For tops 0, 18 and
            // 36 and a point at y = 60, the loop ends on row 2.
            for (int i = 0; i < d.list->count(); ++i) {
                if (d.list->visualItemRect(d.list->item(i)).top() <= at.y()) {
                    found = i;
                }
            }
        }
    }
    if (outside != nullptr) {
        *outside = off;
    }
    return found;
}

bool HostListBox::SetTopIndex(int index) {
    Impl& d = *impl_;
    QListWidgetItem* item = d.Item(index);
    if (item == nullptr) {
        return false;
    }
    d.list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    return true;
}

int HostListBox::GetTopIndex() const {
    const Impl& d = *impl_;
    if (!d.list) {
        return 0;
    }
    // Looks just inside the viewport's corner. An empty list has no row there and gives 0, so 0
    // does not prove that a row exists.
    const QModelIndex top = d.list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}
