// The frame window: a top-level window with bars docked at its top and bottom (in the order they
// were docked, the first outermost) and its view in the rest of the client area. It routes every
// command to its active view first (the view given by SetView unless another was made active),
// then to its own table, then to the application's command target; the bars' command items are
// updated along the same route whenever the application goes idle. Keys are seen before the
// focused window gets them: a key of the default accelerator table (none while the focus is in
// an edit or a date-time control) becomes that command and is eaten; Alt pressed and released
// with nothing in between gives OnSysCommand(KeyMenu, 0); Alt with a letter or digit that no
// accelerator takes gives OnMenuChar with that character. LoadFrame takes the caption, the menu
// model and the accelerators from the resources of one id. The frame of the running instance
// marks itself for the hand-over from second starts (MarkInstance): their callbacks arrive on
// the channel's thread and are posted to the frame, which on its UI thread restores itself when
// minimised, raises and activates itself, hands the data to OnInstanceData and posts App(400)
// with the second start's process id for a notify. UI thread only, but for those callbacks.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/SfRunningInstance.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostAccelerators.h"
#include "host/uicore/HostMenu.h"

class IHostDockedBar;

enum class HostDockSide { Top, Bottom };

class HostFrameWindow : public HostWindow, public ISfInstanceWindow {
  public:
    HostFrameWindow();
    ~HostFrameWindow() override;

    // Creates the frame with the caption (string `resourceId` when the text is empty), the menu
    // and the accelerator table of the resource id, each when the resources have it.
    bool LoadFrame(uint32_t resourceId, const HostCreateParams& params);

    // The frame's menu model (the menu bar's, which the program adapts); null when none.
    HostMenu* GetMenu();
    void SetMenu(HostMenu menu);
    // The frame's accelerator table; null when none.
    const HostAccelerators* GetAccelerators() const;
    void SetAccelerators(HostAccelerators table);

    // Docks a bar (its window a child of this frame) after the bars already on that side;
    // docking it again moves it. The bar must stay alive until it is undocked or the frame is
    // destroyed.
    void DockBar(IHostDockedBar& bar, HostDockSide side);
    void UndockBar(IHostDockedBar& bar);
    // The view, a child of the frame, placed in the rest of the client area; it becomes the
    // active view too. Null: none.
    void SetView(HostWindow* view);
    HostWindow* GetView() const;
    // The view commands go to first (a window of the program; null: the view of SetView).
    void SetActiveView(HostWindow* view);
    HostWindow* GetActiveView() const;
    // Places the bars and the view now (also on every resize and dock).
    void RecalcLayout();
    // The client rectangle the bars leave to the view.
    HostRect GetViewRect() const;

    // True while the keyboard focus is in an edit or a date-time control of the program.
    static bool IsFocusInTextEntry();

    // Active view, own table, the application.
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override;

    // What the idle pass runs: the update of every docked bar through the route.
    void UpdateBarsCommandUi();

    // Marks the frame as the running instance with the state (1; 2 while a modal external
    // program runs), or changes the state; false as SfSetInstanceWindowProperty. The mark goes
    // with the frame's destruction.
    bool MarkInstance(int state = kSfInstanceStateRunning);
    void UnmarkInstance();

    // ISfInstanceWindow, on the channel's thread.
    void ActivateFromInstance() override;
    void ReceiveInstanceData(const SfInstanceData& data) override;
    void NotifyFromInstance(pid_t peer) override;

  protected:
    // The accelerators keys are looked up in; the default is the frame's table, none while the
    // focus is in an edit or a date-time control.
    virtual const HostAccelerators* GetDefaultAccelerator();
    // Alt with a character no accelerator took. The default does nothing.
    virtual void OnMenuChar(char16_t ch);
    // Runs when the application goes idle; the default updates the bars.
    virtual void OnIdleUpdateCommandUi();
    // The data a second start handed over, on the UI thread. The default does nothing.
    virtual void OnInstanceData(const SfInstanceData& data);

    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    bool PreTranslateInput(HostInput& input) override;
    // A docked tool bar's tip request: the tip part of the command's string resource.
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
