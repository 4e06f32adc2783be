/*
 * Owns the connection and the shared datasets, and chooses the first window. startUp connects,
 * checks the file and its version, then opens the main window, asks a branch for its name, or runs
 * the first-start imports in one transaction. A connection may be prepared on another thread by
 * connectAhead, and the next connect picks it up together with its check result. Datasets are
 * built on the connection, so they are released before it goes and rebuilt by openSharedDatasets.
 * What the check found outlives a disconnect and makes later connects check again.
 */
#include "app/dm.h"

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "app/recordimport.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <future>

namespace trelon {

// Set and cleared by the TDM object itself; this pointer does not own it.
TDM* DM = nullptr;

namespace {

const QString kTemplateMismatch = QStringLiteral("Ошибка подключения к БД. Несоответствие шаблона БД.");
const QString kListMissing = QStringLiteral(
    "Не найден файл со списком образовательных организаций\r\nОбратитесь к разработчикам программного обеспечения.");
const QString kReplaceByHand = QStringLiteral(
    "\r\nЗамените файл DB1TRL.mdb в папке программы файлом db1trl.mdb из архива резервной копии db1trl.zip "
    "(по умолчанию он в папке Copy) и запустите программу снова.");
const QString kAskDevelopers = QStringLiteral("\r\nОбратитесь к разработчикам программного обеспечения.");
// Added to a failed first start: nothing of it was stored.
const QString kFirstStartUndone = QStringLiteral(
    "\r\nСписок организаций и данные не загружены, база данных не изменена. "
    "Загрузка будет выполнена заново при следующем запуске программы.\r\n"
    "Обратитесь к разработчикам программного обеспечения.");

// Shared by T_Data_R and T_POV_KVAL, so both take the same five parameters. A row with a null
// DIC_VAL is left out as well, since null <> 0 is not true in SQL.
const QString kBreakdownWhere = QStringLiteral(
    "ID = :ID AND ID_FORM = :ID_FORM AND ID_VO = :ID_VO AND ID_SECTION = :ID_SECTION AND ID_ROW = :ID_Row "
    "AND DIC_VAL <> 0");
const QString kBreakdownOrder = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The size is tested before reading, so an oversized file is never loaded; a file of exactly cap
// bytes passes. readAll returns what it got even when it fails, hence the error test after it.
QByteArray readWholeFile(const QString& path, qint64 cap) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString()));
    }
    if (f.size() > cap) throw FileError(QStringLiteral("Файл %1 слишком велик").arg(path));
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        throw FileError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, f.errorString()));
    }
    return bytes;
}

// The program registers its windows before start-up opens one.
class NoWindow : public TextError {
public:
    using TextError::TextError;
};

// Calling an empty std::function would throw bad_function_call with no useful text; NoWindow gives
// startUp a message to show.
bool create(const std::function<bool()>& factory) {
    if (!factory) throw NoWindow(QStringLiteral("Окно программы не зарегистрировано"));
    return factory();
}

}  // namespace

TDM::TDM() { DM = this; }

// DM is cleared only if it still points here, so a TDM built later keeps its registration.
TDM::~TDM() {
    disconnect();
    if (DM == this) DM = nullptr;
}

namespace {
// Carries the connection and the findings of its check from the opening thread to connect in one
// move.
struct CheckedConnection {
    std::unique_ptr<db::Connection> conn;
    QStringList damage;
};
// Holds at most one pending result. It is not valid() before connectAhead and again after get(),
// which is how connect tells whether something was prepared.
std::future<CheckedConnection>& connectionAhead() {
    static std::future<CheckedConnection> ahead;
    return ahead;
}
}  // namespace

void TDM::connectAhead() {
    // Qt takes the first thread that uses it for the main thread: this one
    // first, before the opening thread's files.
    QThread::currentThread();
    // The file is found here: the program folder comes from the application
    // object once it exists, and it is being made meanwhile.
    const db::OpenOptions o = db::Connection::programDatabase();
    // launch::async forces a real thread; the default policy could put the work off until get().
    // The options are captured by value because the local is gone while the thread runs. An
    // exception is kept in the future and rethrown by get().
    connectionAhead() = std::async(std::launch::async, [o] {
        CheckedConnection c{std::make_unique<db::Connection>(o), {}};
        c.damage = c.conn->quickCheck();
        return c;
    });
}

// Takes the prepared connection once; later calls open the database on this thread. checkedAtOpen_
// tells startUp whether the check has already been made.
void TDM::connect() {
    disconnect();
    checkedAtOpen_ = connectionAhead().valid();
    if (checkedAtOpen_) {
        // Waits for the opening thread if it is still busy. get() also empties the future, even
        // when it throws, so a later connect does not meet the same result again.
        CheckedConnection c = connectionAhead().get();
        conn_ = std::move(c.conn);
        damage_ = std::move(c.damage);
        return;
    }
    conn_ = db::Connection::openProgramDatabase();
    // damage_ still holds the findings from before the reconnect. A sound file is not checked
    // again here, while a damaged one is, which clears the state once a backup has been restored.
    if (damaged()) checkIntegrity();
}

bool TDM::checkIntegrity() {
    damage_ = DBConn().quickCheck();
    return damage_.isEmpty();
}

QString TDM::damageMessage() const {
    return QStringLiteral("База данных повреждена: %1.\r\n"
                          "Восстановите резервную копию БД: меню «Сервис», команда «Восстановть резервную копию БД». "
                          "До восстановления другие команды не выполняются, чтобы не изменить повреждённый файл.\r\n"
                          "Обнаружено: %2")
        .arg(QDir::toNativeSeparators(paths::inProgramFolder(paths::names::Database)),
             damage_.join(QStringLiteral("; ")));
}

// The sets are built on the connection, so they go first. damage_ is kept on purpose for the test
// in connect.
void TDM::disconnect() {
    releaseDatasets();
    conn_.reset();
}

db::Connection& TDM::DBConn() {
    if (!conn_) {
        throw db::Error(QStringLiteral("Нет подключения к базе данных. Закройте программу и запустите её снова."));
    }
    return *conn_;
}

void TDM::releaseDatasets() {
    // The loop runs over pointers to the unique_ptr members, so reset() here destroys the sets and
    // leaves the members null.
    for (auto* set : {&T_Data_R, &T_DIC, &T_POV_KVAL, &T_LIST_FIL, &T_LIST_UCH, &T_VO, &T_VO_1}) set->reset();
}

// Creates the sets without opening them. If the saved query is missing, the exception leaves the
// earlier members set and T_DIC null.
void TDM::createDatasets() {
    releaseDatasets();
    db::Connection& c = DBConn();
    T_Data_R = std::make_unique<db::RecordSet>(c, QStringLiteral("T_DATA"), kBreakdownWhere, kBreakdownOrder);
    T_POV_KVAL = std::make_unique<db::RecordSet>(c, QStringLiteral("T_POV_KVAL"), kBreakdownWhere, kBreakdownOrder);
    T_LIST_FIL = std::make_unique<db::RecordSet>(c, QStringLiteral("T_LIST_FIL"));
    T_LIST_UCH = std::make_unique<db::RecordSet>(c, QStringLiteral("T_LIST_UCH"));
    T_VO = std::make_unique<db::RecordSet>(c, QStringLiteral("T_VO"));
    // A second set on the same table, with a position of its own beside T_VO.
    T_VO_1 = std::make_unique<db::RecordSet>(c, QStringLiteral("T_VO"));
    // The classifier entries of a sub-page; the section loader replaces the
    // set, until then its parameters are empty.
    const QVariant dicSql = c.scalar(
        QStringLiteral("SELECT SQL_TEXT FROM T_SAVED_QUERY WHERE NAME = ?1 COLLATE NOCASE"), {QStringLiteral("Q_DIC_NPS")});
    // A missing row and an empty SQL_TEXT column both arrive as null.
    if (dicSql.isNull()) throw db::Error(QStringLiteral("Запрос Q_DIC_NPS не найден в базе данных"));
    T_DIC = std::make_unique<db::RecordSet>(db::RecordSet::readOnly(c, dicSql.toString()));
}

// Opens five of the seven sets; T_Data_R and T_POV_KVAL stay closed, as their parameters are not
// known yet.
void TDM::openSharedDatasets() {
    createDatasets();
    T_LIST_FIL->open();
    // The branches' sub-page of section 1.2 is the one shown first.
    const int type = T_LIST_FIL->fieldIndex(QStringLiteral("TYPE"));
    if (type < 0) throw db::Error(QStringLiteral("В таблице T_LIST_FIL нет поля TYPE"));
    // The field index is looked up once and captured by value, so the filter does no name search
    // per row. Rows with a null TYPE are hidden.
    T_LIST_FIL->setFilter([type](const db::RecordSet::Row& row) {
        const QVariant& v = row[type];
        return v.isValid() && !v.isNull() && v.toLongLong() == 1;
    });
    T_LIST_UCH->open();
    T_VO->open();
    T_VO_1->open();
    T_DIC->open();
}

// The checks go from cheap to costly: existence, size on disk, then parsing and the number of
// organisations. Nothing is written until all have passed, and the writes belong to the
// transaction of the caller.
bool TDM::ImportInstitutionFromXML() {
    const QString path = paths::inProgramFolder(paths::names::InstitutionList);
    const QFileInfo file(path);
    if (!file.isFile()) {
        msg::error(kListMissing);
        return false;
    }
    const QString label = file.fileName();
    const QString list = QStringLiteral("Файл со списком образовательных организаций %1").arg(label);
    // A file of exactly 32 MB is accepted. One of 35127296 bytes is reported as "33,5", with the
    // decimal point turned into a comma.
    if (file.size() > InstitutionListCap) {
        msg::error(QStringLiteral("%1 слишком велик: %2 МБ, допустимо не более %3 МБ.")
                       .arg(list, QString::number(double(file.size()) / (1024 * 1024), 'f', 1).replace(u'.', u','))
                       .arg(InstitutionListCap / (1024 * 1024)) +
                   kAskDevelopers);
        return false;
    }
    const xml::Element root = xml::parse(readWholeFile(path, InstitutionListCap), label);
    if (root.children.empty()) {
        msg::error(list + QStringLiteral(" не содержит ни одной организации.") + kAskDevelopers);
        return false;
    }
    if (root.children.size() > size_t(InstitutionCountCap)) {
        msg::error(QStringLiteral("%1 содержит организаций: %2, допустимо не более %3.")
                       .arg(list)
                       .arg(root.children.size())
                       .arg(InstitutionCountCap) +
                   kAskDevelopers);
        return false;
    }
    records::importRecords(DBConn(), QStringLiteral("T_INSTITUTION"), root, label);
    return true;
}

bool TDM::ImportDataFromXML() {
    const QString path = paths::inProgramFolder(paths::names::EarlierData);
    // Earlier data is optional: without the archive the first start goes on and no figures are
    // loaded.
    if (!QFileInfo::exists(path)) return true;
    // Only the first entry is read, into memory: nothing is extracted into the
    // program folder, where it could replace the program or the database.
    const zip::Reader archive(path);
    if (archive.count() == 0) {
        throw zip::Error(QStringLiteral("Архив %1 не содержит файлов").arg(QFileInfo(path).fileName()));
    }
    zip::ReadOptions options;
    options.maxSize = EarlierDataCap;
    options.password = settings::archivePassword();
    options.refuseFolders = true;
    const QByteArray bytes = archive.read(0, options);
    // Errors in a record then name the entry inside the archive, not the archive.
    const QString label = archive.entries().front().name;
    records::importRecords(DBConn(), QStringLiteral("T_Data"), xml::parse(bytes, label), label);
    return true;
}

// Needs both imports done before it, as it matches T_INSTITUTION against the loaded T_DATA rows.
void TDM::flagCarriedOverOrganisations() {
    DBConn().exec(QStringLiteral("UPDATE T_INSTITUTION SET P1 = 1 WHERE ID IN (SELECT ID FROM T_DATA)"));
}

bool TDM::startUp() {
    try {
        connect();
        if (!checkedAtOpen_) checkIntegrity();
        if (damaged()) {
            msg::error(damageMessage());
            return create(windowFactory().get().mainWindow);
        }
        db::Connection& c = DBConn();
        // An empty T_VERSION or an empty value counts as version 0.
        if (c.scalar(QStringLiteral("SELECT Major_Version FROM T_VERSION ORDER BY rowid LIMIT 1")).toLongLong() < 4) {
            msg::error(kTemplateMismatch);
            // Version 3 is refused and 4 goes on. The connection is closed because no window will
            // use it.
            disconnect();
            return false;
        }
        if (c.scalar(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")).toLongLong() > 0) {
            return create(windowFactory().get().mainWindow);
        }
        const QVariant kind = c.scalar(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB ORDER BY rowid LIMIT 1"));
        // A missing or null kind falls through and is treated as a head organisation.
        if (!kind.isNull() && kind.toLongLong() == 1) return create(windowFactory().get().branchNameDialog);

        // First start of a head organisation's database: all of it or nothing,
        // so that a failed import is tried again at the next start.
        try {
            db::Transaction t(c);
            // Leaving here destroys the transaction without a commit, so nothing of this start is
            // stored. The import has already shown its message.
            if (!ImportInstitutionFromXML()) return false;
            // The result needs no test: the function returns true or throws.
            ImportDataFromXML();
            flagCarriedOverOrganisations();
            t.commit();
        } catch (const std::exception& e) {
            msg::error(ConnectErrorPrefix + errorText(e) + kFirstStartUndone);
            return false;
        }
        // Opened after the transaction has ended, because activating the database from the window
        // begins transactions of its own.
        return create(windowFactory().get().mainWindow);
    } catch (const db::Error& e) {
        // No window opens on a file that is no database: the backup goes in by hand.
        msg::error(ConnectErrorPrefix + e.text() + (e.damagedFile() ? kReplaceByHand : QString()));
        return false;
    } catch (const std::exception& e) {
        msg::error(ConnectErrorPrefix + errorText(e));
        return false;
    }
}

Seam<WindowFactory>& windowFactory() {
    static Seam<WindowFactory> f;
    return f;
}

}  // namespace trelon
