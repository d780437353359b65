#include "host/ui/HostTreeCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "host/ui/HostQt.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

// Notes what the user does to the tree, so that a selection change can say how it came, and
// tells the parent of right clicks.
class InputFilter final : public QObject {
  public:
    InputFilter(HostWindowHandle tree, std::function<void(int)> action,
                std::function<void(QMouseEvent&)> rightClick)
        : tree_(tree), action_(std::move(action)), rightClick_(std::move(rightClick)) {}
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

struct HostTreeCtrl::Impl {
    QPointer<QTreeWidget> tree;
    std::unordered_map<HostTreeItem, QTreeWidgetItem*> items;
    HostTreeItem next = 1;
    int quiet = 0;              // the layer itself changes selection or expansion
    int action = kUnknown;      // how the next user selection came
    HostTreeItem selected = 0;  // the selection the parent last heard of

    QTreeWidgetItem* Find(HostTreeItem h) const {
        auto it = items.find(h);
        return it != items.end() ? it->second : nullptr;
    }
    static HostTreeItem HandleOf(const QTreeWidgetItem* item) {
        return item != nullptr ? item->data(0, kHandleRole).toULongLong() : 0;
    }
    void Forget(QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            Forget(item->child(i));
        }
        items.erase(HandleOf(item));
    }
    template <class F>
    void Quietly(F f) {
        ++quiet;
        f();
        --quiet;
    }
};

HostTreeCtrl::HostTreeCtrl() : impl_(std::make_unique<Impl>()) {}

HostTreeCtrl::~HostTreeCtrl() {
    Destroy();
}

QWidget* HostTreeCtrl::OnCreateWidget(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->setExpandsOnDoubleClick(true);
    impl_->tree = tree;
    impl_->items.clear();
    impl_->quiet = 0;
    impl_->selected = 0;
    const HostWindowHandle handle = Handle();
    auto self = [handle]() { return dynamic_cast<HostTreeCtrl*>(HostWindow::FromHandle(handle)); };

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
            n.itemOld = d.selected;
            n.itemNew = Impl::HandleOf(now);
            n.dataNew = t->GetItemData(n.itemNew);
            d.action = kUnknown;
            if (t->NotifyParent(n) != 0) {
                if (HostWindow::FromHandle(handle) == t) {
                    // Back to the old item now, and once more after the view has finished
                    // the click that moved it (which selects the clicked row afterwards).
                    auto restore = [handle] {
                        auto* tt = dynamic_cast<HostTreeCtrl*>(HostWindow::FromHandle(handle));
                        if (tt == nullptr) {
                            return;
                        }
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
            t->impl_->selected = n.itemNew;
            n.code = kSelChanged;
            t->NotifyParent(n);
        });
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
            const QPoint p = t->OuterWidget()->mapFromGlobal(e.globalPosition().toPoint());
            HostTreeNotification n;
            n.code = kRightClick;
            n.point = {p.x(), p.y()};
            n.itemNew = t->HitTest(n.point);
            n.dataNew = t->GetItemData(n.itemNew);
            t->NotifyParent(n);
        });
    filter->setParent(tree);
    tree->viewport()->installEventFilter(filter);
    tree->installEventFilter(filter);
    return tree;
}

uint32_t HostTreeCtrl::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kChars;
}

HostTreeItem HostTreeCtrl::InsertItem(std::u16string_view text, HostTreeItem parent,
                                      HostTreeItem after, intptr_t data) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Impl& d = *impl_;
    if (!d.tree) {
        return 0;
    }
    QTreeWidgetItem* under = parent == kRoot ? d.tree->invisibleRootItem() : d.Find(parent);
    if (under == nullptr) {
        return 0;
    }
    int index = under->childCount();
    if (after == kFirst) {
        index = 0;
    } else if (after != kLast) {
        QTreeWidgetItem* sibling = d.Find(after);
        if (sibling == nullptr || sibling->parent() != (parent == kRoot ? nullptr : under)) {
            return 0;
        }
        index = under->indexOfChild(sibling) + 1;
    }
    const HostTreeItem handle = d.next++;
    auto* item = new QTreeWidgetItem;
    item->setText(0, HostToQString(text));
    item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(handle));
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    d.Quietly([&] { under->insertChild(index, item); });
    d.items[handle] = item;
    return handle;
}

bool HostTreeCtrl::DeleteItem(HostTreeItem item) {
    Impl& d = *impl_;
    QTreeWidgetItem* i = d.Find(item);
    if (i == nullptr) {
        return false;
    }
    d.Forget(i);
    d.Quietly([&] { delete i; });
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
    d.Quietly([&] { d.tree->clear(); });
    d.items.clear();
    d.selected = 0;
}

int HostTreeCtrl::GetCount() const {
    return static_cast<int>(impl_->items.size());
}

HostTreeItem HostTreeCtrl::GetRootItem() const {
    return impl_->tree ? Impl::HandleOf(impl_->tree->topLevelItem(0)) : 0;
}

HostTreeItem HostTreeCtrl::GetParentItem(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? Impl::HandleOf(i->parent()) : 0;
}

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
    QTreeWidgetItem* parent =
        i->parent() != nullptr ? i->parent() : impl_->tree->invisibleRootItem();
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

intptr_t HostTreeCtrl::GetItemData(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    return i != nullptr ? static_cast<intptr_t>(i->data(0, kDataRole).toLongLong()) : 0;
}

bool HostTreeCtrl::SetHasChildren(HostTreeItem item, bool hasChildren) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    i->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return true;
}

HostTreeItem HostTreeCtrl::GetSelectedItem() const {
    return impl_->tree ? Impl::HandleOf(impl_->tree->currentItem()) : 0;
}

bool HostTreeCtrl::SelectItem(HostTreeItem item) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Impl& d = *impl_;
    if (!d.tree || (item != 0 && d.Find(item) == nullptr)) {
        return false;
    }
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
    if (NotifyParent(n) != 0 || HostWindow::FromHandle(handle) != this) {
        return false;
    }
    QTreeWidgetItem* i = impl_->Find(item);
    impl_->Quietly([&] {
        impl_->tree->setCurrentItem(i);
        if (i == nullptr) {
            impl_->tree->clearSelection();
        }
    });
    impl_->selected = item;
    n.code = kSelChanged;
    NotifyParent(n);
    return true;
}

bool HostTreeCtrl::Expand(HostTreeItem item, int code) {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return false;
    }
    const bool open = code == kToggle ? !i->isExpanded() : code == kExpand;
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
    if ((i = impl_->Find(item)) == nullptr) {
        return false;
    }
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
    impl_->Quietly([&] { impl_->tree->scrollToItem(i); });
    return true;
}

HostRect HostTreeCtrl::GetItemRect(HostTreeItem item) const {
    QTreeWidgetItem* i = impl_->Find(item);
    if (i == nullptr) {
        return {};
    }
    const QRect r = impl_->tree->visualItemRect(i);
    return r.isValid() ? HostFromQRect(r.translated(impl_->tree->viewport()->pos())) : HostRect{};
}

HostTreeItem HostTreeCtrl::HitTest(HostPoint point) const {
    if (!impl_->tree) {
        return 0;
    }
    return Impl::HandleOf(
        impl_->tree->itemAt(QPoint(point.x, point.y) - impl_->tree->viewport()->pos()));
}

int HostTreeCtrl::GetIndent() const {
    return impl_->tree ? impl_->tree->indentation() : 0;
}

void HostTreeCtrl::SetIndent(int indent) {
    if (impl_->tree) {
        impl_->tree->setIndentation(std::max(0, indent));
    }
}
