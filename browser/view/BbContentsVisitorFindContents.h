// The visitor that finds the contents node of a location in the contents tree: from the root it
// enters only the composite whose name begins the rest of the location (one per level) and stops
// at the node whose name and location equal the wanted ones without regard to case. A walk starts
// with Visit(root): a node without a parent hands an empty pointer to Accept's visitor. A value of
// one walk, used on the walking thread; the nodes' getters take their own locks.
#pragma once

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVisitor.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContentsVisitorFindContents : public BbContentsVisitor {
  public:
    explicit BbContentsVisitorFindContents(const XpStringT& location);

    void Visit(const XpSharedPtr<BbContents>& contents) override;
    // The node found, empty when none.
    const XpSharedPtr<BbContents>& GetFound() const { return found_; }

  private:
    XpStringT location_;
    XpStringT path_;  // the last segment of the location, as node names are written
    XpStringT rest_;  // what is left of the location below the entered composites
    XpSharedPtr<BbContents> found_;
};
