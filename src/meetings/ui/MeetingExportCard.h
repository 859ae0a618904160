#pragma once
// The export card of a meeting's page: the notes copied as rich text, sent by e-mail (the mail program
// opened with the subject only, since a link shows on command lines, and the notes put on the clipboard
// to paste), or saved as a PDF, Word or Markdown file where the user picks; a box that adds the full
// transcript (one setting for every meeting), and a short message at the end of the buttons for 2
// seconds (8 for the one after Email). It keeps no copy of the meeting: each action reads it from the
// store. Event loop only.
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class MeetingStore;
class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;
struct Meeting;

class MeetingExportCard : public QWidget {
    Q_OBJECT
public:
    // The desktop the card hands its results to; each left empty is the real one.
    struct Desktop {
        // Runs the save dialog as it was set up; the chosen file, or none when cancelled.
        std::function<std::optional<QString>(QFileDialog&)> choose;
        // Shows a saved file in the file manager.
        std::function<void(const QString& path)> reveal;
        // Whether a mail program takes mailto: links.
        std::function<bool()> hasMailApp;
        std::function<bool(const QUrl&)> openUrl;
    };

    MeetingExportCard(MeetingStore& store, QUuid id, QWidget* parent = nullptr, Desktop desktop = {});

    // The name the save dialog offers: the title with every "/" made "-", then the extension. A name
    // never starts with a dot (it would be hidden): leading dots go, and nothing left gives "Meeting".
    static QString proposedName(const QString& title, const QString& extension);
    // The dialog's one file type: the type the extension names, e.g. "Word document (*.docx)".
    static QString filterFor(const QString& extension);

    void copy();
    void email();
    void save(const QString& extension);
    static constexpr double kNoteSeconds = 2.0;
    // Shows `text` at the end of the buttons; it goes `seconds` later unless another message came meanwhile.
    void flash(const QString& text, double seconds = kNoteSeconds);

    std::optional<QString> note() const { return note_; }
    QPushButton* button(const QString& label) const;
    QCheckBox* transcriptBox() const { return transcript_; }
    QWidget* buttonRow() const { return row_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    std::optional<Meeting> meeting() const;
    bool withTranscript() const;
    // Writes the file of `extension`; false with `error` when it cannot.
    bool write(const Meeting& meeting, const QString& extension, const QString& path, QString& error) const;

    MeetingStore& store_;
    QUuid id_;
    Desktop desktop_;
    std::optional<QString> note_;
    QWidget* row_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QCheckBox* transcript_ = nullptr;
};
