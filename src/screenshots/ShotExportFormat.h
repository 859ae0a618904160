#pragma once
// What a saved copy of a screenshot is called and holds: the default name, the name's extension
// following the chosen format, and the JPEG or PNG bytes.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>

namespace ShotExport {

// "Screenshot yyyy-MM-dd at HH.mm.ss" in local time, without an extension.
QString defaultName(const QDateTime& at);
// `name` with its extension changed to ".png" or ".jpg"; the default name when nothing is left of it.
QString withFormat(const QString& name, bool png, const QDateTime& at);
// The name a copy is written under: `name` as typed when it already ends in the format's extension
// (".jpeg" and any letter case count for JPEG), else `name` with its extension changed.
QString finalName(const QString& name, bool png);
// JPEG bytes of `image` flattened onto white; none when encoding fails.
std::optional<QByteArray> jpeg(const QImage& image, double quality);
// The bytes of the chosen format (JPEG at quality 0.9).
std::optional<QByteArray> encode(const QImage& image, bool png);

}  // namespace ShotExport
