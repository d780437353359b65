// The host of the image-filter plug-ins: the map from a filter's four-character id to the
// plug-in object made for it. Nothing is loaded when it is made; the plug-ins of the program
// folder are loaded on the first edit. The application object owns the one instance; its
// destructor deletes the plug-in objects it made. Used on the viewer's threads.
#pragma once

class FfImageFilterManager {
  public:
    // An empty map.
    FfImageFilterManager();
    virtual ~FfImageFilterManager();
    FfImageFilterManager(const FfImageFilterManager&) = delete;
    FfImageFilterManager& operator=(const FfImageFilterManager&) = delete;
};
