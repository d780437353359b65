// The draw visitor of the detail list: group headers (pass 0), row fills (pass 0) and, in pass 1,
// hover and focus frames and the row's columns (thumbnail, stars, comment or the property's
// text) with a separator after each; with scene browsing on, a band behind a movie and its scene
// row and the scene cells with their time codes. A value of one repaint, used on the UI thread
// only.
#pragma once

#include <cstdint>

#include "browser/view/BbUIDrawVisitor.h"
#include "browser/view/BbUIExtraInfo.h"

class BbUIDrawVisitorDetail : public BbUIDrawVisitor {
  public:
    explicit BbUIDrawVisitorDetail(bool sceneBrowsing);
    ~BbUIDrawVisitorDetail() override;

    void SetColumns(const BbUIDetailColumns& columns) { columns_ = columns; }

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

  private:
    BbUIDetailColumns columns_;
    bool sceneBrowsing_;
};
