/*
 * Puts an image into a file the user picks, as JPEG or PNG. Saving a shot loads its kept picture
 * and passes it to the image overload, which sets up the dialog, takes a path and format from it
 * or from the installed answer, and hands both to write. The dialog opens on the stored folder and
 * format, and write stores the new ones, so one save sets the starting point of the next. While it
 * is open, the dialog keeps the name's extension in step with the chosen type.
 */
#include "screenshots/ui/ShotExportDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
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
// The selected filter is compared with these exact texts to tell the format, so the list given to
// the dialog and the comparisons must share them.
const QString kJpeg = QStringLiteral("JPEG (*.jpg *.jpeg)");
const QString kPng = QStringLiteral("PNG (*.png)");

// An empty function means that no answer is installed and the real dialog is run.
Answer& answer() {
    static Answer a;
    return a;
}

// Finds Qt's own name field by its object name, which needs the non-native dialog; callers must
// cope with null.
QLineEdit* nameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QString typedName(QFileDialog& dialog) {
    if (auto* edit = nameField(dialog)) return edit->text();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
}

// The save dialog whose name always ends in the chosen format's extension, mended before the dialog
// checks for a file of that name, so replacing one is asked about under the name that is written.
class ExportDialog : public QFileDialog {
public:
    ExportDialog(const QDateTime& at)
        : QFileDialog(nullptr, QStringLiteral("Save screenshot"), startFolder()), at_(at) {
        setOption(QFileDialog::DontUseNativeDialog);  // the name field follows the format as it changes
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setNameFilters({kJpeg, kPng});
        const bool png = Settings::shared().boolean(QStringLiteral("shotSaveAsPNG"), false);
        selectNameFilter(png ? kPng : kJpeg);
        selectFile(withFormat(defaultName(at), png, at));
        // The dialog itself swaps the last dotted part of the name for the new extension as the type
        // changes ("at 13.05.09" would lose "09"): the name is read before it gets there.
        if (auto* type = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            // An open type list gets its mouse presses in the view's viewport, not in the combo
            // box, so all three are watched.
            for (QObject* watched : {static_cast<QObject*>(type), static_cast<QObject*>(type->view()),
                                     static_cast<QObject*>(type->view()->viewport())})
                watched->installEventFilter(this);
            connect(type, &QComboBox::currentIndexChanged, this, [this] { remember(); });
        }
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            // The remembered name still has its last dotted part; the field's present text counts
            // only when nothing was remembered. Clearing it afterwards keeps an old name out of
            // the next change.
            const QString name = before_.value_or(typedName(*this));
            before_.reset();
            selectFile(withFormat(name, filter == kPng, at_));
        });
    }

    bool png() const { return selectedNameFilter() == kPng; }

    // A blank name is passed on untouched, so the base class decides what happens to it.
    void accept() override {
        if (QLineEdit* edit = nameField(*this); edit && !edit->text().trimmed().isEmpty())
            edit->setText(finalName(edit->text(), png()));
        QFileDialog::accept();
    }

protected:
    // Only takes note of the name: the event goes on to the base class, so the type list still
    // reacts to it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::KeyPress:
            case QEvent::Wheel:
                remember();
                break;
            default:
                break;
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    void remember() { before_ = typedName(*this); }

    QDateTime at_;
    std::optional<QString> before_;  // the name as it was when the user began to change the type
};
}  // namespace

void setAnswerForTests(Answer a) { answer() = std::move(a); }

// A stored folder that has since been removed fails the isDir test and is passed over; the home
// folder is the last resort.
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
    ExportDialog dialog(at);
    std::optional<std::pair<QString, bool>> chosen;
    if (answer()) {
        chosen = answer()(dialog);
    } else {
        dialog.activateWindow();
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = std::pair(dialog.selectedFiles().front(), dialog.png());
    }
    if (!chosen) return;
    const QFileInfo path(chosen->first);
    // An installed answer does not pass through accept(), so the name gets its ending here as
    // well; the folder part stays as chosen.
    write(image, path.dir().filePath(finalName(path.fileName(), chosen->second)), chosen->second);
}

bool write(const QImage& image, const QString& path, bool png) {
    // Remembered before writing, so they stay even when the write fails.
    Settings::shared().set(QStringLiteral("shotSaveAsPNG"), png);
    Settings::shared().set(QStringLiteral("shotSaveFolder"), QFileInfo(path).absolutePath());
    const auto bytes = encode(image, png);
    if (!bytes) return false;
    QSaveFile file(path);
    QString error;
    // QSaveFile collects the bytes in a temporary file, and commit() runs only after all of them
    // were taken. A short write therefore ends in the error branch with an older file at this path
    // still intact.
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
