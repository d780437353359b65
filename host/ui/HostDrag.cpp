/*
 * Runs a modal copy drag of a data source through QDrag. Run turns down unusable input, then lets
 * the test observer answer if one is set, and otherwise wraps the source as mime data, adds the
 * picture from HostDragImageToQImage and waits in Qt's loop. The observer is one static function
 * shared by the setter and Run.
 */
#include "host/ui/HostDrag.h"

#include <QDrag>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/HostDataSource.h"
#include "host/ui/HostDragPrivate.h"
#include "host/ui/HostMimeDataPrivate.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

HostDrag::RunObserver& Observer() {
    static HostDrag::RunObserver observer;
    return observer;
}

}  // namespace

void HostDrag::SetRunObserverForTesting(RunObserver observer) {
    Observer() = std::move(observer);
}

QImage HostDragImageToQImage(const HostDragImage& image) {
    if (image.pixmap == nullptr) {
        return QImage();
    }
    const QImage view = HostPixmapConstImage(*image.pixmap);
    if (view.isNull()) {
        return QImage();
    }
    // Straight alpha first: the key has to be compared with plain colours, which premultiplying
    // would have scaled.
    QImage out = view.convertToFormat(QImage::Format_ARGB32);
    if (image.transparentColor) {
        // 0x00BBGGRR against the pixel's red, green and blue.
        const XpColorRef key = *image.transparentColor & 0xFFFFFF;
        // For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, so wanted is
        // 0xFF0080FF.
        const QRgb wanted = qRgb(static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                                 static_cast<int>((key >> 16) & 0xFF));
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                // Alpha is masked out on both sides, so a half transparent pixel of the key colour
                // is cleared too.
                if ((row[x] & 0xFFFFFF) == (wanted & 0xFFFFFF)) {
                    row[x] = 0;
                }
            }
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

HostDropEffect HostDrag::Run(HostWindow& from, std::shared_ptr<const HostDataSource> source,
                             const HostDragImage& image) {
    XP_DCHECK(HostUiWait::IsUiThread());
    QWidget* widget = from.ClientWidget();
    // These cases return before the observer is asked, so a test sees None for an empty source as
    // well.
    if (widget == nullptr || !source || source->IsEmpty()) {
        return HostDropEffect::None;
    }
    if (Observer()) {
        return Observer()(*source, image);
    }
    // The drag takes the pointer: a press that a window's capture waits on cannot end.
    HostWindow::ReleaseCapture();
    // The widget owns the drag; if it is destroyed during exec, the guarded pointer turns null and
    // the deleteLater below is skipped.
    QPointer<QDrag> drag = new QDrag(widget);
    drag->setMimeData(new HostMimeData(std::move(source), HostDataSource::Target::Drag));
    const QImage picture = HostDragImageToQImage(image);
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(HostToQPoint(image.hotSpot));
    }
    // Qt's own loop runs until the drop; the window may be gone afterwards, and the drag with it.
    const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (drag) {
        drag->deleteLater();
    }
    return done == Qt::CopyAction ? HostDropEffect::Copy : HostDropEffect::None;
}
