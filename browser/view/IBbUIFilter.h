// The filter of a view's styles, as the view engine sees it: a style applies it to its root
// object when the objects must be filtered again or the filter is dirty, and the arrangers ask it
// whether the contents' scenes are browsed. The filter managers of browser/core/browsers
// implement it (BbFilterManager), above this library; a style holds its filter weakly through
// this interface. Safe from any thread: the filter guards itself with its own lock.
#pragma once

class BbContents;
class BbUIObject;

class IBbUIFilter {
  public:
    virtual ~IBbUIFilter() = default;

    // The filter changed since its last pass.
    virtual bool IsDirty() const = 0;
    // The filter pass over a style's root object: marks each judged object shown or filtered
    // out; whether an expression was applied. A null object is not touched.
    virtual bool Apply(BbUIObject* object) = 0;
    // The judgement of the last pass for a contents that has no object (a row of a long list
    // that is far from the view): whether it is shown.
    virtual bool Shows(BbContents* contents) = 0;
    // The meta-browse mode is on: the objects show their contents' scenes.
    virtual bool IsSceneBrowsing() const = 0;
};
