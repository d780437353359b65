// The print dialog: its tool bar, page strip and page-info row, the layout of its controls, its
// painting and its window behaviour.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewThumbnailList.h"
#include "framework/FfApplication.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapBlit.h"
#include "output/gui/DlgPrintPreview.h"
#include "ui/SfBitmapResource.h"

namespace {

// The controls of the settings band.
constexpr std::array<uint32_t, 14> kBandControls{
    DlgPrintPreview::kIdBandTop,      DlgPrintPreview::kIdPrinterLabel,
    DlgPrintPreview::kIdPrinter,      DlgPrintPreview::kIdProperties,
    DlgPrintPreview::kIdPaperName,    DlgPrintPreview::kIdPaperList,
    DlgPrintPreview::kIdBorderless,   DlgPrintPreview::kIdMediaLabel,
    DlgPrintPreview::kIdMediaType,    DlgPrintPreview::kIdExifPrint,
    DlgPrintPreview::kIdOptionsLabel, DlgPrintPreview::kIdDatePrint,
    DlgPrintPreview::kIdDateSettings, DlgPrintPreview::kIdFillPage};
// Aligned to Cancel's right edge; they move with the width too.
constexpr std::array<uint32_t, 3> kRightButtons{
    DlgPrintPreview::kIdProperties, DlgPrintPreview::kIdBorderless, DlgPrintPreview::kIdExifPrint};
// Keep their right edge when the band shifts, and stretch with the width.
constexpr std::array<uint32_t, 5> kGrowers{
    DlgPrintPreview::kIdPrinter, DlgPrintPreview::kIdPaperList, DlgPrintPreview::kIdFillPage,
    DlgPrintPreview::kIdPaperName, DlgPrintPreview::kIdMediaType};
// The page-info row stays where UpdatePageInfo puts it.
constexpr std::array<uint32_t, 4> kPageInfo{
    DlgPrintPreview::kIdPageNumber, DlgPrintPreview::kIdShootingDate,
    DlgPrintPreview::kIdSeparator1, DlgPrintPreview::kIdSeparator2};

// A linear search is enough here, since the longest of these id lists has 14 entries.
template <size_t N>
bool IsIn(const std::array<uint32_t, N>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Shifts all four edges alike, so width and height stay as they are; the caller's rectangle is
// untouched because it comes in by value.
HostRect Offset(HostRect rect, int dx, int dy) {
    return HostRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

// ---- geometry helpers

HostRect DlgPrintPreview::ClientRectOf(const HostWindow& control) const {
    // Only the top left corner goes through the screen conversion; the size is carried over from
    // the screen rectangle.
    const HostRect screen = control.GetWindowRect();
    const HostPoint topLeft = ScreenToClient(HostPoint{screen.left, screen.top});
    return HostRect{topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
}

// A control that does not exist gives an empty rectangle instead of an error. Callers build on
// that: its width of 0 drops out of the maximum searches, and setRight in ApplyRightEdges leaves
// it alone.
HostRect DlgPrintPreview::ClientRectOf(uint32_t id) const {
    const HostWindow* control = GetDlgItem(id);
    return control != nullptr ? ClientRectOf(*control) : HostRect{};
}

void DlgPrintPreview::MoveControl(uint32_t id, const HostRect& rect) {
    if (HostWindow* control = GetDlgItem(id)) {
        control->Move(rect);
    }
}

// A text 16 high starts at (40 - 16) / 2 + 2 = 14. One 60 high would come out at -8 and is held at
// 0. The type must stay signed, or the negative value would wrap to a huge one before the clamp.
int32_t DlgPrintPreview::PageInfoTop(int32_t textHeight) {
    return std::max<int32_t>((kPageInfoRowHeight - textHeight) / 2 + 2, 0);
}

// The weight counts in 256ths: 0 gives `face`, 256 gives `toward`. A channel of 240 going to 255
// with weight 170 becomes 240 + (15 * 170 >> 8) = 249. Going to 0 with weight 54 it becomes 240 -
// 51 = 189, as the shift rounds a negative product down. For weights from 0 to 256 the value stays
// between the two colours, so the 0xFF mask cuts nothing off.
XpColorRef DlgPrintPreview::SplitterColumnColor(XpColorRef face, XpColorRef toward, int weight) {
    XpColorRef result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = static_cast<int>((face >> shift) & 0xFF);
        const int t = static_cast<int>((toward >> shift) & 0xFF);
        const int value = c + (((t - c) * weight) >> 8);
        result |= static_cast<XpColorRef>(value & 0xFF) << shift;
    }
    return result;
}

// ---- the tool bar, the strip and the page-info row

void DlgPrintPreview::CreateToolbarImages() {
    auto normal = std::make_shared<HostImageList>(kToolImageSize, kToolImageSize);
    const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(kToolBitmapId);
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    // The position in the list is what CreateToolbar refers to: image 0 is for the previous
    // button, image 1 for the next one.
    for (int i = 0; i < 2; ++i) {
        // Each image over the button face, so that its edges blend as the bar shows them.
        XpPixmapBgra32 cell;
        if (cell.Create(kToolImageSize, kToolImageSize) != kXpOk) {
            continue;
        }
        // Alpha 255 makes the cell opaque before the image is drawn over it. Without the bitmap
        // the plain cell is still added, so the two image indexes keep their meaning.
        XpPixmapBgra32Fill(cell, static_cast<int>(face & 0xFF),
                           static_cast<int>((face >> 8) & 0xFF),
                           static_cast<int>((face >> 16) & 0xFF), 255);
        if (strip) {
            // The canvas lives only in this block, so it is gone before the cell is added to the
            // list. The source moves 32 pixels per image: image 1 is cut from x 32 to 64.
            const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(cell);
            if (canvas) {
                canvas->DrawPixmap(
                    XpPoint(0, 0), *strip,
                    XpRect(i * kToolImageSize, 0, (i + 1) * kToolImageSize, kToolImageSize));
            }
        }
        (void)normal->Add(cell, 0, 0);
    }
    // HostImageList::MakeDisabled gives the cells a quarter of their alpha: 64 of 255.
    disabledToolImages_ = std::make_shared<HostImageList>(normal->MakeDisabled());
    toolImages_ = normal;
}

// Must run after CreateToolbarImages, whose two lists it hands to the bar. When the bar cannot be
// made, toolBar_ goes back to null; UpdatePageInfo, GetPreviewRect and PreTranslateInput test for
// that, and the preview then starts at the top of the client area.
void DlgPrintPreview::CreateToolbar() {
    toolBar_ = std::make_unique<HostToolBarCtrl>();
    if (!toolBar_->CreateBar(*this, kIdToolBar)) {
        toolBar_.reset();
        return;
    }
    toolBar_->SetOwner(this);
    toolBar_->SetImageList(toolImages_);
    toolBar_->SetDisabledImageList(disabledToolImages_);
    // 39 by 38 pixels, which leaves room for the button's edges around the 32 pixel image.
    toolBar_->SetButtonSize(HostSize{kToolImageSize + 7, kToolImageSize + 6});
    // The order of the pairs is the order on the bar, and each command id is also the id of the
    // button's tip string (see OnToolTipText).
    for (const auto& [command, image] : {std::pair{kBtnPrevious, 0}, std::pair{kBtnNext, 1}}) {
        HostToolButton button;
        button.command = command;
        button.image = image;
        button.state = HostToolState::kEnabled;
        button.style = HostToolStyle::kAutoSize;
        toolBar_->AddButton(button);
    }
    // Measured only now, because the last button's rectangle exists only after the buttons are
    // added. The larger of the row width and that button's right edge is taken, so the last button
    // is not cut off; the height is found the same way. The bar then moves 150 right and 2 down
    // from where it was created, clear of the strip and the splitter.
    const HostRect at = ClientRectOf(*toolBar_);
    const HostRect last = toolBar_->GetItemRect(toolBar_->GetButtonCount() - 1);
    const int width = std::max(toolBar_->GetRowWidth(), last.right);
    const int height = std::max(at.Height(), last.bottom);
    toolBar_->Move(HostRect{at.left + kToolBarOffsetX, at.top + kToolBarOffsetY,
                            at.left + kToolBarOffsetX + width, at.top + kToolBarOffsetY + height});
}

// The command id doubles as the string resource id. Other commands, and a program without an
// application object, give an empty text.
std::u16string DlgPrintPreview::OnToolTipText(uint32_t command) const {
    if (command != kBtnPrevious && command != kBtnNext) {
        return {};
    }
    HostApplication* application = HostApplication::Instance();
    std::u16string text =
        application != nullptr ? application->Resources().String(command) : std::u16string();
    // Only a longer text is resized; resizing a shorter one would pad it with null characters.
    if (text.size() > kTipMaxChars) {
        text.resize(kTipMaxChars);
    }
    return text;
}

// The notification's code decides whether the cast below is valid, so the cast must stay inside
// this test. Everything else goes on to the base class.
bool DlgPrintPreview::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.code == HostToolBarNotification::kGetInfoTip) {
        auto& tip = static_cast<HostToolBarNotification&>(notification);
        tip.text = OnToolTipText(tip.command);
        result = 0;
        return true;
    }
    return HostDialog::OnNotify(notification, result);
}

// Builds the strip from the inside out: view, browser, window, then contents. The view is made and
// filled even when there is no browser or no window, so MarkStripItem works the same with or
// without a visible strip.
void DlgPrintPreview::CreateThumbnailList() {
    stripView_ = XpSharedPtr<BbUIView>(XfMakeSharedView<BbUIViewThumbnailList>());
    if (FfApplication* application = FfGetApplication();
        application != nullptr && application->GetBrowserManager() != nullptr) {
        stripBrowser_ = application->GetBrowserManager()->CreateBrowserForThumbnailList();
    }
    if (stripBrowser_) {
        stripBrowser_->SetView(stripView_);
    }
    // Without a maker or a browser strip_ stays null, and the maker may return null too;
    // FollowClientSize tests for it before moving the strip.
    if (stripMaker_ != nullptr && stripBrowser_) {
        const HostRect client = GetClientRect();
        strip_ =
            stripMaker_(stripView_, *this, kIdStrip, HostRect{0, 0, kStripWidth, client.Height()});
    }
    BbContentsVector pages;
    const int32_t count = controller_->GetPageCount();
    // In list mode the strip shows all the pages handed over. Otherwise there is at most one
    // entry, the controller's current content, and none while the controller counts no pages.
    if (controller_->GetMode() == kFfPrintPreviewList) {
        pages = pages_;
    } else if (const XpSharedPtr<BbContents> current = controller_->GetCurrentContent();
               current && count > 0) {
        pages.push_back(current);
    }
    stripView_->SetContents(pages);
    MarkStripItem(0);
    // The format has to be loaded before UpdatePageInfo, which builds the page text from it.
    pageNumberFormat_ = XfGetString(u"StringFormat/NumPerNum");
    UpdatePageInfo();
    // Bound last, when the view has its pages and its first mark and the page-info row is filled.
    if (stripBrowser_) {
        BindController(*stripBrowser_);
    }
}

// `index` counts from 0, like the controller's current index. Before CreateThumbnailList has made
// the view the call does nothing.
void DlgPrintPreview::MarkStripItem(int32_t index) {
    if (stripView_) {
        stripView_->SelectItem(index, true, true);
    }
}

// Reads everything afresh from the controller, so it has to be called after the controller has
// moved to another page. It also sets the state of the two tool buttons.
void DlgPrintPreview::UpdatePageInfo() {
    const int32_t count = controller_->GetPageCount();
    const int32_t index = controller_->GetCurrentIndex();
    XpStringT pageText;
    // The index counts from 0 and the display from 1: index 0 of 5 pages shows the numbers 1 and
    // 5.
    pageText.Format(pageNumberFormat_.GetCStr(), index + 1, count);
    const XpSharedPtr<BbContents> shown = controller_->GetCurrentContent();
    const XpDateTime date = shown ? shown->GetOriginalDateTime() : XpDateTime();
    // No content or an invalid date gives an empty text, which clears the date of the page shown
    // before.
    const XpStringT dateText = date.IsValid() ? date.FormatDateTime(0, 2, false) : XpStringT();

    // The texts are measured in the dialog's font, and the two fields are then made exactly as
    // large as their texts.
    const HostFont font = GetFont();
    const XpPoint one = font.TextExtent(pageText.GetView());
    const XpPoint two = font.TextExtent(dateText.GetView());

    // On the first page previous is off, on the last page next is off. With one page or none, at
    // index 0, both are off.
    if (toolBar_) {
        toolBar_->EnableButton(kBtnPrevious, index > 0);
        toolBar_->EnableButton(kBtnNext, index < count - 1);
    }
    // The tops are worked out signed: a text taller than the row starts at its top.
    MoveControl(kIdSeparator1, HostRect{240, 8, 241, 36});
    const int32_t oneTop = PageInfoTop(one.y);
    MoveControl(kIdPageNumber, HostRect{250, oneTop, 250 + one.x, oneTop + one.y});
    // The second separator and the date follow the width of the page text. If that is 60 wide, it
    // ends at 310, the separator stands at 320 and the date starts at 330.
    MoveControl(kIdSeparator2, HostRect{one.x + 260, 8, one.x + 261, 36});
    const int32_t twoTop = PageInfoTop(two.y);
    MoveControl(kIdShootingDate,
                HostRect{one.x + 270, twoTop, one.x + 270 + two.x, twoTop + two.y});
    SetItemText(kIdPageNumber, pageText.GetView());
    SetItemText(kIdShootingDate, dateText.GetView());
    // The whole client area is erased and painted, because the fields may have moved or shrunk and
    // OnPaint has to draw the page now shown.
    Invalidate(nullptr, true);
}

// ---- layout

void DlgPrintPreview::ApplyRightEdges(int width) {
    // The widest of the buttons at the right, a hidden box by its shown size.
    const int widest = std::max(
        {ClientRectOf(kIdProperties).Width(), ClientRectOf(kIdBorderless).Width(),
         ClientRectOf(kIdExifPrint).Width(), displayers_[kShownBorderless].GetClientRect().Width(),
         displayers_[kShownExifPrint].GetClientRect().Width()});
    // Moves the right edge only. An edge that would fall left of the control gives width 0, not a
    // negative one. Both width and height must be 0 for the control to count as hidden, so one
    // squeezed to width 0 still has its height and can grow again.
    const auto setRight = [this](uint32_t id, int right) {
        HostRect rect = ClientRectOf(id);
        if (rect.Width() == 0 && rect.Height() == 0) {
            return;  // hidden: its displayer knows its size
        }
        rect.right = std::max(right, rect.left);
        MoveControl(id, rect);
    };
    // These fields share their rows with the buttons at the right and stop short of them. In a
    // client area 800 wide with a widest button of 100 they end at 660.
    for (const uint32_t id : {kIdPrinter, kIdPaperList, kIdPaperName, kIdMediaType}) {
        setRight(id, width - 40 - widest);
    }
    // Nothing stands to the right of these, so they run to 30 pixels from the edge.
    for (const uint32_t id : {kIdFillPage, kIdPrinterLabel, kIdOptionsLabel}) {
        setRight(id, width - 30);
    }
    // The shown and hidden fields take the printer list's width when shown again (the
    // displayers' rectangles are on the screen: they are taken again where the controls are).
    const HostRect printer = ClientRectOf(kIdPrinter);
    // Pairs each displayer with the control it shows and hides; the two must stay matched, or a
    // field would be shown again at another one's place.
    constexpr std::array<std::pair<Displayer, uint32_t>, 3> kFollowers{
        {{kShownMediaType, kIdMediaType},
         {kShownPaperName, kIdPaperName},
         {kShownPaperList, kIdPaperList}}};
    for (const auto& [d, id] : kFollowers) {
        const HostWindow* control = GetDlgItem(id);
        if (control == nullptr) {
            continue;
        }
        // The position comes from the control and the height from the displayer, since a hidden
        // control may have no size of its own. The width reaches to the printer list's right edge
        // as just set above: with that edge at 660 and a left edge at 250 it is 410.
        const HostRect at = control->GetWindowRect();
        const HostRect own = ClientRectOf(*control);
        const int height = displayers_[d].GetClientRect().Height();
        displayers_[d].SetRect(HostRect{
            at.left, at.top, at.left + std::max(printer.right - own.left, 0), at.top + height});
    }
}

// Turns the template's positions into the dialog's own: first Cancel, then Print and the right
// column, which hang on it, then the rest of the band. It shifts the band relative to where it
// stands, so it belongs to the opening; later size changes go through FollowClientSize.
void DlgPrintPreview::LayoutInitial() {
    const HostRect client = GetClientRect();
    HostRect cancel = ClientRectOf(kIdCancel);
    // The margin at the right is one scroll bar wide. With 17 for that, a client area of 800 by
    // 600 and a Cancel button of 80 by 24, Cancel spans 703 to 783 and 566 to 590.
    const int right = client.Width() - HostMetrics::Get(HostMetric::VScrollWidth);
    cancel = HostRect{right - cancel.Width(), client.Height() - 10 - cancel.Height(), right,
                      client.Height() - 10};
    MoveControl(kIdCancel, cancel);
    const HostRect print = ClientRectOf(kIdPrint);
    MoveControl(kIdPrint, HostRect{cancel.left - 10 - print.Width(), cancel.bottom - print.Height(),
                                   cancel.left - 10, cancel.bottom});
    // The three right controls get a common left edge, set so that the widest ends flush with
    // Cancel. Each keeps its own width, so narrower ones end earlier.
    int widest = 0;
    for (const uint32_t id : kRightButtons) {
        widest = std::max(widest, ClientRectOf(id).Width());
    }
    for (const uint32_t id : kRightButtons) {
        const HostRect r = ClientRectOf(id);
        MoveControl(id, HostRect{cancel.right - widest, r.top, cancel.right - widest + r.Width(),
                                 r.bottom});
    }
    // The band ends 6 pixels above Cancel, and starts 20 pixels right of the strip.
    const int up = std::max(ClientRectOf(kIdFillPage).bottom - (cancel.top - 6), 0);
    const int dx = kStripWidth + 20 - ClientRectOf(kIdBandTop).left;
    for (const uint32_t id : kBandControls) {
        HostRect r = Offset(ClientRectOf(id), 0, -up);
        // Growers move only their left edge, held at the right edge so that the width cannot turn
        // negative. The right buttons go up but not sideways, since the loop above has already set
        // their x. All others shift as a whole.
        if (IsIn(kGrowers, id)) {
            r.left = std::min(r.left + dx, r.right);
        } else if (!IsIn(kRightButtons, id)) {
            r = Offset(r, dx, 0);
        }
        MoveControl(id, r);
    }
    ApplyRightEdges(client.Width());
    // The size is stored first, so the call below finds no change and moves no control a second
    // time; it only places the grip and the strip, and does even that only once controlsReady_ is
    // set.
    lastClientSize_ = HostSize{client.Width(), client.Height()};
    FollowClientSize(client.Width(), client.Height());
}

void DlgPrintPreview::FollowClientSize(int cx, int cy) {
    if (!controlsReady_) {
        return;
    }
    // The layout works by differences, so each change of size must be counted exactly once. That
    // is why the new size is stored at once, before any control is moved.
    const int dx = cx - lastClientSize_.cx;
    const int dy = cy - lastClientSize_.cy;
    lastClientSize_ = HostSize{cx, cy};
    if (dx != 0 || dy != 0) {
        for (HostWindow* control : GetControls()) {
            const uint32_t id = control->GetControlId();
            if (id == kIdGrip || IsIn(kPageInfo, id)) {
                continue;
            }
            // Going from 800 by 600 to 900 by 650, Cancel, Print and the right buttons move by 100
            // and 50. The other controls move down by 50 only and leave their stretching to
            // ApplyRightEdges.
            const bool withWidth = id == kIdCancel || id == kIdPrint || IsIn(kRightButtons, id);
            control->Move(Offset(ClientRectOf(*control), withWidth ? dx : 0, dy));
        }
        // After the moves, because it reads the controls' rectangles where they now stand.
        ApplyRightEdges(cx);
    }
    // Done even when the size is unchanged, for the sake of the first call from LayoutInitial. A
    // maximized dialog cannot be dragged larger, so its grip is hidden.
    if (HostWindow* grip = GetDlgItem(kIdGrip)) {
        const HostRect r = ClientRectOf(*grip);
        grip->Move(HostRect{cx - r.Width(), cy - r.Height(), cx, cy});
        grip->Show(IsZoomed() ? HostShow::Hide : HostShow::Show);
    }
    if (strip_) {
        strip_->Move(HostRect{0, 0, kStripWidth, cy});
    }
}

void DlgPrintPreview::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    // A minimized size must not reach the layout: it would become lastClientSize_ and squeeze the
    // controls.
    if (kind != HostSizeKind::Minimized) {
        if (!controlsReady_) {
            // Until the controls are ready only the size is kept, so that the first real change is
            // measured from it.
            lastClientSize_ = HostSize{cx, cy};
        } else {
            FollowClientSize(cx, cy);
            if (HostWindow* grip = GetDlgItem(kIdGrip)) {
                // Sets the grip again by the kind reported with this event, which has the last
                // word over the IsZoomed test in FollowClientSize.
                grip->Show(kind == HostSizeKind::Maximized ? HostShow::Hide : HostShow::Show);
            }
            Invalidate(nullptr, true);
        }
    }
    // A minimize the window manager made unasked takes the main window down too, as the
    // system command does; coming back gives it its place again.
    HostWindow* owner = Owner();
    if (owner == nullptr || owner == this) {
        return;
    }
    // When OnSysCommand has already saved the placement and minimized the owner, this is skipped;
    // saving again would replace the remembered placement with that of a minimized window. The
    // flag is set before the owner is minimized, so a further minimize event arriving during that
    // call finds it set.
    if (kind == HostSizeKind::Minimized && !ownerPlacementSaved_) {
        ownerPlacement_ = owner->GetPlacement();
        ownerPlacementSaved_ = true;
        owner->Show(HostShow::Minimize);
    } else if (kind != HostSizeKind::Minimized && ownerPlacementSaved_ && owner->IsIconic()) {
        // (A restore the window manager reports while the owner is still going down is not
        // the user's: the owner comes back with the dialog's next restore.)
        GiveBackOwnerPlacement(*owner);
    }
}

void DlgPrintPreview::GiveBackOwnerPlacement(HostWindow& owner) {
    // Cleared before the owner is shown, so that events arriving during the call do not give the
    // placement back a second time.
    ownerPlacementSaved_ = false;
    // A normal owner whose rectangle is still the remembered one is only restored: placing it
    // again while the window manager maps it back would take its frame off its size twice.
    if (ownerPlacement_.showCommand == HostShow::Normal &&
        owner.GetPlacement().normalRect == ownerPlacement_.normalRect) {
        owner.Show(HostShow::Restore);
        return;
    }
    owner.SetPlacement(ownerPlacement_);
}

void DlgPrintPreview::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    HostDialog::OnGetMinMaxInfo(info);
    // Set after the base class has filled in the structure, so these limits are the ones that
    // stand.
    info.minTrackSize = HostSize{kMinWidth, kMinHeight};
}

// OnPaint draws the page into this rectangle and OnEraseBackground leaves it out, so both must
// take it from here. With the tool bar ending at 40 and the band starting at 400 it runs from 40
// to 380. In a very low window the bottom is held at the top, which gives an empty rectangle, not
// an inverted one.
XpRect DlgPrintPreview::GetPreviewRect() const {
    const HostRect client = GetClientRect();
    const int top = toolBar_ ? ClientRectOf(*toolBar_).bottom : 0;
    const int bottom = ClientRectOf(kIdBandTop).top - kPreviewGap;
    return XpRect(kPreviewLeft, top, client.right, std::max(bottom, top));
}

// ---- painting

void DlgPrintPreview::OnPaint(HostCanvas& canvas) {
    // The thumbnail stands in until the controller has the preview picture. Both can be missing,
    // and then a null picture is passed on to the print manager.
    XpSharedPtr<XpPixmapBase> picture = controller_->GetPreviewPixmap();
    if (!picture) {
        picture = controller_->GetPreviewThumbnail();
    }
    const XpSharedPtr<BbContents> shown = controller_->GetCurrentContent();
    const XpDateTime date = shown ? shown->GetOriginalDateTime() : XpDateTime();
    printManager_->DrawPreviewPage(canvas, GetPreviewRect(), picture, date);
    DrawSplitter(canvas);
    const HostRect client = GetClientRect();
    // Excluded only after DrawSplitter has painted there; done earlier, it would keep the splitter
    // from being drawn.
    canvas.ExcludeClip(XpRect(kStripWidth, 0, kPreviewLeft, client.bottom));
    // The tool bar is not invalidated from here: the window layer paints it over the dialog
    // after every paint of the dialog, and an invalidation would paint the dialog again.
}

void DlgPrintPreview::DrawSplitter(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    constexpr XpColorRef kWhite = 0x00FFFFFF;
    constexpr XpColorRef kBlack = 0x00000000;
    const int left = kStripWidth;
    const int right = kPreviewLeft;
    // The plain face covers all ten columns first, then the outer two on each side are drawn over
    // it.
    canvas.FillRect(XpRect(left, 0, right, client.bottom), face);
    const auto column = [&](int x, XpColorRef color) {
        canvas.FillRect(XpRect(x, 0, x + 1, client.bottom), color);
    };
    // Light at the left and dark at the right, strongest at the outer edge, makes the bar look
    // raised. For a face channel of 240 the four columns come out as 249, 241, 212 and 189.
    column(left, SplitterColumnColor(face, kWhite, 170));
    column(left + 1, SplitterColumnColor(face, kWhite, 29));
    column(right - 2, SplitterColumnColor(face, kBlack, 29));
    column(right - 1, SplitterColumnColor(face, kBlack, 54));
}

bool DlgPrintPreview::OnEraseBackground(HostCanvas& canvas) {
    // Everything but the preview and the band, which their painting covers whole.
    const HostRect client = GetClientRect();
    // The three fills below go around the preview and the splitter, which would flicker if they
    // were erased before each paint. A new area outside those two has to be covered here, as
    // returning true tells the window layer that the background is done.
    const XpRect preview = GetPreviewRect();
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    canvas.FillRect(XpRect(0, 0, kStripWidth, client.bottom), face);
    canvas.FillRect(XpRect(kPreviewLeft, 0, client.right, preview.top), face);
    canvas.FillRect(XpRect(kPreviewLeft, preview.bottom, client.right, client.bottom), face);
    return true;
}

// ---- window behaviour

bool DlgPrintPreview::OnSysCommand(HostSysCommand command, intptr_t lParam) {
    HostWindow* owner = Owner();
    if (command == HostSysCommand::Minimize) {
        // The placement is read before the owner is minimized, and the flag is set before the
        // dialog itself goes down, so the minimize that then reaches OnSize does not save it
        // again.
        if (owner != nullptr && owner != this && !ownerPlacementSaved_) {
            ownerPlacement_ = owner->GetPlacement();
            ownerPlacementSaved_ = true;
            owner->Show(HostShow::Minimize);
        }
        Show(HostShow::Minimize);
        return true;
    }
    // The main window comes back before the base class carries out the command. On Close this
    // matters most: the dialog is going, and without it the main window would be left minimized.
    if ((command == HostSysCommand::Maximize || command == HostSysCommand::Close ||
         command == HostSysCommand::Restore) &&
        ownerPlacementSaved_ && owner != nullptr) {
        GiveBackOwnerPlacement(*owner);
    }
    return HostDialog::OnSysCommand(command, lParam);
}

// The wheel needs no forwarding here: the window layer gives it to the child under the pointer.
// Nor is there a message 0x0900 to swallow for the tool bar; the window layer sends none.
bool DlgPrintPreview::PreTranslateInput(HostInput& input) {
    // The tool tip control sees the mouse input first, as it needs it to time and place the tips.
    // The input is not used up by that and still goes to the base class.
    const bool mouse =
        input.kind == HostInput::Kind::MouseMove || input.kind == HostInput::Kind::MouseDown ||
        input.kind == HostInput::Kind::MouseUp || input.kind == HostInput::Kind::MouseDoubleClick ||
        input.kind == HostInput::Kind::Wheel;
    if (mouse && toolBar_ && toolBar_->GetToolTips() != nullptr) {
        toolBar_->GetToolTips()->RelayEvent(input);
    }
    return HostDialog::PreTranslateInput(input);
}
