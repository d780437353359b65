/*
 * Shows a tree of items in a QTreeWidget and tells the parent window about them in
 * HostTreeNotification records. Callers hold numeric handles: Impl::items turns a handle into its
 * Qt item, and the item's data roles carry the handle, the caller's data, the images and the
 * state. User actions arrive as Qt signals; selection and expansion ask the parent first, undo the
 * change if it refuses, and report it afterwards. Changes made by the program run inside Quietly,
 * so those signals are not taken for the user's. A notification can destroy the window or delete
 * items, so the selection, expansion and deletion paths check the window by its handle before
 * going on.
 */
#include "host/ui/HostTreeCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "host/ui/HostImageList.h"
#include "host/ui/HostImageListPrivate.h"
#include "host/ui/HostQt.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The roles under which column 0 of an item keeps its own record. HandleOf reads this one to get
// from a Qt item back to the caller's handle.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelectedImageRole = Qt::UserRole + 4;
// Holds just the drop highlight and the overlay bits. The selection is Qt's own flag, and
// GetItemState adds it when asked.
constexpr int kStateRole = Qt::UserRole + 5;  // the states other than the selection

// Red goes into the lowest byte and blue into the third, the reverse of Qt's usual RGB order: red
// 255, green 128, blue 0 gives 0x0080FF. The alpha is dropped.
XpColorRef ColorRefOf(const QColor& c) {
    return static_cast<XpColorRef>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The inverse of ColorRefOf. Bits above the third byte are ignored and the colour is opaque.
QColor ColorOf(XpColorRef c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The delegate, showing the options it paints with (for hit tests).
class TreeDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // initStyleOption is protected in Qt; this opens it to CellOption, so hit tests measure the
    // same text, font and icon that the delegate paints.
    void Init(QStyleOptionViewItem* option, const QModelIndex& index) const {
        initStyleOption(option, index);
    }
};

// Qt's tree with the tree styles' painting: no expand glyphs without kHasButtons, dotted lines
// from each parent to its children with kHasLines, the item under the pointer underlined in the
// link colour with kTrackSelect, and each row's colours asked of the window first.
class TreeView final : public QTreeWidget {
  public:
    using RowHook = std::function<void(QPainter&, QStyleOptionViewItem&, const QModelIndex&)>;
    // The styles are read once here, so a tree's buttons, lines and tracking stay fixed for the
    // life of the widget.
    TreeView(QWidget* parent, uint32_t treeStyle)
        : QTreeWidget(parent),
          buttons_((treeStyle & HostTreeCtrl::kHasButtons) != 0),
          lines_((treeStyle & HostTreeCtrl::kHasLines) != 0),
          track_((treeStyle & HostTreeCtrl::kTrackSelect) != 0) {
        // The view is the delegate's QObject parent and frees it; setItemDelegate takes no
        // ownership.
        delegate_ = new TreeDelegate(this);
        setItemDelegate(delegate_);
        if (track_) {
            // Without tracking, Qt sends mouse moves only while a button is held, and the row
            // under the pointer would not follow it.
            setMouseTracking(true);
        }
    }
    void SetRowHook(RowHook hook) { hook_ = std::move(hook); }
    // The option the cell of `index` paints with, its rectangle in viewport coordinates.
    QStyleOptionViewItem CellOption(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        // The view's general settings come first, then the rectangle, and last the delegate's
        // Init, which fills in what belongs to this index.
        initViewItemOption(&option);
        option.rect = visualRect(index);
        delegate_->Init(&option, index);
        return option;
    }

  protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        // A copy, because the option handed in is const and both the tracking colours and the hook
        // change it for this row.
        QStyleOptionViewItem row = option;
        // Row and parent are compared rather than the whole index, so the column of the index
        // handed in does not matter.
        if (track_ && hot_.isValid() && index.row() == hot_.row() &&
            index.parent() == hot_.parent()) {
            row.font.setUnderline(true);
            row.palette.setColor(QPalette::Text, row.palette.color(QPalette::Link));
        }
        // The hook runs after the tracking colours are set, so the parent window is offered the
        // link colour as the text colour of an unmarked hot row, and has the last word on it.
        if (hook_) {
            hook_(*painter, row, index);
        }
        QTreeWidget::drawRow(painter, row, index);
    }
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override {
        // The lines are drawn first so that the expand glyph, where there is one, lies on top of
        // them.
        if (lines_) {
            DrawLines(*painter, rect, index);
        }
        // Qt's own branch painting is what draws the glyphs, so leaving it out is how a tree
        // without kHasButtons gets none.
        if (buttons_) {
            QTreeWidget::drawBranches(painter, rect, index);
        }
    }
    // Watches the pointer on its way to Qt. The event is passed on in each case, so tracking does
    // not change how clicks and moves are handled.
    bool viewportEvent(QEvent* event) override {
        if (track_) {
            if (event->type() == QEvent::MouseMove) {
                SetHot(indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            } else if (event->type() == QEvent::Leave) {
                SetHot(QModelIndex());
            }
        }
        return QTreeWidget::viewportEvent(event);
    }

  private:
    // Moves the tracked row and repaints just the rows concerned: the one left and the one
    // entered. An invalid index means the pointer is on no row.
    void SetHot(const QModelIndex& index) {
        // Brought to column 0 so that moving within one row compares equal and repaints nothing.
        const QModelIndex now = index.isValid() ? index.siblingAtColumn(0) : index;
        if (now == QModelIndex(hot_)) {
            return;
        }
        // Taken before hot_ changes. With no former row the rectangle is empty, and updating it
        // repaints nothing.
        const QRect was = hot_.isValid() ? visualRect(hot_) : QRect();
        hot_ = now;
        viewport()->update(QRect(0, was.top(), viewport()->width(), was.height()));
        if (now.isValid()) {
            const QRect r = visualRect(now);
            viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
        }
    }
    // The lines of the row's indent, a step (the indentation) per level with the row's own step
    // rightmost: an elbow from the parent's line to the row's middle, and a vertical line through
    // the steps of the ancestors that have siblings below. Top items have a step of their own
    // only where the root is decorated (kLinesAtRoot).
    void DrawLines(QPainter& painter, const QRect& rect, const QModelIndex& index) const {
        const int step = indentation();
        // An indentation of 0, which SetIndent allows, leaves no room for lines.
        if (step <= 0) {
            return;
        }
        const QColor colour = palette().color(QPalette::Dark);
        // A pixel is painted where x + y is even, in viewport coordinates rather than from the
        // start of the run. The dots of one row therefore continue those of the row above,
        // whatever the row height, and the horizontal run meets the vertical one in step.
        auto dotted = [&](int x0, int y0, int x1, int y1) {  // a horizontal or a vertical run
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    if (((x + y) & 1) == 0) {
                        painter.fillRect(x, y, 1, 1, colour);
                    }
                }
            }
        };
        auto hasNext = [&](const QModelIndex& i) { return i.sibling(i.row() + 1, 0).isValid(); };
        const int top = rect.top();
        const int bottom = rect.bottom();
        const int middleY = top + rect.height() / 2;
        int right = rect.right() + 1;  // the right edge of the step being drawn
        QModelIndex at = index.siblingAtColumn(0);
        bool own = true;
        // Walks from the row up to its top ancestor while moving one step left each time. With an
        // indent 60 wide, a step of 20 and a row on the third level, the lines stand at x = 50 for
        // the row, 30 for its parent and 10 for the top ancestor.
        while (at.isValid() && right - step >= rect.left()) {
            const bool topLevel = !at.parent().isValid();
            // An undecorated root gives top items no step, so there is nothing to draw for this
            // level.
            if (topLevel && !rootIsDecorated()) {
                break;
            }
            const int middleX = right - step + step / 2;
            if (own) {
                // The first top item has nothing above it, so its vertical line starts at the
                // middle of the row instead of the top.
                const bool first = topLevel && at.row() == 0;
                // The line runs on to the bottom only when a sibling follows; the last child ends
                // in a corner at the middle.
                dotted(middleX, first ? middleY : top, middleX, hasNext(at) ? bottom : middleY);
                dotted(middleX, middleY, right - 1, middleY);
                // Steps further left belong to ancestors, and an ancestor without a following
                // sibling leaves its step blank.
                own = false;
            } else if (hasNext(at)) {
                dotted(middleX, top, middleX, bottom);
            }
            at = at.parent();
            right -= step;
        }
    }

    bool buttons_;
    bool lines_;
    bool track_;
    TreeDelegate* delegate_;
    RowHook hook_;
    // Persistent, so it follows its row when rows are inserted or removed above it and turns
    // invalid when the row itself goes.
    QPersistentModelIndex hot_;  // the row under the pointer while tracking
};

// Notes what the user does to the tree, so that a selection change can say how it came, and
// tells the parent of right clicks.
class InputFilter final : public QObject {
  public:
    // Keeps the window's handle and not a pointer, so that events arriving after the window has
    // gone can be recognised.
    InputFilter(HostWindowHandle tree, std::function<void(int)> action,
                std::function<void(QMouseEvent&)> rightClick)
        : tree_(tree), action_(std::move(action)), rightClick_(std::move(rightClick)) {}
    // Runs before the view handles the event, so the action is already noted when the press or key
    // moves the selection. It returns false throughout: the filter observes and swallows nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (HostWindow::FromHandle(tree_) == nullptr) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                action_(HostTreeCtrl::kByMouse);
                break;
            case QEvent::KeyPress:
                action_(HostTreeCtrl::kByKeyboard);
                break;
            // A right click is reported on release of the button, while a selection change it
            // causes is already marked kByMouse by the press.
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                    rightClick_(*static_cast<QMouseEvent*>(event));
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    HostWindowHandle tree_;
    std::function<void(int)> action_;
    std::function<void(QMouseEvent&)> rightClick_;
};

}  // namespace

// The state behind the control. It exists from construction on, while the widget comes with
// OnCreateWidget, so methods that can run earlier test `tree` or find no item.
struct HostTreeCtrl::Impl {
    // Turns null by itself when Qt destroys the widget, whoever caused that.
    QPointer<TreeView> tree;
    std::shared_ptr<const HostImageList> images;
    // The icons made of the list's cells, by (image, selected image, overlay): many items show
    // the same pair. Emptied whenever the list is set again.
    mutable std::map<std::tuple<int, int, int>, QIcon> icons;
    // The pointers are borrowed: the tree owns the items. An entry has to leave the map together
    // with its item, or Find would return a freed pointer.
    std::unordered_map<HostTreeItem, QTreeWidgetItem*> items;
    // Counts up and is not reset with a new widget, so a handle kept from a deleted item finds
    // nothing instead of a newer item. It starts at 1 because 0 stands for no item.
    HostTreeItem next = 1;
    // A count rather than a flag, so that Quietly may be nested and the signals stay muted until
    // the outermost call ends.
    int quiet = 0;              // the layer itself changes selection or expansion
    // Set by the input filter and used up by the next selection change, which puts it back to
    // kUnknown.
    int action = kUnknown;      // how the next user selection came
    // Can differ from the view's current item: inside currentItemChanged the view has already
    // moved, and this still names the item to go back to if the parent refuses.
    HostTreeItem selected = 0;  // the selection the parent last heard of

    QTreeWidgetItem* Find(HostTreeItem h) const {
        auto it = items.find(h);
        return it != items.end() ? it->second : nullptr;
    }
    // Null gives 0, and so does an item without the role, such as the invisible root.
    static HostTreeItem HandleOf(const QTreeWidgetItem* item) {
        return item != nullptr ? item->data(0, kHandleRole).toULongLong() : 0;
    }
    // Removes the whole subtree from the map, children first. It must run before the items are
    // freed, since it reads their handles and children.
    void Forget(QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            Forget(item->child(i));
        }
        items.erase(HandleOf(item));
    }
    // Runs f at once with the connected selection and expansion handlers muted. It covers signals
    // raised during f, not work that f puts off until later.
    template <class F>
    void Quietly(F f) {
        ++quiet;
        f();
        --quiet;
    }

    // The item's picture: its cell (the selected one while selected) with its overlay.
    void UpdateIcon(QTreeWidgetItem* item) const {
        // Reads the roles, so it has to be called again after a change to the images or to the
        // overlay bits.
        const int image = item->data(0, kImageRole).toInt();
        const int selectedImage = item->data(0, kSelectedImageRole).toInt();
        // The overlay number starts at bit 8 of the state, so masked bits of 0x0200 give overlay
        // 2.
        const int overlay =
            static_cast<int>((item->data(0, kStateRole).toUInt() & kOverlayMask) >> 8);
        if (images == nullptr) {
            item->setIcon(0, QIcon());
            return;
        }
        // try_emplace puts in an empty icon when the key is new and says so, which makes one
        // lookup serve both the hit and the miss.
        auto [it, added] = icons.try_emplace(std::make_tuple(image, selectedImage, overlay));
        if (added) {
            it->second = HostImageListIcon(*images, image, selectedImage, overlay);
        }
        item->setIcon(0, it->second);
    }

    // The items under `item` and then the item (none for the invisible root), deepest first.
    static void CollectDeepestFirst(QTreeWidgetItem* item, bool withItem,
                                    std::vector<std::pair<HostTreeItem, intptr_t>>& out) {
        // An item A with children B and C yields B, C, A, so the parent hears of children before
        // the item that holds them. Handles and data are copied out because the items themselves
        // may be deleted while the list is being read.
        for (int i = 0; i < item->childCount(); ++i) {
            CollectDeepestFirst(item->child(i), true, out);
        }
        if (withItem) {
            out.emplace_back(HandleOf(item), item->data(0, kDataRole).toLongLong());
        }
    }

    // Tells the parent of each item about to go; false when the tree went meanwhile.
    static bool NotifyDeletes(HostTreeCtrl& t,
                              const std::vector<std::pair<HostTreeItem, intptr_t>>& going) {
        // Kept apart from `t`, which may be gone after a notification. The check below compares
        // addresses and does not touch the object.
        const HostWindowHandle handle = t.Handle();
        for (const auto& [item, data] : going) {
            HostTreeNotification n;
            n.code = kDeleteItem;
            n.itemOld = item;
            n.dataOld = data;
            t.NotifyParent(n);
            if (HostWindow::FromHandle(handle) != &t) {
                return false;
            }
        }
        return true;
    }

    // A single-expand tree opens the new selection and closes the old one unless it holds it.
    static void SingleExpand(HostTreeCtrl& t, HostTreeItem old, HostTreeItem now) {
        if (!(t.treeStyle_ & kSingleExpand)) {
            return;
        }
        const HostWindowHandle handle = t.Handle();
        // The new item opens first. Expand notifies the parent, so the window is checked before
        // anything else is done with it.
        if (now != 0) {
            t.Expand(now, kExpand);
        }
        if (HostWindow::FromHandle(handle) != &t || old == 0) {
            return;
        }
        // Climbs from the new item to the top. If B is a child of A and the selection goes from A
        // to B, the climb meets A and leaves it open; going from A to its sibling closes A. Only
        // the old item itself is closed, not its ancestors.
        for (HostTreeItem up = now; up != 0; up = t.GetParentItem(up)) {
            if (up == old) {
                return;
            }
        }
        t.Expand(old, kCollapse);
    }

    // The row's colours as the parent wants them.
    static void CustomDraw(HostTreeCtrl& t, QPainter& painter, QStyleOptionViewItem& row,
                           const QModelIndex& index) {
        // Called by drawRow before the row is painted. It offers the parent the colours the row
        // would have, and puts what comes back into the row's palette.
        QTreeWidgetItem* item = t.impl_->tree->itemFromIndex(index);
        if (item == nullptr) {
            return;
        }
        const uint32_t state = t.GetItemState(HandleOf(item), ~0u);
        const bool focus = t.impl_->tree->hasFocus();
        // The selection shows while the tree has the focus, or without it under kShowSelAlways.
        const bool showSelection =
            (state & kSelectedState) && (focus || (t.treeStyle_ & kShowSelAlways));
        // A drop target is coloured like a shown selection although Qt does not regard it as
        // selected.
        const bool marked = showSelection || (state & kDropHilited);
        const QPalette& palette = row.palette;
        HostTreeCustomDraw n;
        n.code = kCustomDraw;
        n.item = HandleOf(item);
        n.data = item->data(0, kDataRole).toLongLong();
        n.state = state;
        n.textColor =
            ColorRefOf(palette.color(marked ? QPalette::HighlightedText : QPalette::Text));
        n.backColor = ColorRefOf(palette.color(marked ? QPalette::Highlight : QPalette::Base));
        // The full width of the viewport, so that a background covers the indent and the space
        // after the text too.
        const QRect viewRow(0, row.rect.top(), t.impl_->tree->viewport()->width(),
                            row.rect.height());
        // Moved from viewport coordinates to those of the tree widget, the same system that
        // GetItemRect and HitTest use.
        n.rect = HostFromQRect(viewRow.translated(t.impl_->tree->viewport()->pos()));
        // Kept to tell afterwards whether the parent changed a colour.
        const XpColorRef text = n.textColor;
        const XpColorRef back = n.backColor;
        t.NotifyParent(n);
        // The background is filled here in three cases: the parent chose another colour; the row
        // is a drop target, which Qt would leave plain; or the row is selected but the selection
        // is not to show, where Qt would still paint its highlight. In the last case, unless the
        // row is a drop target, backColor starts as the base colour, and so the row looks
        // unselected.
        const bool ownBack = n.backColor != back || (marked && !showSelection) ||
                             ((state & kSelectedState) && !showSelection);
        // Nothing differs from Qt's own painting, so the palette is left alone.
        if (!ownBack && n.textColor == text) {
            return;
        }
        // The selection's own painting takes the same colours, so that either way the row shows
        // what the parent asked.
        const QColor textColor = ColorOf(n.textColor);
        const QColor backColor = ColorOf(n.backColor);
        row.palette.setColor(QPalette::Text, textColor);
        row.palette.setColor(QPalette::HighlightedText, textColor);
        row.palette.setColor(QPalette::Highlight, backColor);
        if (ownBack) {
            // Filled before the row itself is drawn, so the lines, glyph, icon and text come out
            // on top.
            painter.fillRect(viewRow, backColor);
        }
    }
};

// No widget is made yet; what is set before OnCreateWidget, such as the image list, waits in Impl.
HostTreeCtrl::HostTreeCtrl(uint32_t treeStyle)
    : treeStyle_(treeStyle), impl_(std::make_unique<Impl>()) {}

// Done here and not left to the base destructor, because by then impl_ and this class's overrides
// would be gone.
HostTreeCtrl::~HostTreeCtrl() {
    Destroy();
}

QWidget* HostTreeCtrl::OnCreateWidget(QWidget* parent) {
    auto* tree = new TreeView(parent, treeStyle_);
    tree->setRootIsDecorated((treeStyle_ & kLinesAtRoot) != 0);
    // An image list may have been set before there was a widget; SetImageList then only stores it.
    if (impl_->images != nullptr) {
        const HostSize size = impl_->images->ImageSize();
        tree->setIconSize(QSize(size.cx, size.cy));
    }
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->setExpandsOnDoubleClick(true);
    impl_->tree = tree;
    // A widget made anew starts empty. Entries left from an earlier one would point at items that
    // went with it.
    impl_->items.clear();
    impl_->quiet = 0;
    impl_->selected = 0;
    // The callbacks below capture the handle and look the window up on each call, so one that
    // comes late finds null instead of a dead object.
    const HostWindowHandle handle = Handle();
    auto self = [handle]() { return dynamic_cast<HostTreeCtrl*>(HostWindow::FromHandle(handle)); };
    tree->SetRowHook(
        [self](QPainter& painter, QStyleOptionViewItem& row, const QModelIndex& index) {
            if (HostTreeCtrl* t = self()) {
                Impl::CustomDraw(*t, painter, row, index);
            }
        });

    // Handles a selection the user makes. The view has already moved when this runs, so a refusal
    // by the parent means moving it back. The tree is the connection's context object, which ends
    // the connection with the widget.
    QObject::connect(
        tree, &QTreeWidget::currentItemChanged, tree,
        [self, handle](QTreeWidgetItem* now, QTreeWidgetItem*) {
            HostTreeCtrl* t = self();
            if (t == nullptr || t->impl_->quiet != 0) {
                return;
            }
            Impl& d = *t->impl_;
            HostTreeNotification n;
            n.code = kSelChanging;
            n.action = d.action;
            // The item the parent last accepted is reported, not the previous item of the signal.
            n.itemOld = d.selected;
            n.itemNew = Impl::HandleOf(now);
            n.dataNew = t->GetItemData(n.itemNew);
            // Cleared before the parent is called, since `d` may not outlive that call. A later
            // change without input then counts as kUnknown.
            d.action = kUnknown;
            // A nonzero result refuses the change, but the handler may also have destroyed the
            // window, in which case there is nothing to restore.
            if (t->NotifyParent(n) != 0) {
                if (HostWindow::FromHandle(handle) == t) {
                    // Back to the old item now, and once more after the view has finished
                    // the click that moved it (which selects the clicked row afterwards).
                    auto restore = [handle] {
                        auto* tt = dynamic_cast<HostTreeCtrl*>(HostWindow::FromHandle(handle));
                        if (tt == nullptr) {
                            return;
                        }
                        // Looked up on each run. The posted second run therefore honours a
                        // selection made in the meantime, and if the old item has been deleted the
                        // selection is cleared.
                        QTreeWidgetItem* old = tt->impl_->Find(tt->impl_->selected);
                        tt->impl_->Quietly([&] {
                            tt->impl_->tree->setCurrentItem(old);
                            if (old == nullptr) {
                                tt->impl_->tree->clearSelection();
                            }
                        });
                    };
                    restore();
                    HostMessageQueue::Instance().PostCall(handle, restore);
                }
                return;
            }
            if (HostWindow::FromHandle(handle) != t) {
                return;
            }
            // Noted before kSelChanged goes out, so that a handler which selects another item
            // reports the right old one.
            t->impl_->selected = n.itemNew;
            n.code = kSelChanged;
            t->NotifyParent(n);
            if (HostWindow::FromHandle(handle) == t) {
                Impl::SingleExpand(*t, n.itemOld, n.itemNew);
            }
        });
    // Makes the handler for opening or for closing. Qt signals after the fact, so when the parent
    // refuses kItemExpanding the item is quietly put back to the opposite state.
    auto expansion = [self, handle](bool expanded) {
        return [self, handle, expanded](QTreeWidgetItem* item) {
            HostTreeCtrl* t = self();
            if (t == nullptr || t->impl_->quiet != 0) {
                return;
            }
            HostTreeNotification n;
            n.code = kItemExpanding;
            n.action = expanded ? kExpand : kCollapse;
            n.itemNew = Impl::HandleOf(item);
            n.dataNew = t->GetItemData(n.itemNew);
            if (t->NotifyParent(n) != 0) {
                if (HostWindow::FromHandle(handle) == t) {
                    // Found again by its handle, as the parent may have deleted the item while
                    // answering.
                    if (QTreeWidgetItem* i = t->impl_->Find(n.itemNew)) {
                        t->impl_->Quietly([&] { i->setExpanded(!expanded); });
                    }
                }
                return;
            }
            if (HostWindow::FromHandle(handle) == t) {
                n.code = kItemExpanded;
                t->NotifyParent(n);
            }
        };
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, expansion(true));
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, expansion(false));
    // Clicks are passed on without looking at `quiet`, and the parent's answer is not used.
    auto click = [self](int32_t code) {
        return [self, code](QTreeWidgetItem* item, int) {
            HostTreeCtrl* t = self();
            if (t == nullptr) {
                return;
            }
            HostTreeNotification n;
            n.code = code;
            n.itemNew = Impl::HandleOf(item);
            n.dataNew = t->GetItemData(n.itemNew);
            t->NotifyParent(n);
        };
    };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, click(kClick));
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, click(kDoubleClick));
    auto* filter = new InputFilter(
        handle,
        [self](int action) {
            if (HostTreeCtrl* t = self()) {
                t->impl_->action = action;
            }
        },
        [self](QMouseEvent& e) {
            HostTreeCtrl* t = self();
            if (t == nullptr) {
                return;
            }
            // The event's position is relative to the widget that received it. Going through
            // screen coordinates gives the outer widget's, which HitTest expects.
            const QPoint p = t->OuterWidget()->mapFromGlobal(e.globalPosition().toPoint());
            HostTreeNotification n;
            n.code = kRightClick;
            n.point = {p.x(), p.y()};
            // Gives 0 when the click falls below the last item; GetItemData then gives 0 as well.
            n.itemNew = t->HitTest(n.point);
            n.dataNew = t->GetItemData(n.itemNew);
            t->NotifyParent(n);
        });
    // The tree takes ownership of the filter, which was created without a parent.
    filter->setParent(tree);
    // Mouse events are delivered to the viewport and key events to the tree, so the filter has to
    // sit on both.
    tree->viewport()->installEventFilter(filter);
    tree->installEventFilter(filter);
    return tree;
}

// Qt's tree moves the current item with the arrows and jumps to an item by its first typed
// characters, so it needs both kinds of keys.
uint32_t HostTreeCtrl::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kChars;
}

// A shorthand: the images, state and child indicator keep the defaults of HostTreeInsertItem.
HostTreeItem HostTreeCtrl::InsertItem(std::u16string_view text, HostTreeItem parent,
                                      HostTreeItem after, intptr_t data) {
    HostTreeInsertItem item;
    item.text = text;
    item.data = data;
    return InsertItem(item, parent, after);
}

// Returns 0, with nothing added, when there is no widget, the parent item is unknown, or `after`
// is not a child of that parent.
HostTreeItem HostTreeCtrl::InsertItem(const HostTreeInsertItem& what, HostTreeItem parent,
                                      HostTreeItem after) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Impl& d = *impl_;
    if (!d.tree) {
        return 0;
    }
    QTreeWidgetItem* under = parent == kRoot ? d.tree->invisibleRootItem() : d.Find(parent);
    if (under == nullptr) {
        return 0;
    }
    // The position for kLast: one past the present children.
    int index = under->childCount();
    if (after == kFirst) {
        index = 0;
    } else if (after != kLast) {
        QTreeWidgetItem* sibling = d.Find(after);
        // Qt gives a top item a null parent, not the invisible root, so null is what has to match
        // under kRoot.
        if (sibling == nullptr || sibling->parent() != (parent == kRoot ? nullptr : under)) {
            return 0;
        }
        // Just behind the sibling: after the first of two children the index is 1.
        index = under->indexOfChild(sibling) + 1;
    }
    // Taken after the checks, so a failed insertion uses up no handle.
    const HostTreeItem handle = d.next++;
    // Every field is set while the item is outside the tree, where no change is signalled.
    auto* item = new QTreeWidgetItem;
    item->setText(0, HostToQString(what.text));
    item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(handle));
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(what.data));
    item->setData(0, kImageRole, what.image);
    item->setData(0, kSelectedImageRole, what.selectedImage);
    // Other state bits are dropped; in particular an item is not inserted as selected.
    item->setData(0, kStateRole, what.state & (kDropHilited | kOverlayMask));
    // ShowIndicator gives an expand glyph even to an item without children; the other policy shows
    // one only once there are children.
    item->setChildIndicatorPolicy(what.hasChildren
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Comes after the roles are set, because the icon is chosen from them.
    d.UpdateIcon(item);
    d.Quietly([&] { under->insertChild(index, item); });
    d.items[handle] = item;
    return handle;
}

// Tells the parent of each item in the subtree and then removes it. Returns false when the item is
// unknown, or when it or the window went during the notifications.
bool HostTreeCtrl::DeleteItem(HostTreeItem item) {
    Impl& d = *impl_;
    QTreeWidgetItem* i = d.Find(item);
    if (i == nullptr) {
        return false;
    }
    std::vector<std::pair<HostTreeItem, intptr_t>> going;
    Impl::CollectDeepestFirst(i, true, going);
    // The second lookup sits behind the window check, so Impl is not touched once the window is
    // gone.
    if (!Impl::NotifyDeletes(*this, going) || (i = d.Find(item)) == nullptr) {
        return false;
    }
    // Before the delete, while the handles can still be read from the items.
    d.Forget(i);
    // Deleting the current item makes the view choose another one. That happens quietly, so no
    // kSelChanging or kSelChanged is sent for it.
    d.Quietly([&] { delete i; });
    // If the selected item was in the subtree, take over the one the view has chosen, so that the
    // next change reports a living item as the old one.
    if (d.Find(d.selected) == nullptr) {
        d.selected = Impl::HandleOf(d.tree->currentItem());
    }
    return true;
}

// Like DeleteItem, but the item itself stays and is not announced. An item without children gives
// true.
bool HostTreeCtrl::DeleteChildItems(HostTreeItem item) {
    Impl& d = *impl_;
    QTreeWidgetItem* i = d.Find(item);
    if (i == nullptr) {
        return false;
    }
    std::vector<std::pair<HostTreeItem, intptr_t>> going;
    Impl::CollectDeepestFirst(i, false, going);
    if (!Impl::NotifyDeletes(*this, going) || (i = d.Find(item)) == nullptr) {
        return false;
    }
    for (int c = 0; c < i->childCount(); ++c) {
        d.Forget(i->child(c));
    }
    d.Quietly([&] {
        // Taken out in one removal the view hears once, then freed outside the tree.
        for (QTreeWidgetItem* child : i->takeChildren()) {
            delete child;
        }
    });
    // The selected item may have been at any depth below, so it is sought in the map instead of
    // comparing parents.
    if (d.Find(d.selected) == nullptr) {
        d.selected = Impl::HandleOf(d.tree->currentItem());
    }
    return true;
}

void HostTreeCtrl::DeleteAllItems() {
    Impl& d = *impl_;
    if (!d.tree) {
        return;
    }
    std::vector<std::pair<HostTreeItem, intptr_t>> going;
    // The invisible root is left out, as it has no handle and the parent knows nothing of it.
    Impl::CollectDeepestFirst(d.tree->invisibleRootItem(), false, going);
    if (!Impl::NotifyDeletes(*this, going) || !d.tree) {
        return;
    }
    d.Quietly([&] { d.tree->clear(); });
    // The whole map goes at once, so no Forget per item is needed.
    d.items.clear();
    d.selected = 0;
}

int HostTreeCtrl::GetCount() const {
    return static_cast<int>(impl_->items.size());
}

// An empty tree has a null first item, which HandleOf turns into 0.
HostTreeItem HostTreeCtrl::GetRootItem() const {
    return impl_->tree ? Impl::HandleOf(impl_->tree->topLevelItem(0)) : 0;
}

// A top item gives 0, not kRoot, so a climb such as the one in SingleExpand ends there.
HostTreeItem HostTreeCtrl::GetParentItem(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? Impl::HandleOf(i->parent()) : 0;
}

// kRoot is no entry in the map, so it is answered separately with the first top item.
HostTreeItem HostTreeCtrl::GetChildItem(HostTreeItem item) const {
    if (item == kRoot) {
        return GetRootItem();
    }
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? Impl::HandleOf(i->child(0)) : 0;
}

HostTreeItem HostTreeCtrl::GetNextSiblingItem(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return 0;
    }
    // Top items report a null parent; their siblings are found through the invisible root.
    QTreeWidgetItem* parent =
        i->parent() != nullptr ? i->parent() : impl_->tree->invisibleRootItem();
    // Past the last child Qt returns null, which becomes 0.
    return Impl::HandleOf(parent->child(parent->indexOfChild(i) + 1));
}

HostTreeItem HostTreeCtrl::GetPrevSiblingItem(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return 0;
    }
    QTreeWidgetItem* parent =
        i->parent() != nullptr ? i->parent() : impl_->tree->invisibleRootItem();
    const int index = parent->indexOfChild(i);
    return index > 0 ? Impl::HandleOf(parent->child(index - 1)) : 0;
}

bool HostTreeCtrl::SetItemText(HostTreeItem item, std::u16string_view text) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    i->setText(0, HostToQString(text));
    return true;
}

std::u16string HostTreeCtrl::GetItemText(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? HostFromQString(i->text(0)) : std::u16string();
}

bool HostTreeCtrl::SetItemData(HostTreeItem item, intptr_t data) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    i->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

// An unknown handle and 0 both give 0, which lets the notification code call this without first
// checking that there is an item.
intptr_t HostTreeCtrl::GetItemData(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? static_cast<intptr_t>(i->data(0, kDataRole).toLongLong()) : 0;
}

// True shows an expand glyph before there are any children. False does not hide it from an item
// that has some; it goes back to following the actual children.
bool HostTreeCtrl::SetHasChildren(HostTreeItem item, bool hasChildren) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    i->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return true;
}

// Goes by the item alone: whether the tree draws buttons at all is a matter of its styles, which
// HitTest checks as well.
bool HostTreeCtrl::HasExpandButton(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr &&
           (i->childCount() > 0 || i->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

// Gives the view's current item, which during a user's change is already the new one, before the
// parent has agreed to it.
HostTreeItem HostTreeCtrl::GetSelectedItem() const {
    return impl_->tree ? Impl::HandleOf(impl_->tree->currentItem()) : 0;
}

// Selects by program, with the same questions to the parent as a user's selection; the action is
// kUnknown. Item 0 clears the selection.
bool HostTreeCtrl::SelectItem(HostTreeItem item) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Impl& d = *impl_;
    if (!d.tree || (item != 0 && d.Find(item) == nullptr)) {
        return false;
    }
    // Already current: succeeds without telling the parent.
    if (item == GetSelectedItem()) {
        return true;
    }
    const HostWindowHandle handle = Handle();
    HostTreeNotification n;
    n.code = kSelChanging;
    n.action = kUnknown;
    n.itemOld = d.selected;
    n.itemNew = item;
    n.dataNew = GetItemData(item);
    // On a refusal nothing has to be undone, because the view has not been moved yet. The members
    // are used again only after the window check.
    if (NotifyParent(n) != 0 || HostWindow::FromHandle(handle) != this) {
        return false;
    }
    QTreeWidgetItem* i = impl_->Find(item);
    impl_->Quietly([&] {
        // Qt keeps the current item and the selected items apart, so clearing takes both calls.
        impl_->tree->setCurrentItem(i);
        if (i == nullptr) {
            impl_->tree->clearSelection();
        }
    });
    impl_->selected = item;
    n.code = kSelChanged;
    NotifyParent(n);
    if (HostWindow::FromHandle(handle) == this) {
        Impl::SingleExpand(*this, n.itemOld, item);
    }
    return true;
}

bool HostTreeCtrl::Expand(HostTreeItem item, int code) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    // Any code other than kToggle and kExpand closes the item.
    const bool open = code == kToggle ? !i->isExpanded() : code == kExpand;
    // No notifications when the item is already as wanted.
    if (open == i->isExpanded()) {
        return true;
    }
    const HostWindowHandle handle = Handle();
    HostTreeNotification n;
    n.code = kItemExpanding;
    n.action = open ? kExpand : kCollapse;
    n.itemNew = item;
    n.dataNew = GetItemData(item);
    if (NotifyParent(n) != 0 || HostWindow::FromHandle(handle) != this) {
        return false;
    }
    // The handler of kItemExpanding may have deleted the item, so the earlier pointer cannot be
    // used.
    if ((i = impl_->Find(item)) == nullptr) {
        return false;
    }
    // Quiet, since the connected handler would otherwise send both notifications a second time.
    impl_->Quietly([&] { i->setExpanded(open); });
    n.code = kItemExpanded;
    NotifyParent(n);
    return true;
}

bool HostTreeCtrl::IsExpanded(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr && i->isExpanded();
}

bool HostTreeCtrl::EnsureVisible(HostTreeItem item) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    // Scrolling to an item opens its closed ancestors; being quiet, that is neither announced to
    // the parent nor open to its refusal.
    impl_->Quietly([&] { impl_->tree->scrollToItem(i); });
    return true;
}

HostRect HostTreeCtrl::GetItemRect(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return {};
    }
    const QRect r = impl_->tree->visualItemRect(i);
    // An item hidden under a closed ancestor has no valid rectangle and gives an empty one.
    // Otherwise the offset of the viewport is added.
    return r.isValid() ? HostFromQRect(r.translated(impl_->tree->viewport()->pos())) : HostRect{};
}

HostTreeItem HostTreeCtrl::HitTest(HostPoint point) const {
    return HitTest(point, nullptr);
}

// Finds the item at a point of the tree widget and, through `flags`, the part of the row that was
// hit. Outside the items the result is 0 with kHitNowhere. `flags` may be null.
HostTreeItem HostTreeCtrl::HitTest(HostPoint point, uint32_t* flags) const {
    uint32_t hit = kHitNowhere;
    HostTreeItem found = 0;
    if (TreeView* tree = impl_->tree) {
        const QPoint at = QPoint(point.x, point.y) - tree->viewport()->pos();
        if (QTreeWidgetItem* item = tree->itemAt(at)) {
            found = Impl::HandleOf(item);
            // The option the cell is painted with, so the rectangles below agree with what is on
            // the screen.
            const QStyleOptionViewItem cell = tree->CellOption(tree->indexFromItem(item));
            const QStyle* style = tree->style();
            if (at.x() < cell.rect.left()) {
                // The last step of the indent holds the expand glyph, where one shows.
                const bool glyph = (treeStyle_ & kHasButtons) &&
                                   (item->parent() != nullptr || tree->rootIsDecorated()) &&
                                   (item->childCount() > 0 ||
                                    item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
                // With the cell starting at x = 40 and an indentation of 20, x from 20 to 39 is
                // the button and anything further left is the indent. Without a glyph it is all
                // indent.
                hit = glyph && at.x() >= cell.rect.left() - tree->indentation() ? kHitOnButton
                                                                                : kHitOnIndent;
            } else {
                const QRect icon =
                    style->subElementRect(QStyle::SE_ItemViewItemDecoration, &cell, tree);
                const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, tree);
                // The style keeps this margin on each side of the text, within the text rectangle.
                const int margin =
                    style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, tree) + 1;
                // The text rectangle can reach to the end of the cell, so the label's end is
                // computed from the width of the text. With the text at 40, an advance of 50 and a
                // margin of 3 it is 96: x = 95 is on the label, x = 96 to its right.
                const int labelRight =
                    text.left() + cell.fontMetrics.horizontalAdvance(cell.text) + 2 * margin;
                if (!cell.icon.isNull() && at.x() >= icon.left() && at.x() <= icon.right()) {
                    hit = kHitOnIcon;
                } else if (at.x() >= text.left() && at.x() < labelRight) {
                    hit = kHitOnLabel;
                } else {
                    hit = kHitOnRight;
                }
            }
        }
    }
    if (flags != nullptr) {
        *flags = hit;
    }
    return found;
}

void HostTreeCtrl::SetImageList(std::shared_ptr<const HostImageList> list) {
    Impl& d = *impl_;
    d.images = std::move(list);
    // The stored icons show cells of the former list under the same numbers, so they must go
    // before UpdateIcon runs.
    d.icons.clear();
    // Without a widget the list is just kept; OnCreateWidget takes its size, and InsertItem its
    // pictures.
    if (!d.tree) {
        return;
    }
    if (d.images != nullptr) {
        const HostSize size = d.images->ImageSize();
        d.tree->setIconSize(QSize(size.cx, size.cy));
    }
    // With a null list this takes the pictures off the items.
    for (const auto& [handle, item] : d.items) {
        d.UpdateIcon(item);
    }
}

// The pointer is borrowed; the control's own share in the list ends with the next SetImageList.
const HostImageList* HostTreeCtrl::GetImageList() const {
    return impl_->images.get();
}

bool HostTreeCtrl::SetItemImage(HostTreeItem item, int image, int selectedImage) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    i->setData(0, kImageRole, image);
    i->setData(0, kSelectedImageRole, selectedImage);
    impl_->UpdateIcon(i);
    return true;
}

// Either pointer may be null when that number is not wanted. Neither is written for an unknown
// item.
bool HostTreeCtrl::GetItemImage(HostTreeItem item, int* image, int* selectedImage) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    if (image != nullptr) {
        *image = i->data(0, kImageRole).toInt();
    }
    if (selectedImage != nullptr) {
        *selectedImage = i->data(0, kSelectedImageRole).toInt();
    }
    return true;
}

// Changes only the states named in `mask`. No notification is sent, not even for the selection.
bool HostTreeCtrl::SetItemState(HostTreeItem item, uint32_t state, uint32_t mask) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    if (mask & kSelectedState) {
        // Sets Qt's selected flag and does not move the current item, which is what
        // GetSelectedItem and Impl::selected go by.
        impl_->Quietly([&] { i->setSelected((state & kSelectedState) != 0); });
    }
    const uint32_t kept = kDropHilited | kOverlayMask;
    const uint32_t old = i->data(0, kStateRole).toUInt();
    // Clears the masked bits, then takes them from `state`. With a mask of kDropHilited and a
    // state of 0 the highlight goes and the overlay stays.
    const uint32_t now = (old & ~(mask & kept)) | (state & mask & kept);
    if (now != old) {
        i->setData(0, kStateRole, now);
        // The picture depends on the overlay bits; a change of the drop highlight alone needs only
        // the repaint, where CustomDraw reads it.
        if ((now ^ old) & kOverlayMask) {
            impl_->UpdateIcon(i);
        }
        impl_->tree->viewport()->update();
    }
    return true;
}

uint32_t HostTreeCtrl::GetItemState(HostTreeItem item, uint32_t mask) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return 0;
    }
    // Puts the stored bits and Qt's selected flag together, so the selection cannot disagree with
    // the view.
    const uint32_t state = i->data(0, kStateRole).toUInt() | (i->isSelected() ? kSelectedState : 0);
    return state & mask;
}

// Sorts the direct children by the callers' data values; each takes its subtree along. `compare`
// gives a negative number when its first argument goes first, and must be consistent in that. It
// runs while the children are out of the tree, when their parent and siblings cannot be asked for.
bool HostTreeCtrl::SortChildren(HostTreeItem item,
                                const std::function<int(intptr_t, intptr_t)>& compare) {
    Impl& d = *impl_;
    if (!d.tree) {
        return false;
    }
    QTreeWidgetItem* under = item == kRoot ? d.tree->invisibleRootItem() : d.Find(item);
    if (under == nullptr) {
        return false;
    }
    QTreeWidgetItem* current = d.tree->currentItem();
    // Taken out of the view, the items forget whether they were open.
    std::vector<QTreeWidgetItem*> open;
    // Goes through the whole map and not just the children, since items deeper in the moved
    // subtrees lose their open state too.
    for (const auto& [handle, i] : d.items) {
        if (i->isExpanded()) {
            open.push_back(i);
        }
    }
    d.Quietly([&] {
        QList<QTreeWidgetItem*> children = under->takeChildren();
        // Stable, so children that compare equal keep their order.
        std::stable_sort(children.begin(), children.end(),
                         [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                             return compare(a->data(0, kDataRole).toLongLong(),
                                            b->data(0, kDataRole).toLongLong()) < 0;
                         });
        under->addChildren(children);
        // Only now, with the items back in the tree, does the view accept an expansion.
        for (QTreeWidgetItem* i : open) {
            i->setExpanded(true);
        }
        // Taking the children out can make the view pick another current item. It is put back
        // quietly, so the parent hears of no selection change and Impl::selected stays right.
        if (current != nullptr && d.tree->currentItem() != current) {
            d.tree->setCurrentItem(current);
        }
    });
    return true;
}

// Announces the remaining items with kDeleteItem, deepest first, while they can still be read, and
// then lets the base class go on.
void HostTreeCtrl::OnDestroy() {
    Impl& d = *impl_;
    if (d.tree) {
        std::vector<std::pair<HostTreeItem, intptr_t>> going;
        Impl::CollectDeepestFirst(d.tree->invisibleRootItem(), false, going);
        Impl::NotifyDeletes(*this, going);
    }
    HostWindow::OnDestroy();
}

int HostTreeCtrl::GetIndent() const {
    return impl_->tree ? impl_->tree->indentation() : 0;
}

// Negative values become 0. Without a widget the call has no effect, and the value is not kept for
// a later one.
void HostTreeCtrl::SetIndent(int indent) {
    if (impl_->tree) {
        impl_->tree->setIndentation(std::max(0, indent));
    }
}
