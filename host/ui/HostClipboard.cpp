/*
 * Carries data sources and blocks of bytes between the program and Qt's clipboard. The UI-thread
 * methods call Qt directly and wrap a source in a HostMimeData, whose dynamic type later tells the
 * program's own data from another program's. GetData and SetData build on Read and SetDataSource:
 * they pack the work in a function, which a relay target receives on the UI thread while the
 * caller waits. When there is no Qt application, nothing is touched and the calls give false, null
 * or an error.
 */
#include "host/ui/HostClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <functional>
#include <string>
#include <utility>

#include "host/ui/HostApplication.h"
#include "host/ui/HostDataSource.h"
#include "host/ui/HostMimeDataPrivate.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostRegisteredNames.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// The receiver through which calls from other threads reach the UI thread.
class ClipboardRelay final : public HostMessageTarget {
  public:
    ClipboardRelay() { OpenHandle(); }
    ~ClipboardRelay() override { CloseHandle(); }
};

// Looks for the application first, because QGuiApplication::clipboard() needs one; callers must
// test for null.
QClipboard* SystemClipboard() {
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

struct HostClipboard::Impl {
    ClipboardRelay relay;

    // Runs `call` on the UI thread and waits for it; false when it could not run there.
    bool OnUiThread(const std::function<void()>& call) {
        if (HostUiWait::IsUiThread()) {
            call();
            return true;
        }
        // The payload holds a copy of the function, but its captures still refer to the sender's
        // locals. They stay valid because the sender waits here while the UI thread runs it.
        const HostSendResult result = HostMessageQueue::Instance().Send(
            relay.Handle(), HostMsg::kCall, 0, 0, HostPayload::Make<std::function<void()>>(call));
        return result.status == HostSendStatus::Handled;
    }
};

HostClipboard::HostClipboard() : impl_(std::make_unique<Impl>()) {
    XP_DCHECK(HostUiWait::IsUiThread());
}

HostClipboard::~HostClipboard() = default;

HostClipboard* HostClipboard::Instance() {
    HostApplication* app = HostApplication::Instance();
    return app != nullptr ? &app->Clipboard() : nullptr;
}

bool HostClipboard::SetDataSource(std::shared_ptr<const HostDataSource> source) {
    XP_DCHECK(HostUiWait::IsUiThread());
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr || !source || source->IsEmpty()) {
        return false;
    }
    // Qt owns the MIME data from here and deletes it when another takes its place.
    clipboard->setMimeData(new HostMimeData(std::move(source), HostDataSource::Target::Clipboard),
                           QClipboard::Clipboard);
    return true;
}

std::shared_ptr<const HostDataSource> HostClipboard::GetDataSource() const {
    XP_DCHECK(HostUiWait::IsUiThread());
    QClipboard* clipboard = SystemClipboard();
    // The cast passes null through, so an empty clipboard and another program's data both end as
    // null.
    const auto* data =
        clipboard != nullptr
            ? dynamic_cast<const HostMimeData*>(clipboard->mimeData(QClipboard::Clipboard))
            : nullptr;
    return data != nullptr ? data->Source() : nullptr;
}

void HostClipboard::Clear() {
    XP_DCHECK(HostUiWait::IsUiThread());
    QClipboard* clipboard = SystemClipboard();
    // Only the program's own data: what another program holds stays.
    if (clipboard != nullptr &&
        dynamic_cast<const HostMimeData*>(clipboard->mimeData(QClipboard::Clipboard)) != nullptr) {
        clipboard->clear(QClipboard::Clipboard);
    }
}

bool HostClipboard::HasFormat(uint32_t format) const {
    XP_DCHECK(HostUiWait::IsUiThread());
    const std::string type = HostRegisteredNames::GetMimeType(format);
    QClipboard* clipboard = SystemClipboard();
    if (type.empty() || clipboard == nullptr) {
        return false;
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    return data != nullptr && data->hasFormat(QString::fromStdString(type));
}

bool HostClipboard::Read(uint32_t format, std::vector<uint8_t>* data) const {
    XP_DCHECK(HostUiWait::IsUiThread());
    const std::string type = HostRegisteredNames::GetMimeType(format);
    QClipboard* clipboard = SystemClipboard();
    if (type.empty() || clipboard == nullptr || data == nullptr) {
        return false;
    }
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    const QString qtType = QString::fromStdString(type);
    // Testing the format first keeps two cases apart: a format present with zero bytes gives true
    // and an empty vector, a missing one gives false and leaves *data as it was.
    if (mime == nullptr || !mime->hasFormat(qtType)) {
        return false;
    }
    const QByteArray bytes = mime->data(qtType);
    data->assign(bytes.begin(), bytes.end());
    return true;
}

XpResult HostClipboard::GetData(uint32_t format, std::vector<uint8_t>* data) {
    if (data == nullptr) {
        return kXpErrGeneral;
    }
    bool read = false;
    std::vector<uint8_t> bytes;
    // The call must have run and Read must have found the format. The bytes land in a local first,
    // so a failure leaves the caller's vector untouched.
    if (!impl_->OnUiThread([&] { read = Read(format, &bytes); }) || !read) {
        return kXpErrGeneral;
    }
    *data = std::move(bytes);
    return kXpOk;
}

XpResult HostClipboard::SetData(uint32_t format, const std::vector<uint8_t>& data) {
    bool set = false;
    // The function runs before `set` is tested, so the order of the two conditions matters. When
    // SetCached refuses the data, SetDataSource is skipped and the clipboard keeps its content.
    if (!impl_->OnUiThread([&] {
            auto source = std::make_shared<HostDataSource>();
            set = source->SetCached(format, data) && SetDataSource(std::move(source));
        }) ||
        !set) {
        return kXpErrGeneral;
    }
    return kXpOk;
}
