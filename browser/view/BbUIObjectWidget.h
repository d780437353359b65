// A decoration object with its own animation: a widget id that tells draw code what to paint, a
// payload and a picture, the rectangle and opacity it starts from, and two curves of factors that
// the move visitor steps through one value per frame (a curve that was just set stays at its end
// until its position is set back). It keeps a gesture-1024 command. Used under the owning style's
// lock or on the view's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/view/BbUIObject.h"
#include "framework/XfObject.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"

class BbUIObjectWidget : public BbUIWithGestureCommand<BbUIObject> {
  public:
    explicit BbUIObjectWidget(int32_t widgetId) : widgetId_(widgetId) {}
    ~BbUIObjectWidget() override;

    // The base reset.
    [[nodiscard]] int32_t Reset() override;
    void Accept(BbUIObjectVisitor& visitor) override;

    int32_t GetWidgetId() const { return widgetId_; }
    void SetWidgetId(int32_t id) { widgetId_ = id; }
    void SetData(const XpSharedPtr<XfObject>& data) { data_ = data; }
    const XpSharedPtr<XfObject>& GetData() const { return data_; }
    void SetImage(const XpSharedPtr<XpPixmapBase>& image) { image_ = image; }
    const XpSharedPtr<XpPixmapBase>& GetImage() const { return image_; }
    const XpRect& GetStartRect() const { return startRect_; }
    void SetStartRect(const XpRect& rect) { startRect_ = rect; }
    int32_t GetStartOpacity() const { return startOpacity_; }
    void SetStartOpacity(int32_t opacity) { startOpacity_ = opacity; }

    // Copies n values; the length and the position become n.
    void SetRectCurve(const double* values, int32_t n);
    void SetOpacityCurve(const double* values, int32_t n);
    const double* GetRectCurve() const { return rectCurve_.data(); }
    int32_t GetRectCurveLength() const { return static_cast<int32_t>(rectCurve_.size()); }
    int32_t GetRectCurvePosition() const { return rectPosition_; }
    void SetRectCurvePosition(int32_t position) { rectPosition_ = position; }
    const double* GetOpacityCurve() const { return opacityCurve_.data(); }
    int32_t GetOpacityCurveLength() const { return static_cast<int32_t>(opacityCurve_.size()); }
    int32_t GetOpacityCurvePosition() const { return opacityPosition_; }
    void SetOpacityCurvePosition(int32_t position) { opacityPosition_ = position; }

  private:
    int32_t widgetId_;
    XpSharedPtr<XfObject> data_;
    XpSharedPtr<XpPixmapBase> image_;
    XpRect startRect_;
    int32_t startOpacity_ = 0;
    std::vector<double> rectCurve_;
    int32_t rectPosition_ = 0;
    std::vector<double> opacityCurve_;
    int32_t opacityPosition_ = 0;
};
