// Dialogs built from the templates of the resource library (dialogs/<id>.xml): the controls of
// the template in their rectangles (client pixels) and tab order, reached by id; a control
// replaced by a class of the program (BindControl keeps its rectangle, id, text and place in
// the tab order); modal runs (DoModal, ended by EndDialog), modeless dialogs and tool windows,
// and child dialogs in a placeholder control of another dialog. Tab and Shift+Tab move through
// the controls, Enter presses the focused or the default button, Esc cancels, each unless the
// focused control wants the key. A template that does not resolve makes DoModal return -1 and
// names the id in the log, and nothing is shown. A modal dialog without an owner is owned by
// the application's main window when there is one. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostWindow.h"

struct HostDialogTemplate;

class HostDialog : public HostWindow {
  public:
    // A dialog of the resource library's template.
    explicit HostDialog(uint32_t templateId);
    // A dialog of a template made by the program (message boxes).
    explicit HostDialog(const HostDialogTemplate& madeTemplate);
    ~HostDialog() override;

    // Runs the dialog modally: the owner (its top level) is disabled while it runs. The value
    // given to EndDialog; -1 when the template does not resolve or the application quit.
    intptr_t DoModal(HostWindow* owner = nullptr);
    void EndDialog(intptr_t result);
    bool IsModal() const;
    // A modeless dialog owned by `owner` (none: no owner); shown when its template says
    // "visible". The template's "tool" style makes it a tool window.
    bool CreateModeless(HostWindow* owner);
    // A child dialog in the rectangle of the placeholder control `placeholderId` of `parent`,
    // which it replaces (and whose id it takes); Tab reaches its controls in the place of the
    // placeholder. Several child dialogs may share a placeholder as pages, one shown at a time:
    // Tab runs through the shown one.
    bool CreateChild(HostWindow& parent, uint32_t placeholderId);

    uint32_t TemplateId() const;
    // The template the dialog is built from; null when it does not resolve.
    const HostDialogTemplate* Template() const;
    // The font of the dialog and its controls: the stock font its template names (the GUI font
    // when the template does not resolve).
    HostFont GetFont() const;

    // Replaces the template's control `id` with a T made from `args`, created at the control's
    // rectangle with its id and text and put in its place in the tab order. Before the dialog
    // exists, the control is made in its place when it is built. Null when the template has no
    // such control or T fails to create.
    template <class T, class... A>
    T* BindControl(uint32_t id, A&&... args) {
        auto control = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = control.get();
        return ReplaceControl(id, std::move(control)) ? raw : nullptr;
    }

    // The controls the template made, in tab order (those without an id included).
    std::vector<HostWindow*> GetControls() const;

    void SetItemText(uint32_t id, std::u16string_view text);
    std::u16string GetItemText(uint32_t id) const;
    // The button Enter presses when the focus is not on a push button; the template's default
    // button, else 1.
    uint32_t GetDefaultId() const;
    void SetDefaultId(uint32_t id);
    // Gives the focus to a control of the dialog.
    void GotoControl(HostWindow& control);
    // The system menu's Close item (and the frame's close button): disabled, a close request
    // does nothing.
    void EnableClose(bool enable);
    bool IsCloseEnabled() const;

    // Called with every dialog whose modal loop starts, from inside that loop (tests).
    static void SetModalObserverForTesting(std::function<void(HostDialog&)> observer);

  protected:
    // After the controls exist, before the dialog shows. True lets the dialog give the focus
    // to its first control.
    virtual bool OnInitDialog();
    // The defaults end a modal dialog with 1 (OK) or 2 (Cancel) and hide a modeless one.
    virtual void OnOK();
    virtual void OnCancel();

    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;
    void OnClose() override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    enum class Mode { Modal, Modeless, Child };
    bool Build(HostWindow* parent, Mode mode, const HostRect* childRect);
    bool ReplaceControl(uint32_t id, std::unique_ptr<HostWindow> control);
    bool HandleDialogKey(HostInput& input);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
