/*
 * Shows one folder as a scrolling grid of tiles, folders before files, with pictures decoded on a
 * worker thread. Navigation ends in SetFolder, which swaps the folder and has RecreateViewWindow
 * list it. Painting drives the decoding: OnPaint draws the thumbnail or icon at hand, then queues
 * tiles still lacking a picture; the worker decodes them and posts results to OnThumbnail, which
 * repaints that tile. lock_ guards the queue, which both threads use; entries, thumbnails and
 * request marks belong to the UI thread. The generation number ties a request to its listing.
 */
#include "ui/ShellView.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "framework/SfSuiteEnvironment.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostIcon.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpFileType.h"
#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpImageIo.h"
#include "imaging/XpImageIoFactory.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"
#include "ui/ShellItem.h"
#include "ui/ShellItemFilter.h"

namespace {

constexpr int kIconSize = 48;
constexpr int kNameHeight = 22;
constexpr int kMargin = 8;
// Half a tile, so two line or wheel steps move the grid by one row.
constexpr int kWheelStep = ShellView::kTileHeight / 2;
// The rows kept beyond the visible ones, above and below, with their pictures.
constexpr int kKeptRows = 2;

// Bits 16 to 23 of the type code: 0x12345678 gives 0x34.
constexpr uint32_t kMovieSubtype(XpFileType type) {
    return (type >> 16) & 0xFF;
}

}  // namespace

// The result is sorted because Classify looks types up with a binary search; duplicates do no harm
// there. The loop walks `supported` while pushing into the copy, so growing the copy cannot
// invalidate the iteration.
std::vector<XpFileType> ShellView::BuildAcceptedTypes(const std::vector<XpFileType>& supported) {
    std::vector<XpFileType> types = supported;
    types.push_back(kXpFileTypeJpeg);
    types.push_back(kXpFileTypeKxa);
    auto added = [&](XpFileType type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    for (const XpFileType code : supported) {
        const uint32_t group = XpFileTypeGroup(code);
        const uint32_t kind = kMovieSubtype(code);
        if (group == 0x11) {
            // One code adds at most one type. With neither MPEG type present, a first code of kind
            // 2 adds kXpFileTypeMpeg, and it takes another code of kind 2 to reach the next branch
            // and add kXpFileTypeMpeg2.
            if ((kind == 1 || kind == 2) && !added(kXpFileTypeMpeg)) {
                types.push_back(kXpFileTypeMpeg);
            } else if (kind == 2 && !added(kXpFileTypeMpeg2)) {
                types.push_back(kXpFileTypeMpeg2);
            } else if (kind == 3 && !added(kXpFileTypeMp4)) {
                types.push_back(kXpFileTypeMp4);
            }
        } else if (group == 0x12 && !added(kXpFileTypeAvi)) {
            types.push_back(kXpFileTypeAvi);
        }
    }
    std::sort(types.begin(), types.end());
    return types;
}

ShellView::ShellView() {
    std::vector<XpFileType> supported;
    XpFormatCheckerGetSupportedTypes(&supported, SfGetSharedFolder());
    acceptedTypes_ = BuildAcceptedTypes(supported);
    folder_ = ShellGetFolderOfPidl(ShellPidl());
}

// Destroying the window normally stops the worker through OnDestroy, and the second StopWorker
// then returns at once. It matters when a worker is still recorded, since the thread uses this
// object's members.
ShellView::~ShellView() {
    Destroy();
    StopWorker();
}

bool ShellView::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    XP_DCHECK_ON_THREAD(thread_);
    HostCreateParams params;
    params.parent = parent;
    params.rect = rect;
    params.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kVScroll;
    params.controlId = id;
    return HostWindow::Create(params);
}

// The worker starts here and not in the constructor because it needs the window handle to post its
// results to.
int ShellView::OnCreate() {
    StartWorker();
    return 0;
}

void ShellView::OnDestroy() {
    StopWorker();
    HostWindow::OnDestroy();
}

int32_t ShellView::NavigateToPath(const XpStringT& path) {
    const XpSharedPtr<ShellFolder> folder = ShellGetFolderOfPath(this, path);
    if (!folder) {
        return kShellFail;
    }
    return SetFolder(folder, path, path);
}

// An item without a path is still navigable: SetFolder then tells folders apart by the display
// name.
int32_t ShellView::NavigateToItem(ShellItem* item) {
    if (item == nullptr || item->GetAbsolutePidl() == nullptr) {
        return kShellFail;
    }
    const XpSharedPtr<ShellFolder> folder = ShellGetFolderOfPidl(*item->GetAbsolutePidl());
    if (!folder) {
        return kShellFail;
    }
    return SetFolder(folder, item->GetPath(), item->GetDisplayName());
}

int32_t ShellView::SetFolder(const XpSharedPtr<ShellFolder>& folder, const XpStringT& path,
                             const XpStringT& name) {
    XP_DCHECK_ON_THREAD(thread_);
    // Asking for the folder already shown succeeds without listing it again; a fresh listing needs
    // RecreateViewWindow. The name is compared only when the path is empty.
    if ((path.IsEmpty() && name == currentName_) || (!path.IsEmpty() && path == currentPath_)) {
        return kShellOk;
    }
    // A folder that cannot be listed leaves the view where it was, so that a later attempt
    // at the same folder is tried again instead of counting as shown.
    XpStringT oldPath = currentPath_;
    XpStringT oldName = currentName_;
    XpSharedPtr<ShellFolder> oldFolder = folder_;
    currentPath_ = path;
    currentName_ = name;
    folder_ = folder;
    // The members are switched first because the listing reads folder_. On failure
    // RecreateViewWindow returns before touching the entries, so putting these three members back
    // restores the old state completely.
    const int32_t result = RecreateViewWindow(ShellFolderSettings());
    if (result < 0) {
        currentPath_ = oldPath;
        currentName_ = oldName;
        folder_ = oldFolder;
    }
    return result;
}

// Lists folder_ again and resets everything tied to tile positions. Both failure returns come
// before the first change, which SetFolder relies on.
int32_t ShellView::RecreateViewWindow(const ShellFolderSettings&) {
    XP_DCHECK_ON_THREAD(thread_);
    if (!folder_) {
        return kShellFail;
    }
    std::vector<std::string> names;
    if (folder_->EnumObjects(
            ShellEnum::kFolders | ShellEnum::kNonFolders | ShellEnum::kIncludeHidden, &names) !=
        kShellOk) {
        return kShellFail;
    }
    std::vector<Entry> folders;
    std::vector<Entry> files;
    for (const std::string& name : names) {
        Entry entry;
        if (Classify(name, &entry) != kShellOk) {
            continue;
        }
        (entry.folder ? folders : files).push_back(std::move(entry));
    }
    // Folders come first; within each group the order is the one EnumObjects gave, as nothing is
    // sorted here.
    folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                   std::make_move_iterator(files.end()));
    entries_ = std::move(folders);
    // Thumbnails and requests are keyed by tile index, which means another file after a new
    // listing. A decode begun under generation 4 that arrives when this is 5 is dropped by
    // OnThumbnail. The icon cache is keyed by icon name and can stay.
    ++generation_;
    ++listings_;
    scrollY_ = 0;
    thumbnails_.clear();
    requested_.clear();
    {
        // The worker pops from this queue, so even clearing it needs the lock.
        XpSingleLock lock(&lock_);
        queue_.clear();
    }
    UpdateScrollBar();
    Invalidate();
    return kShellOk;
}

int32_t ShellView::IncludeObject(const std::string& name) const {
    Entry entry;
    return Classify(name, &entry);
}

// Decides whether a name gets a tile. The entry is filled in only when kShellOk is returned; a
// refusal leaves it as it was.
int32_t ShellView::Classify(const std::string& name, Entry* entry) const {
    if (!folder_) {
        return kShellFalse;
    }
    const uint32_t bits = folder_->GetAttributesOf(name);
    if (bits & ShellAttr::kFolder) {
        // The filter applies to folders alone, and without one every folder is kept. Files are
        // judged below by the accepted types.
        if (filter_ != nullptr &&
            (filter_->IsRefusedByAttributes(bits) || filter_->IsExcludedPidl(*folder_, name) ||
             !filter_->AcceptFolder(*folder_, name))) {
            return kShellFalse;
        }
        entry->name = XpFromUtf8(name);
        entry->folder = true;
        entry->type = kXpFileTypeFolder;
        return kShellOk;
    }
    if (!(bits & ShellAttr::kFileSystem)) {
        return kShellFalse;
    }
    // The name within the folder decides by its extension alone.
    XpStringT wide = XpFromUtf8(name);
    const XpFileType type = XpFormatCheckerGetTypeByExtension(wide);
    if (!std::binary_search(acceptedTypes_.begin(), acceptedTypes_.end(), type)) {
        return kShellFalse;
    }
    entry->name = std::move(wide);
    entry->folder = false;
    entry->type = type;
    return kShellOk;
}

std::vector<XpStringT> ShellView::GetItemNames() const {
    std::vector<XpStringT> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        names.push_back(entry.name);
    }
    return names;
}

// At least one column, however narrow the window, because GetTileRect and UpdateScrollBar divide
// by this.
int ShellView::Columns() const {
    return std::max(1, (GetClientRect().Width() - kMargin) / kTileWidth);
}

int ShellView::FirstVisibleRow() const {
    return scrollY_ / kTileHeight;
}

// The two extra rows cover the partly visible ones at both edges. A client 2.5 tiles high,
// scrolled by 0.9 of a tile, spans 0.9 to 3.4 and so touches rows 0 to 3: 2 + 2 = 4.
int ShellView::VisibleRows() const {
    return GetClientRect().Height() / kTileHeight + 2;
}

// The picture square in client coordinates, centred across the tile; the name is drawn below it,
// outside this rectangle. With 3 columns, index 7 falls in column 1 of row 2.
HostRect ShellView::GetTileRect(int index) const {
    const int columns = Columns();
    const int x = kMargin + (index % columns) * kTileWidth + (kTileWidth - kThumbnailSize) / 2;
    const int y = kMargin + (index / columns) * kTileHeight - scrollY_;
    return {x, y, x + kThumbnailSize, y + kThumbnailSize};
}

// Counts visible files without a thumbnail entry. A null entry, left by a failed decode or a
// movie, counts as finished.
int ShellView::GetPendingThumbnailCount() const {
    const int columns = Columns();
    const int first = FirstVisibleRow() * columns;
    const int last =
        std::min<int>(static_cast<int>(entries_.size()), first + VisibleRows() * columns);
    int pending = 0;
    for (int i = first; i < last; ++i) {
        if (!entries_[static_cast<size_t>(i)].folder && thumbnails_.count(i) == 0) {
            ++pending;
        }
    }
    return pending;
}

void ShellView::UpdateScrollBar() {
    // Rounds up so that a partly filled last row can be reached: 7 entries in 3 columns give (7 +
    // 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(entries_.size()) + Columns() - 1) / Columns();
    HostScrollInfo info;
    info.min = 0;
    info.max = std::max(0, rows * kTileHeight + kMargin - 1);
    info.page = static_cast<uint32_t>(std::max(0, GetClientRect().Height()));
    info.pos = scrollY_;
    // The position the bar answers with replaces the wanted one, so tiles are drawn where the bar
    // stands, also after the content has become shorter.
    scrollY_ = SetScrollInfo(HostBar::Vertical, info);
}

void ShellView::OnSize(HostSizeKind kind, int cx, int cy) {
    HostWindow::OnSize(kind, cx, cy);
    // The width sets the number of columns and thereby the number of rows, so the range is worked
    // out again. Thumbnails keep their indexes and stay valid.
    UpdateScrollBar();
    Invalidate();
}

void ShellView::OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    if (bar != nullptr) {
        return;
    }
    const int page = std::max(1, GetClientRect().Height());
    int y = scrollY_;
    switch (code) {
        case HostScrollCode::LineUp:
            y -= kWheelStep;
            break;
        case HostScrollCode::LineDown:
            y += kWheelStep;
            break;
        case HostScrollCode::PageUp:
            y -= page;
            break;
        case HostScrollCode::PageDown:
            y += page;
            break;
        case HostScrollCode::ThumbTrack:
        case HostScrollCode::ThumbPosition:
            y = trackPos;
            break;
        case HostScrollCode::Top:
            y = 0;
            break;
        case HostScrollCode::Bottom:
            // A position far beyond the content; the value SetScrollPos returns below is the one
            // that is used.
            y = 1 << 30;
            break;
        default:
            return;
    }
    scrollY_ = SetScrollPos(HostBar::Vertical, std::max(0, y));
    Invalidate();
}

bool ShellView::OnMouseWheel(const HostMouse&, int delta) {
    // Only the sign of delta counts: 120 and 240 both move by one kWheelStep.
    OnVScroll(delta > 0 ? HostScrollCode::LineUp : HostScrollCode::LineDown, 0, nullptr);
    return true;
}

void ShellView::OnMouseDown(HostMouseButton button, const HostMouse&) {
    // A press only takes the focus; nothing is selected or opened.
    if ((button == HostMouseButton::Left || button == HostMouseButton::Right) &&
        GetFocus() != Handle()) {
        SetFocus();
    }
}

// Empty overrides, so that HostWindow's own handling of these events does not run.
void ShellView::OnMouseUp(HostMouseButton, const HostMouse&) {}
void ShellView::OnMouseDoubleClick(HostMouseButton, const HostMouse&) {}

bool ShellView::OnKeyDown(HostKey, HostModifiers) {
    return true;
}

bool ShellView::OnKeyUp(HostKey, HostModifiers) {
    return true;
}

bool ShellView::OnChar(char16_t) {
    return true;
}

uint32_t ShellView::WantedKeys() const {
    return HostWantedKeys::kArrows | HostWantedKeys::kChars;
}

void ShellView::OnContextMenu(HostWindow*, HostPoint) {}

bool ShellView::OnSetCursor(const HostHitArea& area) {
    // With the focus in the view, the pointer over the client area shows the No shape; otherwise
    // the base class chooses.
    if (area.hit == HostHitArea::kClient && GetFocus() == Handle()) {
        HostCursor::Set(HostCursor(HostCursorShape::No));
        return true;
    }
    return HostWindow::OnSetCursor(area);
}

// Icon names are worked out once per entry, and pictures are shared by all entries with the same
// name. The returned picture stays owned by icons_ and may be null.
const XpPixmapBase* ShellView::IconFor(Entry& entry) {
    if (entry.icon.empty()) {
        entry.icon = entry.folder
                         ? std::string("folder")
                         : HostIcon::ThemeNameForFile(XpPathCombine(currentPath_, entry.name));
    }
    const std::string& name = entry.icon;
    auto it = icons_.find(name);
    if (it == icons_.end()) {
        auto picture = std::make_unique<XpPixmapBgraHeap>();
        HostIcon icon = HostIcon::FromThemeName(name);
        if (icon.IsNull()) {
            // The generic picture is stored under the name first asked for, so the failed theme
            // lookup is not repeated.
            icon = HostIcon::FromThemeName("text-x-generic");
        }
        if (!icon.ToPixmap({kIconSize, kIconSize}, picture.get())) {
            // Null is cached as well, so an icon that cannot be rendered is not tried again at
            // each paint.
            picture.reset();
        }
        it = icons_.emplace(name, std::move(picture)).first;
    }
    return it->second.get();
}

void ShellView::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    canvas.FillRect(XpRect(client.left, client.top, client.right, client.bottom),
                    HostSysColor::Window);
    canvas.SelectFont(HostFonts::Stock(HostStockFont::Gui));
    canvas.SetTextColor(HostSysColors::Get(HostSysColor::WindowText));
    canvas.SetBackMode(HostBackMode::Transparent);
    const int columns = Columns();
    const int first = FirstVisibleRow() * columns;
    const int last =
        std::min<int>(static_cast<int>(entries_.size()), first + VisibleRows() * columns);
    for (int i = first; i < last; ++i) {
        Entry& entry = entries_[static_cast<size_t>(i)];
        const HostRect tile = GetTileRect(i);
        const auto found = thumbnails_.find(i);
        const XpPixmapBase* picture =
            found != thumbnails_.end() && found->second ? found->second.get() : nullptr;
        if (picture == nullptr) {
            picture = IconFor(entry);
        }
        if (picture != nullptr) {
            // A picture larger than the square is cropped to its top left part; a smaller one is
            // centred.
            const int w = std::min(picture->GetWidth(), kThumbnailSize);
            const int h = std::min(picture->GetHeight(), kThumbnailSize);
            canvas.DrawPixmap(
                XpPoint(tile.left + (kThumbnailSize - w) / 2, tile.top + (kThumbnailSize - h) / 2),
                *picture, XpRect(0, 0, w, h));
        }
        const XpRect label(tile.left - (kTileWidth - kThumbnailSize) / 2 + 2, tile.bottom + 2,
                           tile.right + (kTileWidth - kThumbnailSize) / 2 - 2,
                           tile.bottom + 2 + kNameHeight);
        canvas.DrawText(entry.name.GetView(), label,
                        HostTextFlags::kCenter | HostTextFlags::kSingleLine |
                            HostTextFlags::kEndEllipsis | HostTextFlags::kNoPrefix);
    }
    // Comes last so that the tiles are drawn before decoding is asked for. A finished thumbnail
    // causes another paint, but its entry in thumbnails_ keeps it from being requested again.
    RequestVisibleThumbnails();
}

// Brings the kept pictures and the queue in line with the scroll position. With 3 columns, first
// visible row 5 and 4 visible rows, the kept range is rows 3 to 10, indexes 9 to 32, cut off at
// the number of entries.
void ShellView::RequestVisibleThumbnails() {
    const int columns = Columns();
    const int firstRow = std::max(0, FirstVisibleRow() - kKeptRows);
    const int first = firstRow * columns;
    const int last = std::min<int>(static_cast<int>(entries_.size()),
                                   (FirstVisibleRow() + VisibleRows() + kKeptRows) * columns);
    // Pictures of tiles far from the visible rows are let go.
    std::erase_if(thumbnails_, [&](const auto& t) { return t.first < first || t.first >= last; });
    // Dropping the mark lets a tile be requested again when it scrolls back, and makes OnThumbnail
    // ignore a result that arrives in the meantime.
    std::erase_if(requested_, [&](const auto& r) {
        return (r.first < first || r.first >= last) && thumbnails_.count(r.first) == 0;
    });
    std::vector<Request> wanted;
    for (int i = first; i < last; ++i) {
        const Entry& entry = entries_[static_cast<size_t>(i)];
        if (entry.folder || thumbnails_.count(i) != 0 || requested_.count(i) != 0) {
            continue;
        }
        if (entry.type & kXpFileTypeFamilyMovie) {
            // A movie shows its type's icon.
            thumbnails_[i] = nullptr;
            continue;
        }
        requested_[i] = true;
        wanted.push_back({generation_, i, XpPathCombine(currentPath_, entry.name)});
    }
    if (wanted.empty()) {
        return;
    }
    XpSingleLock lock(&lock_);
    // Requests for tiles no longer near the view go first.
    std::erase_if(queue_, [&](const Request& r) {
        return r.generation != generation_ || r.index < first || r.index >= last;
    });
    queue_.insert(queue_.end(), wanted.begin(), wanted.end());
    // Signalled with the lock still held. The worker clears the signal under the same lock after
    // finding the queue empty, so it cannot wipe out the wake-up for requests just added.
    wake_.SetSignaled(true);
}

// Takes a result on the UI thread. A matching generation means the entries are unchanged, so the
// index still names the same file. If a tile was requested twice, the first result removes the
// mark and the second is ignored. A null picture is stored too and leaves the icon showing.
void ShellView::OnThumbnail(uint64_t generation, int index, std::shared_ptr<XpPixmapBase> picture) {
    if (generation != generation_ || requested_.count(index) == 0) {
        return;
    }
    requested_.erase(index);
    thumbnails_[index] = std::move(picture);
    const HostRect tile = GetTileRect(index);
    Invalidate(&tile, false);
}

void ShellView::StartWorker() {
    if (worker_ != nullptr) {
        return;
    }
    // Must be cleared before the thread exists, or a worker started after an earlier stop would
    // leave its loop at once.
    stop_.store(false);
    worker_ = XpThread::Create([this, window = Handle()]() { return RunDecodeLoop(window); });
}

void ShellView::StopWorker() {
    if (worker_ == nullptr) {
        return;
    }
    // The flag goes up before the wake-up: if the worker clears the signal just afterwards, its
    // next loop test already sees the flag. The join waits for a decode in progress, which is not
    // interrupted.
    stop_.store(true);
    wake_.SetSignaled(true);
    if (XpThread::Join(worker_) == 0) {
        // Forgotten only after a successful join; otherwise StartWorker would create a second
        // thread beside the first.
        worker_ = nullptr;
    }
}

// Runs on the worker thread and uses none of the view's state. Null stands for any failure, and an
// exception derived from std::exception ends here and not in the thread.
std::shared_ptr<XpPixmapBase> ShellView::Decode(const XpStringT& path) {
    // A file that cannot be decoded, for whatever reason, shows its type's icon.
    try {
        const XpSharedPtr<XpImageIo> io = XpImageIoCreateForPath(path);
        if (!io) {
            return nullptr;
        }
        std::unique_ptr<XpPixmapBase> decoded = io->ReadThumbnailFromPath(path);
        // An embedded thumbnail larger than the tile is not used: the fitted decode is.
        if (!decoded || decoded->GetWidth() > kThumbnailSize ||
            decoded->GetHeight() > kThumbnailSize) {
            decoded = io->ReadFittedPixmapFromPath(
                path, XpPointTemplate<int32_t>(kThumbnailSize, kThumbnailSize), nullptr, true,
                true);
        }
        return decoded;
    } catch (const std::exception&) {
        return nullptr;
    }
}

uint32_t ShellView::RunDecodeLoop(HostWindowHandle window) {
    while (!stop_.load()) {
        (void)wake_.Lock();
        Request request;
        {
            // Held just long enough to take one request, so that painting does not wait for a
            // decode.
            XpSingleLock lock(&lock_);
            if (queue_.empty()) {
                wake_.SetSignaled(false);
                continue;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        std::shared_ptr<XpPixmapBase> picture = Decode(request.path);
        // Checked again because a decode can take long: once a stop is asked for, no further call
        // on this view is posted.
        if (stop_.load()) {
            break;
        }
        // The thumbnail maps are changed on the UI thread alone, so the result travels as a posted
        // call, with the generation and index copied from the request for OnThumbnail to check.
        HostMessageQueue::Instance().PostCall(
            window, [this, generation = request.generation, index = request.index,
                     picture = std::move(picture)]() mutable {
                OnThumbnail(generation, index, std::move(picture));
            });
    }
    return 0;
}
