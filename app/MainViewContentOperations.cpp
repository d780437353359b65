// The main view's commands that change contents: delete, rotate, rankings, hiding and showing
// the hidden contents again, and the shooting date-time. Each asks its questions as prompts
// that the frame shows, waits for the answers, and hands the work to the browser core under its
// progress dialog.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/DlgModifyDateTime.h"
#include "app/MainView.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "contentdb/RegisteredFoldersManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpMountTable.h"
#include "platform/XpStringT.h"
#include "ui/DlgProgressForBbCore.h"

namespace {

// Both masks are tested with a bitwise and against the whole type code in
// ExcludeUnsupportedContents.
constexpr XpFileType kMovieBit = kXpFileTypeFamilyMovie;
// The raw group's bit of a file-type code.
constexpr XpFileType kRawBit = kXpFileTypeGroupRaw << 8;
constexpr int32_t kRotateClockwise = 3;
constexpr int32_t kRotateCounterClockwise = 1;
// OnUpdateHideContents and OnUpdateUnhideContents treat any ranking below 0 as hidden, so this
// value has to stay negative and outside the 0 to 5 that OnSetRanking accepts.
constexpr int32_t kHiddenRanking = -1;
// Lies below kHiddenRanking. The toggle and its check mark look only at the sign of the stored
// threshold.
constexpr int32_t kShowHiddenThreshold = -2;
constexpr int32_t kIdFilterDirty = 40002;

// Null when there is no application object, so callers test the result before using it.
FfConfiguration* Configuration() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetConfiguration() : nullptr;
}

// The location without its query, to be compared with the library's own locations.
bool IsLibraryWideLocation(const XpStringT& location) {
    const int32_t query = location.Find(u"?");
    const XpStringT bare = query >= 0 ? location.Left(query) : location;
    return bare.CompareNoCase(u"hxdb:///AllContents/") == 0 ||
           bare.CompareNoCase(u"hxdb:///Calendar/") == 0;
}

// The mount points in the paths' own text form, with whether each is a network share: the
// longest one that holds a path decides, as XpFindMountOfPath does, without converting the path.
// They are kept longest first, so the first that holds a path is the answer; of mounts on the
// same point the later one, which hides the earlier, comes first.
class MountPoints {
  public:
    explicit MountPoints(const std::vector<XpMountEntry>& mounts) {
        // Walking the table backwards and then sorting stably is what puts the later of two mounts
        // on the same point first. With a local "/mnt/a" followed by a share on "/mnt/a", the
        // share is pushed first and equal lengths keep that order. A plain std::sort could swap
        // them and let the hidden mount decide.
        for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) {
            const XpStringT point = XpFromUtf8(mount->mountPoint);
            const bool network = XpIsNetworkFileSystemType(mount->fileSystemType);
            points_.push_back({std::u16string(point.GetView()), network});
            // A share that is itself hidden by a later mount still sets this. That only costs the
            // quick exit, since the lookup by path still gives the right answer.
            anyNetwork_ = anyNetwork_ || network;
        }
        std::stable_sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
            return a.text.size() > b.text.size();
        });
    }
    // Without a share in the table no path lies on one.
    bool AnyNetwork() const { return anyNetwork_; }
    // Whether files below the folder may lie on a share: the folder lies on one, or one is
    // mounted inside it.
    bool MayHoldNetwork(std::u16string_view folder) const {
        // Holds expects a slash right after the folder's last character. With "/a/" against "/a/b"
        // it would look at 'b' and refuse, so trailing slashes go first. The size test keeps a
        // bare "/" whole.
        while (folder.size() > 1 && folder.back() == u'/') {
            folder.remove_suffix(1);
        }
        if (OnNetwork(folder)) {
            return true;
        }
        // The roles are swapped here: the folder is taken as the point and each mount point as the
        // path. A local "/home/u" with a share on "/home/u/nas" is found this way, although the
        // folder itself is not on a share.
        for (const Point& point : points_) {
            if (point.network && Holds(folder, point.text)) {
                return true;
            }
        }
        return false;
    }
    bool OnNetwork(std::u16string_view path) const {
        if (path.empty() || path[0] != u'/') {
            return false;
        }
        // The first hit ends the search whatever its kind, so a local disk mounted inside a share
        // is told apart from it. With a share on "/nas" and a local mount on "/nas/usb",
        // "/nas/usb/x" gives false and "/nas/x" gives true.
        for (const Point& point : points_) {
            if (Holds(point.text, path)) {
                return point.network;
            }
        }
        return false;
    }

  private:
    struct Point {
        std::u16string text;
        bool network = false;
    };
    static bool Holds(std::u16string_view point, std::u16string_view path) {
        // The root needs its own case because it already ends in the slash that the test below
        // looks for after the point: in "/home" the unit at index 1 is 'h'.
        if (point.size() == 1 && point[0] == u'/') {
            return true;
        }
        // A match must end on a whole path component: "/mnt/nas" holds "/mnt/nas" and
        // "/mnt/nas/a.jpg", but not "/mnt/nas2/a.jpg", whose unit at index 8 is '2'. The length
        // test comes first and also keeps the index in the loop below within the path.
        if (path.size() < point.size() ||
            (path.size() > point.size() && path[point.size()] != u'/')) {
            return false;
        }
        // Code unit by code unit: paths part from most points within a few units, sooner
        // than a call of memcmp returns.
        for (size_t i = 0; i < point.size(); ++i) {
            if (path[i] != point[i]) {
                return false;
            }
        }
        return true;
    }

    std::vector<Point> points_;
    bool anyNetwork_ = false;
};

// The core's jobs over a copy of the list, under the progress dialog made before the job.
template <typename Job>
void RunCoreJob(const BbContentsVector& list, Job job) {
    BbCore* core = BbGetCore();
    // Leaves before the dialog is made, so no modal progress dialog opens for a job that was never
    // started.
    if (core == nullptr || list.empty()) {
        return;
    }
    DlgProgressForBbCore dialog;
    // The copy is of the vector of shared pointers: the job has a list of its own, but its entries
    // are the same contents objects the caller holds. The dialog's result is dropped, so callers
    // do not learn how the job ended.
    job(*core, XpMakeShared<BbContentsVector>(list));
    (void)dialog.DoModal();
}

}  // namespace

// Goes from the cheapest test to the dearest: no shares mounted, then the registered folders, then
// each path. When the mount table cannot be read the answer is false, and OnDelete then asks with
// its local wording.
bool MainViewSelectionHasNetworkFiles(const BbContentsVector& list, const XpStringT& location) {
    if (list.empty()) {
        return false;
    }
    std::vector<XpMountEntry> mounts;
    if (XpReadMountTable(&mounts) != kXpOk) {
        return false;
    }
    const MountPoints points(mounts);
    if (!points.AnyNetwork()) {
        return false;
    }
    if (IsLibraryWideLocation(location)) {
        std::vector<XpStringT> folders;
        RegisteredFoldersManager manager;
        // Worth doing only when there are fewer folders than contents, for example 3 folders
        // against 5000 files. It can only prove that no share is involved. If one folder may hold
        // a share, or the folders cannot be loaded, the search by file below decides.
        if (manager.LoadFolders(folders) && folders.size() < list.size()) {
            bool any = false;
            for (const XpStringT& folder : folders) {
                any = any || points.MayHoldNetwork(folder.GetView());
            }
            if (!any) {
                return false;
            }
        }
    }
    // Every contents, in a folder location too: a folder's contents may lie below a mount point
    // inside it.
    for (const XpSharedPtr<BbContents>& contents : list) {
        // Null entries are skipped, and the first path found on a share ends the loop.
        if (contents && contents->ReadFilePath([&points](std::u16string_view path) {
                return points.OnNetwork(path);
            })) {
            return true;
        }
    }
    return false;
}

// Returns only after the wait has ended, so a command that gives two warnings shows them one after
// the other and then carries on.
void MainView::Warn(const XpStringT& message) {
    auto warning = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(browser), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), 0,
        XpSharedPtr<XfObject>());
    warning->SetMessage(message);
    XfPostNotification(warning);
    (void)warning->WaitForAnswer(-1);
}

// ---- delete ----

void MainView::OnDelete() {
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list) || list.empty()) {
        return;
    }
    bool network = false;
    XpStringT message;
    if (list.size() == 1) {
        const XpSharedPtr<BbContents>& one = list.front();
        const XpStringT name = one->GetFileName();
        // A single file is checked by its path directly, without MainViewSelectionHasNetworkFiles
        // and its reading of the mount table.
        network = XpPathIsNetworkPath2(one->GetFilePath());
        // The plus binds tighter than the conditional, so the SizeOver text is added to the local
        // wording only.
        message = network ? XfFormatString(u"Messages/FileDelete/ConfirmNetworkOne", name)
                          : XfFormatString(u"Messages/FileDelete/ConfirmOne", name) +
                                XfGetString(u"Messages/FileDelete/SizeOver");
    } else {
        const int32_t count = static_cast<int32_t>(list.size());
        network = MainViewSelectionHasNetworkFiles(list, browser->GetLocation());
        message = network ? XfFormatString(u"Messages/FileDelete/ConfirmNetwork", count)
                          : XfFormatString(u"Messages/FileDelete/Confirm", count) +
                                XfGetString(u"Messages/FileDelete/SizeOver");
    }
    // Held by the prompt base type, so the two kinds share the code below: a warning when network
    // files are involved, an information prompt otherwise.
    XpSharedPtr<XfNotificationWithPrompt> question;
    if (network) {
        question = XpMakeShared<XfNotificationWarning>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    } else {
        question = XpMakeShared<XfNotificationInformation>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    }
    question->SetMessage(message);
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    XfPostNotification(question);
    (void)question->WaitForAnswer(-1);
    // Anything other than Yes, including a wait that ends without an answer, leaves the files
    // alone.
    if (question->GetAnswer() != kXfButtonYes) {
        return;
    }
    RunCoreJob(list, [](BbCore& core, XpSharedPtr<BbContentsVector> contents) {
        core.DeleteContents(std::move(contents));
    });
}

// ---- rotate ----

void MainView::OnRotateRight() {
    RotateSelection(kRotateClockwise);
}

void MainView::OnRotateLeft() {
    RotateSelection(kRotateCounterClockwise);
}

void MainView::RotateSelection(int32_t rotation) {
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list)) {
        return;
    }
    // The list is cut down in place. An empty selection needs no test of its own, since the call
    // returns false for an empty list. Raw files are let through here.
    if (!ExcludeUnsupportedContents(list, u"Warnings/Rotate", false)) {
        return;
    }
    RunCoreJob(list, [rotation](BbCore& core, XpSharedPtr<BbContentsVector> contents) {
        core.RotateImages(std::move(contents), rotation);
    });
}

// Removes movies, and raw files if asked, from the caller's list in its original order, warns
// about what was removed, and returns whether anything is left to work on.
bool MainView::ExcludeUnsupportedContents(BbContentsVector& list, const XpStringT& folder,
                                          bool excludeRaw) {
    bool movieRemoved = false;
    bool rawRemoved = false;
    BbContentsVector kept;
    for (XpSharedPtr<BbContents>& contents : list) {
        // A null entry counts as type 0, matches neither mask and stays in the list.
        const XpFileType type = contents ? contents->GetFileType() : 0;
        // Tested before the raw bit, so a type with both bits is reported as a movie.
        if ((type & kMovieBit) != 0) {
            movieRemoved = true;
        } else if (excludeRaw && (type & kRawBit) != 0) {
            rawRemoved = true;
        } else {
            kept.push_back(std::move(contents));
        }
    }
    // The kept entries were moved out of the old list, which must therefore be replaced before
    // anything reads it again.
    list = std::move(kept);
    if (movieRemoved) {
        // The "only" wording is for a selection of nothing but movies. One movie and one raw file,
        // with raw excluded, leave the list empty but set both flags, so both "Include" warnings
        // appear and the result is false.
        if (!list.empty() || rawRemoved) {
            Warn(XfGetStringOrOther(folder, u"IncludeMovieFiles"));
        } else {
            Warn(XfGetStringOrOther(folder, u"MovieFilesOnly"));
            return false;
        }
    }
    if (rawRemoved) {
        Warn(XfGetStringOrOther(
            folder, !list.empty() || movieRemoved ? u"IncludeRAWFiles" : u"RAWFilesOnly"));
    }
    return !list.empty();
}

// ---- rankings ----

void MainView::ChangeRankingOfSelection(int32_t ranking) {
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list) || list.empty()) {
        return;
    }
    RunCoreJob(list, [ranking](BbCore& core, XpSharedPtr<BbContentsVector> contents) {
        core.ChangeRankings(std::move(contents), ranking);
    });
}

void MainView::OnSetRanking(uint32_t id) {
    // The rating commands are taken to have consecutive ids, so kCmdRatingNone + 3 gives ranking
    // 3. Both sides are made signed so that an id below the base turns negative and is rejected,
    // not wrapped to a large number.
    const int32_t ranking = static_cast<int32_t>(id) - static_cast<int32_t>(kCmdRatingNone);
    if (ranking >= 0 && ranking <= 5) {
        ChangeRankingOfSelection(ranking);
    }
}

void MainView::OnHideContents() {
    auto notice = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    notice->SetMessage(XfGetString(u"Warnings/FileHide/Confirm"));
    notice->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    notice->SetCheckFlagName(u"ConfirmHideContents");
    XfPostNotification(notice);
    (void)notice->WaitForAnswer(-1);
    // The answer to the notice is not read; the ranking is changed once the wait is over.
    ChangeRankingOfSelection(kHiddenRanking);
}

void MainView::OnUnhideContents() {
    // Hidden contents come back with ranking 0, as nothing here remembers the one they had before.
    ChangeRankingOfSelection(0);
}

void MainView::OnUpdateHideContents(HostCommandUi& ui) {
    BbContentsVector list;
    bool any = false;
    if (browser && browser->GetSelectedContents(list)) {
        for (const XpSharedPtr<BbContents>& contents : list) {
            // One visible entry is enough. A mixed selection, such as rankings -1 and 3, enables
            // both hide and unhide, and an empty one enables neither.
            any = any || (contents && contents->GetRanking() >= 0);
        }
    }
    ui.Enable(any);
}

void MainView::OnUpdateUnhideContents(HostCommandUi& ui) {
    BbContentsVector list;
    bool any = false;
    if (browser && browser->GetSelectedContents(list)) {
        for (const XpSharedPtr<BbContents>& contents : list) {
            any = any || (contents && contents->GetRanking() < 0);
        }
    }
    ui.Enable(any);
}

void MainView::OnToggleShowHidden() {
    FfConfiguration* configuration = Configuration();
    if (configuration == nullptr) {
        return;
    }
    const int32_t current = configuration->GetVisibleContentsRanking();
    // Flips between two states only. A threshold of 3 becomes -2 and the next toggle gives 0, so
    // the 3 is not restored.
    const int32_t next = current < 0 ? 0 : kShowHiddenThreshold;
    if (next == current) {
        return;
    }
    // Stored before the refresh and the notification, so that code reading the configuration
    // during either finds the new threshold.
    configuration->SetVisibleContentsRanking(next);
    if (browser) {
        browser->RefreshFolderView();
    }
    XfPostNotification(XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(browser),
                                                            XpSharedPtr<XfObject>(), kIdFilterDirty,
                                                            XpSharedPtr<XfObject>(), false, false));
}

void MainView::OnUpdateToggleShowHidden(HostCommandUi& ui) {
    FfConfiguration* configuration = Configuration();
    // With no configuration the item is shown unchecked.
    ui.SetCheck(configuration != nullptr && configuration->GetVisibleContentsRanking() < 0 ? 1 : 0);
}

// ---- shooting date-time ----

void MainView::OnChangeDateTime() {
    // Taken before any warning or dialog can move the focus. The early return below need not
    // restore it, because nothing has been shown by then.
    const HostWindowHandle focus = HostWindow::GetFocus();
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list) || list.empty()) {
        return;
    }
    // Raw formats whose date cannot be written.
    const size_t before = list.size();
    std::erase_if(list, [](const XpSharedPtr<BbContents>& contents) {
        const XpFileType type = contents ? contents->GetFileType() : 0;
        // Compares the whole type code, not the raw bit, so other raw formats stay in the list.
        return type == kXpFileTypeKxr || type == kXpFileTypeKxaFirstModel;
    });
    if (list.size() != before) {
        Warn(XfGetString(list.empty() ? u"Warnings/ChangeDateTime/CantChangeNonSupportedFile"
                                      : u"Warnings/BatchChangeDateTime/NonSupportedFiles"));
    }
    if (!list.empty()) {
        DlgModifyDateTime dialog(list);
        if (dialog.DoModal() == HostDialogId::kOk) {
            browser->SaveCalendarViewState(false);
        }
    }
    // The handle is looked up again instead of keeping a window pointer across the modal dialog,
    // and nothing is done if it no longer yields a window.
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
}
