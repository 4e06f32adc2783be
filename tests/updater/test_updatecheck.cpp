// The update check and the upload of trelon against a loopback server.
#include "tests/exchange/fixture.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "tests/updater/support.h"
#include "tests/support/programfolder.h"
#include "exchange/update/updatecheck.h"
#include "exchange/update/updatecommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace trelon;
using exchange::CheckResult;
using trelon::test::ProgramFolderTest;

namespace {
const QString kCaption = QStringLiteral("Форма № 1-Трелон (за 2014 год)");

QByteArray unzipEntry(const QString& archive, const QString& entry) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-P"), settings::archivePassword(), QStringLiteral("-p"), archive, entry});
    p.waitForFinished(10000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}
}  // namespace

TEST(CheckAnswer, LastCharacterAndPackageAddress) {
    EXPECT_EQ(exchange::answerCode(QStringLiteral("http://x/p.zip#1")), 1);
    EXPECT_EQ(exchange::answerCode(QStringLiteral("0")), 0);
    EXPECT_THROW(exchange::answerCode(QStringLiteral("1 ")), http::Error);
    EXPECT_THROW(exchange::answerCode(QString()), http::Error);
    EXPECT_THROW(exchange::answerCode(QStringLiteral("1\n")), http::Error);
    EXPECT_EQ(exchange::packageAddress(QStringLiteral("  http://x/p.zip \t#a#1")), QStringLiteral("http://x/p.zip"));
    EXPECT_EQ(exchange::packageAddress(QStringLiteral("1")), QString());
}

TEST(UpdateInfoDocument, HoldsTheSevenElementsInOrder) {
    exchange::UpdateInfoFacts f;
    f.formName = kCaption;
    f.dbName = QStringLiteral("db1trl.mdb");
    f.url = QStringLiteral("http://s/p.zip?a=1&b=2");
    f.versionProgram = QStringLiteral("1.0.0.1");
    f.now = QDateTime(QDate(2026, 12, 21), QTime(14, 3, 9));
    const QByteArray doc = exchange::updateInfoDocument(f);
    const QString date = QLocale::system().toString(f.now.date(), QLocale::ShortFormat) + QStringLiteral(" 14:03:09");
    const QByteArray expected = QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Info>\n"
                                           "  <id_form>18</id_form>\n  <FormName>\xd4\xee\xf0\xec\xe0 \xb9 1-\xd2\xf0\xe5\xeb\xee\xed "
                                           "(\xe7\xe0 2014 \xe3\xee\xe4)</FormName>\n"
                                           "  <DBName>db1trl.mdb</DBName>\n  <CodeTemplate>9999903_2015_P</CodeTemplate>\n"
                                           "  <url>http://s/p.zip?a=1&amp;b=2</url>\n  <VersionProgram>1.0.0.1</VersionProgram>\n"
                                           "  <Date>") + date.toLatin1() + "</Date>\n</Info>\n";
    EXPECT_EQ(doc, expected);
}

class CheckTest : public trelon::test::ProgramFolderTest {
protected:
    NoProxyEnv clean_;
    LocalServer server_;
    http::Client client_;
    msg::Recorder messages_;
    int started_ = 0;
    int closed_ = 0;
    bool startFails_ = false;

    void SetUp() override { ASSERT_TRUE(server_.ok()); }
    CheckResult check() {
        exchange::CheckContext ctx;
        ctx.folder = pf.path();
        ctx.baseUrl = server_.base() + QLatin1Char('/');
        ctx.formName = kCaption;
        ctx.versionProgram = QStringLiteral("1.0.0.1");
        ctx.startUpdater = [this](QString& why) {
            if (startFails_) {
                why = QStringLiteral("нет файла update");
                return false;
            }
            ++started_;
            // The archive is complete by the time the updater starts.
            EXPECT_TRUE(QFileInfo::exists(path("Updateinfo.zip")));
            return true;
        };
        ctx.closeMainWindow = [this] { ++closed_; };
        return exchange::CheckUpdate(client_, ctx);
    }
};

TEST_F(CheckTest, AnswersDecideTheMessage) {
    const QString failed = QStringLiteral("Ошибка проверки наличия обновлений программы 1-Трелон (за 2014 год)");
    struct Case {
        QByteArray answer;
        CheckResult result;
        QString text;  // the start of the one message; empty: no message
        QString caption;
        msg::Icon icon;
    } cases[] = {
        {"0", CheckResult::UpToDate, QStringLiteral("У вас установлена последняя версия программы 1-Трелон (за 2014 год)."),
         msg::caption::Message, msg::Icon::Information},
        {"2", CheckResult::ServerError, failed + QLatin1Char('.'), msg::caption::Message, msg::Icon::Warning},
        {"7", CheckResult::Other, {}, {}, msg::Icon::None},
        {"1 ", CheckResult::Failed, failed + QStringLiteral(" - "), msg::caption::Error, msg::Icon::Error},
        {"", CheckResult::Failed, failed + QStringLiteral(" - "), msg::caption::Error, msg::Icon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        server_.answer(c.answer);
        messages_.clear();
        EXPECT_EQ(check(), c.result);
        ASSERT_EQ(messages_.messages().size(), c.text.isEmpty() ? 0u : 1u);
        if (!c.text.isEmpty()) {
            EXPECT_TRUE(messages_.messages()[0].text.startsWith(c.text)) << messages_.messages()[0].text.toStdString();
            EXPECT_EQ(messages_.messages()[0].caption, c.caption);
            EXPECT_EQ(messages_.messages()[0].icon, c.icon);
        }
    }
    EXPECT_EQ(started_, 0);
    EXPECT_FALSE(QFileInfo::exists(path("Updateinfo.zip")));
    // What was posted: the two fields in order.
    const QJsonObject last = server_.log().back();
    EXPECT_EQ(last[QStringLiteral("path")].toString(), QStringLiteral("/update/CheckVersion.php"));
    const QJsonArray parts = last[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("VersionProgram"));
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("id_form"));
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("18"));
}

TEST_F(CheckTest, NoServerIsReportedAsTheCheckFailing) {
    for (const QString& path : {QStringLiteral("/status/500"), QStringLiteral("/loop")}) {
        messages_.clear();
        exchange::CheckContext ctx;
        ctx.folder = pf.path();
        ctx.baseUrl = server_.url(path);
        EXPECT_EQ(exchange::CheckUpdate(client_, ctx), CheckResult::Failed);
        ASSERT_EQ(messages_.messages().size(), 1u);
        EXPECT_EQ(messages_.messages()[0].caption, msg::caption::Error);
    }
    exchange::CheckContext refused;
    refused.baseUrl = QStringLiteral("http://127.0.0.1:1");
    messages_.clear();
    EXPECT_EQ(exchange::CheckUpdate(client_, refused), CheckResult::Failed);
    ASSERT_EQ(messages_.messages().size(), 1u);
    // Said in Russian with what to do; the library's words follow in brackets.
    EXPECT_TRUE(messages_.messages()[0].text.startsWith(
        QStringLiteral("Ошибка проверки наличия обновлений программы 1-Трелон (за 2014 год) - Не удалось подключиться к "
                       "серверу: http://127.0.0.1:1/update/CheckVersion.php. Проверьте подключение к сети и повторите "
                       "попытку позже. (")))
        << messages_.messages()[0].text.toStdString();
}

TEST_F(CheckTest, AcceptingWritesTheInfoStartsTheUpdaterAndCloses) {
    server_.answer("  http://127.0.0.1/pkg/p.zip #1");
    messages_.script({msg::Answer::Yes});
    EXPECT_EQ(check(), CheckResult::HandedOver);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text,
              QStringLiteral("Доступна новая версия программы 1-Трелон (за 2014 год).\n\rОбновить программу ?"));
    EXPECT_EQ(messages_.messages()[0].buttons, msg::Buttons::YesNo);
    EXPECT_EQ(started_, 1);
    EXPECT_EQ(closed_, 1);
    // An independent reader opens the archive with the password.
    const QByteArray doc = unzipEntry(path("Updateinfo.zip"), QStringLiteral("Updateinfo.xml"));
    EXPECT_TRUE(doc.contains("<url>http://127.0.0.1/pkg/p.zip</url>")) << doc.toStdString();
    EXPECT_TRUE(doc.contains("<DBName>db1trl.mdb</DBName>"));

    // Without "#" the address is empty; the entry is replaced, not added.
    server_.answer("1");
    messages_.script({msg::Answer::Yes});
    EXPECT_EQ(check(), CheckResult::HandedOver);
    EXPECT_TRUE(unzipEntry(path("Updateinfo.zip"), QStringLiteral("Updateinfo.xml")).contains("<url/>"));
}

TEST_F(CheckTest, DecliningOrAFailedStartKeepsTheProgramOpen) {
    server_.answer("http://127.0.0.1/p.zip#1");
    messages_.script({msg::Answer::No});
    EXPECT_EQ(check(), CheckResult::Declined);
    EXPECT_FALSE(QFileInfo::exists(path("Updateinfo.zip")));

    startFails_ = true;
    messages_.clear();
    messages_.script({msg::Answer::Yes});
    EXPECT_EQ(check(), CheckResult::Failed);
    EXPECT_EQ(closed_, 0);
    ASSERT_EQ(messages_.messages().size(), 2u);
    EXPECT_TRUE(messages_.messages()[1].text.contains(QStringLiteral("нет файла update")));

    // A folder that cannot be written fails the check too.
    QFile::remove(path("Updateinfo.zip"));
    QDir(pf.path()).mkdir(QStringLiteral("Updateinfo.zip"));
    startFails_ = false;
    messages_.clear();
    messages_.script({msg::Answer::Yes});
    EXPECT_EQ(check(), CheckResult::Failed);
    EXPECT_EQ(started_, 0);
}

TEST_F(CheckTest, TheSystemProxyIsReadForEachCheckAndStays) {
    server_.answer("0");
    {
        EnvVar proxy("http_proxy", server_.base().toUtf8());
        check();
        EXPECT_TRUE(server_.log().back()[QStringLiteral("proxied")].toBool());
    }
    // The proxy set by the check stays on the client when the system names none.
    check();
    EXPECT_TRUE(server_.log().back()[QStringLiteral("proxied")].toBool());
}

class UploadTest : public ExchangeDbTest {
protected:
    NoProxyEnv clean_;
    LocalServer server_;
    http::Client client_;
    msg::Recorder messages_;
    exchange::WorkContext ctx_;

    void SetUp() override {
        ExchangeDbTest::SetUp();
        ASSERT_TRUE(server_.ok());
        institution(1001, 1001, QStringLiteral("Головная"), QStringLiteral("01234567"));
        figure(1001, 0, 5, 1, 0, {{3, 2}});
        ctx_.conn = &c();
        ctx_.selectedId = 1001;
        ctx_.selectedParentId = 1001;
    }
    void upload(const QString& base) { exchange::SendXMLtoServer(client_, ctx_, pf.path(), base); }
};

TEST_F(UploadTest, PostsTheArchiveAndShowsTheAnswer) {
    const QString failed = QStringLiteral("Ошибка при отправке копии выходного файла на сервер.\n\r");
    struct Case {
        QByteArray answer;
        QString text;
        QString caption;
    } cases[] = {
        {"0", QStringLiteral("Копия выходного файла сформирована и отправлена на сервер."), msg::caption::Message},
        {"x1", failed + QStringLiteral("Задан неверный параметр."), msg::caption::Error},
        {"2", failed + QStringLiteral("Неверный формат выходного файла."), msg::caption::Error},
        {"3", failed + QStringLiteral("Сбор информации по форме завершен."), msg::caption::Error},
        {"answer 7", QStringLiteral("answer 7"), QCoreApplication::applicationName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        server_.answer(c.answer);
        messages_.clear();
        upload(server_.base());
        ASSERT_EQ(messages_.messages().size(), 1u);
        EXPECT_EQ(messages_.messages()[0].text, c.text);
        EXPECT_EQ(messages_.messages()[0].caption, c.caption);
    }
    const QStringList zips = QDir(path("SendData")).entryList({QStringLiteral("*.zip")});
    ASSERT_EQ(zips.size(), 1);  // the same day replaces the entry
    const QJsonArray parts = server_.log().back()[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("filename"));
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("filename")].toString(), zips[0]);
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("type")].toString(), QStringLiteral("text/html"));
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("size")].toInt(), QFileInfo(path("SendData/") + zips[0]).size());
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("ID"));
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("1001"));
}

TEST_F(UploadTest, FailuresPropagateAndTheArchiveStays) {
    server_.answer("1 ");
    const struct {
        QString base;
        QString reason;
    } cases[] = {
        {server_.base(), QStringLiteral("Сервер прислал неверный ответ: последний символ не является цифрой. "
                                        "Повторите попытку позже.")},
        {server_.url(QStringLiteral("/status/500")),
         QStringLiteral("Сервер ответил ошибкой 500: %1/up.php. Повторите попытку позже.")
             .arg(server_.url(QStringLiteral("/status/500")))},
    };
    for (const auto& c : cases) {
        try {
            upload(c.base);
            ADD_FAILURE() << "uploaded";
        } catch (const http::Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Ошибка при отправке копии выходного файла на сервер.\n\r") + c.reason)
                << e.text().toStdString();
        }
    }
    EXPECT_EQ(QDir(path("SendData")).entryList({QStringLiteral("*.zip")}).size(), 1);
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(UploadTest, KeepsThePostAcrossARedirectAndLooksUpNoProxy) {
    server_.answer("0");
    EnvVar proxy("http_proxy", server_.base().toUtf8());
    upload(server_.url(QStringLiteral("/r/1")));
    const auto log = server_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1][QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(log[1][QStringLiteral("path")].toString(), QStringLiteral("/up.php"));
    EXPECT_EQ(log[1][QStringLiteral("parts")].toArray().size(), 2);
    EXPECT_FALSE(log[1][QStringLiteral("proxied")].toBool());
    // After a check found the proxy, the upload goes through it.
    exchange::CheckContext ctx;
    ctx.baseUrl = server_.base();
    exchange::CheckUpdate(client_, ctx);
    messages_.clear();
    upload(server_.base());
    EXPECT_TRUE(server_.log().back()[QStringLiteral("proxied")].toBool());
}

TEST_F(ProgramFolderTest, TheUpdaterStartsFromTheProgramFolder) {
    QString why;
    EXPECT_FALSE(exchange::startUpdater(pf.path(), why));
    EXPECT_TRUE(why.contains(QStringLiteral("update")));
    writeFile(QStringLiteral("update"), "#!/bin/sh\npwd > started\n");
    QFile::setPermissions(path("update"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(exchange::startUpdater(pf.path(), why)) << why.toStdString();
    for (int i = 0; i < 100 && fileBytes(path("started")).isEmpty(); ++i) QThread::msleep(50);
    EXPECT_EQ(fileBytes(path("started")).trimmed(), QFileInfo(pf.path()).canonicalFilePath().toUtf8());
}
