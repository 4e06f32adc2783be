/*
 * Runs the exchange commands in two stages around a folder chooser. The first stage makes the
 * checks, records the chosen operation in PendingOperation and opens the chooser; the second takes
 * that number, writes the file into the folder and reports it. Screens and writers are reached
 * through hooks. Sending to the server needs no folder and ends in the first stage.
 */
#include "exchange/operations.h"

#include "platform/messages.h"
#include "platform/paths.h"

#include <QDir>

#include <stdexcept>

namespace trelon::exchange {

// Set to 1, 2 or 4 just before the chooser opens; a refused check leaves the earlier value in
// place.
quint8 PendingOperation = 0;

namespace {

// A required hook is tested only when its operation runs, so a caller may leave out those it never
// triggers.
template <typename F>
const F& needed(const F& hook, const char* what) {
    if (!hook) throw std::logic_error(std::string("no handler for ") + what);
    return hook;
}

// An optional check that is not set counts as passed.
bool goOn(const std::function<bool()>& check) { return !check || check(); }

QString fileNotice(const QString& first, const QString& file, const QString& folder) {
    return first + QStringLiteral("\r\nПроверьте наличие файла ") + file + QStringLiteral(" в папке\r\n") + folder;
}

}  // namespace

void runExchangeOperation(int tag, const OperationHooks& hooks) {
    if (hooks.checkBrowse) hooks.checkBrowse();
    switch (tag) {
    case DataForHead:
        if (!needed(hooks.checkOutputXMLforFIL, "CheckOutputXMLforFIL")()) return;
        if (!goOn(hooks.specificFindFil)) return;
        PendingOperation = 1;
        break;
    case OutputFile:
        if (!needed(hooks.checkOutputXML, "CheckOutputXML")()) return;
        if (!goOn(hooks.specificFind)) return;
        PendingOperation = 2;
        break;
    case OutputFileToServer:
        // Returns before the chooser and leaves PendingOperation alone.
        if (needed(hooks.checkOutputXML, "CheckOutputXML")()) needed(hooks.sendXMLtoServer, "SendXMLtoServer")();
        return;
    case Backup:
        PendingOperation = 4;
        break;
    default:
        return;
    }
    needed(hooks.showChooser, "the folder chooser")();
}

// The context is fetched anew at each write, not when the actions are made. makeBackup and
// openFolder are left for the caller to fill in.
ChooserActions writerActions(std::function<WorkContext()> context) {
    ChooserActions a;
    a.createOutputXMLforFIL = [context](const QString& folder) { return CreateOutputXMLforFIL(context(), folder); };
    a.createOutputXML = [context](const QString& folder) { return CreateOutputXML(context(), folder); };
    return a;
}

QString chooserStartFolder(quint8 pending) {
    QString name;
    switch (pending) {
    case 1: name = paths::names::FolderSubmit; break;
    case 2: name = paths::names::FolderOutput; break;
    case 4: name = paths::names::FolderCopy; break;
    default: return {};
    }
    const QString folder = paths::inProgramFolder(name);
    QDir().mkdir(folder);  // one level; the result is not looked at
    return folder;
}

void chooserOk(quint8 pending, const QString& folder, const ChooserActions& actions, const std::function<void()>& close) {
    QString text;
    switch (pending) {
    case 1: {
        // The writer runs before the window closes, so an exception leaves the chooser open and
        // shows no notice. The returned name has no extension.
        const QString name = needed(actions.createOutputXMLforFIL, "CreateOutputXMLforFIL")(folder);
        text = fileNotice(QStringLiteral("Данные для головной образовательной организации сформированы."),
                          name + QStringLiteral(".zip"), folder);
        break;
    }
    case 2: {
        const QString name = needed(actions.createOutputXML, "CreateOutputXML")(folder);
        text = fileNotice(QStringLiteral("Данные для Ордвест России сформированы."), name + QStringLiteral(".zip"),
                          folder);
        break;
    }
    case 4:
        // If the backup returns false, the text stays empty: the window closes, with no notice and
        // no folder opened.
        if (needed(actions.makeBackup, "MakeBackup")(folder))
            text = fileNotice(QStringLiteral("Копия БД 1-Трелон сформирована."), paths::names::BackupZip, folder);
        break;
    default: break;
    }
    if (close) close();
    if (text.isEmpty()) return;
    msg::notice(text);
    if (actions.openFolder) actions.openFolder(folder);
}

}  // namespace trelon::exchange
