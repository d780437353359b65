// Small path and name functions beside the folder classes: the volume root that holds a path,
// the canonical form of a path, and the logical order of names in which numbers inside names
// compare by value. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/XpStringT.h"

// The mount point of the volume that holds the absolute path (the longest mount point of the
// mount table that contains it at a "/" boundary), with a trailing "/": "/" for the root file
// system, "/media/card/" for a card. Empty for a relative path or when no mount holds it. The
// path itself is not touched.
XpStringT XpPathGetRoot(const XpStringT& path);

// The path with "." and ".." resolved and repeated separators joined, by its text alone (links
// are not resolved); a trailing "/" is dropped, except for "/" itself. Empty stays empty, and so
// does a relative path that leads nowhere ("a/..").
XpStringT XpPathCanonicalize(const XpStringT& path);

// Compares two names as people order them: digit runs by their numeric value, letters without
// regard to case, in the collation of the user's locale. Negative, 0 or positive.
int XpStrCmpLogical(const XpStringT& a, const XpStringT& b);
// The same over UTF-8 texts, without making wide texts of them (a database orders many).
int XpStrCmpLogicalUtf8(std::string_view a, std::string_view b);

// The key of a name in that order, for sorting many names: comparing two keys byte by byte
// (unsigned, as std::string compares) gives the sign XpStrCmpLogical gives for the names. False
// (and `key` empty) when no collator could be opened; callers then compare pairwise.
bool XpStrLogicalSortKey(const XpStringT& text, std::string* key);
