// The tool bar of the main window: button images built from 32-bit strips with per-pixel
// alpha (the disabled images from the same pixels at a quarter of their alpha, every image
// mirrored in a right-to-left layout), pages (other command sets for the same buttons; the
// button of kCmdPageFixedButton keeps its id on every page and shows no image), buttons
// added at run time from pixmaps with tips of their own, and pull-down buttons that drop a menu
// under themselves. Commands of a pull-down button are taken by the bar: its update enables it,
// its command drops the menu. The tip of a button is its run-time text, its pull-down's text, or
// the tip part of its command's "status\ntip" string. The system is of the 32-bit image kind
// (no masked images), and the layer always double-buffers. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TrevaneToolBarPullDownButton.h"
#include "host/ui/HostToolBarCtrl.h"
#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class HostIcon;
class HostImageList;

class TrevaneToolBar : public HostToolBarCtrl {
  public:
    // Flag words of LoadButtonImages, read in a right-to-left layout only.
    static constexpr uint32_t kImageFlagSource = 0x20000000;    // the image is the low 16 bits'
    static constexpr uint32_t kImageFlagNoMirror = 0x10000000;  // the image is not mirrored

    TrevaneToolBar();
    ~TrevaneToolBar() override;

    // Splits the loaded buttons into `pageCount` pages (only the first stays) and builds both
    // image lists from the square cells of bitmap `bitmapId`; the buttons get the padding and the
    // cells' size plus it. False when the bitmap is missing (the lists stay empty).
    virtual bool LoadButtonImages(uint32_t bitmapId, int pageCount, int paddingX, int paddingY,
                                  const uint32_t* imageFlags, int imageFlagCount);
    // Shows page `page` (nothing for the current page or one outside 0 .. pageCount - 1).
    void SelectPage(int page);
    int GetCurrentPage() const { return currentPage; }
    int GetPageCount() const { return pageCount; }
    int GetButtonsPerPage() const { return buttonsPerPage; }

    // The command's position among the buttons that are not separators; -1 when absent.
    int GetVisibleButtonIndex(uint32_t commandId) const;

    // Appends an enabled button with the pixmap (BGRA or BGR, drawn into the image size) as its
    // image and `text` as its tip; false (nothing added) for a pixmap of another kind.
    bool AddButton(const XpPixmapBase& pixmap, uint32_t commandId, const XpStringT& text);
    // The same from an icon, or from a 32-bit bitmap given bottom row first (centred).
    bool AddButtonFromIcon(const HostIcon& icon, uint32_t commandId, const XpStringT& text);
    bool AddButtonFromBitmap(const XpPixmapBase& bottomUpBitmap, uint32_t commandId,
                             const XpStringT& text);
    void AddSeparator();

    // Binds the pull-down button to the button of the command: the bar takes the object, or
    // borrows one that its creator keeps (which may go before the bar). An unknown command
    // releases it; an empty menu removes the bar's button too; a single-item menu (unless it
    // always drops) makes the button a plain one of that item's command and releases it. A
    // button attached again to the same command releases the one before. The bar releases its
    // buttons when it goes (TrevaneToolBarPullDownButton::Release); the owned ones are deleted.
    void AttachPullDownButton(uint32_t commandId,
                              std::unique_ptr<TrevaneToolBarPullDownButton> button);
    void AttachPullDownButton(uint32_t commandId, TrevaneToolBarPullDownButton& lent);
    TrevaneToolBarPullDownButton* GetPullDownButton(uint32_t commandId) const;

    // The enabled and disabled images; null before LoadButtonImages.
    const HostImageList* NormalImages() const { return normalImages.get(); }
    const HostImageList* DisabledImages() const { return disabledImages.get(); }
    // How often a strip was decoded (one per LoadButtonImages with a bitmap).
    int GetStripLoadCount() const { return stripLoads; }

    // The pull-down buttons' commands first, then the bar's route.
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override;

  protected:
    std::u16string GetTipText(uint32_t command) override;

  private:
    friend class TrevaneToolBarPullDownButton;  // a lent button going away releases itself

    // A pull-down button of the bar, and the same object when the bar owns it.
    struct PullDown {
        TrevaneToolBarPullDownButton* button = nullptr;
        std::unique_ptr<TrevaneToolBarPullDownButton> owned;
    };

    void Attach(uint32_t commandId, PullDown pullDown);
    // Lets go of the button: released, and deleted when the bar owns it.
    static void Release(PullDown& pullDown);
    void ReleasePullDownButton(TrevaneToolBarPullDownButton& button);

    // The cell of the image recipe for (part of) a BGRA or BGR source at (x, y), enabled or
    // disabled, appended to `list` (mirrored when asked); its index, -1 when refused.
    static int AddRecipeImage(HostImageList& list, const XpPixmapBase& source, int x, int y,
                              bool disabled, bool mirror);
    // Re-applies the page without its range checks.
    void ApplyPage(int page);
    // Installs both lists on the control.
    void InstallImageLists();

    std::shared_ptr<HostImageList> normalImages;
    std::shared_ptr<HostImageList> disabledImages;
    bool use32BitImages = true;
    int currentPage = -1;
    int buttonsPerPage = 0;
    int pageCount = 1;
    std::vector<uint32_t> pageCommandIds;
    std::vector<XpStringT> buttonTexts;
    std::map<uint32_t, PullDown> pullDownButtons;
    int paddingX = 0;
    int paddingY = 0;
    int stripLoads = 0;
};
