#include "pill/PillTools.h"

#include "core/Settings.h"

namespace PillTools {

const QList<Tool>& all() {
    static const QList<Tool> table = {
        {"proofread", "Proofread", "checkmark.seal.fill", "Fix the highlighted text in place."},
        {"talk", "Record", "mic.fill", "Talk hands-free. Holding the talk key always works too."},
        {"crux", "Crux", "text.quote", "A summary of the highlighted text."},
        {"shot", "Screenshot", "camera.viewfinder", "Drag over part of the screen."},
        {"grab", "Grab text", "text.viewfinder", "Copy words off anything on screen."},
        {"massage", "Massage", "wand.and.stars", "Tone dials for the highlighted text."},
        {"translate", "Translate", "globe", "Highlight a passage: it opens translated into your languages."},
        {"meetings", "Meeting", "person.2.wave.2.fill", "Start or stop recording a call (both sides)."},
        {"screenrec", "Record screen", "record.circle",
         "Record the screen or a window as you talk it through. You get the video and a step-by-step guide."},
        {"print", "Print", "printer", "Print the document, page or email open in the app you're using."},
        {"save", "Save", "square.and.arrow.down",
         "Save the document open in the app you're using, the same as Ctrl+S."},
        {"sign", "Sign", "signature", "Put your signature, initials and the date on any PDF and save a signed copy."},
        {"today", "Today", "checklist",
         "Your to-do list at the top of the pill, with how many are left today. Open the notepad to write, say and "
         "tick off to-dos, plan the week and sort the backlog."},
        {"words", "Your words", "character.book.closed",
         "The names, places and jargon Parlune has learned from you. Add your own so it always gets them right."},
    };
    return table;
}

int indexOf(const QString& id) {
    const QList<Tool>& tools = all();
    for (int i = 0; i < tools.size(); ++i)
        if (tools[i].id == id) return i;
    return -1;
}

bool isOn(const QString& id) { return Settings::shared().boolean(QStringLiteral("pillTool.") + id, true); }

int uses(const QString& id) { return Settings::shared().integer(QStringLiteral("toolUse.") + id, 0); }

void used(const QString& id) { Settings::shared().set(QStringLiteral("toolUse.") + id, uses(id) + 1); }

}  // namespace PillTools
