/*
 * Maps cursor values onto Qt cursors and decides which one the user sees. A cursor value is either
 * empty, which reads as the arrow, or holds a shared record with its shape, resource number and
 * ready QCursor. Set remembers the current cursor and puts it on the window that has the mouse
 * capture, or else on the one last reported to PointerOver. Waiting and hiding are counted
 * separately from that and go through ApplyOverrides, which lays a single application-wide
 * override over the windows' own cursors. All of this shares one state object, used from the UI
 * thread.
 */
#include "host/ui/HostCursor.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursorPrivate.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "host/uicore/HostWindowHandle.h"
#include "platform/XpDCheck.h"

namespace {

// One row serves two lookups: FromSystemId searches by id, QtShape by shape.
struct SystemCursor {
    uint32_t id;
    HostCursorShape shape;
    Qt::CursorShape qt;
};

// The conventional numbers of the system cursors and the Qt shapes that stand for them.
constexpr SystemCursor kSystem[] = {
    {32512, HostCursorShape::Arrow, Qt::ArrowCursor},
    {32513, HostCursorShape::IBeam, Qt::IBeamCursor},
    {32514, HostCursorShape::Wait, Qt::WaitCursor},
    {32515, HostCursorShape::Cross, Qt::CrossCursor},
    {32516, HostCursorShape::UpArrow, Qt::UpArrowCursor},
    {32642, HostCursorShape::SizeNWSE, Qt::SizeFDiagCursor},
    {32643, HostCursorShape::SizeNESW, Qt::SizeBDiagCursor},
    {32644, HostCursorShape::SizeWE, Qt::SizeHorCursor},
    {32645, HostCursorShape::SizeNS, Qt::SizeVerCursor},
    {32646, HostCursorShape::SizeAll, Qt::SizeAllCursor},
    {32648, HostCursorShape::No, Qt::ForbiddenCursor},
    {32649, HostCursorShape::Hand, Qt::PointingHandCursor},
    {32650, HostCursorShape::AppStarting, Qt::BusyCursor},
    {32651, HostCursorShape::Help, Qt::WhatsThisCursor},
};

Qt::CursorShape QtShape(HostCursorShape shape) {
    for (const SystemCursor& c : kSystem) {
        if (c.shape == shape) {
            return c.qt;
        }
    }
    return Qt::ArrowCursor;
}

// The application-wide state of the overrides; UI thread.
struct Overrides {
    // Stays at 0 or above, since EndWait stops there.
    int waitCount = 0;
    // Goes below 0 while the cursor is hidden; 0 and above means shown.
    int showCount = 0;
    bool pushed = false;  // one entry of Qt's override stack is ours
    HostWindowHandle pointerWindow;
    // What Set was last given, whatever an override shows meanwhile.
    HostCursor current;
};

Overrides& State() {
    // Never destroyed: the cursor it keeps must not outlive the GUI application at exit.
    static Overrides* state = new Overrides;
    return *state;
}

// Puts Qt's override cursor in line with the counts: invisible below a display count of 0,
// else the wait cursor while waiting, else none of ours.
void ApplyOverrides() {
    Overrides& s = State();
    // Without an application object only the counts change; the next call made once one exists
    // brings Qt in line with them.
    if (QGuiApplication::instance() == nullptr) {
        return;
    }
    const bool want = s.showCount < 0 || s.waitCount > 0;
    if (!want) {
        if (s.pushed) {
            QGuiApplication::restoreOverrideCursor();
            s.pushed = false;
        }
        return;
    }
    // Hiding wins over waiting. With a display count of -1 and one wait the cursor is blank;
    // ShowCursor(true) brings the count to 0 and the wait cursor appears, and EndWait then removes
    // the override.
    const QCursor cursor(s.showCount < 0 ? Qt::BlankCursor : Qt::WaitCursor);
    // Replacing our entry instead of stacking another keeps the single restore above sufficient.
    if (s.pushed) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        s.pushed = true;
    }
}

}  // namespace

HostCursor::HostCursor() = default;

HostCursor::HostCursor(HostCursorShape shape) {
    // Arrow needs no record, so it equals a default cursor. Resource has no picture here and
    // becomes the arrow too; FromResource makes the real ones.
    if (shape != HostCursorShape::Arrow && shape != HostCursorShape::Resource) {
        auto impl = std::make_shared<Impl>();
        impl->shape = shape;
        impl->cursor = QCursor(QtShape(shape));
        impl_ = std::move(impl);
    }
}

HostCursor::~HostCursor() = default;
// Copies share the record, which is filled before it is stored and not changed afterwards.
HostCursor::HostCursor(const HostCursor&) = default;
HostCursor& HostCursor::operator=(const HostCursor&) = default;

HostCursor HostCursor::Null() {
    auto impl = std::make_shared<Impl>();
    impl->null = true;
    impl->cursor = QCursor(Qt::BlankCursor);
    HostCursor c;
    c.impl_ = std::move(impl);
    return c;
}

// 32513 gives the I-beam; a number outside the table, such as 1, gives the null cursor, not the
// arrow.
HostCursor HostCursor::FromSystemId(uint32_t id) {
    for (const SystemCursor& c : kSystem) {
        if (c.id == id) {
            return HostCursor(c.shape);
        }
    }
    return Null();
}

HostCursor HostCursor::FromResource(uint32_t id) {
    HostApplication* app = HostApplication::Instance();
    return app != nullptr ? FromResource(app->Resources(), id) : Null();
}

// Uses the first of the resource's files. An unknown id, an empty file list or a picture that
// fails to load gives the null cursor.
HostCursor HostCursor::FromResource(const HostResourceLibrary& library, uint32_t id) {
    const HostImageResource* resource = library.Cursor(id);
    if (resource == nullptr || resource->files.empty()) {
        return Null();
    }
    const QPixmap picture(QString::fromStdString(library.Folder() + "/" + resource->files[0]));
    if (picture.isNull()) {
        return Null();
    }
    auto impl = std::make_shared<Impl>();
    impl->shape = HostCursorShape::Resource;
    impl->resourceId = id;
    impl->cursor = QCursor(picture, resource->hotSpot.x, resource->hotSpot.y);
    HostCursor c;
    c.impl_ = std::move(impl);
    return c;
}

// Draws resource cursors only; other shapes leave the canvas untouched. The hot spot is not
// subtracted from the given point.
void HostCursor::Draw(HostCanvas& canvas, XpPoint to) const {
    if (impl_ == nullptr || impl_->shape != HostCursorShape::Resource) {
        return;
    }
    const QPixmap picture = impl_->cursor.pixmap();
    XpPixmapBgra32 pixels;
    if (picture.isNull() || pixels.Create(picture.width(), picture.height()) != kXpOk) {
        return;
    }
    QImage view = HostPixmapImage(pixels);
    // Cleared first because the picture is blended over what the buffer holds.
    view.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixels are read below.
        QPainter painter(&view);
        painter.drawPixmap(0, 0, picture);
    }
    canvas.DrawPixmap(to, pixels, XpRect(0, 0, picture.width(), picture.height()));
}

bool HostCursor::IsNull() const {
    return impl_ != nullptr && impl_->null;
}

HostCursorShape HostCursor::Shape() const {
    return impl_ != nullptr ? impl_->shape : HostCursorShape::Arrow;
}

uint32_t HostCursor::ResourceId() const {
    return impl_ != nullptr ? impl_->resourceId : 0;
}

HostPoint HostCursor::HotSpot() const {
    const QPoint p = HostCursorAccess::ToQCursor(*this).hotSpot();
    return {p.x(), p.y()};
}

// Compares the null state, shape and resource number, not the pictures.
bool operator==(const HostCursor& a, const HostCursor& b) {
    return a.IsNull() == b.IsNull() && a.Shape() == b.Shape() && a.ResourceId() == b.ResourceId();
}

QCursor HostCursorAccess::ToQCursor(const HostCursor& cursor) {
    return cursor.impl_ != nullptr ? cursor.impl_->cursor : QCursor(Qt::ArrowCursor);
}

void HostCursorAccess::PointerOver(const HostWindow& window) {
    State().pointerWindow = window.Handle();
}

HostCursor HostCursor::Set(const HostCursor& cursor) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Overrides& s = State();
    HostCursor before = s.current;
    s.current = cursor;
    // During a capture the capturing window gets the cursor, even with the pointer over another.
    // With neither window, the cursor is only remembered.
    HostWindow* target = HostWindow::GetCapture();
    if (target == nullptr) {
        target = HostWindow::FromHandle(s.pointerWindow);
    }
    if (target != nullptr) {
        SetForWindow(*target, cursor);
    }
    return before;
}

HostCursor HostCursor::Current() {
    return State().current;
}

void HostCursor::SetForWindow(HostWindow& window, const HostCursor& cursor) {
    if (QWidget* w = window.ClientWidget()) {
        w->setCursor(HostCursorAccess::ToQCursor(cursor));
    }
}

void HostCursor::BeginWait() {
    XP_DCHECK(HostUiWait::IsUiThread());
    ++State().waitCount;
    ApplyOverrides();
}

// Waits nest: two BeginWait calls need two EndWait calls. A surplus call is ignored, so the next
// BeginWait still shows the wait cursor.
void HostCursor::EndWait() {
    XP_DCHECK(HostUiWait::IsUiThread());
    Overrides& s = State();
    if (s.waitCount > 0) {
        --s.waitCount;
    }
    ApplyOverrides();
}

bool HostCursor::IsWaiting() {
    return State().waitCount > 0;
}

// Returns the new count. Two hides from 0 give -2, and one show then gives -1, still hidden.
int HostCursor::ShowCursor(bool show) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Overrides& s = State();
    s.showCount += show ? 1 : -1;
    ApplyOverrides();
    return s.showCount;
}

int HostCursor::ShowCount() {
    return State().showCount;
}

void HostCursor::ResetForTesting() {
    Overrides& s = State();
    s.waitCount = 0;
    s.showCount = 0;
    s.pointerWindow = {};
    s.current = HostCursor();
    // With both counts at 0 this takes our override off Qt's stack, if there is one.
    ApplyOverrides();
}
