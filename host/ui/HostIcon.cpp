#include "host/ui/HostIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include "host/ui/HostApplication.h"
#include "host/ui/HostIconPrivate.h"
#include "host/uicore/HostResourceLibrary.h"

HostIcon::HostIcon() = default;
HostIcon::~HostIcon() = default;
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
