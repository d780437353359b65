// States of the print preview controller:
//   none      - mode 0: no pages; the page count is 0 and the document name "Orvanta".
//   list      - mode 1 (SetContents): the pages are the contents of the list, the first one
//               current. A page change (SetCurrentPage, SetCurrentContent) or the dialog's own
//               request (RequestPreviewForCurrent) drops the loaded picture, sets the requested
//               path, counts the request in the request flag and wakes the loader once.
//   viewer    - mode 2 (SetViewerPicture): one page, a cropped copy of the viewer's picture with
//               a content made for it. With a viewer link the copy is taken again when the
//               viewer reports a changed picture (20035, on a dispatcher thread) and before a
//               print job (PreparePages, on the print thread).
// The loader (one round per wake):
//   waiting   - on the semaphore, without limit.
//   skipped   - a round that finds no request newer than the one it took last decodes nothing
//               (wakes for requests that an earlier round already served).
//   decoding  - outside the lock, the requested file at full size, upright, in sRGB.
//   stored    - the request (path and flag) is still the current one: the picture becomes the
//               loaded picture and 40020 goes to the window. A replaced request's picture, or a
//               decode that ends after the stop, is thrown away; a file that cannot be decoded
//               leaves the loaded picture empty (the dialog shows the thumbnail).
//   stopped   - the destructor's stop flag and one release end the loop; a decode under way
//               finishes first.
#include "output/FfViewPrintPreview.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "browser/core/BbCore.h"
#include "framework/FfApplication.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfViewProgress.h"
#include "imaging/XpPixmapTransform.h"
#include "output/IFfPrintViewerLink.h"
#include "platform/XpDCheck.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"
#include "viewer/DecodeCompleteResult.h"

namespace {

constexpr char16_t kConfirmKey[] = u"Messages/DocumentPrint/Confirm";
constexpr char16_t kNotDisplayedAgainKey[] = u"Messages/NotDisplayedAgain";
constexpr char16_t kConfirmCheckFlag[] = u"Print/Confirm";
constexpr char16_t kNameHyphenNameKey[] = u"StringFormat/NameHyphenName";
constexpr char16_t kDefaultDocumentName[] = u"Orvanta";

// The browser core's pixmap keeper; empty without an application.
XpSharedPtr<BbPixmapKeeper> CorePixmapKeeper() {
    FfApplication* application = FfGetApplication();
    if (application == nullptr || application->GetCore() == nullptr) {
        return XpSharedPtr<BbPixmapKeeper>();
    }
    return application->GetCore()->GetPixmapKeeper();
}

// The rectangle within the picture; the whole picture for one that lies outside it.
XpRect ClampToPicture(const XpRect& rectangle, const XpPixmapBase& picture) {
    const XpRect clamped(std::max(rectangle.left, 0), std::max(rectangle.top, 0),
                         std::min(rectangle.right, picture.GetWidth()),
                         std::min(rectangle.bottom, picture.GetHeight()));
    return clamped.IsEmpty() ? XpRect(0, 0, picture.GetWidth(), picture.GetHeight()) : clamped;
}

}  // namespace

FfViewPrintPreview::FfViewPrintPreview() : FfViewPrintPreview(BbFileIoDefaultServices()) {}

FfViewPrintPreview::FfViewPrintPreview(BbFileIoServices services)
    : XfView(Registration::kByMaker), fileIo_(services), loaderFileIo_(std::move(services)) {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    loader_ = XpThread::Create(&FfViewPrintPreviewThreadProc, this);
    if (loader_ != nullptr) {
        (void)loader_->LowerPriority();
    }
}

// Runs where the last share is released: on the UI thread, or on a dispatcher thread right after
// a delivery to the controller that was under way at the release. The members go afterwards in
// the reverse of their declaration.
FfViewPrintPreview::~FfViewPrintPreview() {
    stop_.store(true);
    (void)wakeSemaphore_.Unlock();
    if (loader_ != nullptr) {
        (void)XpThread::Join(loader_);
        loader_ = nullptr;
    }
}

int32_t FfViewPrintPreview::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return 0;
    }
    switch (notification->GetId()) {
        case kXfIdCancelRequest:
        case kFfNotifyPrintPreviewLoaded:
            (void)SendToUI(notification);
            notification->SetHandled(true);
            break;
        case kFfNotifyDecodeComplete:
            if (RetakeViewerPicture(ViewerWait::kNone)) {
                (void)SendToUI(notification);
                notification->SetHandled(true);
            }
            break;
        default:
            break;
    }
    return 0;
}

void FfViewPrintPreview::WakeLoader() {
    (void)wakeSemaphore_.Unlock();
}

// ---- the page source

XpSharedPtr<BbContents> FfViewPrintPreview::PageContentsLocked(int32_t index) const {
    lock_.AssertHeld();
    if (mode_ != kFfPrintPreviewList || index < 0 ||
        index >= static_cast<int32_t>(contents_.size())) {
        return XpSharedPtr<BbContents>();
    }
    return contents_[static_cast<size_t>(index)];
}

int32_t FfViewPrintPreview::GetPageCount() const {
    XpSingleLock lock(&lock_);
    if (mode_ == kFfPrintPreviewList) {
        return static_cast<int32_t>(contents_.size());
    }
    return viewerPicture_ ? 1 : 0;
}

bool FfViewPrintPreview::IsSinglePicture() const {
    XpSingleLock lock(&lock_);
    return mode_ == kFfPrintPreviewViewerPicture;
}

XpStringT FfViewPrintPreview::GetPagePath(int32_t index) const {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbContents> page = PageContentsLocked(index);
    return page ? page->GetFilePath() : XpStringT();
}

XpDateTime FfViewPrintPreview::GetPageDate(int32_t index) const {
    XpSingleLock lock(&lock_);
    if (mode_ == kFfPrintPreviewViewerPicture) {
        return currentContent_ ? currentContent_->GetOriginalDateTime() : XpDateTime();
    }
    const XpSharedPtr<BbContents> page = PageContentsLocked(index);
    return page ? page->GetOriginalDateTime() : XpDateTime();
}

XpSharedPtr<XpPixmapBase> FfViewPrintPreview::GetPagePixmap(int32_t index, bool convert) {
    XpStringT path;
    {
        XpSingleLock lock(&lock_);
        if (mode_ == kFfPrintPreviewViewerPicture) {
            return viewerPicture_;
        }
        const XpSharedPtr<BbContents> page = PageContentsLocked(index);
        if (!page) {
            return XpSharedPtr<XpPixmapBase>();
        }
        path = page->GetFilePath();
    }
    return path.IsEmpty() ? XpSharedPtr<XpPixmapBase>() : fileIo_.ReadFullImage(path, convert);
}

int32_t FfViewPrintPreview::GetPageColorSpace(int32_t index) {
    const XpStringT path = GetPagePath(index);
    return path.IsEmpty() ? 1 : fileIo_.GetColorSpace(path);
}

void FfViewPrintPreview::PreparePages() {
    (void)RetakeViewerPicture(ViewerWait::kUntilIdle);
}

bool FfViewPrintPreview::RetakeViewerPicture(ViewerWait wait) {
    IFfPrintViewerLink* link = nullptr;
    XpSharedPtr<BbContents> current;
    XpRect rectangle;
    {
        XpSingleLock lock(&lock_);
        link = link_;
        current = currentContent_;
        rectangle = viewerRectangle_;
    }
    if (link == nullptr) {
        return false;
    }
    if (wait == ViewerWait::kUntilIdle) {
        link->WaitUntilIdle();
    }
    SetViewerPicture(current, link->GetCurrentPicture(), rectangle);
    return true;
}

// ---- navigation

XpSharedPtr<BbContents> FfViewPrintPreview::GetCurrentContent() const {
    XpSingleLock lock(&lock_);
    return currentContent_;
}

int32_t FfViewPrintPreview::IndexOfLocked(const BbContents* contents) const {
    lock_.AssertHeld();
    const auto found = std::find_if(
        contents_.begin(), contents_.end(),
        [contents](const XpSharedPtr<BbContents>& page) { return page.get() == contents; });
    return static_cast<int32_t>(found - contents_.begin());
}

int32_t FfViewPrintPreview::GetCurrentIndex() const {
    XpSingleLock lock(&lock_);
    return mode_ == kFfPrintPreviewList ? IndexOfLocked(currentContent_.get()) : 0;
}

void FfViewPrintPreview::SetCurrentPage(int32_t index) {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    {
        XpSingleLock lock(&lock_);
        const XpSharedPtr<BbContents> page = PageContentsLocked(index);
        if (!page || index == IndexOfLocked(currentContent_.get())) {
            return;
        }
        currentContent_ = page;
    }
    RequestPreviewForCurrent();
}

void FfViewPrintPreview::SetCurrentContent(const XpSharedPtr<BbContents>& contents) {
    int32_t index = 0;
    {
        XpSingleLock lock(&lock_);
        index = IndexOfLocked(contents.get());
    }
    SetCurrentPage(index);
}

void FfViewPrintPreview::RequestPreviewForCurrent() {
    {
        XpSingleLock lock(&lock_);
        if (mode_ != kFfPrintPreviewList) {
            return;
        }
        loadedPicture_.Reset();
        requestedPath_ = currentContent_ ? currentContent_->GetFilePath() : XpStringT();
        ++requestFlag_;
    }
    WakeLoader();
}

XpSharedPtr<XpPixmapBase> FfViewPrintPreview::GetPreviewPixmap() const {
    XpSingleLock lock(&lock_);
    return mode_ == kFfPrintPreviewList ? loadedPicture_ : viewerPicture_;
}

XpSharedPtr<XpPixmapBase> FfViewPrintPreview::GetPreviewThumbnail() {
    XpSharedPtr<BbContents> current;
    {
        XpSingleLock lock(&lock_);
        if (viewerPicture_) {
            return viewerPicture_;
        }
        current = currentContent_;
    }
    if (!current) {
        return XpSharedPtr<XpPixmapBase>();
    }
    XpSharedPtr<XpPixmapBase> thumbnail = current->GetThumbnail();
    if (thumbnail) {
        return thumbnail;
    }
    const XpStringT path = current->GetFilePath();
    if (path.IsEmpty()) {
        return thumbnail;
    }
    thumbnail = fileIo_.ReadEmbeddedThumbnail(path);
    if (thumbnail) {
        current->SetThumbnail(thumbnail);
    }
    return thumbnail;
}

// ---- set-up

void FfViewPrintPreview::SetContents(BbContentsVector& contents) {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    XpSingleLock lock(&lock_);
    mode_ = kFfPrintPreviewList;
    contents_.swap(contents);
    currentContent_ = contents_.empty() ? XpSharedPtr<BbContents>() : contents_.front();
}

void FfViewPrintPreview::SetViewerLink(IFfPrintViewerLink* link) {
    XpSingleLock lock(&lock_);
    link_ = link;
}

void FfViewPrintPreview::SetViewerPicture(const XpSharedPtr<BbContents>& contents,
                                          const XpSharedPtr<XpPixmapBase>& picture,
                                          const XpRect& rectangle) {
    if (!contents || !picture || picture->IsEmpty()) {
        return;
    }
    // The copy and its crop are made outside the lock; readers keep the previous picture
    // meanwhile. A picture the crop cannot take (not 24-bit) is kept whole.
    std::unique_ptr<XpPixmapBase> copy = picture->Clone();
    if (copy == nullptr || copy->IsEmpty()) {
        return;
    }
    const XpRect crop = ClampToPicture(rectangle, *copy);
    if (crop.GetWidth() != copy->GetWidth() || crop.GetHeight() != copy->GetHeight()) {
        (void)XpPixmapCrop(*copy, crop.left, crop.top, crop.right, crop.bottom);
    }
    const XpSharedPtr<XpPixmapBase> page(copy.release());

    const XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(
        contents->GetName(), contents->GetParent(), contents->GetFilePath());
    item->SetPixmapKeeper(CorePixmapKeeper());
    item->SetThumbnail(page);
    item->SetThumbnailState(1);
    item->SetThumbnailDecoded(true);
    item->SetFilePathAt(contents->GetFilePathAt(0), 0);
    item->SetFileTypeAt(contents->GetFileTypeAt(0), 0);
    item->SetOriginalDateTime(contents->GetOriginalDateTime());
    item->SetImageSize(XpPointTemplate<int32_t>(page->GetWidth(), page->GetHeight()));
    item->SetRanking(contents->GetRanking());
    item->SetGpsPosition(contents->GetGpsPosition());

    XpSingleLock lock(&lock_);
    mode_ = kFfPrintPreviewViewerPicture;
    viewerPicture_ = page;
    currentContent_ = item;
    viewerRectangle_ = rectangle;
}

// ---- printing

int32_t FfViewPrintPreview::ConfirmPrint() {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    auto question = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), 0,
        XpSharedPtr<XfObject>());
    question->SetMessage(XfFormatString(kConfirmKey, GetPageCount()));
    question->SetCheckText(XfGetString(kNotDisplayedAgainKey));
    question->SetCheckFlagName(kConfirmCheckFlag);
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    // Without an application nobody could answer: nothing prints unasked.
    if (XfGetApplication() == nullptr) {
        return kXfButtonNo;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(question));
    if (question->WaitForAnswer(-1) != kXpOk) {
        return kXfButtonNo;
    }
    return question->GetAnswer();
}

XpStringT FfViewPrintPreview::GetDocumentName() {
    XpSharedPtr<BbContents> first;
    XpSharedPtr<BbContents> last;
    {
        XpSingleLock lock(&lock_);
        if (mode_ != kFfPrintPreviewList || contents_.empty()) {
            return XpStringT(kDefaultDocumentName);
        }
        first = contents_.front();
        last = contents_.back();
    }
    if (first.get() == last.get()) {
        return first->GetFileName();
    }
    return XfFormatString(kNameHyphenNameKey, first->GetFileName(), last->GetFileName());
}

FfPrintPreviewMode FfViewPrintPreview::GetMode() const {
    XpSingleLock lock(&lock_);
    return mode_;
}

// ---- the loader

uint32_t FfViewPrintPreviewThreadProc(void* controller) {
    return static_cast<FfViewPrintPreview*>(controller)->RunLoader();
}

uint32_t FfViewPrintPreview::RunLoader() {
    for (;;) {
        (void)wakeSemaphore_.LockWithTimeout(-1);
        if (stop_.load()) {
            return 0;
        }
        try {
            LoadRound();
        } catch (const std::exception&) {
            // A round that could not finish stores nothing; the next request loads again.
        }
        loaderRounds_.fetch_add(1);
    }
}

void FfViewPrintPreview::LoadRound() {
    XpStringT path;
    uint32_t flag = 0;
    {
        XpSingleLock lock(&lock_);
        if (requestFlag_ == takenFlag_) {
            return;
        }
        path = requestedPath_;
        flag = requestFlag_;
        takenFlag_ = flag;
    }
    const XpSharedPtr<XpPixmapBase> picture =
        path.IsEmpty() ? XpSharedPtr<XpPixmapBase>() : loaderFileIo_.ReadFullImage(path, true);
    if (stop_.load()) {
        return;
    }
    {
        XpSingleLock lock(&lock_);
        if (flag != requestFlag_ || !(path == requestedPath_)) {
            return;
        }
        loadedPicture_ = picture;
    }
    if (!picture) {
        return;
    }
    (void)SendToUI(XpMakeShared<XfNotificationProgress>(
        GetDocument(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kFfNotifyPrintPreviewLoaded, XpSharedPtr<XfObject>()));
}
