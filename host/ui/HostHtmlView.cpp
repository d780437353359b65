/*
 * Wraps a QTextBrowser as a host window: OnCreateWidget builds and wires the browser, Navigate and
 * LoadHtml fill it, and the public methods reach it through OuterWidget. hasDocument_ enforces the
 * order of calls: it starts false for a new widget, and LoadHtml refuses until Navigate has run on
 * it. SetBaseFolder only stores a folder, so it takes effect at the next LoadHtml. Link clicks and
 * right-button input are handled apart from these methods, by a lambda and an event filter tied to
 * the browser's lifetime.
 */
#include "host/ui/HostHtmlView.h"

#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "host/ui/HostQt.h"
#include "host/ui/HostShell.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Right-button input never reaches the page; its release becomes the parent's context menu.
class RightButtonFilter final : public QObject {
  public:
    explicit RightButtonFilter(HostWindowHandle view) : view_(view) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ContextMenu:
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::RightButton) {
                    return false;
                }
                // Looked up by handle at each release, so the filter keeps no pointer that could
                // dangle.
                HostWindow* view = HostWindow::FromHandle(view_);
                HostWindow* parent = view != nullptr ? view->GetParent() : nullptr;
                if (parent != nullptr) {
                    const QPoint p = mouse->globalPosition().toPoint();
                    // Packs y into the high and x into the low 16 bits: (300, 40) gives
                    // 0x0028012C. The uint16_t casts keep a negative coordinate, as on a screen
                    // left of the main one, from spilling into the other half: x = -5 becomes
                    // 0xFFFB.
                    const intptr_t point = static_cast<intptr_t>(
                        (static_cast<uint32_t>(static_cast<uint16_t>(p.y())) << 16) |
                        static_cast<uint16_t>(p.x()));
                    HostMessageQueue::Instance().Send(parent->Handle(), HostMsg::kContextMenu,
                                                      static_cast<uintptr_t>(view_.Value()), point);
                }
                return true;
            }
            default:
                return false;
        }
    }

  private:
    HostWindowHandle view_;
};

}  // namespace

HostHtmlView::HostHtmlView() = default;

HostHtmlView::~HostHtmlView() {
    // Called here while this class's overrides still exist; in the base destructor virtual calls
    // would no longer reach them.
    Destroy();
}

QWidget* HostHtmlView::OnCreateWidget(QWidget* parent) {
    auto* browser = new QTextBrowser(parent);
    // Links are followed here: a page of this computer in the view, any other place handed to the
    // desktop's handler as one argument, the page staying as it is.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl& link) {
        // A link such as "#notes" stays within the shown text, so it scrolls without loading
        // anything.
        if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
            browser->scrollToAnchor(link.fragment());
            return;
        }
        const QUrl base =
            browser->source().isEmpty() ? browser->document()->baseUrl() : browser->source();
        const QUrl url = base.resolved(link);
        if (url.isLocalFile()) {
            browser->setSource(url);
            return;
        }
        (void)HostShell::OpenUrl(XpStringT(HostFromQString(url.toString(QUrl::FullyEncoded))));
    });
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    auto* filter = new RightButtonFilter(Handle());
    // The browser owns the filter and deletes it with itself.
    filter->setParent(browser);
    browser->viewport()->installEventFilter(filter);
    browser->installEventFilter(filter);
    // A widget created anew has no document, whatever an earlier one showed.
    hasDocument_ = false;
    return browser;
}

bool HostHtmlView::Navigate(std::u16string_view location) {
    XP_DCHECK(HostUiWait::IsUiThread());
    auto* browser = static_cast<QTextBrowser*>(OuterWidget());
    if (browser == nullptr) {
        return false;
    }
    const QString where = HostToQString(location);
    if (where == QLatin1String("about:blank")) {
        browser->clear();
        hasDocument_ = true;
        return true;
    }
    // A plain path goes through fromLocalFile so that a '#' in a file name stays part of the name,
    // while in a file: URL it starts a fragment.
    const QUrl url =
        where.startsWith(QLatin1String("file:")) ? QUrl(where) : QUrl::fromLocalFile(where);
    if (!QFile::exists(url.toLocalFile())) {
        browser->clear();
        // The emptied page counts as a document, so LoadHtml works even after a failed Navigate.
        hasDocument_ = true;
        return false;
    }
    browser->setSource(url);
    hasDocument_ = true;
    return true;
}

bool HostHtmlView::LoadHtml(std::u16string_view html) {
    auto* browser = static_cast<QTextBrowser*>(OuterWidget());
    if (browser == nullptr || !hasDocument_) {
        return false;
    }
    // The text's references resolve in the base folder, not in a page shown before.
    QStringList paths;
    QUrl base;
    if (!baseFolder_.empty()) {
        QString folder = HostToQString(baseFolder_);
        paths.push_back(folder);
        // Resolving drops whatever follows the last slash: "c.png" against "/a/b" would give
        // "/a/c.png", against "/a/b/" it gives "/a/b/c.png".
        if (!folder.endsWith(u'/')) {
            folder += u'/';
        }
        base = QUrl::fromLocalFile(folder);
    }
    browser->setSearchPaths(paths);
    browser->document()->setBaseUrl(base);
    browser->setHtml(HostToQString(html));
    return true;
}

void HostHtmlView::SetBaseFolder(const XpStringT& folder) {
    baseFolder_ = std::u16string(folder.GetView());
}

std::u16string HostHtmlView::GetDocumentText() const {
    auto* browser = static_cast<QTextBrowser*>(OuterWidget());
    return browser != nullptr ? HostFromQString(browser->toPlainText()) : std::u16string();
}
