/*
 * Makes the key pairs, signatures and archives that the updater tests serve, and sets up their
 * proxy variables. A pair keeps its private half as DER, which sign decodes anew on each call, so
 * no OpenSSL object outlives a function.
 */
#include "tests/updater/support.h"

#include "platform/zip.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace testkeys {

KeyPair make(const char* type) {
    // The RSA size is a variadic argument that OpenSSL reads as size_t, hence the cast; a plain
    // int would have the wrong type.
    EVP_PKEY* key = std::string(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048))
                                               : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
    KeyPair k;
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    k.publicPem = QString::fromLatin1(data, n);
    BIO_free(bio);
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer, which OPENSSL_free must release after the copy.
    const int len = i2d_PrivateKey(key, &der);
    k.privateDer = QByteArray(reinterpret_cast<char*>(der), len);
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    return k;
}

QByteArray KeyPair::sign(const QByteArray& data) const {
    // d2i_AutoPrivateKey advances the pointer it gets, so it works on a local one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(privateDer.constData());
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, long(privateDer.size()));
    const int type = EVP_PKEY_get_base_id(key);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 hashes internally and must be given no digest; other keys sign with SHA-256.
    EVP_DigestSignInit(ctx, nullptr, type == EVP_PKEY_ED25519 ? nullptr : EVP_sha256(), nullptr, key);
    size_t len = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    // Without a buffer this call only reports the largest signature size; the second one signs and
    // sets the real length.
    EVP_DigestSign(ctx, nullptr, &len, in, size_t(data.size()));
    QByteArray sig(qsizetype(len), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, in, size_t(data.size()));
    sig.resize(qsizetype(len));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig;
}

}  // namespace testkeys

void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    trelon::zip::Writer w(path, trelon::zip::OpenMode::Truncate);
    for (const auto& [name, data] : entries) w.add(name, data);
    w.commit();
}

// An unreadable file and an empty one give the same result.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

NoProxyEnv::NoProxyEnv() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
        vars_.push_back(std::make_unique<EnvVar>(name, QByteArray()));
    }
}

NoProxyEnv::~NoProxyEnv() = default;
