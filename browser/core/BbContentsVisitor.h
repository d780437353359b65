// The visitor over the nodes of the contents model: a node's Accept hands the visitor a shared
// pointer to the node itself. Visitors are short-lived values for one walk, used on the walking
// thread only.
#pragma once

#include "platform/XpSharedPtr.h"

class BbContents;

class BbContentsVisitor {
  public:
    virtual ~BbContentsVisitor() = default;
    virtual void Visit(const XpSharedPtr<BbContents>& contents) = 0;
};
