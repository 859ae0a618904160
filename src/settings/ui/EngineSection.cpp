#include "settings/ui/EngineSection.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/Settings.h"
#include "core/Workers.h"
#include "linux/speech/WhisperServer.h"
#include "look/TextLook.h"
#include "meetings/AudioRetention.h"
#include "model/BuiltInEngine.h"
#include "model/LocalModel.h"
#include "model/ModelDownloader.h"
#include "platform/SpeechModels.h"

namespace {

const QString builtInModelKey = QStringLiteral("builtInModel");
const QString engineKey = QStringLiteral("engine");
const QString whisperModelKey = QStringLiteral("whisperModel");
const QString whisperBinaryKey = QStringLiteral("whisperBinary");

struct EngineChoice {
    QString value;
    QString title;
};
const QList<EngineChoice>& engines() {
    static const QList<EngineChoice> rows = {
        {QStringLiteral("auto"), QStringLiteral("Built-in, or Ollama when it's running")},
        {QStringLiteral("ollama"), QStringLiteral("Ollama")},
    };
    return rows;
}

bool installed(const ModelChoice& model) {
    return QFileInfo(BuiltInEngine::modelsDir() + QLatin1Char('/') + model.file).isFile();
}

QLabel* small(QWidget* parent, bool secondary = true) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextLook::font(11));
    l->setWordWrap(true);
    if (secondary) TextLook::setColor(l, TextLook::secondary(parent));
    return l;
}

}  // namespace

QString EngineSection::caption(const ModelChoice& model, quint64 physicalBytes) {
    const double gib = double(physicalBytes) / (1024.0 * 1024.0 * 1024.0);
    return QString::asprintf("%.1f GB", double(model.bytes) / 1'000'000'000.0) + QStringLiteral(" download, once · ") +
           model.licence + QStringLiteral(" · for computers with ") + QString::number(model.minRAMGB) +
           QStringLiteral(" GB+ memory (this computer: ") + QString::number(qint64(std::llround(gib))) +
           QStringLiteral(" GB)");
}

QString EngineSection::speechCaption(const SpeechModel& model) {
    return QString::number(qint64(std::llround(double(model.bytes) / 1'000'000.0))) +
           QStringLiteral(" MB download, once · MIT");
}

QString EngineSection::whisperText(const std::optional<QString>& binary) {
    // A long path wraps at its slashes instead of widening the page.
    const auto path = [](QString p) { return p.replace(QLatin1Char('/'), QStringLiteral("/\u200B")); };
    const QString better = QStringLiteral("Hears you far better than the recogniser Parlune comes with. ");
    if (binary)
        return better + QStringLiteral("Parlune runs it with ") + path(*binary) +
               QStringLiteral(": download a model below and dictations use it.");
    return better +
           QStringLiteral("It needs whisper.cpp's whisper-server program, which Debian doesn't package: build it from "
                          "whisper.cpp's sources. Parlune looks for it where the whisperBinary setting says, then "
                          "beside Parlune in ") +
           path(QCoreApplication::applicationDirPath()) +
           QStringLiteral(", then on PATH. Its models are offered here once it is found.");
}

QString EngineSection::progressText(double progress, qint64 total) {
    const double p = std::clamp(progress, 0.0, 1.0);
    return AudioRetention::byteCount(qint64(p * double(total))) + QStringLiteral(" of ") +
           AudioRetention::byteCount(total) + QStringLiteral(" · ") + QString::number(int(p * 100)) +
           QStringLiteral("%");
}

EngineSection::EngineSection(QWidget* parent)
    : EngineSection(ModelChoice::all(), ModelChoice::physicalMemory(), parent) {}

EngineSection::EngineSection(const QList<ModelChoice>& models, quint64 physicalBytes, QWidget* parent)
    : SetSection(QStringLiteral("Engine"), parent) {
    engine_ = new QComboBox;
    for (const EngineChoice& e : engines()) engine_->addItem(e.title, e.value);
    engine_->setAccessibleName(QStringLiteral("Engine"));
    connect(engine_, &QComboBox::activated, this, [this](int index) {
        Settings::shared().set(engineKey, engine_->itemData(index).toString());
        Workers::start([] { LocalModel::check(); });
    });
    auto* engineRow =
        new SetRow(QStringLiteral("Engine"),
                   QStringLiteral("The language model that tidies your words runs on this computer."), engine_);
    inUse_ = small(engineRow);
    add(engineRow);
    add(inUse_);
    inUse_->setContentsMargins(16, 0, 16, 8);
    speech_ = small(this, false);
    speech_->setAccessibleName(QStringLiteral("Speech engine"));
    TextLook::setColor(speech_, QColor(0xE6, 0x7E, 0x22));
    add(speech_);
    speech_->setContentsMargins(16, 0, 16, 8);

    const ModelChoice& recommended = ModelChoice::recommendedFor(physicalBytes);
    for (const ModelChoice& m : models)
        addRow(m, m.name + (m.id == recommended.id ? QStringLiteral(" · recommended for this computer") : QString()),
               caption(m, physicalBytes));

    add(new SetRow(QStringLiteral("Ollama"), QStringLiteral("Already run Ollama? Parlune uses it at ") +
                                                 LocalModel::ollamaBase() + QStringLiteral(" with ") +
                                                 LocalModel::ollamaModel() +
                                                 QStringLiteral(", on this computer like the built-in engine.")));

    // Whisper: what it needs and where it is looked for, then its models once the program is there.
    whisper_ = new SetRow(QStringLiteral("Whisper speech recognition"), QString());
    add(whisper_);
    for (const SpeechModel& m : SpeechModels::all())
        addRow(ModelChoice::speech(m),
               m.name + (m.id == SpeechModels::standard().id ? QStringLiteral(" · recommended") : QString()),
               speechCaption(m));

    connect(&ModelDownloader::shared(), &ModelDownloader::changed, this, &EngineSection::refresh);
    connect(&BuiltInEngine::shared(), &BuiltInEngine::changed, this, &EngineSection::refresh);
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == builtInModelKey) BuiltInEngine::shared().stop();  // the next request starts the new model
        if (key == builtInModelKey || key == engineKey || key == whisperModelKey || key == whisperBinaryKey) refresh();
    });
    refresh();
}

void EngineSection::showEvent(QShowEvent* event) {
    SetSection::showEvent(event);
    refresh();  // a speech server program put in place since
}

void EngineSection::addRow(const ModelChoice& m, const QString& title, const QString& detail) {
    Row r;
    r.model = m;
    auto* control = new QWidget;
    auto* col = new QVBoxLayout(control);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    r.state = small(control);
    buttons->addWidget(r.state);
    r.download = new QPushButton(QStringLiteral("Download"), control);
    r.cancel = new QPushButton(QStringLiteral("Cancel"), control);
    r.use = new QPushButton(QStringLiteral("Use"), control);
    buttons->addWidget(r.download);
    buttons->addWidget(r.cancel);
    buttons->addWidget(r.use);
    col->addLayout(buttons);
    r.bar = new QProgressBar(control);
    r.bar->setRange(0, 1000);
    r.bar->setTextVisible(false);
    r.bar->setFixedWidth(200);
    col->addWidget(r.bar, 0, Qt::AlignRight);
    r.progress = small(control);
    r.progress->setAlignment(Qt::AlignRight);
    col->addWidget(r.progress, 0, Qt::AlignRight);
    r.error = small(control, false);
    r.error->setMaximumWidth(260);
    r.error->setAlignment(Qt::AlignRight);
    TextLook::setColor(r.error, QColor(0xE6, 0x7E, 0x22));
    col->addWidget(r.error, 0, Qt::AlignRight);

    r.row = new SetRow(title, detail, control);
    connect(r.download, &QPushButton::clicked, this, [m] { ModelDownloader::shared().start(m, false); });
    connect(r.cancel, &QPushButton::clicked, this, [] { ModelDownloader::shared().cancel(); });
    connect(r.use, &QPushButton::clicked, this, [m] {
        Settings::shared().set(m.forSpeech ? whisperModelKey : builtInModelKey, m.id);
    });
    add(r.row);
    rows_ << r;
}

void EngineSection::refresh() {
    const QString engine = Settings::shared().string(engineKey, QStringLiteral("auto"));
    engine_->setCurrentIndex(engine == QLatin1String("ollama") ? 1 : 0);
    const std::optional<ModelChoice> running = BuiltInEngine::shared().installed();
    // Which engine answered at the last check, and why Ollama's address was passed over if it was.
    QString answered = LocalModel::backend() == LocalModel::Backend::ollama
                           ? QStringLiteral("Ollama answers at ") + LocalModel::ollamaBase() +
                                 QStringLiteral(" with ") + LocalModel::ollamaModel() + QStringLiteral(".")
                       : running ? QStringLiteral("The built-in engine runs ") + running->name + QStringLiteral(".")
                                 : QStringLiteral("No model is downloaded yet.");
    if (const std::optional<QString> refused = LocalModel::ollamaRefused())
        answered += QStringLiteral(" Not using Ollama's address: ") + *refused + QStringLiteral(".");
    inUse_->setText(answered);
    // Whisper is offered because its program and a model are there; when it cannot start, dictations go
    // to PocketSphinx and this says why.
    // Where it runs on the shared loopback, its secret path is on a command line every account can read.
    // Read once: this runs at every step of a download, and each read looks for the program and its models.
    const std::optional<QString> whisperBinary = WhisperServer::shared().binary();
    const std::optional<SpeechModel> hearing = WhisperServer::shared().installed();
    const bool whisperCanRun = whisperBinary && hearing;
    const std::optional<QString> whisperProblem = whisperCanRun ? WhisperServer::shared().problem() : std::nullopt;
    const std::optional<QString> shared =
        whisperCanRun && !whisperProblem ? WhisperServer::shared().sharedLoopback() : std::nullopt;
    speech_->setVisible(whisperProblem || shared);
    speech_->setText(whisperProblem ? QStringLiteral("Whisper could not start: ") + *whisperProblem
                     : shared       ? QStringLiteral("Other accounts on this computer can use the speech server while "
                                                           "Parlune runs: it shares this computer's loopback, because ") +
                                    *shared + QLatin1Char('.')
                              : QString());
    const ModelDownloader& d = ModelDownloader::shared();
    const bool busy = d.downloading().has_value() || d.verifying();
    whisper_->setDescription(whisperText(whisperBinary));
    for (const Row& r : rows_) {
        const bool mine = d.downloading() && d.downloading()->id == r.model.id;
        const bool have = installed(r.model);
        const bool inUse = have && (r.model.forSpeech ? hearing && hearing->id == r.model.id
                                                      : running && running->id == r.model.id);
        // A speech model is offered once the program that runs it is found: it is no use without it.
        if (r.model.forSpeech) r.row->setVisible(whisperBinary || mine);
        r.download->setVisible(!have && !mine);
        r.download->setEnabled(!busy);
        r.cancel->setVisible(mine && !d.verifying());
        r.use->setVisible(have && !inUse);
        r.bar->setVisible(mine);
        r.progress->setVisible(mine);
        if (mine) {
            r.bar->setValue(int(std::clamp(d.progress(), 0.0, 1.0) * 1000));
            r.progress->setText(d.verifying() ? QStringLiteral("Checking the download…")
                                              : progressText(d.progress(), r.model.bytes));
        }
        r.state->setVisible(have);
        r.state->setText(inUse ? QStringLiteral("Installed · in use") : QStringLiteral("Installed"));
        // The downloader keeps one error, that of the last download.
        const bool failedHere = !mine && !have && d.error() && lastFailed_ == r.model.id;
        r.error->setVisible(failedHere);
        r.error->setText(failedHere ? *d.error() : QString());
        if (mine) lastFailed_ = r.model.id;
    }
}
