// Qt's line and plain-text edits as the edits and edit combos of host/ui use them: every change
// the user makes (typed, pasted, cut, cleared from the menu, deleted by the keys) is shown to the
// window's hook before it stands, and dropped silently when the hook refuses it; the change
// notice (one per change that stands, and for the program's changes) goes to the window after
// that. With folder completion on, a line edit offers a typed folder name's first completion
// (folders only, names matched case-sensitively, in code-unit order) after the cursor, and Tab
// takes it. Shows Qt types: for the sources of host/ui only. UI thread only.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include <functional>

#include "host/ui/HostControls.h"

class HostLineEdit final : public QLineEdit {
  public:
    explicit HostLineEdit(QWidget* parent);

    // False from the hook drops the change.
    void SetChangingHook(std::function<bool(const HostEditChange&)> hook);
    // After each change that stands.
    void SetChangedHook(std::function<void()> hook);
    void EnableFolderCompletion() { completion_ = true; }
    // The part a folder completion would add; empty when none is offered.
    const QString& Offer() const { return offer_; }
    // Takes the offered completion (the rest of the folder's name and a "/"); false when none is
    // offered.
    bool TakeOffer();
    // Deletes the selection as the menu's Delete does (a change from kCleared).
    void ClearSelection();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Runs a user's action (which returns its source) and lets the hook judge what it changed.
    template <class Action>
    void Guarded(Action action);
    void Changed();
    void UpdateOffer();

    std::function<bool(const HostEditChange&)> changing_;
    std::function<void()> changed_;
    bool guarding_ = false;
    bool completion_ = false;
    QString offer_;
};

// The change from `before` to `after`, with what it put in (what `after` holds between the
// parts both share at their ends).
HostEditChange HostEditChangeOf(const QString& before, const QString& after,
                                HostEditChange::Source source);

class HostPlainEdit final : public QPlainTextEdit {
  public:
    explicit HostPlainEdit(QWidget* parent);

    // False from the hook drops the change.
    void SetChangingHook(std::function<bool(const HostEditChange&)> hook);
    // After each change that stands.
    void SetChangedHook(std::function<void()> hook);
    // Deletes the selection as the menu's Delete does (a change from kCleared).
    void ClearSelection();
    // The space between the frame and the text on each side, painted as the text's background.
    void SetTextMargins(const QMargins& margins);
    QMargins TextMargins() const { return viewportMargins(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Pastes, drops and the middle button's selection.
    void insertFromMimeData(const QMimeData* source) override;

  private:
    template <class Action>
    void Guarded(Action action);
    void Changed();

    std::function<bool(const HostEditChange&)> changing_;
    std::function<void()> changed_;
    bool guarding_ = false;
};
