// The draw visitor of the thumbnail grid: group headers with their title and visible count
// (pass 0), thumbnail cells with selection fill, hover and focus frame, the picture with its
// shadow and badges and the info line under it (pass 1); with scene browsing on, a film strip
// behind each movie and its scenes (pass 0) and the scene cells with their time codes (pass 1).
// A value of one repaint, used on the UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/view/BbContentsToString.h"
#include "browser/view/BbUIDrawVisitor.h"

// The properties an info line can show besides a converter's text.
inline constexpr int32_t kBbUIInfoRanking = 0x30006;
inline constexpr int32_t kBbUIInfoComment = 0x30007;

class BbUIDrawVisitorTile : public BbUIDrawVisitor {
  public:
    // Reads the configured info property and makes its converter.
    explicit BbUIDrawVisitorTile(bool sceneBrowsing);
    ~BbUIDrawVisitorTile() override;

    void VisitGroup(BbUIObjectGroup* object) override;
    void VisitDay(BbUIObjectDay* object) override;
    void VisitMonth(BbUIObjectMonth* object) override;
    void VisitYear(BbUIObjectYear* object) override;
    void VisitWidget(BbUIObjectWidget* object) override;
    void VisitContentsMeta(BbUIObjectContentsMeta* object) override;
    void VisitContentsWithMetas(BbUIObjectContentsWithMetas* object) override;
    void VisitContents(BbUIObjectContents* object) override;
    void VisitComposite(BbUIObjectComposite* object) override;
    void VisitObject(BbUIObject* object) override;

    int32_t GetInfoProperty() const { return infoProperty_; }
    // The info property for a test; its converter is made again.
    void SetInfoPropertyForTesting(int32_t property);

    // ---- shared with the detail list ----
    // A group header in the rectangle: fill, frame, the title and " - <n> items".
    static void DrawGroupHeader(BbUIDrawVisitor& visitor, BbUIObjectGroup& group,
                                const XpRect& rect);
    // "%02d:%02d:%02d" of whole seconds.
    static XpStringT FormatSceneTime(double seconds);

  private:
    // The info property and its converter (none for 0).
    void UseInfoProperty(int32_t property);
    void DrawInfoLine(BbUIObjectContents& object);
    void DrawFilmStrip(BbUIObjectContentsWithMetas& movie);
    void DrawMovieCell(BbUIObjectContentsWithMetas& movie);

    std::unique_ptr<BbContentsToString::IConverter> infoConverter_;
    int32_t infoProperty_ = 0;
    bool sceneBrowsing_;
};
