/*
 * Asks for an existing file with a QFileDialog that runs in a HostModalLoop under a
 * HostModalScope, and checks the choice again on disk before returning it. A process-wide queue of
 * scripted answers is looked at first; a scripted path skips the dialog and those checks. Paths
 * are converted through Qt's file-name encoding, titles and filter names as plain text.
 */
#include "host/ui/HostFileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <deque>

#include "host/ui/HostApplication.h"
#include "host/ui/HostModal.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

std::deque<XpStringT>& Scripts() {
    static std::deque<XpStringT> scripts;
    return scripts;
}

QString ToQ(const XpStringT& text) {
    return HostToQString(text.GetView());
}

// File names go through their bytes (names that are not UTF-8 keep them).
QString PathToQ(const XpStringT& path) {
    return QFile::decodeName(QByteArray::fromStdString(XpToUtf8(path)));
}

XpStringT PathFromQ(const QString& path) {
    return XpFromUtf8(QFile::encodeName(path).toStdString());
}

// "Name (*.a *.b)", Qt's form of a filter.
QString FilterText(const HostFileFilter& filter) {
    QStringList patterns;
    for (const XpStringT& p : filter.patterns) {
        patterns.append(ToQ(p));
    }
    // Qt reads the patterns from between the parentheses, so a filter "All" without patterns
    // becomes "All (*)".
    if (patterns.isEmpty()) {
        patterns.append(QStringLiteral("*"));
    }
    return ToQ(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

// Shows folders and files with an executable bit only.
class ExecutablesOnly final : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (model == nullptr) {
            return true;
        }
        const QFileInfo info = model->fileInfo(model->index(row, 0, parent));
        // Folders have to pass whatever their bits, or the user could not walk through them.
        return info.isDir() || info.isExecutable();
    }
};

}  // namespace

bool HostFileDialog::GetOpenFileName(HostWindow* owner, const HostOpenFileOptions& options,
                                     XpStringT* path) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!Scripts().empty()) {
        // A copy, because pop_front destroys the element that front refers to.
        const XpStringT answer = Scripts().front();
        Scripts().pop_front();
        // A scripted cancel leaves the caller's path untouched, as a real one does.
        if (answer.IsEmpty()) {
            return false;
        }
        if (path != nullptr) {
            *path = answer;
        }
        return true;
    }
    HostApplication* app = HostApplication::Instance();
    if (owner == nullptr && app != nullptr) {
        owner = app->MainWindow();
    }
    if (owner != nullptr) {
        owner = owner->GetTopLevel();
    }
    QFileDialog dialog(owner != nullptr ? owner->OuterWidget() : nullptr, ToQ(options.title),
                       PathToQ(options.folder));
    // Needed for the proxy model below as well, which native dialogs do not use.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Modality is the owner's scope, not Qt's window modality.
    dialog.setWindowModality(Qt::NonModal);
    QStringList filters;
    for (const HostFileFilter& f : options.filters) {
        filters.append(FilterText(f));
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    if (options.executablesOnly) {
        // The dialog is the proxy's parent and deletes it.
        dialog.setProxyModel(new ExecutablesOnly(&dialog));
    }
    HostModalLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &dialog,
                     [&loop](int result) { loop.Quit(result); });
    int result = 0;
    {
        // The scope ends with this block, before the owner is activated again.
        HostModalScope scope(owner);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        result = loop.Run();
    }
    dialog.hide();
    // The owner's window may have been destroyed while the loop ran; the HostWindow object itself
    // has to outlive the call.
    if (owner != nullptr && owner->IsCreated() && owner->IsVisible()) {
        owner->OuterWidget()->activateWindow();
    }
    const QStringList chosen = dialog.selectedFiles();
    // The dialog can still name a selected file after a cancel, so the result decides along with
    // the list.
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        return false;
    }
    const QFileInfo info(chosen.front());
    // A typed name need not have been among the rows the proxy showed, and the file may have
    // changed since it was listed.
    if (!info.isFile() || (options.executablesOnly && !info.isExecutable())) {
        return false;
    }
    if (path != nullptr) {
        *path = PathFromQ(info.absoluteFilePath());
    }
    return true;
}

void HostFileDialog::ScriptForTesting(const XpStringT& path) {
    Scripts().push_back(path);
}

void HostFileDialog::ClearScriptsForTesting() {
    Scripts().clear();
}
