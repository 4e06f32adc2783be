#include "platform/version.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace trelon {
namespace {
// The search key is assembled at run time so that this file's own code does not
// carry the marker's prefix as a literal.
QByteArray markerPrefix() {
    static const volatile char reversed[] = "=NOISREV-ELIF-NOLERT\x01";
    QByteArray key;
    for (int i = int(sizeof reversed) - 2; i >= 0; --i) key.append(reversed[i]);
    return key;
}
}  // namespace

QString DllVersion(const QString& path) {
    const QString none = QStringLiteral("0.0.0.0");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return none;
    const QByteArray key = markerPrefix();
    static const QRegularExpression four(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    QByteArray carry;
    const qint64 chunk = 1 << 20;
    while (!f.atEnd()) {
        QByteArray buf = carry + f.read(chunk);
        qsizetype at = 0;
        while ((at = buf.indexOf(key, at)) >= 0) {
            const qsizetype start = at + key.size();
            const qsizetype end = buf.indexOf('\x02', start);
            if (end < 0) break;  // may continue in the next chunk
            const QString text = QString::fromLatin1(buf.mid(start, end - start));
            if (four.match(text).hasMatch()) return text;
            at = start;
        }
        const qsizetype keep = std::min<qsizetype>(buf.size(), key.size() + 32);
        carry = buf.right(keep);
    }
    return none;
}

QString programVersion() {
    if (QCoreApplication::instance()) return DllVersion(QCoreApplication::applicationFilePath());
    return DllVersion(QStringLiteral("/proc/self/exe"));
}

}  // namespace trelon
