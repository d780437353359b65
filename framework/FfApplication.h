// The browser program's application object, the composition root: on the framework's
// application it owns every long-lived manager of the program (browser manager and core, content
// database manager, configuration, calendar events, the view engine's drawing managers, the
// image-filter and printer managers, the two filter managers, the importer and exporter module
// managers and the thumbnail disk cache) and fixes the order in which they are made and
// destroyed. Every layer from the content database up reaches them through FfGetApplication and
// the getters below; this header names the managers by declaration only, so including it pulls in
// no higher layer. The composition itself is compiled into the program's top target (approot).
//
// Created and destroyed on the UI thread (FfCreateApplication, FfDestroyApplication); the getters
// are safe from any thread while the application exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "framework/XfApplication.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbBadgeManager;
class BbBrowserManager;
class BbCore;
class BbDiskCache;
class BbEdgedNumber;
class BbFilterManagerForContents;
class BbFilterManagerForFilmroll;
class BbHitTestStocker;
class BbTextManager;
class FfConfiguration;
class FfExporterModuleManager;
class FfImageFilterManager;
class HxDataBaseManager;
class SfImporterModuleManager;
class XpCalendarEventManager;
class XpPrinterManager;
class IHostPrintSpooler;

class FfApplication : public XfApplication {
  public:
    // First stage: the framework's application (bus and dispatchers first), then the managers in
    // their fixed order; the contents filter manager is registered on the bus last. Core and
    // disk cache stay null until CreateCore.
    FfApplication();
    // Unregisters the contents filter manager, deletes the core and the disk cache, then the
    // managers in the reverse order of their construction; the bus with its dispatchers goes
    // last, with the framework's application.
    ~FfApplication() override;
    FfApplication(const FfApplication&) = delete;
    FfApplication& operator=(const FfApplication&) = delete;

    // Does nothing; 0.
    [[nodiscard]] XpResult Initialize(const XpStringT& argument) override;
    // Saves the configuration and, when the content analyzer is installed, both filter
    // managers' settings; 0.
    [[nodiscard]] XpResult Terminate(const XpStringT& argument) override;

    // Second stage: the core (initialised), the configuration loaded, the disk cache over the
    // configured folder, the cache recorded for the reset tool, the filter settings loaded, and
    // the meta-browse filter switched off without the content analyzer.
    void CreateCore();

    BbCore* GetCore() const { return core_.get(); }
    BbDiskCache* GetDiskCache() const { return diskCache_.get(); }
    BbBrowserManager* GetBrowserManager() const { return browserManager_.get(); }
    HxDataBaseManager* GetDataBaseManager() const { return dataBaseManager_.get(); }
    FfConfiguration* GetConfiguration() const { return configuration_.get(); }
    XpCalendarEventManager* GetCalendarEventManager() const { return calendarEvents_.get(); }
    BbEdgedNumber* GetEdgedNumber() const { return edgedNumber_.get(); }
    BbBadgeManager* GetBadgeManager() const { return badgeManager_.get(); }
    BbTextManager* GetTextManager() const { return textManager_.get(); }
    BbHitTestStocker* GetHitTestStocker() const { return hitTestStocker_.get(); }
    FfImageFilterManager* GetImageFilterManager() const { return imageFilterManager_.get(); }
    XpPrinterManager* GetPrinterManager() const { return printerManager_.get(); }
    BbFilterManagerForContents* GetContentsFilterManager() const {
        return contentsFilterManager_.get();
    }
    BbFilterManagerForFilmroll* GetFilmrollFilterManager() const {
        return filmrollFilterManager_.get();
    }
    XpSharedPtr<BbFilterManagerForContents> GetContentsFilterManagerShared() const {
        return contentsFilterManager_;
    }
    XpSharedPtr<BbFilterManagerForFilmroll> GetFilmrollFilterManagerShared() const {
        return filmrollFilterManager_;
    }
    SfImporterModuleManager* GetImporterModuleManager() const {
        return importerModuleManager_.get();
    }
    FfExporterModuleManager* GetExporterModuleManager() const {
        return exporterModuleManager_.get();
    }

    // The folder of the program's resource library (bitmaps, dialog templates, menus): the
    // program folder's "resources/ui". Empty until set.
    void SetResourceHandle(const XpStringT& folder) { resourceHandle_ = folder; }
    const XpStringT& GetResourceHandle() const { return resourceHandle_; }
    bool IsContentAnalyzerInstalled() const { return contentAnalyzerInstalled_; }

    // Moves the disk cache's files into the folder; only when that succeeds the folder becomes
    // the configured cache path and the cache files are recorded for the reset tool again.
    // The move's result; kXpErrGeneral before the second stage.
    [[nodiscard]] XpResult SetDiskCacheFolder(const XpStringT& folder);
    // Adds the disk cache's data file and then its index to the reset list "Cache" ("Delete").
    void RecordCacheFoldersForReset();

    // Tests: called with "constructed" at the end of the first stage and with the name of each
    // step of the destructor as it begins.
    static void SetLifecycleTraceForTesting(std::function<void(std::string_view step)> trace);

  private:
    std::unique_ptr<BbCore> core_;
    std::unique_ptr<BbDiskCache> diskCache_;
    std::unique_ptr<BbBrowserManager> browserManager_;
    std::unique_ptr<HxDataBaseManager> dataBaseManager_;
    std::unique_ptr<FfConfiguration> configuration_;
    std::unique_ptr<XpCalendarEventManager> calendarEvents_;
    std::unique_ptr<BbEdgedNumber> edgedNumber_;
    std::unique_ptr<BbBadgeManager> badgeManager_;
    std::unique_ptr<BbTextManager> textManager_;
    std::unique_ptr<BbHitTestStocker> hitTestStocker_;
    std::unique_ptr<FfImageFilterManager> imageFilterManager_;
    // The print spooler the printer manager asks (CUPS); it outlives the manager.
    std::unique_ptr<IHostPrintSpooler> printSpooler_;
    std::unique_ptr<XpPrinterManager> printerManager_;
    XpSharedPtr<BbFilterManagerForContents> contentsFilterManager_;
    XpSharedPtr<BbFilterManagerForFilmroll> filmrollFilterManager_;
    std::unique_ptr<SfImporterModuleManager> importerModuleManager_;
    std::unique_ptr<FfExporterModuleManager> exporterModuleManager_;
    XpStringT resourceHandle_;
    bool contentAnalyzerInstalled_ = true;
};

// Creates the application and runs both stages: the string tables and calendar events from the
// program folder (failures reported on the bus with fixed texts), the program key named after
// "Strings/ApplicationKey" or the program file, the second stage, Initialize. True when the
// application exists afterwards. On the UI thread.
[[nodiscard]] bool FfCreateApplication();
// Terminate, then deletes the application; the global pointer is null afterwards.
void FfDestroyApplication();
// The application, null before FfCreateApplication and after FfDestroyApplication.
inline FfApplication* FfGetApplication() {
    return static_cast<FfApplication*>(XfGetApplication());
}
