// The base of the contents viewer's modeless edit tools. A tool opens beside the viewer (at the
// right and bottom edges the last tool had when it was destroyed, else right of the viewer with
// the bottoms aligned), pushed inside the area the viewer gives; OK commits the previewed edit
// and Cancel drops it, each under the wait cursor, and either tells the viewer with the
// registered message "WM_CONTENTS_FLOATING_EDIT_TOOL_CLOSED". Its caption's active look follows
// the viewer's through "WM_FLOATING_TOOL_REDRAW_ACTIVATE_STATE" (the look itself is the window
// manager's). The position is kept in the settings section "ContentsViewer" ("EditTool_Right",
// "EditTool_Bottom"). UI thread only.
#pragma once

#include <cstdint>

#include "viewer/ui/DlgContentsEditTool.h"

class DlgContentsFloatingEditTool : public DlgContentsEditTool {
  public:
    // The registered messages (registered once per process).
    static uint32_t ClosedMessage();
    static uint32_t RedrawActivateStateMessage();

    DlgContentsFloatingEditTool(uint32_t templateId, FfContentsViewerController* controller,
                                HostWindow* parent);
    ~DlgContentsFloatingEditTool() override;

    // Creates the modeless window and shows it at its initial rectangle moved inside `area`
    // (screen coordinates); false when it cannot be created (nothing is shown).
    bool CreateAndPlace(const HostRect& area);
    // The rectangle moved, without resizing, so that it starts right of area.left and below
    // area.top and ends left of area.right and above area.bottom, in that order.
    static HostRect PlaceInside(HostRect rect, const HostRect& area);
    // True from OK or Cancel on: the tool then ignores its controls' changes.
    bool IsClosed() const { return closed_; }
    // The caption's active state as last drawn.
    bool IsCaptionActive() const { return captionActive_; }

    // The window's size at the saved position, else right of the viewer with the bottoms
    // aligned.
    virtual HostRect GetInitialRect();
    // Keeps the window's right and bottom edges; nothing when the section cannot be opened.
    virtual void SavePosition();

  protected:
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnNcActivate(bool active) override;
    // The window manager's frame, which may come after the window is shown, grows the window:
    // the tool is placed again once with its full size.
    void OnMove(int x, int y) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    void Close(intptr_t result);
    void Place();

    HostRect placeArea_;
    HostRect placed_;
    bool placing_ = false;

    bool closed_ = false;
    bool captionActive_ = false;
};
