#pragma once
// The Sign page: open a PDF (or drop one in), pick or make a signature, click the page where it goes,
// move and size it, and save a signed copy beside the original; or pick any PDF to check whether it is
// a signed copy Parlune made. It binds the shared signature store itself.
#include <QPdfDocument>
#include <QUuid>
#include <QWidget>
#include <optional>

class PageView;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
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

    PageView* pageView() const { return view_; }
    QLabel* status() const { return status_; }
    QPushButton* saveButton() const { return save_; }
    int page() const { return page_; }
    const QString& file() const { return path_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    void reloadSignatures();
    void refresh();
    void say(const QString& text);

    SignStore& store_;
    QPdfDocument doc_;
    QString path_;
    int page_ = 0;
    std::optional<QUuid> chosen_;
    PageView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* save_ = nullptr;
    QHBoxLayout* signatures_ = nullptr;
    QButtonGroup* chips_ = nullptr;
};
