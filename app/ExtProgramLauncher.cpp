/*
 * Starts the external programs of the configuration's four lists. An entry is found by command id
 * or by setting name, checked against the selection or for its program file as its list demands,
 * and passed to Launch. Launch writes a contents-info document if the entry takes one, has
 * BuildArgs form the argument vector and runs the program, with the parent window blocked for a
 * modal entry. Warnings and questions hold up the launch until they are answered. The launch
 * methods belong on the UI thread.
 */
#include "app/ExtProgramLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/ExtProgramArgs.h"
#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfRunningInstance.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostModal.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpChildProcess.h"
#include "platform/XpDCheck.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"

namespace {

// The top four bits of a file type. For entries that take several contents, CheckSelection
// compares these bits alone.
constexpr uint32_t kCategoryBits = 0xF0000000u;

// The result points into the list, so it is good only until the list changes.
const SfExtProgramEntry* FindById(const SfExtProgramEntryList& list, int32_t id) {
    for (const SfExtProgramEntry& entry : list) {
        if (entry.CommandId == id) {
            return &entry;
        }
    }
    return nullptr;
}

// The caller's reference keeps the prompt alive after posting, so its answer can be read once the
// wait returns.
int32_t PostAndWait(XpSharedPtr<XfNotificationWithPrompt> prompt) {
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
    return prompt->GetAnswer();
}

// Null for a null window and for a top-level window of another class; RunProgramModal then leaves
// out the state marks.
HostFrameWindow* FrameOf(HostWindow* window) {
    return window != nullptr ? dynamic_cast<HostFrameWindow*>(window->GetTopLevel()) : nullptr;
}

}  // namespace

// The pointer leads to the configuration's own list, so a Remove through it changes the
// configuration. It is null without an application or a configuration, and the launch methods then
// return false.
SfExtProgramList* ExtProgramLauncher::Programs() {
    FfApplication* app = FfGetApplication();
    return app != nullptr && app->GetConfiguration() != nullptr
               ? &app->GetConfiguration()->GetExtProgramList()
               : nullptr;
}

bool ExtProgramLauncher::LaunchByCommand(int32_t commandId, const BbContentsVector& contents,
                                         HostWindow* parent, const XpStringT& extra) {
    XP_DCHECK(HostUiWait::IsUiThread());
    SfExtProgramList* programs = Programs();
    if (programs == nullptr) {
        return false;
    }
    const SfExtProgramEntry* entry = nullptr;
    bool selectionCheck = false;
    bool existenceCheck = false;
    // The id's range selects both the list and the check: main and fourth entries need a fitting
    // selection, second entries an existing program file, third entries neither. An id outside
    // these ranges leaves entry null.
    if (commandId >= kFirstMainCommand && commandId <= kLastMainCommand) {
        entry = FindById(programs->GetEntries(), commandId);
        selectionCheck = true;
    } else if (commandId >= kFirstSecondCommand && commandId <= kLastSecondCommand) {
        entry = FindById(programs->GetSecondList(), commandId);
        existenceCheck = true;
    } else if (commandId >= kFirstFourthCommand && commandId <= kLastFourthCommand) {
        entry = FindById(programs->GetFourthList(), commandId);
        selectionCheck = true;
    } else if (commandId >= kFirstThirdCommand && commandId <= kLastThirdCommand) {
        entry = FindById(programs->GetThirdList(), commandId);
    }
    if (entry == nullptr) {
        return false;
    }
    // A copy: the existence check may remove the entry from its list.
    const SfExtProgramEntry chosen = *entry;
    // EveryTimeEnable skips both checks, so such an entry starts even with nothing selected.
    if (!chosen.EveryTimeEnable) {
        if (selectionCheck && !CheckSelection(chosen, contents)) {
            return false;
        }
        if (existenceCheck && !ConfirmProgramExists(chosen)) {
            return false;
        }
    }
    return Launch(chosen, contents, parent, extra);
}

bool ExtProgramLauncher::LaunchBySettingName(const XpStringT& name,
                                             const BbContentsVector& contents, HostWindow* parent,
                                             const XpStringT& extra) {
    XP_DCHECK(HostUiWait::IsUiThread());
    SfExtProgramList* programs = Programs();
    if (programs == nullptr) {
        return false;
    }
    enum class Check { kSelection, kExistence, kNone };
    // The same pairing of lists and checks as in LaunchByCommand, but searched in numerical order.
    const std::pair<SfExtProgramEntryList*, Check> lists[] = {
        {&programs->GetEntries(), Check::kSelection},
        {&programs->GetSecondList(), Check::kExistence},
        {&programs->GetThirdList(), Check::kNone},
        {&programs->GetFourthList(), Check::kSelection},
    };
    bool found = false;
    SfExtProgramEntry chosen;
    for (const auto& [list, check] : lists) {
        // The search goes on after a match. With several entries of one name, the last one found
        // is launched, and each one before it must pass its check as well.
        for (const SfExtProgramEntry& entry : *list) {
            if (entry.InstallSettingName != name) {
                continue;
            }
            if (!entry.EveryTimeEnable) {
                // The check gets a copy because ConfirmProgramExists can remove the entry from the
                // list being walked.
                const SfExtProgramEntry copy = entry;
                if (check == Check::kSelection && !CheckSelection(copy, contents)) {
                    return false;
                }
                // Leaving at once matters: after a removal the loop must not touch this list
                // again.
                if (check == Check::kExistence && !ConfirmProgramExists(copy)) {
                    return false;
                }
            }
            chosen = entry;
            found = true;
        }
    }
    return found && Launch(chosen, contents, parent, extra);
}

std::vector<XpStringT> ExtProgramLauncher::BuildArgs(const SfExtProgramEntry& entry,
                                                     const BbContentsVector& contents,
                                                     const XpStringT& document,
                                                     const XpStringT& extra, uint64_t parentWindow,
                                                     bool modal) {
    // The extra text joins the option before splitting, so it follows the same quoting rules:
    // option "-a" with extra "-b c" gives -a, -b and c.
    XpStringT options = entry.Option;
    if (!extra.IsEmpty()) {
        options += u" ";
        options += extra;
    }
    std::vector<XpStringT> tail;
    // An entry that takes the document gets no file paths, even when the document is empty. Other
    // entries get one path for each content that is not null.
    if (entry.XMLReceivable) {
        if (!document.IsEmpty()) {
            tail = {XpStringT(u"/input"), document};
        }
    } else {
        for (const XpSharedPtr<BbContents>& content : contents) {
            if (content) {
                tail.push_back(content->GetFilePath());
            }
        }
    }
    // The window arguments come last. A modal entry with a document thus ends in /input, the
    // document, /parentwindow and the number.
    if (modal) {
        const std::vector<XpStringT> window = ExtProgramParentWindowArgs(parentWindow);
        tail.insert(tail.end(), window.begin(), window.end());
    }
    return ExtProgramArgs(entry.ProgramPath, options, tail);
}

bool ExtProgramLauncher::Launch(const SfExtProgramEntry& entry, const BbContentsVector& contents,
                                HostWindow* parent, const XpStringT& extra) {
    XP_DCHECK(HostUiWait::IsUiThread());
    XpStringT document;
    if (entry.XMLReceivable) {
        XpStringT path;
        SfContentInfoWriter writer;
        // The file name must exist before the writer can use it. If either step fails, document
        // stays empty and the program is started without /input.
        if (GetNewExportDataFile(&path) &&
            writer.WriteFile(RecordsOf(contents), entry.MediaTypeMasks, entry.IncludeNotSelected,
                             path)) {
            document = path;
        }
    }
    // Without a parent there is no window to block, so a modal entry is then run like any other
    // and gets no /parentwindow.
    const bool modal = entry.Modal && parent != nullptr;
    const std::vector<XpStringT> argv =
        BuildArgs(entry, contents, document, extra, modal ? parent->NativeId() : 0, modal);
    return modal ? RunProgramModal(argv, parent) : RunProgram(argv);
}

bool ExtProgramLauncher::CheckSelection(const SfExtProgramEntry& entry,
                                        const BbContentsVector& contents) {
    if (contents.empty()) {
        return false;
    }
    // The union of the entry's masks, used only for entries that take several contents.
    uint32_t accepted = 0;
    for (const int32_t mask : entry.ContentTypeMasks) {
        accepted |= static_cast<uint32_t>(mask);
    }
    if (entry.Multiple) {
        if (entry.ContentTypeMasks.empty()) {
            return true;
        }
        uint32_t selected = 0;
        for (const XpSharedPtr<BbContents>& content : contents) {
            if (content) {
                selected |= content->GetFileType();
            }
        }
        // One shared category is enough. With accepted 0x20000000 and selected 0x30000000 the
        // overlap is 0x20000000, so the check passes.
        if ((selected & accepted & kCategoryBits) == 0) {
            ShowLaunchWarning(u"Warnings/LaunchProgram/NothingMovieIsSelected");
            return false;
        }
        // In the same example 0x10000000 is left over, so the user is warned, but the launch goes
        // on with the whole selection.
        if ((selected & kCategoryBits & ~accepted) != 0) {
            ShowLaunchWarning(u"Warnings/LaunchProgram/ContentsExceptTargetAreSelected");
        }
        return true;
    }
    // From here on the entry takes a single content.
    if (contents.size() > 1) {
        ShowLaunchWarning(u"Warnings/LaunchProgram/MultipleContentsAreSelectedForMovie");
        return false;
    }
    if (entry.ContentTypeMasks.empty()) {
        return true;
    }
    // A null content counts as type 0, which only a mask of 0 fits.
    const uint32_t type = contents.front() ? contents.front()->GetFileType() : 0;
    for (const int32_t mask : entry.ContentTypeMasks) {
        const auto m = static_cast<uint32_t>(mask);
        // All bits of one mask must be present, not just the category: mask 0x20000001 fits type
        // 0x20000003 but not 0x20000002.
        if ((m & type) == m) {
            return true;
        }
    }
    ShowLaunchWarning(u"Warnings/LaunchProgram/NothingMovieIsSelected");
    return false;
}

// Returns only after the prompt's wait has ended; the answer itself is not used.
void ExtProgramLauncher::ShowLaunchWarning(const char16_t* key) {
    auto warning = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    warning->SetMessage(XfGetString(key));
    (void)PostAndWait(warning);
}

// A missing program gives false whatever the user answers. Yes also removes the entry from its
// list, so callers must hold a copy of it and not a reference into the list.
bool ExtProgramLauncher::ConfirmProgramExists(const SfExtProgramEntry& entry) {
    if (XpFileExists(entry.ProgramPath)) {
        return true;
    }
    auto question =
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kIdConfirmRemove, XpSharedPtr<XfObject>());
    question->SetMessage(XfGetString(u"Warnings/ExternalProgram/ConfirmRemoveOnNotFound"));
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    if (PostAndWait(question) == kXfButtonYes) {
        if (SfExtProgramList* programs = Programs()) {
            programs->Remove(entry.CommandId);
        }
    }
    return false;
}

bool ExtProgramLauncher::GetNewExportDataFile(XpStringT* path) {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, true);
    if (folder.IsEmpty()) {
        return false;
    }
    folder = XpPathCombine(XpPathCombine(XpPathCombine(folder, u"Kivo Corporation"), u"Orvanta"),
                           u"ExportData");
    const XpResult made = XpDirectoryCreateRecursive(folder);
    // A folder that is already there is as good as a new one.
    if (made != kXpOk && made != kXpErrAlreadyExists) {
        return false;
    }
    *path = SfNewImportDataFile(folder);
    // An empty name means that no file name could be made.
    return !path->IsEmpty();
}

bool ExtProgramLauncher::MakeExportTempFile(XpStringT* path) {
    std::string folder = XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderTemporary, true));
    if (folder.empty()) {
        return false;
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    // The user id in the name gives each user a separate folder; for user 1000 the name ends in
    // -1000.
    folder += "orvanta-" + std::to_string(::getuid());
    // The folder is the user's own: made 0700, or found as a real folder of this user (never a
    // link somebody planted) and narrowed to 0700.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    // lstat does not follow a link, so a link fails the directory test. The owner is compared
    // before chmod, which then sets the exact mode also for a folder that existed with wider
    // rights.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    std::string pattern = folder + "/XXXXXXXX.tmp";
    // mkstemps creates the file and writes the chosen name over the X's in pattern, so the string
    // must be writable. The 4 is the length of the ".tmp" suffix that it leaves alone.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    *path = XpFromUtf8(pattern);
    // The empty file stays on disk under the returned name, and removing it is left to the caller.
    return true;
}

bool ExtProgramLauncher::RunProgram(const std::vector<XpStringT>& argv) {
    if (argv.empty()) {
        return false;
    }
    // The first element is the program itself; the rest are passed on as separate arguments.
    const std::vector<XpStringT> arguments(argv.begin() + 1, argv.end());
    return XpRunProcessAndWait(argv.front(), arguments, nullptr, nullptr) == kXpOk;
}

bool ExtProgramLauncher::RunProgramModal(const std::vector<XpStringT>& argv, HostWindow* window) {
    XP_DCHECK(HostUiWait::IsUiThread());
    HostFrameWindow* frame = FrameOf(window);
    // The frame is marked as waiting for the whole run and as running again at the end, also when
    // nothing could be started.
    if (frame != nullptr) {
        (void)frame->MarkInstance(kSfInstanceStateWaiting);
    }
    bool started = false;
    if (!argv.empty()) {
        XpChildProcess child;
        const std::vector<XpStringT> arguments(argv.begin() + 1, argv.end());
        // The child object is handed over here so that the wait can take place in
        // HostWaitForChildModal below.
        started = XpRunProcessAndWait(argv.front(), arguments, nullptr, &child) == kXpOk;
        if (started) {
            // The wait holds the window disabled, also against what enables it meanwhile.
            if (HostWaitForChildModal(child, window) == HostModalLoop::kApplicationQuit) {
                child.Release();
            }
        }
    }
    if (frame != nullptr) {
        (void)frame->MarkInstance(kSfInstanceStateRunning);
    }
    // Tells whether the program was started, not how it ended.
    return started;
}

SfContentInfoRecord ExtProgramLauncher::RecordOf(BbContents& contents) {
    SfContentInfoRecord record;
    // All files of a content are listed with their own types, whereas the plain argument list of
    // BuildArgs has one path per content.
    for (int32_t i = 0; i < contents.GetFileCount(); ++i) {
        record.Files.push_back({contents.GetFilePathAt(i), contents.GetFileTypeAt(i)});
    }
    record.ContentType = static_cast<int32_t>(contents.GetFileType());
    record.Created = contents.GetCreatedDateTime();
    record.Modified = contents.GetModifiedDateTime();
    record.Original = contents.GetOriginalDateTime();
    record.Ranking = contents.GetRanking();
    XpPointTemplate<int32_t> size;
    // Without a known image size, Width and Height keep the record's defaults.
    if (contents.GetImageSize(&size)) {
        record.Width = size.x;
        record.Height = size.y;
    }
    // The text is taken only for a positive exposure time; otherwise ShutterSpeed keeps its
    // default.
    if (contents.GetExposureTime() > 0) {
        record.ShutterSpeed = contents.GetExposureTimeText();
    }
    record.IsoSpeed = contents.GetIsoSpeed();
    record.Flash = contents.GetFlash();
    record.FocalLength = contents.GetFocalLength();
    record.FNumber = contents.GetFNumber();
    record.Make = contents.GetMake();
    record.Model = contents.GetModel();
    record.Duration = contents.GetDuration();
    return record;
}

std::vector<SfContentInfoRecord> ExtProgramLauncher::RecordsOf(const BbContentsVector& contents) {
    std::vector<SfContentInfoRecord> records;
    records.reserve(contents.size());
    for (const XpSharedPtr<BbContents>& content : contents) {
        // Null contents are skipped, so there can be fewer records than contents and positions in
        // the two lists need not match.
        if (content) {
            records.push_back(RecordOf(*content));
        }
    }
    return records;
}
