#pragma once
// The Massage dials offered on the fix bar for a passage the user works on in another application: a
// highlight (from the tray's Massage tool or the highlight watch) or a passage just proofread. A chosen
// tone rewords the passage in place, or copies it where it cannot be edited; undo puts the passage back.
// Every rewording starts from the passage as it was before the first. Event loop only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "app/fixes/ModelWork.h"
#include "app/writeup/RunHost.h"
#include "platform/Apps.h"

class FixChooser;
class WordStore;

// Where the tray's Massage tool, the highlight watch and a proofread offer other tones for a passage.
class ToneOfferer {
public:
    virtual ~ToneOfferer() = default;
    virtual void offerTones(const QString& text, const std::optional<RunningApp>& app, const QDateTime& pastedAt,
                            bool selected, const QString& title) = 0;
    // The fix bar shows a tone offer that still asks.
    virtual bool massageAsking() const = 0;
};

class ToneOffers final : public ToneOfferer {
public:
    struct Services {
        std::function<bool()> trusted;  // accessibility may be used
        ModelWork model;
    };
    ToneOffers(FixChooser& fixer, RunHost& host, WordStore& words, Services services);

    // Shows the dials titled `title` for `text` in `app`, which Parlune last typed into at `pastedAt`;
    // `selected`: the text is still highlighted there (the dials then open asking). Nothing happens for
    // this program's own windows, where Massage is not allowed, or for fewer than 8 words.
    void offerTones(const QString& text, const std::optional<RunningApp>& app, const QDateTime& pastedAt, bool selected,
                    const QString& title) override;
    bool massageAsking() const override;

private:
    FixChooser& fixer_;
    RunHost& host_;
    WordStore& words_;
    Services services_;
};
