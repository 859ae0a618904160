#pragma once
// Making a signature (or initials) to keep: drawn with the pointer, typed in a script face, or a
// photograph of a pen signature on paper. Accepting saves it in the store.
#include <QDialog>
#include <QImage>
#include <optional>

#include "signing/Signature.h"

class InkPad;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SignStore;

class SignaturePad : public QDialog {
    Q_OBJECT
public:
    explicit SignaturePad(SignStore& store, QWidget* parent = nullptr,
                          Signature::Role role = Signature::Role::signature);

    // The face a typed signature is set in: the first script face installed.
    static QString scriptFont();

    InkPad* pad() const { return pad_; }
    QLineEdit* name() const { return name_; }
    QTabWidget* tabs() const { return tabs_; }
    // Sets the photograph as if picked.
    void usePicture(const QImage& picture);
    // Saves what the current tab holds; the saved signature, or none (with the reason shown).
    std::optional<Signature> save();

private:
    void refresh();

    SignStore& store_;
    Signature::Role role_;
    QTabWidget* tabs_;
    InkPad* pad_;
    QLineEdit* name_;
    QLabel* typedPreview_;
    QLabel* picturePreview_;
    QLabel* problem_;
    QPushButton* keep_;
    QImage picture_;
};
