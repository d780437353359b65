/*
 * Implements the nodes of a contents tree: items that stand for one picture or video each, and
 * composites that hold children. A node gets its values from a database row, from TIFF tags or
 * from single setters, and keeps common ones in a compact record and rare ones in a side block
 * made on first need. Public methods take the node's lock and then work through helpers that
 * assert it is held; some call each other with the lock already taken, so it must be re-entrant.
 * Parents are weak references, and names and locations are worked out from the node and its
 * ancestors. Pixmaps are held weakly too, and passed to a keeper, if one is set, under the content
 * id.
 */
#include "browser/core/BbContents.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "browser/core/BbContentsVisitor.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbResult.h"
#include "browser/core/SfTiffTagFormatter.h"
#include "contentdb/HxDBContentData.h"
#include "framework/XfStringsManager.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpSingleLock.h"

// What an item costs matters most (a library makes one per picture): with the counts that
// XpMakeShared keeps in the same block it fits a 256-byte block of the C library's heap.
static_assert(sizeof(BbContentsItem) <= 232);

// Locking: every value of a node is guarded by the node's lock. A composite holds its lock while
// it reads its children (names, dates), so the order is a composite before its children; a node
// never holds its own lock while it calls its parent (GetSelf, Accept and UpdateLocation let go
// first), which keeps that order free of cycles. The pixmap keeper is called under the node's
// lock and calls nothing back. The items share a fixed set of locks: one that holds an item's
// lock takes no other node's, so two items behind one lock never wait for each other.

namespace {

// Negative indexes are refused before the cast, which would turn them into huge sizes. The file
// methods pass index - 1, because file 0 is the main file: index 2 means sideFiles[1].
bool IndexIn(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

// A text that repeats over the rows of a library (a camera's make or model), shared with the
// rows read before it on this thread that have the same one, instead of a copy per row: the
// last few different texts are kept.
XpStringT SharedRowText(const XpStringT& text) {
    constexpr size_t kKept = 8;
    thread_local XpStringT kept[kKept];
    thread_local size_t next = 0;
    if (text.IsEmpty()) {
        return text;
    }
    // Unused slots hold empty strings, and they can't match here because an empty text has already
    // returned.
    for (const XpStringT& known : kept) {
        if (known == text) {
            return known;
        }
    }
    kept[next] = text;
    // The slots are refilled in turn, whether or not a text was found again lately: the ninth
    // different text overwrites slot 0, the tenth slot 1. The array is per thread, so it needs no
    // lock.
    next = (next + 1) % kKept;
    return text;
}

// The locks of the items, one picked by an item's address; many, so that the threads seldom meet.
XpCriticalSection& ItemLockAt(const void* item) {
    constexpr size_t kLocks = 256;
    // Left alive on purpose: a node destroyed or read during static destruction at exit can still
    // take its lock.
    static XpCriticalSection* const locks = new XpCriticalSection[kLocks];  // never destroyed
    const uintptr_t address = reinterpret_cast<uintptr_t>(item);
    // The shift by 4 drops low address bits that alignment leaves much the same, the product
    // spreads the rest upwards, and the shift by 56 keeps the top 8 of 64 bits, 0 to 255. That
    // already lies within the 256 locks. An item's address does not change, so it gets the same
    // lock each time.
    return locks[((address >> 4) * 0x9E3779B97F4A7C15ull >> 56) % kLocks];
}

}  // namespace

// The values few contents have.
struct BbContents::SideData {
    // Objects put in by SetProperty, by id. Values that have a field of their own are not looked
    // up here by GetProperty.
    std::map<int32_t, XpSharedPtr<BbPropertyBase>> properties;
    // The files after the main one: entry 0 here is file index 1.
    std::vector<std::pair<XpStringT, XpFileType>> sideFiles;
    // A name that takes the place of the one derived from the main path; empty means there is
    // none.
    XpStringT fileName;
    // This and the next two texts are made on first request from the numbers in the compact
    // record. Empty means not made yet, so whoever changes the number must empty the text.
    XpStringT focalLengthText;
    XpStringT exposureText;
    XpStringT fNumberText;
    XpGeoPosition gpsPosition;
    XpStringT comment;
    // A date that is not valid yet has a value of a valid one (a refused change keeps the old
    // value): rare, so kept here whole.
    XpDateTime exactDates[3];
    XpSharedPtr<BbContentsVideoThumbnailVector> videoThumbnails = NoScenes();  // not empty
    XpWeakPtr<XpPixmapBase> fineThumbnail{NoPixmap()};
    XpWeakPtr<XpPixmapBase> largeImage{NoPixmap()};

    // The values CopyFrom carries (every one but the pixmaps).
    void CopyContentFrom(const SideData& other) {
        // The map is copied but not the property objects, which both nodes then share. A new field
        // of SideData has to be added here as well, or CopyFrom loses it without notice.
        properties = other.properties;
        sideFiles = other.sideFiles;
        fileName = other.fileName;
        focalLengthText = other.focalLengthText;
        exposureText = other.exposureText;
        fNumberText = other.fNumberText;
        gpsPosition = other.gpsPosition;
        comment = other.comment;
        std::copy(std::begin(other.exactDates), std::end(other.exactDates), exactDates);
        videoThumbnails = other.videoThumbnails;
    }
};

// ---- BbContentsVector ------------------------------------------------------------------------

BbContentsVector::iterator BbContentsVector::FindByName(const XpSharedPtr<BbContents>& contents) {
    // Looks for a child with the same name, not for the same object. A null argument gives end(),
    // which RemoveChild reports as no such node.
    return contents ? FindByName(contents->GetName()) : end();
}

// Takes the lock of each child it compares, through HasName, and stops at the first match. HasName
// compares in place, so no string is built per child.
BbContentsVector::iterator BbContentsVector::FindByName(const XpStringT& name) {
    return std::find_if(begin(), end(), [&name](const XpSharedPtr<BbContents>& child) {
        return child && child->HasName(name.GetView());
    });
}

// Orders by creation date and by nothing else: with another key no element comes before another,
// so a sort has no order to establish.
bool BbContentsCompareBinary::operator()(const XpSharedPtr<BbContents>& a,
                                         const XpSharedPtr<BbContents>& b) const {
    if (key_ != kBbPropertyCreatedDateTime || !a || !b) {
        return false;
    }
    const XpDateTime first = a->GetCreatedDateTime();
    const XpDateTime second = b->GetCreatedDateTime();
    return ascending_ ? first < second : first > second;
}

// ---- BbContents: tree ------------------------------------------------------------------------

const XpSharedPtr<BbContentsVideoThumbnailVector>& BbContents::NoScenes() {
    static const XpSharedPtr<BbContentsVideoThumbnailVector> none;
    return none;
}

// One empty list shared by all nodes whose list is empty, so that they need no side block.
// Something added to it would appear in each of those nodes.
const XpSharedPtr<BbContentsVideoThumbnailVector>& BbContents::EmptyScenes() {
    static const XpSharedPtr<BbContentsVideoThumbnailVector> empty =
        XpMakeShared<BbContentsVideoThumbnailVector>();
    return empty;
}

const XpSharedPtr<BbContents::CameraNames>& BbContents::NoCamera() {
    static const XpSharedPtr<CameraNames> none;
    return none;
}

// Finds or makes the make and model pair, so that rows from the same camera point to one object.
// Since nodes share it, a pair is never edited in place: SetMake and SetModel ask for another pair
// with one half changed.
XpSharedPtr<BbContents::CameraNames> BbContents::SharedCamera(const XpStringT& make,
                                                              const XpStringT& model) {
    constexpr size_t kKept = 8;
    thread_local XpSharedPtr<CameraNames> kept[kKept];
    thread_local size_t next = 0;
    if (make.IsEmpty() && model.IsEmpty()) {
        return NoCamera();
    }
    for (const XpSharedPtr<CameraNames>& known : kept) {
        if (known && known->make == make && known->model == model) {
            return known;
        }
    }
    kept[next] = XpMakeShared<CameraNames>(CameraNames{SharedRowText(make), SharedRowText(model)});
    // The reference stays bound to the slot just filled, although next moves on in the following
    // line.
    const XpSharedPtr<CameraNames>& made = kept[next];
    next = (next + 1) % kKept;
    return made;
}

const XpSharedPtr<XpPixmapBase>& BbContents::NoPixmap() {
    static const XpSharedPtr<XpPixmapBase> none;
    return none;
}

const XpSharedPtr<BbPixmapKeeper>& BbContents::NoKeeper() {
    static const XpSharedPtr<BbPixmapKeeper> none;
    return none;
}

// The parent's location is read through its own lock while this node holds none. The node is not
// added to the parent's children here; that takes a call to AddChild or AppendChild.
BbContents::BbContents(const XpStringT& name, const XpSharedPtr<BbContents>& parent,
                       const XpStringT& path, LocationKept kept)
    : parent_(parent), name_(name.GetView()), kept_(kept) {
    if (kept == LocationKept::kParentOnly) {
        // Just the prefix is stored, and GetLocation appends the name. With a parent at location
        // "ab" and the name "c", this node stores "ab", while a node that keeps the whole stores
        // "abc".
        location_ = parent ? parent->GetLocation() : XpStringT();
    } else {
        location_ = parent ? parent->GetLocation() + name : name;
    }
    data_.mainPath.Assign(path.GetView());
}

BbContents::~BbContents() = default;

// Makes the side block on first use. Readers test side_ instead of calling this, and setters call
// it only when there is something to store, so that a plain item never pays for the block.
BbContents::SideData& BbContents::Side() {
    GetLock().AssertHeld();
    if (!side_) {
        side_ = std::make_unique<SideData>();
    }
    return *side_;
}

// Once a file name has been handed out it must outlive a change of path. If "/a/x.jpg" was asked
// for its name and the path becomes "/a/y.jpg", "x.jpg" is stored first and GetFileName goes on
// returning it. The name has to be taken before the path is overwritten, since it is derived from
// it.
void BbContents::SetMainPath(XpStringT::View path) {
    GetLock().AssertHeld();
    if (data_.fileNameTaken && !data_.mainPath.Equals(path) &&
        (!side_ || side_->fileName.IsEmpty())) {
        Side().fileName = FileNameOfMainPath();
    }
    data_.mainPath.Assign(path);
}

// Keeps a date as its bare number plus a two-bit kind that tells LoadDate how to rebuild it. A
// full date object is stored just for the case where the number would give the wrong validity.
void BbContents::StoreDate(DateIndex index, const XpDateTime& date) {
    GetLock().AssertHeld();
    const double value = date.GetValue();
    data_.dateValues[index] = value;
    const uint8_t shift = static_cast<uint8_t>(2 * index);
    DateKind kind = DateKind::kFromValue;
    // If a date rebuilt from the number is as valid or invalid as the original, the number is
    // enough. Otherwise the number either equals that of a default date, which LoadDate can make
    // anew, or the date itself must be kept.
    if (XpDateTime(value).IsValid() != date.IsValid()) {
        kind = value == XpDateTime().GetValue() ? DateKind::kUnset : DateKind::kExact;
    }
    // Each date owns two bits at 2 * index. For index 1 the shift is 2, so the mask ~(3 << 2)
    // clears bits 2 and 3 and leaves the kinds of the other dates alone.
    data_.dateKinds = static_cast<uint8_t>((data_.dateKinds & ~(3u << shift)) |
                                           (static_cast<unsigned>(kind) << shift));
    if (kind == DateKind::kExact) {
        Side().exactDates[index] = date;
    }
}

XpDateTime BbContents::LoadDate(DateIndex index) const {
    GetLock().AssertHeld();
    switch (static_cast<DateKind>((data_.dateKinds >> (2 * index)) & 3u)) {
        case DateKind::kFromValue:
            return XpDateTime(data_.dateValues[index]);
        case DateKind::kUnset:
            return XpDateTime();
        case DateKind::kExact:
            break;
    }
    // StoreDate makes the side block whenever it sets kExact, and CopyFrom carries both together;
    // a default date is the answer if the block is absent.
    return side_ ? side_->exactDates[index] : XpDateTime();
}

// The flag is cleared before the text is stored, because NameView ignores name_ while it is set. A
// name given here is stored as text even if it equals the content id in decimal.
void BbContents::SetName(const XpStringT& name) {
    {
        XpSingleLock lock(&GetLock());
        nameIsContentId_ = false;
        name_.Assign(name.GetView());
    }
    // Called after the lock is released, since it locks the ancestors one by one and the lock
    // order forbids that while holding this node's lock.
    UpdateLocation();
}

// The reference is weak, so a child does not keep its parent alive. Null means either no parent or
// one that is gone.
XpSharedPtr<BbContents> BbContents::GetParent() const {
    XpSingleLock lock(&GetLock());
    return parent_.Lock();
}

// A node has no shared pointer to itself, so it asks its parent for the child of its name. The
// result is null without a parent or when the parent does not list the name; if two children share
// a name, the first one is returned. Must not be called with this node's lock held, because
// FindChild takes the parent's lock and then its children's.
XpSharedPtr<BbContents> BbContents::GetSelf() {
    const XpSharedPtr<BbContents> parent = GetParent();
    return parent ? parent->FindChild(GetName()) : XpSharedPtr<BbContents>();
}

// From here to ReserveChildren are the answers of a node that can have no children: null, a
// failure code or no effect. The composite overrides them.
XpSharedPtr<BbContents> BbContents::FindChild(const XpStringT&) {
    return XpSharedPtr<BbContents>();
}

XpSharedPtr<BbContentsVector> BbContents::GetChildren() {
    return XpSharedPtr<BbContentsVector>();
}

int32_t BbContents::AddChild(const XpSharedPtr<BbContents>&) {
    return kBbFailed;
}

int32_t BbContents::RemoveChild(const XpSharedPtr<BbContents>&) {
    return kBbFailed;
}

int32_t BbContents::AppendChild(const XpSharedPtr<BbContents>&) {
    return kBbFailed;
}

void BbContents::SortChildrenByName() {}

void BbContents::SortChildren(const BbSortSpec&) {}

int32_t BbContents::RemoveAllChildren() {
    return kBbFailed;
}

void BbContents::ReserveChildren(int32_t) {}

// Gives the name without building a string. The view points into name_ or into the caller's digits
// buffer, so it may be used only while the lock is held and that buffer exists.
XpStringT::View BbContents::NameView(IdDigits& digits) const {
    GetLock().AssertHeld();
    if (!nameIsContentId_) {
        return name_.GetView();
    }
    char16_t* const end = digits + sizeof(digits) / sizeof(digits[0]);
    char16_t* p = end;
    // Negated as unsigned, so that the lowest value, -2147483648, gives 2147483648 without signed
    // overflow. The digits are then written from the end backwards: for -120 they come as 0, 2, 1,
    // and the sign goes in front last.
    uint32_t value =
        contentId_ < 0 ? 0u - static_cast<uint32_t>(contentId_) : static_cast<uint32_t>(contentId_);
    do {
        *--p = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (contentId_ < 0) {
        *--p = u'-';
    }
    return XpStringT::View(p, static_cast<size_t>(end - p));
}

// Turns a name derived from the content id into stored text. Needed before the id changes, or the
// node's name would change along with it.
void BbContents::KeepNameApart() {
    GetLock().AssertHeld();
    if (nameIsContentId_) {
        IdDigits digits;
        const XpStringT::View name = NameView(digits);
        nameIsContentId_ = false;
        name_.Assign(name);
    }
}

// Changes the id but never the name a caller sees. An old name made from the previous id is first
// written out, then the name is dropped again if it matches the new id.
void BbContents::SetContentIdLocked(int32_t id) {
    GetLock().AssertHeld();
    if (id == contentId_) {
        return;
    }
    KeepNameApart();
    contentId_ = id;
    // An item named by its ContentID in decimal (as the database's items are) keeps no name.
    IdDigits digits;
    // Set for a trial, so that NameView renders the new id for the comparison with the stored
    // text. For id 57 the name "57" matches and is emptied; "057" does not, and the flag is taken
    // back.
    nameIsContentId_ = true;
    if (name_.GetView() == NameView(digits)) {
        name_.Assign(XpStringT::View());
    } else {
        nameIsContentId_ = false;
    }
}

XpStringT BbContents::GetName() const {
    XpSingleLock lock(&GetLock());
    IdDigits digits;
    return XpStringT(NameView(digits));
}

bool BbContents::HasName(XpStringT::View name) const {
    XpSingleLock lock(&GetLock());
    IdDigits digits;
    return NameView(digits) == name;
}

// Tells whether the given text starts with this node's name, not the other way round: the name
// "ab" matches the text "abc", but "abc" does not match "ab". An empty name matches nothing, as it
// would otherwise match every text.
bool BbContents::NameBegins(XpStringT::View text) const {
    XpSingleLock lock(&GetLock());
    IdDigits digits;
    const XpStringT::View name = NameView(digits);
    return !name.empty() && text.substr(0, name.size()) == name;
}

// A node that keeps its whole location returns it as stored; the others join the stored prefix and
// the current name at each call.
XpStringT BbContents::GetLocation() const {
    XpSingleLock lock(&GetLock());
    if (kept_ == LocationKept::kWhole) {
        return location_;
    }
    IdDigits digits;
    const XpStringT::View name = NameView(digits);
    XpStringT location = location_;
    location.AppendChars(name.data(), static_cast<int32_t>(name.size()));
    return location;
}

void BbContents::SetParent(const XpSharedPtr<BbContents>& parent) {
    {
        XpSingleLock lock(&GetLock());
        parent_ = parent;
    }
    UpdateLocation();
}

// Rebuilds the location from the names of the ancestors, nearest first, each put in front of what
// is there: with parent "b" and grandparent "a" the prefix grows from "b" to "ab". GetParent and
// GetName each lock one node and let go, so no two locks are held during the walk. Only this
// node's location is rewritten, not those of its children.
void BbContents::UpdateLocation() {
    XpStringT prefix;
    for (XpSharedPtr<BbContents> ancestor = GetParent(); ancestor;
         ancestor = ancestor->GetParent()) {
        prefix = ancestor->GetName() + prefix;
    }
    XpSingleLock lock(&GetLock());
    if (kept_ == LocationKept::kWhole) {
        IdDigits digits;
        const XpStringT::View name = NameView(digits);
        prefix.AppendChars(name.data(), static_cast<int32_t>(name.size()));
    }
    location_ = prefix;
}

int32_t BbContents::GetContentId() const {
    XpSingleLock lock(&GetLock());
    return contentId_;
}

void BbContents::SetContentId(int32_t id) {
    XpSingleLock lock(&GetLock());
    SetContentIdLocked(id);
}

namespace {

// The non-empty side files of a row, in slot order.
struct RowSideFiles {
    // Points at strings inside the row, so this object must not outlive the row. Its five places
    // match the five slots, so count cannot run past the end.
    std::pair<const XpStringT*, int32_t> files[5];
    size_t count = 0;

    explicit RowSideFiles(const HxDBContentData& row) {
        const std::pair<const XpStringT*, int32_t> slots[] = {
            {&row.SubFilePath1, row.SubFileType1},
            {&row.SubFilePath2, row.SubFileType2},
            {&row.SubFilePath3, row.SubFileType3},
            {&row.SubFilePath4, row.SubFileType4},
            {&row.SubFilePath5, row.SubFileType5}};
        for (const auto& slot : slots) {
            if (!slot.first->IsEmpty()) {
                // Closes the gaps: with slots 1 and 3 filled, files[0] and files[1] are set and
                // count is 2.
                files[count++] = slot;
            }
        }
    }
};

}  // namespace

// Copies the values that SetFromRow and RefreshFromRow have in common. The paths, the side files
// and the comment are left to the callers.
void BbContents::AssignRowValues(const HxDBContentData& row) {
    GetLock().AssertHeld();
    ContentData& data = data_;
    SetContentIdLocked(row.ContentID);
    data.mainType = static_cast<XpFileType>(row.ContentType);
    data.fileSize = row.FileSize;
    StoreDate(kShootingDate, row.Date);
    data.ranking = row.Ranking;
    StoreDate(kCreatedDate, row.CreateDate);
    StoreDate(kModifiedDate, row.UpdateDate);
    data.imageSize = XpPointTemplate<int32_t>(row.Width, row.Height);
    // A default position needs storing only if the side block exists and may hold an older one;
    // otherwise an absent block already means the default. The same test guards the side files and
    // the comment.
    if (side_ || row.GeoPosition != XpGeoPosition()) {
        Side().gpsPosition = row.GeoPosition;
    }
    // A negative number in the row means it has no value, and the one the node has, perhaps read
    // from the file's tags, stays. The cached text is emptied together with the number it was made
    // from. ISO, flash, focal length and f-number follow the same rule.
    if (row.ExposureTimeNumerator >= 0) {
        data.exposureNumerator = row.ExposureTimeNumerator;
        data.exposureDenominator = row.ExposureTimeDenominator;
        if (side_) {
            side_->exposureText = XpStringT();
        }
    }
    if (row.ISO >= 0) {
        data.isoSpeed = row.ISO;
    }
    if (row.Flash >= 0) {
        data.flash = row.Flash;
    }
    if (row.FocalLength >= 0.0) {
        data.focalLength = row.FocalLength;
        if (side_) {
            side_->focalLengthText = XpStringT();
        }
    }
    if (row.FNumber >= 0.0) {
        data.fNumber = row.FNumber;
        if (side_) {
            side_->fNumberText = XpStringT();
        }
    }
    // Asks for a shared pair only when the camera really differs. A node without a camera compares
    // as if both texts were empty, so a row with neither text leaves it null.
    if (!data.camera ? !row.Make.IsEmpty() || !row.Model.IsEmpty()
                     : data.camera->make != row.Make || data.camera->model != row.Model) {
        data.camera = SharedCamera(row.Make, row.Model);
    }
    data.statusFlag = row.StatusFlag;
    mark_ = row.Mark;
    data.duration = row.Duration;
}

void BbContents::SetFromRow(const HxDBContentData& row) {
    XpSingleLock lock(&GetLock());
    const RowSideFiles sides(row);
    // Goes through SetMainPath rather than assigning, so that a file name already handed out
    // survives a new path.
    SetMainPath(row.FullPath.GetView());
    if (side_ || sides.count > 0) {
        std::vector<std::pair<XpStringT, XpFileType>>& files = Side().sideFiles;
        files.clear();
        files.reserve(sides.count);
        for (size_t i = 0; i < sides.count; ++i) {
            files.emplace_back(*sides.files[i].first,
                               static_cast<XpFileType>(sides.files[i].second));
        }
    }
    AssignRowValues(row);
}

// Updates the node only if the row still describes the same files: same id, paths, types of the
// side files, size and modification date. All tests come before the first write, so a false result
// leaves the node as it was.
bool BbContents::RefreshFromRow(const HxDBContentData& row) {
    XpSingleLock lock(&GetLock());
    const ContentData& data = data_;
    const RowSideFiles sides(row);
    const size_t sideCount = side_ ? side_->sideFiles.size() : 0;
    if (contentId_ != row.ContentID || sideCount != sides.count ||
        !data.mainPath.Equals(row.FullPath.GetView()) || data.fileSize != row.FileSize ||
        data.dateValues[kModifiedDate] != row.UpdateDate.GetValue()) {
        return false;
    }
    for (size_t i = 0; i < sides.count; ++i) {
        // side_ is not null here: the loop runs only if the row has side files, and the counts
        // were found equal above.
        if (side_->sideFiles[i].first != *sides.files[i].first ||
            side_->sideFiles[i].second != static_cast<XpFileType>(sides.files[i].second)) {
            return false;
        }
    }
    AssignRowValues(row);
    if (side_ || !row.Comment.IsEmpty()) {
        Side().comment = row.Comment;
    }
    return true;
}

// ---- files -----------------------------------------------------------------------------------

int32_t BbContents::GetFileCount() const {
    XpSingleLock lock(&GetLock());
    return static_cast<int32_t>((side_ ? side_->sideFiles.size() : 0) + 1);
}

XpStringT BbContents::GetFilePath() const {
    return GetFilePathAt(0);
}

// Index 0 is the main file and 1 onwards the side files. An index out of range gives an empty
// path, as GetFileTypeAt gives type 0 and the setters do nothing.
XpStringT BbContents::GetFilePathAt(int32_t index) const {
    XpSingleLock lock(&GetLock());
    if (index == 0) {
        return data_.mainPath.ToString();
    }
    return side_ && IndexIn(index - 1, side_->sideFiles.size()) ? side_->sideFiles[index - 1].first
                                                                : XpStringT();
}

XpFileType BbContents::GetFileType() const {
    return GetFileTypeAt(0);
}

XpFileType BbContents::GetFileTypeAt(int32_t index) const {
    XpSingleLock lock(&GetLock());
    if (index == 0) {
        return data_.mainType;
    }
    return side_ && IndexIn(index - 1, side_->sideFiles.size()) ? side_->sideFiles[index - 1].second
                                                                : 0;
}

void BbContents::SetFilePathAt(const XpStringT& path, int32_t index) {
    XpSingleLock lock(&GetLock());
    if (index == 0) {
        SetMainPath(path.GetView());
    } else if (side_ && IndexIn(index - 1, side_->sideFiles.size())) {
        side_->sideFiles[index - 1].first = path;
    }
}

void BbContents::SetFileTypeAt(XpFileType type, int32_t index) {
    XpSingleLock lock(&GetLock());
    if (index == 0) {
        data_.mainType = type;
    } else if (side_ && IndexIn(index - 1, side_->sideFiles.size())) {
        side_->sideFiles[index - 1].second = type;
    }
}

void BbContents::AddFile(const XpStringT& path, XpFileType type) {
    XpSingleLock lock(&GetLock());
    Side().sideFiles.emplace_back(path, type);
}

XpStringT BbContents::GetFileName() {
    XpSingleLock lock(&GetLock());
    if (side_ && !side_->fileName.IsEmpty()) {
        return side_->fileName;
    }
    // Recorded so that SetMainPath knows the derived name has been seen and must be kept when the
    // path changes. This is why the getter is not const.
    data_.fileNameTaken = true;
    return FileNameOfMainPath();
}

// The same answer as GetFileName, written into the caller's buffer, which can be used again for
// the next node instead of a new string each time.
void BbContents::GetFileNameInto(std::u16string* buffer) {
    XpSingleLock lock(&GetLock());
    if (side_ && !side_->fileName.IsEmpty()) {
        buffer->assign(side_->fileName.GetView());
        return;
    }
    data_.fileNameTaken = true;
    const XpStringT::View tail = data_.mainPath.GetName();
    // An empty last segment, "." and ".." name no file by themselves, so these cases go to the
    // slower function that works on the full path.
    if (!tail.empty() && tail != u"." && tail != u"..") {
        buffer->assign(tail);
        return;
    }
    buffer->assign(XpPathGetFileNameOfFullPath(data_.mainPath.ToString()).GetView());
}

XpStringT BbContents::FileNameOfMainPath() const {
    GetLock().AssertHeld();
    // Made anew each time rather than kept (the sorters ask it of every file); a plain last
    // segment needs no canonical path.
    const XpStringT::View tail = data_.mainPath.GetName();
    if (!tail.empty() && tail != u"." && tail != u"..") {
        return XpStringT(tail);
    }
    return XpPathGetFileNameOfFullPath(data_.mainPath.ToString());
}

void BbContents::SetFileName(const XpStringT& name) {
    XpSingleLock lock(&GetLock());
    // A name set here replaces the derived one. Setting an empty name returns to the derived
    // state: the next GetFileName takes its answer from the current path.
    data_.fileNameTaken = false;
    if (side_ || !name.IsEmpty()) {
        Side().fileName = name;
    }
}

int64_t BbContents::GetFileSize() const {
    XpSingleLock lock(&GetLock());
    return data_.fileSize;
}

void BbContents::SetFileSize(int64_t size) {
    XpSingleLock lock(&GetLock());
    data_.fileSize = size;
}

// ---- dates -----------------------------------------------------------------------------------

XpDateTime BbContents::GetCreatedDateTime() const {
    XpSingleLock lock(&GetLock());
    return LoadDate(kCreatedDate);
}

void BbContents::SetCreatedDateTime(const XpDateTime& dateTime) {
    XpSingleLock lock(&GetLock());
    StoreDate(kCreatedDate, dateTime);
}

XpDateTime BbContents::GetModifiedDateTime() const {
    XpSingleLock lock(&GetLock());
    return LoadDate(kModifiedDate);
}

void BbContents::SetModifiedDateTime(const XpDateTime& dateTime) {
    XpSingleLock lock(&GetLock());
    StoreDate(kModifiedDate, dateTime);
}

XpDateTime BbContents::GetOriginalDateTime() const {
    XpSingleLock lock(&GetLock());
    return LoadDate(kShootingDate);
}

void BbContents::SetOriginalDateTime(const XpDateTime& dateTime) {
    XpSingleLock lock(&GetLock());
    StoreDate(kShootingDate, dateTime);
}

// ---- camera values ---------------------------------------------------------------------------

XpStringT BbContents::GetMake() const {
    XpSingleLock lock(&GetLock());
    return data_.camera ? data_.camera->make : XpStringT();
}

void BbContents::SetMake(const XpStringT& make) {
    XpSingleLock lock(&GetLock());
    // The pair is shared, so it is replaced by one with the new make and the old model, never
    // changed in place.
    data_.camera = SharedCamera(make, data_.camera ? data_.camera->model : XpStringT());
}

XpStringT BbContents::GetModel() const {
    XpSingleLock lock(&GetLock());
    return data_.camera ? data_.camera->model : XpStringT();
}

void BbContents::SetModel(const XpStringT& model) {
    XpSingleLock lock(&GetLock());
    data_.camera = SharedCamera(data_.camera ? data_.camera->make : XpStringT(), model);
}

double BbContents::GetFocalLength() const {
    XpSingleLock lock(&GetLock());
    return data_.focalLength;
}

void BbContents::SetFocalLength(double millimetres) {
    XpSingleLock lock(&GetLock());
    data_.focalLength = millimetres;
    if (side_) {
        side_->focalLengthText = XpStringT();
    }
}

double BbContents::GetExposureTime() const {
    XpSingleLock lock(&GetLock());
    // A negative numerator marks an unknown time, reported as -1.0. With 1 and 125 the result is
    // 0.008.
    if (data_.exposureNumerator < 0) {
        return -1.0;
    }
    return static_cast<double>(data_.exposureNumerator) /
           static_cast<double>(data_.exposureDenominator);
}

void BbContents::GetExposureTimeFraction(int32_t* numerator, int32_t* denominator) const {
    XpSingleLock lock(&GetLock());
    // Either pointer may be null if the caller wants just one part. Unknown parts come out as the
    // negative values stored.
    if (numerator != nullptr) {
        *numerator = data_.exposureNumerator;
    }
    if (denominator != nullptr) {
        *denominator = data_.exposureDenominator;
    }
}

void BbContents::SetExposureTime(int32_t numerator, int32_t denominator) {
    XpSingleLock lock(&GetLock());
    data_.exposureNumerator = numerator;
    data_.exposureDenominator = denominator;
    if (side_) {
        side_->exposureText = XpStringT();
    }
}

double BbContents::GetFNumber() const {
    XpSingleLock lock(&GetLock());
    return data_.fNumber;
}

void BbContents::SetFNumber(double fNumber) {
    XpSingleLock lock(&GetLock());
    data_.fNumber = fNumber;
    if (side_) {
        side_->fNumberText = XpStringT();
    }
}

// Makes the text when first asked for and keeps it in the side block, which this call may
// therefore create. A negative number means unknown and gives an empty text. The exposure and
// f-number texts work the same way.
XpStringT BbContents::GetFocalLengthText() {
    XpSingleLock lock(&GetLock());
    if (data_.focalLength >= 0.0 && (!side_ || side_->focalLengthText.IsEmpty())) {
        Side().focalLengthText = SfFormatFocalLength(data_.focalLength);
    }
    return side_ ? side_->focalLengthText : XpStringT();
}

XpStringT BbContents::GetExposureTimeText() {
    XpSingleLock lock(&GetLock());
    if (data_.exposureDenominator >= 0 && (!side_ || side_->exposureText.IsEmpty())) {
        Side().exposureText =
            SfFormatExposureTime(data_.exposureNumerator, data_.exposureDenominator);
    }
    return side_ ? side_->exposureText : XpStringT();
}

XpStringT BbContents::GetFNumberText() {
    XpSingleLock lock(&GetLock());
    if (data_.fNumber >= 0.0 && (!side_ || side_->fNumberText.IsEmpty())) {
        Side().fNumberText = SfFormatFNumber(data_.fNumber);
    }
    return side_ ? side_->fNumberText : XpStringT();
}

int32_t BbContents::GetIsoSpeed() const {
    XpSingleLock lock(&GetLock());
    return data_.isoSpeed;
}

void BbContents::SetIsoSpeed(int32_t iso) {
    XpSingleLock lock(&GetLock());
    data_.isoSpeed = iso;
}

int32_t BbContents::GetFlash() const {
    XpSingleLock lock(&GetLock());
    return data_.flash;
}

void BbContents::SetFlash(int32_t flash) {
    XpSingleLock lock(&GetLock());
    data_.flash = flash;
}

XpGeoPosition BbContents::GetGpsPosition() const {
    XpSingleLock lock(&GetLock());
    return side_ ? side_->gpsPosition : XpGeoPosition();
}

void BbContents::SetGpsPosition(const XpGeoPosition& position) {
    XpSingleLock lock(&GetLock());
    if (side_ || position != XpGeoPosition()) {
        Side().gpsPosition = position;
    }
}

bool BbContents::GetImageSize(XpPointTemplate<int32_t>* size) const {
    XpSingleLock lock(&GetLock());
    // Both sides must be at least 1 for the size to count as known. On false the caller's variable
    // is left untouched.
    if (data_.imageSize.x < 1 || data_.imageSize.y < 1) {
        return false;
    }
    if (size != nullptr) {
        *size = data_.imageSize;
    }
    return true;
}

void BbContents::SetImageSize(const XpPointTemplate<int32_t>& size) {
    XpSingleLock lock(&GetLock());
    data_.imageSize = size;
}

// ---- user and database values ----------------------------------------------------------------

BbRanking BbContents::GetRanking() const {
    XpSingleLock lock(&GetLock());
    return data_.ranking;
}

void BbContents::SetRanking(BbRanking ranking) {
    XpSingleLock lock(&GetLock());
    data_.ranking = ranking;
}

XpStringT BbContents::GetComment() const {
    XpSingleLock lock(&GetLock());
    return side_ ? side_->comment : XpStringT();
}

void BbContents::SetComment(const XpStringT& comment) {
    XpSingleLock lock(&GetLock());
    if (side_ || !comment.IsEmpty()) {
        Side().comment = comment;
    }
}

int32_t BbContents::GetStatusFlag() const {
    XpSingleLock lock(&GetLock());
    return data_.statusFlag;
}

void BbContents::SetStatusFlag(int32_t flag) {
    XpSingleLock lock(&GetLock());
    data_.statusFlag = flag;
}

int32_t BbContents::GetMark() const {
    XpSingleLock lock(&GetLock());
    return mark_;
}

void BbContents::SetMark(int32_t mark) {
    XpSingleLock lock(&GetLock());
    mark_ = mark;
}

double BbContents::GetDuration() const {
    XpSingleLock lock(&GetLock());
    return data_.duration;
}

void BbContents::SetDuration(double seconds) {
    XpSingleLock lock(&GetLock());
    data_.duration = seconds;
}

// ---- pixmaps ---------------------------------------------------------------------------------

void BbContents::SetThumbnail(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&GetLock());
    // The keeper is told first, under the content id; null means removal. The node itself holds
    // just a weak reference, so the pixmap lives only as long as the keeper or someone else holds
    // it.
    if (keeper_) {
        if (pixmap) {
            keeper_->AddThumbnail(contentId_, pixmap);
        } else {
            keeper_->RemoveThumbnail(contentId_);
        }
    }
    if (!pixmap) {
        thumbnail_.reset();
    } else if (thumbnail_) {
        *thumbnail_ = pixmap;
    } else {
        thumbnail_ = std::make_unique<XpWeakPtr<XpPixmapBase>>(pixmap);
    }
}

// Must be called with the lock held, as it may free thumbnail_. Once the pixmap is gone the weak
// reference is dropped too, so that a node without a thumbnail keeps nothing but a null pointer.
XpSharedPtr<XpPixmapBase> BbContents::LockThumbnail() {
    if (!thumbnail_) {
        return NoPixmap();
    }
    XpSharedPtr<XpPixmapBase> pixmap = thumbnail_->Lock();
    if (!pixmap) {
        thumbnail_.reset();
    }
    return pixmap;
}

void BbContents::SetFineThumbnail(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&GetLock());
    if (keeper_) {
        if (pixmap) {
            keeper_->AddFineThumbnail(contentId_, pixmap);
        } else {
            keeper_->RemoveFineThumbnail(contentId_);
        }
    }
    // Null is stored only if the side block exists; without one there is no old reference to
    // clear. SetLargeImage does the same.
    if (side_ || pixmap) {
        Side().fineThumbnail = pixmap;
    }
}

void BbContents::SetLargeImage(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&GetLock());
    if (keeper_) {
        if (pixmap) {
            keeper_->AddLargeImage(contentId_, pixmap);
        } else {
            keeper_->RemoveLargeImage(contentId_);
        }
    }
    if (side_ || pixmap) {
        Side().largeImage = pixmap;
    }
}

XpSharedPtr<XpPixmapBase> BbContents::GetThumbnail() {
    XpSingleLock lock(&GetLock());
    XpSharedPtr<XpPixmapBase> pixmap = LockThumbnail();
    if (pixmap) {
        if (keeper_) {
            // Reports the use to the keeper only when the pixmap is still alive.
            keeper_->TouchThumbnail(contentId_);
        }
    } else if (thumbnailState_ > 0) {
        // A positive state cannot stand once the pixmap is gone, so it falls back to 0. Zero and
        // negative states are kept. GetThumbnailState makes the same correction.
        thumbnailState_ = 0;
    }
    return pixmap;
}

XpSharedPtr<XpPixmapBase> BbContents::GetFineThumbnail() {
    XpSingleLock lock(&GetLock());
    XpSharedPtr<XpPixmapBase> pixmap = side_ ? side_->fineThumbnail.Lock() : NoPixmap();
    if (pixmap && keeper_) {
        keeper_->TouchFineThumbnail(contentId_);
    }
    return pixmap;
}

XpSharedPtr<XpPixmapBase> BbContents::GetLargeImage() {
    XpSingleLock lock(&GetLock());
    XpSharedPtr<XpPixmapBase> pixmap = side_ ? side_->largeImage.Lock() : NoPixmap();
    if (pixmap && keeper_) {
        keeper_->TouchLargeImage(contentId_);
    }
    return pixmap;
}

int32_t BbContents::GetThumbnailState() {
    XpSingleLock lock(&GetLock());
    if (thumbnailState_ > 0 && !LockThumbnail()) {
        thumbnailState_ = 0;
    }
    return thumbnailState_;
}

void BbContents::SetThumbnailState(int32_t state) {
    XpSingleLock lock(&GetLock());
    thumbnailState_ = state;
}

bool BbContents::IsThumbnailDecoded() const {
    XpSingleLock lock(&GetLock());
    return thumbnailDecoded_;
}

void BbContents::SetThumbnailDecoded(bool decoded) {
    XpSingleLock lock(&GetLock());
    thumbnailDecoded_ = decoded;
}

void BbContents::ReleasePixmaps() {
    XpSingleLock lock(&GetLock());
    // The three setters take the lock again, which relies on it being re-entrant. Holding it
    // throughout means no other thread sees the pixmaps gone while the state still says otherwise.
    SetThumbnail(XpSharedPtr<XpPixmapBase>());
    SetFineThumbnail(XpSharedPtr<XpPixmapBase>());
    SetLargeImage(XpSharedPtr<XpPixmapBase>());
    thumbnailState_ = 0;
    thumbnailDecoded_ = false;
}

XpSharedPtr<BbPixmapKeeper> BbContents::GetPixmapKeeper() const {
    XpSingleLock lock(&GetLock());
    return keeper_;
}

void BbContents::SetPixmapKeeper(const XpSharedPtr<BbPixmapKeeper>& keeper) {
    XpSingleLock lock(&GetLock());
    // Pixmaps already set are not passed to the new keeper; it hears of those set from now on.
    keeper_ = keeper;
}

XpSharedPtr<BbContentsVideoThumbnailVector> BbContents::GetVideoThumbnails() const {
    XpSingleLock lock(&GetLock());
    switch (data_.scenes) {
        case SceneList::kNone:
            break;
        case SceneList::kEmpty:
            return EmptyScenes();
        case SceneList::kSide:
            // kSide is set only together with a list in the side block, so side_ is not tested
            // here. Code that sets one must set the other.
            return side_->videoThumbnails;
    }
    return NoScenes();
}

// Tells apart no list, an empty list and a list with entries, and only the last needs the side
// block. An empty list passed in is not kept itself: GetVideoThumbnails returns the shared empty
// one, so entries the caller adds to its own list later do not show here.
void BbContents::SetVideoThumbnails(const XpSharedPtr<BbContentsVideoThumbnailVector>& thumbnails) {
    XpSingleLock lock(&GetLock());
    if (side_) {
        side_->videoThumbnails = NoScenes();
    }
    if (!thumbnails) {
        data_.scenes = SceneList::kNone;
    } else if (thumbnails->empty()) {
        data_.scenes = SceneList::kEmpty;
    } else {
        Side().videoThumbnails = thumbnails;
        data_.scenes = SceneList::kSide;
    }
}

// Copies the values but not what makes the node itself: its name, content id, parent, location,
// keeper and pixmaps stay. A null or identical source does nothing.
void BbContents::CopyFrom(const XpSharedPtr<BbContents>& other) {
    if (!other || other.get() == this) {
        return;
    }
    // Taken from the other node under its lock, then stored under this one: never both at once.
    ContentData copy;
    int32_t copyMark = 0;
    std::unique_ptr<SideData> copySide;
    {
        XpSingleLock lock(&other->GetLock());
        copy = other->data_;
        copyMark = other->mark_;
        if (other->side_) {
            copySide = std::make_unique<SideData>();
            copySide->CopyContentFrom(*other->side_);
        }
    }
    XpSingleLock lock(&GetLock());
    data_ = std::move(copy);
    mark_ = copyMark;
    if (copySide) {
        Side().CopyContentFrom(*copySide);
    } else if (side_) {
        // The source has no side values, so old ones here must go. Copying from a default block
        // clears them and leaves this node's own fine thumbnail and large image in place.
        side_->CopyContentFrom(SideData());
    }
}

// ---- typed properties ------------------------------------------------------------------------

XpSharedPtr<BbPropertyBase> BbContents::GetProperty(int32_t id) {
    // Builds a new property object from the fields at each call, so changing the result does not
    // change the node. The text getters used below lock again inside this lock.
    XpSingleLock lock(&GetLock());
    switch (id) {
        case kBbPropertyMake:
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTag>(
                data_.camera ? data_.camera->make : XpStringT(), 0.0));
        case kBbPropertyModel:
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTag>(
                data_.camera ? data_.camera->model : XpStringT(), 0.0));
        case kBbPropertyFNumber:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyTiffTag>(GetFNumberText(), data_.fNumber));
        case kBbPropertyIsoSpeed: {
            XpStringT text;
            // An unknown speed gives an empty text but still passes its negative number on.
            if (data_.isoSpeed >= 0) {
                text.Format(u"%d", data_.isoSpeed);
            }
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyTiffTag>(text, data_.isoSpeed));
        }
        case kBbPropertyDateTaken:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyDateTime>(LoadDate(kShootingDate)));
        case kBbPropertyExposureTime:
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTagFraction>(
                GetExposureTimeText(), GetExposureTime(), data_.exposureNumerator,
                data_.exposureDenominator));
        case kBbPropertyFocalLength:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyTiffTag>(GetFocalLengthText(), data_.focalLength));
        case kBbPropertyFileName:
            // Gives a name that was set, or the derived one if GetFileName or GetFileNameInto has
            // been called; before that the text is empty. Reading the property does not itself
            // mark the name as taken.
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyString>(side_ && !side_->fileName.IsEmpty() ? side_->fileName
                                               : data_.fileNameTaken ? FileNameOfMainPath()
                                                                     : XpStringT()));
        case kBbPropertyFileType:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyInt32>(static_cast<int32_t>(data_.mainType)));
        case kBbPropertyModifiedDateTime:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyDateTime>(LoadDate(kModifiedDate)));
        case kBbPropertyFileSize:
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertySize>(data_.fileSize));
        case kBbPropertyImageSize: {
            const int32_t width = data_.imageSize.x;
            const int32_t height = data_.imageSize.y;
            // For 4000 by 3000 the text shows both sides and the number below is 12000000. The
            // product is taken as unsigned because it may pass 32 bits, and signed overflow is
            // undefined.
            const XpStringT text =
                width > 0 ? XfFormatString(u"StringFormat/SizeTimesSize", width, height)
                          : XpStringT();
            // A 32-bit product, as the sorters compare it; the unset size (-1, -1) gives 1.
            const int32_t area =
                static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTag>(text, area));
        }
        case kBbPropertyFlash: {
            XpStringT text;
            if (data_.flash >= 0) {
                // Bit 0 tells whether the flash fired and the other bits are ignored here: 25 is
                // odd and gives the first text, 16 the second.
                text = XfGetString((data_.flash & 1) != 0 ? u"InformationPanel/Flash/Used"
                                                          : u"InformationPanel/Flash/NotUsed");
            }
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyTiffTag>(text, data_.flash));
        }
        case kBbPropertyRanking:
            return XpSharedPtr<BbPropertyBase>(XpMakeShared<BbPropertyInt32>(data_.ranking));
        case kBbPropertyComment:
            return XpSharedPtr<BbPropertyBase>(
                XpMakeShared<BbPropertyString>(side_ ? side_->comment : XpStringT()));
        default: {
            // Ids without a field of their own are looked up among the objects from SetProperty,
            // and the stored object itself is returned, not a copy.
            if (!side_) {
                return XpSharedPtr<BbPropertyBase>();
            }
            const auto found = side_->properties.find(id);
            return found == side_->properties.end() ? XpSharedPtr<BbPropertyBase>() : found->second;
        }
    }
}

// An object stored under an id that GetProperty answers from a field is kept but not returned by
// it. A null pointer is stored as well, and HasProperty then says true.
void BbContents::SetProperty(int32_t id, const XpSharedPtr<BbPropertyBase>& property) {
    XpSingleLock lock(&GetLock());
    Side().properties[id] = property;
}

bool BbContents::HasProperty(int32_t id) const {
    XpSingleLock lock(&GetLock());
    return side_ && side_->properties.count(id) != 0;
}

// Takes over what the tags hold; null tags change nothing. A missing tag leaves the old value,
// except for the exposure time, which is reset. The lock is held throughout, and the setters
// called inside take it again.
void BbContents::SetFromTiffTags(const XpSharedPtr<XpTiffTagManager>& tags) {
    if (!tags) {
        return;
    }
    XpSingleLock lock(&GetLock());
    const SfTiffTagFormatter formatter(tags);
    if (const XpTiffTagDataBase* tag = tags->FindTag(kBbPropertyDateTaken, true)) {
        XpDateTime shooting;
        // The date is stored only if the whole text parses, so a malformed tag leaves the previous
        // one.
        if (shooting.Parse(tag->FormatValue(0), u"%04d:%02d:%02d %02d:%02d:%02d")) {
            StoreDate(kShootingDate, shooting);
        }
    }
    if (const XpTiffTagDataBase* tag = tags->FindTag(kBbPropertyMake, true)) {
        data_.camera =
            SharedCamera(tag->FormatValue(0), data_.camera ? data_.camera->model : XpStringT());
    }
    if (const XpTiffTagDataBase* tag = tags->FindTag(kBbPropertyModel, true)) {
        data_.camera =
            SharedCamera(data_.camera ? data_.camera->make : XpStringT(), tag->FormatValue(0));
    }
    if (tags->FindTag(kBbPropertyFocalLength, true) != nullptr) {
        SetFocalLength(formatter.GetNumericValue(kBbPropertyFocalLength));
    }
    const XpTiffTagDataBase* exposure = tags->FindTag(kSfTagExposureTime, true);
    // The type is tested before the cast, which is valid only for rational data, and the count
    // before the first value is read. A zero denominator is refused because GetExposureTime
    // divides by it.
    if (exposure != nullptr && exposure->GetType() == XpTiffTagTypeRational::kCode &&
        exposure->GetCount() > 0 &&
        static_cast<const XpTiffTagData<XpTiffTagTypeRational>*>(exposure)
                ->GetValues()[0]
                .denominator != 0) {
        const XpTiffRational value =
            static_cast<const XpTiffTagData<XpTiffTagTypeRational>*>(exposure)->GetValues()[0];
        SetExposureTime(static_cast<int32_t>(value.numerator),
                        static_cast<int32_t>(value.denominator));
    } else {
        // Without a usable tag both parts become negative, so that the getters report the time as
        // unknown.
        SetExposureTime(-1, -1);
    }
    if (tags->FindTag(kBbPropertyFNumber, true) != nullptr) {
        SetFNumber(formatter.GetNumericValue(kBbPropertyFNumber));
    }
    if (tags->FindTag(kBbPropertyIsoSpeed, true) != nullptr) {
        // Assigned directly: the ISO speed and the flash have no cached text to empty, unlike the
        // focal length and the f-number.
        data_.isoSpeed = static_cast<int32_t>(formatter.GetNumericValue(kBbPropertyIsoSpeed));
    }
    if (tags->FindTag(kSfTagFlash, true) != nullptr) {
        data_.flash = static_cast<int32_t>(formatter.GetNumericValue(kSfTagFlash));
    }
    XpGeoPosition position;
    if (tags->GetGeoPosition(&position)) {
        Side().gpsPosition = position;
    }
}

// ---- BbContentsItem --------------------------------------------------------------------------

BbContentsItem::BbContentsItem(const XpStringT& name, const XpSharedPtr<BbContents>& parent)
    : BbContents(name, parent, XpStringT(), LocationKept::kParentOnly) {}

BbContentsItem::BbContentsItem(const XpStringT& name, const XpSharedPtr<BbContents>& parent,
                               const XpStringT& path)
    : BbContents(name, parent, path, LocationKept::kParentOnly) {}

BbContentsItem::~BbContentsItem() = default;

// An item has no lock of its own but one of the shared set, so unrelated items may use the same
// one. Code that holds it must not lock another node.
XpCriticalSection& BbContentsItem::GetLock() const {
    return ItemLockAt(this);
}

void BbContentsItem::Accept(BbContentsVisitor& visitor) {
    // GetSelf runs without this node's lock, as it goes through the parent. The visitor gets null
    // if the parent is gone or does not list this name.
    visitor.Visit(GetSelf());
}

// ---- BbContentsComposite ---------------------------------------------------------------------

BbContentsComposite::BbContentsComposite(const XpStringT& name,
                                         const XpSharedPtr<BbContents>& parent)
    : BbContents(name, parent, XpStringT(), LocationKept::kWhole),
      children_(new BbContentsVector) {}

BbContentsComposite::~BbContentsComposite() = default;

// Holds this composite's lock while the search locks the children in turn, which is the allowed
// order. Returns null if no child has the name.
XpSharedPtr<BbContents> BbContentsComposite::FindChild(const XpStringT& name) {
    XpSingleLock lock(&GetLock());
    const auto found = children_->FindByName(name);
    return found == children_->end() ? XpSharedPtr<BbContents>() : *found;
}

// Returns the live list, not a copy: children added, removed or sorted later show in it, until
// RemoveAllChildren puts a new list in its place.
XpSharedPtr<BbContentsVector> BbContentsComposite::GetChildren() {
    XpSingleLock lock(&GetLock());
    return children_;
}

// Refuses null and a name that is already taken; the search goes through the children one by one,
// so adding many this way costs quadratic time. The child's parent is not set here.
int32_t BbContentsComposite::AddChild(const XpSharedPtr<BbContents>& child) {
    if (!child) {
        return kBbInvalidArgument;
    }
    XpSingleLock lock(&GetLock());
    if (children_->FindByName(child) != children_->end()) {
        return kBbChildExists;
    }
    children_->push_back(child);
    return kBbOk;
}

// Removes the first child that has the same name as the argument, which need not be the same
// object.
int32_t BbContentsComposite::RemoveChild(const XpSharedPtr<BbContents>& child) {
    XpSingleLock lock(&GetLock());
    const auto found = children_->FindByName(child);
    if (found == children_->end()) {
        return kBbNoSuchNode;
    }
    children_->erase(found);
    return kBbOk;
}

// Adds without looking for the name, so duplicates can get in. SortChildrenByName removes them
// afterwards.
int32_t BbContentsComposite::AppendChild(const XpSharedPtr<BbContents>& child) {
    if (!child) {
        return kBbInvalidArgument;
    }
    XpSingleLock lock(&GetLock());
    children_->push_back(child);
    return kBbOk;
}

void BbContentsComposite::SortChildrenByName() {
    XpSingleLock lock(&GetLock());
    // Names are read once, so the sort does not lock every child at every comparison.
    std::vector<std::pair<XpStringT, XpSharedPtr<BbContents>>> named;
    named.reserve(children_->size());
    for (const XpSharedPtr<BbContents>& child : *children_) {
        named.emplace_back(child ? child->GetName() : XpStringT(), child);
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Equal names are neighbours after the sort, so this drops all but one of each. Which one
    // stays is not defined, because std::sort does not keep the order of equal elements.
    const auto last = std::unique(named.begin(), named.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    named.erase(last, named.end());
    // The same list object is refilled, so holders of GetChildren's result see the new order. The
    // children stay alive meanwhile through the references in named.
    children_->clear();
    for (auto& entry : named) {
        children_->push_back(std::move(entry.second));
    }
}

void BbContentsComposite::SortChildren(const BbSortSpec& spec) {
    XpSingleLock lock(&GetLock());
    // Unlike the sort by name, this one reads the dates through the children's locks at each
    // comparison.
    std::sort(children_->begin(), children_->end(),
              BbContentsCompareBinary(spec.key, spec.ascending));
}

int32_t BbContentsComposite::RemoveAllChildren() {
    XpSharedPtr<BbContentsVector> fresh = XpMakeShared<BbContentsVector>();
    XpSingleLock lock(&GetLock());
    // Replaces the list instead of clearing it, so a caller that still holds the old one from
    // GetChildren keeps its entries.
    children_ = fresh;
    return kBbOk;
}

void BbContentsComposite::ReserveChildren(int32_t count) {
    XpSingleLock lock(&GetLock());
    // Zero and negative counts are ignored; a negative one would become a huge size in the cast.
    if (count > 0) {
        children_->reserve(static_cast<size_t>(count));
    }
}

void BbContentsComposite::Accept(BbContentsVisitor& visitor) {
    // Only the composite itself is visited here; going on to the children is left to the visitor.
    visitor.Visit(GetSelf());
}
