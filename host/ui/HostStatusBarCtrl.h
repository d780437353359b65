// The status bar: a row of parts along the bottom of a frame, drawn by the layer itself through
// HostCanvas. The parts are given by their right edges (-1: to the right end of the bar); each
// has a text, drawn single-line with an ending ellipsis, or is drawn by its owner (OnDrawItem,
// overridden by the program's bar) when its text was set with kOwnerDraw. The bar is a plain
// child window: the frame that docks it asks GetPreferredHeight and places it. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostWindow.h"
#include "platform/XpRectTemplate.h"

// What the owner of a part draws: the part, the rectangle inside its border (client
// coordinates) and the part's text.
struct HostStatusDrawItem {
    int part = 0;
    XpRect rect;
    std::u16string text;
};

class HostStatusBarCtrl : public HostWindow {
  public:
    // Text flags of SetText, with their conventional values.
    static constexpr uint32_t kNoBorders = 0x0100;  // no sunken edge around the part
    static constexpr uint32_t kPopOut = 0x0200;     // a raised edge instead
    static constexpr uint32_t kOwnerDraw = 0x1000;  // drawn by OnDrawItem
    static constexpr int kMaxParts = 256;
    // The gap between two parts and the margin above them.
    static constexpr int kPartGap = 2;
    static constexpr int kTopMargin = 2;

    HostStatusBarCtrl();
    ~HostStatusBarCtrl() override;

    // A visible child of the parent along its bottom (the frame places it afterwards).
    bool CreateBar(HostWindow& parent, uint32_t controlId);

    // The right edges of the parts in client coordinates, -1 for "to the right end". Texts of
    // parts that remain are kept. False for no parts or more than kMaxParts.
    bool SetParts(const std::vector<int>& rightEdges);
    std::vector<int> GetParts() const;
    int GetPartCount() const;

    // The text of a part; flags as above. Repaints the part only when text or flags changed.
    // False for a part that does not exist.
    bool SetText(int part, std::u16string_view text, uint32_t flags = 0);
    std::u16string GetText(int part) const;
    uint32_t GetTextFlags(int part) const;
    // The whole bar's text is that of part 0.
    void SetText(std::u16string_view text) override;
    std::u16string GetText() const override;

    // A part's rectangle in client coordinates, border included; empty for no such part.
    HostRect GetPartRect(int part) const;
    // The rectangle the text or the owner's drawing goes into.
    HostRect GetItemRect(int part) const;

    void SetFont(const HostFont& font);
    const HostFont& GetFont() const { return font_; }
    // The height the bar wants: the font's height with the border and margins.
    int GetPreferredHeight() const;

  protected:
    // Draws an owner-drawn part; the canvas is clipped to item.rect. The default draws nothing.
    virtual void OnDrawItem(HostCanvas& canvas, const HostStatusDrawItem& item);

    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;

  private:
    struct Part {
        int rightEdge = -1;
        std::u16string text;
        uint32_t flags = 0;
    };
    void InvalidatePart(int part);
    void DrawOwnerPart(HostCanvas& canvas, int part, const HostRect& item);

    std::vector<Part> parts_;
    HostFont font_;
};
