#pragma once
// A fixture for the tests of the clean-up passes: a fresh home, the manual clock, an on-device model that
// is not there (so every model call goes to the local engine, or nowhere), and a stand-in Ollama the
// program is pointed at, whose chat answers the tests script, and no box text or screen terms from an
// earlier test. Link the passes' target.
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include "cleanup/PromptRules.h"
#include "model/LocalModel.h"
#include "support/ManualClock.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

class ModelPassTest : public HomeTest {
protected:
    void SetUp() override {
        QCoreApplication::processEvents();
        HomeTest::SetUp();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        Cleaner::setBoxContext(std::nullopt);
        Cleaner::setMirrorTerms({});
        ollama.install();
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        qunsetenv("PARLUNE_ENGINE");
        LocalModel::resetForTests();
        Cleaner::setBoxContext(std::nullopt);
        Cleaner::setMirrorTerms({});
    }

    // Finds the stand-in Ollama: the local engine is now known.
    void useOllama() {
        LocalModel::check();
        ASSERT_EQ(LocalModel::backend(), LocalModel::Backend::ollama);
    }

    // The chat replies, one per request (the last repeated), each a record whose one field `field`
    // holds the given text.
    void answers(const QStringList& texts, const char* field = "text") {
        QStringList replies;
        for (const QString& text : texts)
            replies << QString::fromStdString(nlohmann::json({{field, text.toStdString()}}).dump());
        ollama.replies(replies);
    }

    QList<StandInServer::Recorded> chats() const { return ollama.requests(QStringLiteral("/api/chat")); }

    // The system or the user message of every chat so far, in order.
    QStringList messages(int index) const {
        QStringList out;
        for (const StandInServer::Recorded& chat : chats()) {
            const nlohmann::json body = chat.json();
            out << QString::fromStdString(body["messages"][index]["content"].get<std::string>());
        }
        return out;
    }
    QStringList systemMessages() const { return messages(0); }
    QStringList userMessages() const { return messages(1); }

    // The answer budget each chat asked the engine for.
    QList<int> tokenLimits() const {
        QList<int> out;
        for (const StandInServer::Recorded& chat : chats()) out << chat.json()["options"]["num_predict"].get<int>();
        return out;
    }

    // The log lines that start with `prefix`.
    static QStringList logLinesStarting(const QString& prefix) {
        QStringList out;
        for (const QString& line : TestHome::logLines())
            if (line.startsWith(prefix)) out << line;
        return out;
    }

    ManualClock clock;
    ScriptedOnDeviceModel device{false};
    StandInOllama ollama;
};
