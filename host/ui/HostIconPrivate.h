// The QIcon behind a HostIcon, for the sources of host/ui. UI thread.
#pragma once

#include <QIcon>

#include "host/ui/HostIcon.h"

struct HostIcon::Impl {
    QIcon icon;
};

class HostIconAccess {
  public:
    static QIcon ToQIcon(const HostIcon& icon) { return icon.impl_ ? icon.impl_->icon : QIcon(); }
    static HostIcon FromQIcon(QIcon icon);
};
