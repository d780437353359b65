// The visitor that finds the objects of a tree under a point or touching a rectangle. Each slot
// tests its object with the kind bit of its class; the option word's low 16 bits choose the kinds
// and its high bits add conditions (target opacity, mouse target, click command, gesture commands
// and, for rectangles, lying wholly inside). Hits are kept in visiting order, so the last one is
// the object drawn last, the top-most. A value of one or more passes (a new test keeps earlier
// hits), used on the thread that runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/view/BbUIObjectVisitor.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

// Kind bits of the option word.
struct BbUIHitKind {
    static constexpr uint32_t kObject = 0x1;
    static constexpr uint32_t kComposite = 0x2;
    static constexpr uint32_t kContents = 0x4;
    static constexpr uint32_t kWidget = 0x8;
    static constexpr uint32_t kYear = 0x10;
    static constexpr uint32_t kMonth = 0x20;
    static constexpr uint32_t kDay = 0x40;
    static constexpr uint32_t kButton = 0x80;
    static constexpr uint32_t kButtonRegisteredFolder = 0x100;
    static constexpr uint32_t kButtonYear = 0x200;
    static constexpr uint32_t kButtonMonth = 0x400;
    static constexpr uint32_t kReserved = 0x800;
    static constexpr uint32_t kTreeNode = 0x1000;
    static constexpr uint32_t kButtonTreeNodeExpand = 0x2000;
};

// Conditions of the option word's high bits.
struct BbUIHitCondition {
    static constexpr uint32_t kOpaque = 0x1000000;        // target opacity above 0
    static constexpr uint32_t kMouseTarget = 0x2000000;   // flag 0x100
    static constexpr uint32_t kInside = 0x4000000;        // rectangle mode: wholly inside
    static constexpr uint32_t kHasCommand = 0x8000000;    // click command id != 0
    static constexpr uint32_t kGesture1024 = 0x10000000;  // answers the gesture with an id
    static constexpr uint32_t kGesture2048 = 0x20000000;
    static constexpr uint32_t kGesture4096 = 0x40000000;
};

class BbUIHitTestVisitor : public BbUIObjectVisitor {
  public:
    static constexpr uint32_t kDefaultFlags = 0x1000004;

    // Point mode without a test: SetTestPoint or SetTestRect comes before any visit.
    BbUIHitTestVisitor();
    explicit BbUIHitTestVisitor(const XpPoint& point);
    explicit BbUIHitTestVisitor(const XpRect& rect);

    void SetFlags(uint32_t flags) { flags_ = flags; }
    uint32_t GetFlags() const { return flags_; }
    // Point or rectangle mode with the new test; earlier hits are kept.
    void SetTestPoint(const XpPoint& point);
    void SetTestRect(const XpRect& rect);

    int32_t GetHitCount() const { return static_cast<int32_t>(hits_.size()); }
    BbUIObject* GetHit(int32_t index) const;
    // The last hit (the top-most), or null.
    BbUIObject* GetTopHit() const { return hits_.empty() ? nullptr : hits_.back(); }

    void VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object) override;
    void VisitTreeNode(BbUIObjectTreeNode* object) override;
    void VisitReserved(BbUIObjectButton* object) override;
    void VisitButtonMonth(BbUIObjectButtonMonth* object) override;
    void VisitButtonYear(BbUIObjectButtonYear* object) override;
    void VisitButtonRegisteredFolder(BbUIObjectButtonRegisteredFolder* object) override;
    void VisitButton(BbUIObjectButton* object) override;
    void VisitDay(BbUIObjectDay* object) override;
    void VisitMonth(BbUIObjectMonth* object) override;
    void VisitYear(BbUIObjectYear* object) override;
    void VisitWidget(BbUIObjectWidget* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitComposite(BbUIObjectComposite* object) override;
    void VisitObject(BbUIObject* object) override;

  private:
    enum class Mode { None, Point, Rect };
    void Test(BbUIObject* object, uint32_t kind);

    Mode mode_ = Mode::None;
    uint32_t flags_ = kDefaultFlags;
    XpPoint point_;
    XpRect rect_;
    std::vector<BbUIObject*> hits_;  // not owned: the tree outlives the pass
};
