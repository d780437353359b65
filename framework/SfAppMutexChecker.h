// The suite's named mutexes and the content-analysis event. The family mutexes keep a second
// viewer of the family from starting (per machine and per session), the drive-access mutex tells
// that some program of the suite holds exclusive access to a drive while any process has it
// open, and the content-analysis event exists while the browser handles a content-analysis
// question. Each name is a lock file (platform/XpLockFile.h): a dead holder, even one ended by
// SIGKILL, leaves nothing taken. The event lives in the user's private folder, so no other user
// can open, take or signal it. All of it runs on the UI thread at start-up or while a dialog is
// shown; one object is used by one thread at a time.
#pragma once

#include <memory>

#include "platform/XpLockFile.h"
#include "platform/XpProcess.h"
#include "platform/XpStringT.h"

// An open name: the name exists while its handle is open; null when none is held.
using SfNamedHandle = std::unique_ptr<XpLockFile>;

inline constexpr char16_t kSfGlobalViewerMutex[] = u"Global\\KivoSnapvexViewerMutex";
inline constexpr char16_t kSfSessionViewerMutex[] = u"KivoSnapvexViewerApplicationMutex";
inline constexpr char16_t kSfDriveAccessMutex[] = u"Global\\KivoSnapvexViewerDriveAccessMutex";
// Per user: the content analyzer runs as the same user as the browser.
inline constexpr char16_t kSfContentAnalyzingEvent[] = u"KivoLumivaneContentAnalyzingEvent";

// Opens the named mutex without owning it. True, with the handle kept open, when no other
// process had it open or none owns it at this moment (the probe takes ownership and gives it
// back at once; an abandoned mutex counts as free). False, with a null handle, when another
// process owns it, or when the name's file is refused (a folder or file that is not what it must
// be: a planted link, a foreign private folder). Any other failure to open is true with a null
// handle.
bool SfTryCreateMutex(const XpStringT& name, SfNamedHandle* handle);

// True when the drive-access mutex was not open in any process before the call; the handle of
// the test is closed again, so the call never keeps the name alive.
bool SfIsDriveAccessFree();

// Sets the content-analysis event for the object's lifetime: the event exists (and so is set)
// while this object or another holder keeps it open.
class SfContentAnalyzingEventWrapper {
  public:
    SfContentAnalyzingEventWrapper();
    virtual ~SfContentAnalyzingEventWrapper();
    SfContentAnalyzingEventWrapper(const SfContentAnalyzingEventWrapper&) = delete;
    SfContentAnalyzingEventWrapper& operator=(const SfContentAnalyzingEventWrapper&) = delete;

    // False when the event could not be created.
    bool IsValid() const { return event_ != nullptr; }

  private:
    SfNamedHandle event_;
};

class SfAppMutexChecker {
  public:
    // Creates the per-program instance mutex (machine-wide when global).
    explicit SfAppMutexChecker(bool global);
    virtual ~SfAppMutexChecker();
    SfAppMutexChecker(const SfAppMutexChecker&) = delete;
    SfAppMutexChecker& operator=(const SfAppMutexChecker&) = delete;

    // The instance mutex's first-instance flag; false when there is none.
    bool IsFirstInstance() const;
    // SfTryCreateMutex of the family mutexes into the global and the session handle.
    bool LockGlobalInstance();
    bool LockSessionInstance();
    // Opens (or creates) the drive-access mutex, not owned, and keeps it: null on failure.
    XpLockFile* CreateDriveAccessMutex();
    // Creates and keeps the content-analysis event.
    SfContentAnalyzingEventWrapper* CreateAnalyzingEvent();
    // Closes the session, global and drive-access handles in this order, then deletes the
    // instance mutex and the event.
    void Close();

  private:
    SfNamedHandle globalInstance_;
    SfNamedHandle sessionInstance_;
    SfNamedHandle driveAccess_;
    std::unique_ptr<XpSingleInstanceMutex> instanceMutex_;
    std::unique_ptr<SfContentAnalyzingEventWrapper> analyzingEvent_;
};
