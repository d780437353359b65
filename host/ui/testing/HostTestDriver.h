// Drives windows in tests as a user and the event loop would: mouse, wheel and key input given
// to QApplication::notify (so the application's input filter, modality and pre-translation see
// it), the loop pumped until Qt and the message queue are both idle, virtual time advanced,
// client areas grabbed as pictures, and modal dialogs answered from inside their loops. A
// modal dialog that no WhenModal expects fails the test and ends with -1; one still running
// long after its callback is ended too, so no test hangs. Main thread only; one driver at a
// time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/ui/HostWindowTypes.h"
#include "host/uicore/HostKeys.h"

class HostDialog;
class HostMenu;
class HostToolBarCtrl;
class HostWindow;
class QImage;

// One item of a menu as it would show: separators have id 0, sub-menu entries the id of
// HostMenu::kPopupId and `depth` one less than their items.
struct HostMenuItemState {
    uint32_t id = 0;
    std::u16string text;
    bool enabled = true;
    bool checked = false;
    bool radio = false;
    int depth = 0;
};

// A tool bar button as the user sees it; `exists` false when the bar has no such command.
struct HostToolButtonState {
    bool exists = false;
    bool enabled = false;
    bool checked = false;
    bool pressed = false;
    bool hidden = false;
    HostRect rect;
};

class HostTestDriver {
  public:
    HostTestDriver();
    ~HostTestDriver();
    HostTestDriver(const HostTestDriver&) = delete;
    HostTestDriver& operator=(const HostTestDriver&) = delete;

    // Shows a top-level window and gives it the activation (the offscreen platform needs it
    // asked for), then pumps.
    void Show(HostWindow& window);
    void Activate(HostWindow& window);

    // Mouse input at a client point of the window, to the window or the child under the point;
    // `time` 0 takes the queue clock's time.
    void Press(HostWindow& window, HostMouseButton button, HostPoint point, uint32_t mk = 0,
               uint32_t time = 0);
    void Release(HostWindow& window, HostMouseButton button, HostPoint point, uint32_t mk = 0,
                 uint32_t time = 0);
    void DoubleClick(HostWindow& window, HostMouseButton button, HostPoint point, uint32_t mk = 0,
                     uint32_t time = 0);
    void Move(HostWindow& window, HostPoint point, uint32_t mk = 0, uint32_t time = 0);
    // Press and release at the centre of a window (a control).
    void Click(HostWindow& window);
    // Whole notches of 120, or any angle delta.
    void Wheel(HostWindow& window, HostPoint point, int notches, uint32_t mk = 0);
    void WheelDelta(HostWindow& window, HostPoint point, int angleDelta, uint32_t mk = 0);
    // Press and release of a key, to the focus widget when it lies in the window's top level,
    // else to the window.
    void Key(HostWindow& window, HostKey key, HostModifiers modifiers = {});
    // The press or the release alone (a key held while others are typed).
    void KeyPress(HostWindow& window, HostKey key, HostModifiers modifiers = {});
    void KeyRelease(HostWindow& window, HostKey key, HostModifiers modifiers = {});

    // Press and release of a key in the innermost open popup menu (nothing when none is open).
    void MenuKey(HostKey key, HostModifiers modifiers = {});
    // True while a popup menu shows.
    bool IsMenuOpen() const;
    // How many popups of one menu are open: 0 none, 1 the menu alone, 2 with a sub-menu, ...
    int OpenMenuDepth() const;

    // Qt's events and the queue's batches until both are idle.
    void Pump();
    // Waits until the window system has handled every request sent so far (a round trip to the
    // X server), then pumps: what the server did since then has arrived.
    void SyncWindowSystem();
    // Pumps until `done` holds, waiting for other threads in between; false after maxRealMs.
    bool PumpUntil(const std::function<bool()>& done, int maxRealMs = 10000);
    // Moves the virtual clock and pumps: due timers fire, sleeping threads wake.
    void AdvanceTime(uint32_t ms);
    // The client area as the window paints it.
    QImage Grab(HostWindow& window);
    // The grab written as a picture file (the format by the name's extension), for tests that
    // see no Qt type; false when it cannot be written.
    bool GrabToFile(HostWindow& window, const std::string& path);
    // The next modal run of template `templateId` calls `answer` from inside its loop.
    void WhenModal(uint32_t templateId, std::function<void(HostDialog&)> answer);
    // The number of WhenModal answers not used yet.
    size_t PendingModalAnswers() const;
    // Forgets the unused answers for the template: for a dialog that shows only while its job
    // still runs (a job may end before the window). Returns how many were dropped.
    size_t DropModalAnswers(uint32_t templateId);

    // The next popup menu tracked chooses `command` (0: dismissed) without showing; its popups
    // are prepared as showing would prepare them (LastPopup). Several queue up. `whileOpen`
    // runs while that menu is tracked.
    void ScriptPopup(uint32_t command, std::function<void()> whileOpen = nullptr);
    // The items of a menu, sub-menus depth first.
    std::vector<HostMenuItemState> Menu(const HostMenu& menu) const;
    // The items of the last scripted popup as it was prepared; empty before any.
    std::vector<HostMenuItemState> LastPopup() const;
    HostToolButtonState ToolBarButton(const HostToolBarCtrl& bar, uint32_t command) const;

  private:
    void OnModal(HostDialog& dialog);
    std::map<uint32_t, std::deque<std::function<void(HostDialog&)>>> answers_;
};
