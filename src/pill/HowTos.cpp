#include "pill/HowTos.h"

#include "core/Settings.h"
#include "input/TalkKey.h"
#include "pill/ToolKeys.h"

namespace HowTos {

QString talk() {
    QString raw = Settings::shared().string(QStringLiteral("hotkey"));
    if (raw.isEmpty()) raw = QStringLiteral("shiftCommand");
    return TalkKey(raw).name();
}

QString key(const QString& id) {
    const QString raw = ToolKeys::raw(id);
    if (raw.startsWith(QLatin1String("rcmd|"))) {
        const QStringList caps = ToolKeys::caps(raw);
        return QStringLiteral("right Super + ") + (caps.isEmpty() ? QString() : caps.last());
    }
    if (const auto label = ToolKeys::label(id)) return *label;
    if (id == QLatin1String("pill")) return talk();
    return QStringLiteral("your shortcut (set one on Pill tools)");
}

std::optional<HowTo> get(const QString& id) {
    // Only the guide asked for is assembled, so {key} and {talk} are read for it alone.
    const auto k = [&] { return key(id); };
    if (id == QLatin1String("pill"))
        return HowTo{id,
                     "The pill",
                     "capsule.fill",
                     "Click the pill or tap " + k(),
                     {{"capsule.fill", "Open the pill",
                       "Click the green pill at the bottom of your screen, or tap " + k() + " once."},
                      {"circle.grid.cross", "Pick a tool",
                       "Your tools spring out in two bands. The ones you use most sit on the inner band. Point at one "
                       "to see how it works."},
                      {"slider.horizontal.3", "Make it yours",
                       "On the Pill tools page, switch tools on or off and change any shortcut."}},
                     QStringLiteral("The pill glows and suggests a tool when it spots something useful, like a long "
                                    "highlighted email.")};
    if (id == QLatin1String("talk")) {
        const QString t = talk();
        return HowTo{id,
                     "Record",
                     "mic.fill",
                     "Hold " + t + " and talk · let go and it types",
                     {{"cursorarrow.click", "Click where you want to write",
                       "Any box in any app: an email, a message, a document."},
                      {"mic.fill", "Hold " + t + " and talk", "Let go and your words are typed, tidied up."},
                      {"hand.tap", "Talking for longer?",
                       "Tap Record on the pill, or tap " + t + " twice. Tap " + t + " once to finish."}},
                     QStringLiteral("Say \"scratch that\" to delete what you just said, or \"make it a list\" for "
                                    "bullet points.")};
    }
    if (id == QLatin1String("proofread"))
        return HowTo{id,
                     "Proofread",
                     "checkmark.seal.fill",
                     "Highlight text, then " + k(),
                     {{"text.cursor", "Highlight the text", "Select what you want checked, in any app."},
                      {"command", "Press " + k(), "Or tap Proofread on the pill."},
                      {"checkmark.seal.fill", "It's fixed in place",
                       "Spelling, grammar and punctuation, right where the text is. Press Ctrl+Z to undo."}},
                     QStringLiteral("Or paste text into the Proofread & Crux page and press Proofread it.")};
    if (id == QLatin1String("crux"))
        return HowTo{id,
                     "Crux",
                     "text.quote",
                     "Highlight a long passage, then " + k(),
                     {{"text.cursor", "Highlight a long passage", "An email thread, an article, a document."},
                      {"command", "Press " + k(), "Or tap Crux on the pill."},
                      {"text.quote", "Read the crux",
                       "Parlune opens with the point, the key facts and any to-dos. Copy whatever you need."}},
                     QStringLiteral("Every crux is kept on the Proofread & Crux page.")};
    if (id == QLatin1String("massage"))
        return HowTo{id,
                     "Massage",
                     "wand.and.stars",
                     "Highlight a sentence, then " + k(),
                     {{"text.cursor", "Highlight what you wrote", "A sentence or more."},
                      {"command", "Press " + k(), "Or tap Massage on the pill."},
                      {"wand.and.stars", "Pick how it should sound",
                       "Formal, Friendly, Shorter and more. It's reworded in place."}},
                     QStringLiteral("Massage appears on the pill once it's switched on, on Home.")};
    if (id == QLatin1String("translate"))
        return HowTo{id,
                     "Translate",
                     "globe",
                     "Highlight a passage, then " + k(),
                     {{"checklist", "Tick your languages", "At the top of the Translate page, tick up to three."},
                      {"text.cursor", "Highlight a passage",
                       "In any app, or paste it into the Translate page and highlight the part you want."},
                      {"command", "Press " + k(),
                       "Or tap Translate on the pill. Parlune opens with it translated into each language."},
                      {"arrow.uturn.left", "Put it back or copy it",
                       "Put it back swaps the translation over your highlight. Copy puts it on the clipboard."}},
                     QStringLiteral("Everything you translate is kept at the bottom of the Translate page.")};
    if (id == QLatin1String("shot"))
        return HowTo{id,
                     "Screenshot",
                     "camera.viewfinder",
                     "Press " + k() + " and drag over the screen",
                     {{"command", "Press " + k(), "Or tap Screenshot on the pill."},
                      {"rectangle.dashed", "Drag over what you want", "Any part of any screen."},
                      {"pencil.and.outline", "Mark it up",
                       "It's copied, ready to paste, and opens in Parlune for arrows, boxes and text."}},
                     QStringLiteral("Every screenshot is kept on the Screenshots page.")};
    if (id == QLatin1String("grab"))
        return HowTo{
            id,
            "Grab text",
            "text.viewfinder",
            "Press " + k() + " and drag over any words",
            {{"command", "Press " + k(), "Or tap Grab text on the pill."},
             {"rectangle.dashed", "Drag over the words",
              "A picture, a video, a PDF, a locked web page: anything on screen."},
             {"doc.on.clipboard", "Paste them anywhere", "The words are copied. Press Ctrl+V wherever you like."}},
            QStringLiteral("Grabs are kept on the Screenshots page too.")};
    if (id == QLatin1String("meetings"))
        return HowTo{
            id,
            "Meeting",
            "person.2.wave.2.fill",
            "Start your call, then " + k(),
            {{"video.fill", "Start your call", "Teams, Zoom, Google Meet, Webex or Slack on this computer."},
             {"record.circle", "Press " + k(), "Or tap Meeting on the pill. Both sides are recorded on this computer."},
             {"stop.circle", "Stop when it ends", "Press " + k() + " again, or tap Stop on the pill."},
             {"list.bullet.clipboard", "Read the notes",
              "Parlune opens the meeting with notes, decisions and to-dos."}},
            QStringLiteral("Ask your meetings anything later, on the Meetings page.")};
    if (id == QLatin1String("screenrec"))
        return HowTo{
            id,
            "Record screen",
            "record.circle",
            "Tap Record screen on the pill and talk it through",
            {{"record.circle", "Tap Record screen",
              "On the pill, the tray, or " + k() + ". Pick the whole screen or one window."},
             {"mic.fill", "Talk as you go", "Say each step as you do it: “Click Settings, then open Billing”."},
             {"stop.circle", "Stop", "Use the control in the top right of your screen. Pause there too."},
             {"list.number", "Get the guide",
              "Parlune writes a step for each thing you said, with a picture of the screen. Export it as a "
              "web page or Markdown."}},
            QStringLiteral("Everything stays on this computer.")};
    if (id == QLatin1String("print"))
        return HowTo{id,
                     "Print",
                     "printer",
                     "Tap Print on the pill to print what's open",
                     {{"printer", "Tap Print",
                       "On the pill, in any app. It opens that app's print window for what you're looking at."},
                      {"checkmark.circle", "Pick your printer", "Or choose Save as PDF there."}},
                     QStringLiteral("Works in Pages, Word, Mail, Safari, Preview and more.")};
    if (id == QLatin1String("save"))
        return HowTo{id,
                     "Save",
                     "square.and.arrow.down",
                     "Tap Save on the pill to save what's open",
                     {{"square.and.arrow.down", "Tap Save",
                       "On the pill, in any app. It saves what you're working on, the same as Ctrl+S."},
                      {"folder", "New file?", "The app asks where to save it the first time."}},
                     QStringLiteral("Works in any app that saves with Ctrl+S.")};
    if (id == QLatin1String("sign"))
        return HowTo{id,
                     "Sign",
                     "signature",
                     "Tap Sign on the pill and drop in a PDF",
                     {{"signature", "Tap Sign", "On the pill. The Sign page opens in Parlune."},
                      {"doc.fill", "Drop in a PDF", "Then click where your signature, initials, name or date go."},
                      {"scribble", "Sign in your own hand",
                       "Draw it with your trackpad or mouse, or use a photo of your pen signature on paper."},
                      {"square.and.arrow.down", "Save the signed copy",
                       "It's fingerprinted, so you can prove later it hasn't changed."}},
                     QStringLiteral("Your signature never leaves this computer.")};
    if (id == QLatin1String("words"))
        return HowTo{id,
                     "Your words",
                     "character.book.closed",
                     "Tap Your words on the pill to see what it has learned",
                     {{"character.book.closed", "Tap Your words",
                       "On the pill. You'll see the names, places and jargon Parlune listens for."},
                      {"plus.circle", "Add your own", "Type a word once and it's spelled right every time you say it."},
                      {"checkmark.circle", "It keeps learning", "Each fix you make teaches it."},
                      {"leaf", "Grow your language",
                       "Switch to Grow your language for the words you lean on and new ones to try."}},
                     QStringLiteral("Learned on this computer, from your own words.")};
    return std::nullopt;
}

}  // namespace HowTos
