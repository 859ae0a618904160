/*
 * A dialog with three tabs that builds one signature or set of initials and puts it in the store.
 * Edits in the tabs lead to refresh, which redraws the current tab's preview and decides whether
 * the save button is enabled. Pressing that button runs save, which reads the same tab again and
 * closes the dialog only when the store kept the result. Tabs are told apart by their index, so
 * the order in which the constructor adds them has to match the numbers tested in refresh and
 * save.
 */
#include "signing/ui/SignaturePad.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "look/PageBits.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"
#include "signing/ui/InkPad.h"

namespace {

// Used for both the preview and the saved value, so what is shown and what is stored have the same
// trimmed text and font.
Signature typedSignature(const QString& text, Signature::Role role) {
    Signature s;
    s.kind = Signature::Kind::typed;
    s.role = role;
    s.text = text.trimmed();
    s.font = SignaturePad::scriptFont();
    return s;
}

}  // namespace

// The order of the list is the order of preference, not the order in which the system reports its
// fonts. When none of the three is installed, the generic serif name is left for Qt to resolve.
QString SignaturePad::scriptFont() {
    const QStringList families = QFontDatabase::families();
    for (const QString& wanted :
         {QStringLiteral("Comic Neue"), QStringLiteral("TeX Gyre Chorus"), QStringLiteral("URW Chancery L")})
        if (families.contains(wanted)) return wanted;
    return QStringLiteral("serif");
}

// The role changes only the wording here; it reaches the stored signature later, through save. The
// store is held by reference and so must outlive the dialog.
SignaturePad::SignaturePad(SignStore& store, QWidget* parent, Signature::Role role)
    : QDialog(parent), store_(store), role_(role) {
    const bool initials = role == Signature::Role::initials;
    setWindowTitle(initials ? QStringLiteral("New initials") : QStringLiteral("New signature"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);

    auto* draw = new QWidget;
    auto* drawLayout = new QVBoxLayout(draw);
    pad_ = new InkPad(draw);
    auto* clear = new QPushButton(QStringLiteral("Clear"), draw);
    drawLayout->addWidget(PageBits::label(initials ? QStringLiteral("Write your initials with your mouse or trackpad")
                                                   : QStringLiteral("Sign with your mouse or trackpad"),
                                          13, QFont::Normal, PageBits::Tone::secondary));
    drawLayout->addWidget(pad_);
    drawLayout->addWidget(clear, 0, Qt::AlignLeft);
    connect(clear, &QPushButton::clicked, pad_, &InkPad::clear);
    connect(pad_, &InkPad::changed, this, &SignaturePad::refresh);
    tabs_->addTab(draw, QStringLiteral("Draw"));

    auto* type = new QWidget;
    auto* typeLayout = new QVBoxLayout(type);
    name_ = new QLineEdit(type);
    name_->setPlaceholderText(initials ? QStringLiteral("Your initials") : QStringLiteral("Your name"));
    typedPreview_ = new QLabel(type);
    typedPreview_->setMinimumSize(480, 160);
    typedPreview_->setAlignment(Qt::AlignCenter);
    typeLayout->addWidget(name_);
    typeLayout->addWidget(typedPreview_);
    connect(name_, &QLineEdit::textChanged, this, &SignaturePad::refresh);
    tabs_->addTab(type, QStringLiteral("Type"));

    auto* photo = new QWidget;
    auto* photoLayout = new QVBoxLayout(photo);
    auto* choose = new QPushButton(QStringLiteral("Choose a picture…"), photo);
    picturePreview_ = new QLabel(photo);
    picturePreview_->setMinimumSize(480, 160);
    picturePreview_->setAlignment(Qt::AlignCenter);
    photoLayout->addWidget(PageBits::label(initials ? QStringLiteral("A photo of your initials on white paper")
                                                    : QStringLiteral("A photo of your signature on white paper"),
                                           13, QFont::Normal, PageBits::Tone::secondary));
    photoLayout->addWidget(choose, 0, Qt::AlignLeft);
    photoLayout->addWidget(picturePreview_);
    // Cancelling the file dialog gives an empty path and changes nothing. An unreadable file shows
    // a message but leaves an earlier picture in place, and that message stays until the next
    // refresh clears it.
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a picture"), QString(),
                                                          QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.webp)"));
        if (path.isEmpty()) return;
        QImageReader reader(path);
        // Applies the orientation recorded in the file, so a photo taken with the camera turned
        // comes in upright.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            problem_->setText(QStringLiteral("That picture can't be read"));
            return;
        }
        usePicture(image);
    });
    tabs_->addTab(photo, QStringLiteral("Picture"));
    // Connected only after the tabs are in: adding the first tab makes it current and emits this
    // signal, and refresh uses problem_ and keep_, which don't exist until further down.
    connect(tabs_, &QTabWidget::currentChanged, this, &SignaturePad::refresh);

    problem_ = PageBits::label(QString(), 12, QFont::Normal, PageBits::Tone::secondary, true, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    keep_ = buttons->addButton(initials ? QStringLiteral("Save initials") : QStringLiteral("Save signature"),
                               QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closing depends on save succeeding, so the button box's accepted signal is left unconnected.
    // After a failure the dialog stays open with the reason shown and the input intact.
    connect(keep_, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    layout->addWidget(tabs_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    refresh();
}

void SignaturePad::usePicture(const QImage& picture) {
    picture_ = picture;
    refresh();
}

// Runs after each edit or change of tab, and clears the last error first because it may no longer
// apply.
void SignaturePad::refresh() {
    problem_->clear();
    const int tab = tabs_->currentIndex();
    if (tab == 1) {
        const QImage art = SignatureArt::render(typedSignature(name_->text(), role_), store_, 120);
        typedPreview_->setPixmap(QPixmap::fromImage(art));
    }
    // The picture is shrunk before its paper is cleared, so the work is done on few pixels: 4000
    // by 3000 becomes about 213 by 160. picture_ itself keeps its full size for saving.
    if (tab == 2 && !picture_.isNull())
        picturePreview_->setPixmap(QPixmap::fromImage(
            SignatureArt::clearPaper(picture_.scaled(480, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    // These conditions mirror the checks in save; change them together, or the button could be
    // enabled for input that save refuses.
    keep_->setEnabled(tab == 0 ? !pad_->isEmpty() : tab == 1 ? !name_->text().trimmed().isEmpty() : !picture_.isNull());
}

// The emptiness checks are repeated here because save is public and can be called without the
// button. An empty tab and a failed store call both leave `saved` unset and so end in the same
// message.
std::optional<Signature> SignaturePad::save() {
    std::optional<Signature> saved;
    switch (tabs_->currentIndex()) {
        case 0: {
            if (pad_->isEmpty()) break;
            Signature s;
            s.kind = Signature::Kind::drawn;
            s.role = role_;
            s.strokes = pad_->strokes();
            s.pad = QSizeF(pad_->size());
            // The stored entry is returned rather than the local one. It is taken from the front
            // of the list, so this relies on the store placing a new signature first.
            if (store_.add(s)) saved = store_.signatures().first();
            break;
        }
        case 1:
            if (name_->text().trimmed().isEmpty()) break;
            if (store_.add(typedSignature(name_->text(), role_))) saved = store_.signatures().first();
            break;
        default:
            if (!picture_.isNull()) saved = store_.addPicture(picture_, role_);
            break;
    }
    if (!saved)
        problem_->setText(role_ == Signature::Role::initials ? QStringLiteral("Couldn't save the initials")
                                                             : QStringLiteral("Couldn't save the signature"));
    return saved;
}
