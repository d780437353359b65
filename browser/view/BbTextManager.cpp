/*
 * Measures, shortens and draws single texts, with BbTextManager working on the canvas and
 * BbTextCache supplying fonts and extents. DrawText selects the cached font, asks GetTextData for
 * the text to show and its extent when a flag needs one, computes the position, draws, and records
 * a shortened text in the stocker. In the cache a request for a font first settles the face, then
 * looks up the size. The face, the fonts and the texts have a lock each, and one is released
 * before the next is taken, so no lock order has to be kept.
 */
#include "browser/view/BbTextManager.h"

#include <string_view>
#include <vector>

#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostTextLayout.h"

namespace {

// Stands for no width limit. In a request without kEndEllipsis the width is only stored with the
// entry and does not affect the extent.
constexpr int32_t kUnbounded = 0x7FFFFFFF;
// The flags that need the text's extent. kNoClip is left out because on its own it gives nothing
// to compute.
constexpr int32_t kPlacement = BbTextFlag::kCenter | BbTextFlag::kRight | BbTextFlag::kVCenter |
                               BbTextFlag::kBottom | BbTextFlag::kEndEllipsis;

std::u16string_view View(const XpStringT& s) {
    return std::u16string_view(s.GetCStr(), static_cast<size_t>(s.GetLength()));
}

XpStringT FromView(std::u16string_view s) {
    // A view need not end in a null character; the temporary string supplies the terminator that
    // c_str() promises.
    return XpStringT(std::u16string(s).c_str());
}

// The bucket of a text: the whole size, the ellipsis flag and the low bytes of the last, the
// middle and the first character.
uint64_t TextKey(XpStringT::View text, int32_t size, bool ellipsis) {
    // Size 12, ellipsis and "abc" give 0xC01636261: 0xC is the size, 01 the flag, then 'c', 'b'
    // (index 3 / 2 = 1) and 'a'. Different texts may share a key, which is harmless because the
    // inner map compares the whole text.
    const auto n = static_cast<int32_t>(text.size());
    const char16_t* c = text.data();
    const uint32_t chars = n == 0 ? 0
                                  : (static_cast<uint32_t>(c[n - 1] & 0xFF) << 16) |
                                        (static_cast<uint32_t>(c[n / 2] & 0xFF) << 8) |
                                        static_cast<uint32_t>(c[0] & 0xFF);
    return (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) |
           (ellipsis ? uint64_t{1} << 24 : 0) | chars;
}

// Whether the string tables in use are Japanese: their "Strings/Language" says so.
bool IsJapaneseUi() {
    const XpStringT language = XfGetString(u"Strings/Language");
    return language.GetLength() >= 2 && language.Left(2).CompareNoCase(u"ja") == 0;
}

}  // namespace

struct BbTextCache::FontData {
    HostFont font;
};

BbTextCache::BbTextCache() = default;

BbTextCache::~BbTextCache() = default;

XpStringT BbTextCache::ChooseFace(bool japaneseUi, const XpStringT& defaultFace,
                                  const std::function<bool(const XpStringT&)>& hasFace) {
    static const char16_t* const kJapanese[] = {u"Meiryo", u"\u30E1\u30A4\u30EA\u30AA", u"Tahoma"};
    static const char16_t* const kOther[] = {u"Tahoma"};
    const std::vector<const char16_t*> candidates =
        japaneseUi ? std::vector<const char16_t*>(std::begin(kJapanese), std::end(kJapanese))
                   : std::vector<const char16_t*>(std::begin(kOther), std::end(kOther));
    for (const char16_t* face : candidates) {
        if (hasFace(XpStringT(face))) {
            return XpStringT(face);
        }
    }
    return defaultFace;
}

void BbTextCache::EnsureFace() {
    // call_once makes threads that arrive together wait until the face is stored, so GetFace does
    // not read it too early.
    std::call_once(faceChosen_, [this] {
        const XpStringT face =
            ChooseFace(IsJapaneseUi(), FromView(HostFonts::Stock(HostStockFont::Gui).Face()),
                       [](const XpStringT& f) { return HostFonts::HasFace(View(f)); });
        std::lock_guard<std::mutex> lock(faceLock_);
        // TrySetFace may have stored a face before the first font was requested; that one is kept
        // and the automatic choice dropped.
        if (face_.IsEmpty()) {
            face_ = face;
        }
    });
}

bool BbTextCache::TrySetFace(const XpStringT& face) {
    if (!HostFonts::HasFace(View(face))) {
        return false;
    }
    std::lock_guard<std::mutex> lock(faceLock_);
    face_ = face;
    return true;
}

XpStringT BbTextCache::GetFace() {
    EnsureFace();
    std::lock_guard<std::mutex> lock(faceLock_);
    return face_;
}

XpSharedPtr<BbTextCache::FontData> BbTextCache::GetFont(int32_t size) {
    // Fetched before fontLock_ is taken, so the face's lock is not nested inside it.
    const XpStringT face = GetFace();
    std::lock_guard<std::mutex> lock(fontLock_);
    XpSharedPtr<FontData>& font = fonts_[size];
    // The font is created under the lock, so threads asking for a new size share one object.
    if (!font) {
        font = XpMakeShared<FontData>(FontData{HostFont(View(face), -size)});
    }
    return font;
}

XpSharedPtr<BbTextCache::TextData> BbTextCache::GetTextData(const XpStringT& text,
                                                            const XpRect& rect, int32_t size,
                                                            int32_t flags) {
    const bool ellipsis = (flags & BbTextFlag::kEndEllipsis) != 0;
    const uint64_t key = TextKey(text.GetView(), size, ellipsis);
    const int32_t width = rect.GetWidth();
    {
        std::lock_guard<std::mutex> lock(textLock_);
        const auto bucket = texts_.find(key);
        if (bucket != texts_.end()) {
            const auto found = bucket->second.find(text);
            // A fitted text is valid for its own width only: an entry made for width 100 is not
            // used for 80. Without kEndEllipsis the extent is the same for every width, so any
            // entry serves.
            if (found != bucket->second.end() && (!ellipsis || found->second->width == width)) {
                return found->second;
            }
        }
    }
    ++measured_;
    const HostFont font = GetFont(size)->font;
    const XpPoint extent = font.TextExtent(View(text));
    XpSharedPtr<TextData> data = XpMakeShared<TextData>(TextData{text, extent, width});
    // Strictly less, so a text exactly as wide as the rectangle stays whole. Only the width is
    // measured again after shortening; the height of the full text is kept.
    if (ellipsis && width < extent.x) {
        const HostTextLayout layout([&font](std::u16string_view s) { return font.TextWidth(s); });
        const std::u16string shortened = layout.EndEllipsis(View(text), width);
        data->text = XpStringT(shortened.c_str());
        data->extent = XpPoint(font.TextWidth(shortened), extent.y);
    }
    std::lock_guard<std::mutex> lock(textLock_);
    // Replaces an entry fitted to another width, so one fitted form per text and size is kept.
    texts_[key][text] = data;
    return data;
}

XpPoint BbTextCache::GetTextExtent(XpStringT::View text, int32_t size) {
    {
        std::lock_guard<std::mutex> lock(textLock_);
        // The key of a plain measurement, shared with texts drawn without kEndEllipsis, so those
        // entries are found here too. TextLess compares views directly, and a string is built only
        // on a miss.
        const auto bucket = texts_.find(TextKey(text, size, false));
        if (bucket != texts_.end()) {
            const auto found = bucket->second.find(text);
            if (found != bucket->second.end()) {
                return found->second->extent;
            }
        }
    }
    return GetTextData(XpStringT(text), XpRect(0, 0, kUnbounded, kUnbounded), size, 0)->extent;
}

BbTextManager::BbTextManager(BbHitTestStocker* stocker)
    : cache_(std::make_unique<BbTextCache>()), stocker_(stocker) {}

BbTextManager::~BbTextManager() = default;

XpPoint BbTextManager::GetTextSize(const XpStringT& text, int32_t size) {
    if (text.IsEmpty() || size == 0) {
        return XpPoint();
    }
    return cache_->GetTextData(text, XpRect(0, 0, kUnbounded, kUnbounded), size, 0)->extent;
}

XpPoint BbTextManager::GetTextSizeOf(XpStringT::View text, int32_t size) {
    if (text.empty() || size == 0) {
        return XpPoint();
    }
    return cache_->GetTextExtent(text, size);
}

void BbTextManager::DrawText(int32_t group, HostCanvas& canvas, const XpStringT& text,
                             const XpRect& rect, int32_t size, const XpColor& color,
                             int32_t flags) {
    // Leaves before the canvas is touched, so there is no state to restore on this path.
    if (text.IsEmpty() || size == 0) {
        return;
    }
    const HostFont previousFont = canvas.Font();
    const XpColorRef previousColor = canvas.TextColor();
    const HostBackMode previousMode = canvas.BackMode();
    canvas.SelectFont(cache_->GetFont(size)->font);
    canvas.SetTextColor(color.ToColorRef());
    canvas.SetBackMode(HostBackMode::Transparent);
    // Top-left placement needs no extent, so the text is neither measured nor cached, and it is
    // not cut to the rectangle.
    if ((flags & kPlacement) == 0) {
        canvas.TextOut(XpPoint(rect.left, rect.top), View(text));
    } else {
        const XpSharedPtr<BbTextCache::TextData> data =
            cache_->GetTextData(text, rect, size, flags);
        const XpPoint extent = data->extent;
        // Clipping is chosen only when the text to show, after any shortening, still exceeds the
        // rectangle in width or height.
        const bool clip = (flags & BbTextFlag::kNoClip) == 0 &&
                          (rect.GetWidth() < extent.x || rect.GetHeight() < extent.y);
        int32_t x = rect.left;
        if ((flags & BbTextFlag::kRight) != 0) {
            x = rect.right - extent.x;
        } else if ((flags & BbTextFlag::kCenter) != 0) {
            // With left 10, width 100 and extent 40, x is 10 + 60 / 2 = 40. A wider text of 120
            // under kNoClip starts at 10 - 20 / 2 = 0 and overhangs both sides equally.
            x = rect.left + (rect.GetWidth() - extent.x) / 2;
        }
        int32_t y = rect.top;
        if ((flags & BbTextFlag::kBottom) != 0) {
            y = rect.bottom - extent.y;
        } else if ((flags & BbTextFlag::kVCenter) != 0) {
            y = rect.top + (rect.GetHeight() - extent.y) / 2;
        }
        if (clip) {
            // The canvas places a single line by the same rules and cuts it to the rectangle.
            uint32_t placement = HostTextFlags::kSingleLine | HostTextFlags::kNoPrefix;
            if ((flags & BbTextFlag::kRight) != 0) {
                placement |= HostTextFlags::kRight;
            } else if ((flags & BbTextFlag::kCenter) != 0) {
                placement |= HostTextFlags::kCenter;
            }
            if ((flags & BbTextFlag::kBottom) != 0) {
                placement |= HostTextFlags::kBottom;
            } else if ((flags & BbTextFlag::kVCenter) != 0) {
                placement |= HostTextFlags::kVCenter;
            }
            canvas.DrawText(View(data->text), rect, placement);
        } else {
            canvas.TextOut(XpPoint(x, y), View(data->text));
        }
        // kEndEllipsis alone does not mean the text was cut. GetTextData returns the text
        // unchanged when it fits, so the comparison keeps fully visible texts out of the stocker.
        if (group != 0 && (flags & BbTextFlag::kEndEllipsis) != 0 && !(data->text == text) &&
            stocker_ != nullptr) {
            XpSharedPtr<BbTextData> record = XpMakeShared<BbTextData>();
            // The area covers the shown text at its computed position, not the whole layout
            // rectangle, so empty space beside the text gives no hit.
            record->rect = XpRect(x, y, x + extent.x, y + extent.y);
            record->fullText = text;
            record->shownText = data->text;
            record->font = cache_->GetFont(size)->font;
            stocker_->AddArea(group, BbHitTestKind::kText, XpSharedPtr<BbHitTestData>(record));
        }
    }
    canvas.SetBackMode(previousMode);
    canvas.SetTextColor(previousColor);
    canvas.SelectFont(previousFont);
}
