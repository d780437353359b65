// The QFont of a HostFont, for the drawing code of this folder (not for the layers below the
// GUI, which see only HostFont). Any thread once the GUI application exists.
#pragma once

#include <QFont>

#include "host/qtdraw/HostFont.h"

QFont HostToQFont(const HostFont& font);
