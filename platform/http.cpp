#include "platform/http.h"

#include "platform/settings.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace trelon::http {

namespace {

const char* const kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
const char* const kAccept = "Accept: text/html, */*";

// The static runs curl_global_init once, even with several threads. A failure is remembered too,
// so later clients throw as well.
void globalInit() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done) throw Error(QStringLiteral("Не удалось подготовить сетевую библиотеку"));
}

struct Transfer {
    QByteArray body;
    qint64 maxBytes = 0;
    bool overflow = false;
    const Progress* progress = nullptr;
};

// Returning fewer bytes than offered makes libcurl fail the transfer; the flag lets perform tell
// this from other write errors. With a cap of 1000 and 900 bytes held, a chunk of 100 is kept and
// one of 101 is refused whole.
size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + qint64(n) > t->maxBytes) {
        t->overflow = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, qsizetype(n));
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Both checks matter: calling an empty std::function throws. Returning 0 lets the transfer go
    // on.
    if (t->progress && *t->progress) (*t->progress)(qint64(now), qint64(total));
    return 0;
}

// The address without any user name or password, for messages.
QString shownAddress(const QString& url) {
    // Query and fragment are dropped as well, so parameter values stay out of error texts.
    return QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

const QString kTryLater = QStringLiteral("Проверьте подключение к сети и повторите попытку позже.");

// What went wrong in the user's words, and what to do; the library's own
// text follows in brackets.
QString failure(CURLcode rc, const QString& where, int timeoutSeconds) {
    QString what;
    QString advice = kTryLater;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: what = QStringLiteral("Сервер не найден"); break;
    case CURLE_COULDNT_RESOLVE_PROXY: what = QStringLiteral("Прокси-сервер не найден"); break;
    case CURLE_COULDNT_CONNECT: what = QStringLiteral("Не удалось подключиться к серверу"); break;
    case CURLE_OPERATION_TIMEDOUT:
        what = QStringLiteral("Сервер не ответил за %1 с").arg(timeoutSeconds);
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        what = QStringLiteral("Не удалось установить защищённое соединение с сервером");
        advice = QStringLiteral("Проверьте дату и время компьютера и повторите попытку позже.");
        break;
    case CURLE_TOO_MANY_REDIRECTS: what = QStringLiteral("Сервер перенаправляет запрос слишком много раз"); break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        what = QStringLiteral("Сервер перенаправляет запрос по недопустимому адресу");
        break;
    case CURLE_READ_ERROR:
        what = QStringLiteral("Не удалось прочитать отправляемый файл");
        advice.clear();
        break;
    case CURLE_OUT_OF_MEMORY:
        what = QStringLiteral("Недостаточно памяти");
        advice = QStringLiteral("Закройте другие программы и повторите попытку.");
        break;
    default: what = QStringLiteral("Связь с сервером прервалась"); break;
    }
    return QStringLiteral("%1: %2.%3").arg(what, where, advice.isEmpty() ? QString() : QLatin1Char(' ') + advice);
}

struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Client::Client() {
    globalInit();
    easy_ = curl_easy_init();
    // Cookies live in a share: the handle's own ones would be lost with the
    // cookie engine that is switched off before every reset (a reset alone
    // leaks the cookie file list in libcurl 7.88).
    share_ = curl_share_init();
    if (share_) curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

Client::~Client() {
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void* Client::handle() {
    if (!easy_ || !share_) throw Error(QStringLiteral("Не удалось подготовить запрос: недостаточно памяти"));
    // Options start afresh; cookies and open connections stay with the client.
    curl_easy_reset(static_cast<CURL*>(easy_));
    return easy_;
}

// Takes effect with the next request, because perform applies the stored values each time.
void Client::setProxy(const QString& host, int port) {
    proxyHost_ = host;
    proxyPort_ = port;
}

QByteArray Client::get(const QString& url, const Options& options, const Progress& progress) {
    CURL* easy = static_cast<CURL*>(handle());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return perform(easy, url, options, progress);
}

QByteArray Client::postForm(const QString& url, const std::vector<FormPart>& parts, const Options& options) {
    CURL* easy = static_cast<CURL*>(handle());
    // Must outlive the transfer. perform resets the handle before returning or throwing, so the
    // form is detached by the time it is freed here.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(easy));
    for (const FormPart& p : parts) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, p.name.toUtf8().constData());
        // A file path wins over a value. The file is read during the transfer, so it must stay in
        // place until perform returns.
        if (!p.filePath.isEmpty()) {
            if (!QFileInfo(p.filePath).isFile()) throw Error(QStringLiteral("Нет файла %1").arg(p.filePath));
            if (curl_mime_filedata(part, QFile::encodeName(p.filePath).constData()) != CURLE_OK) {
                throw Error(QStringLiteral("Не удалось прочитать файл %1").arg(p.filePath));
            }
            // Only the bare name goes to the server, never the folder.
            curl_mime_filename(part, QFileInfo(p.filePath).fileName().toUtf8().constData());
        } else {
            // The explicit size lets a value contain zero bytes.
            curl_mime_data(part, p.value.constData(), size_t(p.value.size()));
        }
        if (!p.contentType.isEmpty()) curl_mime_type(part, p.contentType.toUtf8().constData());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());
    return perform(easy, url, options, {});
}

QByteArray Client::perform(void* handle, const QString& url, const Options& options, const Progress& progress) {
    CURL* c = static_cast<CURL*>(handle);
    // Nothing on the handle may point at this call's buffers once it is over.
    struct Reset {
        CURL* c;
        ~Reset() {
            curl_easy_setopt(c, CURLOPT_COOKIEFILE, nullptr);
            curl_easy_reset(c);
        }
    } reset{c};
    const QString where = shownAddress(url);
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw Error(QStringLiteral("Неверный адрес: %1").arg(where.isEmpty() ? QStringLiteral("(пусто)") : where));
    }
    const int timeout = options.timeoutSeconds > 0 ? options.timeoutSeconds : std::max(1, settings::httpTimeoutSeconds());
    Transfer t;
    t.maxBytes = options.maxBytes;
    t.progress = &progress;
    char errors[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, kAccept));
    const QByteArray u = url.toUtf8();
    const QByteArray proxy = proxyHost_.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_SHARE, share_);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    // A redirected POST stays a POST with its body.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_301 | CURL_REDIR_POST_302 | CURL_REDIR_POST_303));
    // A request begun over https is never redirected to plain http.
    const char* protocols = scheme == QLatin1String("https") ? "https" : "http,https";
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The window waits for the whole exchange: connecting and the transfer
    // together end at the setting, however slowly the server trickles.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(timeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeout));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    // Only a proxy set here is used: libcurl would otherwise read the
    // environment on its own.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    if (!proxyHost_.isEmpty() && proxyPort_ > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, long(proxyPort_));
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, progress ? 0L : 1L);

    const CURLcode rc = curl_easy_perform(c);
    if (t.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        throw Error(QStringLiteral("Ответ сервера больше допустимых %1 байт: %2. Сообщите об этом разработчикам программного обеспечения.")
                        .arg(options.maxBytes)
                        .arg(where));
    }
    if (rc != CURLE_OK) {
        const QString text = errors[0] ? QString::fromUtf8(errors) : QString::fromUtf8(curl_easy_strerror(rc));
        throw Error(QStringLiteral("%1 (%2)").arg(failure(rc, where, timeout), text.trimmed()));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {
        throw Error(QStringLiteral("Сервер ответил ошибкой %1: %2. Повторите попытку позже.").arg(status).arg(where));
    }
    if (status >= 300) {
        throw Error(QStringLiteral("Сервер перенаправляет запрос без адреса (код %1): %2. Повторите попытку позже.")
                        .arg(status)
                        .arg(where));
    }
    return t.body;
}

QString answerText(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing into a QString forces the decoding, which is lazy; hasError() means nothing before
    // that. A lone byte E9 is invalid UTF-8, so the text falls back to Latin-1, where each byte
    // maps to a character.
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(body);
}

}  // namespace trelon::http
