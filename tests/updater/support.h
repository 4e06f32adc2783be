#pragma once
// Shared pieces of the updater tests: keys made at run time, packages,
// and a clean proxy environment.
#include "tests/updater/localserver.h"
#include "platform/proxy.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace testkeys {
// A fresh key pair ("ED25519" or "RSA"); the public half as PEM.
struct KeyPair {
    QString publicPem;
    QByteArray privateDer;  // for signing
    QByteArray sign(const QByteArray& data) const;
};
KeyPair make(const char* type);
}  // namespace testkeys

// An archive at `path` with the entries as given, no password.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries);
QByteArray fileBytes(const QString& path);

// No proxy variable and no desktop proxy unless a test sets one.
class NoProxyEnv {
public:
    NoProxyEnv();
    ~NoProxyEnv();

private:
    std::vector<std::unique_ptr<EnvVar>> vars_;
    trelon::Seam<trelon::proxy::DesktopReader>::Override noDesktop_{trelon::proxy::desktopReader(),
                                                                   [](const QString&) { return QString(); }};
};
