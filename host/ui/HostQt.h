// Conversions between the layer's plain values and Qt's, for the sources of host/ui only (this
// header shows Qt types; the public headers do not). Pure functions: any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>
#include <string_view>

#include "host/uicore/HostGeometry.h"

inline QRect HostToQRect(const HostRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}
inline HostRect HostFromQRect(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
inline QPoint HostToQPoint(HostPoint p) {
    return QPoint(p.x, p.y);
}
inline HostPoint HostFromQPoint(const QPoint& p) {
    return {p.x(), p.y()};
}
inline QString HostToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string HostFromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}
