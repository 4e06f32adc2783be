// The system proxy routine and the HTTP layer against a loopback server.
#include "platform/http.h"
#include "platform/proxy.h"
#include "tests/updater/support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace trelon;

TEST(ProxyList, SplitsAsTheSystemListIsRead) {
    struct Case {
        const char* list;
        const char* host;
        int port;
    } cases[] = {
        {"http=proxy.local:3128;https=other:443", "proxy.local", 3128},
        {"proxy.local:8080", "proxy.local", 8080},
        {"proxy.local", "proxy.local", 77},  // no port: the caller's value stays
        {"http://user:secret@proxy.local:3128/", "proxy.local", 3128},
        {"proxy.local:abc", "proxy.local", 0},
        {"[::1]:3128", "[::1]", 3128},
        {"ftp=x:1;http=h:2", "h", 2},
    };
    for (const Case& c : cases) {
        QString host;
        int port = 77;
        proxy::splitProxyList(QString::fromLatin1(c.list), host, port);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.list;
        EXPECT_EQ(port, c.port) << c.list;
    }
}

TEST(ProxyList, NoProxyCoversNamesAndSuffixes) {
    EXPECT_TRUE(proxy::bypassed(QStringLiteral("server.example"), QStringLiteral("a.b, server.example")));
    EXPECT_TRUE(proxy::bypassed(QStringLiteral("up.server.example"), QStringLiteral(".server.example")));
    EXPECT_TRUE(proxy::bypassed(QStringLiteral("up.server.example"), QStringLiteral("server.example:80")));
    EXPECT_TRUE(proxy::bypassed(QStringLiteral("anything"), QStringLiteral("*")));
    EXPECT_FALSE(proxy::bypassed(QStringLiteral("badserver.example"), QStringLiteral("server.example")));
    EXPECT_FALSE(proxy::bypassed(QStringLiteral("server.example"), QString()));
}

TEST(GetProxyData, ReadsTheEnvironmentEachTime) {
    NoProxyEnv clean;
    const QString target = QStringLiteral("http://server.example/update/CheckVersion.php");
    auto ask = [](const QString& url) {
        bool on = true;
        QString host = QStringLiteral("before");
        int port = 0;
        proxy::GetProxyData(on, host, port, url);
        return std::make_tuple(on, host, port);
    };
    EXPECT_FALSE(std::get<0>(ask(target)));
    {
        EnvVar v("http_proxy", "http://user:pw@proxy.local:3128");
        EXPECT_EQ(ask(target), std::make_tuple(true, QStringLiteral("proxy.local"), 3128));
        // An https address takes https_proxy, which is not set.
        EXPECT_FALSE(std::get<0>(ask(QStringLiteral("https://server.example/x"))));
        {
            EnvVar np("no_proxy", "localhost,.example");
            EXPECT_FALSE(std::get<0>(ask(target)));
        }
        {
            EnvVar np("NO_PROXY", "server.example");
            EXPECT_FALSE(std::get<0>(ask(target)));
        }
    }
    {
        EnvVar v("HTTP_PROXY", "proxy.upper");
        EXPECT_EQ(ask(target), std::make_tuple(true, QStringLiteral("proxy.upper"), 0));
    }
    {
        EnvVar v("HTTPS_PROXY", "secure.proxy:8443");
        EXPECT_EQ(ask(QStringLiteral("https://server.example/x")), std::make_tuple(true, QStringLiteral("secure.proxy"), 8443));
    }
    // Cleared again: direct.
    EXPECT_FALSE(std::get<0>(ask(target)));
}

TEST(GetProxyData, FallsBackToTheDesktopSetting) {
    NoProxyEnv clean;
    QString asked;
    const Seam<proxy::DesktopReader>::Override desktop(proxy::desktopReader(), [&](const QString& scheme) {
        asked = scheme;
        return QStringLiteral("desk.proxy:9000");
    });
    bool on = false;
    QString host;
    int port = 0;
    proxy::GetProxyData(on, host, port, QStringLiteral("https://server.example/"));
    EXPECT_TRUE(on);
    EXPECT_EQ(host, QStringLiteral("desk.proxy"));
    EXPECT_EQ(port, 9000);
    EXPECT_EQ(asked, QStringLiteral("https"));
    {
        EnvVar v("https_proxy", "env.proxy:1");
        proxy::GetProxyData(on, host, port, QStringLiteral("https://server.example/"));
        EXPECT_EQ(host, QStringLiteral("env.proxy"));
    }
}

TEST(DesktopProxy, ReadsKdeSettingsWhenGnomeNamesNone) {
    QTemporaryDir config;
    QTemporaryDir emptyPath;  // no gsettings on the way
    EnvVar xdg("XDG_CONFIG_HOME", config.path().toUtf8());
    EnvVar path("PATH", emptyPath.path().toUtf8());
    EXPECT_TRUE(proxy::readDesktopProxy(QStringLiteral("http")).isEmpty());
    QFile f(config.path() + QStringLiteral("/kioslaverc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nhttpProxy=http://wrong 1\n[Proxy Settings]\nProxyType=1\n"
            "httpProxy=http://kde.proxy 3128\nhttpsProxy=https://kde.secure:8443\n");
    f.close();
    QString host;
    int port = 0;
    proxy::splitProxyList(proxy::readDesktopProxy(QStringLiteral("http")), host, port);
    EXPECT_EQ(host, QStringLiteral("kde.proxy"));
    EXPECT_EQ(port, 3128);
    proxy::splitProxyList(proxy::readDesktopProxy(QStringLiteral("https")), host, port);
    EXPECT_EQ(host, QStringLiteral("kde.secure"));
    EXPECT_EQ(port, 8443);
    // Any other proxy type (none, automatic) names no proxy.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Proxy Settings]\nProxyType=0\nhttpProxy=http://kde.proxy 3128\n");
    f.close();
    EXPECT_TRUE(proxy::readDesktopProxy(QStringLiteral("http")).isEmpty());
}

class HttpTest : public ::testing::Test {
protected:
    NoProxyEnv clean_;
    LocalServer server_;
    http::Client client_;
    void SetUp() override { ASSERT_TRUE(server_.ok()); }
};

TEST_F(HttpTest, GetFollowsRedirectsWithinTheLimit) {
    server_.serve(QStringLiteral("a.bin"), "payload");
    EXPECT_EQ(client_.get(server_.url(QStringLiteral("/r/3/pkg/a.bin"))), QByteArray("payload"));
    const auto log = server_.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back()[QStringLiteral("agent")].toString(), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(log.back()[QStringLiteral("accept")].toString(), QStringLiteral("text/html, */*"));
    EXPECT_THROW(client_.get(server_.url(QStringLiteral("/loop"))), http::Error);
    EXPECT_LE(server_.log().size(), 4u + 12u);
}

TEST_F(HttpTest, FailuresThrowWithTheirReason) {
    struct Case {
        QString url;
        const char* needle;
    } cases[] = {
        {server_.url(QStringLiteral("/status/404")), "404"},
        {server_.url(QStringLiteral("/status/500")), "500"},
        {QStringLiteral("http://127.0.0.1:1/x"), "127.0.0.1"},
        {QString(), "Неверный адрес"},
        {QStringLiteral("file:///etc/passwd"), "Неверный адрес"},
    };
    for (const Case& c : cases) {
        try {
            client_.get(c.url);
            ADD_FAILURE() << c.url.toStdString();
        } catch (const http::Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.needle))) << e.text().toStdString();
        }
    }
    // A body over the cap.
    server_.serve(QStringLiteral("big.bin"), QByteArray(5000, 'x'));
    http::Options small;
    small.maxBytes = 1000;
    EXPECT_THROW(client_.get(server_.url(QStringLiteral("/pkg/big.bin")), small), http::Error);
}

// A server that sends one byte now and then must not hold the window.
TEST_F(HttpTest, TheTimeoutCapsTheWholeExchange) {
    http::Options o;
    o.timeoutSeconds = 1;
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        QElapsedTimer clock;
        clock.start();
        try {
            if (post) {
                client_.postForm(server_.url(QStringLiteral("/slow/30")),
                                 {http::FormPart::field(QStringLiteral("A"), QStringLiteral("1"))}, o);
            } else {
                client_.get(server_.url(QStringLiteral("/slow/30")), o);
            }
            ADD_FAILURE() << "the slow answer was waited for";
        } catch (const http::Error& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Сервер не ответил за 1 с: "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("Проверьте подключение к сети"))) << e.text().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 2500);
        EXPECT_GE(clock.elapsed(), 900);
    }
}

TEST_F(HttpTest, CookiesLastFromOneRequestToTheNext) {
    client_.get(server_.url(QStringLiteral("/cookie")));
    server_.serve(QStringLiteral("a.bin"), "x");
    client_.get(server_.url(QStringLiteral("/pkg/a.bin")));
    client_.postForm(server_.url(QStringLiteral("/up.php")), {http::FormPart::field(QStringLiteral("A"), QStringLiteral("1"))});
    const auto log = server_.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1][QStringLiteral("cookie")].toString(), QStringLiteral("session=abc"));
    EXPECT_EQ(log[2][QStringLiteral("cookie")].toString(), QStringLiteral("session=abc"));
}

TEST_F(HttpTest, ErrorsNeverShowAPassword) {
    try {
        client_.get(QStringLiteral("http://user:secretword@127.0.0.1:%1/status/403").arg(server_.port()));
        ADD_FAILURE();
    } catch (const http::Error& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("secretword"))) << e.text().toStdString();
    }
}

TEST_F(HttpTest, PostKeepsItsPartsAcrossARedirect) {
    server_.answer("ok0");
    const QByteArray body = client_.postForm(server_.url(QStringLiteral("/r/1/up.php")),
                                             {http::FormPart::field(QStringLiteral("A"), QStringLiteral("1")),
                                              http::FormPart::field(QStringLiteral("B"), QStringLiteral("два"))});
    EXPECT_EQ(body, QByteArray("ok0"));
    const auto log = server_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1][QStringLiteral("method")].toString(), QStringLiteral("POST"));
    const QJsonArray parts = log[1][QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("text")].toString(), QStringLiteral("два"));
}

TEST_F(HttpTest, AProxySetOnTheClientIsUsed) {
    server_.serve(QStringLiteral("a.bin"), "via proxy");
    client_.setProxy(QStringLiteral("127.0.0.1"), server_.port());
    EXPECT_EQ(client_.get(server_.url(QStringLiteral("/pkg/a.bin"))), QByteArray("via proxy"));
    EXPECT_TRUE(server_.log().back()[QStringLiteral("proxied")].toBool());
    // Without one, a proxy variable is not read behind our back.
    http::Client direct;
    EnvVar v("http_proxy", "http://127.0.0.1:1");
    EXPECT_EQ(direct.get(server_.url(QStringLiteral("/pkg/a.bin"))), QByteArray("via proxy"));
    EXPECT_FALSE(server_.log().back()[QStringLiteral("proxied")].toBool());
}

TEST(HttpAnswer, DecodesUtf8ElseLatin1) {
    EXPECT_EQ(http::answerText(QByteArray("ok \xd0\xb4\xd0\xb0")), QStringLiteral("ok да"));
    EXPECT_EQ(http::answerText(QByteArray("\xe9t\xe9")), QStringLiteral("été"));
}
