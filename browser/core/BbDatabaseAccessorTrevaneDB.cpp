#include "browser/core/BbDatabaseAccessorTrevaneDB.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCommandQueue.h"
#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbContentsTree.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbCreateContentsInfo.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbFillContentsFromRow.h"
#include "browser/core/BbProgressNotifier.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "browser/core/IBbThumbnailDiskCache.h"
#include "contentdb/AddBbContents.h"
#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBContentPages.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDBSqlCommands.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "imaging/SfModdXML.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpDir.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

namespace {

const char16_t kRoot[] = u"hxdb:///";
const char16_t kCalendar[] = u"hxdb:///Calendar/";
const char16_t kAllContents[] = u"hxdb:///AllContents/";
const char16_t kTag[] = u"hxdb:///Tag/";
// Handed to every availability check of a file or folder in this code.
constexpr int kWaitSeconds = 1;

// Compares with ==, while Enumerate tests whole section locations with CompareNoCase.
bool StartsWith(const XpStringT& text, const char16_t* prefix) {
    const XpStringT head(prefix);
    return text.Left(head.GetLength()) == head;
}

// The rows of an enumeration handed from the database thread to the enumerating thread in
// batches, so that reading the rows (database thread) and making their nodes (enumerating
// thread) go on at the same time: the node is only ever touched by the enumerating thread. The
// database thread waits when kMaxBatches are not taken yet, so the rows are never all held; the
// enumerating thread ends the stream early by abandoning it.
class RowHandOver : public IHxContentsParent {
  public:
    // With 256 rows a batch and 8 batches waiting, at most 2048 rows queue up, besides the batch
    // being filled and the one whose nodes are being made.
    static constexpr size_t kBatchRows = 256;
    static constexpr size_t kMaxBatches = 8;

    // Rows [0, count) of a batch are this hand-over's; the rest are left-overs of its earlier
    // use. Batches go back to the database thread once their nodes are made, and it writes the
    // next rows over the old ones: the texts of a row are released on the thread that made them.
    struct Batch {
        std::vector<HxDBContentData> rows;
        size_t count = 0;
    };

    // Database thread.
    void ReserveChildren(int32_t count) override {
        // Runs on the database thread, which must not touch the node, so the count is only stored;
        // Take carries it to the enumerating thread.
        std::lock_guard<std::mutex> lock(lock_);
        reserve_ = count;
    }
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        // A batch without rows is a fresh one and gets its 256 slots once. A spare that came back
        // still has its slots, so it skips this and only its count starts again at 0.
        if (filling_.rows.empty()) {
            filling_.rows.resize(kBatchRows);
        }
        filling_.rows[filling_.count++] = content;
        // Only a full batch is handed over here, which also replaces filling_ and so brings the
        // count back to 0 for the next row. A partly filled batch waits for Finish.
        if (filling_.count >= kBatchRows && !Hand(false)) {
            return HxEnumerationStep::kStop;  // the enumerating thread gave up
        }
        return HxEnumerationStep::kGoOn;
    }
    // After the last row (or a failure): the rows read so far go, and the stream ends.
    void Finish() { (void)Hand(true); }  // the last batch: nothing follows to stop

    // Enumerating thread: the next batch, and the row count the first time. False when the
    // stream has ended and every batch was taken, or when the record is done without having
    // run (a database thread that stopped drops it): `done` tells that.
    template <typename Done>
    bool Take(Batch* batch, int32_t* reserve, Done done) {
        // The wait ends every 50 ms to ask done(). Finish needs this lock to set ended_, so when
        // done() is true while ended_ is still false, the record finished without running the sink
        // and no batch can follow; leaving the loop then loses nothing.
        std::unique_lock<std::mutex> lock(lock_);
        while (!changed_.wait_for(lock, std::chrono::milliseconds(50),
                                  [this] { return !batches_.empty() || ended_; })) {
            if (done()) {
                break;
            }
        }
        *reserve = std::exchange(reserve_, -1);
        if (batches_.empty()) {
            return false;
        }
        *batch = std::move(batches_.front());
        batches_.pop_front();
        // Wakes a Hand that waits for room. One condition variable serves both directions, so
        // everyone is notified.
        changed_.notify_all();
        return true;
    }
    // Enumerating thread: a batch whose nodes are made, for the next rows.
    void Return(Batch&& batch) {
        // Only the count is reset; the rows stay allocated for AppendContent to write over. Nobody
        // is notified, because no one waits for a spare: Hand takes one if it is there and
        // otherwise starts a fresh batch.
        batch.count = 0;
        std::lock_guard<std::mutex> lock(lock_);
        spares_.push_back(std::move(batch));
    }
    // Enumerating thread: the rest is not wanted; the database thread stops at its next row.
    void Abandon() {
        // The flag is read in Hand, so the database thread learns of it when its current batch is
        // full or when it finishes. The notification matters when it is already waiting there for
        // room, which would otherwise never come, as nothing is taken after this.
        std::lock_guard<std::mutex> lock(lock_);
        abandoned_ = true;
        batches_.clear();
        changed_.notify_all();
    }

  private:
    // Hands the filled batch over; false when the enumerating thread abandoned the stream.
    bool Hand(bool last) {
        // Called on the database thread, for a full batch or, with `last`, for whatever remains.
        // It blocks while eight batches wait, so the enumerating thread must go on taking or call
        // Abandon.
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return batches_.size() < kMaxBatches || abandoned_; });
        // The stream is marked as ended here too, so that a later Take does not wait for more
        // rows.
        if (abandoned_) {
            ended_ = true;
            changed_.notify_all();
            return false;
        }
        // The remainder can be empty: 512 rows make two full batches, and Finish then has nothing
        // to queue and only ends the stream. An enumeration without rows ends the same way.
        if (filling_.count > 0) {
            batches_.push_back(std::move(filling_));
            // Moving a batch copies its count instead of clearing it, so the member is replaced
            // outright; otherwise the next row would be written at index 256.
            filling_ = Batch();
            if (!spares_.empty()) {
                filling_ = std::move(spares_.front());
                spares_.pop_front();
            }
        }
        // Once set, the end stays set.
        ended_ = ended_ || last;
        changed_.notify_all();
        return true;
    }

    Batch filling_;    // database thread only
    std::mutex lock_;  // guards the rest
    std::condition_variable changed_;
    // Taken in the order they were handed over, which keeps the row order that the matching with
    // old children relies on.
    std::deque<Batch> batches_;
    std::deque<Batch> spares_;
    // -1 says that no count is waiting. Take swaps it out, so the node reserves once for each
    // count it is told.
    int32_t reserve_ = -1;
    bool ended_ = false;
    bool abandoned_ = false;
};

// The sink of an enumeration over the hand-over: the rows go into it, and it ends the stream in
// every case.
struct HandOverSink {
    // Shared with RunEnumeration, so the hand-over lives until both threads have let go of it.
    XpSharedPtr<RowHandOver> handOver;

    template <typename Enumerator>
    bool operator()(Enumerator& command) const {
        // Finish follows a failed read as well as a complete one: the rows already read still
        // reach the node, and Take sees the end at once instead of finding it by polling.
        const bool complete = AddBbContents(XpSharedPtr<IHxContentsParent>(handOver))(command);
        handOver->Finish();
        return complete;
    }
};

// The name of a content's node: its ContentID in decimal, made without the formatter (an
// enumeration names a hundred thousand nodes in a row).
XpStringT DecimalName(int32_t id) {
    // Twelve places hold the longest text, "-2147483648", which has 11 characters. The digits are
    // written backwards from the end: 305 puts down 5, then 0, then 3. CreatePhotoContents looks
    // children up by an id formatted with "%d", so both ways must give the same text.
    char16_t digits[12];
    char16_t* end = digits + 12;
    char16_t* p = end;
    // Negating as unsigned also works for the lowest value: -2147483648 becomes 2147483648, which
    // a signed int32 cannot hold. The loop tests at its end so that 0 still gives one digit.
    uint32_t value = id < 0 ? 0u - static_cast<uint32_t>(id) : static_cast<uint32_t>(id);
    do {
        *--p = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (id < 0) {
        *--p = u'-';
    }
    return XpStringT(p, static_cast<int32_t>(end - p));
}

// Copies what a rewrite of the file changes (pixel size, file size, dates) into its row.
void FillRewrittenFileRow(HxDBContentData& row, const BbContents& item) {
    // Touches only the id, pixel size, file size and two dates. ModifyDateTimes depends on that,
    // since its row may already hold side file paths. Without a known image size, Width and Height
    // stay as they were.
    row.ContentID = item.GetContentId();
    XpPointTemplate<int32_t> size;
    if (item.GetImageSize(&size)) {
        row.Width = size.x;
        row.Height = size.y;
    }
    row.FileSize = item.GetFileSize();
    row.Date = item.GetOriginalDateTime();
    row.UpdateDate = item.GetModifiedDateTime();
}

// Writes the rows of rewritten files back in one command; false when that failed.
bool UpdateRewrittenFileRows(HxDataBaseManager* db, const std::list<HxDBContentData>& rows) {
    HxDBCommandRef<HxDBSqlCommandUpdateContentsListForFile> command =
        HxDBMakeCommand<HxDBSqlCommandUpdateContentsListForFile>(rows);
    return db != nullptr && db->ExecuteCommand(command.Get(), false);
}

// The ids of the first page's nodes, in order, for the rest's pages to leave out.
void TakeFirstIds(BbContents& node, BbEnumerationPages& pages) {
    // The nodes come in the order the first page was read, such as by file name, so the ids are
    // sorted afterwards: EnumerateNextPage searches them with a binary search.
    for (const XpSharedPtr<BbContents>& child : *node.GetChildren()) {
        pages.firstIds.push_back(child->GetContentId());
    }
    std::sort(pages.firstIds.begin(), pages.firstIds.end());
}

}  // namespace

BbDatabaseAccessorTrevaneDB::BbDatabaseAccessorTrevaneDB(BbCore& core)
    : BbDatabaseAccessorOnFileSystem(core) {
    // The bus may not exist, in which case OnNotify is simply not called by it.
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->AddObserver(this);
    }
}

BbDatabaseAccessorTrevaneDB::~BbDatabaseAccessorTrevaneDB() {
    // Taken off the bus again so that it does not notify an object that is gone.
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->RemoveObserver(this);
    }
}

// Looked up at each use instead of being kept, because the application or its database may be
// absent; the callers test for null.
HxDataBaseManager* BbDatabaseAccessorTrevaneDB::DataBase() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetDataBaseManager() : nullptr;
}

// The lowest ranking that is still shown. Without a configuration it is 0.
int32_t BbDatabaseAccessorTrevaneDB::VisibleRanking() const {
    FfApplication* application = FfGetApplication();
    FfConfiguration* configuration =
        application != nullptr ? application->GetConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetVisibleContentsRanking() : 0;
}

int32_t BbDatabaseAccessorTrevaneDB::Initialize() {
    (void)BbDatabaseAccessor::Initialize();
    BbContentsTree* tree = GetContentsTree();
    (void)tree->InsertAt(kRoot, XpStringT());
    for (const char16_t* section : {u"RegisteredFolder/", u"Calendar/", u"Tag/", u"AllContents/"}) {
        (void)tree->InsertAt(section, kRoot);
    }
    return kBbOk;
}

int32_t BbDatabaseAccessorTrevaneDB::ParseKeywordId(const XpStringT& location) {
    const XpStringT segment = BbUrlGetPath(location);
    // Cuts the trailing slash from the last segment.
    const XpStringT digits = segment.Left(segment.ReverseFindChar(u'/'));
    int64_t value = 0;
    int32_t i = 0;
    bool negative = false;
    const int32_t length = digits.GetLength();
    const char16_t* text = digits.GetCStr();
    while (i < length && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    if (i < length && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Larger numbers are held at the int32 range: "99999999999" gives 2147483647 and
    // "-99999999999" gives -2147483648. The test runs after each digit, so the 64-bit value is at
    // most ten times the limit plus nine and cannot overflow.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > kLimit) {
            value = kLimit + (negative ? 1 : 0);
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Puts an enumeration in the scheduler's queue for a location of this database and returns what
// Submit says. Other locations, the root and RegisteredFolder included, give kBbNoSuchNode.
int32_t BbDatabaseAccessorTrevaneDB::Enumerate(const XpStringT& location, bool tiffTags) {
    // The query is cut off only to choose the branch; the command gets the full location, query
    // included.
    const XpStringT base = BbUrlRemoveQuery(location);
    BbCommandScheduler* scheduler = GetCommandScheduler();
    if (base.CompareNoCase(kCalendar) == 0) {
        return scheduler->Submit(std::make_unique<BbCommandEnumContents>(location, false, this),
                                 false);
    }
    // Has to come before the prefix test below, which the tag section's own location would also
    // pass.
    if (base.CompareNoCase(kTag) == 0 || base.CompareNoCase(kAllContents) == 0) {
        return scheduler->Submit(std::make_unique<BbCommandEnumContents>(location, tiffTags, this),
                                 true);
    }
    if (StartsWith(base, kTag)) {
        // The enumeration is queued before the check, so the folder shows what the database holds
        // now and is corrected as the check reports. The returned result is the enumeration's
        // alone.
        const int32_t result = scheduler->Submit(
            std::make_unique<BbCommandEnumContents>(location, tiffTags, this), false);
        if (!BbUrlGetQueryValue(location, u"userRefresh").IsEmpty()) {
            // The user asked for a refresh: the folder is checked against the disk, and each
            // change comes back as a notification of the bus (OnNotify).
            XpSharedPtr<HxContentCmdDBConsistencyForFolder> check =
                XpMakeShared<HxContentCmdDBConsistencyForFolder>(ParseKeywordId(base));
            check->kind = HxContentCmdKind::kFolderRefresh;
            check->promptForMissing = true;
            (void)HxContentCmdThreadPost(XpSharedPtr<HxContentCmd>(check));
        }
        return result;
    }
    return kBbNoSuchNode;
}

bool BbDatabaseAccessorTrevaneDB::IsLocationAvailable(const XpStringT& location) {
    const XpStringT base = BbUrlRemoveQuery(location);
    if (base == XpStringT(kCalendar) || base == XpStringT(kAllContents) ||
        base == XpStringT(kTag)) {
        return true;
    }
    // A direct child of the tag section is a folder or keyword. It is available when the database
    // knows its id and at least one of its contents would be shown.
    if (BbUrlGetParent(base) == XpStringT(kTag)) {
        const int32_t id = ParseKeywordId(base);
        HxDataBaseManager* db = DataBase();
        if (db == nullptr) {
            return false;
        }
        HxDBCommandRef<HxDBSqlCommandGetKeywordByID> command =
            HxDBMakeCommand<HxDBSqlCommandGetKeywordByID>(id);
        // Success of the command is not enough: the keyword it returns must be the one asked for.
        if (!db->ExecuteCommand(command.Get(), false) || command->GetKeyword().KeywordID != id) {
            return false;
        }
        return HasVisibleKeywordContents(id);
    }
    // Anything deeper is judged by its prefix alone, without asking the database.
    return StartsWith(base, kCalendar) || StartsWith(base, kAllContents) || StartsWith(base, kTag);
}

// Tells whether a folder has something to show: one content of a supported kind whose ranking
// reaches the threshold is enough. A missing database or a failed query counts as nothing to show.
bool BbDatabaseAccessorTrevaneDB::HasVisibleKeywordContents(int32_t keywordId) {
    // -1 stands for no particular keyword and is taken as visible, as in IsFolderVisible.
    if (keywordId == -1) {
        return true;
    }
    HxDataBaseManager* db = DataBase();
    if (db == nullptr) {
        return false;
    }
    HxDBCommandRef<HxDBSqlCommandGetContentTypeAndRankingListbyKeyword> command =
        HxDBMakeCommand<HxDBSqlCommandGetContentTypeAndRankingListbyKeyword>(keywordId);
    if (!db->ExecuteCommand(command.Get(), false)) {
        return false;
    }
    const int32_t threshold = VisibleRanking();
    for (const auto& [type, ranking] : command->GetCollection()) {
        if (IsSupportedFileType(static_cast<XpFileType>(type)) && ranking >= threshold) {
            return true;
        }
    }
    return false;
}

// Applies the rule of HasVisibleKeywordContents to a map read once for all keywords, which spares
// the folder list one query a folder. The two must stay alike, or a listed folder could be
// reported as unavailable by IsLocationAvailable.
bool BbDatabaseAccessorTrevaneDB::IsFolderVisible(int32_t keywordId,
                                                  const TypeAndRankingMap& map) const {
    if (keywordId == -1) {
        return true;
    }
    const int32_t threshold = VisibleRanking();
    // The entries of a keyword are (content type, ranking) pairs. A keyword without entries gives
    // an empty range and so false.
    const auto [first, last] = map.equal_range(keywordId);
    for (auto it = first; it != last; ++it) {
        if (IsSupportedFileType(static_cast<XpFileType>(it->second.first)) &&
            it->second.second >= threshold) {
            return true;
        }
    }
    return false;
}

// Refuses a null list before the base class sees it.
int32_t BbDatabaseAccessorTrevaneDB::RequestCreateCommands(XpSharedPtr<BbContentsVector> contents,
                                                           const std::vector<uint32_t>& types,
                                                           bool urgent) {
    if (!contents) {
        return kBbFailed;
    }
    return BbDatabaseAccessor::RequestCreateCommands(std::move(contents), types, urgent);
}

// Fills a node anew, choosing the query by its location. The work happens on the calling thread
// and ends when the whole list is read or the enumeration is cancelled.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateChildren(XpSharedPtr<BbContents> node, bool) {
    // A cancel meant for an earlier enumeration would otherwise stop this one at its first row.
    ClearCancelled();
    if (!node) {
        return kBbInvalidArgument;
    }
    // The old children: the folder list reuses them; the contents enumerations let them go.
    XpSharedPtr<BbContentsVector> previous = node->GetChildren();
    if (!previous) {
        return kBbPixelsUnreadable;
    }
    (void)node->RemoveAllChildren();
    // The child list is fetched before the node is emptied, because the enumerations below match
    // the new rows against it.
    const XpStringT location = node->GetLocation();
    if (location == XpStringT(kCalendar) || location == XpStringT(kAllContents)) {
        GetAvailableChecker().ClearUnavailableFiles();
        const int32_t result = EnumerateAllContents(node, previous);
        // The scenes are attached to nodes already in the list, so they are read last, and only
        // when the enumeration succeeded; a cancelled or failed one returns its own code.
        return BbSucceeded(result) ? ReadAllVideoThumbnails(node) : result;
    }
    if (location == XpStringT(kTag)) {
        GetAvailableChecker().ClearUnavailableDirectories();
        return EnumerateRegisteredFolders(node, previous);
    }
    // Tested after the section itself: here the parent is the tag section, so the last segment
    // holds a keyword id.
    if (BbUrlGetParent(location).CompareNoCase(kTag) == 0) {
        GetAvailableChecker().ClearUnavailableFiles();
        const int32_t result = EnumerateKeywordContents(node, previous);
        return BbSucceeded(result) ? ReadAllVideoThumbnails(node) : result;
    }
    return kBbFailed;
}

// The form for enumerations that want every row.
template <typename Command>
int32_t BbDatabaseAccessorTrevaneDB::RunEnumeration(Command* command,
                                                    const XpSharedPtr<BbContents>& node,
                                                    XpSharedPtr<BbContentsVector>& oldChildren) {
    return RunEnumeration(command, node, oldChildren, [](const HxDBContentData&) { return true; });
}

// Reads the first page of a node that has no children yet, then notes which ids it holds and how
// many rows there are in all. The row count is read only after a successful run of the command.
template <typename Command>
int32_t BbDatabaseAccessorTrevaneDB::RunFirstPage(Command* command,
                                                  const XpSharedPtr<BbContents>& node,
                                                  BbEnumerationPages& pages) {
    // With no old children the matching by ContentID has nothing to do, so this page's rows may
    // come in the grid's order.
    XpSharedPtr<BbContentsVector> none;
    const int32_t result = RunEnumeration(command, node, none);
    if (BbSucceeded(result)) {
        TakeFirstIds(*node, pages);
        pages.total = command->GetRowCount();
    }
    return result;
}

// Runs a query on the database thread and makes the nodes here, on the calling thread, as batches
// arrive. `take` sees each row before its kind is checked or an old child is matched, and may
// refuse it. The call returns only after the database thread is done with the command, on a cancel
// too.
template <typename Command, typename Take>
int32_t BbDatabaseAccessorTrevaneDB::RunEnumeration(Command* command,
                                                    const XpSharedPtr<BbContents>& node,
                                                    XpSharedPtr<BbContentsVector>& oldChildren,
                                                    Take take) {
    HxDataBaseManager* db = DataBase();
    if (db == nullptr || db->GetAccessThread() == nullptr) {
        return kBbFailed;
    }
    // The old children (no longer in the node) go first, so that the new nodes take the memory
    // they leave (freed while the rows are read, they would only compete with the database
    // thread for the allocator).
    XpSharedPtr<RowHandOver> handOver = XpMakeShared<RowHandOver>();
    // From here the database thread reads rows into the hand-over while this thread prepares the
    // old children.
    const XpSharedPtr<DBAccessCommandRec> record =
        db->GetAccessThread()->PostManualQuery(command, HandOverSink{handOver});
    if (!record) {
        return kBbFailed;
    }
    // The nodes are made here while the database thread reads the next rows. A row that
    // describes the same files as an old child (both come in ContentID order) takes that node
    // again, with its pictures: a refresh of an unchanged collection makes and frees nothing.
    const XpSharedPtr<BbPixmapKeeper> keeper = GetPixmapKeeper();
    const BbContentsVector empty;
    // An empty list stands in for missing old children, so that the matching below needs no null
    // tests.
    const BbContentsVector* oldList = oldChildren ? oldChildren.get() : &empty;
    // A node read in pages holds its first page in the grid's order: its old children are
    // matched in ContentID order.
    const auto byId = [](const XpSharedPtr<BbContents>& a, const XpSharedPtr<BbContents>& b) {
        // Null entries sort first, as -1, and are passed over by the first row's search.
        return (a ? a->GetContentId() : -1) < (b ? b->GetContentId() : -1);
    };
    BbContentsVector sortedOld;
    // Testing the order takes one pass, and a list that was read whole passes it, so copying and
    // sorting are left to the paged ones.
    if (!std::is_sorted(oldList->begin(), oldList->end(), byId)) {
        sortedOld = *oldList;
        std::sort(sortedOld.begin(), sortedOld.end(), byId);
        oldList = &sortedOld;
    }
    const BbContentsVector& old = *oldList;
    // The matching is a merge: this index only moves forward, which needs both the rows and the
    // old children in rising ContentID order.
    size_t nextOld = 0;
    bool cancelled = false;
    RowHandOver::Batch batch;
    int32_t reserve = -1;
    while (!cancelled && handOver->Take(&batch, &reserve, [&record] { return record->IsDone(); })) {
        // Most takes bring no count and leave -1 here.
        if (reserve >= 0) {
            node->ReserveChildren(reserve);
        }
        for (size_t i = 0; i < batch.count; ++i) {
            const HxDBContentData& row = batch.rows[i];
            // Looked at before every row, so a cancel takes effect within a batch. Abandon must
            // follow, since the database thread could otherwise wait forever for room in the
            // hand-over.
            if (IsCancelled()) {
                cancelled = true;
                handOver->Abandon();
                break;
            }
            if (!take(row)) {
                continue;
            }
            // Old children with a lower id have no row any more and are skipped. With old children
            // 3, 5, 9 and rows 3, 7, 9, row 3 takes node 3 again, row 7 passes node 5 and gets a
            // new node, and row 9 takes node 9 again.
            while (nextOld < old.size() &&
                   (!old[nextOld] || old[nextOld]->GetContentId() < row.ContentID)) {
                ++nextOld;
            }
            // The search stops at an equal or a higher id, so whether the node fits the row is
            // left to RefreshFromRow. A kind that is no longer supported is not taken again, even
            // when its node still exists.
            if (nextOld < old.size() &&
                IsSupportedFileType(static_cast<XpFileType>(row.ContentType)) &&
                old[nextOld]->RefreshFromRow(row)) {
                // New nodes get the same treatment in FillContents; both ways must show a file
                // under the same kind.
                ApplyShownFileType(row, old[nextOld]);
                (void)node->AppendChild(old[nextOld++]);
                continue;
            }
            // A row of an unsupported kind gives no node; that is no failure of the enumeration.
            (void)AddContentsFromRow(row, node, keeper);
        }
        // The batch goes back only now, because `row` refers into it and the database thread will
        // write over it.
        handOver->Return(std::move(batch));
        batch = RowHandOver::Batch();
    }
    // A reference parameter: this clears the caller's pointer as well, so no list there keeps the
    // nodes alive.
    oldChildren = XpSharedPtr<BbContentsVector>();  // the old children not taken again go
    // The sorted copy holds its own references to the same nodes and has to be emptied too.
    sortedOld = BbContentsVector();
    // Waiting comes before the cancel is reported, so the caller does not drop its command while
    // the database thread may still be reading with it.
    const bool complete = record->WaitForResult(-1);
    if (cancelled) {
        return kBbStoppedByUser;
    }
    // A read that stopped on an error is reported as failed; the nodes made so far stay.
    return complete ? kBbOk : kBbFailed;
}

// Reads the whole collection. The calendar and the all-contents section share it, since both have
// every content as a direct child.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateAllContents(
    const XpSharedPtr<BbContents>& node, XpSharedPtr<BbContentsVector>& oldChildren) {
    HxDBCommandRef<HxDBSqlCommandGetAllContentsEnumerator> command =
        HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
    return RunEnumeration(command.Get(), node, oldChildren);
}

// Tells whether the grid's current sorting can be done by the database, so that its first page can
// be read alone. On false neither output is written, and the caller reads all rows instead.
bool BbDatabaseAccessorTrevaneDB::GetGridFirstPageKey(HxDBFirstPageKey* key, bool* ascending) {
    FfApplication* application = FfGetApplication();
    const FfConfiguration* configuration =
        application != nullptr ? application->GetConfiguration() : nullptr;
    // A grouped grid (a group key other than 0) is not read in pages.
    if (configuration == nullptr || configuration->GetViewGroupSort().key != 0) {
        return false;
    }
    // The keys whose value a node takes from its row unchanged and the grid compares as the
    // database can: the others (the type's name, the texts and numbers of the pictures' tags,
    // the image size a node may read from its file) are sorted over every row.
    switch (configuration->GetViewSort().key) {
        case kBbPropertyFileName:
            *key = HxDBFirstPageKey::kFileName;
            break;
        case kBbPropertyDateTaken:
            *key = HxDBFirstPageKey::kDateTaken;
            break;
        case kBbPropertyModifiedDateTime:
            *key = HxDBFirstPageKey::kModified;
            break;
        case kBbPropertyFileSize:
            *key = HxDBFirstPageKey::kFileSize;
            break;
        case kBbPropertyRanking:
            *key = HxDBFirstPageKey::kRanking;
            break;
        default:
            return false;
    }
    *ascending = configuration->GetViewSort().ascending;
    return true;
}

// Reads only the first rows the view needs and leaves the rest to EnumerateNextPage. This holds
// for a node that has no children yet; otherwise it falls back to EnumerateChildren, and `pages`
// keeps the values of a fresh BbEnumerationPages.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateFirstPage(XpSharedPtr<BbContents> node, bool tiffTags,
                                                        BbEnumerationPages& pages) {
    // Read before the next line, which wipes `pages` together with the request in it.
    const int32_t dayShown = CalendarDayShown(pages.request);
    pages = BbEnumerationPages();
    HxDBFirstPageKey key = HxDBFirstPageKey::kFileName;
    bool ascending = true;
    const XpSharedPtr<BbContentsVector> previous =
        node ? node->GetChildren() : XpSharedPtr<BbContentsVector>();
    HxDataBaseManager* db = DataBase();
    // The calendar has its own first page, chosen by day, and does not depend on the grid's
    // sorting. With children already present it goes on to the full enumeration, which can reuse
    // them.
    if (previous && previous->empty() && db != nullptr &&
        node->GetLocation() == XpStringT(kCalendar)) {
        return EnumerateFirstCalendarPage(node, dayShown, pages);
    }
    // Every contents, or the contents of a keyword (a registered folder or a keyword), read for
    // the first time.
    const XpStringT location = node ? node->GetLocation() : XpStringT();
    // -1 marks a location that is not a folder or keyword.
    const int32_t keywordId =
        BbUrlGetParent(location).CompareNoCase(kTag) == 0 ? ParseKeywordId(location) : -1;
    if (!previous || !previous->empty() ||
        (location != XpStringT(kAllContents) && keywordId <= 0) ||
        !GetGridFirstPageKey(&key, &ascending) || db == nullptr) {
        return EnumerateChildren(std::move(node), tiffTags);
    }
    ClearCancelled();
    GetAvailableChecker().ClearUnavailableFiles();
    // The later pages read this again: -1 stands for the whole collection, a positive id restricts
    // them to one keyword.
    pages.keywordId = keywordId > 0 ? keywordId : -1;
    HxDBCommandRef<HxDBSqlCommandGetFirstContents> command =
        HxDBMakeCommand<HxDBSqlCommandGetFirstContents>(key, ascending, pages.keywordId);
    const int32_t result = RunFirstPage(command.Get(), node, pages);
    if (!BbSucceeded(result)) {
        return result;
    }
    // The first page holds at most kRows rows, so a larger total means that some were left out.
    pages.more = pages.total > HxDBSqlCommandGetFirstContents::kRows;
    return ReadAllVideoThumbnails(node);
}

// Takes the day to be shown whole from the request's view state, or -1 when the view is not in the
// day arrangement. For "2/5/2021/3/14/" the values are 2, 5, 2021, 3 and 14, and the result is the
// day number of 14 March 2021.
int32_t BbDatabaseAccessorTrevaneDB::CalendarDayShown(const XpStringT& request) {
    // The calendar's view state "2/<arrangement>/<year>/<month>/<day>/...": the day
    // arrangement (5) shows every row of the days around its date, the year and month
    // arrangements one row a day.
    constexpr int32_t kDayArrangement = 5;
    std::vector<int32_t> values;
    const std::string text = XpToUtf8(BbUrlGetQueryValue(request, u"viewdata"));
    // atoi stops at the next slash, so each part can be read in place. Reading ends after five
    // values; an empty part counts as 0.
    for (size_t at = 0; at < text.size() && values.size() < 5;) {
        values.push_back(std::atoi(text.c_str() + at));
        const size_t slash = text.find('/', at);
        at = slash == std::string::npos ? text.size() : slash + 1;
    }
    // Fewer than five values hold no complete date, so the arrangement alone is not enough.
    if (values.size() < 5 || values[1] != kDayArrangement) {
        return -1;
    }
    // A fallback that is a real day in each month, as the day is held to 1 to 28.
    const XpDateTime date(values[2], std::clamp(values[3], 1, 12), std::clamp(values[4], 1, 28), 0,
                          0, 0);
    // The day as it was asked for is preferred when it exists. 30 April is used as it is, while 31
    // February is not valid and becomes 28 February.
    const XpDateTime exact(values[2], std::clamp(values[3], 1, 12), values[4], 0, 0, 0);
    return HxDBSqlCommandGetContentCountsByDay::DayNumberOf(exact.IsValid() ? exact : date);
}

// Reads the first contents of each day, so that the calendar can be drawn before the collection is
// read. Its rows are limited to supported kinds and to the visible ranking, and the counts per day
// go along in `pages`.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateFirstCalendarPage(const XpSharedPtr<BbContents>& node,
                                                                int32_t dayShown,
                                                                BbEnumerationPages& pages) {
    ClearCancelled();
    GetAvailableChecker().ClearUnavailableFiles();
    (void)node->RemoveAllChildren();
    // The function given to the command uses this accessor while the query runs; RunEnumeration
    // waits for the end of the query, so the capture of `this` stays valid.
    HxDBCommandRef<HxDBSqlCommandGetFirstContentsOfEachDay> command =
        HxDBMakeCommand<HxDBSqlCommandGetFirstContentsOfEachDay>(
            [this](int32_t type) { return IsSupportedFileType(static_cast<XpFileType>(type)); });
    // The rows the calendar shows: the ranking's, the day view's days whole.
    command->SetMinimumRanking(VisibleRanking());
    command->SetDayShown(dayShown);
    const int32_t result = RunFirstPage(command.Get(), node, pages);
    if (!BbSucceeded(result)) {
        return result;
    }
    // Compared with the number of nodes made, not with a fixed page size, since the length of this
    // page depends on how many days there are.
    pages.more = pages.total > static_cast<int64_t>(pages.firstIds.size());
    for (const HxDBDayTypeCount& count : command->GetDayCounts()) {
        if (IsSupportedFileType(static_cast<XpFileType>(count.contentType))) {
            pages.dayCounts.push_back(count);  // the kinds that make nodes
        }
    }
    return ReadAllVideoThumbnails(node);
}

// Appends the next page in ContentID order, leaving out what the first page already showed. It
// continues from the `afterId`, `keywordId` and sorted `firstIds` kept in `pages`, so the same
// object has to be passed from page to page.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateNextPage(XpSharedPtr<BbContents> node,
                                                       BbEnumerationPages& pages) {
    // Cleared first, so that each early return, a failure or a cancel included, also ends the
    // paging.
    pages.more = false;
    if (!node || !node->GetChildren()) {
        return kBbFailed;
    }
    // The index where this page's nodes will begin; the scenes are later set from there on, and
    // nodes of earlier pages keep theirs.
    const size_t from = node->GetChildren()->size();
    // The page starts after the last id seen, not at a row offset, so rows added or deleted
    // between two pages do not shift it.
    HxDBCommandRef<HxDBSqlCommandGetContentsPageAfter> command =
        HxDBMakeCommand<HxDBSqlCommandGetContentsPageAfter>(pages.afterId, pages.keywordId);
    int32_t rows = 0;
    XpSharedPtr<BbContentsVector> none;
    const int32_t result =
        RunEnumeration(command.Get(), node, none, [&](const HxDBContentData& row) {
            // Refused rows count too. If 40 rows of a full page were already in the first page, 40
            // fewer nodes are made, yet the page was full and another must follow.
            ++rows;
            // Moves on for refused rows as well; otherwise a page made up of first-page ids alone
            // would be read again and again.
            pages.afterId = row.ContentID;
            return !std::binary_search(pages.firstIds.begin(), pages.firstIds.end(), row.ContentID);
        });
    if (!BbSucceeded(result)) {
        return result;
    }
    // A page with fewer rows than kRows was the last one. When the rows end exactly at a page
    // boundary, one more, empty page is read.
    pages.more = rows >= HxDBSqlCommandGetContentsPageAfter::kRows;
    return ReadAllVideoThumbnails(node, from);
}

int32_t BbDatabaseAccessorTrevaneDB::EnumerateKeywordContents(
    const XpSharedPtr<BbContents>& node, XpSharedPtr<BbContentsVector>& oldChildren) {
    const XpStringT location = node->GetLocation();
    // A location without a segment names no keyword: its node is taken out of the tree instead of
    // being filled.
    if (BbUrlGetPath(location).IsEmpty()) {
        (void)GetContentsTree()->Remove(location);
        return kBbPixelsUnreadable;
    }
    HxDBCommandRef<HxDBSqlCommandGetContentsEnumeratorByKeyword> command =
        HxDBMakeCommand<HxDBSqlCommandGetContentsEnumeratorByKeyword>(ParseKeywordId(location));
    return RunEnumeration(command.Get(), node, oldChildren);
}

// Lists the registered folders under the tag section. Both queries must succeed before a child is
// added: one gives the folders, the other the types and rankings that decide which of them are
// shown.
int32_t BbDatabaseAccessorTrevaneDB::EnumerateRegisteredFolders(
    const XpSharedPtr<BbContents>& node, const XpSharedPtr<BbContentsVector>& previous) {
    HxDataBaseManager* db = DataBase();
    if (db == nullptr) {
        return kBbFailed;
    }
    HxDBCommandRef<HxDBSqlCommandGetRegisteredFolders> folders =
        HxDBMakeCommand<HxDBSqlCommandGetRegisteredFolders>();
    if (!db->ExecuteCommand(folders.Get(), false)) {
        return kBbFailed;
    }
    HxDBCommandRef<HxDBSqlCommandGetContentTypeAndRankingMapForKeyword> map =
        HxDBMakeCommand<HxDBSqlCommandGetContentTypeAndRankingMapForKeyword>();
    if (!db->ExecuteCommand(map.Get(), false)) {
        return kBbFailed;
    }
    return AddRegisteredFolderChildren(node, previous, folders->GetFolders(), map->GetCollection());
}

// Takes old folder nodes again where it can and makes the others. `previous` must not be null;
// EnumerateChildren has tested it.
int32_t BbDatabaseAccessorTrevaneDB::AddRegisteredFolderChildren(
    const XpSharedPtr<BbContents>& node, const XpSharedPtr<BbContentsVector>& previous,
    const std::vector<HxDBRegisteredFolderData>& folders, const TypeAndRankingMap& map) {
    int32_t result = kBbOk;
    for (const HxDBRegisteredFolderData& folder : folders) {
        // Checked for each folder, since asking whether a folder's directory is available can take
        // time.
        if (IsCancelled()) {
            return kBbStoppedByUser;
        }
        if (!IsFolderVisible(folder.KeywordID, map)) {
            continue;
        }
        XpStringT name;
        // A folder's node is named by its keyword id with a slash, "12/", which is also the name
        // OnFoldersRemoved looks for.
        name.Format(u"%d/", folder.KeywordID);
        const XpStringT fileName = XpPathGetFileNameOfFullPath(folder.FolderPath);
        XpDateTime created;
        XpDateTime modified;
        XpDateTime accessed;
        // Times are read from the disk only when the directory can be reached. Otherwise a node
        // taken again keeps the times it has, and a new one gets those of the database.
        const bool haveTimes =
            GetAvailableChecker().IsDirectoryAvailable(folder.FolderPath, kWaitSeconds) &&
            XpDir(folder.FolderPath).GetTimes(&created, &modified, &accessed) == kXpOk;

        auto old = previous->FindByName(name);
        // The same keyword and the same folder name, with case (a folder renamed "Trip" to
        // "trip" is shown under its new name).
        if (old != previous->end() && (*old)->GetFileName() == fileName) {
            if (haveTimes) {
                (*old)->SetModifiedDateTime(modified);
                (*old)->SetCreatedDateTime(created);
            }
            (void)node->AppendChild(*old);
            continue;
        }
        XpSharedPtr<BbContents> child = CreateContents(name, node, true);
        // The content id of a folder node is its keyword id. ChangeRankings and DeleteContents
        // read it from the parent, and take -1 there to mean a parent that is no folder.
        child->SetContentId(folder.KeywordID);
        child->SetFileName(fileName);
        child->SetFilePathAt(folder.FolderPath, 0);
        child->SetModifiedDateTime(haveTimes ? modified : folder.UpdateDate);
        child->SetCreatedDateTime(haveTimes ? created : folder.CreateDate);
        result = node->AppendChild(child);
    }
    return result;
}

// For single rows. RunEnumeration fetches the keeper once and passes it to the other form for all
// its rows.
int32_t BbDatabaseAccessorTrevaneDB::AddContentsFromRow(const HxDBContentData& row,
                                                        const XpSharedPtr<BbContents>& parent) {
    return AddContentsFromRow(row, parent, GetPixmapKeeper());
}

int32_t BbDatabaseAccessorTrevaneDB::AddContentsFromRow(const HxDBContentData& row,
                                                        const XpSharedPtr<BbContents>& parent,
                                                        const XpSharedPtr<BbPixmapKeeper>& keeper) {
    // An unsupported kind makes no node; RunEnumeration ignores this result and goes on.
    if (!IsSupportedFileType(static_cast<XpFileType>(row.ContentType))) {
        return kBbFailed;
    }
    XpSharedPtr<BbContents> item =
        XpMakeShared<BbContentsItem>(DecimalName(row.ContentID), parent, row.FullPath);
    item->SetPixmapKeeper(keeper);
    // Filled before it is appended, so the node enters the child list complete.
    FillContents(row, item);
    return parent->AppendChild(item);
}

// Gives a new node the values of its row and, where the row lacks the pixel size, reads it from
// the file.
void BbDatabaseAccessorTrevaneDB::FillContents(const HxDBContentData& row,
                                               const XpSharedPtr<BbContents>& item) {
    BbFillContentsFromRow(row, item);
    if (!row.Comment.IsEmpty()) {
        item->SetComment(row.Comment);  // a new node's comment is empty
    }
    ApplyShownFileType(row, item);
    // Opening files is slow, so this is kept to rows without a usable size whose file is not empty
    // and can be reached.
    if ((row.Width < 1 || row.Height < 1) && row.FileSize > 0 &&
        GetAvailableChecker().IsFileAvailable(row.FullPath, kWaitSeconds)) {
        XpPointTemplate<int32_t> size;
        if (GetFileIo().ReadImageSizeFromPath(row.FullPath, &size) && size.x > 0 && size.y > 0) {
            item->SetImageSize(size);
            // Written back to the row, so that the next enumeration need not open the file again.
            StoreContentsFileInfo(item, size);
        }
    }
}

void BbDatabaseAccessorTrevaneDB::ApplyShownFileType(const HxDBContentData& row,
                                                     const XpSharedPtr<BbContents>& item) const {
    // Two still kinds are shown as plain JPEG pictures unless their movie kind can be read.
    const XpFileType type = static_cast<XpFileType>(row.ContentType);
    // The twin-recording kind depends on MP4 support and the voice kind on MPEG-1 support. Only
    // the node's main file type is changed here; the row is const and keeps its own.
    if ((type == kXpFileTypeJpegTwinRec && !IsSupportedFileType(kXpFileTypeMp4Mpeg4)) ||
        (type == kXpFileTypeJpegVoice && !IsSupportedFileType(kXpFileTypeMpeg1Ps))) {
        item->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    }
}

void BbDatabaseAccessorTrevaneDB::StoreContentsFileInfo(const XpSharedPtr<BbContents>& item,
                                                        const XpPointTemplate<int32_t>& size) {
    HxDataBaseManager* db = DataBase();
    if (db == nullptr) {
        return;
    }
    // The result is ignored: the node already has its size, and a row left without one leads to
    // another read from the file in a later enumeration.
    HxDBCommandRef<HxDBSqlCommandUpdateContentsForFile> command =
        HxDBMakeCommand<HxDBSqlCommandUpdateContentsForFile>(
            item->GetContentId(), item->GetFileSize(), item->GetModifiedDateTime(),
            item->GetOriginalDateTime(), size.x, size.y);
    (void)db->ExecuteCommand(command.Get(), true);
}

// Saves the picture through the base class and then brings its row up to date.
int32_t BbDatabaseAccessorTrevaneDB::SavePhotoContents(XpSharedPtr<BbContents> contents,
                                                       XpSharedPtr<XpPixmapBase> pixmap,
                                                       XpSharedPtr<BbCreateContentsInfo> info,
                                                       XpRectTemplate<int32_t> rect) {
    const int32_t result =
        BbDatabaseAccessorOnFileSystem::SavePhotoContents(contents, pixmap, info, rect);
    if (!BbSucceeded(result)) {
        return result;
    }
    XpPointTemplate<int32_t> size;
    // The size is read back from the saved file. If that fails, 0 by 0 is stored, which makes
    // FillContents try the file again when the row is next read.
    if (!GetFileIo().ReadImageSizeFromPath(contents->GetFilePathAt(0), &size)) {
        size = {0, 0};
    }
    HxDataBaseManager* db = DataBase();
    HxDBCommandRef<HxDBSqlCommandUpdateContentsForFile> command =
        HxDBMakeCommand<HxDBSqlCommandUpdateContentsForFile>(
            contents->GetContentId(), contents->GetFileSize(), contents->GetModifiedDateTime(),
            contents->GetOriginalDateTime(), size.x, size.y);
    if (db == nullptr || !db->ExecuteCommand(command.Get(), false)) {
        return kBbFailed;  // the picture is saved, its row not
    }
    return result;
}

// Writes a picture to `path` and enters it in the database. There are three cases: the source's
// own path is a save in place, a path with a row updates that row, and any other path gets a new
// row and node. `created` carries the node out and may come back empty.
int32_t BbDatabaseAccessorTrevaneDB::CreatePhotoContents(XpSharedPtr<BbContents>& created,
                                                         XpSharedPtr<XpPixmapBase> pixmap,
                                                         const XpStringT& path,
                                                         XpSharedPtr<BbContents> source,
                                                         XpSharedPtr<BbCreateContentsInfo> info,
                                                         XpRectTemplate<int32_t> rect) {
    if (!source || !pixmap || !info) {
        return kBbInvalidArgument;
    }
    // Paths are told apart by their exact bytes: "img_0001.jpg" beside "IMG_0001.JPG" is a new
    // file, never a save over the source.
    if (path == source->GetFilePathAt(0)) {
        // Success is reported as kBbWrittenOverExisting, not as plain success, so the caller can
        // tell that no new content came into being.
        created = source;
        const int32_t saved = SavePhotoContents(source, pixmap, info, rect);
        return BbSucceeded(saved) ? kBbWrittenOverExisting : saved;
    }
    if (XpFileExists(path) && !info->IsOverwriteConfirmed()) {
        return kBbFileNotWritable;  // a file of that name is only replaced when confirmed
    }
    HxDataBaseManager* db = DataBase();
    // Tested before anything is written, so that no new file is made when there is no database to
    // record it.
    if (db == nullptr) {
        return kBbFailed;
    }
    // Stays -1 when the database has no row for the path. The later steps use this to choose
    // between updating and inserting.
    int32_t existing = -1;
    HxDBCommandRef<HxDBSqlCommandGetContentsID> lookup =
        HxDBMakeCommand<HxDBSqlCommandGetContentsID>(path);
    if (db->ExecuteCommand(lookup.Get(), false) && lookup->GetContentID() != -1) {
        existing = lookup->GetContentID();
        // The node of the existing row is looked for beside the source under its id as a name. It
        // may not be there, and `created` then stays as it was, though the row will still be
        // updated.
        if (XpSharedPtr<BbContents> parent = source->GetParent()) {
            XpStringT name;
            name.Format(u"%d", existing);
            created = parent->FindChild(name);
        }
    }
    if (const auto* jpeg = dynamic_cast<const BbCreateContentsInfoJpeg*>(info.get())) {
        // A burst stays a burst and other JPEG files become plain pictures, except in the two
        // cases that follow.
        XpFileType type = jpeg->GetFileType() == kXpFileTypeJpegBurst ? kXpFileTypeJpegBurst
                                                                      : kXpFileTypeJpegPicture;
        // Writing over a picture that has a movie or voice file beside it keeps its kind. A new
        // file takes the kind asked for only when the side files are copied along with it.
        if (existing != -1 && created &&
            (created->GetFileType() == kXpFileTypeJpegTwinRec ||
             created->GetFileType() == kXpFileTypeJpegVoice)) {
            type = created->GetFileType();
        } else if (existing == -1 && jpeg->GetCopySideFiles() && jpeg->GetFileType() != 0) {
            type = jpeg->GetFileType();
        }
        // The caller's info is left alone; a copy with the chosen type takes its place and is
        // owned by `info` from here on. The confirmation and the software name are not constructor
        // arguments and are set separately.
        auto* copy =
            new BbCreateContentsInfoJpeg(jpeg->GetTiffTags(), jpeg->GetWriteFlag(),
                                         jpeg->GetQuality(), jpeg->GetCopySideFiles(), type);
        copy->SetOverwriteConfirmed(jpeg->IsOverwriteConfirmed());
        copy->SetSoftware(jpeg->GetSoftware());
        info = XpSharedPtr<BbCreateContentsInfo>(copy);
    }
    const int32_t result = CreateFile(created, pixmap, path, source, info, rect);
    if (!BbSucceeded(result)) {
        return result;
    }
    // Trailing slashes are removed before the folder is looked up: "/photos/trip//" becomes
    // "/photos/trip". The length test keeps the root "/" itself.
    XpStringT folder = XpPathGetDirectory(path);
    while (folder.GetLength() > 1 && folder.Right(1) == XpStringT(u"/")) {
        folder = folder.Left(folder.GetLength() - 1);
    }
    HxDBCommandRef<HxDBSqlCommandGetKeywordIDInRegisteredFolder> keywordOf =
        HxDBMakeCommand<HxDBSqlCommandGetKeywordIDInRegisteredFolder>(folder);
    // A failed query is treated like a folder that is not registered.
    const int32_t keyword =
        db->ExecuteCommand(keywordOf.Get(), false) ? keywordOf->GetKeywordID() : -1;
    if (keyword == -1) {
        return kBbLocationUnavailable;  // written, but outside every registered folder
    }
    HxDBContentData row;
    FillContentData(row, created);
    if (existing != -1) {
        // The row was filled from the node, whose id need not be that of the row found by path, so
        // the known id is put in before the update.
        row.ContentID = existing;
        HxDBCommandRef<HxDBSqlCommandUpdateDCFContent> update =
            HxDBMakeCommand<HxDBSqlCommandUpdateDCFContent>(row);
        if (!db->ExecuteCommand(update.Get(), false)) {
            return kBbFailed;
        }
        return kBbWrittenOverExisting;
    }
    // Stores the row and ties it to the folder's keyword in one command, which also gives the new
    // id.
    HxDBCommandRef<HxDBSqlCommandSetKeywordOntoContents> insert =
        HxDBMakeCommand<HxDBSqlCommandSetKeywordOntoContents>(row, keyword);
    if (!db->ExecuteCommand(insert.Get(), false) || insert->GetContentID() == -1) {
        return kBbFailed;
    }
    XpStringT name;
    name.Format(u"%d", insert->GetContentID());
    // The id is known only after the insert. Id and name are set before the node is added to a
    // parent, because children are found by that name.
    created->SetContentId(insert->GetContentID());
    created->SetName(name);
    const XpStringT parentLocation = BbUrlGetParent(source->GetLocation());
    if (parentLocation.CompareNoCase(kCalendar) == 0 ||
        parentLocation.CompareNoCase(kAllContents) == 0) {
        if (XpSharedPtr<BbContents> parent = source->GetParent()) {
            (void)parent->AddChild(created);
        }
    } else {
        // Outside the date views the new node belongs to the folder the file was written to, which
        // need not be the source's own folder.
        XpStringT location;
        location.Format(u"%s%d/", kTag, keyword);
        if (XpSharedPtr<BbContents> folderNode = GetContentsTree()->Find(location)) {
            created->SetParent(folderNode);
            (void)folderNode->AddChild(created);
        } else {
            // The folder has no node in the tree, so there is no place for the new one. File and
            // row exist all the same, and the result still says success.
            created = XpSharedPtr<BbContents>();
        }
    }
    return result;
}

// Edits.

bool BbDatabaseAccessorTrevaneDB::Ask(const char16_t* key, const char16_t* checkFlag) {
    // Asks a yes or no question and blocks until it is answered. `checkFlag` names the setting
    // that remembers the "do not show again" box.
    XpSharedPtr<XfNotificationInformation> question = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    question->SetMessage(XfGetString(key));
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    question->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    question->SetCheckFlagName(checkFlag);
    if (question->IsCheckFlagSet()) {
        return true;  // the user said yes and asked not to be asked again
    }
    // Without an application nobody can answer, and the cautious answer is no.
    if (XfGetApplication() == nullptr) {
        return false;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(question));
    const bool yes = question->WaitForAnswer(-1) == kXpOk && question->GetAnswer() == kXfButtonYes;
    if (!yes) {
        // Only a yes may be remembered. After a no the flag is cleared, or the next call would
        // take it for consent and skip the question.
        question->SetCheckFlag(false);
    }
    return yes;
}

// Shows a warning and blocks until it is closed; without an application it does nothing.
void BbDatabaseAccessorTrevaneDB::Warn(const char16_t* key) {
    if (XfGetApplication() == nullptr) {
        return;
    }
    XpSharedPtr<XfNotificationWarning> warning = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    warning->SetMessage(XfGetString(key));
    XfPostNotification(XpSharedPtr<XfNotification>(warning));
    (void)warning->WaitForAnswer(-1);
}

// `param` tells the receiver which command caused the update.
void BbDatabaseAccessorTrevaneDB::PostUpdated(const XpSharedPtr<BbContents>& item, int32_t param) {
    GetCore().GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, item, XpSharedPtr<BbContentsVector>(), param, XpStringT()));
}

// True when one reachable file of the item, main or side, is read-only. Files that cannot be
// reached are passed over and do not count.
bool BbDatabaseAccessorTrevaneDB::HasAvailableReadOnlyFile(const XpSharedPtr<BbContents>& item) {
    const int32_t count = item->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const XpStringT path = item->GetFilePathAt(i);
        if (GetAvailableChecker().IsFileAvailable(path, kWaitSeconds) && XpFileIsReadOnly(path)) {
            return true;
        }
    }
    return false;
}

// Removes from the list what cannot or may not be rotated. `dropped` reports only items that
// cannot be rotated; those the user declined vanish without it, so no warning follows his own
// choice.
void BbDatabaseAccessorTrevaneDB::FilterRotationTargets(BbContentsVector& items, bool* dropped,
                                                        bool* rotateReadOnly) {
    constexpr uint16_t kOrientationTag = 274;
    bool asked = false;
    for (auto it = items.begin(); it != items.end();) {
        const XpSharedPtr<BbContents>& item = *it;
        bool keep = static_cast<bool>(item);
        // Bursts are left out. A TIFF stays only if it already has an orientation tag, and other
        // kinds stay if their thumbnail check succeeds.
        if (keep && item->GetFileType() == kXpFileTypeJpegBurst) {
            keep = false;
        } else if (keep && item->GetFileType() == kXpFileTypeTiff) {
            const XpSharedPtr<XpTiffTagManager> tags = GetFileIo().ReadTiffTags(item, 0);
            keep = tags && tags->FindTag(kOrientationTag, true) != nullptr;
        } else if (keep) {
            keep = BbSucceeded(CheckThumbnail(item));
        }
        if (!keep) {
            *dropped = true;
            it = items.erase(it);
            continue;
        }
        if (HasAvailableReadOnlyFile(item)) {
            // Asked once, at the first read-only item, and the answer holds for the rest of the
            // list. The wording depends on how many items are left at that moment.
            if (!asked) {
                asked = true;
                *rotateReadOnly =
                    Ask(items.size() == 1 ? u"Warnings/Rotate/ConfirmRotateOnCurrentReadOnlyFile"
                                          : u"Warnings/Rotate/ConfirmRotateOnReadOnlyFile",
                        u"ConfirmRotateOnReadOnlyFile");
            }
            if (!*rotateReadOnly) {
                it = items.erase(it);
                continue;
            }
        }
        ++it;
    }
}

// Rotates all files of an item, but only the main file's result is returned; a side file that
// cannot be rotated does not fail the item.
int32_t BbDatabaseAccessorTrevaneDB::RotateContents(const XpSharedPtr<BbContents>& item,
                                                    int32_t rotation, bool rotateReadOnly) {
    int32_t mainResult = kBbOk;
    const int32_t count = item->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const XpStringT path = item->GetFilePathAt(i);
        int32_t result;
        // The read-only mode is lifted only with the user's consent. Without it the rotation is
        // tried as the file stands.
        if (rotateReadOnly && XpFileIsReadOnly(path)) {
            // The file's own mode comes back whatever the rotation did.
            (void)XpFileSetReadOnly(path, false);
            result = GetFileIo().RotateImage(path, rotation);
            (void)XpFileSetReadOnly(path, true);
        } else {
            result = GetFileIo().RotateImage(path, rotation);
        }
        if (i == 0) {
            mainResult = result;
        }
    }
    // After a success the file's info and tags are read again, so that the caller fills the row
    // from the new size and dates. After a failure the node is left as it was.
    if (!BbSucceeded(mainResult)) {
        return mainResult;
    }
    (void)ReadFileInfo(item);
    (void)ReadTiffTag(item);
    return mainResult;
}

// Rotates the items one by one, collects their failures as flags and reports them after the loop,
// one warning a kind. The list belongs to the caller as well and is shortened to the items that
// were dealt with.
int32_t BbDatabaseAccessorTrevaneDB::RotateImages(XpSharedPtr<BbContentsVector> items,
                                                  int32_t rotation) {
    if (!items) {
        return kBbInvalidArgument;
    }
    // Taken before the filter runs, so the progress and the singular or plural wording follow what
    // the user selected.
    const int32_t n = static_cast<int32_t>(items->size());
    bool dropped = false;
    bool rotateReadOnly = false;
    FilterRotationTargets(*items, &dropped, &rotateReadOnly);
    (void)ClearDirty();
    BbProgressNotifier progress(&GetCore().GetNotificationSender(), n);
    progress.Begin();
    bool cannotRotate = dropped;
    bool cannotWrite = false;
    bool notFound = false;
    bool stopped = false;
    // Only a turn by one or three quarters swaps width and height, and only then is a row
    // collected.
    const bool quarterTurn = rotation == 1 || rotation == 3;
    std::list<HxDBContentData> rows;
    for (size_t i = 0; i < items->size(); ++i) {
        // The dirty flag is the request to stop. It is cleared once before the loop and tested
        // before each item, so an item already begun is finished.
        if (IsDirty()) {
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(i), items->end());
            stopped = true;
            break;
        }
        const XpSharedPtr<BbContents> item = (*items)[i];
        progress.Step(static_cast<int32_t>(i));
        const int32_t result = RotateContents(item, rotation, rotateReadOnly);
        if (BbSucceeded(result)) {
            if (quarterTurn) {
                HxDBContentData row;
                FillRewrittenFileRow(row, *item);
                rows.push_back(row);
            }
            BbCommandScheduler* scheduler = GetCommandScheduler();
            // The scheduler rests while the old pictures go: pending reads are deleted, the node's
            // pixmaps released and the disk cache told to leave out the path. A read running in
            // between could bring the unrotated picture back.
            scheduler->Pause(true);
            XpSharedPtr<BbContentsVector> one =
                XpMakeShared<BbContentsVector>(BbContentsVector{item});
            scheduler->GetQueue().DeleteReadCommandsFor(one, 0);
            item->ReleasePixmaps();
            if (IBbThumbnailDiskCache* cache = GetCore().GetDiskCache()) {
                cache->ExcludePath(item->GetFilePathAt(0));
            }
            scheduler->Resume();
            // Posted after the old pictures are gone, so that a view which reacts to it does not
            // find them.
            PostUpdated(item, kBbCmdRotateImages);
        } else if (result == kBbFileReadOnly || result == kBbFileNotWritable) {
            cannotWrite = true;
        } else if (result == kBbNotPossible || result == kBbFileWriteFailed) {
            cannotRotate = true;
        } else if (result == kBbLocationUnavailable) {
            // Reported whatever failed before, so that no failure hides a later one.
            item->SetThumbnailState(-2);
            notFound = true;
            PostUpdated(item, kBbCmdRotateImages);
        } else {
            // Failures without a flag of their own are reported at once, item by item.
            Warn(u"Errors/File/Other");
        }
    }
    // Outside the loop, so that items rotated before a stop still get their rows.
    if (!rows.empty()) {
        if (!UpdateRewrittenFileRows(DataBase(), rows)) {
            Warn(u"Errors/File/Other");
        }
    }
    progress.Step(n);
    if (cannotWrite) {
        Warn(n == 1 ? u"Warnings/Rotate/CantRotateOnNotWriteOne"
                    : u"Warnings/Rotate/CantRotateOnNotWrite");
    }
    if (cannotRotate) {
        Warn(n == 1 ? u"Warnings/Rotate/CantRotateOnNotExistTagOne"
                    : u"Warnings/Rotate/CantRotateOnNotExistTag");
    }
    // A missing file is announced in words only for a single selection; with several, the
    // thumbnail state set above shows it.
    if (notFound && n == 1) {
        Warn(u"Errors/DocumentRead/NotFound");
    }
    // Begin is matched by exactly one of Cancelled and End.
    if (stopped) {
        progress.Cancelled();
        return kBbStoppedByUser;
    }
    progress.End();
    return kBbOk;
}

// Stores a ranking and takes the folder out of the list when nothing in it is visible any more.
int32_t BbDatabaseAccessorTrevaneDB::ChangeRankings(XpSharedPtr<BbContents> item, int32_t ranking) {
    if (!item) {
        return kBbInvalidArgument;
    }
    HxDataBaseManager* db = DataBase();
    if (db == nullptr) {
        return kBbFailed;
    }
    // An unchanged ranking needs no write, but the folder is still checked below.
    if (item->GetRanking() != ranking) {
        HxDBCommandRef<HxDBSqlCommandUpdateContentRanking> command =
            HxDBMakeCommand<HxDBSqlCommandUpdateContentRanking>(item->GetContentId(), ranking);
        if (!db->ExecuteCommand(command.Get(), false)) {
            return kBbFailed;  // memory keeps what the database holds
        }
        item->SetRanking(ranking);
    }
    XpSharedPtr<BbContents> parent = item->GetParent();
    if (!parent) {
        return kBbOk;
    }
    // Under a folder node this is the keyword id. In the date views it is -1, and the folder has
    // to be found through the content's keywords.
    int32_t keyword = parent->GetContentId();
    if (keyword == -1) {
        HxDBCommandRef<HxDBSqlCommandGetKeywordListRelatedToContentsID> keywords =
            HxDBMakeCommand<HxDBSqlCommandGetKeywordListRelatedToContentsID>(item->GetContentId());
        // Emptied first: if the query fails or finds no keyword, there is no folder to check and
        // the call ends with success.
        parent = XpSharedPtr<BbContents>();
        if (db->ExecuteCommand(keywords.Get(), false) && !keywords->GetKeywords().empty()) {
            keyword = keywords->GetKeywords().front().KeywordID;
            XpStringT location;
            location.Format(u"%s%d/", kTag, keyword);
            parent = GetContentsTree()->Find(location);
        }
    }
    // With a threshold of 3, lowering the last visible picture from 3 to 2 leaves its folder with
    // nothing to show. The database is asked after the update, so it already counts the new
    // ranking.
    if (parent && !HasVisibleKeywordContents(keyword)) {
        XpSharedPtr<BbContents> tag = GetContentsTree()->Find(kTag);
        // The notification goes out only when the folder really was a child and has been removed.
        if (tag && tag->RemoveChild(parent) == kBbOk) {
            GetCore().GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
                kBbNotifyRemoved, kBbCodeDone, tag,
                XpMakeShared<BbContentsVector>(BbContentsVector{parent}), 0, XpStringT()));
        }
    }
    return kBbOk;
}

// Builds a row from a node for the commands that take a whole row. What the node does not know,
// such as the pixel size, keeps the default of the row.
void BbDatabaseAccessorTrevaneDB::FillContentData(HxDBContentData& row,
                                                  const XpSharedPtr<BbContents>& item) {
    row.ContentID = item->GetContentId();
    row.ContentType = static_cast<int32_t>(item->GetFileType());
    row.FullPath = item->GetFilePathAt(0);
    row.FileSize = item->GetFileSize();
    row.Date = item->GetOriginalDateTime();
    row.CreateDate = item->GetCreatedDateTime();
    row.UpdateDate = item->GetModifiedDateTime();
    row.GeoPosition = item->GetGpsPosition();
    XpStringT* paths[] = {&row.SubFilePath1, &row.SubFilePath2, &row.SubFilePath3,
                          &row.SubFilePath4, &row.SubFilePath5};
    int32_t* types[] = {&row.SubFileType1, &row.SubFileType2, &row.SubFileType3, &row.SubFileType4,
                        &row.SubFileType5};
    // File 0 is the main file and went into FullPath, so side file i goes into slot i - 1. The row
    // has five slots; further files are not recorded.
    for (int32_t i = 1; i <= 5 && i < item->GetFileCount(); ++i) {
        *paths[i - 1] = item->GetFilePathAt(i);
        *types[i - 1] = static_cast<int32_t>(item->GetFileTypeAt(i));
    }
    XpPointTemplate<int32_t> size;
    if (item->GetImageSize(&size)) {
        row.Width = size.x;
        row.Height = size.y;
    }
    row.Make = item->GetMake();
    row.Model = item->GetModel();
    row.FNumber = item->GetFNumber();
    row.FocalLength = item->GetFocalLength();
    row.ISO = item->GetIsoSpeed();
    row.Flash = item->GetFlash();
    item->GetExposureTimeFraction(&row.ExposureTimeNumerator, &row.ExposureTimeDenominator);
    row.Ranking = item->GetRanking();
    row.Comment = item->GetComment();
    row.StatusFlag = item->GetStatusFlag();
    row.Mark = item->GetMark();
    row.Duration = item->GetDuration();
}

int32_t BbDatabaseAccessorTrevaneDB::SetComment(XpSharedPtr<BbContents> item,
                                                const XpStringT& comment) {
    if (!item) {
        return kBbInvalidArgument;
    }
    item->SetComment(comment);
    // The update takes a whole row, so it is filled from the node after the new comment has been
    // set there.
    HxDBContentData row;
    FillContentData(row, item);
    HxDataBaseManager* db = DataBase();
    HxDBCommandRef<HxDBSqlCommandUpdateDCFContent> command =
        HxDBMakeCommand<HxDBSqlCommandUpdateDCFContent>(row);
    return db != nullptr && db->ExecuteCommand(command.Get(), false) ? kBbOk : kBbFailed;
}

// Sets one date tag in one file. With consent a read-only file is made writable for the time of
// the write and is read-only again afterwards, whatever the result.
int32_t BbDatabaseAccessorTrevaneDB::WriteDate(const XpStringT& path, const XpDateTime& date,
                                               int32_t tag, bool changeReadOnly) {
    if (changeReadOnly && XpFileIsReadOnly(path)) {
        (void)XpFileSetReadOnly(path, false);
        const int32_t result = SetFileDateTime(path, date, tag);
        (void)XpFileSetReadOnly(path, true);
        return result;
    }
    return SetFileDateTime(path, date, tag);
}

// Drops the items whose date cannot or may not be changed. Returns true when one could not be
// read; items dropped by the user's own answer do not count as failures.
bool BbDatabaseAccessorTrevaneDB::FilterDateTargets(BbContentsVector& items, BbDateTimeList& dates,
                                                    bool* changeReadOnly) {
    bool failed = false;
    bool asked = false;
    // The index moves on only past items that stay, since erasing brings the next one to the same
    // place.
    for (size_t i = 0; i < items.size() && i < dates.size();) {
        const XpSharedPtr<BbContents>& item = items[i];
        bool keep = item && BbSucceeded(CheckThumbnail(item));
        failed = failed || !keep;
        if (keep && HasAvailableReadOnlyFile(item)) {
            if (!asked) {
                asked = true;
                *changeReadOnly = Ask(u"Warnings/ChangeDateTime/ConfirmChangeOnReadOnlyFile",
                                      u"ConfirmModifyDateTimeOnReadOnlyFile");
            }
            keep = *changeReadOnly;
        }
        if (keep) {
            ++i;
        } else {
            // Both lists lose the same position, because date i belongs to item i.
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            dates.erase(dates.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return failed;
}

// Changes the date in the main file, provided the tag is already there. Otherwise the file is left
// alone and kBbNoExifData comes back, which ModifyDateTimes does not treat as a failure.
int32_t BbDatabaseAccessorTrevaneDB::ModifyContentsDateTime(const XpSharedPtr<BbContents>& item,
                                                            const XpDateTime& date, int32_t tag,
                                                            bool changeReadOnly) {
    const XpSharedPtr<XpTiffTagManager> tags = GetFileIo().ReadTiffTags(item, 0);
    if (!tags || tags->FindTag(static_cast<uint16_t>(tag), true) == nullptr) {
        return kBbNoExifData;
    }
    const XpStringT path = item->GetFilePathAt(0);
    const int32_t result = WriteDate(path, date, tag, changeReadOnly);
    if (!BbSucceeded(result)) {
        return result;
    }
    // For a burst, a change of tag 36867 is repeated for tag 306. The outcome of this second write
    // does not affect the result.
    if (tag == 36867 && item->GetFileType() == kXpFileTypeJpegBurst) {
        (void)WriteDate(path, date, 306, changeReadOnly);
    }
    (void)ReadFileInfo(item);
    (void)ReadTiffTag(item);
    return result;
}

// Writes the date into the side files and, for a movie where no file had a place for it, makes a
// metadata document. `row` is touched only when that document is made.
void BbDatabaseAccessorTrevaneDB::ModifySubFileDateTimes(const XpSharedPtr<BbContents>& item,
                                                         const XpDateTime& date, int32_t tag,
                                                         bool changeReadOnly,
                                                         HxDBContentData& row) {
    bool hasModd = false;
    bool anyWritten = false;
    const int32_t count = item->GetFileCount();
    for (int32_t i = 1; i < count; ++i) {
        hasModd = hasModd || item->GetFileTypeAt(i) == kXpFileTypeCamcorderMetadata;
        // Every result but kBbNoExifData counts, a failed write too: the file then has a place for
        // the date, and a new document would be out of place.
        if (WriteDate(item->GetFilePathAt(i), date, tag, changeReadOnly) != kBbNoExifData) {
            anyWritten = true;
        }
    }
    // The metadata document needs a free slot in the row. With a count of 5 there are four side
    // files and the new one takes the fifth slot; with 6 all slots are in use.
    if ((item->GetFileType() & kXpFileTypeFamilyMovie) == 0 || hasModd || anyWritten || count > 5) {
        return;
    }
    // A movie without any place for the date gets a metadata document named after it; a file
    // of that name that the database does not know is never overwritten.
    const XpStringT main = item->GetFilePathAt(0);
    // "/movies/trip.mp4" leads to "/movies/trip.modd".
    const XpStringT modd =
        XpPathCombine(XpPathGetDirectory(main), XpPathGetTitle(main) + XpStringT(u".modd"));
    if (XpFileExists(modd)) {
        return;
    }
    SfModdXML document;
    // The steps run in order and the first failure ends the attempt, so the node learns of the
    // file only after it was saved.
    if (document.CreateNew() != kXpOk ||
        document.SetDateTimeOriginal(date, SfModdOverwrite::kReplace) != kXpOk ||
        document.SaveFile(modd) != kXpOk) {
        return;
    }
    item->AddFile(modd, kXpFileTypeCamcorderMetadata);
    XpStringT* paths[] = {&row.SubFilePath1, &row.SubFilePath2, &row.SubFilePath3,
                          &row.SubFilePath4, &row.SubFilePath5};
    int32_t* types[] = {&row.SubFileType1, &row.SubFileType2, &row.SubFileType3, &row.SubFileType4,
                        &row.SubFileType5};
    // The row is otherwise filled with sizes and dates alone, so the side files are entered here,
    // the new one included.
    for (int32_t i = 1; i < item->GetFileCount() && i <= 5; ++i) {
        *paths[i - 1] = item->GetFilePathAt(i);
        *types[i - 1] = static_cast<int32_t>(item->GetFileTypeAt(i));
    }
}

// Gives each item its own date, in the files where they have a place for it and in the database.
// `dates` must have at least one entry an item; both lists are shortened to the items that were
// tried.
int32_t BbDatabaseAccessorTrevaneDB::ModifyDateTimes(XpSharedPtr<BbContentsVector> items,
                                                     XpSharedPtr<BbDateTimeList> dates,
                                                     int32_t tag) {
    if (!items || !dates || dates->size() < items->size()) {
        return kBbInvalidArgument;
    }
    const int32_t total = static_cast<int32_t>(items->size());
    bool changeReadOnly = false;
    bool failed = FilterDateTargets(*items, *dates, &changeReadOnly);
    BbProgressNotifier progress(&GetCore().GetNotificationSender(), total);
    progress.Begin();
    std::list<HxDBContentData> rows;
    // An empty list, also one emptied by the filter, ends with success; otherwise each item sets
    // the value anew.
    int32_t result = items->empty() ? kBbOk : kBbFailed;
    for (size_t i = 0; i < items->size(); ++i) {
        const XpSharedPtr<BbContents> item = (*items)[i];
        const XpDateTime date = (*dates)[i];
        progress.Step(static_cast<int32_t>(i));
        result = ModifyContentsDateTime(item, date, tag, changeReadOnly);
        HxDBContentData row;
        // A main file without the tag does not end the work on the item: its side files may have a
        // place for the date.
        if (BbSucceeded(result) || result == kBbNoExifData) {
            ModifySubFileDateTimes(item, date, tag, changeReadOnly, row);
            if (result == kBbNoExifData) {
                item->SetOriginalDateTime(date);  // the database keeps the date
                result = kBbOk;
            }
        }
        if (!BbSucceeded(result)) {
            failed = true;
            continue;
        }
        // Comes after the side files, because a metadata document may have been entered in `row`;
        // this adds only id, sizes and dates to it.
        FillRewrittenFileRow(row, *item);
        rows.push_back(row);
        PostUpdated(item, kBbCmdModifyDateTimes);
    }
    if (!rows.empty()) {
        if (!UpdateRewrittenFileRows(DataBase(), rows)) {
            failed = true;
            result = kBbFailed;
        }
    }
    progress.Step(total);
    if (failed) {
        // The list may have been emptied by the filter, so its size is tested before its first
        // item is read. A single file of one of these two kinds gets a message of its own.
        const bool single =
            items->size() == 1 && ((*items)[0]->GetFileType() == kXpFileTypeKxaFirstModel ||
                                   (*items)[0]->GetFileType() == kXpFileTypeKxr);
        Warn(single ? u"Warnings/ChangeDateTime/CantChangeNonSupportedFile"
                    : u"Warnings/BatchChangeDateTime/ChangeFailed");
    }
    progress.End();
    return result;
}

// Deleting.

bool BbDatabaseAccessorTrevaneDB::IsReadOnly(XpSharedPtr<BbContents> contents) {
    // A null content is reported as not read-only.
    return contents && HasAvailableReadOnlyFile(contents);
}

// Asks about one item and returns the button pressed. `buttons` is a sum of button values. Without
// an application, or when the wait fails, the question's default answer is returned.
int32_t BbDatabaseAccessorTrevaneDB::PromptDelete(const char16_t* key,
                                                  const XpSharedPtr<BbContents>& item,
                                                  int32_t buttons) {
    XpSharedPtr<XfNotificationWarning> question = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    question->SetMessage(XfFormatString(key, item->GetFileName()));
    question->SetButtons(buttons);
    if (XfGetApplication() == nullptr) {
        return question->GetDefaultAnswer();
    }
    XfPostNotification(XpSharedPtr<XfNotification>(question));
    if (question->WaitForAnswer(-1) != kXpOk) {
        return question->GetDefaultAnswer();
    }
    return question->GetAnswer();
}

void BbDatabaseAccessorTrevaneDB::PostRemoved(const XpSharedPtr<BbContents>& parent,
                                              const XpSharedPtr<BbContents>& child, int32_t param) {
    GetCore().GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyRemoved, kBbCodeDone, parent,
        XpMakeShared<BbContentsVector>(BbContentsVector{child}), param, XpStringT()));
}

// Deletes all files of an item; only a failure on the main file makes it false.
bool BbDatabaseAccessorTrevaneDB::DeleteContentsFiles(const XpSharedPtr<BbContents>& item) {
    bool deleted = true;
    const int32_t count = item->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const XpStringT path = item->GetFilePathAt(i);
        // A file that is not there is no failure, so an item whose files have all vanished still
        // counts as deleted and loses its row and node.
        if (path.IsEmpty() || !GetAvailableChecker().IsFileAvailable(path, kWaitSeconds)) {
            continue;
        }
        const XpResult result = XpFileDelete(path, true);
        if (i == 0 && result != kXpOk) {
            deleted = false;
        }
    }
    return deleted;
}

// Works in two parts: the loop deletes files and nodes item by item, with questions, and
// afterwards the rows go in one command and emptied folders leave the list. A stop in the loop
// still runs the second part for what was deleted.
int32_t BbDatabaseAccessorTrevaneDB::DeleteContents(XpSharedPtr<BbContentsVector> items) {
    // Button values to be added up: 12 offers yes and no (4 + 8), 124 offers all five, and 60
    // offers all but the stop (4 + 8 + 16 + 32).
    constexpr int32_t kYes = 4, kNo = 8, kYesAll = 16, kNoAll = 32, kStop = 64;
    if (!items || items->empty()) {
        return kBbFailed;
    }
    (void)ClearDirty();
    const int32_t total = static_cast<int32_t>(items->size());
    BbProgressNotifier progress(&GetCore().GetNotificationSender(), total);
    progress.Begin();
    // The remembered answers by kind of question and of path: [read-only, missing][local, net].
    int32_t remembered[2][2] = {{kYes, kYes}, {kYes, kYes}};
    bool cannotDelete = false;
    bool onNetwork = false;
    bool stopped = false;
    // Each deleted item with the ContentID of the node it was deleted from.
    std::vector<std::pair<XpSharedPtr<BbContents>, int32_t>> deleted;
    for (size_t i = 0; i < items->size(); ++i) {
        const XpSharedPtr<BbContents> item = (*items)[i];
        if (!item) {
            continue;
        }
        const XpStringT main = item->GetFilePathAt(0);
        // Local and network paths keep separate answers, so a "yes to all" for local files does
        // not cover those on the network.
        const int network = XpPathIsNetworkPath2(main) ? 1 : 0;
        bool stop = IsDirty();
        if (!stop) {
            progress.Step(static_cast<int32_t>(i));
            // A reference, so the answer given below is remembered for later items. After a plain
            // yes or no the next such item is asked about again; "yes to all" ends the questions
            // and "no to all" skips these items silently.
            int32_t& readOnly = remembered[0][network];
            if (readOnly != kYesAll && HasAvailableReadOnlyFile(item)) {
                if (readOnly == kNoAll) {
                    continue;
                }
                const bool group = item->GetFileCount() > 1;
                const char16_t* key =
                    group ? (network ? u"Warnings/FileDelete/CantDeleteDCFOnReadOnlyNetwork"
                                     : u"Warnings/FileDelete/CantDeleteDCFOnReadOnly")
                          : (network ? u"Warnings/FileDelete/CantDeleteOnReadOnlyNetwork"
                                     : u"Warnings/FileDelete/CantDeleteOnReadOnly");
                readOnly = PromptDelete(key, item, items->size() == 1 ? 12 : 124);
                if (readOnly == kStop) {
                    (void)SetDirty();
                    stop = true;
                } else if (readOnly == kNo || readOnly == kNoAll) {
                    continue;
                }
            }
        }
        if (stop) {
            // Item i has not been touched, so it goes from the list together with those after it;
            // what stays are the items already dealt with.
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(i), items->end());
            stopped = true;
            break;
        }
        // Asked when the main file is gone: deleting then means removing the entry and whatever
        // side files are left.
        int32_t& missing = remembered[1][network];
        if (missing != kYesAll && !GetAvailableChecker().IsFileAvailable(main, kWaitSeconds)) {
            if (missing == kNoAll) {
                continue;
            }
            // The text changes when at least one side file can still be reached, since there is
            // then something left to delete.
            const char16_t* key = u"Messages/FileDelete/FileNotFound";
            for (int32_t f = 1; f < item->GetFileCount(); ++f) {
                if (GetAvailableChecker().IsFileAvailable(item->GetFilePathAt(f), kWaitSeconds)) {
                    key = network ? u"Messages/FileDelete/MainFileNotFoundNetwork"
                                  : u"Messages/FileDelete/MainFileNotFound";
                    break;
                }
            }
            missing = PromptDelete(key, item, 60);
            if (missing == kNo || missing == kNoAll) {
                continue;
            }
        }
        if (DeleteContentsFiles(item)) {
            // Held before the removal, because the parent's id is still needed afterwards.
            const XpSharedPtr<BbContents> parent = item->GetParent();
            if (parent && parent->RemoveChild(item) == kBbOk) {
                PostRemoved(parent, item, kBbCmdDeleteContents);
            }
            deleted.emplace_back(item, parent ? parent->GetContentId() : -1);
        } else {
            cannotDelete = true;
            onNetwork = onNetwork || network != 0;
        }
    }

    if (!deleted.empty()) {
        HxDataBaseManager* db = DataBase();
        // The keywords of contents deleted from the date views, while their relations exist.
        std::vector<int32_t> keywords;
        for (const auto& [item, parentId] : deleted) {
            // For an item deleted from a folder node no folder is looked up here; only parents
            // with the id -1, or no parent, lead to a query.
            if (db == nullptr || parentId != -1) {
                continue;
            }
            HxDBCommandRef<HxDBSqlCommandGetKeywordListRelatedToContentsID> related =
                HxDBMakeCommand<HxDBSqlCommandGetKeywordListRelatedToContentsID>(
                    item->GetContentId());
            // Only the last entry is compared, so keywords 4, 4, 7, 4 are kept as 4, 7, 4. A
            // folder met twice does no harm: once removed, it is no longer found.
            if (db->ExecuteCommand(related.Get(), false) && !related->GetKeywords().empty() &&
                related->GetKeywords().front().KeywordID != -1 &&
                (keywords.empty() || keywords.back() != related->GetKeywords().front().KeywordID)) {
                keywords.push_back(related->GetKeywords().front().KeywordID);
            }
        }
        // Only the id is filled in, as the rows are deleted by ContentID.
        std::list<HxDBContentData> rows;
        for (const auto& [item, parentId] : deleted) {
            HxDBContentData row;
            row.ContentID = item->GetContentId();
            rows.push_back(row);
        }
        HxDBCommandRef<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand> remove =
            HxDBMakeCommand<HxDBSqlCommandDeleteContentListByContentIDWithoutCommand>(rows);
        if (db == nullptr || !db->ExecuteCommand(remove.Get(), false)) {
            // The files are in the trash but the rows remain: the user is told.
            Warn(u"Errors/File/Other");
        }
        const XpSharedPtr<BbContents> tag = GetContentsTree()->Find(kTag);
        for (const int32_t keyword : keywords) {
            XpStringT location;
            location.Format(u"%s%d/", kTag, keyword);
            const XpSharedPtr<BbContents> folder = GetContentsTree()->Find(location);
            // Asked after the rows were deleted, so it judges what is left in the folder.
            if (tag && folder && !HasVisibleKeywordContents(keyword) &&
                tag->RemoveChild(folder) == kBbOk) {
                PostRemoved(tag, folder, 0);
            }
        }
    }
    progress.Step(total);
    if (cannotDelete) {
        const bool one = items->size() == 1;
        Warn(one ? (onNetwork ? u"Warnings/FileDelete/CantDeleteOnNotWriteNetworkOne"
                              : u"Warnings/FileDelete/CantDeleteOnNotWriteOne")
                 : (onNetwork ? u"Warnings/FileDelete/CantDeleteOnNotWriteNetwork"
                              : u"Warnings/FileDelete/CantDeleteOnNotWrite"));
    }
    if (stopped) {
        progress.Cancelled();
        return kBbStoppedByUser;
    }
    progress.End();
    return kBbOk;
}

// Video thumbnails and the children difference.

int32_t BbDatabaseAccessorTrevaneDB::ReadAllVideoThumbnails(const XpSharedPtr<BbContents>& node,
                                                            size_t from) {
    // Sets the scenes of the children from index `from` on; later pages pass the index of their
    // first new node. The scenes of the whole collection are read in one query and matched by
    // ContentID.
    const XpSharedPtr<BbContentsVector> children = node->GetChildren();
    if (!children) {
        return kBbFailed;
    }
    HxDataBaseManager* db = DataBase();
    HxDBCommandRef<HxDBSqlCommandGetAllVideoThumbnails> command =
        HxDBMakeCommand<HxDBSqlCommandGetAllVideoThumbnails>();
    if (db != nullptr && db->ExecuteCommand(command.Get(), false)) {
        return BuildVideoThumbnails(node, command->GetThumbnails(), from);
    }
    // Without the query's rows the nodes get an empty list, and the failure is passed on to the
    // caller of the enumeration.
    for (size_t i = from; i < children->size(); ++i) {
        if ((*children)[i]) {
            (*children)[i]->SetVideoThumbnails(XpMakeShared<BbContentsVideoThumbnailVector>());
        }
    }
    return kBbFailed;
}

// Builds the scene list of each child from two sources, computed filmroll frames and the stored
// rows, then sorts it by time and joins stored scenes that share a time.
int32_t BbDatabaseAccessorTrevaneDB::BuildVideoThumbnails(
    const XpSharedPtr<BbContents>& node, const std::vector<HxDBVideoThumbnailData>& rows,
    size_t from) {
    constexpr double kStep = 5.0;
    constexpr double kSameTime = 1e-10;
    FfApplication* application = FfGetApplication();
    // A scene having one of these bits is left out. The bit 0x20000 is always taken out of the
    // mask: without a configuration 0x20005 becomes 0x5, so a scene of type 0x4 is skipped and one
    // of type 0x20000 kept.
    const int32_t mask = (application != nullptr && application->GetConfiguration() != nullptr
                              ? application->GetConfiguration()->GetExcludedSceneType()
                              : 0x20005) &
                         ~0x20000;
    // Holds pointers into `rows`, which outlives it here. Rows of one content keep their order in
    // the map.
    std::multimap<int32_t, const HxDBVideoThumbnailData*> byContent;
    for (const HxDBVideoThumbnailData& row : rows) {
        byContent.emplace(row.ContentID, &row);
    }
    const XpSharedPtr<BbPixmapKeeper> keeper = GetPixmapKeeper();
    const XpSharedPtr<BbContentsVector> children = node->GetChildren();
    if (!children) {
        return kBbOk;
    }
    // The contents without scenes (nearly all of them) share one empty list, which nobody
    // changes: a list is replaced whole (SetVideoThumbnails), never edited in place.
    const XpSharedPtr<BbContentsVideoThumbnailVector> none =
        XpMakeShared<BbContentsVideoThumbnailVector>();
    for (size_t i = from; i < children->size(); ++i) {
        const XpSharedPtr<BbContents>& child = (*children)[i];
        if (!child) {
            continue;
        }
        const int32_t id = child->GetContentId();
        const double duration = child->GetDuration();
        const auto [first, last] = byContent.equal_range(id);
        // A content with a duration goes on even without rows, since it may still get filmroll
        // frames.
        if (first == last && duration <= 0.0) {
            child->SetVideoThumbnails(none);
            continue;
        }
        // Numbers the entries as they are made, frames first and then stored scenes. The sorting
        // and joining below do not change it, so it is not the position in the final list.
        int32_t index = 0;
        XpSharedPtr<BbContentsVideoThumbnailVector> list =
            XpMakeShared<BbContentsVideoThumbnailVector>();
        // One frame every five seconds, as long as it starts before the end: a movie of 12 seconds
        // gets frames at 0, 5 and 10, the last one running to 15. They are not stored, hence the
        // thumbnail id of -1.
        if (duration > 0.0 && BbContentsHasFileType(child, kXpFileTypeMovieThumbnailSide)) {
            for (int32_t frame = 0; frame < kMaxFilmrollFrames && frame * kStep < duration;
                 ++frame) {
                const double t = frame * kStep;
                XpSharedPtr<BbContentsVideoThumbnail> entry =
                    XpMakeShared<BbContentsVideoThumbnail>(-1);
                entry->SetContentId(id);
                entry->SetIndex(index++);
                entry->SetSceneType(kSfSceneTypeFilmrollFrame);
                entry->SetInTime(t);
                entry->SetOutTime(t + kStep);
                entry->SetRepresentativeTime(t);
                entry->SetFilmrollIndex(frame);
                entry->SetPixmapKeeper(keeper);
                list->push_back(entry);
            }
        }
        for (auto it = first; it != last; ++it) {
            const HxDBVideoThumbnailData& row = *it->second;
            if ((row.SceneType & mask) != 0) {
                continue;
            }
            XpSharedPtr<BbContentsVideoThumbnail> entry =
                XpMakeShared<BbContentsVideoThumbnail>(row.ThumbnailID);
            entry->SetContentId(id);
            entry->SetIndex(index++);
            entry->SetSceneType(row.SceneType);
            entry->SetInTime(row.InTime);
            entry->SetOutTime(row.OutTime);
            // A negative time means that none was stored, and the scene's start is used for it.
            entry->SetRepresentativeTime(row.RepresentativeTime < 0.0 ? row.InTime
                                                                      : row.RepresentativeTime);
            entry->SetFilmrollIndex(row.FilmrollIndex);
            entry->SetPixmapKeeper(keeper);
            list->push_back(entry);
        }
        if (!list->empty()) {
            // Stable, so at equal times the frames stay before the stored scenes, and these stay
            // in the order of their rows.
            std::stable_sort(list->begin(), list->end(), [](const auto& a, const auto& b) {
                return a->GetRepresentativeTime() < b->GetRepresentativeTime();
            });
            // Scenes at the same time become one entry: the shorter one, with both types.
            size_t kept = 0;
            // Length of the entry at `kept`. The list is compacted in place: everything up to
            // `kept` is final except that entry, which can still absorb a scene of the same time.
            double span = (*list)[0]->GetOutTime() - (*list)[0]->GetInTime();
            for (size_t i = 1; i < list->size(); ++i) {
                // A copy of the pointer, because the slot it came from may be overwritten; `k`
                // refers to the slot itself.
                XpSharedPtr<BbContentsVideoThumbnail> e = (*list)[i];
                const XpSharedPtr<BbContentsVideoThumbnail>& k = (*list)[kept];
                // A filmroll frame absorbs nothing; a stored scene at its time becomes an entry of
                // its own.
                if ((k->GetSceneType() & kSfSceneTypeFilmrollFrame) == 0 &&
                    std::abs(k->GetRepresentativeTime() - e->GetRepresentativeTime()) < kSameTime) {
                    const SfSceneType combined = k->GetSceneType() | e->GetSceneType();
                    const double spanE = e->GetOutTime() - e->GetInTime();
                    // Scenes 10 to 18 and 10 to 14 with the same representative time leave the one
                    // from 10 to 14, which then carries the type bits of both.
                    if (spanE < span) {
                        (*list)[kept] = e;
                        span = spanE;
                    }
                    (*list)[kept]->SetSceneType(combined);
                } else {
                    ++kept;
                    (*list)[kept] = e;
                    span = e->GetOutTime() - e->GetInTime();
                }
            }
            // Cuts off the slots behind the last kept entry.
            list->resize(kept + 1);
        }
        child->SetVideoThumbnails(list);
    }
    return kBbOk;
}

// Compares a node with the database, brings it up to date and reports what was added, removed and
// changed.
int32_t BbDatabaseAccessorTrevaneDB::GetChildrenDifference(XpSharedPtr<BbContents> node,
                                                           XpSharedPtr<BbContentsVector> added,
                                                           XpSharedPtr<BbContentsVector> removed,
                                                           XpSharedPtr<BbContentsVector> changed) {
    if (!node || !added || !removed || !changed) {
        return kBbInvalidArgument;
    }
    // A stand-alone node with the same name and parent has the same location, so EnumerateChildren
    // reads the same contents into it. If that fails, the real node has not been touched.
    XpSharedPtr<BbContents> copy =
        XpMakeShared<BbContentsComposite>(node->GetName(), node->GetParent());
    const int32_t result = EnumerateChildren(copy, false);
    if (!BbSucceeded(result)) {
        return result;
    }
    // Keyed by name, which is made from the id. What is found among the current children is erased
    // again, so what remains in the end is new.
    std::map<XpStringT, XpSharedPtr<BbContents>> fresh;
    for (const XpSharedPtr<BbContents>& child : *copy->GetChildren()) {
        fresh.emplace(child->GetName(), child);
    }
    const XpSharedPtr<BbContentsVector> current = node->GetChildren();
    if (current) {
        for (const XpSharedPtr<BbContents>& c : *current) {
            auto found = fresh.find(c->GetName());
            if (found == fresh.end()) {
                removed->push_back(c);
                continue;
            }
            const XpSharedPtr<BbContents>& n = found->second;
            const auto scenesC = c->GetVideoThumbnails();
            const auto scenesN = n->GetVideoThumbnails();
            // Counts as changed when the modification time differs, when one side alone has a
            // scene list, or when the lists differ in length.
            const bool differ = c->GetModifiedDateTime() != n->GetModifiedDateTime() ||
                                static_cast<bool>(scenesC) != static_cast<bool>(scenesN) ||
                                (scenesC && scenesN && scenesC->size() != scenesN->size());
            if (differ) {
                // The existing node takes over the values, so whoever holds it keeps a valid node.
                c->CopyFrom(n);
                changed->push_back(c);
            }
            fresh.erase(found);
        }
    }
    for (auto& [name, child] : fresh) {
        // The new nodes were made for the temporary copy and must point to the real parent.
        child->SetParent(node);
        (void)node->AppendChild(child);
        added->push_back(child);
    }
    // The removals wait for a loop of their own, because the loop above is still walking the
    // node's child list.
    for (const XpSharedPtr<BbContents>& gone : *removed) {
        gone->SetParent(node);
        (void)node->RemoveChild(gone);
    }
    return result;
}

// Database notifications.

void BbDatabaseAccessorTrevaneDB::PostLocationChanged(const XpSharedPtr<BbContents>& node) {
    // A null node stands for every location.
    GetCore().GetNotificationSender().Post(
        std::make_unique<BbContentsNotification>(kBbNotifyLocationChanged, kBbCodeDone, node,
                                                 XpSharedPtr<BbContentsVector>(), 0, XpStringT()));
}

// Notes the folder of a content notification; the caller holds refreshLock_. The data is a pair of
// keyword id and a second number, of which only the first leads to a refresh.
void BbDatabaseAccessorTrevaneDB::CollectFolder(FolderRefreshSet& set,
                                                const XpSharedPtr<XfNotification>& notification) {
    const XpSharedPtr<XfData<std::pair<int32_t, int32_t>>> data(notification->GetData());
    if (!data) {
        return;
    }
    // A folder is entered once, however many of its contents change, so a thousand new pictures in
    // one folder do not cause a thousand refreshes.
    set.folders.emplace(data->value.first, data->value.second);
    // Counts notifications, not folders: during a long run the views are refreshed after every
    // kFolderRefreshBatch changes and need not wait for its end.
    if (++set.count >= kFolderRefreshBatch) {
        FlushFolders(set);
        set.count = 0;
    }
}

// Posts one refresh for each gathered folder; the caller holds refreshLock_.
void BbDatabaseAccessorTrevaneDB::FlushFolders(FolderRefreshSet& set) {
    std::map<int32_t, int32_t> folders;
    // Swapped out first, so the set is already empty for new entries when the notifications are
    // posted.
    folders.swap(set.folders);
    for (const auto& [keyword, content] : folders) {
        XpStringT location;
        location.Format(u"%s%d/", kTag, keyword);
        // A folder that has no node in the tree is passed over.
        if (XpSharedPtr<BbContents> node = GetContentsTree()->Find(location)) {
            PostLocationChanged(node);
        }
    }
}

// Posts one notification for all removed folders that have a node under the tag section. The tree
// itself is not changed here.
void BbDatabaseAccessorTrevaneDB::OnFoldersRemoved(
    const XpSharedPtr<XfNotification>& notification) {
    const XpSharedPtr<XfData<std::vector<int32_t>>> data(notification->GetData());
    const XpSharedPtr<BbContents> root = GetContentsTree()->Find(kTag);
    if (!data || !root) {
        return;
    }
    XpSharedPtr<BbContentsVector> gone = XpMakeShared<BbContentsVector>();
    for (const int32_t id : data->value) {
        XpStringT name;
        name.Format(u"%d/", id);
        if (XpSharedPtr<BbContents> child = root->FindChild(name)) {
            gone->push_back(child);
        }
    }
    if (!gone->empty()) {
        GetCore().GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            kBbNotifyRemoved, kBbCodeDone, root, gone, 0, XpStringT()));
    }
}

// Receives the notifications of the database. Notices about folders are posted on directly, while
// changes of single contents are gathered and sent in batches or when their kind of work is done.
int32_t BbDatabaseAccessorTrevaneDB::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return 0;
    }
    switch (notification->GetId()) {
        case kHxIdStartupUpdateDone:
        case kHxIdImported:
        case kHxIdFoldersAdded:
            PostLocationChanged(GetContentsTree()->Find(kTag));
            break;
        case kHxIdConsistencyCheckDone:
        case kHxIdFoldersRemoved:
            PostLocationChanged(XpSharedPtr<BbContents>());
            break;
        case kHxIdFoldersStored: {
            // The first registration runs beside the window: while it adds, the folder list is
            // read again (each folder arrives whole); at its end every location.
            const XpSharedPtr<XfData<int32_t>> data(notification->GetData());
            // A value of 1 marks the end. Missing data is treated like a step on the way and
            // refreshes only the folder list.
            PostLocationChanged(data && data->value == 1 ? XpSharedPtr<BbContents>()
                                                         : GetContentsTree()->Find(kTag));
            break;
        }
        case kHxIdImporterResultImported: {
            const XpSharedPtr<XfData<int32_t>> data(notification->GetData());
            if (data) {
                XpStringT location;
                location.Format(u"%s%d/", kTag, data->value);
                // Addressed to the first browser (the main view's), as a document.
                XpSharedPtr<XfDocument> document;
                if (FfApplication* application = FfGetApplication()) {
                    if (BbBrowserManager* browsers = application->GetBrowserManager()) {
                        document = browsers->GetFirstDocument();
                    }
                }
                XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
                    document, XpSharedPtr<XfObject>(), kBbIdShowImportedFolder,
                    XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(location)), false,
                    true)));
            }
            break;
        }
        case kHxIdAnalyzerUpdateDone:
        case kHxIdUpdatesDone: {
            // The batches leave a remainder smaller than kFolderRefreshBatch, which goes out when
            // the work is done. Additions and removals have end notices of their own below.
            XpSingleLock lock(&refreshLock_);
            FlushFolders(folderRefreshUpdated_);
            break;
        }
        case kHxIdContentAdded: {
            // Additions, updates and removals have separate sets, so the end of one kind does not
            // flush the others. The lock guards all three sets.
            XpSingleLock lock(&refreshLock_);
            CollectFolder(folderRefreshAdded_, notification);
            break;
        }
        case kHxIdContentUpdated: {
            XpSingleLock lock(&refreshLock_);
            CollectFolder(folderRefreshUpdated_, notification);
            break;
        }
        case kHxIdContentRemoved: {
            XpSingleLock lock(&refreshLock_);
            CollectFolder(folderRefreshDeleted_, notification);
            break;
        }
        case kHxIdFoldersRemovedMissing:
            OnFoldersRemoved(notification);
            break;
        case kHxIdAdditionsDone: {
            XpSingleLock lock(&refreshLock_);
            FlushFolders(folderRefreshAdded_);
            break;
        }
        case kHxIdRemovalsDone: {
            XpSingleLock lock(&refreshLock_);
            FlushFolders(folderRefreshDeleted_);
            break;
        }
        default:
            break;
    }
    return 0;
}
