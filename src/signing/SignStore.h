#pragma once
// The "Signatures" folder in the data folder: "signatures.json" with the saved signatures (and the
// pictures they use), and "signing-log.json" with every signed copy Parlune wrote, by which a copy is
// later verified. Both files are written whole and atomically; one that cannot be read is set aside and
// the store starts empty (and is not saved over when it could not be set aside). A signature of a role a
// later version added is kept in the file as it is, and not offered. Event loop only.
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "signing/Signature.h"

class SignStore : public QObject {
    Q_OBJECT
public:
    static SignStore& shared();
    // A store on an explicit folder (tests). Loads it at once.
    explicit SignStore(QString folder, QObject* parent = nullptr);

    const QString& folder() const { return folder_; }
    // Newest first.
    const QList<Signature>& signatures() const { return signatures_; }
    std::optional<Signature> signature(const QUuid& id) const;
    // Oldest first.
    const QList<SignedCopy>& log() const { return log_; }

    // Saves `signature` (a new id and time when it has none); false when it could not be written.
    bool add(Signature signature);
    // Keeps `picture` as a PNG in the folder and saves a picture signature (or initials) that uses it.
    std::optional<Signature> addPicture(const QImage& picture, Signature::Role role = Signature::Role::signature);
    void remove(const QUuid& id);
    // The picture of a picture signature; a null image when it is missing or its name is not plain.
    QImage picture(const Signature& signature) const;

    // Records a signed copy; false when the log could not be written.
    bool record(const SignedCopy& copy);
    // The log entry whose SHA-256 is `sha256` (the latest when several), or none.
    std::optional<SignedCopy> find(const QString& sha256) const;

signals:
    void changed();

private:
    bool saveSignatures();
    bool saveLog();

    QString folder_;
    QList<Signature> signatures_;
    QList<SignedCopy> log_;
    QList<nlohmann::json> later_;  // entries of signatures.json of a role this version does not know
    bool signaturesWritable_ = true;
    bool logWritable_ = true;
};
