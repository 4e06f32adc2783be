/*
 * Works out which HTTP proxy, if any, applies to a target address. GetProxyData drives the rest:
 * it tests the bypass list, then takes the environment variable for the scheme, and asks the
 * desktop reader only when that is empty. Whatever text comes back goes through splitProxyList,
 * which copes with the different spellings of the sources. The replaceable reader is the only
 * state that lasts between calls.
 */
#include "platform/proxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace trelon::proxy {

Seam<DesktopReader>& desktopReader() {
    static Seam<DesktopReader> reader;
    return reader;
}

namespace {

QString env(const char* lower, const char* upper) {
    QString v = qEnvironmentVariable(lower).trimmed();
    // The lower-case variable wins; one holding only blanks counts as unset.
    if (v.isEmpty()) v = qEnvironmentVariable(upper).trimmed();
    return v;
}

QString gsetting(const QString& schema, const QString& key) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (exe.isEmpty()) return {};
    QProcess p;
    p.start(exe, {QStringLiteral("get"), schema, key});
    // waitForFinished is also false when the process never started or is still running after three
    // seconds. It is killed then and given a second to end, so a hanging gsettings delays the
    // caller but does not block it.
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    QString v = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // gsettings prints values in typed notation: strings in single quotes, some numbers after a
    // type name. Both are peeled off.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))) v = v.mid(1, v.size() - 2);
    if (v.startsWith(QLatin1String("uint32 "))) v = v.mid(7);
    return v;
}

QString gnomeProxy(const QString& scheme) {
    if (gsetting(QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode")) != QLatin1String("manual")) return {};
    const QString schema = QStringLiteral("org.gnome.system.proxy.") + scheme;
    const QString host = gsetting(schema, QStringLiteral("host"));
    if (host.isEmpty()) return {};
    const QString port = gsetting(schema, QStringLiteral("port"));
    // Port 0 means none is set. The host goes out alone, and GetProxyData then leaves the caller's
    // port as it was.
    return port.isEmpty() || port == QLatin1String("0") ? host : host + QLatin1Char(':') + port;
}

QString kdeProxy(const QString& scheme) {
    QFile f(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kioslaverc"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    bool inGroup = false;
    QString type;
    QString value;
    const QString key = scheme + QStringLiteral("Proxy");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Proxy Settings]");
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString k = line.left(eq).trimmed();
        if (k == QLatin1String("ProxyType")) type = line.mid(eq + 1).trimmed();
        // The file is read to its end, so the last of several equal keys counts.
        if (k == key) value = line.mid(eq + 1).trimmed();
    }
    if (type != QLatin1String("1") || value.isEmpty()) return {};  // 1: set by hand
    // KDE writes "http://host port".
    value.replace(QLatin1Char(' '), QLatin1Char(':'));
    return value;
}

}  // namespace

QString readDesktopProxy(const QString& scheme) {
    const QString gnome = gnomeProxy(scheme);
    return gnome.isEmpty() ? kdeProxy(scheme) : gnome;
}

void splitProxyList(const QString& list, QString& host, int& port) {
    QString text = list.trimmed();
    const qsizetype http = text.indexOf(QLatin1String("http="));
    if (http >= 0) {
        text = text.mid(http + 5);
        const qsizetype semi = text.indexOf(QLatin1Char(';'));
        if (semi >= 0) text.truncate(semi);
    }
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0) text = text.mid(scheme + 3);
    // Cutting at the last "@" before looking for "/" or ":" drops a password whole even if it
    // contains those characters.
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) text = text.mid(at + 1);  // the credentials are never kept
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) text.truncate(slash);
    text = text.trimmed();

    qsizetype colon = -1;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Colons inside brackets belong to an IPv6 address: "[::1]:3128" splits at the colon after
        // "]", giving host "[::1]" with its brackets and port 3128.
        if (text[i] == QLatin1Char('[')) ++depth;
        else if (text[i] == QLatin1Char(']')) --depth;
        else if (text[i] == QLatin1Char(':') && depth == 0) {
            colon = i;
            break;
        }
    }
    if (colon < 0) {
        host = text;
        return;
    }
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    port = ok && p >= 0 && p <= 65535 ? p : 0;
    host = text.left(colon);
}

bool bypassed(const QString& host, const QString& noProxyList) {
    const QString h = host.toLower();
    for (QString entry : noProxyList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry.isEmpty()) continue;
        if (entry == QLatin1String("*")) return true;
        // An entry may carry a port; the host decides.
        if (!entry.startsWith(QLatin1Char('['))) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            // A single colon separates a port. Two or more mean a bare IPv6 address, which stays
            // whole.
            if (colon >= 0 && entry.indexOf(QLatin1Char(':'), colon + 1) < 0) entry.truncate(colon);
        }
        if (entry.startsWith(QLatin1Char('.'))) entry = entry.mid(1);
        // The dot in front keeps whole labels together: "corp.lan" covers "a.corp.lan" but not
        // "mycorp.lan". An entry ".corp.lan" has lost its dot by now and covers "corp.lan" as
        // well.
        if (h == entry || h.endsWith(QLatin1Char('.') + entry)) return true;
    }
    return false;
}

void GetProxyData(bool& ProxyEnabled, QString& ProxyServer, int& ProxyPort, const QString& targetUrl) {
    // On the early returns below only this flag has been written; server and port keep the
    // caller's values.
    ProxyEnabled = false;
    const QUrl url(targetUrl);
    // Any scheme other than https is looked up as http.
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (bypassed(url.host(), env("no_proxy", "NO_PROXY"))) return;

    QString list = https ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", "HTTP_PROXY");
    if (list.isEmpty()) {
        const QString scheme = https ? QStringLiteral("https") : QStringLiteral("http");
        const DesktopReader& reader = desktopReader().get();
        list = reader ? reader(scheme) : readDesktopProxy(scheme);
    }
    if (list.isEmpty()) return;

    QString host;
    // Seeded with the caller's port, since splitProxyList leaves it alone when the text names
    // none.
    int port = ProxyPort;
    splitProxyList(list, host, port);
    // A text such as ":8080" has a port but no host and counts as no proxy.
    if (host.isEmpty()) return;
    ProxyEnabled = true;
    ProxyServer = host;
    ProxyPort = port;
}

}  // namespace trelon::proxy
