// The request loop of the movie-frame helper program ORVMPThumb: reads requests from one pipe,
// opens movies through the movie plug-ins, answers frames and properties on the other pipe.
// Runs on the program's one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpMoviePluginManager.h"
#include "platform/XpStringT.h"

class MovieThumbServer {
  public:
    // Reads requests from `input` and writes replies to `output`; the plug-ins are looked for
    // in `pluginFolder`. The server closes both descriptors.
    MovieThumbServer(int input, int output, const XpStringT& pluginFolder);
    ~MovieThumbServer();
    MovieThumbServer(const MovieThumbServer&) = delete;
    MovieThumbServer& operator=(const MovieThumbServer&) = delete;

    // Serves requests until "<Q>" (true) or until the pipes or a request fail (false).
    [[nodiscard]] bool Run();

  private:
    bool SendFrame(int64_t position, int32_t boxWidth, int32_t boxHeight, bool keepAspect);
    bool SendProperties();
    [[nodiscard]] bool SendTag(char16_t letter);
    // "<B>" when the last open failed with 0x1000 or 0x1001, else "<E>".
    bool SendNoMovie();
    void CloseReader();

    int input_;
    int output_;
    std::unique_ptr<XpMoviePluginManager> plugins_;
    MoviePropertyReader* reader_ = nullptr;  // owned by the plug-in manager
    int32_t lastOpenStatus_ = 0;
};
