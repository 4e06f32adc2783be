#pragma once
// The update check against the collecting server, the update-info archive
// handed to the updater, and the upload of a copy of the output file.
// GUI-free: the caller gives the HTTP client, the folder and the hand-over.
#include "platform/http.h"
#include "exchange/outputfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace trelon::exchange {

inline const QString UpdateCheckPath = QStringLiteral("/update/CheckVersion.php");
inline const QString UploadPath = QStringLiteral("/up.php");

// The answer's last character as a whole number; an empty answer or one
// whose last character is no digit throws http::Error.
int answerCode(const QString& answer);
// The text before the first "#", trimmed; empty when there is none.
QString packageAddress(const QString& answer);

// What the update-info document holds besides the package address.
struct UpdateInfoFacts {
    int formId = CurFormID;
    QString formName;     // the main window's caption
    QString dbName;       // "db1trl.mdb"
    QString templateCode = TemplateCode;
    QString url;
    QString versionProgram;  // four dotted numbers
    QDateTime now;
};
QByteArray updateInfoDocument(const UpdateInfoFacts& facts);
// Writes Updateinfo.xml into <folder>/Updateinfo.zip with the archive
// password, replacing an entry of that name. Throws on failure.
void CreateUpdateFile(const QString& folder, const UpdateInfoFacts& facts);

struct CheckContext {
    QString folder;        // the program folder
    QString baseUrl;       // the collecting server
    QString formName;      // the main window's caption
    QString versionProgram;
    // Starts the updater; false with a reason when it cannot be started.
    std::function<bool(QString& why)> startUpdater;
    std::function<void()> closeMainWindow;
};

enum class CheckResult { UpToDate, Declined, HandedOver, ServerError, Other, Failed };

// The command "Проверить наличие новой версии ПО": asks the system proxy,
// posts the version, tells the user the answer and, when a newer version is
// accepted, writes the update-info archive, starts the updater and closes
// the main window. Every failure shows the check's error message.
CheckResult CheckUpdate(http::Client& client, const CheckContext& ctx);

// Posts a copy of the output file: writes it into <folder>/SendData and sends
// the archive with the head organisation's identifier, then shows the
// server's answer. Failures other than a missing archive propagate.
void SendXMLtoServer(http::Client& client, const WorkContext& ctx, const QString& folder, const QString& baseUrl);

}  // namespace trelon::exchange
