/*
 * Supplies the default behaviour that concrete accessors share: state flags, unpaged enumeration,
 * and read requests wrapped as commands for the scheduler. Each command keeps a bare pointer to
 * its accessor, so the accessor must live until its queued commands have run or been deleted.
 */
#include "browser/core/BbDatabaseAccessor.h"

#include <memory>
#include <utility>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbResult.h"

BbDatabaseAccessor::BbDatabaseAccessor(BbCommandScheduler* scheduler) : scheduler_(scheduler) {}

BbDatabaseAccessor::~BbDatabaseAccessor() {
    // Pages a test holds back go with their reader.
    BbCommandEnumContentsPage::DropHeldPages(this);
}

int32_t BbDatabaseAccessor::Initialize() {
    initialized_ = true;
    return kBbOk;
}

int32_t BbDatabaseAccessor::EnumerateFirstPage(XpSharedPtr<BbContents> node, bool tiffTags,
                                               BbEnumerationPages& pages) {
    // Cleared before reading, so a failed enumeration does not ask for further pages either.
    pages.more = false;
    return EnumerateChildren(std::move(node), tiffTags);
}

// Matches the default first page, which leaves nothing over; an accessor that sets `more` there
// has to override this as well.
int32_t BbDatabaseAccessor::EnumerateNextPage(XpSharedPtr<BbContents>, BbEnumerationPages& pages) {
    pages.more = false;
    return kBbOk;
}

int32_t BbDatabaseAccessor::Cancel(const XpStringT&) {
    if (scheduler_ != nullptr) {
        scheduler_->GetQueue().ClearReadCommands();
    }
    // Emptying the queue does not stop a read already running; that one ends early only if it
    // checks this flag. The flag is raised even without a scheduler.
    cancelled_ = true;
    return kBbOk;
}

int32_t BbDatabaseAccessor::SetDirty() {
    dirty_ = true;
    return kBbOk;
}

int32_t BbDatabaseAccessor::ClearDirty() {
    dirty_ = false;
    return kBbOk;
}

int32_t BbDatabaseAccessor::RequestImageRead(XpSharedPtr<BbContents> contents, int32_t type,
                                             bool urgent, bool reload) {
    std::unique_ptr<BbCommand> command = BbMakeReadCommand(type, std::move(contents), this, reload);
    // An unknown type is reported before the scheduler is looked at, so it gives
    // kBbInvalidArgument even when there is none.
    if (!command) {
        return kBbInvalidArgument;
    }
    if (scheduler_ == nullptr) {
        return kBbFailed;
    }
    return scheduler_->Submit(std::move(command), urgent);
}

int32_t BbDatabaseAccessor::RequestVideoThumbnails(
    XpSharedPtr<BbContents> movie, XpSharedPtr<BbContentsVideoThumbnailVector> scenes, int32_t type,
    bool urgent) {
    if (type != kBbCmdReadVideoThumbnails) {
        return kBbInvalidArgument;
    }
    if (scheduler_ == nullptr) {
        return kBbFailed;
    }
    return scheduler_->Submit(std::make_unique<BbCommandReadVideoThumbnails>(movie, scenes, this),
                              urgent);
}

int32_t BbDatabaseAccessor::RequestCreateCommands(XpSharedPtr<BbContentsVector> contents,
                                                  const std::vector<uint32_t>& types, bool urgent) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    if (scheduler_ == nullptr) {
        return kBbFailed;
    }
    // `urgent` is passed twice: to Submit for placing this command, and to the command itself for
    // the reads it makes later.
    return scheduler_->Submit(
        std::make_unique<BbCommandCreateCommands>(std::move(contents), types, this, urgent),
        urgent);
}
