#pragma once
// The app-wide capture toast: a small card at the bottom right of the screen under the pointer after a
// screenshot or a text grab, or for a short message. It never takes the focus, shows one toast at a time
// (a new one replaces the old at once, except a message asked to follow) and hides itself after its
// time. Main thread only.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/Clock.h"
#include "screenshots/Shot.h"

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

struct ShotToastModel {
    std::optional<Shot> shot;
    QString title;
    std::optional<QString> detail;
    bool openSettings = false;
    // Whether the shot can be opened: a grab whose picture could not be written is on the clipboard
    // but not in the store.
    bool openable = true;
};

class ShotToast : public QWidget {
    Q_OBJECT
public:
    static ShotToast& shared();

    void message(const QString& title, const std::optional<QString>& detail, bool openSettings);
    void shot(const Shot& shot);
    void text(const Shot& shot, bool kept = true);
    void present(double seconds);
    // A message shown when the toast showing now ends (at once when none shows), so that neither is
    // missed; a toast shown meanwhile comes first.
    void after(const QString& title, const std::optional<QString>& detail);
    // Hides the toast at once (its × and every button; also its time running out), then shows the next
    // message waiting.
    void dismiss();

    const ShotToastModel& model() const { return model_; }
    // "1 word copied", "3 words copied".
    static QString wordTitle(const QString& words);
    // Runs of characters that are not white space.
    static int countWords(const QString& words);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShotToast();
    void rebuild();

    ShotToastModel model_;
    QList<std::pair<QString, std::optional<QString>>> next_;
    Timer hideWork_;
    QHBoxLayout* row_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* picture_ = nullptr;
};
