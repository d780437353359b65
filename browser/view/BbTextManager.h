// The text manager of the views: the one place where they get fonts, measure texts and draw them
// into a canvas. It chooses the interface face once, on first use (the GUI font's face, replaced by
// the first installed of "Meiryo", "メイリオ", "Tahoma" when the string tables are Japanese, else
// by "Tahoma", each accepted only when the system has exactly that family), keeps one font per
// pixel size and every text it measured, so repeated repaints cost one lookup. A text that must fit
// a width is shortened with three periods and, when drawn shortened, registered in the hit-test
// stocker so that a tooltip can show it whole. Fonts are made on first use, never at construction:
// the application object builds the manager before any GUI application exists.
//
// Safe from any thread once the GUI application exists: the font map and the text map each have
// their own lock; measuring happens outside them (two threads measuring the same new text both
// measure, the later store wins). The canvas passed to DrawText belongs to the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "imaging/XpColor.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbHitTestStocker;
class HostCanvas;
class HostFont;

// Flags of BbTextManager::DrawText.
struct BbTextFlag {
    static constexpr int32_t kCenter = 0x1;
    static constexpr int32_t kRight = 0x2;  // wins over kCenter
    static constexpr int32_t kVCenter = 0x4;
    static constexpr int32_t kBottom = 0x8;  // wins over kVCenter
    static constexpr int32_t kEndEllipsis = 0x100;
    static constexpr int32_t kNoClip = 0x200;
};

// The fonts of each size and the measured texts, kept for the manager's life.
class BbTextCache {
  public:
    // One font of the drawing layer (defined with the cache).
    struct FontData;
    struct TextData {
        XpStringT text;  // the text to draw: as given, or its ellipsized form
        XpPoint extent;  // its drawn size
        int32_t width;   // the width it was fitted to; 0x7FFFFFFF for a plain measurement
    };

    BbTextCache();
    ~BbTextCache();
    BbTextCache(const BbTextCache&) = delete;
    BbTextCache& operator=(const BbTextCache&) = delete;

    // The font of the pixel size, made on first use from the chosen face.
    XpSharedPtr<FontData> GetFont(int32_t size);
    // The measurement of the text at the size; with kEndEllipsis fitted to the rectangle's width
    // (measured again when an earlier entry was fitted to another width). Only kEndEllipsis of
    // the flags counts.
    XpSharedPtr<TextData> GetTextData(const XpStringT& text, const XpRect& rect, int32_t size,
                                      int32_t flags);
    // The plain measurement of the text at the size, found without a string of its own.
    XpPoint GetTextExtent(XpStringT::View text, int32_t size);
    // Takes the face when the system has exactly that family; true when taken.
    [[nodiscard]] bool TrySetFace(const XpStringT& face);
    // The face every font is made with (chosen on the first call).
    XpStringT GetFace();

    // The face the choice arrives at, with the installed families given by `hasFace`.
    static XpStringT ChooseFace(bool japaneseUi, const XpStringT& defaultFace,
                                const std::function<bool(const XpStringT&)>& hasFace);
    // How many texts were measured (not found in the cache).
    int64_t GetMeasureCountForTesting() const { return measured_.load(); }

  private:
    void EnsureFace();

    std::once_flag faceChosen_;
    std::mutex faceLock_;
    XpStringT face_;
    std::map<int32_t, XpSharedPtr<FontData>> fonts_;
    std::mutex fontLock_;
    // Keyed by the whole size, the ellipsis flag and three characters, then by the text.
    // Ordered by the code units, so that a view finds its text as well as a string does.
    struct TextLess {
        using is_transparent = void;
        bool operator()(XpStringT::View a, XpStringT::View b) const { return a < b; }
        bool operator()(const XpStringT& a, const XpStringT& b) const {
            return a.GetView() < b.GetView();
        }
        bool operator()(const XpStringT& a, XpStringT::View b) const { return a.GetView() < b; }
        bool operator()(XpStringT::View a, const XpStringT& b) const { return a < b.GetView(); }
    };
    std::map<uint64_t, std::map<XpStringT, XpSharedPtr<TextData>, TextLess>> texts_;
    std::mutex textLock_;
    std::atomic<int64_t> measured_{0};
};

class BbTextManager {
  public:
    // Creates the text cache (no font yet) and keeps the stocker's address.
    explicit BbTextManager(BbHitTestStocker* stocker);
    virtual ~BbTextManager();
    BbTextManager(const BbTextManager&) = delete;
    BbTextManager& operator=(const BbTextManager&) = delete;

    // Draws the text at the size in the colour, placed in the rectangle by the flags, on a
    // transparent background; the canvas's font, text colour and background mode are restored.
    // A text shortened by kEndEllipsis is registered under the group (kind 1) unless it is 0.
    void DrawText(int32_t group, HostCanvas& canvas, const XpStringT& text, const XpRect& rect,
                  int32_t size, const XpColor& color, int32_t flags);
    // The unshortened extent at the size: (sum of advances, line height); (0, 0) for an empty
    // text or size 0.
    XpPoint GetTextSize(const XpStringT& text, int32_t size);
    // The same for a text in a buffer of the caller's, made a string only when first measured.
    XpPoint GetTextSizeOf(XpStringT::View text, int32_t size);

    BbHitTestStocker* GetHitTestStocker() const { return stocker_; }
    BbTextCache& GetCache() { return *cache_; }

  private:
    std::unique_ptr<BbTextCache> cache_;
    BbHitTestStocker* stocker_;  // not owned
};
