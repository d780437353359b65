/*
 * Lays out and paints a row of text parts in a child window. The setters change the stored parts
 * and invalidate; OnPaint later walks the parts, skips those outside the clip, and draws the edge
 * and then the text or the owner's picture. Part rectangles are not stored but worked out from the
 * right edges and the present client size, so painting and invalidation agree on them. The list is
 * never empty, since the constructor makes one part and SetParts refuses an empty list; the bar's
 * own text relies on that by living in part 0.
 */
#include "host/ui/HostStatusBarCtrl.h"

#include <algorithm>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDCheck.h"

namespace {

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// The text of a part in up to three pieces: left, centred after one tab, right-aligned after
// a second one.
std::vector<std::u16string_view> Pieces(std::u16string_view text) {
    // The pieces are views into the caller's text, which must outlive them. Only the first two
    // tabs split: "a\tb\tc\td" gives "a", "b" and "c\td". An empty piece is kept, so "\tb" gives
    // "" and "b", and b is centred.
    std::vector<std::u16string_view> pieces;
    for (int i = 0; i < 2; ++i) {
        const size_t tab = text.find(u'\t');
        if (tab == std::u16string_view::npos) {
            break;
        }
        pieces.push_back(text.substr(0, tab));
        text.remove_prefix(tab + 1);
    }
    pieces.push_back(text);
    return pieces;
}

}  // namespace

HostStatusBarCtrl::HostStatusBarCtrl() : font_(HostFonts::Stock(HostStockFont::Status)) {
    // The one part has the default right edge of -1, so a new bar is a single part over its whole
    // width.
    parts_.resize(1);
}

HostStatusBarCtrl::~HostStatusBarCtrl() {
    // Done here, while the object is still of this class: virtual calls made from a base
    // destructor would no longer reach its overrides.
    Destroy();
}

bool HostStatusBarCtrl::CreateBar(HostWindow& parent, uint32_t controlId) {
    HostCreateParams p;
    p.parent = &parent;
    p.controlId = controlId;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    const HostRect client = parent.GetClientRect();
    const int height = GetPreferredHeight();
    // With a wanted height of 22, a parent 300 high puts the top at 278; one only 15 high puts it
    // at 0 instead of -7.
    p.rect = {0, std::max(0, client.bottom - height), client.right, client.bottom};
    return Create(p);
}

bool HostStatusBarCtrl::SetParts(const std::vector<int>& rightEdges) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (rightEdges.empty() || rightEdges.size() > static_cast<size_t>(kMaxParts)) {
        return false;
    }
    // Added parts start with no text and no flags. Parts cut off lose their text, and growing the
    // list again does not bring it back.
    parts_.resize(rightEdges.size());
    for (size_t i = 0; i < rightEdges.size(); ++i) {
        parts_[i].rightEdge = rightEdges[i];
    }
    Invalidate();
    return true;
}

std::vector<int> HostStatusBarCtrl::GetParts() const {
    std::vector<int> edges;
    edges.reserve(parts_.size());
    for (const Part& p : parts_) {
        edges.push_back(p.rightEdge);
    }
    return edges;
}

int HostStatusBarCtrl::GetPartCount() const {
    return static_cast<int>(parts_.size());
}

bool HostStatusBarCtrl::SetText(int part, std::u16string_view text, uint32_t flags) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (part < 0 || part >= GetPartCount()) {
        return false;
    }
    Part& p = parts_[static_cast<size_t>(part)];
    // Unchanged text still counts as success. This holds for an owner-drawn part too: setting the
    // same text again does not make its owner draw.
    if (p.text == text && p.flags == flags) {
        return true;
    }
    p.text.assign(text);
    p.flags = flags;
    InvalidatePart(part);
    return true;
}

std::u16string HostStatusBarCtrl::GetText(int part) const {
    if (part < 0 || part >= GetPartCount()) {
        return {};
    }
    return parts_[static_cast<size_t>(part)].text;
}

uint32_t HostStatusBarCtrl::GetTextFlags(int part) const {
    if (part < 0 || part >= GetPartCount()) {
        return 0;
    }
    return parts_[static_cast<size_t>(part)].flags;
}

void HostStatusBarCtrl::SetText(std::u16string_view text) {
    // Hands on the flags part 0 already has; the default of 0 would drop its border or owner-draw
    // setting.
    SetText(0, text, GetTextFlags(0));
}

std::u16string HostStatusBarCtrl::GetText() const {
    return GetText(0);
}

HostRect HostStatusBarCtrl::GetPartRect(int part) const {
    if (part < 0 || part >= GetPartCount()) {
        return {};
    }
    const HostRect client = GetClientRect();
    auto rightOf = [&](int i) {
        const int edge = parts_[static_cast<size_t>(i)].rightEdge;
        // Any negative edge means the right end, not just -1.
        return edge < 0 ? client.right : edge;
    };
    const int left = part == 0 ? 0 : rightOf(part - 1) + kPartGap;
    // Edges 100 and -1 on a client 300 wide give 0 to 100 and 102 to 300. On a client 80 wide the
    // second part would run from 102 back to 80, so it is held at zero width.
    const int right = std::max(left, rightOf(part));
    return {left, kTopMargin, right, std::max(kTopMargin, client.bottom)};
}

HostRect HostStatusBarCtrl::GetItemRect(int part) const {
    HostRect r = GetPartRect(part);
    if (r.IsEmpty()) {
        return r;
    }
    // Inside the one-pixel edge.
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // A part one pixel wide, 102 to 103, shrinks to 103 to 102; it is answered as an empty
    // rectangle at 103, never as one with a negative width.
    return r.IsEmpty() ? HostRect{r.left, r.top, r.left, r.top} : r;
}

void HostStatusBarCtrl::SetFont(const HostFont& font) {
    font_ = font;
    Invalidate();
}

int HostStatusBarCtrl::GetPreferredHeight() const {
    // The margin above, the edge, two pixels of padding above and below the text.
    return font_.Metrics().height + kTopMargin + 2 + 4;
}

void HostStatusBarCtrl::InvalidatePart(int part) {
    const HostRect r = GetPartRect(part);
    if (!r.IsEmpty()) {
        Invalidate(&r);
    }
}

void HostStatusBarCtrl::OnDrawItem(HostCanvas&, const HostStatusDrawItem&) {}

bool HostStatusBarCtrl::OnEraseBackground(HostCanvas& canvas) {
    // This also colours the gaps and the top margin, which OnPaint does not touch.
    canvas.FillRect(ToXp(GetClientRect()), HostSysColor::ButtonFace);
    return true;
}

void HostStatusBarCtrl::OnSize(HostSizeKind, int, int) {
    // Parts that reach the right end move with it.
    Invalidate();
}

void HostStatusBarCtrl::OnPaint(HostCanvas& canvas) {
    const XpRect clip = canvas.ClipBox();
    for (int i = 0; i < GetPartCount(); ++i) {
        const Part& p = parts_[static_cast<size_t>(i)];
        const HostRect partRect = GetPartRect(i);
        XpRect visible;
        // The overlap serves only as a test; a part that meets the clip is drawn with its full
        // rectangle.
        if (partRect.IsEmpty() || !visible.Intersect(ToXp(partRect), clip)) {
            continue;
        }
        // kNoBorders wins when kPopOut is set as well. The item rectangle leaves room for the edge
        // either way, so the text does not move when the border goes.
        if (!(p.flags & kNoBorders)) {
            canvas.DrawEdge(ToXp(partRect),
                            (p.flags & kPopOut) ? HostEdge::kRaisedInner : HostEdge::kSunkenOuter);
        }
        const HostRect item = GetItemRect(i);
        if (item.IsEmpty()) {
            continue;
        }
        if (p.flags & kOwnerDraw) {
            DrawOwnerPart(canvas, i, item);
        } else if (!p.text.empty()) {
            canvas.SelectFont(font_);
            canvas.SetTextColor(HostSysColors::Get(HostSysColor::ButtonText));
            canvas.SetBackMode(HostBackMode::Transparent);
            const XpRect box(item.left + 2, item.top, item.right - 2, item.bottom);
            const std::vector<std::u16string_view> pieces = Pieces(p.text);
            const uint32_t align[] = {HostTextFlags::kLeft, HostTextFlags::kCenter,
                                      HostTextFlags::kRight};
            // Each piece is laid out over the same whole box and differs only in its alignment.
            // Pieces returns three at most, which keeps k within the align array.
            for (size_t k = 0; k < pieces.size(); ++k) {
                if (!pieces[k].empty()) {
                    canvas.DrawText(pieces[k], box,
                                    align[k] | HostTextFlags::kSingleLine |
                                        HostTextFlags::kVCenter | HostTextFlags::kNoPrefix |
                                        HostTextFlags::kEndEllipsis);
                }
            }
        }
    }
}

void HostStatusBarCtrl::DrawOwnerPart(HostCanvas& canvas, int part, const HostRect& item) {
    // The owner paints into a picture of the item alone, so that nothing it draws reaches the
    // border or the other parts; the picture starts as the bar's face.
    XpPixmapBgr24 picture;
    // When the picture or its canvas can't be made, the part keeps its edge and the plain face,
    // and the owner is not called.
    if (picture.Create(item.Width(), item.Height()) != kXpOk) {
        return;
    }
    std::unique_ptr<HostCanvas> inner = HostCanvas::ForPixmap(picture);
    if (!inner) {
        return;
    }
    // The shifted origin lets the owner draw in the bar's client coordinates: for an item at 103,
    // 3 that point lands on the picture's pixel 0, 0.
    inner->SetOrigin(XpPoint(-item.left, -item.top));
    inner->FillRect(ToXp(item), HostSysColor::ButtonFace);
    inner->SelectFont(font_);
    inner->SetTextColor(HostSysColors::Get(HostSysColor::ButtonText));
    // OnDrawItem runs the program's own code, which could destroy the bar. The handle is taken
    // before it and looked up after it, so the picture is copied only while the handle still leads
    // to this bar.
    const HostWindowHandle handle = Handle();
    OnDrawItem(*inner,
               HostStatusDrawItem{part, ToXp(item), parts_[static_cast<size_t>(part)].text});
    // Gives up the canvas before the picture is read, so nothing still draws into it.
    inner.reset();
    if (HostWindow::FromHandle(handle) == this) {
        canvas.DrawPixmap(XpPoint(item.left, item.top), picture,
                          XpRect(0, 0, item.Width(), item.Height()));
    }
}
