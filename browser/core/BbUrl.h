// Locations: the texts that name what is browsed, scheme "://" path, with an optional "?"
// query of key=value pairs joined by "&". Database locations begin "hxdb:///"; file locations
// are "file://" followed by an absolute path ("file:///home/u/Pics/"), with a final "/" for
// folders. Nothing in a location is escaped or decoded: every character of a path, "%" and
// spaces included, stays as it is. Free functions without state, safe on any thread; they never
// fail, and malformed input gives the empty texts stated.
#pragma once

#include "platform/XpStringT.h"

// The text before the first "://"; empty when there is none.
XpStringT BbUrlGetScheme(const XpStringT& location);
// The text before the first "?"; the whole location when it has none.
XpStringT BbUrlRemoveQuery(const XpStringT& location);
// The value of the key in the query (from after its "=" up to the next "&"), or empty. The key
// is found by plain, case-sensitive search of the whole location and counts only after the "?".
XpStringT BbUrlGetQueryValue(const XpStringT& location, const XpStringT& key);
// Adds key=value to the query, or replaces the value of the key's first occurrence after "?".
void BbUrlSetQueryValue(XpStringT& location, const XpStringT& key, const XpStringT& value);
// True for "file://" and "hxdb:///", whatever the case of their letters.
bool BbUrlIsRoot(const XpStringT& location);
bool BbUrlEndsWithSlash(const XpStringT& location);
// Appends "/", also when the location ends with one.
void BbUrlAppendSlash(XpStringT& location);
// The location of the container: one final "/" dropped, then up to and including the last
// "/"; empty for an empty location or a root. Takes locations without a query.
XpStringT BbUrlGetParent(const XpStringT& location);
// The last path segment, with a final "/" when the location has one: the name of the
// location's node in the contents tree. A root is its own name.
XpStringT BbUrlGetPath(const XpStringT& location);
// The absolute path of a "file:///..." location, without a final "/" except for "/" itself;
// empty for any other location (a host name after "file://" names no local path).
XpStringT BbUrlToFilePath(const XpStringT& location);
// The "file://" location of an absolute path, with "/" appended when the path is an existing
// folder; empty for a relative or empty path.
XpStringT BbFilePathToUrl(const XpStringT& path);
void BbUrlToFilePathInPlace(XpStringT& text);
void BbFilePathToUrlInPlace(XpStringT& text);
