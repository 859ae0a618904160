#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "cleanup/SnippetStore.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "support/TestHome.h"

using SnippetStoreTest = HomeTest;

namespace {

QString path() { return Paths::file("shortcuts.json"); }

Snippet snip(const QString& trigger, const QString& text) { return Snippet{Uuid::make(), trigger, text}; }

// A store that keeps its list in memory only.
std::unique_ptr<SnippetStore> memoryStore(const QList<Snippet>& items) {
    auto store = std::make_unique<SnippetStore>(path());
    store->setTesting(true);
    store->setItems(items);
    return store;
}

QStringList asideFiles() { return QDir(Paths::dir()).entryList({"shortcuts.unreadable-*.json"}, QDir::Files); }

}  // namespace

TEST_F(SnippetStoreTest, NormalFormKeepsLettersDigitsAndSingleSpaces) {
    const std::pair<QString, QString> cases[] = {
        {"My Address", "my address"},
        {"e-mail sign-off", "email signoff"},
        {"  it's\tthe  Café №5 ", "itsthe café 5"},  // the tab goes without a space; № is no letter
        {"line one\nline two", "line oneline two"},
        {"!!!", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SnippetStore::norm(in), out) << in.toStdString();
}

TEST_F(SnippetStoreTest, AWholeUtteranceNamesATrigger) {
    const Snippet address = snip("My address", "1 Long Street");
    const Snippet mail = snip("e-mail sign-off", "Cheers");
    const auto store = memoryStore({snip("", "never"), address, snip("my-address", "second"), mail});
    const std::pair<const char*, std::optional<Snippet>> cases[] = {
        {"my address", address},
        {"Um, my address.", address},
        {"insert my address", address},
        {"Type my address!", address},
        {"insert paste my address", address},  // lead words in table order both go
        {"my address please", std::nullopt},
        {"paste insert my address", std::nullopt},  // "insert" after "paste" stays
        {"email sign off", std::nullopt},
        {"email signoff", mail},
        {"", std::nullopt},
        {"insert", std::nullopt},
    };
    for (const auto& [utterance, expected] : cases) EXPECT_EQ(store->whole(utterance), expected) << utterance;
}

TEST_F(SnippetStoreTest, ExpansionReplacesWholeMultiWordTriggersLongestFirst) {
    const auto store = memoryStore({
        snip("my address", "1 Long St"),
        snip("my address at work", "Level 3, 9 Work Rd"),
        snip("sig", "— Sam"),
        snip("price tag", "$1 \\1 costs"),
        snip("sign off", "Regards, sig home"),
        snip("sig home", "Sam at home"),
    });
    const std::pair<const char*, const char*> cases[] = {
        {"send it to my address at work today", "send it to Level 3, 9 Work Rd today"},
        {"my addresses are old", "my addresses are old"},
        {"MY ADDRESS, please", "1 Long St, please"},
        {"my  address", "my  address"},
        {"my address.my address", "1 Long St.1 Long St"},
        {"love sig", "love sig"},
        {"the price tag", "the $1 \\1 costs"},
        // a shorter trigger inside an earlier expansion is expanded too
        {"sign off", "Regards, Sam at home"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(store->expand(in), QString(out)) << in;
}

TEST_F(SnippetStoreTest, TheFileIsWrittenWholeAndReadBack) {
    QList<Snippet> items = {snip("my address", "1 Long Street\nSpringfield"), snip("sig", "Sam \"S\" Lee")};
    {
        SnippetStore store(path());
        EXPECT_TRUE(store.items().isEmpty());
        QSignalSpy changed(&store, &SnippetStore::itemsChanged);
        store.setItems(items);
        EXPECT_EQ(changed.count(), 1);
    }
    const QString written = QString::fromUtf8(*Files::read(path()));
    EXPECT_TRUE(written.startsWith("[\n  {\n    \"id\": \"" + Uuid::text(items[0].id) + "\","))
        << written.toStdString();
    EXPECT_EQ(SnippetStore(path()).items(), items);

    // Keys in any order are read; the file is then rewritten in the program's own form.
    const QString id = Uuid::text(items[0].id).toLower();
    ASSERT_TRUE(Files::writeAtomic(path(), ("[{\"text\":\"t\",\"trigger\":\"a b\",\"id\":\"" + id + "\"}]").toUtf8()));
    const SnippetStore reread(path());
    ASSERT_EQ(reread.items().size(), 1);
    EXPECT_EQ(reread.items()[0], (Snippet{items[0].id, "a b", "t"}));
    EXPECT_EQ(*Files::read(path()), SnippetFile::encode(reread.items()));

    SnippetStore trial(path());
    trial.setTesting(true);
    trial.setItems({});
    EXPECT_EQ(SnippetStore(path()).items().size(), 1);  // a testing store never writes
}

TEST_F(SnippetStoreTest, TheAllZeroIdIsAnIdLikeAnyOther) {
    const QByteArray file = R"([{"id":"00000000-0000-0000-0000-000000000000","trigger":"sig","text":"Sam"}])";
    ASSERT_TRUE(Files::writeAtomic(path(), file));
    SnippetStore store(path());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items()[0], (Snippet{QUuid(), "sig", "Sam"}));
    store.setItems(store.items());
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_EQ(SnippetStore(path()).items(), store.items());
}

TEST_F(SnippetStoreTest, AnUndecodableFileIsSetAsideBeforeTheNextSave) {
    const QByteArray damaged = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","trigger":"my address"}])";
    const QByteArray cases[] = {damaged, "not json", R"({"id":"x"})",
                                R"([{"id":"not-a-uuid","trigger":"a","text":"b"}])"};
    for (const QByteArray& bytes : cases) {
        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(path(), bytes));
        SnippetStore store(path());
        EXPECT_TRUE(store.items().isEmpty());
        EXPECT_EQ(*Files::read(path()), bytes);  // left alone while nothing changes
        EXPECT_TRUE(asideFiles().isEmpty());

        const QList<Snippet> fresh = {snip("sign off", "Cheers")};
        store.setItems(fresh);
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1) << bytes.toStdString();
        EXPECT_EQ(*Files::read(QDir(Paths::dir()).filePath(aside[0])), bytes);
        EXPECT_EQ(SnippetStore(path()).items(), fresh);
        EXPECT_TRUE(TestHome::logLines().last().contains("shortcuts.json wouldn't read"));
    }
}
