/*
 * Builds icons from several sources and draws them into BGRA pixmaps. The factories end in
 * HostIconAccess::FromQIcon, which turns a null QIcon into an empty HostIcon, so a failed lookup
 * shows up as IsNull and not as an error. For a file's icon, NamesForFile lists theme names from
 * specific to general and ForFile takes the first one that FromThemeName finds. ThemeNameForFile
 * uses the same list but touches no QIcon, which keeps it free of the GUI.
 */
#include "host/ui/HostIcon.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

#include <cstring>
#include <mutex>

#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIconPrivate.h"
#include "host/uicore/HostResourceLibrary.h"

HostIcon::HostIcon() = default;
HostIcon::~HostIcon() = default;
// A copy shares the same const Impl, so it costs a reference count and no pictures.
HostIcon::HostIcon(const HostIcon&) = default;
HostIcon& HostIcon::operator=(const HostIcon&) = default;

HostIcon HostIconAccess::FromQIcon(QIcon icon) {
    HostIcon result;
    if (!icon.isNull()) {
        auto impl = std::make_shared<HostIcon::Impl>();
        impl->icon = std::move(icon);
        result.impl_ = std::move(impl);
    }
    return result;
}

HostIcon HostIcon::FromResource(uint32_t id) {
    HostApplication* app = HostApplication::Instance();
    if (app == nullptr) {
        return {};
    }
    const HostResourceLibrary& library = app->Resources();
    const HostImageResource* resource = library.Icon(id);
    if (resource == nullptr) {
        return {};
    }
    QIcon icon;
    for (const std::string& file : resource->files) {
        const QPixmap picture(QString::fromStdString(library.Folder() + "/" + file));
        // A file that does not load is skipped; if none loads, the QIcon stays null and the result
        // is empty.
        if (!picture.isNull()) {
            icon.addPixmap(picture);
        }
    }
    return HostIconAccess::FromQIcon(std::move(icon));
}

HostIcon HostIcon::Standard(HostStandardIcon which) {
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    switch (which) {
        case HostStandardIcon::Warning:
            pixmap = QStyle::SP_MessageBoxWarning;
            break;
        case HostStandardIcon::Error:
            pixmap = QStyle::SP_MessageBoxCritical;
            break;
        case HostStandardIcon::Question:
            pixmap = QStyle::SP_MessageBoxQuestion;
            break;
        case HostStandardIcon::Information:
            break;
    }
    return HostIconAccess::FromQIcon(QApplication::style()->standardIcon(pixmap));
}

bool HostIcon::IsNull() const {
    return !impl_ || impl_->icon.isNull();
}

std::vector<HostSize> HostIcon::Sizes() const {
    std::vector<HostSize> sizes;
    if (impl_) {
        for (const QSize& s : impl_->icon.availableSizes()) {
            sizes.push_back({s.width(), s.height()});
        }
    }
    return sizes;
}

namespace {

const char kExecutableIcon[] = "application-x-executable";
const char kUnknownIcon[] = "unknown";

// Where the platform names no theme and no theme folders (no desktop, offscreen), names are
// looked up in Adwaita, in the data folders' "icons".
void EnsureTheme() {
    static std::once_flag once;
    // The theme settings belong to the whole process, so they are completed once, before the first
    // lookup by name.
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            // Folders the platform already searches keep their place; only missing ones are added,
            // at the end.
            if (!paths.contains(folder)) {
                paths.append(folder);
            }
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        // A fallback of "hicolor" is replaced just as if none were set.
        if (QIcon::fallbackThemeName().isEmpty() ||
            QIcon::fallbackThemeName() == QLatin1String("hicolor")) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
    });
}

QString FileName(const XpStringT& path) {
    return QFile::decodeName(QByteArray::fromStdString(XpToUtf8(path)));
}

// The names to try for a file, the most specific first.
std::vector<std::string> NamesForFile(const XpStringT& path) {
    const std::string bytes = XpToUtf8(path);
    struct stat st {};
    // stat follows links, so a link to a folder is named "folder". A failure is no error: a file
    // that does not exist can still get its type from its name below.
    if (::stat(bytes.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return {"folder"};
        }
        // One execute bit of the three is enough: mode 0755 gives the executable's name before the
        // MIME type is looked at, mode 0644 goes on to it.
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
            return {kExecutableIcon};
        }
    }
    std::vector<std::string> names;
    // The database is safe from any thread.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(FileName(path));
    // The default type says nothing about the file, so it adds no names. A plain text file gives
    // "text-plain", "text-x-generic", then "unknown".
    if (type.isValid() && !type.isDefault()) {
        names.push_back(type.iconName().toStdString());
        names.push_back(type.genericIconName().toStdString());
    }
    // Added on each path that gets here, so the list is never empty; ThemeNameForFile's front()
    // depends on that.
    names.push_back(kUnknownIcon);
    return names;
}

}  // namespace

HostIcon HostIcon::FromThemeName(std::string_view name) {
    EnsureTheme();
    const QString qname = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // A name the theme lacks must come back empty, since that is what sends ForFile on to its next
    // name.
    if (qname.isEmpty() || !QIcon::hasThemeIcon(qname)) {
        return {};
    }
    return HostIconAccess::FromQIcon(QIcon::fromTheme(qname));
}

HostIcon HostIcon::FromFile(const XpStringT& path) {
    const QString file = FileName(path);
    // Stops missing paths and folders; a link to a file passes.
    if (!QFileInfo(file).isFile()) {
        return {};
    }
    QIcon icon(file);
    // The icon reads its file when drawn: one that cannot be read draws nothing.
    if (icon.pixmap(QSize(16, 16)).isNull()) {
        return {};
    }
    return HostIconAccess::FromQIcon(std::move(icon));
}

HostIcon HostIcon::ForFile(const XpStringT& path) {
    for (const std::string& name : NamesForFile(path)) {
        HostIcon icon = FromThemeName(name);
        if (!icon.IsNull()) {
            return icon;
        }
    }
    return {};
}

std::string HostIcon::ThemeNameForFile(const XpStringT& path) {
    return NamesForFile(path).front();
}

bool HostIcon::ToPixmap(HostSize size, XpPixmapBgraHeap* out) const {
    // Create comes last in the test, so an empty icon or size leaves the caller's pixmap
    // untouched.
    if (IsNull() || out == nullptr || size.cx <= 0 || size.cy <= 0 ||
        out->Create(size.cx, size.cy) != kXpOk) {
        return false;
    }
    QImage target = HostPixmapImage(*out);
    // Clears the whole target first, because a smaller picture leaves a margin that is never
    // painted.
    target.fill(Qt::transparent);
    const QPixmap picture = impl_->icon.pixmap(QSize(size.cx, size.cy));
    if (!picture.isNull()) {
        // ARGB32 holds straight alpha: the painter composes into it as such.
        QPainter painter(&target);
        // On a high-density screen the picture may hold more pixels than asked for, so its size is
        // taken in device-independent units before it is placed.
        const QSize at =
            picture.deviceIndependentSize().toSize().boundedTo(QSize(size.cx, size.cy));
        // Centres the picture: 16x16 in a 24x24 target lands at (4, 4).
        painter.drawPixmap(
            QRect(QPoint((size.cx - at.width()) / 2, (size.cy - at.height()) / 2), at), picture);
    }
    return true;
}
