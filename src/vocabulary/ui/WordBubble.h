#pragma once
// The small floating bubble shown after a dictation that used words the user is practising: each word,
// its use count, the uses still missing and three progress dots. It stays a few seconds and fades; it
// never takes the focus and lets clicks through to the window below. Event loop only.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/Clock.h"
#include "vocabulary/VocabStore.h"

// The bubble's content for a list of hits.
class WordBubbleView : public QWidget {
    Q_OBJECT
public:
    explicit WordBubbleView(const QList<WordHit>& hits, QWidget* parent = nullptr);

    // The mark colour of a use count: lime for the first use, sky for the second, gold after.
    static QColor mark(int nth);
    // "New word used" for one hit, else "New words used".
    static QString header(int hits);
    // The line under the use count: the uses still missing, else the meaning; empty when neither.
    static QString second(const WordHit& hit);
};

class WordBubble {
public:
    WordBubble();
    ~WordBubble();

    // Replaces any bubble on the screen with one for `hits`; an empty list changes nothing.
    void show(const QList<WordHit>& hits);

    // The panel of the bubble shown last (hidden once it has faded); null before the first.
    QWidget* panel() const { return panel_; }
    // Seconds a bubble stays before fading: 5/3 of the pill's message time, at least 0.8.
    static double stay();

private:
    void fadeOut(QPointer<QWidget> panel);

    QPointer<QWidget> panel_;
    Timer hideWork_;
};
