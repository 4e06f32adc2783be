/*
 * Runs server.py as a child process and exchanges files with it through a temporary folder: tests
 * put answers and packages there and read the request log back. The constructor takes the port
 * from the script's first output line, and the URLs are built from it, so ok() has to be checked
 * before they are used. A second class changes an environment variable and puts the old state back
 * on destruction.
 */
#pragma once
// The loopback server of server.py, started for one test and stopped after it.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class LocalServer {
public:
    LocalServer() {
        // serve() writes into this folder, and QFile doesn't create missing folders.
        QDir(root_.path()).mkpath(QStringLiteral("pkg"));
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(TRELON_SOURCE_DIR "/tests/updater/server.py"), root_.path()});
        // Only the error output goes to the test's console; standard output stays readable here
        // because it carries the port.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        // Output can arrive in pieces, so this waits for a whole line. Without any output the wait
        // ends, toInt() gives 0 and ok() is false.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        port_ = process_.readLine().trimmed().toInt();
    }
    ~LocalServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString url(const QString& path) const { return base() + path; }

    // The answer to the next POSTs.
    void answer(const QByteArray& bytes) const { write(QStringLiteral("answer"), bytes); }
    // A file served at /pkg/<name>.
    void serve(const QString& name, const QByteArray& bytes) const { write(QStringLiteral("pkg/") + name, bytes); }
    void unserve(const QString& name) const { QFile::remove(root_.path() + QStringLiteral("/pkg/") + name); }

    // Every request so far, oldest first.
    std::vector<QJsonObject> log() const {
        std::vector<QJsonObject> out;
        QFile f(root_.path() + QStringLiteral("/log.jsonl"));
        // A missing log reads as no requests, which is also the state right after clearLog().
        if (!f.open(QIODevice::ReadOnly)) return out;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    void clearLog() const { QFile::remove(root_.path() + QStringLiteral("/log.jsonl")); }

private:
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(root_.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Declared before process_ and so destroyed after it: the folder outlives the server that uses
    // it.
    QTemporaryDir root_;
    QProcess process_;
    int port_ = 0;
};

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // A null value unsets the variable, while an empty one that isn't null sets it to empty text.
    // had_ lets the destructor tell a variable that was absent from one that was empty.
    EnvVar(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                                         old_(qgetenv(name)) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~EnvVar() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    bool had_;
    QByteArray old_;
};
