#pragma once
// The card of possibly misheard words under an archived text: each word a chip (with the suggested
// replacement when there is one); clicking a chip asks what was said instead and hands the answer to
// `fix`; the chip's close button hands the word to `dismiss`. The box never changes its own list: the
// caller rebuilds it without the fixed and dismissed words.
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;

class MisheardBox : public QWidget {
    Q_OBJECT
public:
    using Fix = std::function<void(const QString& heard, const QString& meant)>;
    using Dismiss = std::function<void(const QString& word)>;

    MisheardBox(QStringList words, QMap<QString, QString> hints, Fix fix, Dismiss dismiss, QWidget* parent = nullptr);

    const QStringList& words() const { return words_; }
    // The chip's text for `word`.
    QString chipText(const QString& word) const;
    // Opens the question for `word`, its field holding the hint (else empty).
    void edit(const QString& word);
    // The open question's field and its "Fix and learn" button; null when none is open.
    QLineEdit* field() const;
    QPushButton* fixButton() const { return go_; }
    // "Fix and learn": hands over the answer trimmed of spaces and tabs when that is not empty, and closes
    // the question.
    void confirm();
    // The card's outline colour: red, softened.
    static QColor outline();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList words_;
    QMap<QString, QString> hints_;
    Fix fix_;
    Dismiss dismiss_;
    QString editing_;
    QPointer<QFrame> popup_;
    QPointer<QLineEdit> field_;
    QPointer<QPushButton> go_;
    QHash<QString, QWidget*> chips_;
};
