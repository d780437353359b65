// The manager of exporter modules, the suite's programs that would take contents out of the
// browser. The suite has none, so the menus that would list them leave those entries out. Made
// and destroyed by the application object; safe from any thread.
#pragma once

class FfExporterModuleManager {
  public:
    FfExporterModuleManager();
    virtual ~FfExporterModuleManager();
    FfExporterModuleManager(const FfExporterModuleManager&) = delete;
    FfExporterModuleManager& operator=(const FfExporterModuleManager&) = delete;

    // Always false.
    bool HasModules() const { return false; }
};
