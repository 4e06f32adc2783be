// The updater's window, offscreen, against a loopback server.
#include "platform/db.h"
#include "updater/form1.h"
#include "platform/messages.h"
#include "tests/updater/support.h"
#include "tests/support/programfolder.h"
#include "exchange/update/updatecheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>

using namespace trelon;

// The form is deleted in TearDown, while the server, the message recorder and the program folder
// it works with still exist. GoogleTest builds a new fixture for each test, so the key, folder and
// messages are never carried over.
class Form1Test : public trelon::test::ProgramFolderTest {
protected:
    NoProxyEnv clean_;
    LocalServer server_;
    msg::Recorder messages_;
    testkeys::KeyPair key_ = testkeys::make("ED25519");
    // Becomes null when the window deletes itself, which makes the delete in TearDown harmless
    // after a test that closed it.
    QPointer<updater::TForm1> form_;

    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(server_.ok()); }
    void TearDown() override { delete form_; }
    // Must come before open() in tests that need the update details, because the window reads the
    // archive while it opens.
    void writeInfo(const QString& url) {
        exchange::UpdateInfoFacts f;
        f.formName = QStringLiteral("Форма № 1-Трелон (за 2014 год)");
        f.dbName = QStringLiteral("db1trl.mdb");
        f.url = url;
        f.versionProgram = QStringLiteral("1.0.0.2");
        f.now = QDateTime::currentDateTime();
        exchange::CreateUpdateFile(pf.path(), f);
    }
    void open() {
        // The window gets the public half of key_, so a package meant to install has to be signed
        // with that same key.
        form_ = new updater::TForm1(pf.path(), key_.publicPem);
        form_->show();
    }
    template <typename T>
    T* find(const char* name) const {
        // Looks up by object name and gives null for an unknown one; text() uses the result
        // unchecked.
        return form_->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
};

TEST_F(Form1Test, ShowsTheFactsAndConsumesTheArchive) {
    writeInfo(server_.url(QStringLiteral("/pkg/p.zip")));
    open();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Обновление программы"));
    EXPECT_EQ(text("lblFormName"), QStringLiteral("Форма № 1-Трелон (за 2014 год)"));
    EXPECT_EQ(text("lblVersion"), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(text("lblURL"), server_.url(QStringLiteral("/pkg/p.zip")));
    EXPECT_EQ(text("lblDBName"), QStringLiteral("db1trl.mdb"));
    // writeInfo sets no form number, so this value does not come from the test's own facts.
    EXPECT_EQ(text("lblID_FORM"), QStringLiteral("18"));
    for (const char* hidden : {"lblURL", "lblDBName", "lblID_FORM", "ProgressBar1"}) {
        EXPECT_FALSE(find<QWidget>(hidden)->isVisible()) << hidden;
    }
    EXPECT_EQ(find<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n')).size(), 4);
    EXPECT_TRUE(find<QPushButton>("Button1")->isEnabled());
    EXPECT_EQ(find<QPushButton>("btnExit")->text(), QStringLiteral("Выйти"));
    EXPECT_TRUE(messages_.messages().empty());
    // The archive is already gone once the window is open, before any button is pressed.
    EXPECT_FALSE(QFileInfo::exists(path("Updateinfo.zip")));
    // The window is drawn in every run; the picture is saved only when TRELON_SHOTS names a
    // folder.
    const QImage shot = form_->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("TRELON_SHOTS")) shot.save(qEnvironmentVariable("TRELON_SHOTS") + "/form1.png");
}

TEST_F(Form1Test, WithoutTheArchiveOnlyClosingIsLeft) {
    open();
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, QStringLiteral("Не найден файл с информацией для обновления программы.\r\n"
                                                           "Обратитесь к разработчикам программного обеспечения."));
    EXPECT_EQ(messages_.messages()[0].caption, msg::caption::Error);
    EXPECT_EQ(messages_.messages()[0].icon, msg::Icon::Error);
    EXPECT_FALSE(find<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(text("lblFormName").isEmpty());
    find<QPushButton>("btnExit")->click();
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand before
    // the pointer can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form_.isNull());  // the window frees itself
}

TEST_F(Form1Test, ADamagedArchiveIsReportedAndKept) {
    writeFile(QStringLiteral("Updateinfo.zip"), "damaged");
    open();
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].caption, msg::caption::Error);
    // Unlike a readable archive, which opening uses up, a damaged one stays in the folder.
    EXPECT_TRUE(QFileInfo::exists(path("Updateinfo.zip")));
}

TEST_F(Form1Test, InstallingEndsIdleWithTheButtonOff) {
    QTemporaryDir d;
    writeZip(d.path() + QStringLiteral("/p.zip"), {{QStringLiteral("readme.txt"), QByteArray(100000, 'r')}});
    // The signature covers the exact bytes of the finished zip, so the file is read back once and
    // the same array is served and signed.
    const QByteArray package = fileBytes(d.path() + QStringLiteral("/p.zip"));
    server_.serve(QStringLiteral("p.zip"), package);
    server_.serve(QStringLiteral("p.zip.sig"), key_.sign(package));
    writeInfo(server_.url(QStringLiteral("/pkg/p.zip")));
    open();
    auto* bar = find<QProgressBar>("ProgressBar1");
    // The bar is reset and hidden before the success message shows.
    bool barShownAtMessage = true;
    // Both start values would fail the checks below, so a message that never came could not pass
    // unnoticed.
    int valueAtMessage = -1;
    {
        // Copies the current handler before it is replaced. The watcher passes each message on to
        // it, so messages_ still records; asking msg::handler() from inside the watcher would find
        // the watcher itself.
        const msg::Handler recorder = msg::handler().get();
        const Seam<msg::Handler>::Override watch(msg::handler(), [&](const msg::Message& m) {
            barShownAtMessage = bar->isVisible();
            valueAtMessage = bar->value();
            return recorder(m);
        });
        // The results are checked straight after this call, so the whole installation has to
        // finish within the click.
        find<QPushButton>("Button1")->click();
    }
    EXPECT_FALSE(barShownAtMessage);
    EXPECT_EQ(valueAtMessage, 0);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, QStringLiteral("Новая версия программы установлена."));
    EXPECT_EQ(fileBytes(path("readme.txt")), QByteArray(100000, 'r'));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(find<QPushButton>("Button1")->isEnabled());
}

TEST_F(Form1Test, ARefusalLeavesTheBarShowing) {
    writeInfo(server_.url(QStringLiteral("/pkg/p.zip")));
    writeFile(QStringLiteral("DB1TRL.mdb"), "");
    // Held until the test ends, so the database counts as in use when the button is pressed.
    // Nothing is served at the address, yet the one message expected is about active connections.
    db::ExclusiveUse inUse(path("DB1TRL.mdb"));
    open();
    find<QPushButton>("Button1")->click();
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_TRUE(messages_.messages()[0].text.endsWith(QStringLiteral("Наличие активных подключений к БД.")));
    EXPECT_TRUE(find<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(find<QPushButton>("Button1")->isEnabled());
}

TEST_F(Form1Test, TheBarFollowsTheBytesAndStopsAtItsMaximum) {
    writeInfo(QString());
    open();
    auto* bar = find<QProgressBar>("ProgressBar1");
    form_->startProgress(1000);
    form_->showProgress(400);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 400);
    // 5000 of 1000 bytes has to stop at the maximum.
    form_->showProgress(5000);
    EXPECT_EQ(bar->value(), 1000);
    // Beyond the bar's range the count is scaled, never wrapped.
    form_->startProgress(6'000'000'000);
    // Both counts exceed the largest int, 2147483647. Cut down to 32 bits, 3000000000 would turn
    // into -1294967296, which the check for a positive value catches. The scale itself is left
    // open: only the ratio of one half is checked, within 0.01.
    form_->showProgress(3'000'000'000);
    EXPECT_GT(bar->value(), 0);
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.01);
}
