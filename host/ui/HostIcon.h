// Icons of windows and controls: one icon in several sizes, from the resource library's icon
// resources (their PNG files), the style's standard pictures, the desktop's icon theme (by name,
// Adwaita where the platform names none), picture files (PNG, SVG, XPM), or the desktop's icon
// of a file by its kind. A value that shares its pictures; an empty icon shows nothing. UI
// thread (the GUI application must exist), except ThemeNameForFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/uicore/HostGeometry.h"
#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class HostIconAccess;

enum class HostStandardIcon { Information, Warning, Error, Question };

class HostIcon {
  public:
    HostIcon();
    ~HostIcon();
    HostIcon(const HostIcon&);
    HostIcon& operator=(const HostIcon&);

    // Every picture of icon resource `id` in the application's resource library; empty when
    // there is none.
    static HostIcon FromResource(uint32_t id);
    static HostIcon Standard(HostStandardIcon which);
    // The icon theme's icon of that name; empty when the theme has none.
    static HostIcon FromThemeName(std::string_view name);
    // A picture file (PNG, SVG, XPM); empty when it cannot be read.
    static HostIcon FromFile(const XpStringT& path);
    // The theme's icon for a file: a folder's, an executable's, else its MIME type's, that
    // type's generic one, else "unknown".
    static HostIcon ForFile(const XpStringT& path);
    // The most specific of those names, whether the theme has it or not: "folder",
    // "application-x-executable", or the MIME type's icon name. Safe from any thread.
    static std::string ThemeNameForFile(const XpStringT& path);

    bool IsNull() const;
    // The sizes the icon has pictures of.
    std::vector<HostSize> Sizes() const;
    // The icon drawn at `size` (scaled down from a larger picture, centred when it only has a
    // smaller one) into `out` as straight-alpha BGRA; false for an empty icon or size.
    bool ToPixmap(HostSize size, XpPixmapBgraHeap* out) const;

  private:
    friend class HostIconAccess;
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};
