/*
 * Passes Qt's requests for formats and bytes on to a shared data source, always for the one target
 * given at construction.
 */
#include "host/ui/HostMimeDataPrivate.h"

#include <QByteArray>

#include <string>
#include <utility>
#include <vector>

HostMimeData::HostMimeData(std::shared_ptr<const HostDataSource> source,
                           HostDataSource::Target target)
    : source_(std::move(source)), target_(target) {}

QStringList HostMimeData::formats() const {
    QStringList list;
    if (source_) {
        for (const std::string& type : source_->MimeTypes(target_)) {
            list.push_back(QString::fromStdString(type));
        }
    }
    return list;
}

bool HostMimeData::hasFormat(const QString& type) const {
    // Asks the source directly instead of building and searching the list of formats.
    return source_ && source_->HasMimeType(type.toStdString(), target_);
}

QVariant HostMimeData::retrieveData(const QString& type, QMetaType preferred) const {
    (void)preferred;  // every type is bytes; Qt converts the file list to URLs itself
    std::vector<uint8_t> bytes;
    // No source, or a failed rendering, gives an invalid variant, which Qt takes as no data.
    if (!source_ || !source_->Render(type.toStdString(), target_, &bytes)) {
        return QVariant();
    }
    // QByteArray copies the bytes, so the result outlives the local vector.
    return QVariant(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size())));
}
