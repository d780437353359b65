/*
 * Wraps one external import program: where it lies, which texts and picture present it, and how it
 * is started with its switches. The data comes either from a versioned machine registry key plus a
 * resource document, or ready-made from a program description. Each start goes through Run, which
 * puts the description's option words before the switches of the calling method. Launch shows the
 * program's destination settings, either on a worker thread that uses this object's members or
 * while the calling thread waits, with a modal loop if a host is set.
 */
#include "framework/SfImporterModule.h"

#include <condition_variable>
#include <mutex>

#include "framework/XfRegistryKeys.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpFileOperations.h"
#include "platform/XpIniDict.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"

namespace {

using Key = XfRegistryKeyPtr;

// Fallback ids, used when the registry names no id of its own or the text under that id is empty.
constexpr int32_t kSettingsMenuStringId = 300;
constexpr int32_t kVisibleNameStringId = 301;
constexpr int32_t kCommentStringId = 302;

// Not owned, so a host must outlive any modal Launch that picked it up. While it is null, a modal
// Launch blocks its thread without a message loop.
std::atomic<ISfModalLoopHost*> g_modalLoopHost{nullptr};

// The blank-separated words of a text that the program or a description supplies (an option
// prefix, extra switches); paths are never passed through here.
std::vector<XpStringT> Words(const XpStringT& text) {
    std::vector<XpStringT> words;
    int32_t start = 0;
    const int32_t length = text.GetLength();
    while (start < length) {
        int32_t end = text.FindChar(u' ', start);
        if (end < 0) {
            end = length;
        }
        // Runs of blanks yield no empty words: "/a  /b" gives "/a" at 0 to 2, nothing at 3, and
        // "/b" from 4 to the end. Quotes have no meaning here, so a quoted text with a blank is
        // still split.
        if (end > start) {
            words.push_back(text.Mid(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

void Append(std::vector<XpStringT>& to, const std::vector<XpStringT>& items) {
    to.insert(to.end(), items.begin(), items.end());
}

}  // namespace

ISfImporterExitCallback::~ISfImporterExitCallback() = default;
ISfModalLoopHost::~ISfModalLoopHost() = default;

void SfSetModalLoopHost(ISfModalLoopHost* host) {
    g_modalLoopHost.store(host);
}

SfImporterModule::SfImporterModule(const char16_t* keyPath, const XpStringT& keyName) {
    const XpStringT path = keyPath != nullptr ? XpStringT(keyPath) : XpStringT(kSfImporterKey);
    // Set before the key is opened, so that the object has a label even when nothing can be read.
    settingsMenuText_ = keyName;
    visibleName_ = keyName;
    const Key parent(XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead));
    if (parent) {
        (void)LoadFromRegistry(parent.get(), keyName);
        SetNames(path, keyName);
    }
}

SfImporterModule::SfImporterModule(const SfExtProgramEntry& entry) {
    SetFromEntry(entry);
    // The setting name already holds the whole path; the empty key name only leaves a trailing
    // slash, which SetNames strips.
    SetNames(entry.InstallSettingName, XpStringT());
}

SfImporterModule::~SfImporterModule() {
    // Before any member goes: the worker uses them until it ends.
    (void)workerThread_.Join();  // kXpErrInvalidHandle when none was started
}

XpResult SfImporterModule::LoadFromRegistry(const XpRegistry* parent, const XpStringT& keyName) {
    Key ownParent;
    if (parent == nullptr) {
        ownParent.reset(XpRegistry::Open(kSfImporterKey, kXpRegistryRootMachine, kXpRegistryRead));
        parent = ownParent.get();
    }
    // Two levels are read: the module's key names its current version, and the subkey of that
    // version holds the values. Both failure returns come before any member is changed.
    const Key moduleKey(XpRegistry::OpenSubKey(parent, keyName, kXpRegistryRead));
    if (!moduleKey) {
        return kXpErrGeneral;
    }
    const XpStringT version = moduleKey->GetString(u"CurrentVersion", XpStringT());
    const Key key(XpRegistry::OpenSubKey(moduleKey.get(), version, kXpRegistryRead));
    if (!key || version.IsEmpty()) {
        return kXpErrGeneral;
    }
    // The key name stands in for the menu text and the visible name when no resource document can
    // be loaded.
    keyName_ = keyName;
    settingsMenuText_ = keyName;
    visibleName_ = keyName;
    const XpStringT folder = key->GetString(u"InstalledLocation", XpStringT());
    const XpStringT exeName = key->GetString(u"ExeName", XpStringT());
    programPath_ = XpPathCombine(folder, exeName);
    hasSettingsDialog_ = key->GetDword(u"HasSettingsDialog", 1) != 0;
    supportedDevice_ = static_cast<int32_t>(key->GetDword(u"SupportedDevice", 1));
    XpStringT resource = key->GetString(u"ResourceName", XpStringT());
    if (resource.IsEmpty()) {
        resource = XpPathGetTitle(exeName) + u"Loc.xml";
    }
    // A resource name that is no valid file name leaves the path empty, and ResourceString then
    // returns an empty text for every id.
    resourceLibraryPath_ =
        XpPathIsValidFileName(resource) ? XpPathCombine(folder, resource) : XpStringT();
    XpIniDict library;
    // This load only tests that the document is readable; ResourceString loads it again for each
    // text.
    if (!resourceLibraryPath_.IsEmpty() && library.LoadFile(resourceLibraryPath_) == kXpOk) {
        auto text = [&](const char16_t* idName, int32_t defaultId) {
            const int32_t id = static_cast<int32_t>(key->GetDword(idName, 0));
            XpStringT value = id != 0 ? ResourceString(id) : XpStringT();
            return value.IsEmpty() ? ResourceString(defaultId) : value;
        };
        settingsMenuText_ = text(u"SettingsMenuStrId", kSettingsMenuStringId);
        comment_ = text(u"CommentStrId", kCommentStringId);
        visibleName_ = text(u"VisibleNameStrId", kVisibleNameStringId);
        imageBitmapId_ = static_cast<int32_t>(key->GetDword(u"ImageBitmapId", 400));
    }
    return kXpOk;
}

XpStringT SfImporterModule::ResourceString(int32_t id) const {
    XpIniDict library;
    if (resourceLibraryPath_.IsEmpty() || library.LoadFile(resourceLibraryPath_) != kXpOk) {
        return XpStringT();
    }
    XpStringT key;
    key.Format(u"%d", id);
    XpStringT value;
    const XpIniElement* element = library.GetElement(key);
    if (element == nullptr || element->GetString(&value) != kXpOk) {
        return XpStringT();
    }
    // At most 1023 characters are returned: a text of 1023 stays whole, one of 1024 loses its last
    // character.
    return value.GetLength() < 1024 ? value : value.Left(1023);
}

void SfImporterModule::SetFromEntry(const SfExtProgramEntry& entry) {
    programPath_ = entry.ProgramPath;
    // A description has no flag for the dialog; a non-empty settings text is what announces it.
    hasSettingsDialog_ = !entry.SettingDescription.IsEmpty();
    supportedDevice_ = entry.SupportedDeviceMask;
    settingsMenuText_ = entry.SettingDescription;
    visibleName_ = entry.Description;
    imageBitmapPath_ = entry.ImageBitmapPath;
    comment_ = entry.SummaryString;
    optionPrefix_ = entry.Option;
}

// Derives both names from the last parts of the joined path. "Software\Suite\Importers" with
// "Scan" gives the key name "Scan" and the qualified name "Importers/Scan". A path of one or two
// parts is its own qualified name.
void SfImporterModule::SetNames(const XpStringT& keyPath, const XpStringT& keyName) {
    XpStringT joined = keyPath + u"/" + keyName;
    if (joined.GetLength() > 0 && *joined.GetAt(joined.GetLength() - 1) == u'/') {
        joined = joined.Left(joined.GetLength() - 1);
    }
    joined.Replace(u"\\", u"/");
    // Repeated because one pass over a longer run of slashes can leave a new pair behind.
    while (joined.Find(u"//") >= 0) {
        joined.Replace(u"//", u"/");
    }
    const int32_t last = joined.ReverseFindChar(u'/');
    keyName_ = last < 0 ? joined : joined.Mid(last + 1, joined.GetLength() - last - 1);
    if (last > 0) {
        const int32_t second = joined.Left(last).ReverseFindChar(u'/');
        qualifiedName_ =
            second < 0 ? joined : joined.Mid(second + 1, joined.GetLength() - second - 1);
    } else {
        qualifiedName_ = joined;
    }
}

SfWindowHandle SfImporterModule::SetParentWindow(SfWindowHandle window) {
    const SfWindowHandle previous = parentWindow_;
    parentWindow_ = window;
    return previous;
}

bool SfImporterModule::IsInstalled() const {
    return !programPath_.IsEmpty() && XpFileExists(programPath_);
}

XpResult SfImporterModule::Run(const std::vector<XpStringT>& arguments, bool wait,
                               int32_t* exitCode, XpChildProcess* process) {
    std::vector<XpStringT> argv = Words(optionPrefix_);
    Append(argv, arguments);
    int code = 0;
    // Asking for the exit code forces a wait, even when wait is false. The process object is
    // passed on only when not waiting, so a waiting caller gets nothing in it.
    const bool waits = wait || exitCode != nullptr;
    const XpResult result =
        XpRunProcessAndWait(programPath_, argv, waits ? &code : nullptr, waits ? nullptr : process);
    if (result == kXpOk && exitCode != nullptr) {
        *exitCode = code;
    }
    return result;
}

// The switch and its number are returned together or not at all, so callers can append the result
// unconditionally.
std::vector<XpStringT> SfImporterModule::GetParentWindowArgument() const {
    if (parentWindow_ == 0) {
        return {};
    }
    XpStringT number;
    number.Format(u"%p", reinterpret_cast<const void*>(parentWindow_));
    return {XpStringT(u"/parentwindow"), number};
}

// Blocks until the program ends and takes its exit code as the score; -1 also stands for a failed
// run.
int32_t SfImporterModule::GetImportScore(const XpStringT& path) {
    int32_t score = -1;
    if (Run({XpStringT(u"/importscore"), path}, true, &score, nullptr) != kXpOk) {
        return -1;
    }
    return score;
}

XpResult SfImporterModule::RunImport(const XpStringT& path, const XpStringT& extra, bool wait,
                                     XpChildProcess* process) {
    std::vector<XpStringT> argv;
    // Without a path the switch is dropped too. The path stays one argument, so its blanks
    // survive, whereas the extra text is split into words.
    if (!path.IsEmpty()) {
        argv = {XpStringT(u"/import"), path};
    }
    Append(argv, GetParentWindowArgument());
    Append(argv, Words(extra));
    return Run(argv, wait, nullptr, process);
}

XpResult SfImporterModule::RunConfig(bool wait) {
    std::vector<XpStringT> argv{XpStringT(u"/config")};
    Append(argv, GetParentWindowArgument());
    return Run(argv, wait, nullptr, nullptr);
}

XpResult SfImporterModule::RunDestDirSettings(XpChildProcess* process, int32_t* exitCode) {
    std::vector<XpStringT> argv{XpStringT(u"/destdir")};
    Append(argv, GetParentWindowArgument());
    // With a process object the call returns once the program is started and leaves exitCode
    // untouched; otherwise it waits for the end.
    if (process != nullptr) {
        return Run(argv, false, nullptr, process);
    }
    int32_t code = 0;
    const XpResult result = Run(argv, true, &code, nullptr);
    if (result == kXpOk && exitCode != nullptr) {
        *exitCode = code;
    }
    return result;
}

XpResult SfImporterModule::Launch(ISfImporterExitCallback* callback, bool modal) {
    if (!modal) {
        // Refusing a second launch keeps exitCallback_ from being replaced while the worker may
        // still use it.
        if (workerRunning_.load()) {
            return kXpErrGeneral;
        }
        (void)workerThread_.Join();  // the last worker ended (not running); its result is 0
        exitCallback_ = callback;
        // Must be set before the thread starts: set afterwards, it could overwrite the false of a
        // worker that had already finished, and each later launch would be refused.
        workerRunning_.store(true);
        workerThread_ = XpThreadHandle::Start([this]() -> uint32_t {
            int32_t code = 0;
            // The callback runs on the worker thread, and only if the program could be run, so it
            // must stay valid until the worker ends.
            if (RunDestDirSettings(nullptr, &code) == kXpOk && exitCallback_ != nullptr) {
                exitCallback_->OnExit(code);
            }
            // Cleared only after the callback, so a non-modal Launch from within OnExit is refused
            // instead of joining the thread it runs on.
            workerRunning_.store(false);
            return 0;
        });
        if (!workerThread_) {
            workerRunning_.store(false);
            return kXpErrThread;
        }
        return kXpOk;
    }

    XpChildProcess process;
    const XpResult started = RunDestDirSettings(&process, nullptr);
    // A failed start returns before the parent window is disabled, and without calling the
    // callback.
    if (started != kXpOk) {
        return started;
    }
    ISfModalLoopHost* host = g_modalLoopHost.load();
    // Read before the parent is disabled, since disabling a window can take the focus from it.
    const SfWindowHandle focus = host != nullptr ? host->GetFocusWindow() : 0;
    if (host != nullptr && parentWindow_ != 0) {
        host->EnableWindow(parentWindow_, false);
    }
    // Reported as the exit code when waiting for the program fails.
    int code = 1;
    if (host == nullptr) {
        if (process.Wait(-1, &code) != kXpOk) {
            code = 1;
        }
    } else {
        // The program is awaited on its own thread, which ends the modal loop when it is done.
        XpThread* waiter = XpThread::Create([&]() -> uint32_t {
            if (process.Wait(-1, &code) != kXpOk) {
                code = 1;
            }
            // Called on the waiter thread, possibly before RunModalLoop has begun if the program
            // ends quickly.
            host->QuitModalLoop();
            return 0;
        });
        if (waiter != nullptr) {
            host->RunModalLoop(parentWindow_);
            // The waiter refers to this function's locals, so it must have ended before code is
            // read and before they go out of scope.
            XpThread::Join(waiter);
        } else if (process.Wait(-1, &code) != kXpOk) {
            code = 1;
        }
    }
    // Called on the launching thread while the parent window is still disabled.
    if (callback != nullptr) {
        callback->OnExit(code);
    }
    if (host != nullptr) {
        // Enabled before the focus is set back, because a disabled window cannot take it.
        if (parentWindow_ != 0) {
            host->EnableWindow(parentWindow_, true);
        }
        host->SetFocusWindow(focus);
    }
    return kXpOk;
}

XpSharedPtr<XpPixmapBase> SfImporterModule::GetImage() {
    XpSingleLock lock(&lock_);
    if (!imageLoaded_) {
        // Set before the attempt, so a missing or unreadable picture is not tried again and later
        // calls return the same null pointer.
        imageLoaded_ = true;
        XpStringT file = imageBitmapPath_;
        if (file.IsEmpty()) {
            // The resource document names the picture's BMP file under the bitmap's id.
            XpStringT name = ResourceString(imageBitmapId_);
            if (!name.IsEmpty() && XpPathIsValidFileName(name)) {
                file = XpPathCombine(XpPathGetDirectory(resourceLibraryPath_), name);
            }
        }
        if (!file.IsEmpty()) {
            image_ = XpSharedPtr<XpPixmapBase>(XpPixmapLoadFromFile(file).release());
        }
    }
    return image_;
}

XpStringT SfGetStringCopy(const SfImporterModule& module) {
    return module.GetKeyName();
}
