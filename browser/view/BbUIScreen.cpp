#include "browser/view/BbUIScreen.h"

#include "browser/view/BbUIDrawVisitor.h"
#include "framework/FfProcessTables.h"
#include "host/qtdraw/HostCanvas.h"

namespace {

void CopyColor(XpColor& member, const XpColor& color) {
    if (&member != &color) {
        member = color;
    }
}

}  // namespace

BbUIScreen::BbUIScreen() {
    const FfProcessTables::Palette& palette = FfProcessTables::Colors();
    background_ = palette.general[0];
    selection_ = palette.viewScreen[0];
    selectionText_ = palette.viewScreen[2];
    frame_ = palette.viewScreen[3];
}

BbUIScreen::~BbUIScreen() {
    // A view may be deleted on the bus's thread once its window is gone (its release waits for a
    // delivery to end): nobody draws then, so the buffer is let go on whatever thread that is.
    canvas_.reset();
    pixmap_.reset();
}

void BbUIScreen::Free() {
    XP_DCHECK_ON_THREAD(thread_);
    // The canvas paints into the pixmap's memory: it goes before the memory does.
    canvas_.reset();
    pixmap_.reset();
}

XpResult BbUIScreen::Create(int32_t width, int32_t height) {
    XP_DCHECK_ON_THREAD(thread_);
    Free();
    pixmap_ = std::make_unique<XpPixmapBgr24>();
    const XpResult result = pixmap_->Create(width, height);
    if (result != kXpOk) {
        return result;
    }
    canvas_ = HostCanvas::ForPixmap(*pixmap_);
    if (!canvas_) {
        return kXpErrGeneral;
    }
    BbUIDrawVisitor clear;
    clear.SetScreen(this);
    clear.ClearScreen();
    return kXpOk;
}

HostCanvas* BbUIScreen::GetDC() const {
    XP_DCHECK_ON_THREAD(thread_);
    return canvas_.get();
}

void BbUIScreen::SetBackgroundColor(const XpColor& color) {
    CopyColor(background_, color);
}

void BbUIScreen::SetSelectionColor(const XpColor& color) {
    CopyColor(selection_, color);
}

void BbUIScreen::SetSelectionTextColor(const XpColor& color) {
    CopyColor(selectionText_, color);
}

void BbUIScreen::SetFrameColor(const XpColor& color) {
    CopyColor(frame_, color);
}
