// The composition of the browser program: the application object's managers, made in two
// stages in their fixed order and destroyed in the reverse order with the bus last. This file
// alone includes every manager's header; FfApplication.h names them by declaration only.
#include "framework/FfApplication.h"

#include <malloc.h>

#include <utility>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCoreForBrowser.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbEdgedNumber.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfConfiguration.h"
#include "framework/FfExporterModuleManager.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/XfNotification.h"
#include "framework/XfResetList.h"
#include "framework/XfStringsManager.h"
#include "host/print/HostPrintSpoolerCups.h"
#include "host/registry/HostRegistryXpStore.h"
#include "output/XpPrinterManager.h"
#include "platform/XpCalendarEventManager.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "viewer/FfImageFilterManager.h"

namespace {

std::function<void(std::string_view)>& LifecycleTrace() {
    static std::function<void(std::string_view)> trace;
    return trace;
}

void Trace(std::string_view step) {
    if (LifecycleTrace()) {
        LifecycleTrace()(step);
    }
}

// An error for the user whose text needs no string table.
void PostLoadError(const char16_t* message) {
    XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    error->SetMessage(message);
    XfPostNotification(XpSharedPtr<XfNotification>(error));
}

}  // namespace

FfApplication::FfApplication() {
    // The managers made below already read the suite's keys, which reach the application.
    XfSetApplication(this);
    // The view engine's composites sort with the browsers' sorters from the first view on.
    BbInstallUIObjectSorters();
    browserManager_ = std::make_unique<BbBrowserManager>();
    dataBaseManager_ = std::make_unique<HxDataBaseManager>();
    configuration_ = std::make_unique<FfConfiguration>();
    calendarEvents_ = std::make_unique<XpCalendarEventManager>();
    edgedNumber_ = std::make_unique<BbEdgedNumber>();
    badgeManager_ = std::make_unique<BbBadgeManager>();
    // The text manager receives the stocker's address before the stocker exists; it only keeps
    // it. The stocker's storage is the unique pointer's, so the address is known once it is made.
    hitTestStocker_ = std::make_unique<BbHitTestStocker>();
    textManager_ = std::make_unique<BbTextManager>(hitTestStocker_.get());
    imageFilterManager_ = std::make_unique<FfImageFilterManager>();
    // The CUPS spooler asks the server nothing until the printer list is first read.
    printSpooler_ = std::make_unique<HostPrintSpoolerCups>();
    printerManager_ = std::make_unique<XpPrinterManager>(*printSpooler_);
    contentsFilterManager_ = XpMakeShared<BbFilterManagerForContents>();
    filmrollFilterManager_ = XpMakeShared<BbFilterManagerForFilmroll>();
    importerModuleManager_ = std::make_unique<SfImporterModuleManager>();
    exporterModuleManager_ = std::make_unique<FfExporterModuleManager>();
    GetNotificationManager()->AddObserver(contentsFilterManager_.get());
    Trace("constructed");
}

FfApplication::~FfApplication() {
    Trace("unregister contents filter");
    GetNotificationManager()->RemoveObserver(contentsFilterManager_.get());
    Trace("core");
    // The core's worker reads the application's core and disk cache until it is joined, so it
    // is stopped while the pointer still holds the core.
    if (core_) {
        core_->Stop();
    }
    core_.reset();
    Trace("disk cache");
    diskCache_.reset();
    Trace("exporter modules");
    exporterModuleManager_.reset();
    Trace("importer modules");
    importerModuleManager_.reset();
    Trace("film-roll filter");
    filmrollFilterManager_.Reset();
    Trace("contents filter");
    contentsFilterManager_.Reset();
    Trace("printers");
    printerManager_.reset();
    printSpooler_.reset();
    Trace("image filters");
    imageFilterManager_.reset();
    Trace("hit-test stocker");
    hitTestStocker_.reset();
    Trace("text manager");
    textManager_.reset();
    Trace("badges");
    badgeManager_.reset();
    Trace("edged number");
    edgedNumber_.reset();
    Trace("calendar events");
    calendarEvents_.reset();
    Trace("configuration");
    configuration_.reset();
    Trace("database");
    dataBaseManager_.reset();
    Trace("browser manager");
    browserManager_.reset();
    Trace("bus");
    // The application leaves its bus before its base part is destroyed, so that no dispatcher
    // calls into an object whose destruction has begun; the base's own removal then finds
    // nothing to remove. The bus itself still goes last, with the base.
    GetNotificationManager()->RemoveObserver(this);
    // A notification still queued or in delivery may hold the last reference to a view, whose
    // destruction reaches the application (a folder pane saves its folded folders): the bus
    // delivers and releases all of it, and the views it deferred, while this part still exists.
    Trace("drain bus");
    GetNotificationManager()->WaitForDelivery();
    GetNotificationManager()->ReleaseDeferredViews();
}

XpResult FfApplication::Initialize(const XpStringT&) {
    return kXpOk;
}

XpResult FfApplication::Terminate(const XpStringT&) {
    (void)configuration_->Save();
    if (contentAnalyzerInstalled_) {
        (void)contentsFilterManager_->SaveSettings();
        (void)filmrollFilterManager_->SaveSettings();
    }
    return kXpOk;
}

void FfApplication::CreateCore() {
    core_ = std::make_unique<BbCoreForBrowser>();
    BbSetCore(core_.get());
    FfConfiguration* configuration = configuration_.get();
    core_->SetViewSortSource([configuration] { return configuration->GetViewSort().key; });
    (void)core_->Initialize();

    (void)configuration_->Load();
    diskCache_ = std::make_unique<BbDiskCache>(configuration_->GetDiskCachePath(),
                                               u"LumivaneBrowser2000", u"BrowserDiskCache", u"Kivo",
                                               XpPointTemplate<int32_t>(112, 112));
    RecordCacheFoldersForReset();

    (void)contentsFilterManager_->LoadSettings();
    (void)filmrollFilterManager_->LoadSettings();
    contentAnalyzerInstalled_ = SfIsContentAnalyzerInstalled();
    if (!contentAnalyzerInstalled_) {
        // No filter may depend on analysis results that will never come.
        contentsFilterManager_->SetPendingMetaBrowseEnabled(false);
        contentsFilterManager_->Commit(false);
    }
}

XpResult FfApplication::SetDiskCacheFolder(const XpStringT& folder) {
    if (diskCache_ == nullptr) {
        return kXpErrGeneral;
    }
    const XpResult result = diskCache_->MoveTo(folder);
    if (result == kXpOk) {
        configuration_->SetDiskCachePath(folder);
        RecordCacheFoldersForReset();
    }
    return result;
}

void FfApplication::RecordCacheFoldersForReset() {
    if (diskCache_ == nullptr) {
        return;
    }
    const XfResetList resetList(kXfResetApplication);
    (void)resetList.AddItem(u"Cache", u"Delete", diskCache_->GetCachePath());
    (void)resetList.AddItem(u"Cache", u"Delete", diskCache_->GetIndexPath());
}

void FfApplication::SetLifecycleTraceForTesting(std::function<void(std::string_view)> trace) {
    LifecycleTrace() = std::move(trace);
}

bool FfCreateApplication() {
    if (FfGetApplication() != nullptr) {
        return true;
    }
    // The heaps grow in steps of 64 MiB of address space (pages are taken only when touched): a
    // library's enumeration makes a hundred thousand nodes on one thread, and growing that
    // thread's heap by the default 128 KiB steps cost it a third of its time.
    (void)mallopt(M_TOP_PAD, 64 << 20);
    // The settings store first: the application object opens the program's key.
    HostRegistryXpStore::Install();
    FfApplication* application = new FfApplication();

    if (application->GetMainStrings()->Load(XpGetProgramRelativePath(u"Strings.xml")) != kXpOk) {
        PostLoadError(u"Can't load Strings.xml");
    }
    if (application->GetCommonStrings()->Load(XpGetProgramRelativePath(u"CommonStrings.xml")) !=
        kXpOk) {
        PostLoadError(u"Can't load CommonStrings.xml");
    }
    const XpStringT calendarEvents = XpGetProgramRelativePath(u"CalendarEvents.xml");
    if (!calendarEvents.IsEmpty() && XpFileExists(calendarEvents) &&
        application->GetCalendarEventManager()->Load(calendarEvents) != kXpOk) {
        PostLoadError(u"Can't load CalendarEvents.xml");
    }

    XpStringT applicationKey = XfGetString(u"Strings/ApplicationKey");
    if (applicationKey.IsEmpty()) {
        applicationKey = XpPathGetTitle(XpGetSpecialFolderPath(kXpSpecialFolderProgramFile, false));
    }
    (void)application->OpenRegistry(kXfSuiteRegistryRoot, applicationKey + u"/1.0");

    application->CreateCore();
    (void)application->Initialize(XpStringT());
    return FfGetApplication() != nullptr;
}

void FfDestroyApplication() {
    FfApplication* application = FfGetApplication();
    if (application == nullptr) {
        return;
    }
    (void)application->Terminate(XpStringT());
    delete application;
    XfSetApplication(nullptr);
}
