// The tooltip control: tools (a rectangle of a window, or a whole window) with a text or a text
// asked for when the tip is about to show, and the tip itself, a popup of this control. The
// mouse input of a tool's window is seen by the control (tools with kSubclass) or relayed to it
// (RelayEvent). After the pointer has rested on a tool for the initial delay the tip shows its
// text below the pointer, inside the work area; moving to another tool while a tip is up shows
// that tool's tip after the reshow delay; the tip pops after the auto-pop delay, when the
// pointer leaves the tool, on a button press (then not again until the pointer leaves the tool)
// and on Pop or Activate(false). The delays run on the layer's timers, so virtual time drives
// them in tests. Texts are whole strings, however long: a caller that wants a limit cuts its own.
// Lines break at line feeds and, with a maximum width, between words.
//
// A tool's window hears, as OnNotify records (HostToolTipNotification) unless a subclass of this
// control answers first: kGetDispInfo for a text by callback (the handler fills `text`), kShow
// before the tip shows (a nonzero result says the handler placed the tip itself: the control
// then leaves its position alone), kPop when it hides. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostPopupWindow.h"

struct HostToolFlags {
    static constexpr uint32_t kIdIsWindow = 0x0001;  // the tool is the whole window
    static constexpr uint32_t kCenterTip = 0x0002;   // the tip centred below the tool
    static constexpr uint32_t kSubclass = 0x0010;    // the control watches the window's mouse
    static constexpr uint32_t kTransparent = 0x0100;
};

// Styles of the control.
struct HostToolTipStyle {
    static constexpr uint32_t kAlwaysTip = 0x01;  // also while the window is inactive
    static constexpr uint32_t kNoPrefix = 0x02;   // "&" is shown as it is
    static constexpr uint32_t kNoAnimate = 0x10;
};

struct HostToolInfo {
    uint32_t flags = 0;
    HostWindow* window = nullptr;  // the window the tool lies in
    uintptr_t id = 0;
    HostRect rect;              // client coordinates of the window; unused for kIdIsWindow
    std::u16string text;        // the text, unless it is asked for
    bool textCallback = false;  // ask kGetDispInfo (OnGetText) for the text each time
};

enum class HostToolTipDelay { Automatic = 0, Reshow = 1, AutoPop = 2, Initial = 3 };

struct HostToolTipNotification : HostNotification {
    static constexpr int32_t kShow = -521;
    static constexpr int32_t kPop = -522;
    static constexpr int32_t kGetDispInfo = -530;
    uintptr_t toolId = 0;
    uint32_t toolFlags = 0;
    std::u16string text;  // kGetDispInfo: the text the handler gives, whole
};

class HostToolTipCtrl : public HostPopupWindow {
  public:
    HostToolTipCtrl();
    ~HostToolTipCtrl() override;

    // Creates the control (its tip hidden) for tools of `owner`'s windows.
    bool CreateToolTip(HostWindow* owner, uint32_t style = 0);

    // Adds a tool, or replaces the tool of the same window and id.
    void AddTool(const HostToolInfo& tool);
    void DelTool(const HostWindow* window, uintptr_t id);
    void SetToolRect(const HostWindow* window, uintptr_t id, const HostRect& rect);
    void UpdateTipText(const HostWindow* window, uintptr_t id, std::u16string_view text);
    int GetToolCount() const;
    // The tool of the window and id; null when none.
    const HostToolInfo* GetTool(const HostWindow* window, uintptr_t id) const;

    // An inactive control shows nothing; activating re-arms it (the next tool gets its own tip).
    void Activate(bool active);
    bool IsActive() const;
    // Automatic sets the initial delay to ms, auto-pop to ten times and reshow to a fifth of it;
    // a negative value restores the defaults (500, 5000, 100).
    void SetDelayTime(HostToolTipDelay which, int ms);
    int GetDelayTime(HostToolTipDelay which) const;
    // The font the tip's text is laid out and drawn in; the status font until set.
    void SetFont(const HostFont& font);
    const HostFont& GetFont() const;
    // Lines wider than this break between words; -1: only at line feeds.
    void SetMaxTipWidth(int width);
    int GetMaxTipWidth() const;

    // Mouse input of a tool's window, as its pre-translation sees it.
    void RelayEvent(const HostInput& input);
    // Hides the tip now.
    void Pop();

    // The window rectangle of a tip whose text takes `rect` (larger), or the text rectangle of
    // a window rectangle.
    HostRect AdjustRect(const HostRect& rect, bool larger) const;
    bool IsTipShown() const;
    // The text the tip shows (or showed last).
    const std::u16string& GetShownText() const;
    // The tool the pointer is on; null when none.
    const HostToolInfo* GetCurrentTool() const;

  protected:
    // The text of a tool asked for by callback; the default asks the tool's window.
    virtual std::u16string OnGetText(const HostToolInfo& tool);
    // Before the tip shows; true when the handler placed the tip itself. The default asks the
    // tool's window.
    virtual bool OnShowTip(const HostToolInfo& tool);
    // After the tip hid; the default tells the tool's window.
    virtual void OnPopTip(const HostToolInfo& tool);

    void OnPaint(HostCanvas& canvas) override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;

  private:
    friend class HostToolTipWatch;
    void Watch(HostWindow& window);
    void MouseAt(HostWindow& window, HostPoint client, HostPoint screen);
    void Pressed();
    void Left(const HostWindow& window);
    void ShowTip();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
