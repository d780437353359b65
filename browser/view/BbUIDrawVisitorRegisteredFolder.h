// The drawing of the registered-folder pane (pass 1 only): folder rows with their fill, icon
// and ellipsized label (a selected intermediate level framed, not filled), the line under the
// All-contents row, the group headers of the folder list and the tree's arrows. A value of one
// repaint, used on the UI thread only.
#pragma once

#include "browser/view/BbUIDrawVisitorTimeNavigator.h"

class BbUIDrawVisitorRegisteredFolder : public BbUIDrawVisitor {
  public:
    BbUIDrawVisitorRegisteredFolder();
    ~BbUIDrawVisitorRegisteredFolder() override;

    void VisitGroup(BbUIObjectGroup* object) override;
    void VisitButtonTreeNodeExpand(BbUIObjectButtonTreeNodeExpand* object) override;
    void VisitButtonRegisteredFolder(BbUIObjectButtonRegisteredFolder* object) override;
};
