/*
 * Turns the collecting server's short text replies into messages and actions for two commands, the
 * update check and the upload of an output file copy. Both post a form, reduce the reply to text
 * and branch on the digit that answerCode takes from its end. For an accepted update, CheckUpdate
 * reads the package address from the same reply, writes the update-info archive, starts the
 * updater and then closes the main window, in that order. The check reports failed requests and
 * failed hand-overs itself, while the upload throws them on to its caller with a common prefix.
 */
#include "exchange/update/updatecheck.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/proxy.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLocale>

namespace trelon::exchange {

namespace {

const QString kCheckFailed = QStringLiteral("Ошибка проверки наличия обновлений программы 1-Трелон (за 2014 год)");

// The paths joined here begin with a slash, so the base gives up its own: a base ending in "//"
// joined with "/up.php" still has a single slash between the two.
QString joinUrl(const QString& base, const QString& path) {
    QString b = base;
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b + path;
}

}  // namespace

int answerCode(const QString& answer) {
    // Comes first because back() needs a non-empty string.
    if (answer.isEmpty()) throw http::Error(QStringLiteral("Сервер прислал пустой ответ. Повторите попытку позже."));
    const QChar last = answer.back();
    // Compares with ASCII digits instead of asking Unicode: a digit of another script would pass
    // isDigit(), but the subtraction below would give a number far outside 0 to 9.
    if (last < QLatin1Char('0') || last > QLatin1Char('9')) {
        throw http::Error(QStringLiteral("Сервер прислал неверный ответ: последний символ не является цифрой. "
                                         "Повторите попытку позже."));
    }
    // Only the last character counts: "pack.zip#1" gives 1 and "10" gives 0.
    return last.unicode() - '0';
}

QString packageAddress(const QString& answer) {
    // "pack.zip #1" gives "pack.zip". A bare "1" gives an empty string, which CheckUpdate passes
    // on as the url without stopping the update.
    const qsizetype hash = answer.indexOf(QLatin1Char('#'));
    return hash < 0 ? QString() : answer.left(hash).trimmed();
}

QByteArray updateInfoDocument(const UpdateInfoFacts& f) {
    xml::Writer w(QStringLiteral("Info"));
    xml::Writer::Node root = w.root();
    root.add(QStringLiteral("id_form"), QString::number(f.formId));
    root.add(QStringLiteral("FormName"), f.formName);
    root.add(QStringLiteral("DBName"), f.dbName);
    root.add(QStringLiteral("CodeTemplate"), f.templateCode);
    root.add(QStringLiteral("url"), f.url);
    root.add(QStringLiteral("VersionProgram"), f.versionProgram);
    // The user's own short date and long time.
    const QLocale user = QLocale::system();
    // The date follows the system locale but the time pattern is fixed, without a leading zero for
    // the hour: five past nine in the morning reads "9:05:00".
    root.add(QStringLiteral("Date"), user.toString(f.now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                         user.toString(f.now.time(), QStringLiteral("H:mm:ss")));
    return w.toWindows1251();
}

void CreateUpdateFile(const QString& folder, const UpdateInfoFacts& facts) {
    zip::Writer archive(paths::resolveInFolder(folder, paths::names::UpdateInfoZip));
    archive.add(paths::names::UpdateInfoXml, updateInfoDocument(facts), settings::archivePassword());
    // The archive is committed after its one entry has been added; a throw from either step
    // reaches CheckUpdate, which rewords a TextError for the user.
    archive.commit();
}

CheckResult CheckUpdate(http::Client& client, const CheckContext& ctx) {
    const QString url = joinUrl(ctx.baseUrl, UpdateCheckPath);
    bool enabled = false;
    QString host;
    int port = 0;
    proxy::GetProxyData(enabled, host, port, url);
    if (enabled) client.setProxy(host, port);
    try {
        const QByteArray body = client.postForm(url, {http::FormPart::field(QStringLiteral("VersionProgram"), ctx.versionProgram),
                                                      http::FormPart::field(QStringLiteral("id_form"), QString::number(CurFormID))});
        const QString answer = http::answerText(body);
        switch (answerCode(answer)) {
        case 0:
            msg::notice(QStringLiteral("У вас установлена последняя версия программы 1-Трелон (за 2014 год)."));
            return CheckResult::UpToDate;
        case 1: {
            if (!msg::askYesNo(QStringLiteral("Доступна новая версия программы 1-Трелон (за 2014 год).\n\rОбновить программу ?"),
                               msg::Icon::Information)) {
                // Nothing has been written or started yet, so declining leaves the program folder
                // as it was.
                return CheckResult::Declined;
            }
            UpdateInfoFacts facts;
            facts.formName = ctx.formName;
            facts.dbName = QStringLiteral("db1trl.mdb");
            facts.url = packageAddress(answer);
            facts.versionProgram = ctx.versionProgram;
            facts.now = QDateTime::currentDateTime();
            // The inner try only adds advice about folder rights. The new TextError then goes to
            // the outer handler, which puts the check's common prefix before it.
            try {
                CreateUpdateFile(ctx.folder, facts);
            } catch (const TextError& e) {
                throw TextError(QStringLiteral("Не удалось записать файл с информацией для обновления. %1 "
                                               "Разрешите запись в папку программы и повторите проверку.")
                                    .arg(e.text()));
            }
            QString why;
            // Calling an empty std::function would throw, so its presence is tested first; in that
            // case the reason stays empty.
            if (!ctx.startUpdater || !ctx.startUpdater(why)) {
                // Closing now would leave the user with no program at all.
                throw http::Error(QStringLiteral("Не удалось запустить программу обновления: %1. "
                                                 "Установите программу заново или обновите её вручную.")
                                      .arg(why));
            }
            if (ctx.closeMainWindow) ctx.closeMainWindow();
            return CheckResult::HandedOver;
        }
        case 2:
            msg::notice(kCheckFailed + QLatin1Char('.'), msg::Icon::Warning);
            return CheckResult::ServerError;
        default:
            // Digits 3 to 9 show no message; the result alone tells the caller.
            return CheckResult::Other;
        }
    } catch (const TextError& e) {
        msg::error(kCheckFailed + QStringLiteral(" - ") + e.text());
    } catch (const std::exception& e) {
        msg::error(kCheckFailed + QStringLiteral(" - ") + QString::fromLocal8Bit(e.what()));
    }
    return CheckResult::Failed;
}

void SendXMLtoServer(http::Client& client, const WorkContext& ctx, const QString& folder, const QString& baseUrl) {
    const QString send = paths::resolveInFolder(folder, paths::names::FolderSend);
    // mkdir() also returns false for a folder that already exists, hence the isDir() test before
    // it. It creates one level only, so the parent folder must be there.
    if (!QFileInfo(send).isDir() && !QDir().mkdir(send)) {
        throw TextError(QStringLiteral("Не удалось создать папку %1").arg(send));
    }
    const QString name = CreateOutputXML(ctx, send);
    // CreateOutputXML returns the name without an extension; the archive is looked for under that
    // name in the same folder.
    const QString archive = send + QLatin1Char('/') + name + QStringLiteral(".zip");
    if (!QFileInfo(archive).isFile()) {
        msg::notice(QStringLiteral("Ошибка отправки выходного файла на сервер.\n\rНе найден выходной файл."), msg::Icon::Error);
        return;
    }
    const QString failed = QStringLiteral("Ошибка при отправке копии выходного файла на сервер.\n\r");
    QString answer;
    int code = 0;
    // Parsing the digit belongs inside the try, so an empty or malformed reply gets the same
    // prefix as a failed transfer. Exceptions of other types pass through unchanged.
    try {
        const QByteArray body = client.postForm(
            joinUrl(baseUrl, UploadPath),
            {http::FormPart::file(QStringLiteral("filename"), archive, QStringLiteral("text/html")),
             http::FormPart::field(QStringLiteral("ID"), QString::number(ctx.selectedParentId))});
        answer = http::answerText(body);
        code = answerCode(answer);
    } catch (const http::Error& e) {
        // Shown by the standard error box, like every failure of this command.
        throw http::Error(failed + e.text());
    }
    switch (code) {
    case 0: msg::notice(QStringLiteral("Копия выходного файла сформирована и отправлена на сервер.")); break;
    case 1: msg::error(failed + QStringLiteral("Задан неверный параметр.")); break;
    case 2: msg::error(failed + QStringLiteral("Неверный формат выходного файла.")); break;
    case 3: msg::error(failed + QStringLiteral("Сбор информации по форме завершен.")); break;
    // Digits 4 to 9 have no text of their own, so the whole reply is shown, the digit included.
    default: msg::show({QCoreApplication::applicationName(), answer, msg::Icon::None, msg::Buttons::Ok});
    }
}

}  // namespace trelon::exchange
