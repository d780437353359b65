// XpFile, the stream over a file on disk (a file descriptor with a 64-bit position), and what
// every file operation of the platform layer shares: exclusive creation of new files, creation
// of a folder with all its missing parents, and the names the system invents (numbered names
// reserved by creating them, the probe that tells whether a folder is writable, the " (n)" name
// of a copy that must not overwrite). One XpFile is used by one thread at a time; the free
// functions are safe from any thread.
#pragma once

#include "platform/XpAbstractFile.h"
#include "platform/XpSharedPtr.h"

class XpFile : public XpAbstractFile {
  public:
    XpFile() = default;
    explicit XpFile(const XpStringT& path);
    // A byte order of 1 or 2 becomes the file's; other values leave it without one.
    explicit XpFile(int32_t byteOrder);
    XpFile(const XpStringT& path, int32_t byteOrder);
    ~XpFile() override;

    // The file name without its extension.
    XpStringT GetTitle() const override;
    // From the open descriptor, else from the path; -1 when neither can be read or the path
    // names a folder.
    int64_t GetSize() const override;
    // Creation is the birth time where the file system keeps one, else the modification time.
    // kXpErrFileNotFound when the file's status cannot be read.
    [[nodiscard]] XpResult GetTimes(XpDateTime* creation, XpDateTime* modification,
                                    XpDateTime* access) const override;
    // Closed: applies the times at once. Open: keeps them and applies them on Close.
    [[nodiscard]] XpResult SetTimes(const XpDateTime* creation, const XpDateTime* modification,
                                    const XpDateTime* access) override;
    bool IsReadOnly() const override;
    bool IsHidden() const override;

    // Read (kXpFileRead): the file must exist and be a regular file (after following a link);
    // a FIFO, socket or device is refused with kXpErrOpenFailed without waiting for a writer.
    // Write (kXpFileWrite): created or truncated.
    // Both (kXpFileReadWrite): created when missing, contents kept. kXpErrFileAlreadyOpen when
    // open, kXpErrFileInvalidArg without an access bit, kXpErrFileNotOpen for a folder;
    // otherwise a failure other than a known one is kXpErrCreateFailed when writing and
    // kXpErrOpenFailed when reading.
    [[nodiscard]] XpResult Open(int32_t flags) override;
    // kXpErrCloseFailed when not open; else the close's failure, or that of applying the kept
    // times.
    [[nodiscard]] XpResult Close() override;
    // Reads until `count` bytes arrived or the file ends: kXpErrFileEof when fewer came.
    [[nodiscard]] XpResult Read(void* buffer, int64_t count, int64_t* bytesRead) override;
    // Writes all `count` bytes or reports why not (kXpErrDiskFull for a full medium);
    // `bytesWritten` tells how many reached the file either way.
    [[nodiscard]] XpResult Write(const void* buffer, int64_t count, int64_t* bytesWritten) override;
    // Nothing is buffered: 0 when open.
    [[nodiscard]] XpResult Flush() override;
    [[nodiscard]] XpResult Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() const override;
    // Ends the file at `size`; a position beyond it moves to the new end.
    [[nodiscard]] XpResult SetSize(int64_t size) override;

    // SetPathClosing, then Open.
    [[nodiscard]] XpResult OpenPath(const XpStringT& path, int32_t flags);
    // Closes the file (result ignored), then stores the path.
    void SetPathClosing(const XpStringT& path);
    // Sets the modification and access times of the file at the path at once (null ones are
    // left); a creation time cannot be set on this system and is ignored.
    [[nodiscard]] XpResult ApplyTimes(const XpDateTime* creation, const XpDateTime* modification,
                                      const XpDateTime* access) const;
    // Writes the file's data through to the medium (the step before a rename puts a new file in
    // place).
    [[nodiscard]] XpResult SyncToDisk();

    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    XpSharedPtr<XpDateTime> pendingCreation_;
    XpSharedPtr<XpDateTime> pendingModification_;
    XpSharedPtr<XpDateTime> pendingAccess_;
};

// Creates the file exclusively and closes it: 0, kXpErrAlreadyExists when the name is taken,
// else the mapped error. The only way the system claims a name.
[[nodiscard]] XpResult XpFileCreateNew(const XpStringT& path);
// Creates the file when it is missing and leaves an existing one as it is.
[[nodiscard]] XpResult XpFileCreateEmpty(const XpStringT& path);
// A file (not a folder) that exists, is not read-only and opens for reading and writing.
bool XpFileIsWritable(const XpStringT& path);

// Creates one folder: 0, kXpErrAlreadyExists, kXpErrPathNotFound when a parent is missing,
// kXpErrAccessDenied, else kXpErrDirCreateFailed (parent present) or kXpErrPathNotFound.
[[nodiscard]] XpResult XpDirectoryCreateOne(const XpStringT& path);
// Creates the folder of an absolute path and every missing parent; kXpErrAlreadyExists when
// the folder itself existed, kXpErrDirCreateFailed for a relative path.
[[nodiscard]] XpResult XpDirectoryCreateRecursive(const XpStringT& path);
// Whether a file can be created in the folder, by creating and deleting a probe ".%08x.tmp".
bool XpDirectoryIsWritable(const XpStringT& folder);

// Reserves and returns the first free name prefix + number (`digits` wide, zero-padded) +
// suffix + extension in the folder, created as an empty file that the caller owns. Empty with
// 0 digits or when a name cannot be created for another reason than being taken.
XpStringT XpMakeNumberedFileName(const XpStringT& folder, const XpStringT& prefix, uint32_t digits,
                                 const XpStringT& suffix, const XpStringT& extension);
// Reserves the name for a copy of `fileName` in the folder that overwrites nothing: the name
// itself, else title + " (2)" + extension, " (3)", ...; created as an empty file whose path goes
// to `path`. Stops at the first failure other than kXpErrAlreadyExists and returns it.
[[nodiscard]] XpResult XpMakeUniqueCopyName(const XpStringT& folder, const XpStringT& fileName,
                                            XpStringT* path);
