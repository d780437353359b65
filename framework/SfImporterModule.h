// One importer module of the suite: a separate program that imports pictures from cameras,
// memory cards or discs, registered under the suite's "Importer" (or "Accessor") key or
// described by an external-program document of display level 6. The module reads its texts and
// picture from its resource document ("<title>Loc.xml" beside the program: strings under their
// decimal ids, the picture as the name of a BMP file there) and starts its program with one of
// four argument lists: import score, import, settings, destination folder. Arguments go to the
// program as separate items of its argument vector, never through a shell, so a path with blanks
// or quotes stays one argument. Modules are shared through XpSharedPtr and used on the UI
// thread; GetImage may be called from any thread; the asynchronous Launch calls its callback on
// the module's worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/SfExtProgramList.h"
#include "imaging/XpPixmap.h"
#include "platform/XpChildProcess.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpRegistry.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadHandle.h"

// The window handles of the user-interface layer.
using SfWindowHandle = uintptr_t;

inline constexpr char16_t kSfImporterKey[] = u"Software/Kivo Corporation/Orvanta/Importer";
inline constexpr char16_t kSfAccessorKey[] = u"Software/Kivo Corporation/Orvanta/Accessor";

// Receives the exit code of a launched program.
class ISfImporterExitCallback {
  public:
    virtual ~ISfImporterExitCallback();
    virtual void OnExit(int32_t exitCode) = 0;
};

// What a modal launch needs of the user-interface layer, which registers it once
// (SfSetModalLoopHost). Without one a modal launch just waits for the program.
class ISfModalLoopHost {
  public:
    virtual ~ISfModalLoopHost();
    virtual SfWindowHandle GetFocusWindow() = 0;
    virtual void SetFocusWindow(SfWindowHandle window) = 0;
    virtual void EnableWindow(SfWindowHandle window, bool enable) = 0;
    // Runs the event loop, keeping `window` disabled, until QuitModalLoop is called (from any
    // thread; a call that came before the loop began ends it at once) or the application quits.
    virtual void RunModalLoop(SfWindowHandle window) = 0;
    virtual void QuitModalLoop() = 0;
};
void SfSetModalLoopHost(ISfModalLoopHost* host);

class SfImporterModule {
  public:
    // From the registry: `keyPath` null means the "Importer" key.
    SfImporterModule(const char16_t* keyPath, const XpStringT& keyName);
    // From an external-program description.
    explicit SfImporterModule(const SfExtProgramEntry& entry);
    // Joins the worker thread of an asynchronous launch.
    ~SfImporterModule();
    SfImporterModule(const SfImporterModule&) = delete;
    SfImporterModule& operator=(const SfImporterModule&) = delete;

    // 0, or 0x8000 when the module key or its version subkey cannot be opened. `parent` null
    // means the "Importer" key.
    [[nodiscard]] XpResult LoadFromRegistry(const XpRegistry* parent, const XpStringT& keyName);
    void SetFromEntry(const SfExtProgramEntry& entry);
    void SetNames(const XpStringT& keyPath, const XpStringT& keyName);

    const XpStringT& GetKeyName() const { return keyName_; }
    XpStringT GetQualifiedName() const { return qualifiedName_; }
    XpStringT GetSettingsMenuText() const { return settingsMenuText_; }
    XpStringT GetVisibleName() const { return visibleName_; }
    XpStringT GetComment() const { return comment_; }
    const XpStringT& GetProgramPath() const { return programPath_; }
    const XpStringT& GetResourceLibraryPath() const { return resourceLibraryPath_; }
    bool HasSettingsDialog() const { return hasSettingsDialog_; }
    int32_t GetSupportedDevices() const { return supportedDevice_; }
    // Returns the previous window.
    SfWindowHandle SetParentWindow(SfWindowHandle window);
    bool IsInstalled() const;

    // Starts the program with the option prefix's words and then the arguments; waits when
    // asked or when an exit code is wanted. The start result.
    [[nodiscard]] XpResult Run(const std::vector<XpStringT>& arguments, bool wait,
                               int32_t* exitCode, XpChildProcess* process);
    // "/parentwindow" and the window's number; empty without a parent window.
    std::vector<XpStringT> GetParentWindowArgument() const;
    // The program's exit code for "/importscore <path>"; -1 when it could not be run.
    int32_t GetImportScore(const XpStringT& path);
    // "/import <path>" (left out for an empty path), the parent window, the words of `extra`.
    [[nodiscard]] XpResult RunImport(const XpStringT& path, const XpStringT& extra, bool wait,
                                     XpChildProcess* process);
    [[nodiscard]] XpResult RunConfig(bool wait);
    // "/destdir": waits for the program exactly when no process is asked for.
    [[nodiscard]] XpResult RunDestDirSettings(XpChildProcess* process, int32_t* exitCode);
    // The destination-folder dialog of the module. Asynchronous: the program runs on the
    // module's worker thread, which gives its exit code to the callback; 0, or kXpErrGeneral while
    // an earlier launch still runs. Modal: the parent window is disabled while the program runs
    // and enabled again afterwards, also when it failed; 0 or the start failure.
    [[nodiscard]] XpResult Launch(ISfImporterExitCallback* callback, bool modal);
    // The module's picture, loaded once; empty when it has none.
    XpSharedPtr<XpPixmapBase> GetImage();

  private:
    XpStringT ResourceString(int32_t id) const;

    XpStringT keyName_;
    XpStringT qualifiedName_;
    XpStringT programPath_;
    XpStringT settingsMenuText_;
    XpStringT visibleName_;
    XpStringT comment_;
    bool hasSettingsDialog_ = false;
    int32_t supportedDevice_ = 1;
    SfWindowHandle parentWindow_ = 0;
    XpThreadHandle workerThread_;
    std::atomic<bool> workerRunning_{false};
    ISfImporterExitCallback* exitCallback_ = nullptr;
    XpSharedPtr<XpPixmapBase> image_;
    bool imageLoaded_ = false;
    XpStringT imageBitmapPath_;
    int32_t imageBitmapId_ = 400;
    XpCriticalSection lock_;
    XpStringT resourceLibraryPath_;
    XpStringT optionPrefix_;
};

// A copy of the module's key name.
XpStringT SfGetStringCopy(const SfImporterModule& module);
