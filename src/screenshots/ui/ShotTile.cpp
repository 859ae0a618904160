/*
 * Draws one card of the screenshot grid and builds the menu opened on it. Neither function keeps
 * state between calls: paint works from its arguments and the theme and reads no picture file,
 * since the caller hands it the thumbnail. The menu entries that need the shot carry their own
 * copy and load the full picture only when chosen. Starring and deleting go through the shared
 * ShotStore.
 */
#include "screenshots/ui/ShotTile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "core/Files.h"
#include "core/RichCopy.h"
#include "desktop/FileReveal.h"
#include "desktop/Printer.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "screenshots/ShotFilter.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotExportDialog.h"

namespace ShotTile {

namespace {
// Turns a badge name from ShotFilter::badges into an icon theme name. A name not listed here gets
// the generic picture icon.
QString themeSymbol(const QString& name) {
    if (name == QLatin1String("star.fill")) return QStringLiteral("starred-symbolic");
    if (name == QLatin1String("text.viewfinder")) return QStringLiteral("edit-select-all-symbolic");
    if (name == QLatin1String("scribble")) return QStringLiteral("document-edit-symbolic");
    return QStringLiteral("image-x-generic-symbolic");
}

std::optional<QString> pathOf(const Shot& shot) {
    return Files::inside(Paths::shots(), shot.file, QStringLiteral("screenshot"));
}

// Gives a null image both when there is no path and when the file can't be read as a picture, so
// callers need only test isNull.
QImage load(const Shot& shot) {
    const auto path = pathOf(shot);
    return path ? QImage(*path) : QImage();
}
}  // namespace

void paint(QPainter& p, const QRect& rect, const Shot& shot, const QImage* thumb, bool hover, const QWidget* widget) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = Theme::accent().resolve();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect), 14, 14);
    // Drawn before the clip is set, or the 2 pixels that stick out below the card would be cut
    // off.
    if (hover) {
        QPainterPath shadow;
        shadow.addRoundedRect(QRectF(rect).translated(0, 2), 14, 14);
        p.fillPath(shadow, QColor(0, 0, 0, 26));
    }
    p.fillPath(card, Theme::card().resolve());
    p.setClipPath(card);
    const QRect picture(rect.left(), rect.top(), rect.width(), kPictureHeight);
    p.fillRect(picture, Theme::canvas().resolve());
    if (thumb && !thumb->isNull()) {
        const QSize fit = thumb->size().scaled(picture.size(), Qt::KeepAspectRatio);
        // QRect::center rounds down on an even width, which the + 1 makes up for: in a picture 260
        // wide starting at 0 the centre is 129, and a fit of 200 starts at 129 - 100 + 1 = 30,
        // leaving 30 on both sides.
        const QRect at(picture.center().x() - fit.width() / 2 + 1, picture.center().y() - fit.height() / 2 + 1,
                       fit.width(), fit.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(at, *thumb);
    } else {
        Symbol::draw(p, QStringLiteral("image-x-generic-symbolic"),
                     QRect(picture.center().x() - 14, picture.center().y() - 14, 28, 28), TextLook::secondary(widget));
    }
    const QStringList badges = ShotFilter::badges(shot);
    if (!badges.isEmpty()) {
        // Padding of 7 at both ends, 10 for each badge and 4 between them: two badges give 7 + 20
        // + 4 + 7 = 38. The step of 14 in the loop is the same 10 + 4, so change them together.
        const int w = 7 + int(badges.size()) * 10 + int(badges.size() - 1) * 4 + 7, h = 4 + 10 + 4;
        const QRect capsule(picture.right() - 6 - w + 1, picture.top() + 6, w, h);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(capsule), h / 2.0, h / 2.0);
        p.fillPath(pill, green);
        int x = capsule.left() + 7;
        for (const QString& b : badges) {
            Symbol::draw(p, themeSymbol(b), QRect(x, capsule.top() + 4, 10, 10), Qt::white);
            x += 14;
        }
    }
    p.fillRect(QRect(rect.left(), picture.bottom() + 1, rect.width(), 1), Theme::line().resolve());
    const QRect text =
        QRect(rect.left() + 10, picture.bottom() + 2 + 10, rect.width() - 20, rect.bottom() - picture.bottom() - 22);
    QFont titleFont = TextLook::font(12, QFont::Medium);
    p.setFont(titleFont);
    p.setPen(TextLook::primary(widget));
    const QFontMetrics tm(titleFont);
    // At most two lines, the second cut with an ellipsis.
    const QString title = ShotFilter::title(shot);
    QRect titleBox(text.left(), text.top(), text.width(), tm.lineSpacing() * 2);
    QString first = title, rest;
    // Counts the leading characters that fit on the first line, measuring the whole prefix each
    // time. When all of them fit there is no second line.
    int fit = 0;
    while (fit < title.size() && tm.horizontalAdvance(title.left(fit + 1)) <= text.width()) ++fit;
    if (fit < title.size()) {
        // Breaks after the last space that fits, or in mid-word when there is none past the first
        // character. For "Invoice from March" with room for 14 characters the last space is at 12,
        // so the lines are "Invoice from " and "March".
        const qsizetype space = title.left(fit).lastIndexOf(QLatin1Char(' '));
        const qsizetype cut = space > 0 ? space + 1 : fit;
        first = title.left(cut);
        rest = tm.elidedText(title.mid(cut), Qt::ElideRight, text.width());
    }
    p.drawText(QRect(titleBox.left(), titleBox.top(), titleBox.width(), tm.lineSpacing()), Qt::AlignLeft, first);
    int y = titleBox.top() + tm.lineSpacing();
    if (!rest.isEmpty()) {
        p.drawText(QRect(titleBox.left(), y, titleBox.width(), tm.lineSpacing()), Qt::AlignLeft, rest);
        y += tm.lineSpacing();
    }
    QFont captionFont = TextLook::font(11);
    p.setFont(captionFont);
    p.setPen(TextLook::secondary(widget));
    const QFontMetrics cm(captionFont);
    p.drawText(QRect(text.left(), y + 3, text.width(), cm.lineSpacing()), Qt::AlignLeft,
               cm.elidedText(ShotFilter::caption(shot), Qt::ElideRight, text.width()));
    // The border is centred on the card's edge, so the clip has to go first or the outer half of
    // the line would be lost.
    p.setClipping(false);
    p.setPen(hover ? QPen(green, 2) : QPen(Theme::line().resolve(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    p.restore();
}

QMenu* menu(const Shot& shot, std::function<void()> open, QWidget* parent) {
    auto* m = new QMenu(parent);
    // The menu deletes itself on closing, so the returned pointer must not be used after that.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->addAction(QStringLiteral("Draw on it"), open);
    m->addAction(QStringLiteral("Copy picture"), [shot] {
        const QImage image = load(shot);
        // Tested before the clipboard is cleared, so an unreadable picture leaves what was copied
        // earlier.
        if (image.isNull()) return;
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setImage(image);
    });
    if (!shot.text.isEmpty()) m->addAction(QStringLiteral("Copy text"), [shot] { RichCopy::copy(shot.text); });
    m->addAction(shot.starred ? QStringLiteral("Unstar") : QStringLiteral("Star"), [shot] {
        Shot copy = shot;
        copy.starred = !copy.starred;
        ShotStore::shared().update(copy);
    });
    m->addAction(QStringLiteral("Save as JPEG…"), [shot] { ShotExport::save(shot); });
    m->addAction(QStringLiteral("Print…"), [shot] {
        const QImage image = load(shot);
        if (image.isNull()) return;
        Printer::image(image,
                       shot.app.isEmpty() ? QStringLiteral("Screenshot") : QStringLiteral("Screenshot · ") + shot.app);
    });
    m->addAction(QStringLiteral("Show in file manager"), [shot] {
        if (auto path = pathOf(shot)) FileReveal::show(*path);
    });
    m->addSeparator();
    QAction* del = m->addAction(QStringLiteral("Delete"), [shot] { ShotStore::shared().remove(shot); });
    del->setObjectName(QStringLiteral("destructive"));
    return m;
}

}  // namespace ShotTile
