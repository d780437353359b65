/*
 * Shows the progress of a folder import in a small draggable window. The import reports through
 * OnImportProgress on its own thread, which only fills queue_ under lock_ and posts a message;
 * windows, timers and pictures are handled on the window's thread. There a start message shows the
 * window and starts the tick timer, each tick takes one waiting file and prepares its texts and
 * thumbnail, and OnPaint draws them. The end message starts a second timer that hides the window
 * and drops what still waits. Create must come first, as the reports need a window to post to.
 */
#include "ui/DlgFolderImporter.h"

#include <utility>

#include "framework/SfMonitorManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpFileType.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpPath.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpRegistry.h"
#include "platform/XpSpecialFolder.h"
#include "ui/SfPixmapButton.h"

namespace {

constexpr char16_t kSection[] = u"WindowPlacement";
constexpr char16_t kLeft[] = u"FolderImporter_Left";
constexpr char16_t kTop[] = u"FolderImporter_Top";

XpRect ToXpRect(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// The rectangle of a template control in the dialog's client coordinates; the control goes.
HostRect TakePlaceholder(HostDialog& dialog, uint32_t id) {
    HostWindow* control = dialog.GetDlgItem(id);
    // Without the control the result is an empty rectangle, which the callers keep as "no place
    // for this part".
    if (control == nullptr) {
        return HostRect{};
    }
    // Read before Destroy, as the control has no place to ask for afterwards.
    const HostRect screen = control->GetWindowRect();
    const HostPoint topLeft = dialog.ScreenToClient({screen.left, screen.top});
    control->Destroy();
    return HostRect{topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
}

}  // namespace

DlgFolderImporter::DlgFolderImporter() : HostDialog(kTemplateId) {}

DlgFolderImporter::~DlgFolderImporter() {
    // Destroyed here because virtual calls still reach this class's OnDestroy while this
    // destructor runs. In the base destructor they no longer would, and the progress sink would
    // stay registered.
    if (IsCreated()) {
        Destroy();
    }
}

bool DlgFolderImporter::Create(HostWindow* parent) {
    if (IsCreated()) {
        return true;
    }
    // Bound before the window is created, so that OnInitDialog finds the pointer set and can place
    // the button.
    closeButton_ = BindControl<SfPixmapButton>(kIdClose);
    if (!CreateModeless(parent)) {
        closeButton_ = nullptr;
        return false;
    }
    bool placed = false;
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForRead(kSection)}) {
        int32_t left = 0;
        int32_t top = 0;
        // The left value alone decides whether a stored position is used; without it the window
        // goes to the corner.
        if (XfRegistryReadLong(key.get(), kLeft, &left)) {
            (void)XfRegistryReadLong(key.get(), kTop, &top);
            const HostRect r = GetWindowRect();
            Move(HostRect{left, top, left + r.Width(), top + r.Height()});
            placed = true;
        }
    }
    if (!placed) {
        PlaceAtWorkAreaCorner();
    }
    // Registered last: from here on reports can arrive on another thread, and they post to this
    // window's handle.
    registered_ = RegisterImportProgressSink(this);
    return true;
}

void DlgFolderImporter::PlaceAtWorkAreaCorner() {
    SfMonitorManager monitors;
    monitors.Refresh();
    const int primary = monitors.GetPrimaryIndex();
    if (primary < 0) {
        return;
    }
    const XpRect work = monitors.GetWorkArea(primary);
    const HostRect r = GetWindowRect();
    // Puts the window in the bottom right corner. A window of 300 x 120 in a work area ending at
    // 1920, 1040 starts at 1620, 920.
    Move(HostRect{work.right - r.Width(), work.bottom - r.Height(), work.right, work.bottom});
}

bool DlgFolderImporter::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    font_ = GetFont();
    const HostRect client = GetClientRect();
    if (closeButton_ != nullptr) {
        closeButton_->SetBackgroundColor(kGradientTop);
        closeButton_->SetBitmapStrip(kBitmapClose);
        closeButton_->UpdateImages();
        const HostRect b = closeButton_->GetWindowRect();
        const int x = client.right - kCloseMargin - b.Width();
        closeButton_->Move(HostRect{x, kCloseMargin, x + b.Width(), kCloseMargin + b.Height()});
    }
    // These controls only mark places in the template. OnPaint draws the texts itself, over the
    // gradient.
    folderRect_ = TakePlaceholder(*this, kIdFolderText);
    fileRect_ = TakePlaceholder(*this, kIdFileText);
    return false;
}

void DlgFolderImporter::OnDestroy() {
    // Done before anything else is torn down. lock_ must not be held here: the call waits for a
    // running report, and that report may be waiting for the lock.
    if (registered_) {
        // Returns once no report runs in this window any more.
        (void)UnregisterImportProgressSink(this);
        registered_ = false;
    }
    // Saved while the window still exists and has a rectangle.
    SavePosition();
    HostDialog::OnDestroy();
    closeButton_ = nullptr;
}

void DlgFolderImporter::SavePosition() {
    // Positions can be negative, for example on a monitor left of the primary one. The cast keeps
    // the bits, so -200 is stored as 4294967096, and Create reads the value as signed.
    const HostRect r = GetWindowRect();
    if (const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(kSection)}) {
        (void)key->SetDword(kLeft, static_cast<uint32_t>(r.left));
        (void)key->SetDword(kTop, static_cast<uint32_t>(r.top));
    }
}

int32_t DlgFolderImporter::OnImportProgress(int32_t kind, const XpStringT& path) {
    uint32_t message = 0;
    {
        std::lock_guard<std::mutex> held(lock_);
        switch (kind) {
            case kHxImportProgressStart:
                queue_.clear();
                message = kMsgStarted;
                break;
            case kHxImportProgressFile: {
                // Only the newest folder's files are shown: an older folder's waiting ones go.
                XpStringT folder = XpPathGetDirectory(path);
                // With two files of folder A waiting, the first file of folder B removes both and
                // is then the only entry.
                if (folder != lastFolder_) {
                    queue_.clear();
                    lastFolder_ = std::move(folder);
                }
                // The picture is decoded by the tick that shows it, never here: the task
                // goes on at once. The wake-up does nothing itself (the tick takes what
                // waits), so only a file that finds the queue empty sends one.
                if (queue_.empty()) {
                    message = kMsgQueued;
                }
                queue_.push_back(Entry{path});
                break;
            }
            case kHxImportProgressEnd:
                message = kMsgEnded;
                break;
            default:
                return 0;
        }
    }
    // Posted after the lock is released, and posted rather than sent, so the import never waits
    // for the window's thread.
    if (message != 0) {
        (void)HostMessageQueue::Instance().Post(Handle(), message);
    }
    return 0;
}

size_t DlgFolderImporter::GetQueuedCount() const {
    std::lock_guard<std::mutex> held(lock_);
    return queue_.size();
}

intptr_t DlgFolderImporter::OnMessage(HostMessage& message) {
    switch (message.id) {
        case kMsgStarted:
            OnTaskStarted();
            return 0;
        case kMsgQueued:
            return 0;
        case kMsgEnded:
            OnTaskEnded();
            return 0;
        default:
            return HostDialog::OnMessage(message);
    }
}

void DlgFolderImporter::OnTaskStarted() {
    active_ = true;
    // Taken once only: the control is gone after the first call, and a second one would replace
    // the rectangle with an empty one.
    if (!thumbnailTaken_) {
        thumbnailRect_ = TakePlaceholder(*this, kIdThumbnail);
        thumbnailTaken_ = true;
    }
    shown_.reset();
    folderText_ = XpStringT();
    fileText_ = XpStringT();
    (void)KillTimer(kTimerTick);
    (void)KillTimer(kTimerEnd);
    endTimer_ = false;
    // A new task does not reset closedByUser_, so a window the user has closed stays hidden for
    // later imports too.
    if (!closedByUser_ && !IsVisible()) {
        // Shown without taking the focus from the frame.
        Show(HostShow::NoActivate);
    }
    // The task's start emptied the queue on its own thread; what it reported since then is
    // this task's and stays.
    ending_ = false;
    (void)SetTimer(kTimerTick, kTickMs);
    Invalidate();
}

void DlgFolderImporter::OnTaskEnded() {
    ending_ = true;
    // Keeps whether the timer really started, which lets OnTick try again if it did not.
    endTimer_ = SetTimer(kTimerEnd, kEndMs);
}

void DlgFolderImporter::OnTimer(uint32_t id) {
    if (id == kTimerTick) {
        OnTick();
    } else if (id == kTimerEnd) {
        OnEndTimer();
    } else {
        HostDialog::OnTimer(id);
    }
}

void DlgFolderImporter::OnTick() {
    // While hidden, nothing is taken or decoded; the entries wait until a new folder, a new task
    // or the end timer clears them.
    if (!IsVisible()) {
        return;
    }
    Entry entry;
    bool taken = false;
    bool empty = false;
    {
        // The lock covers only the removal of one entry. Decoding comes after it, since a slow
        // picture would otherwise hold up the importing thread.
        std::lock_guard<std::mutex> held(lock_);
        if (!queue_.empty()) {
            entry = std::move(queue_.front());
            queue_.pop_front();
            taken = true;
        }
        empty = queue_.empty();
    }
    if (taken) {
        XpStringT folder = XpGetSpecialFolderTitle(XpPathGetDirectory(entry.path));
        XpPathRemoveTrailingSeparator(folder);
        folderText_ = std::move(folder);
        fileText_ = XpPathGetFileName(entry.path);
        // A file without a JPEG extension clears the picture, so that the previous file's
        // thumbnail does not stand beside its name.
        shown_ = XpFormatCheckerIsJpegExtension(entry.path) ? MakeThumbnail(entry.path) : nullptr;
    }
    // Usually OnTaskEnded has the end timer running already; this is the second attempt for when
    // its SetTimer failed.
    if (empty && ending_ && !endTimer_) {
        endTimer_ = SetTimer(kTimerEnd, kEndMs);
    }
    Invalidate();
}

// Tries the thumbnail stored in the file first, which spares decoding the picture, and falls back
// to a reduced read. The result is resized to the box here, so that OnPaint can copy it without
// scaling. Null means that the file is shown by its texts alone.
std::unique_ptr<XpPixmapBase> DlgFolderImporter::MakeThumbnail(const XpStringT& path) {
    std::unique_ptr<XpPixmapBase> picture = reader_.ReadThumbnailFromPath(path);
    if (!picture) {
        picture = reader_.ReadReducedPixmapFromPath(path, 8, nullptr, true, true);
    }
    if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) {
        return nullptr;
    }
    const int boxWidth = thumbnailRect_.IsEmpty() ? kDefaultThumbnailSize : thumbnailRect_.Width();
    const int boxHeight =
        thumbnailRect_.IsEmpty() ? kDefaultThumbnailSize : thumbnailRect_.Height();
    int32_t width = 0;
    int32_t height = 0;
    XpFitSizeInside(picture->GetWidth(), picture->GetHeight(), boxWidth, boxHeight, width, height);
    if (width <= 0 || height <= 0 || XpPixmapResize(*picture, width, height) != kXpOk) {
        return nullptr;
    }
    return picture;
}

void DlgFolderImporter::OnEndTimer() {
    (void)KillTimer(kTimerTick);
    (void)KillTimer(kTimerEnd);
    endTimer_ = false;
    if (IsVisible()) {
        Show(HostShow::Hide);
    }
    {
        std::lock_guard<std::mutex> held(lock_);
        // Files not yet shown are given up. Forgetting the folder as well lets the next report
        // start afresh.
        queue_.clear();
        lastFolder_ = XpStringT();
    }
    active_ = false;
}

void DlgFolderImporter::CloseByUser() {
    // Only hides the window. It stays created and registered, and the flag keeps OnTaskStarted
    // from showing it again.
    closedByUser_ = true;
    if (IsVisible()) {
        Show(HostShow::Hide);
    }
}

void DlgFolderImporter::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdClose && code == HostNotify::kClicked) {
        CloseByUser();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

void DlgFolderImporter::OnOK() {
    // Enter does not close the window; only its button and Esc do.
}

void DlgFolderImporter::OnCancel() {
    CloseByUser();
}

bool DlgFolderImporter::OnEraseBackground(HostCanvas&) {
    // The paint covers every pixel.
    return true;
}

void DlgFolderImporter::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    if (client.IsEmpty()) {
        return;
    }
    // Everything is composed in memory and copied in one step, so no half-drawn state is visible,
    // which matters because the background is not erased.
    XpPixmapBgr24 back;
    if (back.Create(client.Width(), client.Height()) != kXpOk) {
        return;
    }
    const std::unique_ptr<HostCanvas> off = HostCanvas::ForPixmap(back);
    if (!off) {
        return;
    }
    const XpRect all = ToXpRect(client);
    off->FrameRect(all, kFrameColor);
    // Inset by one pixel on each side to leave the frame line standing.
    off->FillGradientV(XpRect(1, 1, all.right - 1, all.bottom - 1), kGradientTop, kGradientBottom);
    off->SelectFont(font_);
    off->SetTextColor(kTextColor);
    off->SetBackMode(HostBackMode::Transparent);
    constexpr uint32_t kLine =
        HostTextFlags::kSingleLine | HostTextFlags::kVCenter | HostTextFlags::kNoPrefix;
    (void)off->DrawText(folderText_.GetView(), ToXpRect(folderRect_),
                        kLine | HostTextFlags::kPathEllipsis);
    (void)off->DrawText(fileText_.GetView(), ToXpRect(fileRect_),
                        kLine | HostTextFlags::kEndEllipsis);
    if (shown_ && !thumbnailRect_.IsEmpty()) {
        int32_t width = 0;
        int32_t height = 0;
        XpFitSizeInside(shown_->GetWidth(), shown_->GetHeight(), thumbnailRect_.Width(),
                        thumbnailRect_.Height(), width, height);
        // Centres the picture in its box: 80 pixels in a width of 100 leave 10 on either side.
        const int x = thumbnailRect_.left + (thumbnailRect_.Width() - width) / 2;
        const int y = thumbnailRect_.top + (thumbnailRect_.Height() - height) / 2;
        off->DrawPixmap(XpPoint(x, y), *shown_, XpRect(0, 0, width, height));
    }
    if (closeButton_ != nullptr && closeButton_->IsCreated()) {
        const HostRect b = closeButton_->GetWindowRect();
        const HostPoint at = ScreenToClient({b.left, b.top});
        // The button paints itself. Without this exclusion the final copy would cover it with the
        // gradient.
        canvas.ExcludeClip(XpRect(at.x, at.y, at.x + b.Width(), at.y + b.Height()));
    }
    canvas.DrawPixmap(XpPoint(0, 0), back, all);
}

void DlgFolderImporter::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        HostDialog::OnMouseDown(button, mouse);
        return;
    }
    // The whole window drags: the window manager's move, else the window follows the
    // pointer itself.
    if (BeginSystemMove()) {
        return;
    }
    dragging_ = true;
    // Kept in screen coordinates, since client coordinates shift along with the window during the
    // drag.
    dragStart_ = ClientToScreen(mouse.point);
    dragRect_ = GetWindowRect();
    SetCapture();
}

void DlgFolderImporter::OnMouseMove(const HostMouse& mouse) {
    if (!dragging_) {
        HostDialog::OnMouseMove(mouse);
        return;
    }
    const HostPoint at = ClientToScreen(mouse.point);
    const int dx = at.x - dragStart_.x;
    const int dy = at.y - dragStart_.y;
    // Computed from the rectangle at the start of the drag, so no error adds up over many moves. A
    // pointer going from 500, 300 to 520, 290 takes a window at 100, 50 to 120, 40.
    Move(HostRect{dragRect_.left + dx, dragRect_.top + dy, dragRect_.right + dx,
                  dragRect_.bottom + dy});
}

void DlgFolderImporter::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (dragging_ && button == HostMouseButton::Left) {
        dragging_ = false;
        ReleaseCapture();
        return;
    }
    HostDialog::OnMouseUp(button, mouse);
}

void DlgFolderImporter::OnCaptureLost() {
    // Capture can be taken away with no button release arriving; the window would then go on
    // following the pointer.
    dragging_ = false;
    HostDialog::OnCaptureLost();
}
