/*
 * The ways of giving a bitmap all end in SetSource, and Rebuild then cuts out the current frame
 * and flattens it into display_. Painting works from display_ alone, so a new source, frame or
 * colour stays unseen until Rebuild has run. OnCreate settles what had to wait for the window: a
 * bitmap named by the window text and a size asked for early.
 */
#include "ui/SfPixmapStatic.h"

#include <algorithm>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "ui/SfBitmapResource.h"

SfPixmapStatic::SfPixmapStatic() = default;

SfPixmapStatic::~SfPixmapStatic() {
    Destroy();
}

// source_ is the pointer that gets read, while owned_ only keeps a loaded or copied bitmap alive
// and stays null for a caller's pixmap. The grid goes back to 1 x 1 at frame 0 first, so rejected
// arguments leave no frame index from the old bitmap.
void SfPixmapStatic::SetSource(const XpPixmapBase* source, std::unique_ptr<XpPixmapBase> owned,
                               int rows, int columns) {
    owned_.reset();
    source_ = nullptr;
    rows_ = 1;
    columns_ = 1;
    frame_ = 0;
    if (source != nullptr && rows > 0 && columns > 0) {
        source_ = source;
        owned_ = std::move(owned);
        rows_ = rows;
        columns_ = columns;
    }
    Rebuild();
}

void SfPixmapStatic::SetPixmap(const XpPixmapBase* pixmap, int rows, int columns) {
    SetSource(pixmap, nullptr, rows, columns);
}

bool SfPixmapStatic::LoadBitmap(uint32_t id, int rows, int columns) {
    std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(id);
    if (bitmap == nullptr) {
        return false;
    }
    // Taken before the move: arguments are evaluated in no fixed order, so get() inside the call
    // could run on an emptied pointer.
    const XpPixmapBase* raw = bitmap.get();
    SetSource(raw, std::move(bitmap), rows, columns);
    return true;
}

bool SfPixmapStatic::SetBitmapHandle(const XpPixmapBase& bitmap, int rows, int columns) {
    // Cloning comes before SetSource frees the old bitmap, so even the bitmap owned here can be
    // passed in.
    std::unique_ptr<XpPixmapBase> copy = bitmap.Clone();
    if (copy == nullptr) {
        return false;
    }
    const XpPixmapBase* raw = copy.get();
    SetSource(raw, std::move(copy), rows, columns);
    return true;
}

void SfPixmapStatic::SetFrame(int index) {
    if (index < 0 || index >= GetFrameCount() || index == frame_) {
        return;
    }
    frame_ = index;
    Rebuild();
}

void SfPixmapStatic::SetBackgroundColor(XpColorRef color) {
    if (color == background_) {
        return;
    }
    background_ = color;
    if (IsCreated()) {
        Rebuild();
    }
}

XpColorRef SfPixmapStatic::BackgroundColor() const {
    return background_ == kSystemColor ? HostSysColors::Get(HostSysColor::ButtonFace) : background_;
}

void SfPixmapStatic::Rebuild() {
    if (source_ != nullptr) {
        // With 4 columns and 2 rows in a 400 x 200 bitmap, w and h are 100 and frame 5 is cut at x
        // 100, y 100. Pixels left over by the divisions belong to no frame.
        const int w = source_->GetWidth() / columns_;
        const int h = source_->GetHeight() / rows_;
        std::unique_ptr<XpPixmapBgr24> made = SfFlattenBitmap(
            *source_, (frame_ % columns_) * w, (frame_ / columns_) * h, w, h, BackgroundColor());
        display_ = std::move(made);
    } else {
        display_.reset();
    }
    if (IsCreated()) {
        Invalidate();
    }
}

void SfPixmapStatic::SizeToImage() {
    if (!IsCreated()) {
        sizePending_ = true;
        return;
    }
    if (display_ == nullptr) {
        Rebuild();
    }
    if (display_ != nullptr) {
        SetClientSize(display_->GetWidth(), display_->GetHeight());
    }
}

int SfPixmapStatic::OnCreate() {
    const int result = HostWindow::OnCreate();
    // A template's bitmap control names its bitmap by resource id.
    const std::u16string text = GetText();
    // A source set before creation wins over the text. At most nine digits are taken, so the id
    // stays below 1,000,000,000 and fits 32 bits.
    if (source_ == nullptr && !text.empty() && text.size() < 10 &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        uint32_t id = 0;
        for (char16_t c : text) {
            id = id * 10 + static_cast<uint32_t>(c - u'0');
        }
        LoadBitmap(id, 1, 1);
    }
    if (sizePending_) {
        sizePending_ = false;
        SizeToImage();
    }
    return result;
}

bool SfPixmapStatic::OnEraseBackground(HostCanvas&) {
    // PrintClient covers the client area itself, so a separate erase would only add flicker.
    return true;
}

void SfPixmapStatic::OnSettingChange() {
    HostWindow::OnSettingChange();
    // The system face colour may have changed, and it is baked into display_.
    Rebuild();
}

void SfPixmapStatic::OnPaint(HostCanvas& canvas) {
    PrintClient(canvas);
}

void SfPixmapStatic::PrintClient(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    const XpRect all{client.left, client.top, client.right, client.bottom};
    if (display_ == nullptr) {
        canvas.FillRect(all, BackgroundColor());
        return;
    }
    const int w = display_->GetWidth();
    const int h = display_->GetHeight();
    // A picture 60 wide in a client 101 wide starts at 20, leaving 20 columns on the left and 21
    // on the right.
    const int x = (client.Width() - w) / 2;
    const int y = (client.Height() - h) / 2;
    // The ground around the picture, then the picture: nothing is painted twice.
    const XpColorRef ground = BackgroundColor();
    canvas.FillRect(XpRect(all.left, all.top, all.right, y), ground);
    canvas.FillRect(XpRect(all.left, y + h, all.right, all.bottom), ground);
    canvas.FillRect(XpRect(all.left, y, x, y + h), ground);
    canvas.FillRect(XpRect(x + w, y, all.right, y + h), ground);
    canvas.DrawPixmap(XpPoint(x, y), *display_, XpRect(0, 0, w, h));
}
