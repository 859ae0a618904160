#include "screenshots/ui/ShotExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "screenshots/ShotExportFormat.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotToast.h"

namespace ShotExport {

namespace {
const QString kJpeg = QStringLiteral("JPEG (*.jpg *.jpeg)");
const QString kPng = QStringLiteral("PNG (*.png)");

Answer& answer() {
    static Answer a;
    return a;
}

QString typedName(QFileDialog& dialog) {
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) return edit->text();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
}
}  // namespace

void setAnswerForTests(Answer a) { answer() = std::move(a); }

QString startFolder() {
    const QString stored = Settings::shared().string(QStringLiteral("shotSaveFolder"));
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QDir::homePath() : desktop;
}

void save(const Shot& shot) {
    const auto path = Files::inside(Paths::shots(), shot.file, QStringLiteral("screenshot"));
    if (!path) return;
    const QImage image(*path);
    if (image.isNull()) return;
    save(image, shot.at);
}

void save(const QImage& image, const QDateTime& at) {
    QFileDialog dialog(nullptr, QStringLiteral("Save screenshot"), startFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the name field follows the format as it changes
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kJpeg, kPng});
    const bool png = Settings::shared().boolean(QStringLiteral("shotSaveAsPNG"), false);
    dialog.selectNameFilter(png ? kPng : kJpeg);
    dialog.selectFile(withFormat(defaultName(at), png, at));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, at](const QString& filter) {
        dialog.selectFile(withFormat(typedName(dialog), filter == kPng, at));
    });
    std::optional<std::pair<QString, bool>> chosen;
    if (answer()) {
        chosen = answer()(dialog);
    } else {
        dialog.activateWindow();
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = std::pair(dialog.selectedFiles().front(), dialog.selectedNameFilter() == kPng);
    }
    if (!chosen) return;
    write(image, chosen->first, chosen->second);
}

bool write(const QImage& image, const QString& path, bool png) {
    // Remembered before writing, so they stay even when the write fails.
    Settings::shared().set(QStringLiteral("shotSaveAsPNG"), png);
    Settings::shared().set(QStringLiteral("shotSaveFolder"), QFileInfo(path).absolutePath());
    const auto bytes = encode(image, png);
    if (!bytes) return false;
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(*bytes) != bytes->size() || !file.commit())
        error = file.errorString();
    if (error.isEmpty()) {
        slog(QStringLiteral("screenshot saved as ") + (png ? QStringLiteral("PNG") : QStringLiteral("JPEG")) +
             QStringLiteral(": ") + QFileInfo(path).fileName());
        return true;
    }
    file.cancelWriting();
    slog(QStringLiteral("screenshot save failed: ") + error);
    ShotToast::shared().message(QStringLiteral("Couldn't save the screenshot"), error, false);
    return false;
}

}  // namespace ShotExport
