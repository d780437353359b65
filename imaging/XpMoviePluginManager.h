// Finds the movie decoder plug-ins ("MP*.so" in one folder), orders them by merit and opens
// movies through their property readers, players and analysis readers. One manager is used by
// one thread at a time; it loads the libraries at its first use and unloads them when it is
// destroyed, after releasing every object it created.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/XpMoviePluginInterface.h"
#include "platform/XpStringT.h"

class XpMoviePluginManager {
  public:
    explicit XpMoviePluginManager(const XpStringT& folder);
    virtual ~XpMoviePluginManager();
    XpMoviePluginManager(const XpMoviePluginManager&) = delete;
    XpMoviePluginManager& operator=(const XpMoviePluginManager&) = delete;

    // Loads the plug-ins of the folder (first call only): every regular "MP*.so" that exports
    // "IsSupportedType" and "GetMeritValue", highest merit first, equal merits in name order.
    void Scan();

    bool IsSupportedByAny(int32_t fileType);
    bool IsAnalyzableByAny(int32_t fileType);

    // Create the objects of one kind in every plug-in (first call of each only).
    void CreatePropertyReader();
    void CreatePlayer();
    void CreateReader();

    // Open `path` through the plug-ins: first those whose type test accepts `fileType` (unless
    // it is the generic code), then all of them. 0 and the object that opened it; otherwise
    // the last failure other than 0x1002 of the last round, or 0x1002. The object is owned by
    // the manager.
    int32_t OpenPropertyReader(const XpStringT& path, int32_t fileType,
                               MoviePropertyReader** reader);
    int32_t OpenPlayer(const XpStringT& path, int32_t fileType, intptr_t argument1,
                       intptr_t argument2, intptr_t argument3, MoviePlayer** player);
    int32_t OpenAnalyzer(const XpStringT& path, int32_t fileType, intptr_t argument,
                         MovieReaderWrapper** wrapper);

    // The number of plug-ins kept by the scan.
    int GetPluginCount() const { return static_cast<int>(plugins_.size()); }

    struct Plugin {
        void* library = nullptr;
        int32_t merit = 0;
        XpMovieIsSupportedTypeFn isSupportedType = nullptr;
        XpMovieIsAnalyzableTypeFn isAnalyzableType = nullptr;
        MoviePropertyReader* propertyReader = nullptr;
        MoviePlayer* player = nullptr;
        MovieReaderWrapper* wrapper = nullptr;
    };

  private:
    std::vector<Plugin> plugins_;
    XpStringT folder_;
    bool scanned_ = false;
    bool propertyReadersCreated_ = false;
    bool playersCreated_ = false;
    bool wrappersCreated_ = false;
};
