#pragma once
// HTTP over libcurl: one client per program. It follows redirects within a
// limit, applies the build's timeout, caps every body and keeps the proxy that
// was set on it until the program ends.
#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace trelon::http {

class Error : public TextError {
public:
    using TextError::TextError;
};

// One part of a multipart form: a text field, or a file read from filePath
// (with its bare file name and content type).
struct FormPart {
    QString name;
    QByteArray value;
    QString filePath;
    QString contentType;
    static FormPart field(const QString& name, const QString& value) { return {name, value.toUtf8(), {}, {}}; }
    static FormPart file(const QString& name, const QString& path, const QString& type) { return {name, {}, path, type}; }
};

// Bytes received so far and the expected total (0 while unknown).
using Progress = std::function<void(qint64 received, qint64 total)>;

struct Options {
    int timeoutSeconds = 0;  // 0: the build setting
    int maxRedirects = 10;
    qint64 maxBytes = 1024 * 1024;  // a larger body is an error
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Requests go through host:port from now on (port 0: the default port).
    void setProxy(const QString& host, int port);
    QString proxyHost() const { return proxyHost_; }
    int proxyPort() const { return proxyPort_; }

    // GET; an HTTP error status, a failed transfer or a body over the cap
    // throws Error.
    QByteArray get(const QString& url, const Options& options = {}, const Progress& progress = {});
    // POST of multipart form data, parts in the given order.
    QByteArray postForm(const QString& url, const std::vector<FormPart>& parts, const Options& options = {});

private:
    void* handle();
    QByteArray perform(void* easy, const QString& url, const Options& options, const Progress& progress);
    void* easy_ = nullptr;  // one handle: connections live on
    void* share_ = nullptr;  // the cookies, kept across requests
    QString proxyHost_;
    int proxyPort_ = 0;
};

// An answer as text: UTF-8 when it is valid UTF-8, else Latin-1.
QString answerText(const QByteArray& body);

}  // namespace trelon::http
