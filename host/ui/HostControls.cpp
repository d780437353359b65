/*
 * Wraps Qt's stock widgets as host controls and turns their signals and events into the
 * notifications and scroll reports that a parent window expects. Each control makes its widget in
 * OnCreateWidget, and its later calls reach that widget by casting OuterWidget, some with a check
 * and some without, so the latter need a created control. Qt callbacks hold a window handle
 * instead of a pointer and look the control up when they fire, because a parent's handler may
 * destroy the control. For the same reason, code that notifies more than once looks the handle up
 * again in between. Dialog templates get their controls from the factory at the end, which picks
 * the class by a kind name.
 */
#include "host/ui/HostControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFontQt.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostDateTimeCtrl.h"
#include "host/ui/HostEditPrivate.h"
#include "host/ui/HostHeaderCtrl.h"
#include "host/ui/HostHtmlView.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostIconPrivate.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostImageListPrivate.h"
#include "host/ui/HostListBox.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostTabCtrl.h"
#include "host/ui/HostTreeCtrl.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// A slot that reaches the control by its handle, so that a signal after the control's end does
// nothing.
template <class T, class F>
auto Slot(T* self, F f) {
    // The handle is taken when the slot is made, so the control must already have one by then. The
    // cast to T is unchecked; it holds because the handle came from a T. The signal's arguments
    // are passed on after the control itself.
    return [handle = self->Handle(), f](auto&&... args) {
        if (HostWindow* w = HostWindow::FromHandle(handle)) {
            f(static_cast<T&>(*w), args...);
        }
    };
}

// Focus changes of controls, for their windows' OnSetFocus and OnKillFocus.
class FocusWatcher final : public QObject {
  public:
    // The result is false on each path, so the filter only listens and the widget still handles
    // its own focus event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // A pop-up (a combo's list, a picker's calendar, a menu) leaves a control the focus.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
                (event->type() == QEvent::FocusOut &&
                 QApplication::activePopupWidget() != nullptr)) {
                return false;
            }
            if (HostWindow* w = HostWindow::FromWidget(static_cast<QWidget*>(watched))) {
                HostWindowAccess::Focus(*w, event->type() == QEvent::FocusIn);
            }
        }
        return false;
    }
};

// The cast is unchecked: W must be the widget class, or a base of it, that the control's
// OnCreateWidget made. Before creation a null outer widget comes back as null, which some callers
// test and others dereference at once.
template <class W>
W* WidgetOf(const HostWindow& window) {
    return static_cast<W*>(window.OuterWidget());
}

}  // namespace

// One watcher serves all widgets passed here. It belongs to the application object and dies with
// it; the QPointer then reads null, so a later application in the same process gets a fresh
// watcher instead of a dangling one.
void HostWatchControlWidget(QWidget& widget) {
    static QPointer<FocusWatcher> watcher;
    if (!watcher) {
        watcher = new FocusWatcher;
        watcher->setParent(QCoreApplication::instance());
    }
    widget.installEventFilter(watcher);
}

// ---- HostButton

namespace {

// A check box whose text may wrap over several lines, drawn by the drawing layer's text layout
// so that it breaks where HostFont::TextExtent measures.
class CheckBoxWidget final : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

    // The copy that paintEvent measures and draws with. HostButton::SetFont sets it together with
    // the widget's own QFont, so that the style and the drawing layer agree.
    HostFont font = HostFonts::Stock(HostStockFont::Gui);
    bool multiLine = false;

    // The area the style leaves for the label beside the box, in widget coordinates. Painting
    // wraps the text to this width, and HostButton::GetTextRect reports the same area.
    QRect TextRect() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!multiLine) {
            QCheckBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // With the text cleared, the style draws the box and its states but no label; the label
        // follows below through the canvas. Leaving the text in would paint it twice.
        option.text.clear();
        painter.drawControl(QStyle::CE_CheckBox, option);
        auto canvas = HostCanvas::OverPainter(painter);
        if (canvas == nullptr) {
            return;
        }
        canvas->SelectFont(font);
        canvas->SetBackMode(HostBackMode::Transparent);
        canvas->SetTextColor(
            HostSysColors::Get(isEnabled() ? HostSysColor::ButtonText : HostSysColor::GrayText));
        const QRect r = TextRect();
        const std::u16string label = HostFromQString(text());
        // The height depends on the width, since the text wraps. In a rectangle 50 high, a text 30
        // high starts 10 below the top; a text higher than the rectangle gives a negative offset,
        // which max turns into 0, so that its first line stays visible.
        const int32_t height = font.TextExtent(label, r.width(), HostTextFlags::kWordBreak).y;
        const int32_t top = r.top() + std::max(0, (r.height() - height) / 2);
        canvas->DrawText(label, XpRect(r.left(), top, r.left() + r.width(), r.top() + r.height()),
                         HostTextFlags::kWordBreak);
    }
    // The style's own hit area is worked out for its single-line label, so a wrapped label takes
    // clicks over the whole widget instead.
    bool hitButton(const QPoint& pos) const override {
        return multiLine ? rect().contains(pos) : QCheckBox::hitButton(pos);
    }
};

}  // namespace

HostButton::HostButton(Kind kind) : kind_(kind) {}

// Push, check and radio buttons leave the switch with button set and share the click connection
// below. A group box is no QAbstractButton and returns early, without any click notification.
QWidget* HostButton::OnCreateWidget(QWidget* parent) {
    QAbstractButton* button = nullptr;
    switch (kind_) {
        case Kind::OwnerDraw:
            return nullptr;  // a plain window, painted by OnDrawItem
        case Kind::Push:
        case Kind::DefaultPush: {
            auto* push = new QPushButton(parent);
            // Qt turns auto-default on for push buttons in a dialog, which would let the default
            // move to whichever button has the focus. Here the default changes only through
            // setDefault.
            push->setAutoDefault(false);
            push->setDefault(kind_ == Kind::DefaultPush);
            button = push;
            break;
        }
        case Kind::Check:
            button = new CheckBoxWidget(parent);
            break;
        case Kind::Radio:
            button = new QRadioButton(parent);
            break;
        case Kind::Group: {
            auto* group = new QGroupBox(parent);
            // The frame usually encloses other controls that are its siblings; mouse events pass
            // through it to what lies beneath.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
    }
    // The clicked signal comes from the user or from click(), not from setChecked, so SetCheck
    // changes the state without notifying the parent.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     Slot(this, [](HostButton& b, bool) { b.NotifyParent(HostNotify::kClicked); }));
    return button;
}

void HostButton::SetCheck(int state) {
    if (auto* b = qobject_cast<QAbstractButton*>(OuterWidget())) {
        b->setChecked(state != 0);
    }
}

// Gives 1 or 0 only. A control without a Qt button, such as an owner-drawn one or a group box,
// counts as unchecked.
int HostButton::GetCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(OuterWidget());
    return b != nullptr && b->isChecked() ? 1 : 0;
}

void HostButton::SetDefault(bool isDefault) {
    if (auto* b = qobject_cast<QPushButton*>(OuterWidget())) {
        b->setDefault(isDefault);
    }
}

// An owner-drawn button has no Qt button to press, so the hook and the notification run here
// directly. For the others, Qt's click() emits clicked, and the connection made in OnCreateWidget
// notifies the parent; a disabled Qt button ignores the call.
void HostButton::Click() {
    if (kind_ == Kind::OwnerDraw) {
        OnClick();
        NotifyParent(HostNotify::kClicked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(OuterWidget())) {
        b->click();
    }
}

void HostButton::SetState(bool pushed) {
    ShowPushed(pushed);
}

bool HostButton::GetState() const {
    return pushed_;
}

// The one place that changes pushed_. It repaints on a real change only, so the mouse and key
// handlers may call it on each move or key repeat without needless painting.
void HostButton::ShowPushed(bool pushed) {
    if (pushed_ != pushed) {
        pushed_ = pushed;
        Invalidate();
    }
}

void HostButton::OnDrawItem(HostCanvas&, const HostButtonDrawItem&) {}

void HostButton::OnClick() {}

void HostButton::OnPaint(HostCanvas& canvas) {
    if (kind_ != Kind::OwnerDraw) {
        return;
    }
    HostButtonDrawItem item;
    item.rect = GetClientRect();
    const bool focused = GetFocus() == Handle();
    // Builds the state bits for OnDrawItem. A button held down with the pointer over it, after the
    // mouse gave it the focus, gets kSelected, kFocus, kNoFocusRect and kHot: it has the focus,
    // but the drawing is told to leave out the focus rectangle.
    item.state = (pushed_ ? HostOwnerDraw::kSelected : 0) | (focused ? HostOwnerDraw::kFocus : 0) |
                 (focused && mouseFocus_ ? HostOwnerDraw::kNoFocusRect : 0) |
                 (IsEnabled() ? 0 : HostOwnerDraw::kDisabled) | (hot_ ? HostOwnerDraw::kHot : 0);
    OnDrawItem(canvas, item);
}

void HostButton::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (kind_ != Kind::OwnerDraw || button != HostMouseButton::Left) {
        return;
    }
    if (GetFocus() != Handle()) {
        // Set ahead of SetFocus, so that the repaint caused by the focus change already knows that
        // the mouse brought it. A button that had the focus before keeps the flag as it was.
        mouseFocus_ = true;
        SetFocus();
    }
    pressing_ = true;
    // The capture keeps moves and the release coming while the pointer is outside, so that
    // OnMouseMove can lift and push the button again and OnMouseUp can tell where the press ended.
    SetCapture();
    ShowPushed(GetClientRect().Contains(mouse.point));
}

void HostButton::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (kind_ != Kind::OwnerDraw || button != HostMouseButton::Left || !pressing_) {
        return;
    }
    // Cleared before the capture is released: OnCaptureLost acts only while pressing_ is set, so
    // an orderly release is not taken for a cancelled press.
    pressing_ = false;
    const bool inside = GetClientRect().Contains(mouse.point);
    ShowPushed(false);
    if (HasCapture()) {
        ReleaseCapture();
    }
    // Last, after the state and the capture are settled, since the hook and the parent may run any
    // code. A release outside the button cancels the click.
    if (inside) {
        OnClick();
        NotifyParent(HostNotify::kClicked);
    }
}

void HostButton::OnMouseDoubleClick(HostMouseButton button, const HostMouse&) {
    // The second press of a double click only tells; its release clicks nothing.
    if (kind_ == Kind::OwnerDraw && button == HostMouseButton::Left) {
        NotifyParent(HostNotify::kDoubleClicked);
    }
}

void HostButton::OnMouseMove(const HostMouse& mouse) {
    if (kind_ != Kind::OwnerDraw) {
        return;
    }
    // While the button holds the capture, moves arrive from outside too, so the position decides
    // about hot_, not the mere fact of a move.
    const bool inside = GetClientRect().Contains(mouse.point);
    if (hot_ != inside) {
        hot_ = inside;
        Invalidate();
    }
    if (pressing_) {
        ShowPushed(inside);  // pushed while the held button is over it
    }
}

void HostButton::OnMouseLeave() {
    if (kind_ == Kind::OwnerDraw && hot_) {
        hot_ = false;
        Invalidate();
    }
}

// The capture went elsewhere in the middle of a press, so the press ends without a click. A later
// release finds pressing_ cleared and does nothing.
void HostButton::OnCaptureLost() {
    if (kind_ == Kind::OwnerDraw && pressing_) {
        pressing_ = false;
        ShowPushed(false);
    }
}

// Space only pushes the button, and the click comes with its release in OnKeyUp; Return clicks at
// once. With Control or Alt held the key is left unhandled, as are other keys.
bool HostButton::OnKeyDown(HostKey key, HostModifiers modifiers) {
    if (kind_ != Kind::OwnerDraw || modifiers.Has(HostModifiers::kControl) ||
        modifiers.Has(HostModifiers::kAlt)) {
        return false;
    }
    if (key == HostKey::Space) {
        // Working the button by key ends the mouse-focus state, so from the next painting on the
        // focus rectangle is no longer suppressed.
        mouseFocus_ = false;
        keyPushed_ = true;
        ShowPushed(true);
        return true;
    }
    if (key == HostKey::Return) {
        OnClick();
        NotifyParent(HostNotify::kClicked);
        return true;
    }
    return false;
}

// The release clicks only if the press was seen here. A Space pressed in another control, or one
// whose press was dropped by OnKillFocus, does not click.
bool HostButton::OnKeyUp(HostKey key, HostModifiers) {
    if (kind_ != Kind::OwnerDraw || key != HostKey::Space || !keyPushed_) {
        return false;
    }
    keyPushed_ = false;
    ShowPushed(false);
    OnClick();
    NotifyParent(HostNotify::kClicked);
    return true;
}

void HostButton::OnSetFocus() {
    if (kind_ == Kind::OwnerDraw) {
        Invalidate();
    }
}

void HostButton::OnKillFocus() {
    if (kind_ == Kind::OwnerDraw) {
        // The next focus starts afresh: unless a mouse press brings it, the focus rectangle shows.
        // A Space still held is dropped without a click, since its release will go to another
        // window.
        mouseFocus_ = false;
        if (keyPushed_) {
            keyPushed_ = false;
            ShowPushed(false);
        }
        Invalidate();
    }
}

// Acts on check boxes only; other kinds keep their font. The font goes to the widget for the
// style's measuring and into the copy used to paint wrapped text.
void HostButton::SetFont(const HostFont& font) {
    if (auto* check = dynamic_cast<CheckBoxWidget*>(OuterWidget())) {
        check->font = font;
        check->setFont(HostToQFont(font));
        check->update();
    }
}

void HostButton::SetMultiLine(bool multiLine) {
    if (auto* check = dynamic_cast<CheckBoxWidget*>(OuterWidget())) {
        check->multiLine = multiLine;
        check->update();
    }
}

HostRect HostButton::GetTextRect() const {
    const auto* check = dynamic_cast<const CheckBoxWidget*>(OuterWidget());
    return check != nullptr ? HostFromQRect(check->TextRect()) : HostRect{};
}

// The text lives in text_ for an owner-drawn button, which has no Qt widget to hold it, and in the
// widget otherwise. So for the other kinds a text set before the widget exists is lost.
void HostButton::SetText(std::u16string_view text) {
    if (kind_ == Kind::OwnerDraw) {
        text_ = text;
        Invalidate();
        return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(OuterWidget())) {
        b->setText(HostToQString(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(OuterWidget())) {
        g->setTitle(HostToQString(text));
    }
}

std::u16string HostButton::GetText() const {
    if (kind_ == Kind::OwnerDraw) {
        return text_;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(OuterWidget())) {
        return HostFromQString(b->text());
    }
    if (auto* g = qobject_cast<QGroupBox*>(OuterWidget())) {
        return HostFromQString(g->title());
    }
    return {};
}

// ---- HostStatic

HostStatic::HostStatic(Kind kind) : kind_(kind) {}

namespace {

// The text as it shows without a mnemonic: "&&" gives "&", a single "&" goes.
QString WithoutPrefix(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and copies whatever follows it, even another mark. "Save && &Exit"
        // becomes "Save & Exit": in "&&" the first goes and the second is copied, and in "&E" only
        // the E is. A mark at the very end has nothing to follow it and is dropped.
        if (text[i] == u'&') {
            if (++i == text.size()) {
                break;
            }
        }
        shown += text[i];
    }
    return shown;
}

}  // namespace

QWidget* HostStatic::OnCreateWidget(QWidget* parent) {
    const bool text = kind_ == Kind::Text || kind_ == Kind::TextNoPrefix;
    auto* label = new QLabel(parent);
    label->setFocusPolicy(Qt::NoFocus);
    // Without this, QLabel would guess the format and could show a text that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    // Both text kinds wrap and start at the top left; icons and bitmaps are centred in the label.
    label->setWordWrap(text);
    label->setAlignment(text ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    return label;
}

// text_ keeps the text as given, marks included, and GetText returns it; the label may show a
// stripped form. As the text is kept apart from the widget, it may be set before the label exists,
// though ShowText then shows nothing.
void HostStatic::SetText(std::u16string_view text) {
    text_ = std::u16string(text);
    ShowText();
}

std::u16string HostStatic::GetText() const {
    return text_;
}

void HostStatic::SetBuddy(HostWindow* buddy) {
    // The buddy is kept by handle, so that one destroyed later reads as no buddy in ShowText.
    buddy_ = buddy != nullptr ? buddy->Handle() : HostWindowHandle();
    ShowText();
}

bool HostStatic::HasPrefix() const {
    return kind_ == Kind::Text && text_.find(u'&') != std::u16string::npos;
}

// Works out the label's text and Qt buddy from text_ and buddy_, and runs again when either is
// set. With "&Name", a buddy that has a widget gives an underlined N and a shortcut that moves the
// focus there; without such a buddy the label shows "Name". For TextNoPrefix the Qt buddy is
// cleared, so the mark appears literally.
void HostStatic::ShowText() {
    auto* label = qobject_cast<QLabel*>(OuterWidget());
    if (label == nullptr) {
        return;
    }
    // QLabel takes "&" as a prefix only when it has a buddy, and shows it as it is otherwise.
    HostWindow* buddy = HostWindow::FromHandle(buddy_);
    QWidget* target = buddy != nullptr ? buddy->ClientWidget() : nullptr;
    const QString text = HostToQString(text_);
    if (!HasPrefix()) {
        label->setBuddy(nullptr);
        label->setText(text);
    } else if (target != nullptr) {
        label->setBuddy(target);
        label->setText(text);
    } else {
        label->setBuddy(nullptr);
        label->setText(WithoutPrefix(text));
    }
}

void HostStatic::SetIcon(const HostIcon& icon) {
    auto* label = qobject_cast<QLabel*>(OuterWidget());
    if (label == nullptr) {
        return;
    }
    const QIcon q = HostIconAccess::ToQIcon(icon);
    // The pixmap is made for the label's size at this moment, so the control should have its final
    // size first; a later resize does not choose another image. A null icon clears the picture.
    label->setPixmap(q.isNull() ? QPixmap() : q.pixmap(label->size()));
}

bool HostStatic::HasPicture() const {
    auto* label = qobject_cast<QLabel*>(OuterWidget());
    return label != nullptr && !label->pixmap().isNull();
}

// ---- HostEdit

HostEdit::HostEdit(Kind kind) : kind_(kind) {}

// Both widget classes get the same two hooks: one asks before a change, the other tells after it.
// Folder completion asked for before creation is applied here, to the single-line edit only.
QWidget* HostEdit::OnCreateWidget(QWidget* parent) {
    if (kind_ == Kind::MultiLine) {
        auto* edit = new HostPlainEdit(parent);
        edit->SetChangingHook(Judge());
        edit->SetChangedHook(Changed());
        return edit;
    }
    auto* edit = new HostLineEdit(parent);
    edit->SetChangingHook(Judge());
    edit->SetChangedHook(Changed());
    if (folderCompletion_) {
        edit->EnableFolderCompletion();
    }
    return edit;
}

// The hook asks OnTextChanging, and a false answer is the control's refusal of the change. When
// the handle no longer leads to a HostEdit, the change is allowed.
std::function<bool(const HostEditChange&)> HostEdit::Judge() {
    return [handle = Handle()](const HostEditChange& change) {
        auto* e = dynamic_cast<HostEdit*>(HostWindow::FromHandle(handle));
        return e == nullptr || e->OnTextChanging(change);
    };
}

std::function<void()> HostEdit::Changed() {
    return Slot(this, [](HostEdit& e) {
        // OnTextChanged may destroy the control, so the handle is copied first and looked up again
        // before the parent is notified. Comparing with the address of e makes sure that it is
        // still the same control.
        const HostWindowHandle handle = e.Handle();
        e.OnTextChanged();
        if (HostWindow::FromHandle(handle) == &e) {
            e.NotifyParent(HostNotify::kChange);
        }
    });
}

uint32_t HostEdit::WantedKeys() const {
    // Tab and Esc stay the dialog's (Tab not while a completion is offered); a multi-line edit
    // keeps Enter for its new lines.
    const auto* line = dynamic_cast<const HostLineEdit*>(OuterWidget());
    // Worked out on each call, because the completion offer can come and go between calls. A
    // multi-line edit is no HostLineEdit, so it does not ask for Tab.
    return HostWantedKeys::kChars | HostWantedKeys::kArrows |
           (kind_ == Kind::MultiLine ? HostWantedKeys::kReturn : 0) |
           (line != nullptr && !line->Offer().isEmpty() ? HostWantedKeys::kTab : 0);
}

bool HostEdit::OnTextChanging(const HostEditChange&) {
    return true;
}

void HostEdit::OnTextChanged() {}

void HostEdit::Clear() {
    if (auto* line = dynamic_cast<HostLineEdit*>(OuterWidget())) {
        line->ClearSelection();
    } else if (auto* plain = dynamic_cast<HostPlainEdit*>(OuterWidget())) {
        plain->ClearSelection();
    }
}

// Changes the left and right margins only; the top and bottom ones are read back and kept, so that
// an earlier SetTextRect holds in that direction.
void HostEdit::SetMargins(int left, int right) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        const QMargins m = line->textMargins();
        line->setTextMargins(left, m.top(), right, m.bottom());
    } else if (auto* plain = dynamic_cast<HostPlainEdit*>(OuterWidget())) {
        const QMargins m = plain->TextMargins();
        plain->SetTextMargins(QMargins(left, m.top(), right, m.bottom()));
    }
}

// Turns a rectangle in the widget's coordinates into four margins. In an edit 200 by 24, the
// rectangle 4, 2, 180, 22 gives margins of 4 left, 2 top, 20 right and 2 bottom. With a frame of
// 1, a multi-line edit gets 3, 1, 19 and 1. The margins follow from the present size, so set the
// size first; after a resize the margins stay and the rectangle does not.
void HostEdit::SetTextRect(const HostRect& rect) {
    QWidget* w = OuterWidget();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setTextMargins(rect.left, rect.top, std::max(0, w->width() - rect.right),
                             std::max(0, w->height() - rect.bottom));
    } else if (auto* plain = dynamic_cast<HostPlainEdit*>(w)) {
        // Each side's margin inside the frame.
        const int frame = plain->frameWidth();
        plain->SetTextMargins(QMargins(std::max(0, rect.left - frame),
                                       std::max(0, rect.top - frame),
                                       std::max(0, w->width() - rect.right - frame),
                                       std::max(0, w->height() - rect.bottom - frame)));
    }
}

void HostEdit::SetInputMethodEnabled(bool enabled) {
    if (QWidget* w = OuterWidget()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, enabled);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            // The viewport is a widget of its own with its own attributes, so both are set to keep
            // them in agreement.
            plain->viewport()->setAttribute(Qt::WA_InputMethodEnabled, enabled);
        }
    }
}

void HostEdit::SetFont(const HostFont& font) {
    if (QWidget* w = OuterWidget()) {
        w->setFont(HostToQFont(font));
    }
}

void HostEdit::SetRightAligned(bool right) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        line->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

void HostEdit::EnableFolderCompletion() {
    // Remembered so that the call works on either side of creation: OnCreateWidget reads the flag,
    // and an edit that exists already is switched on at once.
    folderCompletion_ = true;
    if (auto* line = dynamic_cast<HostLineEdit*>(OuterWidget())) {
        line->EnableFolderCompletion();
    }
}

// Replaces the whole text, which in Qt also empties the undo history and the selection.
void HostEdit::SetText(std::u16string_view text) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        line->setText(HostToQString(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(OuterWidget())) {
        plain->setPlainText(HostToQString(text));
    }
}

std::u16string HostEdit::GetText() const {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        return HostFromQString(line->text());
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(OuterWidget())) {
        return HostFromQString(plain->toPlainText());
    }
    return {};
}

void HostEdit::SetLimitText(int limit) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        // Zero or less means no limit of one's own and gives 32767, QLineEdit's default. A text
        // longer than the new limit is cut to it. Multi-line edits take no limit here.
        line->setMaxLength(limit > 0 ? limit : 32767);
    }
}

void HostEdit::SetReadOnly(bool readOnly) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        line->setReadOnly(readOnly);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(OuterWidget())) {
        plain->setReadOnly(readOnly);
    }
}

// Selects from start up to, but not including, end; a negative end means the end of the text. In
// "hello", 2 and 4 select "ll", and 2 and -1 select "llo".
void HostEdit::SetSelection(int start, int end) {
    if (auto* line = qobject_cast<QLineEdit*>(OuterWidget())) {
        if (end < 0) {
            end = static_cast<int>(line->text().size());
        }
        // QLineEdit wants a length instead of an end, so 2 and 5 become start 2, length 3. An end
        // before the start gives a negative length, which selects backwards.
        line->setSelection(start, end - start);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(OuterWidget())) {
        QTextCursor cursor = plain->textCursor();
        const int length = static_cast<int>(plain->toPlainText().size());
        // The first call places both anchor and cursor, the second moves the cursor alone and so
        // spans the selection. QTextCursor refuses positions outside the document, hence the
        // clamping.
        cursor.setPosition(std::clamp(start, 0, length));
        cursor.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

void HostEdit::OnSetFocus() {
    NotifyParent(HostNotify::kSetFocus);
}

void HostEdit::OnKillFocus() {
    NotifyParent(HostNotify::kKillFocus);
}

// ---- HostComboBox

namespace {

// Qt's combo box, telling its window when the list opens and closes.
class HostQComboBox final : public QComboBox {
  public:
    HostQComboBox(QWidget* parent, HostWindowHandle window) : QComboBox(parent), window_(window) {}

    void showPopup() override {
        // The parent hears of the opening before the list is up, so it can still fill or change
        // the rows. Its handler may also end the window, in which case no list is opened.
        if (auto* w = HostWindow::FromHandle(window_)) {
            w->NotifyParent(HostNotify::kDropDown);
        }
        if (HostWindow::FromHandle(window_) != nullptr) {
            QComboBox::showPopup();
        }
    }
    void hidePopup() override {
        // Read before the base call, which hides the list. Qt may call hidePopup on a closed combo
        // as well, and that must neither send kCloseUp nor count as a closing.
        const bool shown = view() != nullptr && view()->isVisible();
        QComboBox::hidePopup();
        if (!shown) {
            return;
        }
        // A choice from the list is activated right after the list closes, within this event.
        closedAt_ = ++closings_;
        // The queued call runs once the current event is done and ends the time in which an
        // activation counts as a choice from the list. Each closing has its own number: the call
        // for closing 3 clears closedAt_ if it is still 3, but if closing 4 has come in between,
        // it leaves the 4 alone.
        QMetaObject::invokeMethod(
            this, [this, at = closings_] { closedAt_ = at == closedAt_ ? 0 : closedAt_; },
            Qt::QueuedConnection);
        if (auto* w = HostWindow::FromHandle(window_)) {
            w->NotifyParent(HostNotify::kCloseUp);
        }
    }
    // True once when an activation is the choice that closed the list.
    bool TakeChoiceFromList() { return std::exchange(closedAt_, 0) != 0; }
    // The edit's folder completion on offer.
    HostLineEdit* Offering() const {
        // Null for a combo without an edit, for an edit of another class and for one whose offer
        // is empty, so callers test a single pointer.
        auto* line = dynamic_cast<HostLineEdit*>(lineEdit());
        return line != nullptr && !line->Offer().isEmpty() ? line : nullptr;
    }

  protected:
    // Caught here and not in keyPressEvent, because QWidget's event handling uses Tab to move the
    // focus before keyPressEvent would see it. Tab with a modifier, or without an offer, goes on
    // to Qt.
    bool event(QEvent* event) override {
        // Tab takes the edit's offer before the focus moves on.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
                if (HostLineEdit* line = Offering()) {
                    line->TakeOffer();
                    return true;
                }
            }
        }
        return QComboBox::event(event);
    }

  private:
    HostWindowHandle window_;
    uint64_t closings_ = 0;
    uint64_t closedAt_ = 0;  // the closing an activation may still follow; 0: none
};

// Roles of their own for what the combo keeps with a row, clear of Qt::UserRole, where SetItemData
// puts the caller's value.
constexpr int kComboImageRole = Qt::UserRole + 10;   // image, selected image, overlay
constexpr int kComboIndentRole = Qt::UserRole + 11;  // steps

// Rows of the list stand in by their indent.
class ComboIndentDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The option is copied because it arrives const; moving the left edge shifts the row's
        // icon and text together. An indent of 2 starts the row two kIndentStep further right.
        QStyleOptionViewItem row = option;
        row.rect.setLeft(row.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, row, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Adds the width that paint takes away, so that indented text still fits the row.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
    }

  private:
    static int Indent(const QModelIndex& index) {
        // A row without an indent has no value in this role, and an empty QVariant reads as 0.
        return index.data(kComboIndentRole).toInt() * HostComboBox::kIndentStep;
    }
};

}  // namespace

HostComboBox::HostComboBox(Kind kind) : kind_(kind) {}

// For the editable kind, setEditable makes a plain line edit first, and setLineEdit then replaces
// it with a HostLineEdit, which can offer folder completions. The combo owns the edit.
QWidget* HostComboBox::OnCreateWidget(QWidget* parent) {
    auto* combo = new HostQComboBox(parent, Handle());
    combo->setEditable(kind_ == Kind::Edit);
    if (kind_ == Kind::Edit) {
        auto* line = new HostLineEdit(combo);
        if (folderCompletion_) {
            line->EnableFolderCompletion();
        }
        combo->setLineEdit(line);
    }
    // Otherwise Qt would add a typed text to the list as a new row when Enter is pressed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A choice from the list: the list has closed (kCloseUp), then the choice is final
    // (kSelEndOk) and the selection new; a choice by the keys on the closed combo is only new.
    QObject::connect(combo, &QComboBox::activated, combo, Slot(this, [combo](HostComboBox& c, int) {
                         // Qt emits activated for the user's choices only, so SetCurSel sends no
                         // notification. The handle is looked up between the two notifications, as
                         // the first handler may end the control.
                         const HostWindowHandle handle = c.Handle();
                         if (combo->TakeChoiceFromList()) {
                             c.NotifyParent(HostNotify::kSelEndOk);
                         }
                         if (HostWindow::FromHandle(handle) == &c) {
                             c.NotifyParent(HostNotify::kSelChange);
                         }
                     }));
    if (combo->lineEdit() != nullptr) {
        // textEdited reports the user's edits and not setText, so HostComboBox::SetText does not
        // send kEditChange.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         Slot(this, [](HostComboBox& c, const QString&) {
                             c.NotifyParent(HostNotify::kEditChange);
                         }));
    }
    return combo;
}

// Returns the new row's index, counted from 0. Qt makes the first row of an empty combo current by
// itself, so set the selection after filling.
int HostComboBox::AddString(std::u16string_view text) {
    auto* combo = WidgetOf<QComboBox>(*this);
    combo->addItem(HostToQString(text));
    return combo->count() - 1;
}

int HostComboBox::InsertString(int index, std::u16string_view text) {
    auto* combo = WidgetOf<QComboBox>(*this);
    // An index outside the list appends: with three rows, both -1 and 7 become 3, and the index
    // really used is returned.
    if (index < 0 || index > combo->count()) {
        index = combo->count();
    }
    combo->insertItem(index, HostToQString(text));
    return index;
}

void HostComboBox::DeleteString(int index) {
    WidgetOf<QComboBox>(*this)->removeItem(index);
}

void HostComboBox::ResetContent() {
    WidgetOf<QComboBox>(*this)->clear();
}

int HostComboBox::GetCount() const {
    return WidgetOf<QComboBox>(*this)->count();
}

// An index of -1 leaves no row selected, and GetCurSel then gives -1 as well.
void HostComboBox::SetCurSel(int index) {
    WidgetOf<QComboBox>(*this)->setCurrentIndex(index);
}

int HostComboBox::GetCurSel() const {
    return WidgetOf<QComboBox>(*this)->currentIndex();
}

void HostComboBox::SetItemData(int index, intptr_t data) {
    // Stored as a 64-bit integer, so that a pointer-sized value goes in and comes back whole.
    // GetItemData gives 0 for a row that has no value or does not exist.
    WidgetOf<QComboBox>(*this)->setItemData(index, QVariant::fromValue<qlonglong>(data));
}

intptr_t HostComboBox::GetItemData(int index) const {
    return static_cast<intptr_t>(WidgetOf<QComboBox>(*this)->itemData(index).toLongLong());
}

std::u16string HostComboBox::GetItemText(int index) const {
    return HostFromQString(WidgetOf<QComboBox>(*this)->itemText(index));
}

void HostComboBox::SetText(std::u16string_view text) {
    auto* combo = WidgetOf<QComboBox>(*this);
    // A combo without an edit ignores the text; its selection changes through SetCurSel only.
    if (combo->isEditable()) {
        combo->setEditText(HostToQString(text));
    }
}

std::u16string HostComboBox::GetText() const {
    return HostFromQString(WidgetOf<QComboBox>(*this)->currentText());
}

void HostComboBox::SetLimitText(int limit) {
    if (QLineEdit* edit = WidgetOf<QComboBox>(*this)->lineEdit()) {
        edit->setMaxLength(limit > 0 ? limit : 32767);
    }
}

bool HostComboBox::IsDroppedDown() const {
    const QAbstractItemView* list = WidgetOf<QComboBox>(*this)->view();
    return list != nullptr && list->isVisible();
}

void HostComboBox::ShowDropDown(bool show) {
    auto* combo = WidgetOf<QComboBox>(*this);
    // Both ways run HostQComboBox's overrides, so opening by code sends kDropDown and closing an
    // open list sends kCloseUp, as when the user does it.
    show ? combo->showPopup() : combo->hidePopup();
}

void HostComboBox::EnableFolderCompletion() {
    folderCompletion_ = true;
    if (QWidget* w = OuterWidget()) {
        if (auto* line = dynamic_cast<HostLineEdit*>(static_cast<QComboBox*>(w)->lineEdit())) {
            line->EnableFolderCompletion();
        }
    }
}

// Rows that already have image numbers get their icons now, so the list may be set before or after
// SetItemImage. A null list clears the icons, while the numbers stay with the rows for a later
// list.
void HostComboBox::SetImageList(std::shared_ptr<const HostImageList> list) {
    images_ = std::move(list);
    auto* combo = WidgetOf<QComboBox>(*this);
    if (combo == nullptr) {
        return;
    }
    if (images_ != nullptr) {
        const HostSize size = images_->ImageSize();
        combo->setIconSize(QSize(size.cx, size.cy));
    }
    for (int i = 0; i < combo->count(); ++i) {
        UpdateIcon(i);
    }
}

bool HostComboBox::SetItemImage(int index, int image, int selectedImage, int overlay) {
    auto* combo = WidgetOf<QComboBox>(*this);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    // The three numbers are stored as one cell, which GetItemImage and UpdateIcon accept only when
    // it has exactly three entries. They are kept even while there is no image list.
    combo->setItemData(index, QVariantList{image, selectedImage, overlay}, kComboImageRole);
    UpdateIcon(index);
    return true;
}

bool HostComboBox::GetItemImage(int index, int* image, int* selectedImage, int* overlay) const {
    auto* combo = WidgetOf<QComboBox>(*this);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    // A row without images yields an empty list here. The outputs are written only on success, so
    // after false they hold what the caller put there; all three pointers must be valid.
    const QVariantList cell = combo->itemData(index, kComboImageRole).toList();
    if (cell.size() != 3) {
        return false;
    }
    *image = cell[0].toInt();
    *selectedImage = cell[1].toInt();
    *overlay = cell[2].toInt();
    return true;
}

bool HostComboBox::SetItemIndent(int index, int indent) {
    auto* combo = WidgetOf<QComboBox>(*this);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    // A negative indent counts as none. The row keeps the number of steps, and the delegate turns
    // it into pixels when it measures and paints.
    combo->setItemData(index, std::max(0, indent), kComboIndentRole);
    // Indented rows paint as plain rows (not as menu items) of the list.
    if (dynamic_cast<ComboIndentDelegate*>(combo->itemDelegate()) == nullptr) {
        // Installed with the first indent and kept for the later ones, as the check above finds
        // it. The combo is its parent and so frees it.
        combo->setItemDelegate(new ComboIndentDelegate(combo));
    }
    return true;
}

// Makes the row's icon again from its stored numbers and the present list. Without either, the
// icon is cleared, so none from an earlier list remains.
void HostComboBox::UpdateIcon(int index) {
    auto* combo = WidgetOf<QComboBox>(*this);
    const QVariantList image = combo->itemData(index, kComboImageRole).toList();
    if (images_ == nullptr || image.size() != 3) {
        combo->setItemIcon(index, QIcon());
        return;
    }
    combo->setItemIcon(
        index, HostImageListIcon(*images_, image[0].toInt(), image[1].toInt(), image[2].toInt()));
}

uint32_t HostComboBox::WantedKeys() const {
    // Tab while the edit offers a folder completion.
    const auto* combo = dynamic_cast<const HostQComboBox*>(OuterWidget());
    return combo != nullptr && combo->Offering() != nullptr ? HostWantedKeys::kTab : 0;
}

void HostComboBox::OnSetFocus() {
    // Combos report the focus under codes of their own, apart from the kSetFocus and kKillFocus
    // that edits send.
    NotifyParent(HostNotify::kComboSetFocus);
}

void HostComboBox::OnKillFocus() {
    NotifyParent(HostNotify::kComboKillFocus);
}

// ---- HostSlider

namespace {

// The thumb's size across the channel, for sliders with a fixed thumb length.
class HostThumbStyle final : public QProxyStyle {
  public:
    explicit HostThumbStyle(int length) : length_(length) {}  // over the program's look
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Both metrics are answered with the same length, so the space the style reserves across
        // the channel matches the thumb. The rest goes to the style beneath.
        if (metric == PM_SliderControlThickness || metric == PM_SliderThickness) {
            return length_;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    int length_;
};

// Qt's slider, painted through the window's hooks.
class HostQSlider final : public QSlider {
  public:
    using Hook = std::function<bool(HostCanvas&)>;
    HostQSlider(Qt::Orientation orientation, QWidget* parent, Hook custom, Hook post)
        : QSlider(orientation, parent), custom_(std::move(custom)), post_(std::move(post)) {}
    // Makes the protected initStyleOption available to HostSlider, which needs a filled option to
    // ask the style for the thumb and channel rectangles.
    QStyleOptionSlider Option() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return option;
    }
    // Down-is-left keeps Qt's keys: Left, Down and Page Down lower the position. Otherwise Down
    // and Page Down raise it as Right does (the inverted controls, which turn the wheel too),
    // and Left and Right are turned back.
    void SetDownIsLeft(bool downIsLeft) {
        setInvertedControls(!downIsLeft);
        swapLeftRight_ = !downIsLeft;
    }
    // The slider owns the style as its child, so that it outlives the widget's own end.
    void SetThumbStyle(std::unique_ptr<QStyle> style) {
        // The new style is installed before the old one is deleted, so the slider does not point
        // to a dead style in between. On the first call old is null, and deleting null does
        // nothing.
        QPointer<QStyle> old = style_;
        style_ = style.release();
        style_->setParent(this);
        setStyle(style_);
        delete old.data();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QSlider::paintEvent opens its own on the
            // same widget; Qt allows one active painter at a time.
            QPainter painter(this);
            std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
            // A true from the custom hook means that it drew the whole slider, so Qt's painting is
            // skipped. On either path the post hook draws last, over what is there, and its result
            // is not used.
            if (canvas && custom_(*canvas)) {
                post_(*canvas);
                return;
            }
        }
        QSlider::paintEvent(event);
        QPainter painter(this);
        if (std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter)) {
            post_(*canvas);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (swapLeftRight_ && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            // With inverted controls, Qt would raise the position on Left in a left-to-right
            // layout. Passed on as Right, which is inverted as well, the key lowers it again.
            QKeyEvent turned(event->type(), key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left,
                             event->modifiers(), event->text(), event->isAutoRepeat(),
                             static_cast<ushort>(event->count()));
            QSlider::keyPressEvent(&turned);
            // The caller looks at the original event, so the copy's outcome is carried back; a key
            // that the slider left alone can then still go to the parent.
            event->setAccepted(turned.isAccepted());
            return;
        }
        QSlider::keyPressEvent(event);
    }

  private:
    Hook custom_;
    Hook post_;
    bool swapLeftRight_ = false;
    QPointer<QStyle> style_;  // a child of the slider
};

}  // namespace

HostSlider::HostSlider(uint32_t sliderStyle) : sliderStyle_(sliderStyle) {}

QWidget* HostSlider::OnCreateWidget(QWidget* parent) {
    const HostWindowHandle handle = Handle();
    // The paint hooks look the slider up on each painting. When it is gone, the custom hook
    // answers false and Qt paints as usual.
    auto self = [handle] { return dynamic_cast<HostSlider*>(HostWindow::FromHandle(handle)); };
    auto* slider =
        new HostQSlider((sliderStyle_ & kVertical) ? Qt::Vertical : Qt::Horizontal, parent,
                        [self](HostCanvas& canvas) {
                            HostSlider* s = self();
                            return s != nullptr && s->OnCustomDraw(canvas);
                        },
                        [self](HostCanvas& canvas) {
                            if (HostSlider* s = self()) {
                                s->OnPostPaint(canvas);
                            }
                            return true;
                        });
    slider->SetDownIsLeft((sliderStyle_ & kDownIsLeft) != 0);
    if ((sliderStyle_ & kFixedLength) && thumbLength_ > 0) {
        slider->SetThumbStyle(std::make_unique<HostThumbStyle>(thumbLength_));
    }
    // The slider moves by itself, as the conventional control does, and reports each move.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider,
                     Slot(this, [](HostSlider& s, int action) {
                         HostScrollCode code;
                         // Actions that have no scroll code are not reported.
                         if (HostScrollCodeOfSliderAction(action, &code)) {
                             // Qt emits actionTriggered after moving sliderPosition but before
                             // value follows, so value() would still give the old position here.
                             s.Scrolled(code, WidgetOf<QSlider>(s)->sliderPosition());
                         }
                     }));
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider,
                     Slot(this, [](HostSlider& s) {
                         // Letting go of the thumb makes two reports, its final position and then
                         // the end of scrolling. The handler of the first may end the slider, so
                         // the handle is looked up before the second.
                         const HostWindowHandle handle = s.Handle();
                         s.Scrolled(HostScrollCode::ThumbPosition, WidgetOf<QSlider>(s)->value());
                         if (HostWindow::FromHandle(handle) == &s) {
                             s.Scrolled(HostScrollCode::EndScroll, WidgetOf<QSlider>(s)->value());
                         }
                     }));
    return slider;
}

// The parent hears of the move first, with this slider as the source, and then the slider's own
// hook runs, provided that the parent's handler has not destroyed it.
void HostSlider::Scrolled(HostScrollCode code, int pos) {
    const HostWindowHandle handle = Handle();
    if (HostWindow* parent = GetParent()) {
        const HostBar bar = (sliderStyle_ & kVertical) ? HostBar::Vertical : HostBar::Horizontal;
        HostWindowAccess::Scroll(*parent, bar, code, pos, this);
    }
    if (HostWindow::FromHandle(handle) == this) {
        OnReflectedScroll(code, pos);
    }
}

// False leaves the painting to Qt; an override that returns true must have drawn everything except
// what OnPostPaint adds.
bool HostSlider::OnCustomDraw(HostCanvas&) {
    return false;
}

void HostSlider::OnPostPaint(HostCanvas&) {}

void HostSlider::OnReflectedScroll(HostScrollCode, int) {}

// Takes effect only with kFixedLength. A length set before creation is kept and applied by
// OnCreateWidget. Zero, or a negative length taken as zero, installs no new style, so a thumb
// style set earlier stays.
void HostSlider::SetThumbLength(int length) {
    thumbLength_ = std::max(0, length);
    auto* slider = dynamic_cast<HostQSlider*>(OuterWidget());
    if (slider != nullptr && (sliderStyle_ & kFixedLength) && thumbLength_ > 0) {
        slider->SetThumbStyle(std::make_unique<HostThumbStyle>(thumbLength_));
        slider->update();
    }
}

HostRect HostSlider::GetThumbRect() const {
    auto* slider = dynamic_cast<HostQSlider*>(OuterWidget());
    if (slider == nullptr) {
        return {};
    }
    const QStyleOptionSlider option = slider->Option();
    // Asks the style that really paints the slider, a thumb style included, so the rectangle
    // matches the screen. It is in the slider's own coordinates, as is the channel's.
    return HostFromQRect(slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider));
}

HostRect HostSlider::GetChannelRect() const {
    auto* slider = dynamic_cast<HostQSlider*>(OuterWidget());
    if (slider == nullptr) {
        return {};
    }
    const QStyleOptionSlider option = slider->Option();
    return HostFromQRect(slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider));
}

void HostSlider::SetRange(int min, int max) {
    // A maximum below the minimum is raised to it: 10 and 5 give the range 10 to 10. Qt moves the
    // position into the new range if needed.
    WidgetOf<QSlider>(*this)->setRange(min, std::max(min, max));
}
int HostSlider::GetRangeMin() const {
    return WidgetOf<QSlider>(*this)->minimum();
}
int HostSlider::GetRangeMax() const {
    return WidgetOf<QSlider>(*this)->maximum();
}
void HostSlider::SetPos(int pos) {
    // Qt clamps the value to the range. Setting it triggers no slider action, so neither the
    // parent nor OnReflectedScroll is told.
    WidgetOf<QSlider>(*this)->setValue(pos);
}
int HostSlider::GetPos() const {
    return WidgetOf<QSlider>(*this)->value();
}
void HostSlider::SetPageSize(int page) {
    WidgetOf<QSlider>(*this)->setPageStep(page);
}
void HostSlider::SetLineSize(int line) {
    WidgetOf<QSlider>(*this)->setSingleStep(line);
}
void HostSlider::SetTickFrequency(int frequency) {
    auto* slider = WidgetOf<QSlider>(*this);
    slider->setTickInterval(frequency);
    // kBoth wins over kTop, and without either the ticks go below. Qt uses the same values for
    // above and left, and for below and right, so this serves vertical sliders too. A frequency of
    // 0 or less, or kNoTicks, hides them.
    const QSlider::TickPosition side = (sliderStyle_ & kBoth)  ? QSlider::TicksBothSides
                                       : (sliderStyle_ & kTop) ? QSlider::TicksAbove
                                                               : QSlider::TicksBelow;
    slider->setTickPosition(frequency > 0 && !(sliderStyle_ & kNoTicks) ? side : QSlider::NoTicks);
}
bool HostSlider::IsDragging() const {
    return WidgetOf<QSlider>(*this)->isSliderDown();
}

// ---- HostProgressCtrl

QWidget* HostProgressCtrl::OnCreateWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

void HostProgressCtrl::SetRange(int min, int max) {
    // Qt resets the bar when its value falls outside the new range, so set the position again
    // afterwards. A range of 0 to 0 makes Qt show a busy indicator.
    WidgetOf<QProgressBar>(*this)->setRange(min, std::max(min, max));
}
int HostProgressCtrl::GetRangeMin() const {
    return WidgetOf<QProgressBar>(*this)->minimum();
}
int HostProgressCtrl::GetRangeMax() const {
    return WidgetOf<QProgressBar>(*this)->maximum();
}
void HostProgressCtrl::SetPos(int pos) {
    auto* bar = WidgetOf<QProgressBar>(*this);
    // QProgressBar ignores a value outside its range instead of taking the nearest one, hence the
    // clamping.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
}
int HostProgressCtrl::GetPos() const {
    return WidgetOf<QProgressBar>(*this)->value();
}
void HostProgressCtrl::SetStep(int step) {
    step_ = step;
}
void HostProgressCtrl::StepIt() {
    auto* bar = WidgetOf<QProgressBar>(*this);
    int next = bar->value() + step_;
    // Past the end the bar starts again and keeps the excess: in 0 to 100, a step of 10 from 95
    // gives 105 and so 5. The clamp below catches a step longer than the range, which could still
    // end beyond the maximum, and a negative step, which stops at the minimum.
    if (next > bar->maximum()) {
        next = bar->minimum() + (next - bar->maximum());
    }
    bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
}

// ---- HostSpinCtrl

namespace {

// Up and Down in a spin's buddy press its arrows.
class HostSpinKeys final : public QObject {
  public:
    explicit HostSpinKeys(HostWindowHandle spin) : spin_(spin) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The filter belongs to the edit and may outlive the spin, so the spin is looked up for
        // each key. Once it is gone, the keys go to the edit as usual.
        auto* spin = dynamic_cast<HostSpinCtrl*>(HostWindow::FromHandle(spin_));
        if (spin == nullptr || (key != Qt::Key_Up && key != Qt::Key_Down)) {
            return false;
        }
        spin->Step(key == Qt::Key_Up ? +1 : -1);
        // The key is used up, so the edit does not move its own cursor as well.
        return true;
    }

  private:
    HostWindowHandle spin_;
};

}  // namespace

QWidget* HostSpinCtrl::OnCreateWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order matters: the layout stacks from the top, so +1 first puts the up arrow above the
    // down arrow.
    for (int delta : {+1, -1}) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        // A held arrow emits clicked again and again, and each one is a full Step with its own
        // question to the parent.
        arrow->setAutoRepeat(true);
        // The focus stays in the buddy while the arrows are pressed, so the user can go on typing.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, box,
                         Slot(this, [delta](HostSpinCtrl& s, bool) { s.Step(delta); }));
    }
    return box;
}

// A maximum below the minimum is raised to it, and the position is brought into the range. The
// buddy's text stays as it is until the number is next shown, by SetPos for example.
void HostSpinCtrl::SetRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
}

void HostSpinCtrl::GetRange(int* min, int* max) const {
    if (min != nullptr) {
        *min = min_;
    }
    if (max != nullptr) {
        *max = max_;
    }
}

void HostSpinCtrl::SetPos(int pos) {
    pos_ = std::clamp(pos, min_, max_);
    ShowInBuddy();
}

int HostSpinCtrl::GetPos() const {
    return pos_;
}

// Reads the number from the buddy and, if it is valid and in range, makes it the position.
// Otherwise, or without a buddy, the last good position is returned and error is set to true. With
// a range of 0 to 100, a position of 5 and "200" typed, it returns 5.
int HostSpinCtrl::GetPos(bool* error) {
    bool bad = true;
    if (HostEdit* buddy = GetBuddy()) {
        const QString text = HostToQString(buddy->GetText()).trimmed();
        bool number = false;
        // Plain digits are tried first. In an English locale "1,234" fails here and is then read
        // as 1234 by the locale, the form that ShowInBuddy writes.
        int value = text.toInt(&number);
        if (!number) {
            value = QLocale().toInt(text, &number);  // with the locale's thousands separators
        }
        if (number && value >= min_ && value <= max_) {
            pos_ = value;
            bad = false;
        }
    }
    if (error != nullptr) {
        *error = bad;
    }
    return pos_;
}

void HostSpinCtrl::SetBuddy(HostEdit* buddy, uint32_t flags) {
    // Buddy and flags are stored before the early return, so a buddy created later still gets its
    // number from SetPos. Its placing and its arrow keys, however, need a buddy that exists at
    // this call.
    buddy_ = buddy != nullptr ? buddy->Handle() : HostWindowHandle();
    buddyFlags_ = flags;
    if (buddy == nullptr || !buddy->IsCreated()) {
        return;
    }
    if ((flags & kAlignRight) && IsCreated()) {
        // The arrows take the buddy's right end, in the buddy's parent.
        const HostRect b = buddy->GetWindowRect();
        const int width = GetWindowRect().Width();
        HostWindow* parent = buddy->GetParent();
        const HostPoint at =
            parent != nullptr ? parent->ScreenToClient({b.left, b.top}) : HostPoint{b.left, b.top};
        // The spin keeps its width and takes it from the buddy: a buddy at 10 with width 100 and a
        // spin of width 16 give the buddy 10 to 94 and the spin 94 to 110. Both use coordinates of
        // the buddy's parent, so the spin must have the same parent.
        buddy->Move({at.x, at.y, at.x + b.Width() - width, at.y + b.Height()});
        Move({at.x + b.Width() - width, at.y, at.x + b.Width(), at.y + b.Height()});
    }
    if (flags & kArrowKeys) {
        // Up and Down in the buddy press the arrows.
        QWidget* edit = buddy->OuterWidget();
        // The edit owns the filter and frees it at its own end; the filter knows the spin by
        // handle only.
        auto* filter = new HostSpinKeys(Handle());
        filter->setParent(edit);
        edit->installEventFilter(filter);
    }
    ShowInBuddy();
}

HostEdit* HostSpinCtrl::GetBuddy() const {
    return dynamic_cast<HostEdit*>(HostWindow::FromHandle(buddy_));
}

void HostSpinCtrl::ShowInBuddy() {
    HostEdit* buddy = GetBuddy();
    if (buddy != nullptr && (buddyFlags_ & kSetBuddyInt)) {
        // The locale's thousands separators, unless kNoThousands.
        QLocale locale;
        // Some locales leave the separators out by default, the C locale among them, so they are
        // turned on explicitly. In an English locale 1234567 shows as "1,234,567", or as "1234567"
        // with kNoThousands.
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        buddy->SetText(HostFromQString((buddyFlags_ & kNoThousands) ? QString::number(pos_)
                                                                    : locale.toString(pos_)));
    }
}

// One press of an arrow or arrow key: take in what was typed, ask the parent, move, show the
// number, and report the new position as a vertical scroll. With 20 typed over a 5 in a range of 0
// to 100, Up gives 21, not 6.
void HostSpinCtrl::Step(int delta) {
    if (buddyFlags_ & kSetBuddyInt) {
        GetPos(nullptr);  // the user may have typed another number
    }
    HostSpinNotification n;
    n.code = HostSpinNotification::kDeltaPos;
    n.pos = pos_;
    n.delta = delta;
    const HostWindowHandle handle = Handle();
    // The parent is asked before anything moves. A result other than 0 refuses the step, and a
    // spin destroyed by the handler must not be touched further.
    if (NotifyParent(n) != 0 || HostWindow::FromHandle(handle) != this) {
        return;  // refused
    }
    // The step is read back from the notification, not from the parameter. At the end of the range
    // nothing changes, so the buddy is not rewritten and no scroll is reported.
    const int next = std::clamp(pos_ + n.delta, min_, max_);
    if (next == pos_) {
        return;
    }
    pos_ = next;
    ShowInBuddy();
    // Writing the buddy's text can run its change handlers, which may end this spin, so it is
    // looked up once more before the parent is told.
    if (HostWindow::FromHandle(handle) != this) {
        return;
    }
    if (HostWindow* parent = GetParent()) {
        HostWindowAccess::Scroll(*parent, HostBar::Vertical, HostScrollCode::ThumbPosition, pos_,
                                 this);
    }
}

// ---- HostSizeGrip

QWidget* HostSizeGrip::OnCreateWidget(QWidget* parent) {
    // Qt's grip works by itself: dragging it resizes the top-level window it sits in.
    return new QSizeGrip(parent);
}

// ---- templates

std::unique_ptr<HostWindow> HostMakeTemplateControl(const HostDialogControl& c) {
    // The kind is compared exactly, in lower case, and the first match decides. No kind gives an
    // owner-drawn button, so a dialog that wants one has to make it in code.
    const std::string& k = c.kind;
    if (k == "button") {
        // The template's default flag matters for push buttons only, where it picks the kind that
        // OnCreateWidget marks as the dialog's default.
        return std::make_unique<HostButton>(c.isDefault ? HostButton::Kind::DefaultPush
                                                        : HostButton::Kind::Push);
    }
    if (k == "check") {
        return std::make_unique<HostButton>(HostButton::Kind::Check);
    }
    if (k == "radio") {
        return std::make_unique<HostButton>(HostButton::Kind::Radio);
    }
    if (k == "group") {
        return std::make_unique<HostButton>(HostButton::Kind::Group);
    }
    if (k == "static") {
        return std::make_unique<HostStatic>(HostStatic::Kind::Text);
    }
    if (k == "static-noprefix") {
        return std::make_unique<HostStatic>(HostStatic::Kind::TextNoPrefix);
    }
    if (k == "icon") {
        return std::make_unique<HostStatic>(HostStatic::Kind::Icon);
    }
    if (k == "bitmap") {
        return std::make_unique<HostStatic>(HostStatic::Kind::Bitmap);
    }
    if (k == "edit") {
        return std::make_unique<HostEdit>(HostEdit::Kind::SingleLine);
    }
    if (k == "edit-multiline") {
        return std::make_unique<HostEdit>(HostEdit::Kind::MultiLine);
    }
    if (k == "combo-list") {
        return std::make_unique<HostComboBox>(HostComboBox::Kind::List);
    }
    if (k == "combo-edit") {
        return std::make_unique<HostComboBox>(HostComboBox::Kind::Edit);
    }
    if (k == "slider") {
        return std::make_unique<HostSlider>();
    }
    if (k == "progress") {
        return std::make_unique<HostProgressCtrl>();
    }
    if (k == "spin") {
        return std::make_unique<HostSpinCtrl>();
    }
    if (k == "grip") {
        return std::make_unique<HostSizeGrip>();
    }
    if (k == "header") {
        return std::make_unique<HostHeaderCtrl>();
    }
    if (k == "report") {
        return std::make_unique<HostListCtrl>();
    }
    if (k == "tree") {
        return std::make_unique<HostTreeCtrl>();
    }
    if (k == "tab") {
        return std::make_unique<HostTabCtrl>();
    }
    if (k == "date") {
        return std::make_unique<HostDateTimeCtrl>();
    }
    if (k == "time") {
        // The same class as for "date", told by its style to work with a time.
        return std::make_unique<HostDateTimeCtrl>(HostDateTimeCtrl::kTimeFormat);
    }
    if (k == "html") {
        return std::make_unique<HostHtmlView>();
    }
    if (k == "list") {
        return std::make_unique<HostListBox>();
    }
    // An unknown kind gives a plain window instead of null, so the caller gets an object for each
    // entry of the template.
    return std::make_unique<HostWindow>();
}
