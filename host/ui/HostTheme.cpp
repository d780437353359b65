/*
 * Draws control parts by letting the application's Qt style paint into an off-screen image, which
 * is then copied to the canvas. Open stores a window handle and a class list, and Reopen resolves
 * them to the one class that later calls combine with a part and a state. Render does the painting
 * for DrawBackground and also for the transparency test, which reads the alpha of its result. The
 * set of windows with styles switched off is shared by all themes, but it is read only in Reopen,
 * so a change there reaches an open theme when it is opened again.
 */
#include "host/ui/HostTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <set>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDCheck.h"

namespace {

// Names are in upper case because Reopen compares them with upper-cased input. Render and the
// content and text methods compare against the same spellings, so a new class needs its branches
// there too.
constexpr std::u16string_view kClasses[] = {u"BUTTON", u"TRACKBAR", u"COMBOBOX", u"EDIT",
                                            u"TREEVIEW"};

// Windows whose styles SetWindowTheme switched off, by handle value.
std::set<uint64_t>& Unthemed() {
    // Built on first use, so it doesn't depend on the order in which static objects are
    // initialised.
    static std::set<uint64_t> windows;
    return windows;
}

// Changes ASCII letters only, so the result doesn't depend on the locale: "Button" becomes
// "BUTTON".
std::u16string Upper(std::u16string_view s) {
    std::u16string r(s);
    for (char16_t& c : r) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return r;
}

// Strips spaces only, not tabs. The result is a view into the caller's characters and lives no
// longer than they do.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == u' ') {
        s.remove_suffix(1);
    }
    return s;
}

// The state is one of the part's disabled ones.
bool IsDisabled(const std::u16string& cls, int state) {
    // Track bar thumbs use 4 for focus and 5 for disabled; the other classes have disabled at 4.
    if (cls == u"TRACKBAR") {
        return state == 5;
    }
    return state == 4;
}

// Maps the state numbers of buttons and combo boxes to Qt flags. State 4 differs from the normal
// look only by the absence of State_Enabled, which is what makes the style grey the part. An
// unknown number is drawn as normal.
QStyle::State ButtonState(int state) {
    switch (state) {
        case 2:
            return QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_MouseOver;
        case 3:
            return QStyle::State_Enabled | QStyle::State_Sunken;
        case 4:
            return QStyle::State_Raised;
        case 5:
        case 6:
            return QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_HasFocus;
        default:
            return QStyle::State_Enabled | QStyle::State_Raised;
    }
}

// Paints the part into the image (transparent where the part lets the background through);
// false for a part that is not drawn here.
bool Render(const std::u16string& cls, int part, int state, QImage& image) {
    QStyle* style = QApplication::style();
    if (style == nullptr) {
        return false;
    }
    // The style leaves some pixels alone, such as rounded corners, and a new QImage is
    // uninitialised. Without this fill those pixels would hold leftovers, and the transparency
    // test would read them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect rect(0, 0, image.width(), image.height());
    const QPalette palette = QApplication::palette();
    if (cls == u"BUTTON" && part == 1) {
        QStyleOptionButton opt;
        opt.rect = rect;
        opt.palette = palette;
        opt.state = ButtonState(state);
        if (state == 5 || state == 6) {
            opt.features =
                QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton;
        }
        // The bevel has no label; text is drawn separately through DrawText. No widget is passed,
        // so the style has only the option to go by.
        style->drawControl(QStyle::CE_PushButtonBevel, &opt, &painter, nullptr);
        return true;
    }
    if (cls == u"TRACKBAR" && part == 1) {
        QStyleOptionSlider opt;
        opt.rect = rect;
        opt.palette = palette;
        opt.state = QStyle::State_Enabled;
        // The shape decides the direction: 200 by 20 is horizontal, 20 by 200 vertical, and a
        // square counts as horizontal.
        opt.orientation = rect.width() >= rect.height() ? Qt::Horizontal : Qt::Vertical;
        // Only the groove is requested, as the thumbs are parts of their own.
        opt.subControls = QStyle::SC_SliderGroove;
        opt.minimum = 0;
        opt.maximum = 0;
        style->drawComplexControl(QStyle::CC_Slider, &opt, &painter, nullptr);
        return true;
    }
    if (cls == u"TRACKBAR" && (part == 3 || part == 4 || part == 5 || part == 7 || part == 8)) {
        QStyleOptionButton opt;
        opt.rect = rect;
        opt.palette = palette;
        // ButtonState can't serve here, because it would draw state 4 as disabled and state 5 as a
        // focused button.
        opt.state =
            state == 5   ? QStyle::State_Raised
            : state == 3 ? QStyle::State_Enabled | QStyle::State_Sunken
            : state == 2 ? QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_MouseOver
            : state == 4 ? QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_HasFocus
                         : QStyle::State_Enabled | QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButtonBevel, &opt, &painter, nullptr);
        return true;
    }
    if (cls == u"COMBOBOX" && part == 1) {
        QStyleOption opt;
        opt.rect = rect;
        opt.palette = palette;
        opt.state = ButtonState(state == 4 ? 4 : state);
        style->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, nullptr);
        QStyleOption arrow = opt;
        // The arrow gets a centred square of half the shorter side. For 20 by 30 the side is 10
        // and the centre (9, 14), so the square starts at (4, 9).
        const int side = std::min(rect.width(), rect.height()) / 2;
        arrow.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, nullptr);
        return true;
    }
    if (cls == u"EDIT" && part == 1) {
        QStyleOptionFrame opt;
        opt.rect = rect;
        opt.palette = palette;
        // Qt's common style draws the frame of a line edit panel only when this width is above 0.
        opt.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        opt.state = state == 4 ? QStyle::State_None : QStyle::State_Enabled;
        if (state == 2) {
            opt.state |= QStyle::State_MouseOver;
        } else if (state == 3 || state == 5) {
            // Selected and focused fields share one look, since the panel itself shows no
            // selection.
            opt.state |= QStyle::State_HasFocus;
        } else if (state == 6) {
            opt.state |= QStyle::State_ReadOnly;
        }
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, nullptr);
        return true;
    }
    if (cls == u"TREEVIEW" && part == 1) {
        QStyleOptionViewItem opt;
        opt.rect = rect;
        opt.palette = palette;
        opt.state = state == 4 ? QStyle::State_None : QStyle::State_Enabled;
        if (state == 2 || state == 6) {
            opt.state |= QStyle::State_MouseOver;
        }
        // States 3, 5 and 6 are all selected, but only 3 is also active, so the style can paint 5
        // and 6 with the palette's inactive selection colour. State 6 adds the hot look.
        if (state == 3 || state == 5 || state == 6) {
            opt.state |= QStyle::State_Selected;
        }
        if (state == 3) {
            opt.state |= QStyle::State_Active;
        }
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, &painter, nullptr);
        return true;
    }
    if (cls == u"TREEVIEW" && part == 2) {
        QStyleOption opt;
        opt.rect = rect;
        opt.palette = palette;
        // State_Children asks the style for the expand sign; without it the branch would have
        // none. State_Open switches it to the expanded form.
        opt.state = QStyle::State_Enabled | QStyle::State_Children;
        if (state == 2) {
            opt.state |= QStyle::State_Open;
        }
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, &painter, nullptr);
        return true;
    }
    return false;
}

}  // namespace

HostTheme::HostTheme(HostWindow* window, std::u16string_view classList) {
    Open(window, classList);
}

bool HostTheme::Open(HostWindow* window, std::u16string_view classList) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Close();
    // The handle is kept rather than the pointer, so Reopen never has to touch a window that may
    // be gone. The class list is copied for the same later use.
    window_ = window != nullptr ? window->Handle() : HostWindowHandle();
    classList_.assign(classList);
    return Reopen();
}

// Takes the first known name in the list: "Explorer; button" skips the unknown first entry, then
// trims and upper-cases the second and opens BUTTON. The old class is cleared first, so a failed
// attempt leaves the theme closed.
bool HostTheme::Reopen() {
    open_ = false;
    class_.clear();
    // A theme opened without a window has no handle and skips this check.
    if (window_ && Unthemed().count(window_.Value()) != 0) {
        return false;
    }
    std::u16string_view rest = classList_;
    for (;;) {
        const size_t semi = rest.find(u';');
        const std::u16string name = Upper(Trim(rest.substr(0, semi)));
        for (std::u16string_view known : kClasses) {
            if (name == known) {
                class_ = name;
                open_ = true;
                return true;
            }
        }
        if (semi == std::u16string_view::npos) {
            break;
        }
        // After a trailing ";" the rest is empty and matches no class, so the next round ends the
        // search.
        rest.remove_prefix(semi + 1);
    }
    return false;
}

// Keeps the window and the class list, so Reopen still works after a Close.
int32_t HostTheme::Close() {
    open_ = false;
    class_.clear();
    return kOk;
}

int32_t HostTheme::GetTransitionDuration(int, int, int, int, uint32_t* duration) const {
    // The output is cleared even though the call fails, so a caller that ignores the result reads
    // 0.
    if (duration != nullptr) {
        *duration = 0;
    }
    return kNotImpl;
}

int32_t HostTheme::DrawBackground(HostCanvas& canvas, int part, int state, const XpRect& rect,
                                  const XpRect* clip) const {
    if (!open_) {
        return kNotImpl;
    }
    // An empty rectangle counts as drawn; kNotImpl would send the caller to its classic drawing.
    if (rect.IsEmpty()) {
        return kOk;
    }
    XpPixmapBgra32 picture;
    // The picture covers the whole part even when a clip is given, because the style places
    // borders and corners by the full rectangle. The clip limits only the copy.
    if (picture.Create(rect.GetWidth(), rect.GetHeight()) != kXpOk) {
        return kNotImpl;
    }
    // The image must work on the picture's own pixels: Render paints into the image, but the
    // picture is what goes to the canvas.
    QImage image = HostPixmapImage(picture);
    if (image.isNull() || !Render(class_, part, state, image)) {
        return kNotImpl;
    }
    XpRect source(0, 0, rect.GetWidth(), rect.GetHeight());
    XpPoint to(rect.left, rect.top);
    if (clip != nullptr) {
        XpRect visible;
        if (!visible.Intersect(rect, *clip)) {
            return kOk;
        }
        // The source is relative to the part, the target to the canvas. For a part (10, 10, 50,
        // 30) and a clip (20, 0, 100, 20), (20, 10, 50, 20) is visible; it is copied from (10, 0,
        // 40, 10) to (20, 10).
        source = XpRect(visible.left - rect.left, visible.top - rect.top, visible.right - rect.left,
                        visible.bottom - rect.top);
        to = XpPoint(visible.left, visible.top);
    }
    canvas.DrawPixmap(to, picture, source);
    return kOk;
}

int32_t HostTheme::GetBackgroundContentRect(int part, int state, const XpRect& bounds,
                                            XpRect* content) const {
    if (!open_ || content == nullptr) {
        return kNotImpl;
    }
    QStyle* style = QApplication::style();
    const QRect r(bounds.left, bounds.top, bounds.GetWidth(), bounds.GetHeight());
    QRect inside;
    if (class_ == u"BUTTON" && part == 1) {
        QStyleOptionButton opt;
        opt.rect = r;
        opt.state = ButtonState(state);
        inside = style->subElementRect(QStyle::SE_PushButtonContents, &opt, nullptr);
    } else if (class_ == u"EDIT" && part == 1) {
        QStyleOptionFrame opt;
        opt.rect = r;
        opt.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        inside = style->subElementRect(QStyle::SE_LineEditContents, &opt, nullptr);
    } else {
        const int frame = std::max(0, style->pixelMetric(QStyle::PM_DefaultFrameWidth));
        // Parts without a content rectangle from the style lose the default frame on each side:
        // 100 by 20 with a frame of 2 leaves 96 by 16.
        inside = r.adjusted(frame, frame, -frame, -frame);
    }
    // A part smaller than its frame would turn inside out, such as 3 by 3 with a frame of 2. It
    // gets an empty rectangle at its corner instead.
    if (!inside.isValid()) {
        inside = QRect(r.topLeft(), QSize(0, 0));
    }
    const HostRect h = HostFromQRect(inside);
    *content = XpRect(h.left, h.top, h.right, h.bottom);
    return kOk;
}

int32_t HostTheme::DrawText(HostCanvas& canvas, int part, int state, std::u16string_view text,
                            uint32_t flags, const XpRect& rect) const {
    if (!open_) {
        return kNotImpl;
    }
    // The colour depends on the class and the state alone.
    static_cast<void>(part);
    const QPalette palette = QApplication::palette();
    // Fields and tree items sit on the palette's base colour and use its Text role; the other
    // classes use the button role.
    const bool field = class_ == u"EDIT" || class_ == u"TREEVIEW";
    const QPalette::ColorRole role = field ? QPalette::Text : QPalette::ButtonText;
    const QColor c =
        palette.color(IsDisabled(class_, state) ? QPalette::Disabled : QPalette::Active, role);
    // Red goes into the lowest byte: red 1, green 2 and blue 3 give 0x030201. The canvas keeps
    // this colour and the transparent mode after the call.
    canvas.SetTextColor(XpColorRef(c.red()) | (XpColorRef(c.green()) << 8) |
                        (XpColorRef(c.blue()) << 16));
    canvas.SetBackMode(HostBackMode::Transparent);
    // With kCalcRect the canvas would measure instead of draw, so the flag is removed here;
    // GetTextExtent adds it for the same reason.
    canvas.DrawText(text, rect, flags & ~HostTextFlags::kCalcRect);
    return kOk;
}

int32_t HostTheme::GetTextExtent(HostCanvas& canvas, int, int, std::u16string_view text,
                                 uint32_t flags, const XpRect* bounds, XpRect* extent) const {
    if (!open_ || extent == nullptr) {
        return kNotImpl;
    }
    // Without bounds the text is measured from the origin and the flags play no part.
    if (bounds == nullptr) {
        const XpPoint size = canvas.MeasureText(text);
        *extent = XpRect(0, 0, size.x, size.y);
        return kOk;
    }
    *extent = canvas.DrawText(text, *bounds, flags | HostTextFlags::kCalcRect).rect;
    return kOk;
}

bool HostTheme::IsBackgroundPartiallyTransparent(int part, int state) const {
    if (!open_) {
        return false;
    }
    // The answer comes from a sample of fixed size, not from the size at which the caller draws.
    // The first pixel that isn't fully opaque settles it.
    QImage image(32, 24, QImage::Format_ARGB32);
    if (!Render(class_, part, state, image)) {
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) < 255) {
                return true;
            }
        }
    }
    return false;
}

XpColorRef HostTheme::GetSysColor(HostSysColor color) const {
    return open_ ? HostSysColors::Get(color) : 0;
}

int32_t HostTheme::DrawParentBackground(HostWindow& window, HostCanvas& canvas,
                                        const XpRect* rect) {
    HostWindow* parent = window.GetParent();
    if (parent == nullptr || !parent->IsCreated()) {
        return kFalse;
    }
    const int background = HostWindowAccess::StateOf(*parent).background;
    // A negative value means that the parent has no background colour, so the caller must fill the
    // area itself.
    if (background < 0) {
        return kFalse;
    }
    const HostRect client = window.GetClientRect();
    const XpRect area =
        rect != nullptr ? *rect : XpRect(client.left, client.top, client.right, client.bottom);
    // A single flat colour needs no shift into the parent's coordinates.
    canvas.FillRect(area, static_cast<HostSysColor>(background));
    return kOk;
}

int32_t HostTheme::SetWindowTheme(HostWindow& window, std::u16string_view subAppName,
                                  std::u16string_view idList) {
    if (!window.Handle()) {
        return kNotImpl;
    }
    // Both strings must be empty to switch the styles off; one name in either switches them on. A
    // theme already open notices at its next Open or Reopen.
    if (subAppName.empty() && idList.empty()) {
        Unthemed().insert(window.Handle().Value());
    } else {
        Unthemed().erase(window.Handle().Value());
    }
    return kOk;
}
