#pragma once
// The Sign page: open a PDF (or drop one in), choose what to put on it (a signature, initials, a name
// or the date), click the page where each goes, move and size them, and save one signed copy beside the
// original; or pick any PDF to check whether it is a signed copy Parlune made. It binds the shared
// signature store itself.
#include <QPdfDocument>
#include <QUuid>
#include <QWidget>
#include <optional>

#include "signing/Signature.h"

class PageView;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SignStore;

class SignPane : public QWidget {
    Q_OBJECT
public:
    explicit SignPane(QWidget* parent = nullptr);
    explicit SignPane(SignStore& store, QWidget* parent = nullptr);

    // Opens `path` for signing; false (with the reason shown) when it cannot be signed.
    bool openFile(const QString& path);
    void showPage(int page);
    // Signs the open page where the signature is placed; the copy's path, or none.
    std::optional<QString> signCopy();
    // Checks `path` against the signing log and shows what it found.
    void verifyFile(const QString& path);
    void selectSignature(const QUuid& id);

    // What a click on the page puts there next.
    enum class Stamp { signature, initials, name, date };
    void choose(Stamp stamp);
    Stamp stamp() const { return stamp_; }
    QPushButton* stampButton(Stamp stamp) const;
    QLineEdit* nameField() const { return name_; }
    QPushButton* removeButton() const { return remove_; }

    PageView* pageView() const { return view_; }
    QLabel* status() const { return status_; }
    QPushButton* saveButton() const { return save_; }
    int page() const { return page_; }
    const QString& file() const { return path_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void reloadSignatures();
    void refresh();
    void say(const QString& text);
    Signature::Role role() const;
    QString words() const;

    SignStore& store_;
    QPdfDocument doc_;
    QString path_;
    int closedPages_ = 0;  // the page count of the document let go while the page was hidden
    int page_ = 0;
    Stamp stamp_ = Stamp::signature;
    std::optional<QUuid> chosen_;          // the signature a click places
    std::optional<QUuid> chosenInitials_;  // the initials a click places
    PageView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* remove_ = nullptr;
    QList<QPushButton*> stampButtons_;
    QLabel* choiceTitle_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* date_ = nullptr;
    QHBoxLayout* signatures_ = nullptr;
    QButtonGroup* chips_ = nullptr;
};
