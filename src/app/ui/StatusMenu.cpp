#include "app/ui/StatusMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "text/Characters.h"
#include "text/Graphemes.h"
#include "input/TalkKey.h"
#include "texttools/TranslateModel.h"

namespace StatusMenu {
namespace {

struct Choice {
    QString value;
    QString title;
};

const QList<Choice>& modes() {
    static const QList<Choice> rows = {
        {QStringLiteral("off"), QStringLiteral("As heard")},
        {QStringLiteral("punctuate"), QStringLiteral("Punctuate")},
        {QStringLiteral("groom"), QStringLiteral("Groom (better wording)")},
    };
    return rows;
}

QAction* item(QMenu& menu, const QString& title, const std::function<void()>& action) {
    QAction* a = menu.addAction(title);
    if (action) QObject::connect(a, &QAction::triggered, a, [action] { action(); });
    return a;
}

QAction* label(QMenu& menu, const QString& title) {
    QAction* a = menu.addAction(title);
    a->setEnabled(false);
    return a;
}

QAction* choice(QMenu& menu, const QString& title, const QString& value, bool checked,
                const std::function<void(const QString&)>& action) {
    QAction* a = menu.addAction(title);
    a->setData(value);
    a->setCheckable(true);
    a->setChecked(checked);
    if (action) QObject::connect(a, &QAction::triggered, a, [action, value] { action(value); });
    return a;
}

QString shortcutOf(const Model& model, const QString& tool) {
    return model.shortcut ? model.shortcut(tool) : QString();
}

QString orPill(const QString& shortcut) { return shortcut.isEmpty() ? QStringLiteral("the pill") : shortcut; }

}  // namespace

const QStringList& languages() { return TranslateLangs::parluneLanguages(); }

QString captureTitle(const QString& text) {
    if (Characters::count(text) <= 60) return text;
    return Graphemes::prefix(text, 57) + QStringLiteral("…");
}

void fill(QMenu& menu, const Model& model, const Actions& actions) {
    menu.clear();
    item(menu, QStringLiteral("Open Parlune"), actions.openMain);
    label(menu, QStringLiteral("Hold ") + model.talkKeyName +
                    QStringLiteral(" to talk · tap for tools · double-tap for hands-free"));
    item(menu, QStringLiteral("Open the pill's tools"), actions.openArsenal);
    label(menu, QStringLiteral("Highlight text, then ") + orPill(shortcutOf(model, QStringLiteral("proofread"))) +
                    QStringLiteral(" to proofread · ") + orPill(shortcutOf(model, QStringLiteral("crux"))) +
                    QStringLiteral(" for the crux"));
    item(menu, QStringLiteral("Grab text from the screen   ") + shortcutOf(model, QStringLiteral("grab")),
         actions.grabText);
    item(menu, QStringLiteral("Screenshot an area   ") + shortcutOf(model, QStringLiteral("shot")), actions.screenshot);
    item(menu,
         model.screenRecording
             ? QStringLiteral("Stop the screen recording")
             : QStringLiteral("Record the screen…   ") + shortcutOf(model, QStringLiteral("screenrec")),
         actions.screenRec);
    item(menu, QStringLiteral("Welcome to the pill…"), actions.pillTour);
    item(menu, QStringLiteral("Screenshots…"), actions.openShots);
    item(menu, QStringLiteral("Sign a PDF…"), actions.openSign);
    if (!model.micAllowed) item(menu, QStringLiteral("⚠︎ Allow the microphone…"), actions.openMicSettings);
    if (!model.typingAllowed)
        item(menu, QStringLiteral("⚠︎ Allow Accessibility (to type into apps)…"), actions.openAXSettings);
    menu.addSeparator();

    if (model.captures.isEmpty()) {
        label(menu, QStringLiteral("No captures yet"));
    } else {
        label(menu, QStringLiteral("Recent · click to copy"));
        for (const Capture& capture : model.captures.mid(0, 6)) {
            QAction* a = item(menu, captureTitle(capture.text), {});
            a->setData(capture.text);
            a->setToolTip(capture.app + QStringLiteral(" · ") + capture.mode + QStringLiteral("\nHeard: ") +
                          capture.raw);
            const QString whole = capture.text;
            if (actions.copyCapture)
                QObject::connect(a, &QAction::triggered, a, [copy = actions.copyCapture, whole] { copy(whole); });
        }
    }
    item(menu, QStringLiteral("Fix the last one (teaches your words)…"), actions.fixLast);
    item(menu, QStringLiteral("Search all captures…"), actions.openHistory);
    menu.addSeparator();

    QMenu* after = menu.addMenu(QStringLiteral("After you talk"));
    for (const Choice& mode : modes())
        choice(*after, mode.title, mode.value, mode.value == model.autoMode, actions.setMode);

    QMenu* translate = menu.addMenu(QStringLiteral("Translate to: ") +
                                    (model.translateTo.isEmpty() ? QStringLiteral("Off") : model.translateTo));
    {
        QAction* off = translate->addAction(QStringLiteral("Off"));
        off->setCheckable(true);
        off->setChecked(model.translateTo.isEmpty());
        if (actions.setTranslate)
            QObject::connect(off, &QAction::triggered, off, [set = actions.setTranslate] { set(QString()); });
    }
    for (const QString& language : model.languages)
        choice(*translate, language, language, !model.translateTo.isEmpty() && model.translateTo == language,
               actions.setTranslate);

    QMenu* keys = menu.addMenu(QStringLiteral("Talk key"));
    bool standard = false;
    // The keys a user holds: Command is Super and Option is Alt here.
    for (const TalkKey& key : TalkKey::presets()) {
        standard = standard || key.raw() == model.talkKeyRaw;
        choice(*keys, key.name(), key.raw(), key.raw() == model.talkKeyRaw, actions.setHotkey);
    }
    if (!standard) {
        QAction* own = label(*keys, QStringLiteral("Your own: ") + model.talkKeyName);
        own->setCheckable(true);
        own->setChecked(true);
    }
    keys->addSeparator();
    item(*keys, QStringLiteral("Choose any key…"), actions.openMain);
    menu.addSeparator();

    if (model.updatesConfigured) item(menu, QStringLiteral("Check for updates…"), actions.checkUpdates);
    item(menu, QStringLiteral("Teach a word…"), actions.teachWord);
    item(menu, QStringLiteral("My words (%1)…").arg(model.wordCount), actions.openWords);
    QAction* login = item(menu, QStringLiteral("Open at login"), actions.toggleLogin);
    login->setCheckable(true);
    login->setChecked(model.openAtLogin);
    menu.addSeparator();
    QAction* quit = item(menu, QStringLiteral("Quit Parlune"), actions.quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

}  // namespace StatusMenu
