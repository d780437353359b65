// Data that the program offers to other programs through the clipboard and drag and drop:
// blocks of bytes under formats. A format is a clipboard format registered by name
// (HostRegisteredNames), carried under that name's MIME type, or the file list, carried as
// "text/uri-list" (one file URI of the path's raw bytes a line, so names that are not UTF-8
// survive) and, on the clipboard, also as "x-special/gnome-copied-files" (a copy of those
// files). A cached format keeps its bytes; a delayed one keeps a renderer that runs anew for
// every request of a receiver and never before one.
//
// A source is filled on the UI thread before it goes to the clipboard or a drag (which share
// it); from then on it is only read, on the UI thread, where receivers' requests are served.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XpStringT.h"

class HostDataSource {
  public:
    // Puts the delayed format's bytes into `bytes`; false when it cannot (the receiver then
    // gets nothing).
    using Renderer = std::function<bool(std::vector<uint8_t>* bytes)>;

    // Where the data is offered.
    enum class Target { Clipboard, Drag };

    static constexpr std::string_view kUriListType = "text/uri-list";
    static constexpr std::string_view kCopiedFilesType = "x-special/gnome-copied-files";

    // The format's bytes, replacing what the format held; false for an id that was never
    // registered.
    bool SetCached(uint32_t format, std::vector<uint8_t> bytes);
    // The format rendered on request; false for an unregistered id or an empty renderer.
    bool SetDelayed(uint32_t format, Renderer renderer);
    // The files offered, in order: absolute paths (a path that is not absolute is left out).
    // The number of paths taken.
    size_t SetFileList(const std::vector<XpStringT>& paths);
    const std::vector<XpStringT>& FileList() const { return files_; }
    // True when neither files nor formats are offered.
    bool IsEmpty() const { return files_.empty() && entries_.empty(); }

    // The MIME types offered to the target: the file list's first, then the formats in the
    // order they were first set.
    std::vector<std::string> MimeTypes(Target target) const;
    bool HasMimeType(std::string_view type, Target target) const;
    // The bytes under the MIME type: a copy of the cached ones, or what the renderer gives now.
    // False when the target is not offered the type or the renderer fails.
    bool Render(std::string_view type, Target target, std::vector<uint8_t>* bytes) const;

    // "file://" and the path's bytes, each byte but letters, digits, "-", ".", "_", "~" and "/"
    // written as "%" and two upper-case hexadecimal digits.
    static std::string FileUri(const XpStringT& path);
    // One URI a line, each line ended by CR LF.
    static std::string UriList(const std::vector<XpStringT>& paths);
    // "copy", then one URI a line, lines separated by LF.
    static std::string CopiedFiles(const std::vector<XpStringT>& paths);

  private:
    struct Entry {
        std::string type;
        std::vector<uint8_t> bytes;  // cached
        Renderer renderer;           // delayed when set
    };
    Entry* Find(std::string_view type);
    const Entry* Find(std::string_view type) const;
    bool Set(uint32_t format, std::vector<uint8_t> bytes, Renderer renderer);

    std::vector<XpStringT> files_;
    std::string uriList_;
    std::string copiedFiles_;
    std::vector<Entry> entries_;
};
