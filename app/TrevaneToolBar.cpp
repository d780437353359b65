/*
 * Builds a tool bar's normal and disabled images, swaps its buttons between pages and ties
 * pull-down buttons to commands. LoadButtonImages comes first: it makes the two image lists and
 * records the commands of all pages, which SelectPage then writes into the one set of buttons
 * kept. Buttons added later append to the same lists, and one image index serves both, so the
 * lists must grow in step. The control draws from copies, which InstallImageLists has to renew
 * after each addition. A button's data is 0 or a one-based index into buttonTexts, which
 * GetTipText reads.
 */
#include "app/TrevaneToolBar.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmapAccess.h"
#include "imaging/XpPixmapBlit.h"
#include "platform/XpDCheck.h"
#include "ui/SfBitmapResource.h"

namespace {

// The disabled images show their source at this alpha out of 256.
constexpr int kDisabledAlpha = 64;

bool IsSeparator(const HostToolButton& b) {
    return (b.style & HostToolStyle::kSeparator) != 0;
}

// The pixel kinds of the image recipe, by their channels (a YCbCr picture has 24 bits too).
bool IsBgra(const XpPixmapBase& pixmap) {
    // A 32-bit plane alone is not enough: the channel mask must match too, as other pixel kinds
    // can have the same depth.
    const XpPlaneBase* plane = XpPixmapPlane0(pixmap, 32);
    return plane != nullptr && plane->GetChannelMask() == XpPixelBGRA::kChannelMask;
}

bool IsBgr(const XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = XpPixmapPlane0(pixmap, 24);
    return plane != nullptr && plane->GetChannelMask() == XpPixelBGR::kChannelMask;
}

// The source's rectangle at (sx, sy) composited by its per-pixel alpha, scaled by
// `alphaOf256`, onto the transparent cell: where the source shows, the cell takes its colours
// with alpha a * alphaOf256 / 256; elsewhere the cell stays as it was (straight alpha).
void CompositeOntoClearCell(XpPixmapBase& cell, const XpPixmapBase& source, int sx, int sy,
                            int alphaOf256) {
    const XpPlaneBase* s = XpPixmapPlane0(source, 32);
    XpPlaneBase* d = XpPixmapPlane0(cell, 32);
    if (s == nullptr || d == nullptr) {
        return;
    }
    for (int y = 0; y < d->height; ++y) {
        // Cell pixels that fall outside the source are skipped and stay transparent, so a source
        // smaller than the cell is allowed.
        if (sy + y < 0 || sy + y >= s->height) {
            continue;
        }
        for (int x = 0; x < d->width; ++x) {
            if (sx + x < 0 || sx + x >= s->width) {
                continue;
            }
            const uint8_t* sp = s->Row(sy + y) + static_cast<int64_t>(sx + x) * 4;
            if (sp[3] == 0) {
                continue;
            }
            uint8_t* dp = d->Row(y) + static_cast<int64_t>(x) * 4;
            // Only the three colour bytes are copied, not multiplied by alpha. With alphaOf256 at
            // 64 a source alpha of 255 becomes 63 and 128 becomes 32; at 256 the alpha is
            // unchanged.
            std::memcpy(dp, sp, 3);
            dp[3] = static_cast<uint8_t>((sp[3] * alphaOf256) >> 8);
        }
    }
}

}  // namespace

TrevaneToolBar::TrevaneToolBar() = default;

TrevaneToolBar::~TrevaneToolBar() {
    // The pull-down buttons are let go of before the control they point at.
    for (auto& [command, pullDown] : pullDownButtons) {
        Release(pullDown);
    }
    pullDownButtons.clear();
}

// The button is told first and deleted after, as `button` points at the object in `owned` when the
// bar owns it. A lent button has no `owned` and outlives this call.
void TrevaneToolBar::Release(PullDown& pullDown) {
    if (pullDown.button != nullptr) {
        pullDown.button->Release();
    }
    pullDown.button = nullptr;
    pullDown.owned.reset();
}

void TrevaneToolBar::ReleasePullDownButton(TrevaneToolBarPullDownButton& button) {
    const auto it = pullDownButtons.find(static_cast<uint32_t>(button.GetCommandId()));
    // The command may meanwhile belong to another button, so the entry must hold this very object.
    // It leaves the map before the release, so that a lookup made meanwhile no longer finds it.
    if (it != pullDownButtons.end() && it->second.button == &button) {
        PullDown pullDown = std::move(it->second);
        pullDownButtons.erase(it);
        Release(pullDown);
    }
}

// Makes one list image from the source's rectangle at (x, y) and returns its index, or -1 when the
// cell cannot be made or mirrored or the source is neither BGRA nor BGR.
int TrevaneToolBar::AddRecipeImage(HostImageList& list, const XpPixmapBase& source, int x, int y,
                                   bool disabled, bool mirror) {
    const HostSize size = list.ImageSize();
    XpPixmapBgra32 cell;
    if (cell.Create(size.cx, size.cy) != kXpOk) {
        return -1;
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    // The cell starts in the button face colour at alpha 0, so pixels the source does not cover
    // are transparent yet carry that colour.
    XpPixmapBgra32Fill(cell, static_cast<int>(face & 0xFF), static_cast<int>((face >> 8) & 0xFF),
                       static_cast<int>((face >> 16) & 0xFF), 0);
    if (IsBgra(source)) {
        CompositeOntoClearCell(cell, source, x, y, disabled ? kDisabledAlpha : 256);
    } else if (IsBgr(source)) {
        // A BGR source has no alpha of its own: a normal image is a plain copy, a disabled one is
        // blended over the cell at 64 of 256.
        if (disabled) {
            XpPixmapBlendBgrOverBgra(cell, 0, 0, size.cx, size.cy, source, x, y, kDisabledAlpha);
        } else {
            XpPixmapCopyBgrToBgra(cell, 0, 0, size.cx, size.cy, source, x, y);
        }
    } else {
        return -1;
    }
    if (!mirror) {
        return list.Add(cell, 0, 0);
    }
    const std::unique_ptr<XpPixmapBase> mirrored = XpPixmapMirrorBgra(cell);
    return mirrored ? list.Add(*mirrored, 0, 0) : -1;
}

void TrevaneToolBar::InstallImageLists() {
    // The control draws from shared copies; the bar keeps adding to its own lists.
    SetImageList(std::make_shared<HostImageList>(*normalImages));
    SetDisabledImageList(std::make_shared<HostImageList>(*disabledImages));
}

// The bar must hold the buttons of all pages in a row when this is called. The strip is one row of
// square images, whose order has to match that of the buttons without the separators, because
// ApplyPage uses the same index for command and image.
bool TrevaneToolBar::LoadButtonImages(uint32_t bitmapId, int pages, int padX, int padY,
                                      const uint32_t* imageFlags, int imageFlagCount) {
    XP_DCHECK(HostUiWait::IsUiThread());
    const int n = GetButtonCount();
    pageCount = pages;
    buttonsPerPage = pages > 0 ? n / pages : 0;
    pageCommandIds.clear();
    for (int i = 0; i < n; ++i) {
        HostToolButton b;
        if (GetButton(i, b) && !IsSeparator(b)) {
            pageCommandIds.push_back(b.command);
        }
    }
    // Only the first page's buttons stay and are reused for the other pages. Deleting from the end
    // keeps the lower indices valid.
    for (int i = n - 1; i >= buttonsPerPage; --i) {
        (void)DeleteButton(i);
    }
    const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(bitmapId);
    // The height is the divisor for the image count below, so zero must be turned away here.
    if (!strip || strip->GetHeight() <= 0) {
        return false;
    }
    ++stripLoads;
    const int edge = strip->GetHeight();
    // A strip 384 wide and 24 high holds 16 images.
    const int count = strip->GetWidth() / edge;
    if (padX != paddingX || padY != paddingY) {
        paddingX = padX;
        paddingY = padY;
        SetButtonSize({edge + padX, edge + padY});
    }
    // The lists start empty, so that strip image i gets index i.
    normalImages = std::make_shared<HostImageList>(edge, edge);
    disabledImages = std::make_shared<HostImageList>(edge, edge);
    // The process's default layout, as the menus place themselves by it.
    const IHostDisplay* display = IHostDisplay::Installed();
    const bool rightToLeft = display != nullptr && display->IsRightToLeft();
    for (int i = 0; i < count; ++i) {
        bool mirror = rightToLeft;
        int source = i;
        // The flag words matter only in a right-to-left layout. A word can name another strip
        // image in its low 16 bits, for instance one drawn for that direction, and can turn the
        // mirroring off; images past the end of the array are simply mirrored.
        if (rightToLeft && imageFlags != nullptr && i < imageFlagCount) {
            const uint32_t word = imageFlags[i];
            if (word & kImageFlagSource) {
                source = static_cast<int>(word & 0xFFFF);
            }
            if (word & kImageFlagNoMirror) {
                mirror = false;
            }
        }
        (void)AddRecipeImage(*normalImages, *strip, source * edge, 0, false, mirror);
        (void)AddRecipeImage(*disabledImages, *strip, source * edge, 0, true, mirror);
    }
    InstallImageLists();
    // The kept buttons may still show another page, so they are set back to the first one with the
    // new images.
    if (pageCount > 0 && currentPage != 0) {
        currentPage = 0;
        ApplyPage(0);
    }
    return true;
}

void TrevaneToolBar::SelectPage(int page) {
    // Pages count from 0. A page out of range or already shown changes nothing.
    if (page < 0 || page >= pageCount || page == currentPage) {
        return;
    }
    currentPage = page;
    ApplyPage(page);
}

void TrevaneToolBar::ApplyPage(int page) {
    // k is the place in pageCommandIds and in the image list at once. With 12 buttons on 2 pages
    // and no separators, page 1 starts at k = 6.
    size_t k = static_cast<size_t>(page) * static_cast<size_t>(buttonsPerPage);
    const int shown = std::min(buttonsPerPage, GetButtonCount());
    for (int j = 0; j < shown; ++j) {
        HostToolButton b;
        if (!GetButton(j, b) || IsSeparator(b)) {
            continue;
        }
        // This button keeps its command on every page and shows no image, but it still uses up its
        // place in the list, since k advances for it as well.
        if (b.command == kCmdPageFixedButton) {
            b.image = -1;
        } else if (k < pageCommandIds.size()) {
            // A page whose separators sit elsewhere could run past the list: such a button
            // keeps what it has.
            b.command = pageCommandIds[k];
            b.image = static_cast<int>(k);
        }
        ++k;
        (void)SetButton(j, b);
    }
}

// The position among the buttons without the separators: in the row button, separator, button the
// last one has position 1, though its index in the control is 2. The result is -1 when no button
// has the command.
int TrevaneToolBar::GetVisibleButtonIndex(uint32_t commandId) const {
    int index = 0;
    for (int i = 0; i < GetButtonCount(); ++i) {
        HostToolButton b;
        if (!GetButton(i, b) || IsSeparator(b)) {
            continue;
        }
        if (b.command == commandId) {
            return index;
        }
        ++index;
    }
    return -1;
}

bool TrevaneToolBar::AddButton(const XpPixmapBase& pixmap, uint32_t commandId,
                               const XpStringT& text) {
    // Without the lists from LoadButtonImages there is nothing to append to, so that call has to
    // succeed first.
    if (!normalImages || !disabledImages || !(IsBgra(pixmap) || IsBgr(pixmap))) {
        return false;
    }
    // The disabled image is added before the result is tested, to keep both lists equally long.
    const int image = AddRecipeImage(*normalImages, pixmap, 0, 0, false, false);
    (void)AddRecipeImage(*disabledImages, pixmap, 0, 0, true, false);
    if (image < 0) {
        return false;
    }
    InstallImageLists();
    buttonTexts.push_back(text);
    HostToolButton b;
    b.image = image;
    b.command = commandId;
    b.state = HostToolState::kEnabled;
    b.style = HostToolStyle::kButton;
    // Taken after the push, so this is the one-based index of the new text; 0 is left to mean that
    // the button has no text of its own.
    b.data = buttonTexts.size();
    HostToolBarCtrl::AddButton(b);
    return true;
}

bool TrevaneToolBar::AddButtonFromIcon(const HostIcon& icon, uint32_t commandId,
                                       const XpStringT& text) {
    if (!normalImages) {
        return false;
    }
    // The icon is rendered at the size of a list image, so AddButton takes it whole from (0, 0).
    XpPixmapBgraHeap cell;
    if (!icon.ToPixmap(normalImages->ImageSize(), &cell)) {
        return false;
    }
    return AddButton(cell, commandId, text);
}

bool TrevaneToolBar::AddButtonFromBitmap(const XpPixmapBase& bottomUpBitmap, uint32_t commandId,
                                         const XpStringT& text) {
    if (!normalImages) {
        return false;
    }
    const HostSize size = normalImages->ImageSize();
    XpPixmapBgra32 cell;
    if (cell.Create(size.cx, size.cy) != kXpOk) {
        return false;
    }
    XpPixmapBgra32Fill(cell, 0, 0, 0, 0);
    const XpPlaneBase* s = XpPixmapPlane0(bottomUpBitmap, 32);
    XpPixmapBgra32 topDown;
    // If there is no 32-bit plane or the copy cannot be made, the cell stays transparent and the
    // button is added all the same.
    if (s != nullptr && topDown.Create(s->width, s->height) == kXpOk) {
        const XpPlaneBase* d = XpPixmapPlane0(topDown, 32);
        for (int y = 0; y < s->height; ++y) {
            // The source has its bottom row first: for a height of 16, row 0 of the copy comes
            // from row 15.
            std::memcpy(d->Row(y), s->Row(s->height - 1 - y), static_cast<size_t>(s->width) * 4);
        }
        // The picture is centred: one of 16 in a cell of 24 starts at 4.
        XpPixmapBlendBgraOverBgra(cell, (size.cx - s->width) / 2, (size.cy - s->height) / 2,
                                  s->width, s->height, topDown, 0, 0);
    }
    return AddButton(cell, commandId, text);
}

void TrevaneToolBar::AddSeparator() {
    HostToolButton b;
    b.style = HostToolStyle::kSeparator;
    HostToolBarCtrl::AddButton(b);
}

void TrevaneToolBar::AttachPullDownButton(uint32_t commandId,
                                          std::unique_ptr<TrevaneToolBarPullDownButton> button) {
    // The address is taken before the ownership moves on, after which `button` is null.
    TrevaneToolBarPullDownButton* const object = button.get();
    Attach(commandId, PullDown{object, std::move(button)});
}

// The caller keeps the ownership, so a lent button must live until this bar has released it.
void TrevaneToolBar::AttachPullDownButton(uint32_t commandId, TrevaneToolBarPullDownButton& lent) {
    Attach(commandId, PullDown{&lent, nullptr});
}

// Ties the button to the tool button with this command, or settles the matter at once: without
// such a tool button, with an empty menu or with a menu reduced to its one command, the pull-down
// is released. An owned one is then deleted, so callers must not go on using a pointer to it.
void TrevaneToolBar::Attach(uint32_t commandId, PullDown pullDown) {
    TrevaneToolBarPullDownButton* const button = pullDown.button;
    if (button == nullptr) {
        return;
    }
    if (TrevaneToolBar* previous = button->GetToolBar()) {
        // A lent button attached before: that bar lets go of it first. (A bar's own button is
        // never lent again: releasing it there would delete it.)
        const auto held =
            previous->pullDownButtons.find(static_cast<uint32_t>(button->GetCommandId()));
        XP_DCHECK(held == previous->pullDownButtons.end() || held->second.owned.get() != button);
        previous->ReleasePullDownButton(*button);
    }
    const int index = CommandToIndex(commandId);
    if (index < 0) {
        Release(pullDown);
        return;
    }
    if (button->IsEmpty()) {
        (void)DeleteButton(index);
        Release(pullDown);
        return;
    }
    const HostMenu* menu = button->GetMenu();
    // A menu with a single entry needs no drop-down: the tool button takes over that entry's
    // command and the pull-down's text. Both are read before Release, which may delete the button
    // and its menu.
    if (menu->Count() == 1 && !button->AlwaysDropsDown()) {
        buttonTexts.push_back(button->GetText());
        HostToolButton b;
        (void)GetButton(index, b);
        b.command = menu->IdAt(0);
        b.data = buttonTexts.size();
        (void)DeleteButton(index);
        InsertButton(index, b);
        Release(pullDown);
        return;
    }
    XpPixmapBgra32 picture;
    // The picture is optional: when it cannot be drawn or added, the tool button keeps the image
    // it has.
    if (normalImages && disabledImages && button->DrawImage(picture)) {
        const int image = AddRecipeImage(*normalImages, picture, 0, 0, false, false);
        (void)AddRecipeImage(*disabledImages, picture, 0, 0, true, false);
        if (image >= 0) {
            InstallImageLists();
            HostToolButton b;
            (void)GetButton(index, b);
            b.image = image;
            (void)SetButton(index, b);
        }
    }
    // The command's former pull-down is released before the new one takes its entry.
    const auto existing = pullDownButtons.find(commandId);
    if (existing != pullDownButtons.end()) {
        PullDown before = std::move(existing->second);
        pullDownButtons.erase(existing);
        Release(before);
    }
    // The id must equal the map key, because ReleasePullDownButton finds the entry through
    // GetCommandId.
    button->SetCommandId(static_cast<int>(commandId));
    button->SetToolBar(this);
    pullDownButtons[commandId] = std::move(pullDown);
}

TrevaneToolBarPullDownButton* TrevaneToolBar::GetPullDownButton(uint32_t commandId) const {
    const auto it = pullDownButtons.find(commandId);
    return it != pullDownButtons.end() ? it->second.button : nullptr;
}

bool TrevaneToolBar::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    // Commands with an attached pull-down are answered here: they are always enabled, and
    // executing one opens its menu. A button that Attach reduced to a plain command has no entry
    // and goes the normal way.
    if (TrevaneToolBarPullDownButton* button = GetPullDownButton(id)) {
        switch (kind) {
            case HostCommandKind::Update:
                if (ui != nullptr) {
                    ui->Enable(true);
                }
                return true;
            case HostCommandKind::Execute:
                button->Drop();
                return true;
            case HostCommandKind::Probe:
                return true;
        }
    }
    return HostToolBarCtrl::RouteCommand(id, kind, ui);
}

// The text is looked for in buttonTexts, then at the pull-down button, then in the application's
// string resources under the command id.
std::u16string TrevaneToolBar::GetTipText(uint32_t command) {
    const int index = CommandToIndex(command);
    HostToolButton b;
    if (index < 0 || !GetButton(index, b)) {
        return {};
    }
    std::u16string text;
    if (b.data > 0) {
        if (b.data > buttonTexts.size()) {
            return {};
        }
        text = std::u16string(buttonTexts[b.data - 1].GetView());
    } else {
        if (TrevaneToolBarPullDownButton* button = GetPullDownButton(command)) {
            text = std::u16string(button->GetText().GetView());
        }
        if (text.empty()) {
            if (HostApplication* app = HostApplication::Instance()) {
                text = app->Resources().String(command);
            }
        }
    }
    // The tip is what follows the first line feed: "Open a file\nOpen" gives "Open". A text
    // without one, or starting with one, is returned whole.
    const size_t feed = text.find(u'\n');
    if (feed != std::u16string::npos && feed > 0) {
        return text.substr(feed + 1);
    }
    return text;
}
