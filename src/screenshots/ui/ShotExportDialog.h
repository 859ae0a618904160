#pragma once
// Saves a copy of a kept screenshot wherever the user wants it, as JPEG or PNG, through the save dialog;
// the last folder and format are remembered (`shotSaveFolder`, `shotSaveAsPNG`). Main thread; the dialog
// is modal.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "screenshots/Shot.h"

class QFileDialog;

namespace ShotExport {

// The shot's picture under its date; nothing when the picture cannot be read.
void save(const Shot& shot);
// Runs the dialog for `image`; `at` names the default file.
void save(const QImage& image, const QDateTime& at);

// Writes `image` to `path` in the format asked for, remembering the folder and the format first; logs
// the outcome and shows a failure in the toast. False when nothing was written.
bool write(const QImage& image, const QString& path, bool png);

// The folder the dialog opens in: the stored one, else the desktop folder.
QString startFolder();

// Tests answer the dialog instead of a person: given the dialog once it is set up, return the chosen
// path and whether PNG was picked, or none to cancel.
using Answer = std::function<std::optional<std::pair<QString, bool>>(QFileDialog&)>;
void setAnswerForTests(Answer answer);

}  // namespace ShotExport
