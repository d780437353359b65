// The base of every object of the view engine's UI object tree: a flags word of state and role
// bits, the click command the view posts, the target rectangle and opacity that arrangers set and
// the current ones that the animation moves toward them and drawing reads. Objects carry no lock:
// every operation on a tree runs under the owning style's lock or on the view's thread.
#pragma once

#include <cstdint>

#include "framework/XfObject.h"
#include "platform/XpRectTemplate.h"

class BbUIObjectContents;
class BbUIObjectVisitor;

// Bits of the flags word.
struct BbUIFlag {
    static constexpr uint32_t kSelected = 0x1;
    static constexpr uint32_t kCalendarMarker = 0x2;
    static constexpr uint32_t kHot = 0x4;  // under the mouse pointer
    static constexpr uint32_t kFocused = 0x8;
    static constexpr uint32_t kFilteredOut = 0x10;
    static constexpr uint32_t kMouseTarget = 0x100;    // a click may select it
    static constexpr uint32_t kCommandButton = 0x200;  // a left press posts its command at once
    static constexpr uint32_t kAnswersGesture = 0x400;
    static constexpr uint32_t kDoubleClickCommand = 0x1000;
    static constexpr uint32_t kSelectedWhilePressed = 0x2000;
    static constexpr uint32_t kRightPressCommand = 0x4000;
    static constexpr uint32_t kLayoutMarker = 0x1000000;  // dated day header, film-roll cursor
    static constexpr uint32_t kMetaSelected = 0x2000000;
};

// Gestures of SetGestureCommand and GetGestureCommandId: a right press, another one, and a
// double click.
constexpr int32_t kBbUIGestureRightPress = 1024;
constexpr int32_t kBbUIGesture2048 = 2048;
constexpr int32_t kBbUIGestureDoubleClick = 4096;

// Commands the objects answer gestures with.
constexpr int32_t kBbUICommandExpand = 31011;
constexpr int32_t kBbUICommandContextMenu = 31012;

class BbUIObject : public XfObject {
  public:
    BbUIObject();
    ~BbUIObject() override;
    BbUIObject(const BbUIObject&) = delete;
    BbUIObject& operator=(const BbUIObject&) = delete;

    // The UI objects alive in the program now, of every class and view: what a view keeps
    // should follow what it shows, not the size of the library.
    static int64_t GetLiveCount();

    // Clears the flags and the click command; 0.
    [[nodiscard]] virtual int32_t Reset();
    // The base keeps no gesture commands.
    virtual void SetGestureCommand(int32_t gesture, int32_t id, int32_t param);
    virtual int32_t GetGestureCommandId(int32_t gesture) const;
    virtual int32_t GetGestureCommandParam(int32_t gesture) const;
    // Calls the visitor's slot of the object's class (composites then pass it to their children).
    virtual void Accept(BbUIObjectVisitor& visitor) = 0;
    // The object as a contents object, or null: the cast of a walk over many objects.
    virtual const BbUIObjectContents* AsContents() const { return nullptr; }

    // The target rectangle, written by arrangers; hit tests use it.
    XpRect& GetRect() { return rect_; }
    const XpRect& GetRect() const { return rect_; }
    void SetRect(const XpRect& rect) { rect_ = rect; }
    int32_t GetOpacity() const { return opacity_; }
    void SetOpacity(int32_t opacity) { opacity_ = opacity; }
    // The current rectangle and opacity, moved by the animation and used by drawing.
    XpRect& GetDrawRect() { return drawRect_; }
    const XpRect& GetDrawRect() const { return drawRect_; }
    void SetDrawRect(const XpRect& rect) { drawRect_ = rect; }
    int32_t GetDrawOpacity() const { return drawOpacity_; }
    void SetDrawOpacity(int32_t opacity) { drawOpacity_ = opacity; }
    bool IsOpaque() const { return opacity_ > 0; }

    uint32_t GetFlagsWord() const { return flags_; }
    void SetFlagsWord(uint32_t flags) { flags_ = flags; }
    // ((flags | set) & ~clear) ^ toggle, stored and returned.
    uint32_t ModifyFlags(uint32_t set, uint32_t clear, uint32_t toggle);
    // The same update; true when the word changed.
    bool ModifyFlagsChanged(uint32_t set, uint32_t clear, uint32_t toggle);
    // True when any bit of the mask is set.
    bool TestFlags(uint32_t mask) const { return (flags_ & mask) != 0; }
    void SetSelected(bool selected);
    bool IsSelected() const { return TestFlags(BbUIFlag::kSelected); }
    void ToggleSelected() { flags_ ^= BbUIFlag::kSelected; }
    // Not filtered out.
    bool IsVisible() const { return !TestFlags(BbUIFlag::kFilteredOut); }

    void SetCommand(int32_t id, int32_t param) {
        commandId_ = id;
        commandParam_ = param;
    }
    int32_t GetCommandId() const { return commandId_; }
    int32_t GetCommandParam() const { return commandParam_; }

  private:
    uint32_t flags_ = 0;
    int32_t commandId_ = 0;
    int32_t commandParam_ = 0;
    XpRect rect_;
    int32_t opacity_ = 0;
    XpRect drawRect_;
    int32_t drawOpacity_ = 0;
};

// The gesture-1024 command some classes store (widgets, calendar objects).
class BbUIGestureCommand {
  public:
    void Set(int32_t gesture, int32_t id, int32_t param) {
        if (gesture == kBbUIGestureRightPress) {
            id_ = id;
            param_ = param;
        }
    }
    void Clear() { id_ = param_ = 0; }
    int32_t Id(int32_t gesture) const { return gesture == kBbUIGestureRightPress ? id_ : 0; }
    int32_t Param(int32_t gesture) const { return gesture == kBbUIGestureRightPress ? param_ : 0; }

  private:
    int32_t id_ = 0;
    int32_t param_ = 0;
};

// The classes that keep the gesture-1024 command (widgets, calendar objects): Base with the
// three gesture overrides answered from a BbUIGestureCommand; other gestures are ignored.
template <typename Base>
class BbUIWithGestureCommand : public Base {
  public:
    void SetGestureCommand(int32_t gesture, int32_t id, int32_t param) override {
        gesture_.Set(gesture, id, param);
    }
    int32_t GetGestureCommandId(int32_t gesture) const override { return gesture_.Id(gesture); }
    int32_t GetGestureCommandParam(int32_t gesture) const override {
        return gesture_.Param(gesture);
    }

  protected:
    void ClearGestureCommand() { gesture_.Clear(); }

  private:
    BbUIGestureCommand gesture_;
};
