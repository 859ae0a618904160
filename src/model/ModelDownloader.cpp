#include "model/ModelDownloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

#include "core/Http.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "digest/Digest.h"
#include "model/BuiltInEngine.h"
#include "model/LocalModel.h"
#include "model/PrivacyLedger.h"

namespace {

constexpr double transferLimit = 24 * 3600;  // the whole call; a stalled one ends far sooner
constexpr double stallLimit = 60;
constexpr qint64 kSizeMargin = 1024 * 1024;  // over the catalogue's size, at least (1 % for large files)

QString partFile() { return QDir(BuiltInEngine::modelsDir()).filePath(QStringLiteral("download.part")); }

QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

}  // namespace

struct ModelDownloader::Transfer {
    int run = 0;
    QString url;
    qint64 bytes = 0;  // the catalogue's size
    std::stop_source stop;
};

ModelDownloader::ModelDownloader() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

ModelDownloader& ModelDownloader::shared() {
    static ModelDownloader* own = new ModelDownloader();  // lives until exit
    return *own;
}

QString ModelDownloader::mirrorBase() {
    return withoutTrailingSlash(Settings::shared().string(QStringLiteral("modelMirror")).trimmed());
}

QString ModelDownloader::hostBase() {
    return withoutTrailingSlash(
        Settings::shared().string(QStringLiteral("modelHost"), QStringLiteral("https://huggingface.co")));
}

QString ModelDownloader::address(const ModelChoice& model, bool huggingFace) {
    if (huggingFace) {
        // The catalogue's address with the host's own base in front of its path.
        return hostBase() + model.url.path(QUrl::FullyEncoded) +
               (model.url.hasQuery() ? QLatin1Char('?') + model.url.query(QUrl::FullyEncoded) : QString());
    }
    return mirrorBase() + (model.forSpeech ? QStringLiteral("/whisper/") : QStringLiteral("/qwen/")) +
           model.url.fileName(QUrl::FullyEncoded);
}

void ModelDownloader::start(const ModelChoice& model, bool huggingFace) {
    // One file at a time, and none while a finished one is being checked: "download.part" is never
    // replaced under the digest.
    if (downloading_ || verifying_) return;
    if (QFileInfo::exists(QDir(BuiltInEngine::modelsDir()).filePath(model.file))) return;
    if (mirrorBase().isEmpty()) huggingFace = true;  // no mirror of our own: straight to the host
    error_.reset();
    progress_ = 0;
    downloading_ = model;
    fromHuggingFace_ = huggingFace;

    auto job = std::make_shared<Transfer>();
    job->run = ++run_;
    job->url = address(model, huggingFace);
    job->bytes = model.bytes;
    task_ = job;
    pool_.start([this, job] { transfer(job); });
    slog(QStringLiteral("downloading ") + model.name + QString::asprintf(" (%.1f GB)", model.bytes / 1e9) +
         QStringLiteral(" from ") + (huggingFace ? QStringLiteral("Hugging Face") : QStringLiteral("our copy")));
    emit changed();
}

void ModelDownloader::cancel() {
    if (task_) task_->stop.request_stop();
    task_.reset();
    ++run_;  // whatever the cancelled transfer still reports is stale
    downloading_.reset();
    emit changed();
}

// Worker thread: the transfer into a file of its own in the models folder (so the move to
// "download.part" is a rename on the same disk); a cancelled or failed transfer leaves nothing behind.
void ModelDownloader::transfer(std::shared_ptr<Transfer> job) {
    QTemporaryFile file(QDir(BuiltInEngine::modelsDir()).filePath(QStringLiteral("download-XXXXXX.tmp")));
    const int run = job->run;
    if (!file.open()) {
        const QString reason = QStringLiteral("couldn't open a file in the models folder: ") + file.errorString();
        QMetaObject::invokeMethod(
            this, [this, run, reason] { failed(run, Http::Fault::refused, reason); }, Qt::QueuedConnection);
        return;
    }
    Http::Request request;
    request.url = job->url;
    request.timeout = transferLimit;
    request.stallTimeout = stallLimit;
    request.followRedirects = true;
    // A host may send no more than the catalogue's size and a little: a wrong file is never kept long.
    request.maxDownload = job->bytes + std::max<qint64>(kSizeMargin, job->bytes / 100);
    request.stop = job->stop.get_token();
    request.write = [&file](const char* data, qint64 size) { return file.write(data, size) == size; };
    int shown = -1;  // progress in thousandths, so the event loop hears of changes, not of every piece
    request.progress = [this, run, &shown, bytes = job->bytes](qint64 received, qint64 expected) {
        const double done = fraction(received, expected, bytes);
        const int now = int(1000.0 * done);
        if (now == shown) return;
        shown = now;
        QMetaObject::invokeMethod(
            this, [this, run, done] { setProgress(run, done); }, Qt::QueuedConnection);
    };
    const Http::Reply reply = Http::send(request);
    const bool written = file.flush();
    file.close();
    if (job->stop.stop_requested()) return;  // cancelled: the file goes with `file`
    if (!reply.delivered || !written) {
        const Http::Fault fault = written ? reply.fault : Http::Fault::refused;
        const QString reason = written ? reply.error : QStringLiteral("couldn't write to the models folder");
        QMetaObject::invokeMethod(
            this, [this, run, fault, reason] { failed(run, fault, reason); }, Qt::QueuedConnection);
        return;
    }
    file.setAutoRemove(false);  // the event loop takes it over
    const QString path = file.fileName();
    const long status = reply.status;
    QMetaObject::invokeMethod(
        this, [this, run, status, path] { finished(run, status, path); }, Qt::QueuedConnection);
}

double ModelDownloader::fraction(qint64 received, qint64 expected, qint64 bytes) {
    const qint64 total = expected > 0 && expected >= received ? expected : bytes;
    if (total <= 0 || received <= 0) return 0;
    return std::min(1.0, double(received) / double(total));
}

void ModelDownloader::setProgress(int run, double fraction) {
    if (run != run_) return;
    progress_ = fraction;
    emit changed();
}

void ModelDownloader::finished(int run, long status, const QString& file) {
    const QString part = partFile();
    if (verifying_) {
        // Another file is being checked in "download.part": this late one never takes its place.
        QFile::remove(file);
        return;
    }
    QFile::remove(part);
    const bool moved = QFile::rename(file, part);
    if (!moved) QFile::remove(file);
    if (run != run_ || !downloading_) return;  // cancelled meanwhile: left alone
    task_.reset();
    const ModelChoice model = *downloading_;
    const qint64 size = moved ? QFileInfo(part).size() : 0;

    if (moved && status == 200 && size > model.bytes / 2) {
        verifying_ = true;
        downloading_.reset();
        emit changed();
        Workers::start([this, model, part, size] {
            const bool good = matches(part, model);
            QMetaObject::invokeMethod(
                this, [this, model, size, good] { checked(model, size, good); }, Qt::QueuedConnection);
        });
        return;
    }
    QFile::remove(part);
    downloading_.reset();
    const QString code = QString::number(status);
    if (!fallBack(model, QStringLiteral("status ") + code))
        error_ = QStringLiteral("Download didn't finish (status ") + code + QStringLiteral("). Try again.");
    emit changed();
}

void ModelDownloader::failed(int run, Http::Fault fault, const QString& reason) {
    if (run != run_) return;  // a cancelled transfer's report
    task_.reset();
    QString name;
    if (downloading_) {
        const ModelChoice model = *downloading_;
        name = model.name;
        downloading_.reset();
        if (fallBack(model, reason)) return;
    }
    slog(QStringLiteral("model download failed (") + reason + QStringLiteral(")") +
         (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
    error_ = failureText(fault);
    emit changed();
}

QString ModelDownloader::failureText(Http::Fault fault) {
    switch (fault) {
        case Http::Fault::unreachable:
            return QStringLiteral("Couldn't reach the download site. Check the connection and try again.");
        case Http::Fault::timedOut:
        case Http::Fault::broken:
            return QStringLiteral("The download stopped before it finished. Check the connection and try again.");
        case Http::Fault::insecure:
            return QStringLiteral(
                "Couldn't make a safe connection to the download site, so nothing was "
                "downloaded. Try again later.");
        case Http::Fault::tooLong:
            return QStringLiteral(
                "The download site sent more than the model's size, so it wasn't kept. "
                "Try again later.");
        case Http::Fault::refused:
            return QStringLiteral(
                "Couldn't save the download in the models folder. Check there is room on the "
                "disk and try again.");
        case Http::Fault::none:
        case Http::Fault::stopped:
        case Http::Fault::other:
            break;
    }
    return QStringLiteral("The download didn't finish. Try again.");
}

void ModelDownloader::checked(const ModelChoice& model, qint64 size, bool good) {
    verifying_ = false;
    const QString part = partFile();
    const QString target = QDir(BuiltInEngine::modelsDir()).filePath(model.file);
    if (good) {
        // rename() replaces an earlier file of that name in one step.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            // Not in place means not downloaded: nothing counted, nothing claimed.
            QFile::remove(part);
            slog(QStringLiteral("model download couldn't be put in place: ") + model.name);
            error_ = QStringLiteral("The download couldn't be saved in the models folder. Try again.");
            emit changed();
            return;
        }
        PrivacyLedger::shared().recordDownload(size);
        slog(QStringLiteral("downloaded + verified ") + model.name);
        emit changed();
        // A language model changes the engine choice; a speech model is picked up by the next dictation.
        if (!model.forSpeech)
            Workers::start([] {
                LocalModel::check();
                LocalModel::warm();
            });
        return;
    }
    QFile::remove(part);
    slog(QStringLiteral("model download failed its checksum: ") + model.name);
    if (!fallBack(model, QStringLiteral("checksum")))
        error_ = QStringLiteral("The download didn't match the published file, so it wasn't used. Try again.");
    emit changed();
}

bool ModelDownloader::fallBack(const ModelChoice& model, const QString& reason) {
    if (fromHuggingFace_) return false;
    slog(QStringLiteral("model download from our copy failed (") + reason + QStringLiteral("), trying Hugging Face"));
    downloading_.reset();
    start(model, true);
    return true;
}

std::optional<QString> ModelDownloader::sha256(const QString& path) { return Digest::sha256(path); }

std::optional<QString> ModelDownloader::sha1(const QString& path) { return Digest::sha1(path); }

bool ModelDownloader::matches(const QString& path, const ModelChoice& model) {
    // The stronger digest whenever the publisher gives it; a model with neither never passes.
    if (!model.sha256.isEmpty()) return sha256(path) == model.sha256;
    if (!model.sha1.isEmpty()) return sha1(path) == model.sha1;
    return false;
}
