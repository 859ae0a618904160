#include "signing/PdfStamp.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/Log.h"

namespace PdfStamp {

namespace {

bool looksLikePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The header may follow a little junk; readers accept it within the first kilobyte.
    return file.read(1024).contains("%PDF-");
}

// Opens the document, or says why it cannot be signed.
Result open(QPDF& pdf, const QString& path) {
    if (!looksLikePdf(path)) return Result::notPdf;
    pdf.setSuppressWarnings(true);
    try {
        const QByteArray name = QFile::encodeName(path);
        pdf.processFile(name.constData());
    } catch (const QPDFExc& e) {
        slog(QStringLiteral("signing: cannot read the PDF: ") + QString::fromStdString(e.getMessageDetail()));
        return e.getErrorCode() == qpdf_e_password ? Result::encrypted : Result::damaged;
    } catch (const std::exception& e) {
        slog(QStringLiteral("signing: cannot read the PDF: ") + QString::fromUtf8(e.what()));
        return Result::damaged;
    }
    if (pdf.isEncrypted()) return Result::encrypted;
    return Result::ok;
}

QRectF normalised(QPDFObjectHandle box) {
    if (!box.isRectangle()) return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

}  // namespace

QSizeF Shown::size() const { return quarterTurns % 2 ? box.size().transposed() : box.size(); }

QTransform Shown::placement(const QRectF& rect) const {
    // A point of the page as shown (points from its top-left corner) in the page's own space (y up).
    const double x0 = box.left(), y0 = box.top(), w = box.width(), h = box.height();
    auto page = [&](double u, double v) {
        switch (quarterTurns) {
            case 1:
                return QPointF(x0 + v, y0 + u);
            case 2:
                return QPointF(x0 + w - u, y0 + v);
            case 3:
                return QPointF(x0 + w - v, y0 + h - u);
            default:
                return QPointF(x0 + u, y0 + h - v);
        }
    };
    // The picture's unit square, its top edge at 1, onto the rectangle as the user sees it.
    const QPointF origin = page(rect.left(), rect.bottom());
    const QPointF across = page(rect.right(), rect.bottom()) - origin;
    const QPointF up = page(rect.left(), rect.top()) - origin;
    return QTransform(across.x(), across.y(), up.x(), up.y(), origin.x(), origin.y());
}

namespace {

// The page as a viewer draws it: its crop box cut to its media box (a missing or empty crop box is the
// media box; a missing media box a US Letter page), turned by its rotation in quarter turns.
Shown shownOf(QPDFPageObjectHelper& page) {
    QRectF media = normalised(page.getMediaBox());
    if (media.isEmpty()) media = QRectF(0, 0, 612, 792);
    const QRectF crop = normalised(page.getAttribute("/CropBox", false)).intersected(media);
    Shown shown;
    shown.box = crop.isEmpty() ? media : crop;
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long turns = rotate.isInteger() ? rotate.getIntValue() / 90 % 4 : 0;
    shown.quarterTurns = int(turns < 0 ? turns + 4 : turns);
    return shown;
}

std::string number(double n) { return QString::number(n, 'f', 4).toStdString(); }

// The stamp's pixels as an image object with its transparency as a soft mask.
QPDFObjectHandle imageObject(QPDF& pdf, const QImage& stamp) {
    const QImage argb = stamp.convertToFormat(QImage::Format_ARGB32);
    std::string rgb, alpha;
    rgb.reserve(size_t(argb.width() * argb.height() * 3));
    alpha.reserve(size_t(argb.width() * argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            rgb.push_back(char(qRed(line[x])));
            rgb.push_back(char(qGreen(line[x])));
            rgb.push_back(char(qBlue(line[x])));
            alpha.push_back(char(qAlpha(line[x])));
        }
    }
    const std::string size = " /Width " + std::to_string(argb.width()) + " /Height " + std::to_string(argb.height());
    QPDFObjectHandle mask = QPDFObjectHandle::newStream(&pdf, alpha);
    mask.replaceDict(
        QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8" +
                                size + " >>"));
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, rgb);
    image.replaceDict(
        QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8" +
                                size + " >>"));
    image.getDict().replaceKey("/SMask", mask);
    return image;
}

// The signature's own appearance: a form object over the unit square that draws the picture.
QPDFObjectHandle formObject(QPDF& pdf, const QImage& stamp) {
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "q /Sig Do Q\n");
    form.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Sig", imageObject(pdf, stamp));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    form.getDict().replaceKey("/Resources", resources);
    return form;
}

void addStamp(QPDF& pdf, QPDFPageObjectHelper& page, const QRectF& rect, const QImage& stamp) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.getKey("/XObject").isDictionary())
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    int suffix = 1;
    const std::string name = resources.getUniqueResourceName("/ParluneSignature", suffix);
    resources.getKey("/XObject").replaceKey(name, pdf.makeIndirectObject(formObject(pdf, stamp)));

    // Placed where the user put it on the page as it is shown: cropped and turned.
    const QTransform m = shownOf(page).placement(rect);
    // The page's own drawing is closed in a save/restore pair, so no state it leaves moves the stamp.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(
        QPDFObjectHandle::newStream(&pdf, "\nQ\nq " + number(m.m11()) + " " + number(m.m12()) + " " + number(m.m21()) +
                                              " " + number(m.m22()) + " " + number(m.dx()) + " " + number(m.dy()) +
                                              " cm " + name + " Do Q\n"),
        false);
}

}  // namespace

QString message(Result result) {
    switch (result) {
        case Result::ok:
            return {};
        case Result::notPdf:
            return QStringLiteral("That file is not a PDF");
        case Result::encrypted:
            return QStringLiteral("That PDF is locked with a password · unlock it first");
        case Result::damaged:
            return QStringLiteral("That PDF is damaged and can't be signed");
        case Result::pageOutOfRange:
            return QStringLiteral("That page is not in the document");
        case Result::unwritable:
            return QStringLiteral("Can't save next to the original · the folder is read-only");
        case Result::failed:
            return QStringLiteral("Couldn't save the signed copy");
    }
    return {};
}

Info inspect(const QString& path) {
    QPDF pdf;
    Info info;
    info.result = open(pdf, path);
    if (info.result != Result::ok) return info;
    try {
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) info.pages << shownOf(page).size();
    } catch (const std::exception& e) {
        slog(QStringLiteral("signing: cannot read the pages: ") + QString::fromUtf8(e.what()));
        return {Result::damaged, {}};
    }
    if (info.pages.isEmpty()) info.result = Result::damaged;
    return info;
}

Result stamp(const QString& source, int page, const QRectF& rect, const QImage& stamp, const QString& target) {
    return PdfStamp::stamp(source, QList<Mark>{{page, rect, stamp}}, target);
}

Result stamp(const QString& source, const QList<Mark>& marks, const QString& target) {
    QPDF pdf;
    if (const Result opened = open(pdf, source); opened != Result::ok) return opened;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || marks.isEmpty()) return Result::failed;
    for (const Mark& mark : marks)
        if (mark.picture.isNull() || mark.rect.isEmpty()) return Result::failed;
    const QFileInfo folder(targetInfo.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) return Result::unwritable;

    // Written under a temporary name beside the target and renamed once whole.
    QTemporaryFile part(QDir(targetInfo.absolutePath()).filePath(QStringLiteral(".parlune-signing-XXXXXX.pdf")));
    if (!part.open()) return Result::unwritable;
    part.close();
    std::vector<QPDFPageObjectHelper> pages;
    try {
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception& e) {
        // A page tree that cannot be walked (one that loops, say) is the document's fault, not the disk's.
        slog(QStringLiteral("signing: cannot read the pages: ") + QString::fromUtf8(e.what()));
        return Result::damaged;
    }
    if (pages.empty()) return Result::damaged;
    for (const Mark& mark : marks)
        if (mark.page < 0 || size_t(mark.page) >= pages.size()) return Result::pageOutOfRange;
    try {
        for (const Mark& mark : marks) addStamp(pdf, pages[size_t(mark.page)], mark.rect, mark.picture);
        // The writer keeps the name it is given until it is done.
        const QByteArray name = QFile::encodeName(part.fileName());
        QPDFWriter writer(pdf, name.constData());
        writer.write();
    } catch (const std::exception& e) {
        slog(QStringLiteral("signing: cannot write the signed copy: ") + QString::fromUtf8(e.what()));
        return Result::failed;
    }
    // The copy is as private or as shared as the original (the temporary file is the owner's alone).
    struct stat original {};
    if (::stat(QFile::encodeName(source).constData(), &original) == 0)
        ::chmod(QFile::encodeName(part.fileName()).constData(), original.st_mode & 0777);
    if (!QFile::rename(part.fileName(), target)) return Result::failed;
    part.setAutoRemove(false);
    return Result::ok;
}

}  // namespace PdfStamp
