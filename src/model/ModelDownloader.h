#pragma once
// Fetches a model file (the language models of the catalogue, the speech server's models) into the
// models folder: first from our model mirror when one is set, then from the model host, checks the
// finished file against the published digest (SHA-256, or SHA-1 where that is all the publisher gives)
// and only then moves it to the name the engine looks for. Transfers and the digest run on worker
// threads; every published field changes on the event loop, where `changed()` tells the settings pages
// to redraw. The mirror's and the host's addresses are the settings `modelMirror` (empty unless we
// run a mirror: then the host is asked first) and `modelHost`.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <stop_token>

#include "core/Http.h"
#include "model/ModelChoice.h"

class ModelDownloader : public QObject {
    Q_OBJECT
public:
    static ModelDownloader& shared();

    // Starts downloading `model` (from the model host when `huggingFace`, else from the mirror). Does
    // nothing while a transfer runs or a finished file is being checked, or when the file is present.
    void start(const ModelChoice& model, bool huggingFace = false);
    // Stops the running transfer; its partial file is removed.
    void cancel();

    // The file's SHA-256 as 64 lower-case hex digits, read in 8 MiB pieces; none when it cannot be opened.
    static std::optional<QString> sha256(const QString& path);
    // The same with SHA-1 (40 digits).
    static std::optional<QString> sha1(const QString& path);
    // True when the file's digest is the one published for `model`.
    static bool matches(const QString& path, const ModelChoice& model);

    // Published state (event loop).
    std::optional<ModelChoice> downloading() const { return downloading_; }
    bool verifying() const { return verifying_; }
    double progress() const { return progress_; }
    std::optional<QString> error() const { return error_; }
    // The part of a transfer done, in [0, 1], from the bytes received and the total the host announced;
    // a total it did not announce (0), or announced wrong (negative, below what came), is taken from the
    // catalogue's `bytes`.
    static double fraction(qint64 received, qint64 expected, qint64 bytes);
    // What the user is told when a transfer ends without a reply of the kind given.
    static QString failureText(Http::Fault fault);

    // The mirror's and the host's base addresses (settings, with the defaults).
    static QString mirrorBase();
    static QString hostBase();
    // Where `model` is fetched from: the mirror keeps the host's file names under "/qwen/" (language
    // models) or "/whisper/" (speech models).
    static QString address(const ModelChoice& model, bool huggingFace);

signals:
    void changed();

protected:
    ModelDownloader();

private:
    struct Transfer;
    void transfer(std::shared_ptr<Transfer> transfer);
    void finished(int run, long status, const QString& file);
    // A transfer that ended without a reply: `reason` goes to the log, words for its kind to the user.
    void failed(int run, Http::Fault fault, const QString& reason);
    void checked(const ModelChoice& model, qint64 size, bool good);
    bool fallBack(const ModelChoice& model, const QString& reason);
    void setProgress(int run, double fraction);

    std::optional<ModelChoice> downloading_;
    bool verifying_ = false;
    double progress_ = 0;
    std::optional<QString> error_;

    bool fromHuggingFace_ = false;
    int run_ = 0;  // the running transfer's number; a report of an older one is stale
    std::shared_ptr<Transfer> task_;
    QThreadPool pool_;
};
