#include "digest/Digest.h"

#include <openssl/evp.h>

#include <QFile>
#include <memory>

namespace {

constexpr qint64 readSize = 4 * 1024 * 1024;

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::optional<QString> finish(EVP_MD_CTX* hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash, digest, &length) != 1) return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

std::optional<QString> digestOf(const QString& path, const EVP_MD* algorithm) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Context hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), algorithm, nullptr) != 1) return std::nullopt;
    QByteArray buffer(readSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), readSize);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(hash.get(), buffer.constData(), size_t(n));
    }
    return finish(hash.get());
}

}  // namespace

namespace Digest {

std::optional<QString> sha256(const QString& path) { return digestOf(path, EVP_sha256()); }

std::optional<QString> sha1(const QString& path) { return digestOf(path, EVP_sha1()); }

QString sha256(const QByteArray& bytes) {
    Context hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) return {};
    EVP_DigestUpdate(hash.get(), bytes.constData(), size_t(bytes.size()));
    return finish(hash.get()).value_or(QString());
}

}  // namespace Digest
