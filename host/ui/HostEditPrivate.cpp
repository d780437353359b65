/*
 * Puts a gate around what the user does to a line or plain-text edit. The input handlers run Qt's
 * own handling inside Guarded, which compares the text before and after and shows the difference
 * to the changing hook; a refusal restores the old text and selection, otherwise the changed hook
 * runs. While guarding_ is set the textChanged connection keeps quiet, so a user's change is
 * reported once, after the verdict, and a program's change directly. The line edit also keeps
 * offer_, a folder completion computed after typing, painted behind the text and taken by Tab.
 */
#include "host/ui/HostEditPrivate.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <memory>
#include <utility>

#include "host/ui/HostQt.h"

namespace {

// What a key press does to the text, as its source.
HostEditChange::Source SourceOfKey(QKeyEvent& key) {
    if (key.matches(QKeySequence::Paste)) {
        return HostEditChange::kPasted;
    }
    // Shift+Delete is a Cut key on some platforms, so this test has to come before the one for the
    // Delete key.
    if (key.matches(QKeySequence::Cut)) {
        return HostEditChange::kCut;
    }
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete ||
        key.matches(QKeySequence::DeleteStartOfWord) ||
        key.matches(QKeySequence::DeleteEndOfWord) || key.matches(QKeySequence::DeleteEndOfLine) ||
        key.matches(QKeySequence::DeleteCompleteLine)) {
        return HostEditChange::kDeleted;
    }
    // Keys that change nothing land here too; Guarded drops them because the text stays the same.
    // Undo and redo keys also count as typed.
    return HostEditChange::kTyped;
}

// What the chosen item of an edit's standard menu does to the text, as its source.
HostEditChange::Source SourceOfMenuItem(const QAction* chosen) {
    // A menu closed without a choice gives null and so an empty name; the source returned then is
    // not used, as the text is unchanged.
    const QString name = chosen != nullptr ? chosen->objectName() : QString();
    if (name == QLatin1String("edit-paste")) {
        return HostEditChange::kPasted;
    }
    if (name == QLatin1String("edit-cut")) {
        return HostEditChange::kCut;
    }
    if (name == QLatin1String("edit-delete")) {
        return HostEditChange::kCleared;
    }
    return HostEditChange::kTyped;  // undo and redo
}

}  // namespace

// Finds the common head, then the common tail of what is left. From "abc" to "abXc" the head is 2
// and the tail 1, so inserted is "X". A pure deletion leaves inserted empty.
HostEditChange HostEditChangeOf(const QString& before, const QString& after,
                                HostEditChange::Source source) {
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) {
        ++head;
    }
    qsizetype tail = 0;
    // The tail may not run into the head. From "aa" to "aaa" the head is 2, so the tail stays 0
    // and inserted is "a"; unbounded, the tail would be 2 and the length 3 - 2 - 2 negative.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    HostEditChange change;
    change.before = HostFromQString(before);
    change.after = HostFromQString(after);
    change.inserted = HostFromQString(after.mid(head, after.size() - head - tail));
    change.source = source;
    return change;
}

HostLineEdit::HostLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
        if (!guarding_) {
            Changed();
        }
    });
}

void HostLineEdit::SetChangingHook(std::function<bool(const HostEditChange&)> hook) {
    changing_ = std::move(hook);
}

void HostLineEdit::SetChangedHook(std::function<void()> hook) {
    changed_ = std::move(hook);
}

void HostLineEdit::Changed() {
    if (changed_) {
        changed_();
    }
}

template <class Action>
void HostLineEdit::Guarded(Action action) {
    // A nested action just runs: the outer call holds the text from before and judges the whole
    // change with its own source.
    if (guarding_) {
        action();
        return;
    }
    const QString before = text();
    const int cursor = cursorPosition();
    // This is -1 without a selection, so the restore below goes by the length and not by the
    // start.
    const int selStart = selectionStart();
    const int selLength = selectedText().size();
    guarding_ = true;
    const HostEditChange::Source source = action();
    // Cleared before the hooks run, so a text that a hook sets itself is reported as a program's
    // change.
    guarding_ = false;
    const QString after = text();
    // Cursor moves, copies and plain clicks end here, with no hook called and the offer kept.
    if (after == before) {
        return;
    }
    if (changing_) {
        if (!changing_(HostEditChangeOf(before, after, source))) {
            // Putting the old text back is no change to report, so the edit's signals are blocked
            // until the return.
            const QSignalBlocker quiet(this);
            setText(before);
            if (selLength > 0) {
                setSelection(selStart, selLength);
            } else {
                setCursorPosition(cursor);
            }
            return;
        }
    }
    if (completion_) {
        offer_.clear();
        // Pasting, cutting, deleting or typing in the middle drops the offer without making a new
        // one.
        if (source == HostEditChange::kTyped && cursorPosition() == after.size()) {
            UpdateOffer();
        }
        update();
    }
    Changed();
}

// For "/usr/lo" the folder is "/usr" and the prefix "lo"; if "local" is the first match, the offer
// is "cal/". A name typed in full is offered just its "/". Guarded empties offer_ beforehand, so
// returning early means no offer.
void HostLineEdit::UpdateOffer() {
    const QString typed = text();
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 == typed.size()) {
        return;
    }
    const QString prefix = typed.mid(slash + 1);
    // For "/us" the part before the slash is empty, which QDir would read as the current folder
    // instead of the root.
    const QString folder = slash == 0 ? QStringLiteral("/") : typed.left(slash);
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    // Code-unit order; the match is case-sensitive.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        if (name.startsWith(prefix, Qt::CaseSensitive)) {
            offer_ = name.mid(prefix.size()) + u'/';
            return;
        }
    }
}

bool HostLineEdit::TakeOffer() {
    if (offer_.isEmpty()) {
        return false;
    }
    // Guarded clears offer_ itself, so the text to insert has to be a copy.
    const QString completed = offer_;
    offer_.clear();
    Guarded([&] {
        // Moves to the end and drops the selection, which insert would otherwise replace.
        end(false);
        insert(completed);
        return HostEditChange::kTyped;
    });
    offer_.clear();  // a taken folder offers nothing until more is typed
    update();
    // True tells that an offer was used up, also when the changing hook refused the insertion.
    return true;
}

void HostLineEdit::ClearSelection() {
    Guarded([&] {
        del();
        return HostEditChange::kCleared;
    });
}

// Handled here because QWidget::event uses Tab to move the focus before keyPressEvent would see
// it.
bool HostLineEdit::event(QEvent* event) {
    // Tab takes the offer before the focus moves on.
    if (event->type() == QEvent::KeyPress && !offer_.isEmpty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            TakeOffer();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HostLineEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        QLineEdit::keyPressEvent(event);
        return SourceOfKey(*event);
    });
}

void HostLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        QLineEdit::inputMethodEvent(event);
        return HostEditChange::kTyped;
    });
}

void HostLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    Guarded([&] {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        // exec returns after the chosen action has run, so the text has already changed when
        // Guarded compares it.
        return SourceOfMenuItem(menu->exec(event->globalPos()));
    });
}

void HostLineEdit::dropEvent(QDropEvent* event) {
    Guarded([&] {
        QLineEdit::dropEvent(event);
        return HostEditChange::kPasted;
    });
}

// Releases that paste nothing leave the text as it was, and Guarded then ignores the source given
// here.
void HostLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection.
    Guarded([&] {
        QLineEdit::mouseReleaseEvent(event);
        return HostEditChange::kPasted;
    });
}

void HostLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // The offer continues the text, so it is drawn just where the next character would go.
    if (offer_.isEmpty() || !hasFocus() || cursorPosition() != text().size()) {
        return;
    }
    // The offer in the placeholder's colour right after the text.
    QPainter painter(this);
    const QRect cursor = cursorRect();
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    const QRect room(cursor.center().x() + 1, cursor.top(), width(), cursor.height());
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, offer_);
}

void HostLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Without this, Tab could take an offer made before the focus went elsewhere.
    offer_.clear();
}

// ---- HostPlainEdit

HostPlainEdit::HostPlainEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Lines wrap at the text's right side: a trailing blank past it scrolls nothing.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!guarding_) {
            Changed();
        }
    });
}

// Viewport margins uncover the edit widget itself, so it is filled with the text's background. The
// document's own margin is set to 0, or it would add to the margins asked for.
void HostPlainEdit::SetTextMargins(const QMargins& margins) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setViewportMargins(margins);
    document()->setDocumentMargin(0);
}

void HostPlainEdit::SetChangingHook(std::function<bool(const HostEditChange&)> hook) {
    changing_ = std::move(hook);
}

void HostPlainEdit::SetChangedHook(std::function<void()> hook) {
    changed_ = std::move(hook);
}

void HostPlainEdit::Changed() {
    if (changed_) {
        changed_();
    }
}

template <class Action>
void HostPlainEdit::Guarded(Action action) {
    // A paste by key or menu arrives here a second time through insertFromMimeData; the outer
    // handler's source counts.
    if (guarding_) {
        action();
        return;
    }
    const QString before = toPlainText();
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    guarding_ = true;
    const HostEditChange::Source source = action();
    guarding_ = false;
    const QString after = toPlainText();
    if (after == before) {
        return;
    }
    if (changing_ && !changing_(HostEditChangeOf(before, after, source))) {
        const QSignalBlocker quiet(this);
        setPlainText(before);
        QTextCursor cursor = textCursor();
        // The first call moves both ends and the second just the position, so a selection made
        // backwards, say anchor 5 and position 2, keeps its direction.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return;
    }
    Changed();
}

void HostPlainEdit::ClearSelection() {
    Guarded([&] {
        // textCursor returns a copy, but its edits go to the shared document.
        textCursor().removeSelectedText();
        return HostEditChange::kCleared;
    });
}

void HostPlainEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        QPlainTextEdit::keyPressEvent(event);
        return SourceOfKey(*event);
    });
}

void HostPlainEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        QPlainTextEdit::inputMethodEvent(event);
        return HostEditChange::kTyped;
    });
}

void HostPlainEdit::contextMenuEvent(QContextMenuEvent* event) {
    Guarded([&] {
        std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        return SourceOfMenuItem(menu->exec(event->globalPos()));
    });
}

void HostPlainEdit::insertFromMimeData(const QMimeData* source) {
    Guarded([&] {
        QPlainTextEdit::insertFromMimeData(source);
        return HostEditChange::kPasted;
    });
}
