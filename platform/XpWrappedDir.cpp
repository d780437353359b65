/*
 * Hands each question on to the wrapped folder object and returns its answer unchanged. Every
 * function tests the shared pointer first, so an object built over an empty pointer answers with a
 * fixed value instead of dereferencing null.
 */
#include "platform/XpWrappedDir.h"

XpWrappedDir::XpWrappedDir(const XpSharedPtr<XpAbstractDir>& folder) : folder_(folder) {}

XpWrappedDir::~XpWrappedDir() = default;

XpStringT XpWrappedDir::GetPath() const {
    return folder_ ? folder_->GetPath() : XpStringT();
}

XpStringT XpWrappedDir::GetTitle() const {
    return folder_ ? folder_->GetTitle() : XpStringT();
}

XpResult XpWrappedDir::GetTimes(XpDateTime* creation, XpDateTime* modification,
                                XpDateTime* access) const {
    return folder_ ? folder_->GetTimes(creation, modification, access) : kXpErrFileNotOpen;
}

bool XpWrappedDir::IsReadOnly() const {
    return folder_ && folder_->IsReadOnly();
}

bool XpWrappedDir::IsHidden() const {
    return folder_ && folder_->IsHidden();
}

// The search position lives in the wrapped folder, so wrappers that share one folder also share a
// running search.
XpResult XpWrappedDir::FindFirst(int32_t flags, const XpStringT& pattern) {
    return folder_ ? folder_->FindFirst(flags, pattern) : kXpErrFileNotOpen;
}

XpSharedPtr<XpAbstractFSObj> XpWrappedDir::FindNext() {
    return folder_ ? folder_->FindNext() : XpSharedPtr<XpAbstractFSObj>();
}

XpResult XpWrappedDir::FindClose() {
    return folder_ ? folder_->FindClose() : kXpErrFileNotOpen;
}
