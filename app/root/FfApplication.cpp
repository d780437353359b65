// The composition of the browser program: the application object's managers, made in two
// stages in their fixed order and destroyed in the reverse order with the bus last. This file
// alone includes every manager's header; FfApplication.h names them by declaration only.
#include "framework/FfApplication.h"

#include <utility>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCoreForBrowser.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/BbFilterManagerForContents.h"
#include "browser/core/BbFilterManagerForFilmroll.h"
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
    XpSharedPtr<XfNotificationError> error(new XfNotificationError(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>()));
    error->SetMessage(message);
    XfPostNotification(XpSharedPtr<XfNotification>(error));
}

}  // namespace

FfApplication::FfApplication() {
    // The managers made below already read the suite's keys, which reach the application.
    XfSetApplication(this);
    m_browserManager = std::make_unique<BbBrowserManager>();
    m_dataBaseManager = std::make_unique<HxDataBaseManager>();
    m_configuration = std::make_unique<FfConfiguration>();
    m_calendarEvents = std::make_unique<XpCalendarEventManager>();
    m_edgedNumber = std::make_unique<BbEdgedNumber>();
    m_badgeManager = std::make_unique<BbBadgeManager>();
    // The text manager receives the stocker's address before the stocker exists; it only keeps
    // it. The stocker's storage is the unique pointer's, so the address is known once it is made.
    m_hitTestStocker = std::make_unique<BbHitTestStocker>();
    m_textManager = std::make_unique<BbTextManager>(m_hitTestStocker.get());
    m_imageFilterManager = std::make_unique<FfImageFilterManager>();
    m_printerManager = std::make_unique<XpPrinterManager>();
    m_contentsFilterManager =
        XpSharedPtr<BbFilterManagerForContents>(new BbFilterManagerForContents());
    m_filmrollFilterManager =
        XpSharedPtr<BbFilterManagerForFilmroll>(new BbFilterManagerForFilmroll());
    m_importerModuleManager = std::make_unique<SfImporterModuleManager>();
    m_exporterModuleManager = std::make_unique<FfExporterModuleManager>();
    GetNotificationManager()->AddObserver(m_contentsFilterManager.get());
    Trace("constructed");
}

FfApplication::~FfApplication() {
    Trace("unregister contents filter");
    GetNotificationManager()->RemoveObserver(m_contentsFilterManager.get());
    Trace("core");
    // The core's worker reads the application's core and disk cache until it is joined, so it
    // is stopped while the pointer still holds the core.
    if (m_core) {
        m_core->Stop();
    }
    m_core.reset();
    Trace("disk cache");
    m_diskCache.reset();
    Trace("exporter modules");
    m_exporterModuleManager.reset();
    Trace("importer modules");
    m_importerModuleManager.reset();
    Trace("film-roll filter");
    m_filmrollFilterManager.Reset();
    Trace("contents filter");
    m_contentsFilterManager.Reset();
    Trace("printers");
    m_printerManager.reset();
    Trace("image filters");
    m_imageFilterManager.reset();
    Trace("hit-test stocker");
    m_hitTestStocker.reset();
    Trace("text manager");
    m_textManager.reset();
    Trace("badges");
    m_badgeManager.reset();
    Trace("edged number");
    m_edgedNumber.reset();
    Trace("calendar events");
    m_calendarEvents.reset();
    Trace("configuration");
    m_configuration.reset();
    Trace("database");
    m_dataBaseManager.reset();
    Trace("browser manager");
    m_browserManager.reset();
    Trace("bus");
    // The application leaves its bus before its base part is destroyed, so that no dispatcher
    // calls into an object whose destruction has begun; the base's own removal then finds
    // nothing to remove. The bus itself still goes last, with the base.
    GetNotificationManager()->RemoveObserver(this);
}

XpResult FfApplication::Initialize(const XpStringT&) {
    return kXpOk;
}

XpResult FfApplication::Terminate(const XpStringT&) {
    (void)m_configuration->Save();
    if (m_contentAnalyzerInstalled) {
        (void)m_contentsFilterManager->SaveSettings();
        (void)m_filmrollFilterManager->SaveSettings();
    }
    return kXpOk;
}

void FfApplication::CreateCore() {
    m_core = std::make_unique<BbCoreForBrowser>();
    BbSetCore(m_core.get());
    FfConfiguration* configuration = m_configuration.get();
    m_core->SetViewSortSource([configuration] { return configuration->GetViewSort().key; });
    (void)m_core->Initialize();

    (void)m_configuration->Load();
    m_diskCache = std::make_unique<BbDiskCache>(m_configuration->GetDiskCachePath(),
                                                u"LumivaneBrowser2000", u"BrowserDiskCache",
                                                u"Kivo", XpPointTemplate<int32_t>(112, 112));
    RecordCacheFoldersForReset();

    (void)m_contentsFilterManager->LoadSettings();
    (void)m_filmrollFilterManager->LoadSettings();
    m_contentAnalyzerInstalled = SfIsContentAnalyzerInstalled();
    if (!m_contentAnalyzerInstalled) {
        // No filter may depend on analysis results that will never come.
        m_contentsFilterManager->SetPendingMetaBrowseEnabled(false);
        m_contentsFilterManager->Commit(false);
    }
}

XpResult FfApplication::SetDiskCacheFolder(const XpStringT& folder) {
    if (m_diskCache == nullptr) {
        return kXpErrGeneral;
    }
    const XpResult result = m_diskCache->MoveTo(folder);
    if (result == kXpOk) {
        m_configuration->SetDiskCachePath(folder);
        RecordCacheFoldersForReset();
    }
    return result;
}

void FfApplication::RecordCacheFoldersForReset() {
    if (m_diskCache == nullptr) {
        return;
    }
    const XfResetList resetList(kXfResetApplication);
    (void)resetList.AddItem(u"Cache", u"Delete", m_diskCache->GetCachePath());
    (void)resetList.AddItem(u"Cache", u"Delete", m_diskCache->GetIndexPath());
}

void FfApplication::SetLifecycleTraceForTesting(std::function<void(std::string_view)> trace) {
    LifecycleTrace() = std::move(trace);
}

bool FfCreateApplication() {
    if (FfGetApplication() != nullptr) {
        return true;
    }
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
