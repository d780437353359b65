// The host of the image-filter plug-ins: the map from a filter's four-character id (packed
// little-endian, the first character lowest) to the plug-in object made for it, in ascending id
// order. Nothing is loaded when it is made; the first lookup registers the host's own sharpness
// filter and loads the "Fx*.so" libraries of the program folder, once for the manager's life. A
// library that is not owned by root or the user or that group or others may write (for a link: its
// target) is never loaded. Libraries stay loaded for the rest of the process; the destructor
// deletes the objects through their own destructors. The application object owns the one instance.
//
// Safe from any thread: the load runs once (the first caller's thread; others wait for it), so
// no lookup sees a half-built map. A filter object keeps the settings of the last text it parsed,
// so its parse and apply must run under its use lock (FfApplyFilterText takes it).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "plugins/filters/FxBase.h"

class FfImageFilterManager {
  public:
    // An empty map.
    FfImageFilterManager();
    virtual ~FfImageFilterManager();
    FfImageFilterManager(const FfImageFilterManager&) = delete;
    FfImageFilterManager& operator=(const FfImageFilterManager&) = delete;

    // The first filter in id order whose parameter text begins with the text's four
    // characters; null for a null text, one of three characters or fewer, or no such filter.
    FxBase* FindByText(const char* text);
    int32_t GetCount();
    FxBase* FindById(int32_t id);
    // The n-th filter in id order; null outside 0 to count - 1.
    FxBase* GetAt(int32_t index);
    // Loads the plug-ins of the program folder ($ORV_PROGRAM_DIR, else the folder of the
    // program file) the first time; later calls do nothing.
    void LoadPlugins();

    // The lock that serialises the uses of a filter object of this manager (a parse and the
    // apply that follows it); null for an object the manager does not hold.
    std::mutex* GetUseLock(const FxBase* filter);

  private:
    struct Filter {
        std::unique_ptr<FxBase> object;
        std::unique_ptr<std::mutex> use;
    };

    void LoadPluginsOnce();
    void Register(std::unique_ptr<FxBase> object);

    std::once_flag loaded_;
    std::map<int32_t, Filter> filters_;  // complete once loaded_ has run
};
