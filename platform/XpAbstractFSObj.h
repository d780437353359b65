// The base of every file-system object of the system (a file on disk, a block of memory seen as
// a file, a cache entry, a directory, a drive root, a camera-medium folder): a path and a fixed
// set of queries. An object has no lock; one thread uses it at a time.
#pragma once

#include "platform/XpDateTime.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpAbstractFSObj {
  public:
    XpAbstractFSObj() = default;
    virtual ~XpAbstractFSObj();
    XpAbstractFSObj(const XpAbstractFSObj&) = delete;
    XpAbstractFSObj& operator=(const XpAbstractFSObj&) = delete;

    // Stores the full path of the object; always 0.
    virtual XpResult SetPath(const XpStringT& path);
    virtual XpStringT GetPath() const;
    virtual XpStringT GetTitle() const = 0;
    // The size in bytes, -1 when the object has none to give.
    virtual int64_t GetSize() const = 0;
    // Each output may be null.
    [[nodiscard]] virtual XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                            XpDateTime* access) const = 0;
    // One time of GetTimes; not valid when GetTimes fails.
    virtual XpDateTime GetCreationTime() const;
    virtual XpDateTime GetModificationTime() const;
    virtual XpDateTime GetAccessTime() const;
    // Each input may be null (that time is left as it is). kXpErrNotSupported here.
    [[nodiscard]] virtual XpResult SetTimes(const XpDateTime* creation,
                                            const XpDateTime* modification,
                                            const XpDateTime* access);
    virtual bool IsReadOnly() const = 0;
    virtual bool IsHidden() const = 0;
    virtual bool IsFile() const = 0;
    virtual bool IsDirectory() const = 0;

  private:
    XpStringT path_;
};
