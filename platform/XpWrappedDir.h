// A folder object that answers every question of XpAbstractDir through another folder object
// it wraps; the camera-media folder classes add their scans on top of it. One thread uses a
// folder object at a time.
#pragma once

#include "platform/XpAbstractDir.h"
#include "platform/XpSharedPtr.h"

class XpWrappedDir : public XpAbstractDir {
  public:
    explicit XpWrappedDir(const XpSharedPtr<XpAbstractDir>& folder);
    ~XpWrappedDir() override;

    // Answered by the wrapped folder; without one the empty text, kXpErrFileNotOpen, false or
    // an empty pointer.
    XpStringT GetPath() const override;
    XpStringT GetTitle() const override;
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    bool IsReadOnly() const override;
    bool IsHidden() const override;
    [[nodiscard]] XpResult FindFirst(int32_t flags, const XpStringT& pattern) override;
    XpSharedPtr<XpAbstractFSObj> FindNext() override;
    [[nodiscard]] XpResult FindClose() override;

  private:
    XpSharedPtr<XpAbstractDir> folder_;
};
