#pragma once
// The three feedback sounds of a dictation, played through the desktop's sound theme (libcanberra).
// The program's names map to the nearest freedesktop theme sounds in one table. No theme, no sound
// server or the setting `sounds` stored as false: silence and no error. Event loop only. The sound
// context is the process's, made at the first sound and kept to the process's end.
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class Sounds {
public:
    // Plays a theme sound by its freedesktop name; the default uses libcanberra.
    using Player = std::function<void(const QString& themeName)>;

    explicit Sounds(Player player = {});
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // The program's sound names and the theme sound each plays.
    static const QList<std::pair<QString, QString>>& table();
    // The theme sound for a program name; the name itself when the table has no row.
    static QString themeName(const QString& name);
    // Off only when the setting `sounds` holds a Boolean false.
    static bool on();

    void play(const QString& name);
    // Stays silent while `muted` holds.
    void setMutedWhile(std::function<bool()> muted) { muted_ = std::move(muted); }

private:
    void playTheme(const QString& themeName);

    Player player_;
    std::function<bool()> muted_;
};
