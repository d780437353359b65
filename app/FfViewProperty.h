// The controller of the information panel: it follows the main browser's selection and the
// changes of the content it shows, reads that content's file on a reader thread of its own
// (tags, colour profile, movie properties) below normal priority, builds the rows of its four
// groups (General, Exif, Movie, GPS) and tells its window when new rows are published. Also the
// panel's own value texts (file size, folder, GPS position and version, image size, movie
// duration, codec, aspect ratio, audio channels, colour space). No Qt.
//
// Threads: construction, the window's calls and ModifyDateTime on the UI thread, destruction
// where the last share goes (XfReleaseView: the UI thread, or a dispatcher after a delivery);
// OnNotify on the bus's dispatcher threads; OnContentsNotification on the browser core's
// contents-notification sender thread; the rows are built on the reader thread. One re-entrant
// lock guards the groups, the counts, the shown content and the flags; the window takes it
// (Lock/Unlock) around every read of a group. The text functions are safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/SfTiffTagFormatter.h"
#include "framework/XfView.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpManualEvent.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class XpMovieProperties;
class XpThread;

// The notifications of the panel: an update is due (to the window), read now (posted to the
// bus, back to the controller), new rows are published (to the window).
constexpr int32_t kFfNotifyPropertyUpdateDue = 30017;
constexpr int32_t kFfNotifyPropertyReadNow = 40012;
constexpr int32_t kFfNotifyPropertyPublished = 40013;

// One row: its label, its text, and for the editable date-of-shooting rows the date and the tag
// an edit changes.
struct FfViewPropertyItem {
    XpStringT name;
    XpStringT value;
    bool editable = false;
    XpDateTime dateTime;
    int tag = 0;
};

struct FfViewPropertyGroup {
    XpStringT name;
    bool expanded = true;
    std::vector<FfViewPropertyItem> items;
};

// The four groups, in display order.
enum FfViewPropertyGroupIndex : int {
    kFfPropertyGroupGeneral = 0,
    kFfPropertyGroupExif = 1,
    kFfPropertyGroupMovie = 2,
    kFfPropertyGroupGps = 3,
    kFfPropertyGroupCount = 4,
};

// The item lists of one read, by group index.
using FfViewPropertyLists = std::array<std::vector<FfViewPropertyItem>, kFfPropertyGroupCount>;

class BbBrowser;

// The application's main browser (the first one), empty without one.
XpSharedPtr<BbBrowser> FfMainBrowser();
// Whether a contents notification changes what a content's details show: updated (kind 9) by a
// rotation, a new date, a new ranking or a save.
bool FfIsShownContentsChange(const BbContentsNotification* notification);

// The reader thread's procedure: the controller's reader loop.
uint32_t FfViewPropertyThreadProc(void* controller);

class FfViewProperty final : public BbContentsObserver, public XfView {
  public:
    // Reads the expanded flags ("Settings", "Property_<id>_Expand") and the group titles,
    // starts the reader one priority step below the calling thread and registers as contents
    // observer. Made through XfMakeSharedView, which joins the bus once it is constructed.
    FfViewProperty();
    // Unregisters, stops and joins the reader (a read in progress finishes first) and saves the
    // four expanded flags.
    ~FfViewProperty() override;
    FfViewProperty(const FfViewProperty&) = delete;
    FfViewProperty& operator=(const FfViewProperty&) = delete;

    // ---- the window (UI thread, under Lock for the group reads) ----
    void Lock();
    void Unlock();
    int GetGroupCount() const { return kFfPropertyGroupCount; }
    // 7, 25, 0, 0: the rows of each group for one picture with EXIF data; 0 for other indexes.
    int GetGroupRowHint(int index) const;
    // A process-wide empty group for an index outside 0 to 3.
    const FfViewPropertyGroup& GetGroup(int index) const;
    bool IsGroupExpanded(int index) const;
    void SetGroupExpanded(int index, bool expanded);
    // Changes the date of the shown content named by tag 306, 36867 or 36868 in its file and
    // record; true when a change was asked for (the date differs in some part), which also makes
    // the next update immediate.
    bool ModifyDateTime(int tag, const XpDateTime& newValue);

    // The content whose rows are published (the window's edit remembers it); empty before the
    // first read.
    XpSharedPtr<BbContents> GetShownContent() const;

    // ---- the host bar ----
    bool IsImmediateUpdate() const;
    // Posts 40012, which wakes the reader when a change is pending.
    void PostDeferredUpdate();
    // Registers (when not registered) and removes (when registered) the contents observer.
    void RegisterContentsObserver();
    void UnregisterContentsObserver();
    bool IsRegistered() const { return registered_; }

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    void OnContentsNotification(const BbContentsNotification* notification) override;
    // Whether a 30017 of the main browser asks for a new read: pending, or a selection that
    // differs from what was read last.
    bool NeedsUpdate();

    // ---- the panel's value texts ----
    // "%d bytes" below 1024, else three significant digits (truncated) and KB, MB, GB or TB in
    // 1024 steps, with the user's decimal separator.
    static XpStringT FormatFileSize(uint64_t size);
    // A stored path of a volume that is not present ("<...>rest") as the not-connected text and
    // the rest; a folder inside one of the user's folders with that folder's name.
    static XpStringT FormatFolderText(const XpStringT& folder);
    // The coordinate format with degrees, minutes and seconds of three rationals; "%1" stays for
    // the hemisphere. Empty unless there are three components with non-zero denominators.
    static XpStringT FormatGpsCoordinate(const XpTiffTagDataBase& entry);
    // "2.2" for the bytes 2, 2, 0, 0; empty unless there are four.
    static XpStringT FormatGpsVersion(const XpTiffTagDataBase& entry);
    // The "StringFormat/SizeTimesSize" text; empty unless both are above 0.
    static XpStringT FormatImageSize(int width, int height);
    // Minutes and seconds below an hour, else hours, minutes and seconds; in 100 ns units.
    static XpStringT FormatMovieDuration(uint64_t duration);
    // The codec's name in the common string table, else the unknown text.
    static XpStringT FormatCodecName(int32_t codec);
    // "16 : 9" for 1920 and 1080; empty when either is 0.
    static XpStringT FormatAspectRatio(uint32_t width, uint32_t height);
    // "2" for 2 and 0, "5.1" for 5 and 1.
    static XpStringT FormatAudioValue(int32_t channels, int32_t tenths);
    // The value of a colour profile's description in the ColorSpace table: "1" sRGB, "65535"
    // the maker's Adobe RGB, "65533" Wide Gamut RGB, else "Other" (compared ignoring case).
    static XpStringT ColorSpaceValueOfDescription(const XpStringT& description);
    // The ColorSpace text of the tags, replaced by the table's text of the file's embedded
    // profile when the file has one.
    static XpStringT FormatColorSpace(const SfTiffTagFormatter& formatter, const XpStringT& path);

    // The rows of one content, as the reader builds them.
    void BuildItems(const XpSharedPtr<BbContents>& contents, FfViewPropertyLists& lists);

    // Called by the reader in every round after the rows are built and before they are
    // published (a test counts rounds or holds one there).
    void SetRoundHookForTesting(std::function<void()> hook);

  private:
    friend uint32_t FfViewPropertyThreadProc(void* controller);

    uint32_t RunReader();
    void ReadRound();
    // Under the lock: a change is reported.
    void MarkPending();
    void SendUpdateDue(XpSharedPtr<XfNotification> notification);
    XpSharedPtr<XfNotification> MakeOwnNotification(int32_t id, bool withSender);
    void AddMovieRows(const XpStringT& path, std::vector<FfViewPropertyItem>& rows);
    void AddGpsRows(XpTiffTagIFD* gps, std::vector<FfViewPropertyItem>& rows);

    // Guarded by lock_.
    bool pending_ = true;
    // Raised with every change reported; a round clears pending_ only when no change came after
    // the one it read.
    uint64_t changeGeneration_ = 0;
    bool immediate_ = false;
    std::array<FfViewPropertyGroup, kFfPropertyGroupCount> groups_;
    int shownCount_ = 0;
    XpSharedPtr<BbContents> shownContents_;

    XpThread* reader_ = nullptr;  // joined (and so deleted) by the destructor
    XpManualEvent stopEvent_{false};
    XpSemaphore wakeSemaphore_{0, XpSemaphore::kNoMaximum};
    mutable XpCriticalSection lock_;
    std::atomic<bool> registered_{false};
    XpFileAvailableChecker availability_{false};  // the reader's
    std::function<void()> roundHook_;             // set before the rounds it watches
    XpThreadChecker uiThread_;
};
