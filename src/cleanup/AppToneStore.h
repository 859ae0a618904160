#pragma once
// Per-application tone rewrites: Mail formal and polite, the chat app casual, or the rewrite switched
// off for one application while it stays on elsewhere. Kept as JSON under the setting `appTones`.
// Used on the main thread only.
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

struct AppTone {
    QString bundleID;  // the application's id as the system reports it (case kept); the entry's identity
    QString name;      // display name for the settings list
    QString tones;     // a blend string; empty means "Sweep only (no Massage)"

    QString id() const { return bundleID; }
    bool operator==(const AppTone&) const = default;
};

// Whether a dictation into an application gets the tone rewrite, and with which blend.
struct ToneRewrite {
    bool on = false;
    QString blend;
    bool operator==(const ToneRewrite&) const = default;
};

class AppToneStore : public QObject {
    Q_OBJECT
public:
    // The program's one store, loaded on first use.
    static AppToneStore& shared();
    // A store loaded from the settings now (the shared one, and tests).
    explicit AppToneStore(QObject* parent = nullptr);

    const QList<AppTone>& items() const { return items_; }
    // Replaces the whole list and saves it.
    void setItems(const QList<AppTone>& items);

    // The first entry whose id equals `bundleID` exactly (case-sensitive); none without an id.
    std::optional<AppTone> tone(const std::optional<QString>& bundleID) const;
    // Replaces the blend of the first entry with this id (its name stays as first stored), or appends a
    // new entry; then saves.
    void set(const QString& bundleID, const QString& name, const QString& tones);
    // Removes every entry with this id and saves, also when there was none.
    void remove(const QString& bundleID);

    // The rule every reader applies: an entry decides (an empty blend turns the rewrite off); without
    // one, `massageOn` (default off) and `massageTone` (default "polite") do.
    ToneRewrite rewrite(const std::optional<QString>& bundleID) const;

signals:
    void itemsChanged();

private:
    void load();
    void save();

    QList<AppTone> items_;
};
