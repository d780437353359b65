/*
 * Stores the path and takes each single time from the derived class's GetTimes, asking for one
 * output and passing null for the others.
 */
#include "platform/XpAbstractFSObj.h"

XpAbstractFSObj::~XpAbstractFSObj() = default;

XpResult XpAbstractFSObj::SetPath(const XpStringT& path) {
    path_ = path;
    return kXpOk;
}

XpStringT XpAbstractFSObj::GetPath() const {
    return path_;
}

XpDateTime XpAbstractFSObj::GetCreationTime() const {
    XpDateTime time;
    // On failure a fresh XpDateTime is returned, so nothing GetTimes may have written before
    // failing gets out.
    return GetTimes(&time, nullptr, nullptr) == kXpOk ? time : XpDateTime();
}

XpDateTime XpAbstractFSObj::GetModificationTime() const {
    XpDateTime time;
    return GetTimes(nullptr, &time, nullptr) == kXpOk ? time : XpDateTime();
}

XpDateTime XpAbstractFSObj::GetAccessTime() const {
    XpDateTime time;
    return GetTimes(nullptr, nullptr, &time) == kXpOk ? time : XpDateTime();
}

XpResult XpAbstractFSObj::SetTimes(const XpDateTime*, const XpDateTime*, const XpDateTime*) {
    return kXpErrNotSupported;
}
