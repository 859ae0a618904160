#include "cleanup/ListPass.h"

#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/TextPieces.h"
#include "core/Log.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"

namespace Cleaner {

namespace {

const char* const kListRules =
    "Turn this text into a bulleted list: one point per item, idea or step. Keep the speaker's own words; drop only "
    "joining words like \"and then\".\n"
    "Never add points, facts or a heading. Each line starts with \"\u2022 \". Put each point on its own line.\n"
    "Example: \"We need milk and eggs, then pick up Sam at three, and also call the bank.\" ->\n"
    "\"\u2022 Milk and eggs\n"
    "\u2022 Pick up Sam at three\n"
    "\u2022 Call the bank\"";

const QString bullet = QStringLiteral("\u2022 ");

QString cleanItem(const QString& item) {
    QString out = TextPieces::trimmed(item, u" \t");
    for (const QString& marker : {bullet, QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("\u2022")})
        if (out.startsWith(marker)) out.remove(0, marker.size());
    return UnicodeText::upperFirst(TextPieces::trimmed(out, u" ."));
}

QString bullets(const QStringList& items) {
    QStringList lines;
    for (const QString& item : items) lines << bullet + item;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> sentenceSplit(const QString& text) {
    const QStringList pieces = TextPieces::between(text, u".?!");
    if (pieces.size() < 2) return std::nullopt;
    return bullets(pieces);
}

}  // namespace

std::optional<QString> toList(const QString& text, const Context& context) {
    if (modelGateOpen()) {
        std::optional<ListItems> answer = run<ListItems>(QString::fromUtf8(kListRules), QStringLiteral("Text: ") + text,
                                                         0.0, Characters::count(text) / 2 + 200, context);
        if (answer) {
            QStringList items;
            for (const QString& item : answer->items)
                if (QString cleaned = cleanItem(item); !cleaned.isEmpty()) items << cleaned;
            if (items.size() >= 2) return bullets(items);
            slog(QStringLiteral("list: model gave %1 item(s)").arg(items.size()));
        }
    }
    return sentenceSplit(text);
}

}  // namespace Cleaner
