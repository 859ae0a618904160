// Signed copies: a PDF made here signed on one page, read back with QtPdf and compared pixel by pixel
// with the original; the log's fingerprint verifies it and a changed byte does not; bad input writes
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/Files.h"
#include "digest/Digest.h"
#include "signing/SignStore.h"
#include "signing/Signer.h"
#include "support/TestHome.h"

namespace {

// Signs PDFs that the tests write themselves and judges the copies by rendering them beside the
// originals. The fixture supplies a two-page contract and a store with one drawn signature;
// Signer::sign takes both, and the tests then look at the outcome, the files in the folder and the
// log. Renderings use one pixel per point, so a box given in points also serves as a box of
// pixels. Page indexes start at 0 in the calls and at 1 in the log, which makes kPages the first
// index past the end.
constexpr int kPages = 2;

class SignerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        folder = QDir(TestHome::root()).filePath("docs");
        QDir().mkpath(folder);
        pdf = QDir(folder).filePath("contract.pdf");
        writePdf(pdf);
        // The store's folder lies beside docs, not in it, so its files never appear in files().
        store = std::make_unique<SignStore>(QDir(TestHome::root()).filePath("Signatures"));
        Signature drawn;
        drawn.kind = Signature::Kind::drawn;
        drawn.pad = QSizeF(480, 240);
        drawn.strokes = {{{20, 200}, {120, 40}, {220, 200}, {320, 40}, {460, 200}}};
        ASSERT_TRUE(store->add(drawn));
        // Read back from the store, so that its id is the one the log is later compared with.
        signature = store->signatures().first();
    }

    // Two A4 pages with a line of text each.
    static void writePdf(const QString& path) {
        // The painter is declared after the writer and so is destroyed first, which ends the
        // drawing and completes the file before the writer goes.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one point, so the text starts an inch in from
        // the corner of the drawing area.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int i = 0; i < kPages; ++i) {
            // A writer starts out on its first page; calling newPage() for that one too would put
            // a blank page in front.
            if (i > 0) writer.newPage();
            painter.drawText(QPointF(72, 72), QStringLiteral("Page %1 of the agreement").arg(i + 1));
        }
    }

    // Draws one page at its size in points, about 595 by 842 pixels for A4, or gives a null image
    // if the file can't be loaded. RGB32 has no alpha, so comparisons see colour alone.
    static QImage render(const QString& path, int page) {
        QPdfDocument doc;
        if (doc.load(path) != QPdfDocument::Error::None) return {};
        return doc.render(page, doc.pagePointSize(page).toSize()).convertToFormat(QImage::Format_RGB32);
    }

    // Hidden files are listed too, so a leftover under a dot name would also count as something
    // written.
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    QString folder;
    QString pdf;
    // Made in SetUp, because its path depends on the test's own root.
    std::unique_ptr<SignStore> store;
    Signature signature;
};

TEST_F(SignerTest, TheCopyDiffersOnlyWhereTheSignatureWasPlaced) {
    const QRectF place(300, 600, 200, 100);  // points from the top-left corner
    const Signer::Outcome out = Signer::sign(*store, pdf, 1, place, signature);
    ASSERT_EQ(out.result, PdfStamp::Result::ok) << out.message.toStdString();
    EXPECT_EQ(out.copy, QDir(folder).filePath("contract (signed).pdf"));
    EXPECT_EQ(out.message, "Signed copy saved: contract (signed).pdf");

    QPdfDocument copy;
    ASSERT_EQ(copy.load(out.copy), QPdfDocument::Error::None);
    EXPECT_EQ(copy.pageCount(), kPages);
    // The untouched page renders the same; the signed one only inside the placed box.
    EXPECT_EQ(render(pdf, 0), render(out.copy, 0));
    const QImage before = render(pdf, 1);
    const QImage after = render(out.copy, 1);
    // The loops below read both images at the same coordinates, which only works if the sizes
    // match.
    ASSERT_EQ(before.size(), after.size());
    int inside = 0, outside = 0;
    // Two pixels of slack on each side allow for softened edges: the box covers x 298 to 501 and y
    // 598 to 701.
    const QRect box = place.toAlignedRect().adjusted(-2, -2, 2, 2);
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) (box.contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);

    // The log holds the copy's fingerprint, and verify finds it.
    ASSERT_EQ(store->log().size(), 1);
    const SignedCopy& entry = store->log().first();
    EXPECT_EQ(entry.sha256, Digest::sha256(out.copy));
    EXPECT_EQ(entry.source, "contract.pdf");
    // Page index 1 was passed in; the log counts from 1 and holds 2.
    EXPECT_EQ(entry.page, 2);
    EXPECT_EQ(entry.signature, signature.id);
    const Signer::Check check = Signer::verify(*store, out.copy);
    ASSERT_TRUE(check.entry);
    EXPECT_TRUE(check.message.startsWith("Signed with Parlune on ")) << check.message.toStdString();
    // The original was read for signing but is not itself a signed copy, so its fingerprint is not
    // in the log.
    EXPECT_FALSE(Signer::verify(*store, pdf).entry);

    // One changed byte and it is no longer the copy that was signed.
    QFile file(out.copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Flipping one bit in the middle always changes the byte and leaves the length as it was, so
    // only the content can give the change away.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    // Reading left the position at the end; without this the bytes would be appended as a second
    // copy.
    file.seek(0);
    file.write(bytes);
    // Closing flushes the change to disk before verify() reads the file by its path.
    file.close();
    EXPECT_FALSE(Signer::verify(*store, out.copy).entry);
    EXPECT_EQ(Signer::verify(*store, out.copy).message,
              "Not a signed copy made by Parlune, or changed since it was signed");

    // A second signing never writes over the first copy.
    EXPECT_EQ(Signer::sign(*store, pdf, 0, place, signature).copy, QDir(folder).filePath("contract (signed 2).pdf"));
}

// How many pixels inside `box` differ between the two renderings.
int changedIn(const QImage& before, const QImage& after, const QRect& box) {
    int changed = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=: a box at 700
    // with height 20 ends at 719. Parts of the box that lie off the page are skipped.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (before.valid(x, y) && before.pixel(x, y) != after.pixel(x, y)) ++changed;
    return changed;
}

// Four marks over two pages go through one call. A mark carries either a signature or a text, and
// the whole set must give one copy and one log entry.
TEST_F(SignerTest, SignatureInitialsNameAndDateGoIntoOneCopy) {
    Signature initials;
    initials.kind = Signature::Kind::typed;
    initials.role = Signature::Role::initials;
    initials.text = "JC";
    initials.font = "serif";
    ASSERT_TRUE(store->add(initials));
    // The newest signature is first, so this is the initials as stored; the fixture's `signature`
    // is still the drawn one.
    initials = store->signatures().first();
    // The date first, so the log's signature is the first one stamped, not the first mark.
    const QList<Signer::Placed> marks = {
        {1, QRectF(60, 700, 180, 20), std::nullopt, Signer::dateText(QDate(2026, 12, 27))},
        {0, QRectF(400, 760, 60, 30), initials, QString()},
        {1, QRectF(300, 600, 200, 100), signature, QString()},
        {1, QRectF(60, 730, 180, 20), std::nullopt, "Jo Citizen"},
    };
    const Signer::Outcome out = Signer::sign(*store, pdf, marks);
    ASSERT_EQ(out.result, PdfStamp::Result::ok) << out.message.toStdString();
    EXPECT_EQ(out.copy, QDir(folder).filePath("contract (signed).pdf"));

    for (int page = 0; page < kPages; ++page) {
        const QImage before = render(pdf, page), after = render(out.copy, page);
        ASSERT_EQ(before.size(), after.size());
        for (const Signer::Placed& mark : marks) {
            if (mark.page != page) continue;
            // Each mark inks its own box.
            EXPECT_GT(changedIn(before, after, mark.rect.toAlignedRect()), 20) << page;
        }
        // Nothing else on the page changed: with every box put back as it was, the page is the original.
        QImage outsideMarks = after;
        for (const Signer::Placed& mark : marks)
            if (mark.page == page) {
                // Painting detaches this image from `after`, which stays as rendered. The painter
                // ends with each pass, since an image takes only one at a time.
                QPainter p(&outsideMarks);
                const QRect r = mark.rect.toAlignedRect().adjusted(-2, -2, 2, 2);
                p.drawImage(r.topLeft(), before.copy(r));
            }
        EXPECT_EQ(outsideMarks, before) << page;
    }
    ASSERT_EQ(store->log().size(), 1);
    EXPECT_EQ(store->log().first().signature, initials.id);
    // The initials sit on page index 0, yet the log says 2, which fits the first mark in the list,
    // the date on index 1.
    EXPECT_EQ(store->log().first().page, 2);
    EXPECT_TRUE(Signer::verify(*store, out.copy).entry);
}

// A call either stamps all its marks or leaves no trace: no copy, no log entry and no other file
// in the folder.
TEST_F(SignerTest, AMarkWithNothingToStampOrOffTheDocumentWritesNothing) {
    const QStringList before = files();
    struct Case {
        QList<Signer::Placed> marks;
        PdfStamp::Result result;
    };
    // No marks at all, a text of spaces only, and a good signature followed by a text on index 2
    // of a document that has 0 and 1. The last shows that one bad mark stops the good one too.
    const QList<Case> cases = {
        {{}, PdfStamp::Result::failed},
        {{{0, QRectF(10, 10, 100, 20), std::nullopt, "  "}}, PdfStamp::Result::failed},
        {{{0, QRectF(10, 10, 100, 50), signature, QString()}, {kPages, QRectF(10, 10, 100, 20), std::nullopt, "x"}},
         PdfStamp::Result::pageOutOfRange},
    };
    for (const Case& c : cases) {
        const Signer::Outcome out = Signer::sign(*store, pdf, c.marks);
        EXPECT_EQ(out.result, c.result) << c.marks.size();
        EXPECT_FALSE(out.message.isEmpty());
        EXPECT_TRUE(out.copy.isEmpty());
    }
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(store->log().isEmpty());
}

TEST(SignerDate, DatesAreWrittenTheAustralianWay) {
    EXPECT_EQ(Signer::dateText(QDate(2026, 12, 27)), "27 December 2026");
    // The day has no leading zero: 5, not 05.
    EXPECT_EQ(Signer::dateText(QDate(2027, 1, 5)), "5 January 2027");
}

TEST_F(SignerTest, BadInputWritesNothing) {
    // The name ends in .pdf but the content is plain words, so the refusal has to come from the
    // content.
    const QString text = QDir(folder).filePath("notes.pdf");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some words, not a document");
    }
    const QString damaged = QDir(folder).filePath("damaged.pdf");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // It begins with a PDF header, so it is not turned away as notPdf, but its catalog names
        // no page tree and it has no cross-reference table.
        f.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage garbage\n%%EOF\n");
    }
    struct Case {
        QString path;
        int page;
        PdfStamp::Result result;
    };
    const QList<Case> cases = {
        {text, 0, PdfStamp::Result::notPdf},
        {damaged, 0, PdfStamp::Result::damaged},
        {pdf, kPages, PdfStamp::Result::pageOutOfRange},
        {pdf, -1, PdfStamp::Result::pageOutOfRange},
    };
    // Listed after the two bad files were written, so they count as already there and only new
    // files would show.
    const QStringList before = files();
    for (const Case& c : cases) {
        const Signer::Outcome out = Signer::sign(*store, c.path, c.page, QRectF(10, 10, 100, 50), signature);
        EXPECT_EQ(out.result, c.result) << c.path.toStdString() << " page " << c.page;
        EXPECT_EQ(out.message, PdfStamp::message(c.result));
        EXPECT_TRUE(out.copy.isEmpty());
    }
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(store->log().isEmpty());

    // A folder that cannot be written to.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const bool readOnly = !QFileInfo(folder).isWritable();  // root may write anyway
    const Signer::Outcome out = Signer::sign(*store, pdf, 0, QRectF(10, 10, 100, 50), signature);
    // Write access returns before anything is checked, so a failed check can't leave behind a
    // folder whose files can't be deleted.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where the folder could still be written to, signing has no reason to fail, so there is
    // nothing to check.
    if (readOnly) {
        EXPECT_EQ(out.result, PdfStamp::Result::unwritable);
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(store->log().isEmpty());
    }
}

TEST_F(SignerTest, APasswordLockedPdfIsRefusedAndAPlainOneDescribed) {
    const PdfStamp::Info info = PdfStamp::inspect(pdf);
    ASSERT_EQ(info.result, PdfStamp::Result::ok);
    ASSERT_EQ(info.pages.size(), kPages);
    // A4 is 595.28 by 841.89 points, and the tolerance of 1 covers rounding to whole points.
    EXPECT_NEAR(info.pages[0].width(), 595, 1);
    EXPECT_NEAR(info.pages[0].height(), 842, 1);

    // Locked with a password to open, and with an empty one (restrictions only): both refused.
    for (const char* user : {"secret", ""}) {
        const QString locked = QDir(folder).filePath(QStringLiteral("locked-%1.pdf").arg(QString::fromLatin1(user)));
        QPDF source;
        const QByteArray from = QFile::encodeName(pdf);
        const QByteArray to = QFile::encodeName(locked);
        source.processFile(from.constData());
        QPDFWriter writer(source, to.constData());
        // The user password comes first and the owner's second. With an empty user password,
        // viewers open the file without asking, but it is still encrypted, and that alone must be
        // enough for a refusal.
        writer.setR6EncryptionParameters(user, "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
        writer.write();
        EXPECT_EQ(PdfStamp::inspect(locked).result, PdfStamp::Result::encrypted) << user;
        const Signer::Outcome out = Signer::sign(*store, locked, 0, QRectF(10, 10, 100, 50), signature);
        EXPECT_EQ(out.result, PdfStamp::Result::encrypted) << user;
        EXPECT_EQ(out.message, "That PDF is locked with a password · unlock it first");
    }
    EXPECT_TRUE(store->log().isEmpty());
}

// A copy of `from` whose first page shows only its crop box, turned `turns` quarter turns.
void cropAndTurn(const QString& from, const QString& to, int turns) {
    QPDF doc;
    const QByteArray in = QFile::encodeName(from), out = QFile::encodeName(to);
    doc.processFile(in.constData());
    QPDFObjectHandle page = doc.getAllPages().front();
    // The box gives the lower-left and upper-right corners in points: 460 - 60 is 400 wide and 720
    // - 120 is 600 high.
    page.replaceKey("/CropBox", QPDFObjectHandle::parse("[60 120 460 720]"));
    // PDF turns pages clockwise in steps of 90 degrees, so 1, 2 and 3 turns become 90, 180 and
    // 270. With 0 the key is not touched.
    if (turns) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90 * turns));
    QPDFWriter writer(doc, out.constData());
    writer.write();
}

TEST_F(SignerTest, TheStampLandsUprightWhereItWasPlacedOnTheCroppedTurnedPage) {
    // The picture's top-left quarter is ink, the rest clear: it shows both where it is and which way up.
    QImage corner(120, 60, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the three quarters that are not drawn on must be
    // cleared first.
    corner.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) corner.setPixel(x, y, qRgb(0, 0, 160));
    const QRectF place(40, 50, 120, 60);  // points from the top-left of the page as shown
    // Half the placed size from its top-left corner: 60 by 30 pixels at (40, 50), the only part of
    // the box that should change.
    const QRect ink = QRectF(place.topLeft(), place.size() / 2).toAlignedRect();
    for (int turns = 0; turns < 4; ++turns) {
        const QString source = QDir(folder).filePath(QStringLiteral("turned-%1.pdf").arg(turns));
        cropAndTurn(pdf, source, turns);
        const QString signedCopy = QDir(folder).filePath(QStringLiteral("turned-%1-signed.pdf").arg(turns));
        // Stamps directly, without the store or the log, so the test can choose the picture and
        // the name of the copy.
        ASSERT_EQ(PdfStamp::stamp(source, 0, place, corner, signedCopy), PdfStamp::Result::ok);
        QPdfDocument shown;
        ASSERT_EQ(shown.load(source), QPdfDocument::Error::None);
        // An odd number of quarter turns swaps the sides, so the 400 by 600 crop is shown as 600
        // by 400.
        const QSizeF size = turns % 2 ? QSizeF(600, 400) : QSizeF(400, 600);
        EXPECT_EQ(shown.pagePointSize(0), size) << turns;
        EXPECT_EQ(PdfStamp::inspect(source).pages.value(0), size) << turns;
        const QImage before = render(source, 0), after = render(signedCopy, 0);
        ASSERT_EQ(before.size(), after.size());
        int inside = 0, outside = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    (ink.adjusted(-2, -2, 2, 2).contains(x, y) ? inside : outside)++;
        // The quarter has 60 * 30 = 1800 pixels, and more than 1350 of them must change. A stamp
        // turned or flipped would put its ink in another quarter, where it counts as outside.
        EXPECT_GT(inside, ink.width() * ink.height() * 3 / 4) << turns;
        EXPECT_EQ(outside, 0) << turns;
    }
}

// Each pass leaves its copy in the folder, so the next one gets a new name; out.copy tells which
// file to look at.
TEST_F(SignerTest, TheSignedCopyKeepsTheOriginalsPermissions) {
    for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0600)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(pdf).constData(), mode), 0);
        const Signer::Outcome out = Signer::sign(*store, pdf, 0, QRectF(10, 10, 100, 50), signature);
        ASSERT_EQ(out.result, PdfStamp::Result::ok) << out.message.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(out.copy).constData(), &st), 0);
        // The mask drops the bits for the file's type, so that only the permissions are compared.
        EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mode;
    }
}

TEST_F(SignerTest, APageTreeThatLoopsIsDamaged) {
    const QString looping = QDir(folder).filePath("looping.pdf");
    // Object 2, the page tree's root, lists itself as its second child, so a plain walk down the
    // tree would never end.
    ASSERT_TRUE(Files::writeAtomic(looping,
                                   "%PDF-1.4\n"
                                   "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                   "2 0 obj << /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >> endobj\n"
                                   "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                                   "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n"));
    const QStringList before = files();
    // Page 0 is the one real page, object 3, and would be found before the loop; the document is
    // refused all the same.
    const Signer::Outcome out = Signer::sign(*store, looping, 0, QRectF(10, 10, 100, 50), signature);
    EXPECT_EQ(out.result, PdfStamp::Result::damaged);
    EXPECT_EQ(out.message, "That PDF is damaged and can't be signed");
    EXPECT_EQ(files(), before);
}

}  // namespace
