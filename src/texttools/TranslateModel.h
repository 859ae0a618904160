#pragma once
// The state and the work behind the Translate page: the languages picked, the editor's text and its
// highlight, the result cards of the latest run, the text handed over from another application, the
// swap and put-back of a translation, the archive's rows and the short status note. One shared object
// that outlives every page built on it, so answers that arrive after the page closed land here and the
// next page shows them. Event loop only.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

#include "platform/Apps.h"
#include "texttools/FlashNote.h"
#include "texttools/ToolPasses.h"

class CaptureStore;
struct Capture;
struct TranslateRequest;

namespace TranslateLangs {
// The 16 languages the page offers, in order.
const QStringList& translateLanguages();
// The 9 languages of live translation while dictating, in order.
const QStringList& parluneLanguages();
// The picks to start with: the stored `translateLangs` names that the page offers, in stored order; else
// the live-translation language when set; else Italian.
QStringList chosen();
}  // namespace TranslateLangs

struct TranslateResult {
    QString lang;
    std::optional<QString> text;
    bool working = true;
    bool operator==(const TranslateResult&) const = default;
};

class TranslateModel : public QObject {
    Q_OBJECT
public:
    // Puts `translation` in place of `expect` in `app`; answers whether it went in.
    using Replace = std::function<void(const QString& expect, const QString& translation, const RunningApp& app,
                                       std::function<void(bool)> done)>;

    static TranslateModel& shared();
    TranslateModel(CaptureStore& store, ToolPasses passes, Replace replace, QObject* parent = nullptr);

    // A UTF-16 range of `input`.
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
        bool operator==(const Range&) const = default;
    };
    struct Part {
        QString text;
        Range range;
    };

    // A page comes on screen: the picks are read again from the settings.
    void pageShown();
    const QStringList& chosen() const { return chosen_; }
    void toggle(const QString& lang);
    const QString& input() const { return input_; }
    void setInput(const QString& text);
    // The editor's selection; none for a plain insertion point.
    void setSelection(const std::optional<Range>& range);
    const std::optional<Range>& selection() const { return sel_; }
    // The highlighted part of the editor, or none.
    std::optional<Part> highlighted() const;
    const QList<TranslateResult>& results() const { return results_; }
    const std::optional<RunningApp>& fromApp() const { return fromApp_; }
    const QString& source() const { return source_; }
    const std::optional<QString>& note() const { return note_.text(); }
    const std::optional<Range>& fieldRange() const { return fieldRange_; }
    const QString& fieldPart() const { return fieldPart_; }
    const std::optional<QUuid>& openID() const { return openID_; }
    void toggleOpen(const QUuid& id);

    // The Translate button's rule and label, and the word count beside it.
    bool canTranslate() const;
    QString buttonLabel() const;
    QString countLabel() const;
    // "Highlighted in {app}"; empty when the text did not come from a named application.
    QString fromLabel() const;
    // The put-back button's label; empty when none is offered ("Swap it into the text" or "Put it back in …").
    QString backLabel() const;

    void translate();
    void run(const QString& text);
    // Takes a request left in the navigation state, once.
    void handOver();
    // `clipboard`: the clipboard's plain text, none when it holds none.
    void paste(const std::optional<QString>& clipboard);
    void clear();
    void copy(const QString& translation);
    // The result card's button: swap into the editor, or put back into the application.
    void back(const QString& translation);
    void swapInField(const QString& translation);
    void replace(const QString& translation, const RunningApp& app);
    void flash(const QString& message);

    // The kept translations, newest first, at most 100; and how many there are.
    QList<Capture> entries() const;
    int archiveCount() const;
    void translateAgain(const Capture& capture);

    static constexpr int mostRows = 100;
    static constexpr double repeatWindow = 120;

signals:
    void changed();

private:
    void step(int job, const QString& text, const QStringList& langs, int index, const QString& appName);
    void keep(const QString& text, const QString& lang, const QString& translation, const QString& appName);

    CaptureStore& store_;
    ToolPasses passes_;
    Replace replace_;
    QStringList chosen_;
    QString input_;
    QList<TranslateResult> results_;
    std::optional<RunningApp> fromApp_;
    QString source_;
    FlashNote note_;
    std::optional<QUuid> openID_;
    int job_ = 0;  // the run that counts; an answer of any other is dropped
    std::optional<Range> sel_;
    std::optional<Range> fieldRange_;
    QString fieldPart_;
};
