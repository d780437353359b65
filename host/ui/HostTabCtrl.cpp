/*
 * Puts a Qt tab bar inside a frame widget and turns the bar's selection signal into notifications
 * for the parent. A tab lives both in the bar and in data_ at the same index, so inserting and
 * deleting change the two together. Qt signals program changes as well as clicks; the methods here
 * therefore raise the quiet flag around their own changes, and the signal handler then only
 * records the index. The bar's size hint gives its height, the top of the painted frame and the
 * offsets between display and window rectangles.
 */
#include "host/ui/HostTabCtrl.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

#include "host/ui/HostQt.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The frame around the display area.
constexpr int kFrame = 2;

// Tabs at least as wide as the control's minimum.
class TabBar final : public QTabBar {
  public:
    using QTabBar::QTabBar;
    // Zero leaves Qt's width alone, since tabSizeHint takes the larger value: with a minimum of
    // 60, a hint of 40 becomes 60 and a hint of 80 stays 80.
    int minimumTabWidth = 0;

  protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(std::max(size.width(), minimumTabWidth));
        return size;
    }
};

// The control: the tab bar across the top, the display area's frame below it.
class TabFrame final : public QWidget {
  public:
    explicit TabFrame(QWidget* parent) : QWidget(parent) {}
    TabBar* bar = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // No layout manages the bar, so it is stretched here; it is null until OnCreateWidget sets
        // it.
        if (bar != nullptr) {
            bar->setGeometry(0, 0, width(), bar->sizeHint().height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        const int top = bar != nullptr ? bar->sizeHint().height() : 0;
        // A control lower than its bar gets a frame of height 0 rather than a negative one: height
        // 20 under a bar of 24 gives 0.
        opt.rect = QRect(0, top, width(), std::max(0, height() - top));
        opt.lineWidth = kFrame;
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &painter, this);
    }
};

}  // namespace

struct HostTabCtrl::Impl {
    // QPointer becomes null when Qt deletes the widget, for example together with its parent.
    QPointer<TabFrame> frame;
    QPointer<TabBar> bar;
    int current = -1;    // the selection the parent last heard of
    bool quiet = false;  // the program changes the selection
};

HostTabCtrl::HostTabCtrl(uint32_t tabStyle)
    : tabStyle_(tabStyle), impl_(std::make_unique<Impl>()) {}

HostTabCtrl::~HostTabCtrl() {
    // Runs while impl_ still exists, because the teardown may reach it.
    Destroy();
}

QWidget* HostTabCtrl::OnCreateWidget(QWidget* parent) {
    auto* frame = new TabFrame(parent);
    auto* bar = new TabBar(frame);
    frame->bar = bar;
    bar->setExpanding(false);
    bar->setDrawBase(false);
    bar->setUsesScrollButtons(true);
    bar->setFocusPolicy((tabStyle_ & kFocusNever) ? Qt::NoFocus : Qt::TabFocus);
    frame->setFocusPolicy(Qt::NoFocus);
    impl_->frame = frame;
    impl_->bar = bar;
    impl_->current = -1;
    impl_->quiet = false;
    data_.clear();
    const HostWindowHandle handle = Handle();
    // The handler holds the handle instead of the object and looks the control up for each signal,
    // so a late signal finds nothing rather than a dead pointer.
    QObject::connect(bar, &QTabBar::currentChanged, bar, [handle](int index) {
        auto* tabs = dynamic_cast<HostTabCtrl*>(HostWindow::FromHandle(handle));
        if (tabs == nullptr) {
            return;
        }
        Impl& d = *tabs->impl_;
        if (d.quiet) {
            d.current = index;
            return;
        }
        // The bar already shows the new tab at this point, so the old one can only come from the
        // recorded index.
        const int before = d.current;
        HostNotification changing;
        changing.code = kSelChanging;
        if (tabs->NotifyParent(changing) != 0) {
            // The parent's handler may have destroyed the control, so it is looked up again before
            // it is touched. SetCurSel works quietly, so putting the old tab back sends no second
            // round of notifications.
            if (HostWindow::FromHandle(handle) == tabs) {
                tabs->SetCurSel(before);
            }
            return;
        }
        if (HostWindow::FromHandle(handle) != tabs) {
            return;
        }
        d.current = index;
        HostNotification change;
        change.code = kSelChange;
        tabs->NotifyParent(change);
    });
    return frame;
}

int HostTabCtrl::OnCreate() {
    // Siblings laid over the display area stay visible above the control.
    OuterWidget()->lower();
    return 0;
}

int HostTabCtrl::InsertItem(int index, std::u16string_view text, intptr_t data) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!impl_->bar) {
        return -1;
    }
    // A negative index also appends: with three tabs, -1 and 7 both become 3.
    if (index < 0 || index > GetItemCount()) {
        index = GetItemCount();
    }
    data_.insert(data_.begin() + index, data);
    // The old value is restored instead of false, so a call nested in another quiet change doesn't
    // end the outer one.
    const bool before = impl_->quiet;
    impl_->quiet = true;
    impl_->bar->insertTab(index, HostToQString(text));
    impl_->quiet = before;
    // An insertion can move the selection without a click: with tab 1 selected, inserting at 0
    // makes it 2.
    impl_->current = impl_->bar->currentIndex();
    if (impl_->frame) {
        // The size hint can change with the tabs while the frame keeps its size, so no resize
        // event would do this.
        impl_->bar->setGeometry(0, 0, impl_->frame->width(), impl_->bar->sizeHint().height());
        impl_->frame->update();
    }
    return index;
}

bool HostTabCtrl::DeleteItem(int index) {
    if (!Valid(index)) {
        return false;
    }
    data_.erase(data_.begin() + index);
    const bool before = impl_->quiet;
    impl_->quiet = true;
    // Removing the selected tab makes Qt select another one, which the quiet flag keeps from the
    // parent.
    impl_->bar->removeTab(index);
    impl_->quiet = before;
    impl_->current = impl_->bar->currentIndex();
    return true;
}

void HostTabCtrl::DeleteAllItems() {
    while (GetItemCount() > 0) {
        // Going from the end keeps the remaining indexes unchanged.
        DeleteItem(GetItemCount() - 1);
    }
}

int HostTabCtrl::GetItemCount() const {
    return static_cast<int>(data_.size());
}

bool HostTabCtrl::SetItemText(int index, std::u16string_view text) {
    if (!Valid(index)) {
        return false;
    }
    impl_->bar->setTabText(index, HostToQString(text));
    return true;
}

std::u16string HostTabCtrl::GetItemText(int index) const {
    return Valid(index) ? HostFromQString(impl_->bar->tabText(index)) : std::u16string();
}

bool HostTabCtrl::SetItemData(int index, intptr_t data) {
    if (!Valid(index)) {
        return false;
    }
    data_[static_cast<size_t>(index)] = data;
    return true;
}

intptr_t HostTabCtrl::GetItemData(int index) const {
    // 0 can mean a bad index or a stored 0.
    return Valid(index) ? data_[static_cast<size_t>(index)] : 0;
}

int HostTabCtrl::GetCurSel() const {
    return impl_->bar ? impl_->bar->currentIndex() : -1;
}

int HostTabCtrl::SetCurSel(int index) {
    if (!Valid(index)) {
        return -1;
    }
    const int before = GetCurSel();
    const bool quiet = impl_->quiet;
    impl_->quiet = true;
    impl_->bar->setCurrentIndex(index);
    impl_->quiet = quiet;
    impl_->current = index;
    return before;
}

int HostTabCtrl::SetMinTabWidth(int width) {
    if (!impl_->bar) {
        return 0;
    }
    const int before = impl_->bar->minimumTabWidth;
    impl_->bar->minimumTabWidth = std::max(0, width);
    // The bar asks the sizes again when a tab changes.
    for (int i = 0; i < GetItemCount(); ++i) {
        impl_->bar->setTabText(i, impl_->bar->tabText(i));
    }
    if (impl_->frame) {
        impl_->bar->setGeometry(0, 0, impl_->frame->width(), impl_->bar->sizeHint().height());
    }
    return before;
}

int HostTabCtrl::TabBarHeight() const {
    return impl_->bar ? impl_->bar->sizeHint().height() : 0;
}

HostRect HostTabCtrl::DisplayRect(const HostRect& window) const {
    const int top = TabBarHeight();
    // With a bar 24 high, the window (0, 0, 200, 100) gives (2, 26, 198, 98); WindowRect turns
    // that back into the first rectangle.
    return {window.left + kFrame, window.top + top + kFrame, window.right - kFrame,
            window.bottom - kFrame};
}

HostRect HostTabCtrl::WindowRect(const HostRect& display) const {
    const int top = TabBarHeight();
    return {display.left - kFrame, display.top - top - kFrame, display.right + kFrame,
            display.bottom + kFrame};
}

HostRect HostTabCtrl::GetItemRect(int index) const {
    if (!Valid(index)) {
        return {};
    }
    // Qt gives the rectangle relative to the bar; adding the bar's position makes it relative to
    // the control. HitTest subtracts the same offset.
    const QRect r = impl_->bar->tabRect(index).translated(impl_->bar->pos());
    return HostFromQRect(r);
}

int HostTabCtrl::HitTest(HostPoint point) const {
    if (!impl_->bar) {
        return -1;
    }
    return impl_->bar->tabAt(QPoint(point.x, point.y) - impl_->bar->pos());
}
