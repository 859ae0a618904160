#include <gtest/gtest.h>

#include "cleanup/VoiceCommand.h"

using VoiceCommand::LastEdit;
using Kind = VoiceCommand::LastEdit::Kind;

TEST(VoiceCommandTest, TeachAWord) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"Remember the word Kubernetes.", "Kubernetes"},
        {"add to my words: Quokka", "Quokka"},
        {"remember the name k a i t", "Kait"},
        {"Learn the word K. A. I. T.", "Kait"},
        {"new word k 8", "k 8"},
        {"add the name - Siobhan O'Neill!", "Siobhan O'Neill"},
        {"teach the word ngā mihi", "ngā mihi"},
        {"Add word, \"Parlune\"", "Parlune"},
        {"um, add to your words machine learning ops team", "machine learning ops team"},
        {"teach word", std::nullopt},
        {"add the word one two three four five", std::nullopt},
        {"please remember the word X", std::nullopt},
        {"remember the weather", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [said, word] : cases) EXPECT_EQ(VoiceCommand::teachWord(said), word) << said;
}

TEST(VoiceCommandTest, EditsOfTheLastText) {
    const LastEdit scratch = LastEdit::of(Kind::scratch);
    const std::pair<const char*, std::optional<LastEdit>> cases[] = {
        {"Scratch that.", scratch},
        {"Oh, just delete that last bit please", scratch},
        {"Parlune, never mind", scratch},
        {"scratch that 2", scratch},
        {"Bin what I just said", scratch},
        {"undo", scratch},
        {"Delete what I said, thanks", scratch},
        {"Can you make it more formal?", LastEdit::rewrite(Tone::formal)},
        {"make that shorter thanks mate", LastEdit::rewrite(Tone::concise)},
        {"Make it a bit more professional please", LastEdit::rewrite(Tone::formal)},
        {"could you make that friendlier", LastEdit::rewrite(Tone::friendly)},
        {"Let’s make this warmer", LastEdit::rewrite(Tone::friendly)},
        {"change it to be relaxed", LastEdit::rewrite(Tone::casual)},
        {"rewrite that to sound nicer", LastEdit::rewrite(Tone::polite)},
        {"make it more to the point", LastEdit::rewrite(Tone::direct)},
        {"make that a short list", LastEdit::of(Kind::list)},  // the list group comes first
        {"turn it into dot points", LastEdit::of(Kind::list)},
        {"bullet point that", LastEdit::of(Kind::list)},
        {"make it pop", std::nullopt},
        {"delete everything I said", LastEdit::of(Kind::scratchAll)},
        {"Okay, scratch all of that.", LastEdit::of(Kind::scratchAll)},
        {"remove the last line", LastEdit::of(Kind::lastSentence)},
        {"one two three four five six seven eight scratch that", std::nullopt},
        {"please", std::nullopt},
        {"delete the meeting notes", std::nullopt},
        {"the cat sat on the mat", std::nullopt},
        {"bullet that please", LastEdit::of(Kind::list)},
    };
    for (const auto& [said, edit] : cases) EXPECT_EQ(VoiceCommand::lastEdit(said), edit) << said;
}

TEST(VoiceCommandTest, QuickTidyOfAFewWords) {
    struct Case {
        const char* said;
        Style style;
        const char* tidy;
    };
    const Case cases[] = {
        {"um, sounds good", Style::email, "Sounds good."},
        {"sounds good", Style::plain, "Sounds good."},
        {"Thanks!", Style::plain, "Thanks!"},
        {"really?", Style::email, "Really?"},
        {"Okay.", Style::message, "Okay"},
        {"sounds good", Style::message, "Sounds good"},
        {"..done..", Style::code, "done"},
        {"", Style::email, ""},
        {"", Style::plain, ""},
        {"", Style::message, ""},
        {"", Style::code, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceCommand::quickTidy(c.said, c.style), QString(c.tidy))
            << c.said << " " << c.style.rawValue().toStdString();
}
