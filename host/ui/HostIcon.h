// Icons of windows and controls: one icon in several sizes, from the resource library's icon
// resources (their PNG files) or from the style's standard pictures. A value that shares its
// pictures; an empty icon shows nothing. UI thread (the GUI application must exist).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/uicore/HostGeometry.h"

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

    bool IsNull() const;
    // The sizes the icon has pictures of.
    std::vector<HostSize> Sizes() const;

  private:
    friend class HostIconAccess;
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};
