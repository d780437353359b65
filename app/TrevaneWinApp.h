// The application object of ORVBrowser. Before any window exists it decides whether the process
// may run at all (the suite's two family mutexes, refused with a message box), whether it is the
// first instance of its program file, and what a second start hands over to the instance that
// already runs: a file given with the switch i or w is moved into the per-user "ImportData"
// folder, and the running instance is asked to come forward and to pick the folder up. The main
// loop is the window layer's (HostApplication, made before this object). Everything runs on the
// UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/HxCommandLine.h"
#include "framework/SfAppMutexChecker.h"
#include "host/ui/HostCommands.h"
#include "platform/XpProcess.h"
#include "platform/XpStringT.h"

class MainFrame;

// The string resources of the two refusals.
inline constexpr uint32_t kTrevaneStringViewerMutexOwned = 10011;
inline constexpr uint32_t kTrevaneStringApplicationMutexOwned = 10012;
// The exit status of a start that ended on a content database it could not use.
inline constexpr int kTrevaneExitDatabaseUnusable = 1;

class TrevaneWinApp : public HostCommandTarget {
  public:
    // The per-program instance mutex (session form), created at once; no family mutex held.
    TrevaneWinApp();
    // Leaves the command route; closes the instance mutex.
    ~TrevaneWinApp() override;
    TrevaneWinApp(const TrevaneWinApp&) = delete;
    TrevaneWinApp& operator=(const TrevaneWinApp&) = delete;

    // The start-up sequence with the program's arguments (its name not included). False ends
    // the program (ExitInstance follows); true with no main window ends it as well, after the
    // switch w moved its file.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Closes the application mutex, then the viewer mutex; the program's exit code: 0, or
    // kTrevaneExitDatabaseUnusable when the content database could not be opened or prepared.
    int ExitInstance();

    // Opens the named mutex without owning it: true (the handle kept) unless another process
    // owns it at this moment.
    static bool AcquireNamedMutex(const XpStringT& name, SfNamedHandle* handle);
    // A new, not yet taken "<n>.xml" in the per-user "ImportData" folder (made when missing);
    // empty when none can be claimed.
    static XpStringT GetNewImportDataFile();
    // Moves a file given with i or w onto a new name in "ImportData" and adds that name to the
    // reset list "ImportData" ("Delete"). Only a regular file that reads as an import-data
    // document is moved; any other stays where it is. Nothing is reported: true when the file
    // was moved. A failed move leaves nothing at the new name.
    static bool HandOverImportFile(const XpStringT& path);
    // True when the file is a regular file that reads as a property-list document of the kind
    // the import tasks take (import data, or contents info).
    static bool IsImportDataDocument(const XpStringT& path);
    // A second start: hands the request to the running instance (notify for i, w or c; brought
    // forward unless b was given), trying 300 times 100 ms apart. The instance's state when it
    // took it (1 running, 2 waiting for a modal program, which is not brought forward); 0 when
    // none did.
    int ActivateRunningInstance(const HxCommandLine& commandLine);

    const HxCommandLine& GetCommandLine() const { return commandLine_; }
    bool HoldsViewerMutex() const { return viewerMutex != nullptr; }
    bool HoldsApplicationMutex() const { return applicationMutex != nullptr; }

    // The About command (57664): the About box, modally over the frame. The application is the
    // last stop of the frame's command route once the frame is shown.
    void OnAppAbout();

  protected:
    const HostCommandMapBase* Commands() const override;

  private:
    static const HostCommandMap<TrevaneWinApp> kCommands;

    // Takes the application off the command route when it is on it.
    void LeaveCommandRoute();

    // Shows the refusal's string in a plain message box (OK only).
    static void ShowRefusal(uint32_t stringId);

    XpSingleInstanceMutex instanceMutex;
    SfNamedHandle viewerMutex;       // "Global\KivoSnapvexViewerMutex" while held
    SfNamedHandle applicationMutex;  // "KivoSnapvexViewerApplicationMutex" while held
    HxCommandLine commandLine_;
    // The main frame from step 12 until the exit.
    std::unique_ptr<MainFrame> mainFrame_;
    int exitCode_ = 0;
};
