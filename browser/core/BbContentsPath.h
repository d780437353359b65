// The main file's path as a contents node keeps it: the folder, shared with the other contents of
// that folder made on the same thread shortly before (a library lists a folder's files one after
// another), and the file's own name exactly sized. One object is not guarded; its owner's lock
// guards it.
#pragma once

#include <string>

#include "platform/XpCompactText.h"
#include "platform/XpStringT.h"

class BbContentsPath {
  public:
    BbContentsPath() = default;

    // The folder is all up to the last '/', that included; the name the rest.
    void Assign(XpStringT::View path);
    bool IsEmpty() const { return folder_.IsEmpty() && name_.IsEmpty(); }
    bool Equals(XpStringT::View path) const;
    // The last segment (empty for a path that ends in '/').
    XpStringT::View GetName() const { return name_.GetView(); }
    XpStringT ToString() const;
    // The whole path in the buffer, which the view shows.
    XpStringT::View Join(std::u16string* buffer) const;

  private:
    XpStringT folder_;
    XpCompactText name_;
};
