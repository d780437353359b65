// States of the information panel controller:
//   idle     - the reader waits on the stop event and the wake semaphore; pending tells whether
//              a change has been reported since the last read (it starts set, so the window's
//              first request always reads).
//   changed  - a 30017 of the main browser whose selection differs from the one read, or a
//              change of the shown content (rotated, dated, ranked, saved): pending is set, the
//              change generation raised and the window told (30017); it asks for the read when
//              it likes (PostDeferredUpdate, 40012).
//   woken    - 40012 with pending set releases the semaphore once and clears pending; further
//              40012s without a new change do nothing.
//   reading  - the reader builds the rows of the selection in local lists, without the lock.
//   publish  - under the lock the lists replace the groups' items, the count and the shown
//              content are stored, and pending is cleared only when no change came during the
//              read (else the next request reads again); then 40013 goes to the window.
//   stopped  - the stop event ends the reader; a read in progress finishes first.
// A round that finds no main browser publishes and sends nothing. Failures of the file (not
// reachable within a second, no tags, no profile, no movie properties) leave their rows out or
// empty; nothing here reports an error.
#include "app/FfViewProperty.h"

#include <unicode/unum.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessor.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/browsers/BbBrowser.h"
#include "framework/FfApplication.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpImageIoMovie.h"
#include "imaging/XpMovieProperties.h"
#include "platform/XpDCheck.h"
#include "platform/XpMultiLock.h"
#include "platform/XpPath.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpThread.h"

namespace {

struct GroupInfo {
    const char16_t* id;
    const char16_t* titleKey;
    int rowHint;
};

// The order must match the kFfPropertyGroup indices, as one index reaches this table, groups_ and
// the lists of a read. The hints match the rows BuildItems makes: General 7; Exif 1 date, 3 tags,
// 1 size, 11 tags, 3 for the flash and 6 more, so 25. The rows of Movie and GPS depend on the
// streams and tags found.
constexpr GroupInfo kGroups[kFfPropertyGroupCount] = {
    {u"General", u"Strings/PropertyWindow/GroupName/General", 7},
    {u"Exif", u"Strings/PropertyWindow/GroupName/Exif", 25},
    {u"Movie", u"Strings/PropertyWindow/GroupName/Movie", 0},
    {u"GPS", u"Strings/PropertyWindow/GroupName/GPS", 0},
};

constexpr char16_t kSettingsKey[] = u"Settings";

// The contents changes that a shown content's details follow (kind 9 parameters).
constexpr int32_t kChangeRotated = 0x401;
constexpr int32_t kChangeDated = 0x402;
constexpr int32_t kChangeRanked = 0x403;
constexpr int32_t kChangeSaved = 0xC307;

constexpr uint32_t kMovieFileType = 0x20000000;

// Movie properties: stream -1 the container, then one stream each.
constexpr int32_t kMovieDuration = 0x10002;
// AddMovieRows reads this first for each stream and skips a stream that does not give it.
constexpr int32_t kStreamType = 0x20000;
constexpr int32_t kStreamCodec = 0x20001;
constexpr int32_t kVideoAspectX = 0x30004;
constexpr int32_t kVideoAspectY = 0x30005;
constexpr int32_t kAudioChannels = 0x40001;
constexpr int32_t kAudioChannelTenths = 0x40002;
constexpr int32_t kStreamVideo = 2;
constexpr int32_t kStreamAudio = 3;

// The name comes from the group's id, Exif giving Property_Exif_Expand; a changed id no longer
// finds the state stored under the old name.
XpStringT SettingName(int index) {
    return XpStringT(u"Property_") + kGroups[index].id + u"_Expand";
}

// A string-table text kept for the process: see SfTiffTagFormatter.cpp.
std::u16string FetchText(const char16_t* key) {
    const XpStringT text = XfGetString(key);
    return std::u16string(text.GetCStr(), static_cast<size_t>(text.GetLength()));
}

XpStringT ToText(const std::u16string& text) {
    return XpStringT(text.c_str(), static_cast<int32_t>(text.size()));
}

// The decimal separator of the user's locale (ICU's default locale).
std::u16string FetchDecimalSeparator() {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, nullptr, nullptr, &status);
    // Stays when ICU cannot open the format or give the symbol.
    std::u16string separator = u".";
    if (U_SUCCESS(status) && format != nullptr) {
        UChar buffer[8];
        const int32_t length =
            unum_getSymbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, buffer,
                           static_cast<int32_t>(sizeof buffer / sizeof *buffer), &status);
        if (U_SUCCESS(status) && length > 0) {
            // Copied by length, because ICU does not terminate a symbol that fills the buffer
            // exactly.
            separator.assign(buffer, static_cast<size_t>(length));
        }
    }
    if (format != nullptr) {
        unum_close(format);
    }
    return separator;
}

FfViewPropertyItem Row(const char16_t* key, XpStringT value) {
    FfViewPropertyItem item;
    item.name = XfGetString(key);
    item.value = std::move(value);
    return item;
}

XpSharedPtr<XfStringsManager> MainStrings() {
    const XfApplication* application = XfGetApplication();
    return application != nullptr ? application->GetMainStrings() : XpSharedPtr<XfStringsManager>();
}

// The main browser's selection: available whenever the browser has a main view, also when it
// is empty (BbBrowser::GetSelectedContents reports an empty selection as false too).
bool GetSelection(const BbBrowser& browser, BbContentsVector& selection) {
    selection.clear();
    // The one case of false, which lets NeedsUpdate and ReadRound tell a missing view from an
    // empty selection.
    if (!browser.GetView()) {
        return false;
    }
    (void)browser.GetSelectedContents(selection);
    return true;
}

// Gives the entry only if it is stored in the expected type. The GPS formatters cast an entry to
// the data class of its type, so one of another type counts as missing.
const XpTiffTagDataBase* FindOfType(XpTiffTagIFD* ifd, int tag, uint16_t type) {
    const XpTiffTagDataBase* entry = ifd->FindTag(static_cast<uint16_t>(tag), false);
    return entry != nullptr && entry->GetType() == type ? entry : nullptr;
}

}  // namespace

// The groups are filled without the lock, as the reader does not run yet. The thread gets this
// object and may run at once, so settings and titles come before it; the observer is registered
// last.
FfViewProperty::FfViewProperty() : XfView(Registration::kByMaker) {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    if (XfRegistryKeyPtr settings(XfOpenRegistryKeyForRead(kSettingsKey)); settings != nullptr) {
        for (int i = 0; i < kFfPropertyGroupCount; ++i) {
            // A value that was not stored leaves the group's default, which the false given to
            // GetBool would otherwise replace.
            if (settings->HasValue(SettingName(i))) {
                groups_[i].expanded = settings->GetBool(SettingName(i), false);
            }
        }
    }
    for (int i = 0; i < kFfPropertyGroupCount; ++i) {
        groups_[i].name = XfGetString(kGroups[i].titleKey);
    }
    reader_ = XpThread::Create(&FfViewPropertyThreadProc, this);
    if (reader_ != nullptr) {
        (void)reader_->LowerPriority();
    }
    RegisterContentsObserver();
}

// Runs where the last share is released: on the UI thread, or on a dispatcher thread right after
// a delivery to the controller that was under way at the release.
FfViewProperty::~FfViewProperty() {
    // First no new changes, then the stop signal, then the join: the reader uses this object
    // through a plain pointer, so the members must stay until it has ended.
    UnregisterContentsObserver();
    stopEvent_.SetSignaled(true);
    if (reader_ != nullptr) {
        (void)XpThread::Join(reader_);
        reader_ = nullptr;
    }
    if (XfRegistryKeyPtr settings(XfOpenRegistryKeyForWrite(kSettingsKey)); settings != nullptr) {
        XpSingleLock lock(&lock_);
        for (int i = 0; i < kFfPropertyGroupCount; ++i) {
            (void)settings->SetBool(SettingName(i), groups_[i].expanded);
        }
    }
}

// Pairs with Unlock around the use of a GetGroup reference; without it ReadRound could replace the
// rows on the reader's thread while they are read.
void FfViewProperty::Lock() {
    (void)lock_.Lock();
}

void FfViewProperty::Unlock() {
    (void)lock_.Unlock();
}

int FfViewProperty::GetGroupRowHint(int index) const {
    return index >= 0 && index < kFfPropertyGroupCount ? kGroups[index].rowHint : 0;
}

// Takes no lock itself, unlike the accessors of the expansion state. An index out of range gives a
// shared empty group, so the reference is valid in each case.
const FfViewPropertyGroup& FfViewProperty::GetGroup(int index) const {
    static const FfViewPropertyGroup empty;
    return index >= 0 && index < kFfPropertyGroupCount ? groups_[index] : empty;
}

bool FfViewProperty::IsGroupExpanded(int index) const {
    XpSingleLock lock(&lock_);
    return index >= 0 && index < kFfPropertyGroupCount && groups_[index].expanded;
}

void FfViewProperty::SetGroupExpanded(int index, bool expanded) {
    XpSingleLock lock(&lock_);
    if (index >= 0 && index < kFfPropertyGroupCount) {
        groups_[index].expanded = expanded;
    }
}

// Changes one of three dates of the shown content through the core. False means there is nothing
// to do: no content shown, another tag, no such property or the same date. The rows are not
// touched here; they follow through OnContentsNotification and a new read.
bool FfViewProperty::ModifyDateTime(int tag, const XpDateTime& newValue) {
    XP_DCHECK(uiThread_.CalledOnValidThread());
    XpSingleLock lock(&lock_);
    if (!shownContents_ || (tag != kSfTagDateTime && tag != kSfTagDateTimeOriginal &&
                            tag != kSfTagDateTimeDigitized)) {
        return false;
    }
    const XpSharedPtr<BbPropertyBase> property = shownContents_->GetProperty(tag);
    if (!property) {
        return false;
    }
    int a[6] = {};
    int b[6] = {};
    const bool oldParts =
        property->GetDateTime().GetParts(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    const bool newParts = newValue.GetParts(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    // If either date gives no parts the comparison is skipped, so a content without a usable date
    // can still get one.
    if (oldParts && newParts && std::equal(a, a + 6, b)) {
        return false;
    }
    // Set before the core gets the change, because OnContentsNotification resets it when a change
    // is reported.
    immediate_ = true;
    BbCore* core = BbGetCore();
    if (core != nullptr) {
        auto contents = XpMakeShared<BbContentsVector>();
        contents->push_back(shownContents_);
        auto dates = XpMakeShared<BbDateTimeList>();
        dates->push_back(newValue);
        (void)core->ModifyDateTimesNow(contents, dates, tag);
    }
    return true;
}

// Hands out a share taken under the lock, so the content stays alive for the caller even if
// ReadRound replaces the shown one right after.
XpSharedPtr<BbContents> FfViewProperty::GetShownContent() const {
    XpSingleLock lock(&lock_);
    return shownContents_;
}

bool FfViewProperty::IsImmediateUpdate() const {
    XpSingleLock lock(&lock_);
    return immediate_;
}

// The request goes over the bus to OnNotify, which wakes the reader; the caller does not wait for
// the rows. Without a manager nothing is posted.
void FfViewProperty::PostDeferredUpdate() {
    if (XfNotificationManager* manager = GetManager(); manager != nullptr) {
        manager->Post(MakeOwnNotification(kFfNotifyPropertyReadNow, true));
    }
}

void FfViewProperty::RegisterContentsObserver() {
    BbCore* core = BbGetCore();
    // The exchange makes the call repeatable: only the one that turns the flag from false to true
    // adds the observer. The core is tested first, so without one the flag stays false and a later
    // call can still register.
    if (core != nullptr && !registered_.exchange(true)) {
        core->AddContentsObserver(this);
    }
}

void FfViewProperty::UnregisterContentsObserver() {
    BbCore* core = BbGetCore();
    if (core != nullptr && registered_.exchange(false)) {
        core->RemoveContentsObserver(this);
    }
}

XpSharedPtr<XfNotification> FfViewProperty::MakeOwnNotification(int32_t id, bool withSender) {
    XpSharedPtr<XfObject> sender;
    if (withSender) {
        sender = XpMakeShared<XfPointer>(this);
    }
    return XpMakeShared<XfNotificationInternal>(GetDocument(), sender, id, XpSharedPtr<XfObject>(),
                                                false, true);
}

// The caller holds the lock, as flag and counter change together. The flag asks for a read; the
// counter lets ReadRound see that a change came while it was reading, which the flag alone could
// not show.
void FfViewProperty::MarkPending() {
    lock_.AssertHeld();
    pending_ = true;
    ++changeGeneration_;
}

int32_t FfViewProperty::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return 0;
    }
    switch (notification->GetId()) {
        // NeedsUpdate is called without the lock, since it takes the lock itself and asks the
        // browser for its selection in between.
        case kFfNotifyPropertyUpdateDue:
            if (dynamic_cast<BbBrowser*>(notification->GetDocument().get()) != nullptr &&
                NeedsUpdate()) {
                {
                    XpSingleLock lock(&lock_);
                    MarkPending();
                }
                (void)SendToUI(notification);
            }
            break;
        case kFfNotifyPropertyReadNow: {
            XpSingleLock lock(&lock_);
            // The semaphore counts, so each release means one round. Clearing the flag keeps
            // several requests for one change from queuing several rounds; a release during a read
            // starts another round after it.
            if (pending_) {
                (void)wakeSemaphore_.Unlock();
                pending_ = false;
            }
            break;
        }
        case kFfNotifyPropertyPublished:
            (void)SendToUI(notification);
            break;
        default:
            break;
    }
    return 0;
}

// Compares pointers, so changes of other contents are dropped. With no or several contents
// selected shownContents_ is null and nothing is marked.
void FfViewProperty::OnContentsNotification(const BbContentsNotification* notification) {
    if (!FfIsShownContentsChange(notification)) {
        return;
    }
    XpSingleLock lock(&lock_);
    if (shownContents_ && notification->GetContents().get() == shownContents_.get()) {
        MarkPending();
        (void)SendToUI(MakeOwnNotification(kFfNotifyPropertyUpdateDue, true));
        // Ends the state that ModifyDateTime began; each of the four followed changes does so, not
        // just a new date.
        immediate_ = false;
    }
}

// Compares the browser's selection with what the last round published, giving up the lock while
// the browser is asked. A pending change answers true at once, so the window is told again until
// it requests the read.
bool FfViewProperty::NeedsUpdate() {
    {
        XpSingleLock lock(&lock_);
        if (pending_) {
            return true;
        }
    }
    const XpSharedPtr<BbBrowser> browser = FfMainBrowser();
    if (!browser) {
        return false;
    }
    BbContentsVector selection;
    const bool selected = GetSelection(*browser, selection);
    XpSingleLock lock(&lock_);
    if (!selected) {
        return shownCount_ != 0;
    }
    if (selection.empty() && shownCount_ == 0) {
        return false;
    }
    if (selection.size() == 1 && shownContents_) {
        return selection[0].get() != shownContents_.get();
    }
    // The members of a multiple selection are not remembered, so two or more contents always count
    // as changed. So does a step from several to one, or from some to none.
    return true;
}

// The reader calls the hook without the lock, after the rows are built and before they are
// published, so a test can report a change in that gap. Set it before a round runs, as the access
// is not locked.
void FfViewProperty::SetRoundHookForTesting(std::function<void()> hook) {
    roundHook_ = std::move(hook);
}

XpSharedPtr<BbBrowser> FfMainBrowser() {
    FfApplication* application = FfGetApplication();
    if (application == nullptr || application->GetBrowserManager() == nullptr) {
        return XpSharedPtr<BbBrowser>();
    }
    return application->GetBrowserManager()->GetFirstBrowser();
}

bool FfIsShownContentsChange(const BbContentsNotification* notification) {
    if (notification == nullptr || notification->GetKind() != kBbNotifyUpdated) {
        return false;
    }
    const int32_t change = notification->GetParam();
    return change == kChangeRotated || change == kChangeDated || change == kChangeRanked ||
           change == kChangeSaved;
}

uint32_t FfViewPropertyThreadProc(void* controller) {
    return static_cast<FfViewProperty*>(controller)->RunReader();
}

uint32_t FfViewProperty::RunReader() {
    XpSemaphore wake(0, XpSemaphore::kNoMaximum);
    for (;;) {
        int32_t index;
        {
            XpMultiLockOne wait(false, &stopEvent_, &wakeSemaphore_, &wake, -1);
            index = wait.GetIndex();
        }
        // Index 1 is the wake semaphore, second in the wait list; the stop event, or another
        // result of the wait, ends the thread.
        if (index != 1) {
            return 0;
        }
        try {
            // The rows are built in lists local to the round, so an exception during the build
            // leaves the published groups as they were.
            ReadRound();
        } catch (const std::exception&) {
            // A round that could not finish publishes nothing; the next change reads again.
        }
    }
}

// One read in three steps: note the change generation under the lock, collect the rows without it,
// publish under it. The slow file access in the middle thus does not hold up the window or the bus
// threads.
void FfViewProperty::ReadRound() {
    const XpSharedPtr<BbBrowser> browser = FfMainBrowser();
    if (!browser) {
        return;
    }
    uint64_t generation = 0;
    {
        XpSingleLock lock(&lock_);
        // Noted before the selection is read; noted later, a change that came between the two
        // would pass for one already read.
        generation = changeGeneration_;
    }
    FfViewPropertyLists lists;
    BbContentsVector selection;
    int count = 0;
    XpSharedPtr<BbContents> shown;
    if (GetSelection(*browser, selection)) {
        count = static_cast<int>(selection.size());
        uint64_t total = 0;
        for (const XpSharedPtr<BbContents>& contents : selection) {
            total += contents ? static_cast<uint64_t>(contents->GetFileSize()) : 0;
        }
        // Details need a single, non-null content. Other selections get two rows, the count and
        // the total size; an empty one gives 0 and 0 bytes.
        if (count == 1 && selection[0]) {
            shown = selection[0];
            BuildItems(shown, lists);
        } else {
            XpStringT number;
            number.Format(u"%d", count);
            lists[kFfPropertyGroupGeneral].push_back(Row(u"InformationPanel/32", number));
            lists[kFfPropertyGroupGeneral].push_back(
                Row(u"InformationPanel/30", FormatFileSize(total)));
        }
    }
    if (roundHook_) {
        roundHook_();
    }
    {
        XpSingleLock lock(&lock_);
        // Count, content and rows change under one lock, so they belong to the same selection for
        // whoever holds it. An empty list replaces old items too, which clears the groups the new
        // content has no rows for.
        shownCount_ = count;
        shownContents_ = shown;
        for (int i = 0; i < kFfPropertyGroupCount; ++i) {
            groups_[i].items = std::move(lists[i]);
        }
        // A change reported while this round read stays pending, so that its request reads.
        if (changeGeneration_ == generation) {
            // Covers a change reported after the wake but before the generation was noted: this
            // round has read it already.
            pending_ = false;
        }
    }
    (void)SendToUI(MakeOwnNotification(kFfNotifyPropertyPublished, false));
}

// Builds the rows of one content, in the order of the pushes. General is filled in any case; Exif
// and GPS need their directory in the tags, Movie a movie file that can be reached.
void FfViewProperty::BuildItems(const XpSharedPtr<BbContents>& contents,
                                FfViewPropertyLists& lists) {
    std::vector<FfViewPropertyItem>& general = lists[kFfPropertyGroupGeneral];
    std::vector<FfViewPropertyItem>& exifRows = lists[kFfPropertyGroupExif];
    const XpStringT path = contents->GetFilePath();
    // Tested once and reused, so an unreachable file is not opened for tags, image size or movie
    // properties.
    const bool available = availability_.IsFileAvailable(path, 1);
    BbFileIo fileIo;
    const XpSharedPtr<XpTiffTagManager> tags =
        available ? fileIo.ReadTiffTags(contents, 0) : XpSharedPtr<XpTiffTagManager>();
    const SfTiffTagFormatter formatter(tags);
    // exif and gps are raw pointers from the tag data, so tags must stay in scope until the last
    // row is built.
    XpTiffTagIFD* exif = formatter.GetExifIfd();
    XpTiffTagIFD* gps = tags ? tags->GetGpsIfd() : nullptr;

    general.push_back(Row(u"InformationPanel/0", XpPathGetFileNameOfFullPath(path)));
    general.push_back(Row(u"InformationPanel/1", BbContentsPropertyHelper::GetPropertyText(
                                                     contents, kBbPropertyFileType)));
    XpStringT folder = XpPathGetDirectory(path);
    // Drops a trailing slash, so /photos/ becomes /photos; the length test keeps the root / as it
    // is.
    if (folder.GetLength() > 1 && folder.GetCStr()[folder.GetLength() - 1] == u'/') {
        folder = folder.Left(folder.GetLength() - 1);
    }
    general.push_back(Row(u"InformationPanel/29", FormatFolderText(folder)));
    general.push_back(Row(u"InformationPanel/30",
                          FormatFileSize(static_cast<uint64_t>(contents->GetFileSize()))));
    const XpDateTime modified = contents->GetModifiedDateTime();
    general.push_back(Row(u"InformationPanel/28",
                          modified.IsValid() ? modified.FormatDateTime(0, 2, false) : XpStringT()));

    const XpDateTime shooting = contents->GetOriginalDateTime();
    // The editable row: dateTime carries the present value and tag is one that ModifyDateTime
    // accepts. The same item goes into both groups.
    FfViewPropertyItem date = Row(u"InformationPanel/2", shooting.FormatDateTime(0, 2, false));
    date.editable = true;
    date.dateTime = shooting;
    date.tag = kSfTagDateTimeOriginal;
    general.push_back(date);
    exifRows.push_back(date);

    if (exif != nullptr) {
        exifRows.push_back(
            Row(u"InformationPanel/3", formatter.FormatTag(kSfTagDateTimeDigitized)));
        exifRows.push_back(Row(u"InformationPanel/7", formatter.FormatTag(kSfTagMake)));
        exifRows.push_back(Row(u"InformationPanel/8", formatter.FormatTag(kSfTagModel)));
    }

    XpPointTemplate<int32_t> size{0, 0};
    // The content is asked first and the file is opened only if it has no size. A failed read sets
    // 0 by 0, which FormatImageSize turns into an empty text.
    if (!contents->GetImageSize(&size) && available && !fileIo.ReadImageSize(contents, &size)) {
        size = XpPointTemplate<int32_t>{0, 0};
    }
    const FfViewPropertyItem sizeRow = Row(u"InformationPanel/33", FormatImageSize(size.x, size.y));
    general.push_back(sizeRow);
    exifRows.push_back(sizeRow);

    if (exif != nullptr) {
        static constexpr struct {
            const char16_t* key;
            int tag;
        } kBeforeFlash[] = {
            {u"InformationPanel/6", kSfTagOrientation},
            {u"InformationPanel/9", kSfTagMaxAperture},
            {u"InformationPanel/10", kSfTagFocalLength},
            {u"InformationPanel/11", kSfTagShutterSpeed},
            {u"InformationPanel/12", kSfTagFNumber},
            {u"InformationPanel/13", kSfTagExposureBias},
            {u"InformationPanel/14", kSfTagExposureProgram},
            {u"InformationPanel/15", kSfTagMeteringMode},
            {u"InformationPanel/16", kSfTagIsoSpeed},
            {u"InformationPanel/17", kSfTagLightSource},
            {u"InformationPanel/18", kSfTagWhiteBalance},
        };
        for (const auto& row : kBeforeFlash) {
            exifRows.push_back(Row(row.key, formatter.FormatTag(row.tag)));
        }
        std::vector<XpStringT> flash;
        // One tag gives three texts, each with a row of its own. Another number of texts adds none
        // of the rows, so the three indices below exist.
        formatter.FormatTagTexts(kSfTagFlash, flash);
        if (flash.size() == 3) {
            exifRows.push_back(Row(u"InformationPanel/19", flash[0]));
            exifRows.push_back(Row(u"InformationPanel/20", flash[1]));
            exifRows.push_back(Row(u"InformationPanel/21", flash[2]));
        }
        exifRows.push_back(Row(u"InformationPanel/22", formatter.FormatTag(kSfTagSaturation)));
        exifRows.push_back(Row(u"InformationPanel/23", formatter.FormatTag(kSfTagContrast)));
        exifRows.push_back(Row(u"InformationPanel/24", formatter.FormatTag(kSfTagSharpness)));
        exifRows.push_back(Row(u"InformationPanel/25", FormatColorSpace(formatter, path)));
        exifRows.push_back(
            Row(u"InformationPanel/26", formatter.FormatTag(kSfTagSceneCaptureType)));
        exifRows.push_back(Row(u"InformationPanel/31", formatter.FormatTag(kSfTagExifVersion)));
    } else {
        // The date and size rows were added before this test; clearing them leaves the group empty
        // for a content without Exif data.
        exifRows.clear();
    }

    if ((static_cast<uint32_t>(contents->GetFileType()) & kMovieFileType) != 0 && available) {
        AddMovieRows(path, lists[kFfPropertyGroupMovie]);
    }
    if (gps != nullptr) {
        AddGpsRows(gps, lists[kFfPropertyGroupGps]);
    }
}

// Each property is optional: one that cannot be read leaves out its part and the rest goes on.
// Several streams of a kind each add their own rows, in stream order.
void FfViewProperty::AddMovieRows(const XpStringT& path, std::vector<FfViewPropertyItem>& rows) {
    XpImageIoMovie reader(XpMovieHelperPriority::kLow);
    const XpSharedPtr<XpMovieProperties> properties = reader.GetMovieProperties(path);
    if (!properties) {
        return;
    }
    uint64_t duration = 0;
    if (properties->GetUInt64(-1, kMovieDuration, &duration) == kXpOk) {
        rows.push_back(Row(u"InformationPanel/40", FormatMovieDuration(duration)));
    }
    for (int32_t stream = 0; stream < properties->GetStreamCount(); ++stream) {
        int32_t type = 0;
        if (properties->GetInt32(stream, kStreamType, &type) != kXpOk) {
            continue;
        }
        int32_t codec = 0;
        const bool hasCodec = properties->GetInt32(stream, kStreamCodec, &codec) == kXpOk;
        if (type == kStreamVideo) {
            if (hasCodec) {
                rows.push_back(Row(u"InformationPanel/41", FormatCodecName(codec)));
            }
            uint32_t x = 0;
            uint32_t y = 0;
            if (properties->GetUInt32(stream, kVideoAspectX, &x) == kXpOk &&
                properties->GetUInt32(stream, kVideoAspectY, &y) == kXpOk) {
                const XpStringT aspect = FormatAspectRatio(x, y);
                if (!aspect.IsEmpty()) {
                    rows.push_back(Row(u"InformationPanel/43", aspect));
                }
            }
        } else if (type == kStreamAudio) {
            if (hasCodec) {
                rows.push_back(Row(u"InformationPanel/44", FormatCodecName(codec)));
            }
            uint32_t channels = 0;
            if (properties->GetUInt32(stream, kAudioChannels, &channels) == kXpOk) {
                uint32_t tenths = 0;
                if (properties->GetUInt32(stream, kAudioChannelTenths, &tenths) != kXpOk) {
                    tenths = 0;
                }
                rows.push_back(
                    Row(u"InformationPanel/45", FormatAudioValue(static_cast<int32_t>(channels),
                                                                 static_cast<int32_t>(tenths))));
            }
        }
    }
}

// A coordinate needs both entries in their expected types; without a hemisphere text the row is
// left out, since the numbers alone do not tell north from south or east from west. Datum and
// version do not depend on the coordinates.
void FfViewProperty::AddGpsRows(XpTiffTagIFD* gps, std::vector<FfViewPropertyItem>& rows) {
    static constexpr struct {
        int referenceTag;
        const char16_t* referenceKey;
        int coordinateTag;
        const char16_t* rowKey;
    } kCoordinates[] = {
        {kSfTagGpsLatitudeRef, u"GPSTag/1", kSfTagGpsLatitude, u"GPSTag/2"},
        {kSfTagGpsLongitudeRef, u"GPSTag/3", kSfTagGpsLongitude, u"GPSTag/4"},
    };
    for (const auto& c : kCoordinates) {
        const XpTiffTagDataBase* reference =
            FindOfType(gps, c.referenceTag, XpTiffTagTypeAscii::kCode);
        if (reference == nullptr) {
            continue;
        }
        const XpStringT hemisphere = XfGetStringOrOther(c.referenceKey, reference->FormatValue(0));
        const XpTiffTagDataBase* coordinate =
            FindOfType(gps, c.coordinateTag, XpTiffTagTypeRational::kCode);
        if (hemisphere.IsEmpty() || coordinate == nullptr) {
            continue;
        }
        XpStringT text = FormatGpsCoordinate(*coordinate);
        // FormatGpsCoordinate leaves %1 in its text for the hemisphere. Unusable numbers give an
        // empty text, and the row then has an empty value.
        if (!text.IsEmpty()) {
            (void)text.Replace(u"%1", hemisphere.GetCStr());
        }
        rows.push_back(Row(c.rowKey, text));
    }
    if (const XpTiffTagDataBase* datum =
            FindOfType(gps, kSfTagGpsMapDatum, XpTiffTagTypeAscii::kCode)) {
        rows.push_back(Row(u"GPSTag/18", datum->FormatValue(0)));
    }
    if (const XpTiffTagDataBase* version =
            FindOfType(gps, kSfTagGpsVersion, XpTiffTagTypeByte::kCode)) {
        rows.push_back(Row(u"GPSTag/0", FormatGpsVersion(*version)));
    }
}

// ---- the panel's value texts -----------------------------------------------------------------

XpStringT FfViewProperty::FormatFileSize(uint64_t size) {
    XpStringT text;
    if (size < 1024) {
        text.Format(u"%lld bytes", static_cast<int64_t>(size));
        return text;
    }
    static constexpr const char16_t* kUnits[] = {u"KB", u"MB", u"GB", u"TB"};
    int unit = 0;
    uint64_t scale = 1024;
    // Moves up a unit as long as the whole part is 1024 or more: 5,000,000 bytes are 4882 KB, so
    // MB is taken, where the whole part is 4. TB is the last unit, so its number can grow past
    // 1024.
    while (unit < 3 && size / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // Three significant digits, truncated: hundredths below 10, tenths below 100.
    const uint64_t whole = size / scale;
    static const std::u16string separator = FetchDecimalSeparator();
    if (whole < 10) {
        // For 5,000,000 bytes 500,000,000 / 1,048,576 is 476, shown as 4.76 MB where the separator
        // is a period. The product is formed in 128 bits because a size times 100 can exceed 64.
        const uint64_t hundredths =
            static_cast<uint64_t>((static_cast<unsigned __int128>(size) * 100) / scale);
        text.Format(u"%lld%s%02lld %s", static_cast<int64_t>(hundredths / 100), ToText(separator),
                    static_cast<int64_t>(hundredths % 100), kUnits[unit]);
    } else if (whole < 100) {
        const uint64_t tenths =
            static_cast<uint64_t>((static_cast<unsigned __int128>(size) * 10) / scale);
        text.Format(u"%lld%s%lld %s", static_cast<int64_t>(tenths / 10), ToText(separator),
                    static_cast<int64_t>(tenths % 10), kUnits[unit]);
    } else {
        text.Format(u"%lld %s", static_cast<int64_t>(whole), kUnits[unit]);
    }
    return text;
}

XpStringT FfViewProperty::FormatFolderText(const XpStringT& folder) {
    // A leading part in angle brackets is replaced by a message: in <X>/a the bracket closes at 2,
    // so /a follows the message. Other folders show their special folder title.
    const int32_t close = folder.FindChar(u'>');
    if (folder.GetLength() > 0 && folder.GetCStr()[0] == u'<' && close >= 0) {
        return XfGetString(u"Messages/DataBase/NotDriveExists") +
               folder.Mid(close + 1, folder.GetLength() - close - 1);
    }
    return XpGetSpecialFolderTitle(folder);
}

XpStringT FfViewProperty::FormatGpsCoordinate(const XpTiffTagDataBase& entry) {
    if (entry.GetType() != XpTiffTagTypeRational::kCode || entry.GetCount() != 3) {
        return XpStringT();
    }
    const XpTiffRational* parts =
        static_cast<const XpTiffTagData<XpTiffTagTypeRational>&>(entry).GetValues();
    if (parts == nullptr || parts[0].denominator == 0 || parts[1].denominator == 0 ||
        parts[2].denominator == 0) {
        return XpStringT();
    }
    const auto ratio = [&](int i) {
        return static_cast<double>(parts[i].numerator) / static_cast<double>(parts[i].denominator);
    };
    double degrees = ratio(0);
    // The fraction of a part is carried down to the next: 35, 40.5 and 0 give 40.5 minutes and 30
    // seconds, shown as 35, 40 and 30.
    double minutes = (degrees - std::trunc(degrees)) * 60.0 + ratio(1);
    double seconds = (minutes - std::trunc(minutes)) * 60.0 + ratio(2);
    // The seconds are shown to one decimal: rounded first, so that 59.96 carries into the
    // minutes instead of showing as 60.
    seconds = std::round(seconds * 10.0) / 10.0;
    // Carries upward: 59 minutes and 60 seconds become 60 minutes and 0 seconds, which the next
    // loop turns into 0 minutes and one degree more.
    while (seconds >= 60.0) {
        seconds -= 60.0;
        minutes += 1.0;
    }
    while (minutes >= 60.0) {
        minutes -= 60.0;
        degrees += 1.0;
    }
    XpStringT degreeText;
    degreeText.Format(u"%d", static_cast<int>(std::trunc(degrees)));
    XpStringT minuteText;
    minuteText.Format(u"%d", static_cast<int>(std::trunc(minutes)));
    XpStringT secondText;
    secondText.Format(u"%.1lf", seconds);
    const int32_t length = secondText.GetLength();
    // Removes a zero decimal: 30.0 becomes 30, while 30.5 stays. The character before the zero is
    // tested for not being a digit, so a separator other than a period works too.
    if (length > 2 && secondText.GetCStr()[length - 1] == u'0' &&
        (secondText.GetCStr()[length - 2] < u'0' || secondText.GetCStr()[length - 2] > u'9')) {
        secondText = secondText.Left(length - 2);
    }
    static const std::u16string format = FetchText(u"InformationPanel/DegreeFormat");
    XpStringT text = ToText(format);
    (void)text.Replace(u"%2", degreeText.GetCStr());
    (void)text.Replace(u"%3", minuteText.GetCStr());
    (void)text.Replace(u"%4", secondText.GetCStr());
    return text;
}

XpStringT FfViewProperty::FormatGpsVersion(const XpTiffTagDataBase& entry) {
    if (entry.GetType() != XpTiffTagTypeByte::kCode || entry.GetCount() != 4) {
        return XpStringT();
    }
    const uint8_t* bytes = static_cast<const XpTiffTagData<XpTiffTagTypeByte>&>(entry).GetValues();
    if (bytes == nullptr) {
        return XpStringT();
    }
    // Zeros at the end are cut and those in between kept: 2, 3, 0, 0 gives 2.3 and 2, 0, 1, 0
    // gives 2.0.1. Four zeros give an empty text.
    int last = 3;
    while (last >= 0 && bytes[last] == 0) {
        --last;
    }
    XpStringT text;
    for (int i = 0; i <= last; ++i) {
        text.AppendFormat(i == 0 ? u"%d" : u".%d", static_cast<int>(bytes[i]));
    }
    return text;
}

XpStringT FfViewProperty::FormatImageSize(int width, int height) {
    XpStringT text;
    if (width > 0 && height > 0) {
        static const std::u16string format = FetchText(u"StringFormat/SizeTimesSize");
        text.Format(format.c_str(), width, height);
    }
    return text;
}

XpStringT FfViewProperty::FormatMovieDuration(uint64_t duration) {
    // The duration counts units of 100 nanoseconds, so 37,250,000,000 is 3725 seconds and gives 1,
    // 2 and 5. Below 3600 seconds the hours are left out.
    const uint64_t seconds = duration / 10000000;
    if (seconds < 3600) {
        return XfFormatString(u"StringFormat/MinSec", static_cast<int>(seconds / 60),
                              static_cast<int>(seconds % 60));
    }
    return XfFormatString(u"StringFormat/HourMinSec", static_cast<int>(seconds / 3600),
                          static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60));
}

// Looks the number up, written in decimal, in the common strings. An unlisted codec, or no
// application, gives a general text instead.
XpStringT FfViewProperty::FormatCodecName(int32_t codec) {
    XpStringT id;
    id.Format(u"%d", codec);
    XfApplication* application = XfGetApplication();
    XpStringT name = application != nullptr
                         ? application->GetCommonStrings()->GetStringOrOther(u"MovieCodec", id)
                         : XpStringT();
    return name.IsEmpty() ? XfGetString(u"Messages/Unknwon") : name;
}

XpStringT FfViewProperty::FormatAspectRatio(uint32_t width, uint32_t height) {
    XpStringT text;
    // Reduced by the greatest common divisor: 1920 and 1080 share 120 and give 16 : 9. A zero part
    // gives an empty text, for which AddMovieRows adds no row.
    if (width > 0 && height > 0) {
        const int divisor =
            GreatestCommonDivisor(static_cast<int>(width), static_cast<int>(height));
        if (divisor > 0) {
            text.Format(u"%d : %d", static_cast<int>(width) / divisor,
                        static_cast<int>(height) / divisor);
        }
    }
    return text;
}

XpStringT FfViewProperty::FormatAudioValue(int32_t channels, int32_t tenths) {
    XpStringT text;
    // With tenths the two values join into one number, so 5 and 1 give 5.1; without them the
    // decimal is left off and 2 stays 2.
    if (tenths == 0) {
        text.Format(u"%d", channels);
    } else {
        text.Format(u"%.1lf", channels + tenths * 0.1);
    }
    return text;
}

// Maps a profile's description to the last part of the string key that FormatColorSpace looks up.
// Whole descriptions are compared without regard to case; one that is not listed gives Other.
XpStringT FfViewProperty::ColorSpaceValueOfDescription(const XpStringT& description) {
    if (description.CompareNoCase(u"sRGB IEC61966-2.1") == 0) {
        return u"1";
    }
    if (description.CompareNoCase(u"Adobe RGB 1998 (Kivo Corporation)") == 0) {
        return u"65535";
    }
    if (description.CompareNoCase(u"Wide Gamut RGB") == 0) {
        return u"65533";
    }
    return u"Other";
}

// Starts from the tag's text, which an embedded profile overrules. No reader for the path, no
// profile or no matching string leaves the tag's text.
XpStringT FfViewProperty::FormatColorSpace(const SfTiffTagFormatter& formatter,
                                           const XpStringT& path) {
    XpStringT text = formatter.FormatTag(kSfTagColorSpace);
    const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
    if (!reader) {
        return text;
    }
    const std::unique_ptr<icc_profile> profile = reader->ReadIccProfileFromPath(path);
    if (!profile) {
        return text;
    }
    const XpStringT value = ColorSpaceValueOfDescription(profile->GetDescriptionText());
    XpStringT key;
    key.Format(u"ExifTag/%d", static_cast<int>(kSfTagColorSpace));
    const XpSharedPtr<XfStringsManager> table = MainStrings();
    // Tested first, so that a value without a string of its own does not replace the tag's text.
    // An sRGB description looks for the tag's key followed by /1.
    if (table && table->Contains(key + u"/" + value)) {
        text = table->GetStringOrOther(key, value);
    }
    return text;
}
