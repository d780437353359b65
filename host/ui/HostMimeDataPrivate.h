// The Qt side of HostDataSource for the sources of host/ui: the MIME data that the clipboard and
// drags hand to Qt. It lists the source's types for its target and renders each request from
// the source (a delayed format anew every time). Shows Qt types; never included by a public
// header. UI thread only, where Qt asks.
#pragma once

#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "host/ui/HostDataSource.h"

class HostMimeData final : public QMimeData {
  public:
    HostMimeData(std::shared_ptr<const HostDataSource> source, HostDataSource::Target target);

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;
    const std::shared_ptr<const HostDataSource>& Source() const { return source_; }

  protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

  private:
    std::shared_ptr<const HostDataSource> source_;
    HostDataSource::Target target_;
};
