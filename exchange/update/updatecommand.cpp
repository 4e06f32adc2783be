/*
 * Binds the GUI-free update and upload code to the running program, supplying its folder, server
 * address, version, window title, a shared HTTP client and the callbacks that start the updater
 * and close the window.
 */
#include "exchange/update/updatecommand.h"

#include "platform/paths.h"
#include "platform/settings.h"
#include "exchange/update/updatecheck.h"
#include "platform/version.h"

#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace trelon::exchange {

http::Client& IdHTTP1() {
    static http::Client client;
    return client;
}

bool startUpdater(const QString& folder, QString& why) {
    const QString program = paths::resolveInFolder(folder, paths::names::UpdaterProgram);
    // isExecutable() is false for a missing file too, so both cases stop here, before a start is
    // tried.
    if (!QFileInfo(program).isExecutable()) {
        why = QStringLiteral("нет файла %1").arg(program);
        return false;
    }
    if (!QProcess::startDetached(program, {}, folder)) {
        why = QStringLiteral("не удалось запустить %1").arg(program);
        return false;
    }
    return true;
}

void checkForUpdate(QWidget* mainWindow) {
    CheckContext ctx;
    ctx.folder = paths::programFolder();
    ctx.baseUrl = settings::serverBaseUrl();
    ctx.formName = mainWindow ? mainWindow->windowTitle() : QString();
    ctx.versionProgram = programVersion();
    // The callback keeps its own copy of the folder, so it does not depend on ctx staying alive.
    ctx.startUpdater = [folder = ctx.folder](QString& why) { return startUpdater(folder, why); };
    ctx.closeMainWindow = [mainWindow] {
        if (mainWindow) mainWindow->close();
    };
    CheckUpdate(IdHTTP1(), ctx);
}

void sendXMLtoServer(const WorkContext& ctx) {
    SendXMLtoServer(IdHTTP1(), ctx, paths::programFolder(), settings::serverBaseUrl());
}

}  // namespace trelon::exchange
