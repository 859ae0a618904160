// The saved signatures and the signing log: a round trip through their files, damaged files set aside,
// and picture files kept only inside the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <nlohmann/json.hpp>

#include "core/Files.h"
#include "signing/SignStore.h"
#include "signing/SignatureArt.h"
#include "support/ManualClock.h"
#include "support/StoreFaults.h"
#include "support/TestHome.h"

namespace {

// Checks that signatures and log entries outlive the store that saved them. Tests fill a
// SignStore, or write its JSON files by hand, then open another store on the same folder: the two
// share nothing but the files, so what the second one reports was read from disk. Further tests
// feed in unknown roles, damaged files and a picture path that leads out of the folder, and the
// last renders each kind of signature to look for ink.
class SignStoreTest : public HomeTest {
protected:
    // Worked out on each call: a path kept in a member would be built with the fixture, before
    // SetUp has run.
    QString folder() const { return QDir(TestHome::root()).filePath("Signatures"); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }
    ManualClock clock;
};

TEST_F(SignStoreTest, SignaturesAndTheLogSurviveARestart) {
    Signature drawn;
    drawn.kind = Signature::Kind::drawn;
    drawn.pad = QSizeF(400, 200);
    // One stroke of two points and one of a single point, a dot, with 3.5 to show that fractions
    // survive the JSON.
    drawn.strokes = {{{1, 2}, {3.5, 4}}, {{10, 10}}};
    Signature typed;
    typed.kind = Signature::Kind::typed;
    typed.role = Signature::Role::initials;
    typed.text = "JC";
    typed.font = "Comic Neue";
    QImage photo(40, 20, QImage::Format_RGB32);
    photo.fill(Qt::white);
    // Sixty-four characters is the length of a SHA-256 in hex. They are lower case here so that
    // the lookup with 'A' below differs in case alone. The signature id is a new one that matches
    // none of the three signatures added.
    SignedCopy copy{QUuid::createUuid(), "a.pdf", "/docs/a (signed).pdf", clock.now(),
                    QUuid::createUuid(), 3,       QString(64, 'a')};
    {
        // This store is gone at the end of the block, so nothing held in its memory can help the
        // next one.
        SignStore store(folder());
        ASSERT_TRUE(store.add(drawn));
        ASSERT_TRUE(store.add(typed));
        ASSERT_TRUE(store.addPicture(photo, Signature::Role::initials));
        ASSERT_TRUE(store.record(copy));
    }
    SignStore again(folder());
    ASSERT_EQ(again.signatures().size(), 3);
    EXPECT_EQ(again.signatures()[0].kind, Signature::Kind::picture);  // newest first
    // The size comes from the saved picture file, not from the JSON entry, so this also shows that
    // the file was written and can be found again.
    EXPECT_EQ(again.picture(again.signatures()[0]).size(), QSize(40, 20));
    EXPECT_EQ(again.signatures()[1].text, "JC");
    EXPECT_EQ(again.signatures()[0].role, Signature::Role::initials);
    EXPECT_EQ(again.signatures()[1].role, Signature::Role::initials);
    // The drawn signature was added first and so comes last. Its role was never set, which makes
    // this a check of the default.
    EXPECT_EQ(again.signatures()[2].role, Signature::Role::signature);
    EXPECT_EQ(again.signatures()[2].strokes, drawn.strokes);
    EXPECT_EQ(again.signatures()[2].pad, drawn.pad);
    ASSERT_EQ(again.log().size(), 1);
    EXPECT_EQ(again.log()[0], copy);
    EXPECT_EQ(again.find(QString(64, 'A')), copy);  // either case

    // A copy, not a reference, because the id and the picture's file name are still needed once
    // remove() has changed the list.
    const Signature picture = again.signatures()[0];
    again.remove(picture.id);
    EXPECT_FALSE(QFile::exists(file(picture.picture)));
    // A third store reads the file afresh, so 2 shows that the removal was saved and not just made
    // in memory.
    EXPECT_EQ(SignStore(folder()).signatures().size(), 2);
}

// One valid entry is read with a different role each time, so the role alone decides whether it is
// accepted. An accepted entry must also come back equal after toJson() and fromJson().
TEST_F(SignStoreTest, ARoleIsReadWhereGivenAndASignatureWhereNot) {
    const nlohmann::json base = {{"id", "5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A11"},
                                 {"kind", "typed"},
                                 {"created", "2026-12-27T10:00:00Z"},
                                 {"text", "Jo"},
                                 {"font", "serif"}};
    struct Case {
        // None leaves the key out of the entry altogether, which is not the same as a JSON null.
        std::optional<nlohmann::json> role;
        std::optional<Signature::Role> read;  // none: the entry is refused
    };
    const QList<Case> cases = {
        {std::nullopt, Signature::Role::signature},  // written before initials were kept
        {"signature", Signature::Role::signature},
        {"initials", Signature::Role::initials},
        {"stamp", std::nullopt},
        {3, std::nullopt},
    };
    for (const Case& c : cases) {
        nlohmann::json entry = base;
        if (c.role) entry["role"] = *c.role;
        const std::optional<Signature> s = Signature::fromJson(entry);
        // A mismatch ends the test here, so *c.read below is reached only when both sides hold a
        // value.
        ASSERT_EQ(s.has_value(), c.read.has_value()) << entry.dump();
        if (s) {
            EXPECT_EQ(s->role, *c.read) << entry.dump();
            EXPECT_EQ(Signature::fromJson(s->toJson()), s);
        }
    }
}

// A later version's role costs this one nothing: the entry stays in the file as it was, and is not offered.
TEST_F(SignStoreTest, ASignatureOfARoleThisVersionDoesNotKnowIsKeptAndNotOffered) {
    // The other fields are the same valid ones for each entry, so only the role can keep one from
    // being offered.
    const auto entry = [](const char* id, const nlohmann::json& role) {
        return nlohmann::json{{"id", id},     {"kind", "typed"}, {"created", "2026-12-27T10:00:00Z"},
                              {"text", "Jo"}, {"font", "serif"}, {"role", role}};
    };
    // An unknown word, an empty string, a number and a null: four roles that can't be read, under
    // ids that differ in the last digit.
    const nlohmann::json later = nlohmann::json::array(
        {entry("5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A11", "witness"), entry("5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A12", ""),
         entry("5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A13", 7), entry("5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A14", nullptr)});
    // `later` stays as it is to serve as the expected value; the fifth entry, with a known role,
    // goes into the copy.
    nlohmann::json list = later;
    list.push_back(entry("5B0C3F52-8C4A-4E0B-9E5E-2A1D0C6F7A15", "initials"));
    QDir().mkpath(folder());
    ASSERT_TRUE(Files::writeAtomic(file("signatures.json"),
                                   QByteArray::fromStdString(nlohmann::json{{"signatures", list}}.dump())));
    SignStore store(folder());
    ASSERT_EQ(store.signatures().size(), 1);
    EXPECT_EQ(store.signatures()[0].role, Signature::Role::initials);
    EXPECT_TRUE(QDir(folder()).entryList({"*.unreadable-*"}, QDir::Files).isEmpty()) << "nothing set aside";

    Signature typed;
    typed.kind = Signature::Kind::typed;
    typed.text = "Jo Doe";
    // Adding makes the store write its file again, the moment at which entries it does not offer
    // could be lost. The count below is then 2: the initials and this one.
    ASSERT_TRUE(store.add(typed));
    EXPECT_EQ(SignStore(folder()).signatures().size(), 2);
    const auto saved = nlohmann::json::parse(Files::read(file("signatures.json")).value_or("{}").toStdString());
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& item : saved["signatures"])
        if (Signature::fromLaterVersion(item)) kept.push_back(item);
    // JSON arrays compare in order, so the four entries must keep their sequence as well as each
    // field.
    EXPECT_EQ(kept, later) << saved.dump();
}

TEST_F(SignStoreTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty) {
    QDir().mkpath(folder());
    for (const char* name : {"signatures.json", "signing-log.json"}) {
        // The file is closed at the end of each pass, so its text is on disk before the store
        // opens.
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The same text damages both files, each through its own key: the signature's id is not a
        // UUID, and the log is a number where a list belongs.
        f.write(R"({"signatures": [{"id": "not a uuid"}], "log": 7})");
    }
    SignStore store(folder());
    EXPECT_TRUE(store.signatures().isEmpty());
    EXPECT_TRUE(store.log().isEmpty());
    const QStringList aside = QDir(folder()).entryList(QDir::Files);
    // One name each means the damaged file was moved: a copy set aside would leave the old name
    // beside it and give 2.
    EXPECT_EQ(aside.filter("signatures").size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(aside.filter("signing-log").size(), 1) << aside.join(' ').toStdString();
    // The next save starts a fresh file.
    Signature typed;
    typed.kind = Signature::Kind::typed;
    typed.text = "Jo";
    ASSERT_TRUE(store.add(typed));
    EXPECT_EQ(SignStore(folder()).signatures().size(), 1);
}

TEST_F(SignStoreTest, EveryFaultOfEitherFileIsLoggedOnceAndNothingIsWrittenOverIt) {
    // A signature or a log entry that cannot be saved is refused: the user is told it was not kept.
    StoreFaults::check([this] { return file("signatures.json"); },
                       [this] {
                           // A new store on each call reads the file again. The result is true
                           // only if the signature was accepted and is the only one in the list.
                           SignStore store(folder());
                           Signature typed;
                           typed.kind = Signature::Kind::typed;
                           typed.text = "Jo";
                           return store.add(typed) && store.signatures().size() == 1;
                       },
                       StoreFaults::Unsaved::refused);
    StoreFaults::check([this] { return file("signing-log.json"); },
                       [this] {
                           SignStore store(folder());
                           return store.record({QUuid::createUuid(), "a.pdf", "/docs/a (signed).pdf", clock.now(),
                                                QUuid::createUuid(), 1, QString(64, 'b')}) &&
                                  store.log().size() == 1;
                       },
                       StoreFaults::Unsaved::refused);
}

TEST_F(SignStoreTest, APictureNamedOutsideTheFolderIsNeverRead) {
    QDir().mkpath(folder());
    QImage outside(10, 10, QImage::Format_RGB32);
    outside.fill(Qt::black);
    ASSERT_TRUE(outside.save(QDir(TestHome::root()).filePath("outside.png")));
    Signature s;
    s.kind = Signature::Kind::picture;
    // One step up from the folder lies the real picture just saved, so a null image can't be put
    // down to a missing file.
    s.picture = "../outside.png";
    SignStore store(folder());
    EXPECT_TRUE(store.picture(s).isNull());
}

TEST_F(SignStoreTest, EachKindRendersInkOnClearGround) {
    SignStore store(folder());
    Signature drawn;
    drawn.kind = Signature::Kind::drawn;
    drawn.pad = QSizeF(480, 240);
    drawn.strokes = {{{20, 200}, {120, 40}, {220, 200}}};
    Signature typed;
    typed.kind = Signature::Kind::typed;
    typed.role = Signature::Role::initials;
    typed.text = "JC";
    typed.font = "Comic Neue";
    QImage photo(60, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    for (int x = 5; x < 55; ++x) photo.setPixel(x, 15, qRgb(10, 10, 10));
    const std::optional<Signature> picture = store.addPicture(photo);
    ASSERT_TRUE(picture);
    for (const Signature& s : {drawn, typed, *picture}) {
        const QImage art = SignatureArt::render(s, store, 120);
        ASSERT_FALSE(art.isNull()) << Signature::kindName(s.kind).toStdString();
        EXPECT_EQ(qAlpha(art.pixel(0, 0)), 0) << Signature::kindName(s.kind).toStdString();
        int inked = 0;
        // Each comparison adds 0 or 1, so this counts the pixels that are more than half opaque
        // and passes over faint edges.
        for (int y = 0; y < art.height(); ++y)
            for (int x = 0; x < art.width(); ++x) inked += qAlpha(art.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << Signature::kindName(s.kind).toStdString();
    }
    Signature blank;
    blank.kind = Signature::Kind::typed;
    // Spaces leave no ink, and the result is a null image, not an empty picture.
    blank.text = "   ";
    EXPECT_TRUE(SignatureArt::render(blank, store).isNull());
}

}  // namespace
