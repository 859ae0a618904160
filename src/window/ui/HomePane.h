#pragma once
// The Home page: the greeting, the permission banner while one is missing, four running counts, the
// talk and steps cards, and the archive with its search, grouped by day. Built afresh each time the page
// is shown; the search and the open row live as long as the page.
#include <QWidget>

class ArchiveList;
class CaptureStore;
class LiveState;
class PermissionBanner;
class QLabel;
class QLineEdit;
class StatTile;
class WordStore;

class HomePane : public QWidget {
    Q_OBJECT
public:
    explicit HomePane(QWidget* parent = nullptr);
    HomePane(CaptureStore& store, WordStore& words, LiveState& live, QWidget* parent = nullptr);

    QLabel* greeting() const { return greeting_; }
    QLineEdit* search() const { return search_; }
    ArchiveList* archive() const { return archive_; }
    QWidget* banner() const { return banner_; }
    // The notice above the list: "Nothing here yet" or "Nothing matches …"; empty when none shows.
    QString notice() const;
    QStringList tileValues() const;

    // The user's full name as the system has it (the account's GECOS name).
    static QString fullName();

private:
    void refreshCounts();
    void refreshNotice();
    void refreshBanner();

    CaptureStore& store_;
    LiveState& live_;
    QLabel* greeting_;
    QWidget* banner_;
    QList<StatTile*> tiles_;
    QWidget* tileRow_;
    QLineEdit* search_;
    QWidget* empty_;
    QLabel* noMatch_;
    ArchiveList* archive_;
};
