// The unit of slow browser work: a command with a fixed type code whose bits 8 to 15 give its
// priority class. Commands are made by any thread, handed to the scheduler, and executed and
// deleted on its worker thread; IsSameAs runs under the queue's lock on the submitting thread.
#pragma once

#include <cstdint>

#include "platform/XpSharedPtr.h"

class BbContents;

// Type codes of the command classes; type & 0xFF00 is the priority class.
enum BbCommandType : int32_t {
    kBbCmdCreateCommands = 0x501,
    kBbCmdRotateImages = 0x401,
    kBbCmdModifyDateTimes = 0x402,
    kBbCmdChangeRankings = 0x403,
    kBbCmdSavePhotoContents = 0x404,
    kBbCmdCreatePhotoContents = 0x405,
    kBbCmdDeleteContents = 0x406,
    kBbCmdEnumContents = 0x301,
    kBbCmdCheckChildrenDifference = 0x302,
    kBbCmdReadFileInfo = 0x303,
    kBbCmdReadThumbnail = 0x304,
    kBbCmdReadFineThumbnail = 0x305,
    kBbCmdReadTiffTag = 0x306,
    kBbCmdReadLargeImage = 0x307,
    kBbCmdReadFullImage = 0x308,
    kBbCmdReadVideoThumbnails = 0x309,
    kBbCmdSaveDiskCache = 0x201,
    kBbCmdReadThumbForDiskCache = 0x202,
    kBbCmdReserveDiskCache = 0x101,
    kBbCmdCreateDiskCache = 0x102,
    kBbCmdEnumContentsPage = 0x103,
};

class BbCommand {
  public:
    explicit BbCommand(int32_t type) : type_(type) {}
    virtual ~BbCommand() = default;

    BbCommand(const BbCommand&) = delete;
    BbCommand& operator=(const BbCommand&) = delete;

    int32_t GetType() const { return type_; }

    // Does the work, on the worker thread.
    virtual void Execute() = 0;
    // The one contents the command works on; empty here.
    virtual XpSharedPtr<BbContents> GetTargetContents() const;
    // Whether this command is redundant after `last`, the command queued last in its class;
    // false here.
    virtual bool IsSameAs(const BbCommand& last) const;

  private:
    const int32_t type_;
};
