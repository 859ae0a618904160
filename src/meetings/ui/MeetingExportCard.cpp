/*
 * Turns each click on an export button into a fresh read of the store, a rendering of the notes
 * and a hand-over to the clipboard or a file. The save dialog, the file manager and the mail
 * program are reached through `desktop_`, whose gaps the constructor fills before anything can
 * call it. An action on a meeting that is gone returns without a word; the others end in flash(),
 * which takes its message down by a timer. The transcript choice lives in the settings, not in the
 * card, and withTranscript() reads it at the moment of each export.
 */
#include "meetings/ui/MeetingExportCard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "desktop/FileReveal.h"
#include "look/PageBits.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "meetings/MailLink.h"
#include "meetings/MeetingExport.h"
#include "meetings/MeetingStore.h"
#include "meetings/WordDocument.h"

namespace {

const QString kSetting = QStringLiteral("exportTranscript");
// Long enough to be seen again once the mail program has opened over the page.
constexpr double kMailNoteSeconds = 8.0;

// A cancelled dialog, an empty selection and an empty path all come back as none, so save() has
// one case to test.
std::optional<QString> runDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

MeetingExportCard::MeetingExportCard(MeetingStore& store, QUuid id, QWidget* parent, Desktop desktop)
    : QWidget(parent), store_(store), id_(id), desktop_(std::move(desktop)) {
    // Calling an empty std::function throws, so each gap is filled here and the methods below call
    // these without a check.
    if (!desktop_.choose) desktop_.choose = runDialog;
    if (!desktop_.reveal) desktop_.reveal = FileReveal::show;
    if (!desktop_.hasMailApp) desktop_.hasMailApp = MailLink::hasHandler;
    if (!desktop_.openUrl) desktop_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("EXPORT"));
    heading->setFont(TextLook::caps(11, QFont::DemiBold));
    TextLook::setColor(heading, TextLook::secondary(this));
    column->addWidget(heading);

    row_ = new QWidget;
    auto* buttons = new QHBoxLayout(row_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The label doubles as the button's object name, which is what button() searches for: changing
    // a label here changes the name callers must pass.
    const struct {
        const char* label;
        const char* symbol;
        std::function<void()> action;
    } actions[] = {
        {"Copy", "edit-copy-symbolic", [this] { copy(); }},
        {"Email", "mail-send-symbolic", [this] { email(); }},
        {"PDF", "x-office-document-symbolic", [this] { save(QStringLiteral("pdf")); }},
        {"Word", "text-x-generic-symbolic", [this] { save(QStringLiteral("docx")); }},
        {"Markdown", "format-justify-left-symbolic", [this] { save(QStringLiteral("md")); }},
    };
    for (const auto& a : actions) {
        auto* b = new QPushButton(Symbol::icon(QLatin1String(a.symbol)), QLatin1String(a.label));
        b->setObjectName(QLatin1String(a.label));
        connect(b, &QPushButton::clicked, this, a.action);
        buttons->addWidget(b, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, so the message sits at the far end and the buttons stay
    // put when it comes and goes.
    buttons->addStretch(1);
    noteLabel_ = new QLabel;
    noteLabel_->setFont(TextLook::font(12));
    noteLabel_->hide();
    buttons->addWidget(noteLabel_, 0, Qt::AlignVCenter);
    column->addWidget(row_);

    transcript_ = new QCheckBox(QStringLiteral("Include the full transcript"));
    transcript_->setFont(TextLook::font(12));
    // Set before toggled is connected, so filling in the stored choice does not write it back.
    transcript_->setChecked(withTranscript());
    connect(transcript_, &QCheckBox::toggled, this, [](bool on) { Settings::shared().set(kSetting, on); });
    // Follows a change made elsewhere, such as on another meeting's card. Setting the value the
    // box already has emits no toggled, so the card's own write does not go round again.
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == kSetting) transcript_->setChecked(withTranscript());
    });
    column->addWidget(transcript_, 0, Qt::AlignLeft);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PageBits::card(content, 16));
    connect(&store_, &MeetingStore::changed, this, &MeetingExportCard::refresh);
    refresh();
}

// The slashes go first, then the dots: "../a" becomes "..-a" and then "-a". A title of spaces
// alone counts as empty, but spaces around other text are kept. "Q3/Q4" with "pdf" gives
// "Q3-Q4.pdf".
QString MeetingExportCard::proposedName(const QString& title, const QString& extension) {
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.trimmed().isEmpty()) name = QStringLiteral("Meeting");
    return name + QLatin1Char('.') + extension;
}

QString MeetingExportCard::filterFor(const QString& extension) {
    // MatchExtension looks at the name alone, so the made-up file "x." plus the extension need not
    // exist.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    const QString pattern = QStringLiteral("*.") + extension;
    // An extension the system's type database does not know gives the default type, whose
    // description would mislead; the dialog then lists all files. Otherwise the pattern holds just
    // the extension asked for, even when the type has several.
    if (type.isDefault() || !type.suffixes().contains(extension)) return QStringLiteral("All files (*)");
    return type.comment() + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// Null when no button carries that label.
QPushButton* MeetingExportCard::button(const QString& label) const { return row_->findChild<QPushButton*>(label); }

std::optional<Meeting> MeetingExportCard::meeting() const { return store_.get(id_); }

bool MeetingExportCard::withTranscript() const { return Settings::shared().boolean(kSetting, false); }

void MeetingExportCard::refresh() {
    const std::optional<Meeting> m = meeting();
    // There is something to export once the meeting has a transcript or a summary. Disabling the
    // row disables the buttons in it; the transcript box is outside the row and stays usable.
    row_->setEnabled(m && (!m->segments.isEmpty() || !m->summary.isEmpty()));
}

void MeetingExportCard::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void MeetingExportCard::flash(const QString& text, double seconds) {
    note_ = text;
    noteLabel_->setText(text);
    TextLook::setColor(noteLabel_, Theme::accent().resolve());
    noteLabel_->show();
    QPointer<MeetingExportCard> self(this);
    // The timer can outlive the card, hence the guarded pointer. Comparing the text protects a
    // newer message: "Copied" at 0 s and "Saved" at 1 s means the first timer, at 2 s, finds
    // "Saved" and leaves it for the second, at 3 s.
    Clock::shared().after(seconds, [self, text] {
        if (!self || self->note_ != text) return;
        self->note_.reset();
        self->noteLabel_->hide();
        self->noteLabel_->clear();
    });
}

void MeetingExportCard::copy() {
    const std::optional<Meeting> m = meeting();
    if (!m) return;
    RichCopy::copy(MeetingNotes::markdown(*m, withTranscript()));
    flash(QStringLiteral("Copied"));
}

void MeetingExportCard::email() {
    const std::optional<Meeting> m = meeting();
    if (!m) return;
    // The link is opened only if a mail program exists, and the clipboard is written only after it
    // opened, so a failure leaves what the user had copied in place.
    if (!desktop_.hasMailApp() || !desktop_.openUrl(MailLink::compose(m->title))) {
        flash(QStringLiteral("No mail app"));
        return;
    }
    // The link shows on command lines any account can read, so it holds the subject only; the notes
    // go on the clipboard, for the user to paste into the mail.
    QGuiApplication::clipboard()->setText(MeetingNotes::plain(*m, withTranscript()));
    flash(QStringLiteral("Notes on the clipboard"), kMailNoteSeconds);
}

// A meeting deleted while the dialog was open is still saved, from the copy taken before it. The
// suffix is added by the dialog when the typed name has none.
void MeetingExportCard::save(const QString& extension) {
    const std::optional<Meeting> m = meeting();
    if (!m) return;
    QFileDialog dialog(window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filterFor(extension));
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(proposedName(m->title, extension));
    const std::optional<QString> path = desktop_.choose(dialog);
    if (!path) return;
    // The meeting as it is now: the dialog may have stayed open while the notes were rewritten.
    const Meeting now = meeting().value_or(*m);
    QString error;
    // The full reason goes to the log and the user gets a short message; the file manager is
    // opened only for a file that was written.
    if (!write(now, extension, *path, error)) {
        slog(QStringLiteral("export failed: ") + error);
        flash(QStringLiteral("Couldn't save"));
        return;
    }
    flash(QStringLiteral("Saved"));
    desktop_.reveal(*path);
}

// The transcript setting is read here, after the dialog has closed. Markdown makes its own error
// text, while the Word and PDF writers fill in `error` themselves. An extension other than "md"
// and "docx" is written as a PDF.
bool MeetingExportCard::write(const Meeting& m, const QString& extension, const QString& path, QString& error) const {
    const bool transcript = withTranscript();
    if (extension == QLatin1String("md")) {
        if (Files::writeAtomic(path, MeetingNotes::markdown(m, transcript).toUtf8())) return true;
        error = QStringLiteral("The file couldn't be saved: ") + path;
        return false;
    }
    if (extension == QLatin1String("docx")) return WordDocument::write(*MeetingNotes::rich(m, transcript), path, error);
    return MeetingNotes::pdf(m, transcript, path, error);
}
