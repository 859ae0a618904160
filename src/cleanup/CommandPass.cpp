#include "cleanup/CommandPass.h"

#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"

namespace Cleaner {

namespace {

constexpr int longestText = 6000;

const char* const kCommandRules =
    "You edit a piece of text by following the user's spoken instruction exactly. Return only the edited text: no "
    "preamble, no quotes, no explanation.\n"
    "Keep every fact, name, number and date unless the instruction asks to change them. Australian spelling. Keep "
    "the original language unless asked to translate.\n"
    "Make the change clearly: \"shorter\" means half the length or less; bullet points means one \"- \" line per "
    "idea with short phrases, not the original sentences cut up.\n"
    "Examples, for the text \"Hi all, I wanted to let you know that the meeting has been moved from Tuesday to "
    "Wednesday at 3pm because a few people couldn't make it, so please update your calendars.\":\n"
    "- \"make this shorter\" -> \"Hi all, the meeting has moved to Wednesday at 3pm. Please update your "
    "calendars.\"\n"
    "- \"turn it into bullet points\" -> \"- Meeting moved from Tuesday to Wednesday, 3pm\n"
    "- Some people couldn't make Tuesday\n"
    "- Please update your calendars\"\n"
    "- \"make it more formal\" -> \"Dear all, please note that the meeting has been rescheduled from Tuesday to "
    "Wednesday at 3pm, as several attendees were unavailable. Kindly update your calendars.\"";

}  // namespace

std::optional<QString> command(const QString& instruction, const QString& text, const Context& context) {
    if (!modelGateOpen()) return std::nullopt;
    const int length = Characters::count(text);
    if (length == 0 || length > longestText) return std::nullopt;
    const QString prompt = QStringLiteral("Instruction: ") + instruction + QStringLiteral("\n\nText:\n") + text;
    std::optional<EditedText> answer =
        run<EditedText>(QString::fromUtf8(kCommandRules), prompt, std::nullopt, length / 2 + 500, context);
    if (!answer) return std::nullopt;
    const QString edited = UnicodeText::trimmed(answer->text);
    if (edited.isEmpty()) return std::nullopt;
    return edited;
}

}  // namespace Cleaner
