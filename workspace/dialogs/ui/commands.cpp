/*
 * Carries out the main window's commands for details, about box, help and exit. The two windows
 * are application-modal without a nested event loop, so their functions return while the window is
 * still open and the caller must not count on its work being finished.
 */
#include "workspace/dialogs/ui/commands.h"

#include "app/dm.h"
#include "workspace/dialogs/ui/frminfo.h"
#include "workspace/dialogs/ui/frmlogo.h"
#include "platform/paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QWidget>

namespace trelon::dlg {

Seam<UrlOpener>& urlOpener() {
    static Seam<UrlOpener> o;
    return o;
}

bool openUrl(const QUrl& url) {
    if (const UrlOpener& o = urlOpener().get()) return o(url);
    return QDesktopServices::openUrl(url);
}

TfrmInfo* openDetailsWindow(QWidget* parent, DetailsHooks hooks) {
    if (!DM) return nullptr;
    auto* w = new TfrmInfo(*DM, std::move(hooks), parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->showMaximized();
    // Loading follows showing, so a connection failure is reported with the window already up.
    w->reload();
    return w;
}

TfrmLogo* showAboutBox(QWidget* parent) {
    auto* w = new TfrmLogo(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

void openHelp() {
    const QString path = paths::inProgramFolder(paths::names::Help);
    if (!QFileInfo(path).isFile()) return;
    openUrl(QUrl::fromLocalFile(path));
}

void exitProgram(QWidget* mainWindow) {
    if (mainWindow) mainWindow->close();
}

}  // namespace trelon::dlg
