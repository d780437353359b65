// The tree of the contents model: every location that has been opened is a node, found by its
// location. Insertions and removals are serialized by the tree's lock; lookups take no lock of
// the tree and rely on the nodes' own locks. Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContents;

class BbContentsTree {
  public:
    // A root and, as its only child, the top node (empty name) below which every accessor
    // inserts its root location.
    BbContentsTree();
    virtual ~BbContentsTree();

    BbContentsTree(const BbContentsTree&) = delete;
    BbContentsTree& operator=(const BbContentsTree&) = delete;

    // The node of the location, or empty. The empty location is the top node.
    XpSharedPtr<BbContents> Find(const XpStringT& location);
    // Walks down from the top node: into the first child whose name begins the rest of the
    // location (with case), never into a second one; the node found must have the location's
    // last segment as its name and the location as its own, both ignoring case.
    XpSharedPtr<BbContents> FindByLocation(const XpStringT& location);
    // Adds a node of that name below the parent location, creating missing parents first: a
    // composite when the name ends with "/", else an item. 0; 0xC204 when the parent has a
    // child of that name; 0xC202 when the parent cannot be made.
    int32_t InsertAt(const XpStringT& name, const XpStringT& parentLocation);
    // Removes the node from its parent: 0, or 0xC000 when there is no node or it has no parent.
    int32_t Remove(const XpStringT& location);

    XpSharedPtr<BbContents> GetTopForTesting() const { return top_; }

  private:
    XpCriticalSection lock_;
    XpSharedPtr<BbContents> root_;
    XpSharedPtr<BbContents> top_;
};
