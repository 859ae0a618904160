#pragma once
// Digests of files and bytes, as lower-case hexadecimal text.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Digest {
// None when the file cannot be read.
std::optional<QString> sha256(const QString& path);
std::optional<QString> sha1(const QString& path);
QString sha256(const QByteArray& bytes);
}  // namespace Digest
